// Connection URIs: "dicomdir:<folder>/<level>/<value>", "dicomdir:<folder>" (the file set itself),
// "cnx:[//]<name>/<level>/<value>",
// "file:<path>", and the object forms of the other schemes, split into scheme, path, connection
// name, level and value.
#pragma once

#include <cstdint>
#include <string>

class SLquery;

class SLuriParser {
 public:
  enum Scheme : int32_t { File = 0, Pacs = 1, Wsrv = 2, DicomDir = 3, DcmTcp = 4, Cnx = 5, Vkt = 6, NoScheme = 7 };
  enum Level : int32_t { ImageUid = 0, SeriesUid = 1, StudyUid = 2, Pid = 3, StudyId = 4, AccNumber = 5, NoLevel = 6 };

  SLuriParser() = default;
  virtual ~SLuriParser() = default;

  // True when the URI was understood; after false the parser is reset.
  virtual bool Parse(const char* text);
  virtual const char* GetUri() const { return uri_.c_str(); }
  virtual int32_t GetScheme() const { return scheme_; }
  // 0 patient, 1 study, 2 series, 3 image, 4 none.
  virtual int32_t GetLevelKind() const;
  // The file path or file-set folder ("/" between components), null when none.
  virtual const char* GetPath() const { return hasPath_ ? path_.c_str() : nullptr; }
  virtual int32_t GetLevel() const { return level_; }
  virtual const char* GetValue() const { return hasValue_ ? value_.c_str() : nullptr; }
  virtual const char* GetConnectionName() const { return hasName_ ? name_.c_str() : nullptr; }
  virtual bool IsAnyConnection() const { return hasName_ && name_ == "*"; }
  // The path equals the folder without regard to case, trailing separators of the folder ignored.
  virtual bool IsSamePath(const char* folder) const;
  virtual void Reset();
  // The query of the URI's level and value (kind 0 and an empty value without a level).
  void FillQuery(SLquery& query) const;

  // The query kind of a level (4, 3, 2, 1, 5, 6), 0 for none.
  static int32_t QueryKindOfLevel(int32_t level);

 protected:
  virtual bool ParseFile(std::string& rest);
  virtual bool ParseObject(std::string& rest);
  virtual bool ParseDicomDir(std::string& rest);
  virtual bool ParseConnection(std::string& rest);
  virtual bool ParseObjectPath(std::string& text);
  virtual bool ParseFilePath(const std::string& text);

 private:
  std::string uri_;
  int32_t scheme_ = NoScheme;
  int32_t level_ = NoLevel;
  std::string path_, value_, name_;
  bool hasPath_ = false, hasValue_ = false, hasName_ = false;
};
