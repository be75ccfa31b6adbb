// The process-wide owner of the connections: finds a record's connection by id, makes temporary
// DICOMDIR connections for folders, finds the connection a URI names and tells observers of changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DCDoptions.h"

class SLconnection;
class SLuriParser;

struct SLconnectionEvent {
  int32_t kind;  // 3: a connection's active flag changed
  SLconnection* connection;
};

// Iteration over the list with a type filter and a subtype filter (-1: any).
struct SLconnectionIteration {
  SLconnection* current = nullptr;
  int32_t type = -1;
  int32_t subType = -1;
  size_t next = 0;
  size_t position = 0;
  const class SLconnectionList* list = nullptr;
};

class SLconnectionList {
 public:
  using Callback = void (*)(void* userData, SLconnectionList* list, const SLconnectionEvent& event);

  // The list, created empty on first use; null only when it cannot be made.
  static SLconnectionList* GetInstance();
  // The list when it exists, without making one.
  static SLconnectionList* Peek();

  int32_t AddRef();
  // The release that brings the count to 0 disconnects and deletes every connection and the list.
  int32_t Release();
  // Marks the list initialised; no connection factory serves this system, so the arguments go unused.
  bool Init(bool createDefault, void* userData);

  // A new temporary DICOMDIR connection for the folder, listed; null when it cannot be made (no
  // folder, no id left, the cap of temporary connections from URIs reached, or Open failed).
  SLconnection* CreateTemporaryDicomDir(const char* folder);
  // What the DICOMDIR connections made from now on check and write their file sets with: the
  // defaults until the program hands in what it read from its settings at start-up. Kept for the
  // process, so that a list made again (the selection window reopened) keeps them.
  static void SetDicomDirOptions(const DCDoptions& options);
  static DCDoptions DicomDirOptions();
  SLconnection* FindById(int32_t id) const;
  // By name without regard to case; "{DicomDir Temp}" and a folder makes the temporary connection.
  SLconnection* FindByName(const char* name);
  SLconnection* FindByUri(const SLuriParser& uri);

  void Begin(SLconnectionIteration& it) const { Begin(it, -1, -1); }
  void Begin(SLconnectionIteration& it, int32_t type, int32_t subType) const;
  void Next(SLconnectionIteration& it) const;

  virtual void NotifyChanged(const SLconnectionEvent& event);
  void AddObserver(void* userData, Callback callback);
  void RemoveObserver(void* userData, Callback callback);

  int Count() const { return static_cast<int>(connections_.size()); }
  SLconnection* At(int i) const { return i >= 0 && i < Count() ? connections_[static_cast<size_t>(i)] : nullptr; }
  // Temporary connections made for URIs at most.
  static constexpr int kMaxUriConnections = 64;

 protected:
  SLconnectionList() = default;
  virtual ~SLconnectionList();

 private:
  struct Observer {
    void* userData;
    Callback callback;
  };
  std::vector<Observer> observers_;
  bool initialised_ = false;
  std::vector<SLconnection*> connections_;
  SLconnection* current_ = nullptr;
  int32_t refCount_ = 0;
  SLconnection* default_ = nullptr;
  int uriConnections_ = 0;
};
