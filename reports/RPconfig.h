// What the report module knows about report documents: the temporary folder of opened reports, the
// import folder and filter, the template of generated reports, and the document formats with their
// extensions and viewers. Kept in the per-user store under "Software\TAVELIN\Report".
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace QnUIconfig {
class Registry;
}

class RPdocumentFormat {
 public:
  static constexpr int kMaxExtensions = 16;

  RPdocumentFormat(std::string name, const std::string& extensions, std::string viewer);

  const std::string& GetName() const { return name_; }
  const std::string& GetExtensionsText() const { return extensionsText_; }
  // Re-splits the extensions: trimmed pieces between blanks, empty ones skipped, the first 16 kept.
  void SetExtensionsText(const std::string& text);
  const std::string& GetViewer() const { return viewer_; }
  void SetViewer(std::string viewer) { viewer_ = std::move(viewer); }
  int GetExtensionCount() const { return static_cast<int>(extensions_.size()); }
  const std::string* GetExtension(int i) const;

 private:
  std::string name_;
  std::string extensionsText_;
  std::string viewer_;
  std::vector<std::string> extensions_;
};

// Splits an extensions text as a format does; `more` is set when pieces beyond the 16th were dropped.
std::vector<std::string> RPsplitExtensions(const std::string& text, bool* more = nullptr);

class RPconfig {
 public:
  static constexpr int kSlots = 20;
  static constexpr int kDefaultSlot = 18;
  static constexpr int kUnknownSlot = 19;
  static constexpr int kFirstUserSlot = 8;
  static constexpr int kLastUserSlot = 17;
  static constexpr const char* kKey = "Software\\TAVELIN\\Report";

  RPconfig() = default;
  virtual ~RPconfig() = default;

  // The built-in formats, the user formats of AppConfig, then the stored values over them. Without a
  // report manager nothing happens.
  virtual void Load();
  virtual void Save();
  virtual void SaveImport();
  virtual void SaveAll() {
    Save();
    SaveImport();
  }
  virtual void FreeFormats();
  virtual const std::string& GetTmpFolder() const { return tmpFolder_; }
  virtual void SetTmpFolder(const std::string& folder) { tmpFolder_ = folder; }
  virtual std::string GetViewer(int slot) const;
  virtual void SetViewer(int slot, const std::string& viewer);
  virtual int GetExtensionCount(int slot) const;
  virtual const std::string* GetExtension(int slot, int i) const;
  virtual std::string GetExtensionsText(int slot) const;
  // The first slot 0 to 18 with the extension (without regard to case); 19 when none.
  virtual int FormatIndexOfExtension(const std::string& ext) const;
  virtual void SetImpFolder(const std::string& f) { impFolder_ = f; }
  virtual const std::string& GetImpFolder() const { return impFolder_; }
  virtual void SetImpFilterFmt(const std::string& f) { impFilter_ = f; }
  virtual const std::string& GetImpFilterFmt() const { return impFilter_; }
  virtual const std::string& GetTemplatePath() const { return templatePath_; }
  // Trimmed; stored and written at once when it differs from the stored path.
  virtual void SetTemplatePath(const std::string& path);

  RPdocumentFormat* GetFormat(int slot) const;
  int CountFormats() const;
  int ListPosition(int slot) const;
  int SlotAtPosition(int n) const;
  // Sets the extensions of a slot; false (nothing changed) when the text holds more than 16.
  bool SetExtensionsText(int slot, const std::string& text);

  // The default temporary folder: the user's cache folder with "TAVELIN/QnReport".
  static std::string DefaultTmpFolder();

 private:
  void setFormat(int slot, const char* name, const char* ext);

  std::string tmpFolder_;
  std::array<std::unique_ptr<RPdocumentFormat>, kSlots> formats_;
  std::string impFolder_;
  std::string impFilter_;
  std::string templatePath_;
};

std::string RPtrim(const std::string& s);
