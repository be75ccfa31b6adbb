// Text-info configurations: a named pair of lists (window and image texts on screen, header and
// footer on printed pages), and the process-wide lists of screen and printer configurations with
// their stored form under "TextInfoConfig" and "PrinterConfig".
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "ZVinfoModel.h"

namespace QnUIconfig {
class Registry;
}

class ZVdisplayTextInfos {
 public:
  enum Which { Window = 0, Image = 1, Header = 0, Footer = 1 };

  ZVdisplayTextInfos();
  ZVdisplayTextInfos(const ZVdisplayTextInfos&) = delete;
  ZVdisplayTextInfos& operator=(const ZVdisplayTextInfos&) = delete;
  int AddRef() { return ++refs_; }
  int Release();

  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  // List 0 (window or header) or 1 (image or footer); never null.
  ZVinfoList* GetList(int which) const { return lists_[which ? 1 : 0]; }
  // Shares the list (null puts a new empty one in its place).
  void SetList(int which, ZVinfoList* list);
  bool IsPredefined() const { return predefined_; }
  void SetPredefined(bool on) { predefined_ = on; }

 private:
  ~ZVdisplayTextInfos();
  std::atomic<int> refs_{1};
  std::string name_;
  ZVinfoList* lists_[2];
  bool predefined_ = false;
};

class CZVdisplayTextInfosList {
 public:
  enum Kind { Screen = 0, Printer = 1 };

  // Reads the configurations of the kind from the store; screen configurations then receive the
  // predefined ones of "image_infos.xml" whose names the store does not hold.
  explicit CZVdisplayTextInfosList(int kind);
  CZVdisplayTextInfosList(const CZVdisplayTextInfosList&) = delete;
  CZVdisplayTextInfosList& operator=(const CZVdisplayTextInfosList&) = delete;
  int AddRef() { return ++refs_; }
  int Release();

  // The process-wide lists, created on first use; ReleaseInstances drops both (main frame shutdown).
  static CZVdisplayTextInfosList* GetInstance();
  static CZVdisplayTextInfosList* GetPrinterInstance();
  static void ReleaseInstances();

  int GetKind() const { return kind_; }
  int GetCount() const { return static_cast<int>(items_.size()); }
  ZVdisplayTextInfos* GetAt(int index) const;
  // Exact, case-sensitive name comparison; null when none.
  ZVdisplayTextInfos* Find(const std::string& name) const;
  // Appends with one more reference on the configuration.
  void Append(ZVdisplayTextInfos* config);
  // Removes (and releases) every configuration of the name; the count removed.
  int Remove(const std::string& name);
  // The configuration of the name; when the list has none, a new one whose lists are set from the
  // arrays (the built-in layouts when null) is appended. The list keeps the reference.
  ZVdisplayTextInfos* FindOrCreate(const std::string& name, const ZVinfoBlock* windowBlocks = nullptr,
                                   const ZVinfoBlock* imageBlocks = nullptr);

  // The stored form: one subkey per configuration that is not predefined, its lists under "Window"
  // and "Image" (printer: "Header" and "Footer"). Save writes every configuration first and removes
  // stored configurations that are gone afterwards.
  bool Load(QnUIconfig::Registry& reg);
  bool Save(QnUIconfig::Registry& reg) const;
  bool Save() const;
  std::string SectionKey() const;

 private:
  ~CZVdisplayTextInfosList();
  std::atomic<int> refs_{1};
  int kind_;
  std::vector<ZVdisplayTextInfos*> items_;
};
