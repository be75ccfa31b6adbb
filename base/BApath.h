// Paths and files: the program's folders, data-file lookup, path building and file operations.
//
// Folders. The root folder is $TAVELIN_ZV_ROOT_FOLDER when set and not empty, else the executable's
// folder, or its parent when that folder is named bin, debug or release (any case). Under the root,
// the bin folder is the first of bin, debug and release that exists, else the root; the etc folder is
// etc when it exists, else the bin folder; the config folder is config when it exists, else the etc
// folder. Data files are looked up in the config folder, then in the etc folder. The folders are
// computed on every call, so a change of the environment takes effect at once.
//
// Every char* result is newly allocated with malloc and freed by the caller with free. Paths use
// "/" and are never truncated: a path that does not fit is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The longest path the system builds (PATH_MAX without the terminator).
constexpr size_t BA_MAX_PATH = 4095;

struct BAfolders {
  std::string root, bin, etc, config;  // no trailing "/"
};

// The folders for a given root variable (null or empty when unset) and executable path.
BAfolders BAresolveFolders(const char* rootVariable, const char* executablePath);
// The folders of this process ($TAVELIN_ZV_ROOT_FOLDER and /proc/self/exe).
BAfolders BAcurrentFolders();
// The path of the running executable (empty when it cannot be read).
std::string BAexecutablePath();

char* BAgetRootFolder();     // no trailing "/"; null on failure
char* BAgetBinFolder();      // no trailing "/"; null on failure
char* BAgetProgramFolder();  // the bin folder
char* BAgetEtcFolder();      // ends with "/"
char* BAgetConfigFolder();   // ends with "/"

// Path of a data file (a regular file) in the config folder, else the etc folder; null when it is in
// neither, or for a name that is empty, absolute or holds a ".." component.
char* BAfindDataFile(const char* name);
std::string BAfindDataFilePath(std::string_view name);  // empty when absent

// The user's writable folder: $XDG_DATA_HOME, else $HOME, else the temporary folder.
std::string BAhomeFolder();
// The home folder with the sub-folder (may be null or empty) appended, into out; 1 when it fitted
// in size bytes with its terminator, 0 otherwise (out is then the empty text when size > 0).
int BAgetHomeFolder(char* out, size_t size, const char* subFolder);
// $TMPDIR when set and not empty, else "/tmp".
std::string BAtempFolder();

// Folder and name joined with one "/", after dropping the trailing "/" and blanks of the folder. An
// empty folder gives the name alone. Null for a null argument or when memory runs out.
char* BAjoinPath(const char* folder, const char* name);
std::string BAjoinPathString(std::string_view folder, std::string_view name);
// The same into out: 1 when the whole path and its terminator fitted in size bytes, else 0 (out is
// then the empty text when size > 0).
int BAmakePath(const char* folder, const char* name, size_t size, char* out);

// Position of the extension's dot in the last component (after the last "/", and not the last
// character), -1 when there is none. When ext is given, the extension with its dot is copied there;
// -2 (and the empty text) when it does not fit in size bytes.
int BAfindExtension(const char* path, char* ext, size_t size);

// Creates every folder along the path and the path itself ("/" kept). 1 when the path is then a
// folder that can be read and written, 0 otherwise (also for a null or empty path).
int BAmakeDirectories(const char* path);

// Copies a regular file; fails when the target exists. A failed copy leaves no target. 0 or -1.
int BAfileCopy(const char* source, const char* target);
// Moves a file, replacing an existing target and copying across file systems. 0 or -1.
int BAfileMove(const char* source, const char* target);
// Deletes a file: 0 on success, 1 on failure.
int BAfileDelete(const char* path);
// A new, empty, owner-only file named folder/prefixXXXXXX (mkstemp); its path, or null. A null or
// empty folder means the temporary folder; a prefix holding "/" is refused.
char* BAfileTempName(const char* folder, const char* prefix);

// Free and total space of the folder's file system in KiB (either output may be null). The class of
// the free space: -1 below 1024 KiB, 3 below 5120, 2 below 10240, 1 otherwise; 0 when it cannot be
// read (outputs 0 then).
int BAgetDiskSpace(const char* folder, int64_t* freeKiB, int64_t* totalKiB);

// A path of at most 259 characters, split into directory, name and extension. A longer path is
// refused: the object then holds the empty path and isValid() is false.
class BAwpFile {
 public:
  static constexpr size_t kMaxLength = 259;
  static constexpr size_t kBufferSize = kMaxLength + 1;

  BAwpFile() { path_[0] = '\0'; }
  explicit BAwpFile(const char* path) { setPath(path); }
  BAwpFile(const char* folder, const char* name) { setPath(folder, name); }

  // False (and the empty path) for a null or over-long path.
  bool setPath(const char* path);
  bool setPath(const char* folder, const char* name);

  bool isValid() const { return path_[0] != '\0'; }
  const char* c_str() const { return path_; }
  size_t length() const;

  bool exists() const;
  bool isFile() const;
  bool isDirectory() const;
  // True when the file can be written: the existing file is writable, or its folder allows creating it.
  bool canWrite() const;

  // The folder: everything before the last "/" ("/" for a file at the top, empty without a "/").
  std::string getDirectory() const;
  bool getDirectory(char* out, size_t size) const;
  // The last component, extension included.
  std::string getName() const;
  bool getName(char* out, size_t size = kBufferSize) const;
  // The last component without its extension.
  std::string getBaseName() const;
  // After the last dot of the last component, without the dot; empty when none.
  std::string getExtension() const;
  bool getExtension(char* out, size_t size) const;

 private:
  char path_[kBufferSize];
};
