// Parameters of a connection: where its data lies and how it is shown. A DICOMDIR connection's come
// from a folder given at creation (temporary), a numbered configured connection of the per-user
// settings, or the machine's DICOM store server settings; they can be written back to the settings
// and to "DICOMDIR.ini" in the folder.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

class SLuriParser;

// The description of a temporary connection starts with this text, followed by its folder.
constexpr const char* SL_TEMP_PREFIX = "{DicomDir Temp}";

class SLconnParam {
 public:
  enum Mode : int32_t { Configured = 0, StoreServer = 1, Temporary = 2 };
  explicit SLconnParam(int32_t kind = 0, int32_t mode = Configured) : kind_(kind), mode_(mode) {}
  virtual ~SLconnParam() = default;
  virtual int32_t GetKind() const { return kind_; }
  virtual int32_t GetMode() const { return mode_; }
  virtual bool Read(int32_t) { return false; }
  virtual bool Write(int32_t) { return false; }
  virtual QString Describe() const = 0;
  // A reserved slot; every parameter kind here answers null.
  virtual void* Reserved6() const = 0;
  virtual bool AcceptsUri(const SLuriParser&) const { return false; }
  int32_t GetNumber() const { return number_; }

 protected:
  int32_t number_ = 0;
  int32_t flag_ = 1;
  int32_t kind_;
  int32_t mode_;
};

class SLdicomDirParam : public SLconnParam {
 public:
  // With a folder: the folder is that path and the description "{DicomDir Temp}" and the path.
  SLdicomDirParam(const char* folder, int32_t mode);

  bool Read(int32_t number) override;
  // Mode 0 only (the others answer true and write nothing): the settings, then "DICOMDIR.ini" in
  // the folder; false when either cannot be written.
  bool Write(int32_t number) override;
  // Resource string 3034 formatted with the folder.
  QString Describe() const override;
  void* Reserved6() const override { return nullptr; }
  // A "dicomdir:" URI whose path names this folder.
  bool AcceptsUri(const SLuriParser& uri) const override;
  // The DICOM store server's file set (number 0 the first server); false when it declares none.
  virtual bool ReadStoreServer(int32_t number);
  // A configured connection; every missing value falls back to its default.
  virtual bool ReadConfiguration(int32_t number);

  void SetDescription(const char* text) { description_ = text ? text : ""; }
  const std::string& GetDescription() const { return description_; }
  const std::string& GetDisplayNameRaw() const { return displayName_; }
  void SetDisplayName(const char* text) { displayName_ = text ? text : ""; }
  // The display name when not empty, else the description.
  const std::string& GetDisplayName() const { return displayName_.empty() ? description_ : displayName_; }
  const std::string& GetFolder() const { return folder_; }
  void SetFolder(const char* folder) { folder_ = folder ? folder : ""; }
  bool GetAnonymize() const { return anonymize_; }
  void SetAnonymize(bool on) { anonymize_ = on; }

  // The settings keys of a configured connection (with the fallback form) and of a store server.
  static std::string ConfigurationKey(int32_t number, bool fallback);
  static std::string StoreServerKey(int32_t number);
  // The folder used when a configured connection names none: the user's cache folder
  // ($XDG_CACHE_HOME/qnzv, else ~/.cache/qnzv).
  static std::string DefaultFolder();

 private:
  std::string description_, displayName_, folder_;
  bool anonymize_ = false;
};
