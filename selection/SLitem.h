// The node of the patient / study / series / image tree: one object record, the image's header once
// read, the state bits that drive loading and icons, and the answers to the tree list (column texts,
// status images, icon). The viewer's typed items derive from TreeItem; SLitemFactory makes the items
// of the tree list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QnUIscrolledTree.h"

struct DCcontext;
struct OBheader;
class SLconnection;
class SLquery;
class SLqueryCompleteList;
struct _patientOB;
struct _studyOB;
struct _seriesOB;
struct _imageOB;

class SLitem : public CQnUIscrolledTreeItem {
 public:
  enum : uint32_t {
    ChildrenLoaded = 0x1,
    Grouped = 0x2,
    Loaded = 0x4,
    Marked = 0x8,
    HeaderLoaded = 0x10,
    ExpandMarkA = 0x20,
    ExpandMarkB = 0x40,
    ViewerMark = 0x80,
    Loading = 0x100,
    ObjectReloaded = 0x200,
    LoadRequested = 0x400,
    ViewerBits = 0x1800,
    OptionBit = 0x2000,
    LocalizerBit = 0x4000,
  };

  SLitem();
  ~SLitem() override;

  // ---- the tree list's questions ----
  int GetColumnText(int column, QString& text) override;
  int GetColumnImage(int column) override;

  // ---- record ----
  virtual void SetObject(OBheader* record);
  virtual OBheader* GetObject() const { return object_; }
  virtual bool IsSameObject(const OBheader* record) const;
  virtual bool IsSameItem(const SLitem* item) const { return item && IsSameObject(item->GetObject()); }
  virtual int CompareObject(const OBheader* record) const;
  virtual int CompareItem(const SLitem* item) const {
    return CompareObject(item ? item->GetObject() : nullptr);
  }
  virtual int32_t GetObjectType() const;

  // ---- rows and loading ----
  virtual void OpenRows();
  virtual void CloseRows();
  virtual void Unload();
  virtual bool Open() { return true; }
  virtual bool Close() { return true; }
  virtual bool OpenContent(bool* done) {
    if (done) *done = true;
    return true;
  }
  virtual void UpdateDocument() {}
  virtual void RefreshDocument() {}
  virtual void OnMarkChanged(bool, bool) {}
  virtual int GetImageIndex();
  virtual bool SetText(const char* text);
  virtual std::string GetText(size_t size = 261) const;
  // True for a node that shows its information itself (the argument goes unused).
  virtual bool ShowInformation(void*) { return false; }
  virtual void SetHeader(DCcontext* header);
  virtual DCcontext* GetHeader() const { return header_; }
  virtual DCcontext* LoadHeader();
  virtual void ForgetHeader() { header_ = nullptr; }
  virtual int FreeHeader();
  virtual void AttachWindowOf(SLitem*) {}
  virtual void LockData() {}
  virtual void UnlockData() {}
  virtual void AddImage(SLitem*, SLitem*) {}
  virtual void RemoveImage(SLitem*) {}

  // ---- navigation and searches ----
  SLitem* Parent() const { return GetDepth() > 0 ? static_cast<SLitem*>(getParent()) : nullptr; }
  SLitem* FirstChild() const { return static_cast<SLitem*>(getFirstChild()); }
  SLitem* Next() const { return static_cast<SLitem*>(getNext()); }
  SLitem* Previous() const { return static_cast<SLitem*>(getPrevious()); }
  SLconnection* GetConnection() const;
  SLitem* FindNextSiblingByType(int32_t type) const;
  SLitem* FindPreviousSiblingByType(int32_t type) const;
  SLitem* FindChildByType(int32_t type) const;
  SLitem* FindNextOfSameType() const;
  SLitem* FindPreviousOfSameType() const;
  int CountMarkedImages() const;
  SLitem* FindByItemNumber(int32_t number);
  SLitem* FindByObject(const OBheader* record, int depth);
  SLitem* FindImageByFilePath(const char* path);
  std::string GetUIDText() const;
  std::string GetQueryKey(const SLquery& query) const;
  SLitem* FindByUID(const char* uid, int32_t type);
  SLitem* FindByQuery(const SLquery& query);
  void VisitItemsOfType(int32_t type, std::vector<SLitem*>& out);

  void SetCurrentChild(SLitem* child);
  SLitem* GetCurrentChild() const { return currentChild_; }
  bool IsDisplayable() const;
  bool FitsSeriesGroup(const SLitem* image) const;
  void SetAttachedList(SLqueryCompleteList* list);
  SLqueryCompleteList* GetAttachedList() const { return attachedList_; }
  int32_t GetAttachedCount() const { return attachedCount_; }
  void ReloadObject();

  // ---- state ----
  uint32_t GetStateBits() const { return state_; }
  bool Has(uint32_t bit) const { return state_ & bit; }
  // Answers the previous value.
  bool SetBit(uint32_t bit, bool on) {
    bool was = state_ & bit;
    state_ = on ? state_ | bit : state_ & ~bit;
    return was;
  }
  void SetLoaded(bool on);
  void SetLoading(bool on);
  void SetMarked(bool on);
  void ClearViewerBits() { state_ &= ~ViewerBits; }
  // Sets the icon through the tree (with repaint).
  void UpdateIcon();
  uint32_t GetStatusBits() const;

  int32_t firstKey = -1;
  int32_t sortIndex = -1;
  void SetSortIndex(int32_t index) { sortIndex = index; }
  int32_t ItemNumber() const { return itemNumber_; }

  // Where GetConnection finds a record's connection (the connection list unless set; null restores it).
  using ConnectionLookup = SLconnection* (*)(int32_t connectionId);
  static void SetConnectionLookup(ConnectionLookup lookup);

  // The process-wide default of OptionBit for new items.
  static void SetDefaultOption(bool on);
  // Items made so far (the last item number given).
  static int32_t LastItemNumber();

 private:
  OBheader* object_ = nullptr;
  SLitem* currentChild_ = nullptr;
  DCcontext* header_ = nullptr;
  SLqueryCompleteList* attachedList_ = nullptr;
  int32_t attachedCount_ = 0;
  int32_t itemNumber_ = 0;
  char* text_ = nullptr;
  uint32_t state_ = 0;
};

// Typed navigation over SLitem for the viewer's items.
template <class ParentT, class SelfT, class SiblingT, class ChildT, class RecordT>
class TreeItem : public SLitem {
 public:
  ParentT* GetParent() const { return static_cast<ParentT*>(Parent()); }
  SiblingT* GetNext() const { return static_cast<SiblingT*>(Next()); }
  SiblingT* GetPrevious() const { return static_cast<SiblingT*>(Previous()); }
  ChildT* GetFirstChild() const { return static_cast<ChildT*>(FirstChild()); }
  // Every record kind begins with its header.
  RecordT GetRecord() const { return reinterpret_cast<RecordT>(GetObject()); }
};

class SLitemFactory : public QnUIscrolledTreeItemFactory {
 public:
  ~SLitemFactory() override = default;
  CQnUIscrolledTreeItem* CreateItem() override { return Create(); }
  virtual SLitem* Create();
  virtual void SetPendingObject(OBheader* record) { pendingObject_ = record; }
  virtual SLitem* NewItem() { return new SLitem; }
  OBheader* PendingObject() const { return pendingObject_; }

 protected:
  OBheader* pendingObject_ = nullptr;
};
