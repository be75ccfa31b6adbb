/*
 * Tests the path layer from the outside in: finding the program's folders, looking up data files
 * in them, taking paths apart and joining them, and then real work on disk. Cases that touch the
 * disk do so mostly in a TempDir of their own, and cases that depend on environment variables
 * change them through ScopedEnv, which puts them back. Strings returned as char* belong to the
 * caller and are released with free, mostly through takeString. Return codes differ between the
 * functions: some answer 1 for success, while copy, move and delete answer 0.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "BApath.h"
#include "QnzvTest.h"

namespace fs = std::filesystem;
using qnzvtest::TempDir;

namespace {

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  // A null value clears the variable. The old value is copied into a string before the change,
  // because setenv and unsetenv may invalidate the pointer getenv gave.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = std::string(old);
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // An empty old_ means the variable was not set, which differs from set to an empty text, so it
  // is removed again rather than set to "".
  ~ScopedEnv() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Takes ownership of a malloc'ed string and frees it. A null becomes "(null)", so an unexpected
// failure shows up as a mismatch instead of a crash.
std::string takeString(char* p) {
  std::string s = p ? p : "(null)";
  free(p);
  return s;
}

}  // namespace

TEST(BAfolders, LayoutUnderTheRoot) {
  struct Case {
    std::vector<std::string> dirs;  // folders made under the root
    std::string bin, etc, config;   // expected, relative to the root ("" = the root)
  };
  // The program folder is the first of bin, debug and release that exists, else the root. A
  // missing etc falls back to the program folder, and a missing config falls back to whatever etc
  // resolved to. With only release and config present, etc is therefore release.
  const Case cases[] = {
      {{}, "", "", ""},
      {{"bin"}, "bin", "bin", "bin"},
      {{"debug"}, "debug", "debug", "debug"},
      {{"release"}, "release", "release", "release"},
      {{"debug", "release"}, "debug", "debug", "debug"},
      {{"bin", "debug", "release"}, "bin", "bin", "bin"},
      {{"bin", "etc"}, "bin", "etc", "etc"},
      {{"etc"}, "", "etc", "etc"},
      {{"config"}, "", "", "config"},
      {{"bin", "etc", "config"}, "bin", "etc", "config"},
      {{"release", "config"}, "release", "release", "config"},
  };
  for (const Case& c : cases) {
    TempDir root;
    for (const std::string& d : c.dirs) fs::create_directory(root / d);
    // The root is handled apart because joining a path with an empty name would add a trailing
    // slash.
    auto expect = [&](const std::string& rel) {
      return rel.empty() ? root.path().string() : (root / rel).string();
    };
    BAfolders f = BAresolveFolders(root.path().c_str(), "/ignored/bin/prog");
    std::string label = "dirs:";
    for (const std::string& d : c.dirs) label += " " + d;
    EXPECT_EQ(f.root, root.path().string()) << label;
    EXPECT_EQ(f.bin, expect(c.bin)) << label;
    EXPECT_EQ(f.etc, expect(c.etc)) << label;
    EXPECT_EQ(f.config, expect(c.config)) << label;
  }
}

TEST(BAfolders, RootFromVariableOrExecutable) {
  TempDir t;
  fs::create_directories(t / "app/bin");
  fs::create_directories(t / "app/etc");
  // A file named like a folder does not count as one.
  qnzvtest::writeFile(t / "app/config", "not a folder");
  const std::string app = (t / "app").string();
  struct Case {
    const char* variable;
    std::string exe;
    std::string root;
  };
  // Without a variable the root is the executable's folder, or its parent when that folder is
  // named like a program folder. Only the name counts, in either case of letters: app/Debug is
  // never created here, yet it gives app, while app/tools stays as it is.
  const Case cases[] = {
      {nullptr, app + "/bin/prog", app},
      {nullptr, app + "/Debug/prog", app},
      {nullptr, app + "/release/prog", app},
      {nullptr, app + "/tools/prog", app + "/tools"},
      {nullptr, app + "/prog", app},
      {"", app + "/bin/prog", app},  // an empty variable counts as unset
      {"/elsewhere/root", app + "/bin/prog", "/elsewhere/root"},
      {"/elsewhere/root//", app + "/bin/prog", "/elsewhere/root"},
      {nullptr, "", ""},
  };
  for (const Case& c : cases) {
    BAfolders f = BAresolveFolders(c.variable, c.exe.c_str());
    EXPECT_EQ(f.root, c.root) << (c.variable ? c.variable : "(unset)") << " " << c.exe;
  }
  BAfolders f = BAresolveFolders(nullptr, (app + "/bin/prog").c_str());
  EXPECT_EQ(f.bin, app + "/bin");
  EXPECT_EQ(f.etc, app + "/etc");
  // The plain file named config is passed over, so the folder falls back to etc.
  EXPECT_EQ(f.config, app + "/etc");
}

TEST(BAfolders, ProcessFoldersFollowTheVariable) {
  TempDir root;
  fs::create_directory(root / "bin");
  fs::create_directory(root / "etc");
  {
    ScopedEnv env("TAVELIN_ZV_ROOT_FOLDER", root.path().c_str());
    EXPECT_EQ(takeString(BAgetRootFolder()), root.path().string());
    EXPECT_EQ(takeString(BAgetBinFolder()), (root / "bin").string());
    EXPECT_EQ(takeString(BAgetProgramFolder()), (root / "bin").string());
    // The etc and config folders come back with a trailing slash, unlike root, bin and program, so
    // callers can append a file name directly.
    EXPECT_EQ(takeString(BAgetEtcFolder()), (root / "etc").string() + "/");
    EXPECT_EQ(takeString(BAgetConfigFolder()), (root / "etc").string() + "/");
    fs::create_directory(root / "config");  // seen at once: nothing is cached
    EXPECT_EQ(takeString(BAgetConfigFolder()), (root / "config").string() + "/");
  }
  {
    ScopedEnv env("TAVELIN_ZV_ROOT_FOLDER", nullptr);
    // With the variable cleared, the root must follow from where this test program itself lies, so
    // the expected value is worked out from its path.
    std::string exeDir = fs::path(BAexecutablePath()).parent_path().string();
    ASSERT_FALSE(exeDir.empty());
    std::string name = fs::path(exeDir).filename().string();
    std::string expected = (name == "bin" || name == "debug" || name == "release")
                               ? fs::path(exeDir).parent_path().string()
                               : exeDir;
    EXPECT_EQ(takeString(BAgetRootFolder()), expected);
  }
}

TEST(BAfindDataFile, ConfigFirstThenEtc) {
  TempDir root;
  ScopedEnv env("TAVELIN_ZV_ROOT_FOLDER", root.path().c_str());
  EXPECT_EQ(BAfindDataFile("sopclasses.ini"), nullptr);  // neither folder holds it

  fs::create_directory(root / "etc");
  qnzvtest::writeFile(root / "etc/sopclasses.ini", "etc");
  qnzvtest::writeFile(root / "etc/toolbars.xml", "etc");
  EXPECT_EQ(takeString(BAfindDataFile("sopclasses.ini")), (root / "etc/sopclasses.ini").string());

  fs::create_directory(root / "config");
  qnzvtest::writeFile(root / "config/sopclasses.ini", "site");
  // The lookup must skip this folder and go on to etc, although config comes first.
  fs::create_directory(root / "config/toolbars.xml");  // a folder, not a data file
  EXPECT_EQ(takeString(BAfindDataFile("sopclasses.ini")), (root / "config/sopclasses.ini").string());
  EXPECT_EQ(takeString(BAfindDataFile("toolbars.xml")), (root / "etc/toolbars.xml").string());
  EXPECT_EQ(BAfindDataFilePath("toolbars.xml"), (root / "etc/toolbars.xml").string());

  // Names that would leave the folders are refused.
  qnzvtest::writeFile(root / "secret.txt", "x");
  for (const char* bad : {"../secret.txt", "/etc/passwd", "", "a/../../secret.txt"})
    EXPECT_EQ(BAfindDataFile(bad), nullptr) << bad;
  EXPECT_EQ(BAfindDataFile(nullptr), nullptr);
}

TEST(BApath, JoinAndMakePath) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  // Trailing slashes and spaces of the folder are dropped before one slash is put in. The root "/"
  // keeps its slash, and an empty folder adds none, so the name stays relative.
  const Case cases[] = {
      {"/a/b", "c.txt", "/a/b/c.txt"}, {"/a/b/", "c", "/a/b/c"}, {"/a/b// ", "c", "/a/b/c"},
      {"/a/b  ", "c", "/a/b/c"},       {"/", "c", "/c"},         {"", "c", "c"},
      {"rel", "sub/c", "rel/sub/c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(takeString(BAjoinPath(c.folder, c.name)), c.joined) << c.folder;
    char buf[64];
    EXPECT_EQ(BAmakePath(c.folder, c.name, sizeof buf, buf), 1);
    EXPECT_STREQ(buf, c.joined);
  }
  EXPECT_EQ(BAjoinPath(nullptr, "x"), nullptr);
  EXPECT_EQ(BAjoinPath("x", nullptr), nullptr);

  // Exactly fitting, then one byte short: refused, not truncated.
  char buf[8];
  // Filling the buffer with non-zero bytes makes sure that the terminator found afterwards was
  // written by the call.
  memset(buf, 'Z', sizeof buf);
  EXPECT_EQ(BAmakePath("/ab", "cde", 8, buf), 1);  // "/ab/cde" + terminator
  EXPECT_STREQ(buf, "/ab/cde");
  // "/ab/cdef" has 8 characters and needs 9 bytes with its terminator. The refusal also empties
  // the buffer, so no earlier path is left in it.
  EXPECT_EQ(BAmakePath("/ab", "cdef", 8, buf), 0);
  EXPECT_STREQ(buf, "");
}

TEST(BApath, FindExtension) {
  struct Case {
    const char* path;
    int position;
    const char* ext;
  };
  // The position is the index of the last dot in the file name: 5 for "/a/b/" plus 6 for "report"
  // gives 11. Dots in folder names and a dot at the very end do not count, but a leading dot does.
  const Case cases[] = {
      {"/a/b/report.pdf", 11, ".pdf"},
      {"x.tar.gz", 5, ".gz"},
      {"/a.b/c", -1, ""},
      {"name.", -1, ""},
      {"noext", -1, ""},
      {"/d/.hidden", 3, ".hidden"},
      {"", -1, ""},
  };
  for (const Case& c : cases) {
    char ext[16];
    EXPECT_EQ(BAfindExtension(c.path, ext, sizeof ext), c.position) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
    EXPECT_EQ(BAfindExtension(c.path, nullptr, 0), c.position) << c.path;
  }
  char small[4];
  // ".jpeg" needs 6 bytes and only 4 are there; -2 tells this apart from -1, no extension.
  EXPECT_EQ(BAfindExtension("f.jpeg", small, sizeof small), -2);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(BAfindExtension(nullptr, nullptr, 0), -1);
}

TEST(BAwpFile, SplitsAndRefusesLongPaths) {
  BAwpFile f("/data/studies/report.final.doc");
  ASSERT_TRUE(f.isValid());
  EXPECT_EQ(f.getDirectory(), "/data/studies");
  EXPECT_EQ(f.getName(), "report.final.doc");
  EXPECT_EQ(f.getBaseName(), "report.final");
  // Here the extension comes without its dot, unlike in BAfindExtension.
  EXPECT_EQ(f.getExtension(), "doc");
  char name[BAwpFile::kBufferSize];
  EXPECT_TRUE(f.getName(name));
  EXPECT_STREQ(name, "report.final.doc");
  char tiny[4];
  EXPECT_FALSE(f.getExtension(tiny, 3));  // "doc" + terminator needs 4

  BAwpFile joined("/data/", "x");
  EXPECT_STREQ(joined.c_str(), "/data/x");
  EXPECT_EQ(BAwpFile("/top").getDirectory(), "/");
  EXPECT_EQ(BAwpFile("plain").getDirectory(), "");
  EXPECT_EQ(BAwpFile("/a.b/c").getExtension(), "");

  // The limit counts characters without the terminator: 259 are accepted and 260 refused. A
  // refused path reads as empty. The joined path below fails too, as the slash and "x" bring it to
  // 261.
  std::string longest(BAwpFile::kMaxLength, 'a');
  longest[0] = '/';
  BAwpFile atLimit(longest.c_str());
  EXPECT_TRUE(atLimit.isValid());
  EXPECT_EQ(atLimit.length(), 259u);
  BAwpFile tooLong((longest + "b").c_str());
  EXPECT_FALSE(tooLong.isValid());
  EXPECT_STREQ(tooLong.c_str(), "");
  EXPECT_FALSE(tooLong.exists());
  BAwpFile joinedTooLong(longest.c_str(), "x");
  EXPECT_FALSE(joinedTooLong.isValid());
}

TEST(BAwpFile, ExistsAndWriteTests) {
  TempDir t;
  qnzvtest::writeFile(t / "f.txt", "x");
  BAwpFile file((t / "f.txt").c_str());
  EXPECT_TRUE(file.exists());
  EXPECT_TRUE(file.isFile());
  EXPECT_FALSE(file.isDirectory());
  EXPECT_TRUE(file.canWrite());
  BAwpFile missing(t.path().c_str(), "missing.txt");
  EXPECT_FALSE(missing.exists());
  EXPECT_TRUE(missing.canWrite());  // its folder allows creating it
  EXPECT_TRUE(BAwpFile(t.path().c_str()).isDirectory());
  if (geteuid() != 0) {  // root may write anywhere
    chmod((t / "f.txt").c_str(), 0444);
    // The same object answered true before the chmod, so the permission is looked up on each call.
    EXPECT_FALSE(file.canWrite());
    chmod((t / "f.txt").c_str(), 0644);
  }
}

TEST(BApath, MakeDirectories) {
  TempDir t;
  std::string deep = (t / "a/b/c").string();
  EXPECT_EQ(BAmakeDirectories(deep.c_str()), 1);
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(BAmakeDirectories(deep.c_str()), 1);  // already there
  EXPECT_EQ(BAmakeDirectories((deep + "/").c_str()), 1);
  EXPECT_EQ(BAmakeDirectories((t / "x//y").c_str()), 1);
  EXPECT_TRUE(fs::is_directory(t / "x/y"));
  qnzvtest::writeFile(t / "file", "x");
  EXPECT_EQ(BAmakeDirectories((t / "file/sub").c_str()), 0);  // a file in the way
  EXPECT_EQ(BAmakeDirectories((t / "file").c_str()), 0);
  EXPECT_EQ(BAmakeDirectories(""), 0);
  EXPECT_EQ(BAmakeDirectories(nullptr), 0);
}

TEST(BApath, CopyMoveDelete) {
  TempDir t;
  std::string data(200000, '\0');
  // The factor 7 is odd, so the bytes run through all 256 values, zero and line ends included,
  // which would expose a copy that treats the data as text.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 3);
  qnzvtest::writeFile(t / "src", data);
  const std::string src = (t / "src").string(), dst = (t / "dst").string();

  EXPECT_EQ(BAfileCopy(src.c_str(), dst.c_str()), 0);
  EXPECT_EQ(qnzvtest::readFile(dst), data);
  qnzvtest::writeFile(t / "other", "other");
  EXPECT_EQ(BAfileCopy((t / "other").c_str(), dst.c_str()), -1);  // the target exists
  EXPECT_EQ(qnzvtest::readFile(dst), data);
  EXPECT_EQ(BAfileCopy((t / "missing").c_str(), (t / "new").c_str()), -1);
  // A failed copy must not leave an empty target behind.
  EXPECT_FALSE(fs::exists(t / "new"));
  EXPECT_EQ(BAfileCopy(t.path().c_str(), (t / "new").c_str()), -1);  // a folder is not copied
  EXPECT_FALSE(fs::exists(t / "new"));

  EXPECT_EQ(BAfileMove((t / "other").c_str(), dst.c_str()), 0);  // replaces the target
  EXPECT_EQ(qnzvtest::readFile(dst), "other");
  EXPECT_FALSE(fs::exists(t / "other"));
  EXPECT_EQ(BAfileMove((t / "missing").c_str(), dst.c_str()), -1);

  // Across file systems when /dev/shm is a separate one.
  struct stat a, b;
  // A rename cannot cross file systems, so a move between them has to carry the data over and then
  // remove the source. The case is skipped where both folders share a device or /dev/shm is not
  // writable.
  if (stat("/dev/shm", &b) == 0 && stat(t.path().c_str(), &a) == 0 && a.st_dev != b.st_dev &&
      access("/dev/shm", W_OK) == 0) {
    // This file lies outside the TempDir; the process id keeps runs at the same time apart.
    std::string shm = "/dev/shm/qnzv-move-" + std::to_string(getpid());
    qnzvtest::writeFile(shm, data);
    EXPECT_EQ(BAfileMove(shm.c_str(), dst.c_str()), 0);
    EXPECT_EQ(qnzvtest::readFile(dst), data);
    EXPECT_FALSE(fs::exists(shm));
  }

  EXPECT_EQ(BAfileDelete(dst.c_str()), 0);
  EXPECT_FALSE(fs::exists(dst));
  EXPECT_EQ(BAfileDelete(dst.c_str()), 1);
  EXPECT_EQ(BAfileDelete(nullptr), 1);
}

TEST(BApath, TempNameIsUniqueAndOwnerOnly) {
  TempDir t;
  // The call creates the empty file as well as naming it, which reserves the name and lets the
  // checks below examine its mode.
  char* a = BAfileTempName(t.path().c_str(), "~qn");
  char* b = BAfileTempName(t.path().c_str(), "~qn");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_STRNE(a, b);
  EXPECT_EQ(fs::path(a).parent_path(), t.path());
  EXPECT_EQ(fs::path(a).filename().string().rfind("~qn", 0), 0u);
  struct stat st;
  ASSERT_EQ(stat(a, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  free(a);
  free(b);
  // A prefix containing a path separator is refused, since it could place the file outside the
  // folder.
  EXPECT_EQ(BAfileTempName(t.path().c_str(), "../x"), nullptr);
  EXPECT_EQ(BAfileTempName((t / "missing").c_str(), "p"), nullptr);
  {
    ScopedEnv env("TMPDIR", t.path().c_str());
    char* c = BAfileTempName(nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(fs::path(c).parent_path(), t.path());
    free(c);
  }
}

TEST(BApath, DiskSpaceAndHomeFolder) {
  int64_t freeK = -1, totalK = -1;
  int cls = BAgetDiskSpace("/tmp", &freeK, &totalK);
  EXPECT_NE(cls, 0);
  EXPECT_GT(totalK, 0);
  EXPECT_LE(freeK, totalK);
  // The class follows from the free kilobytes of the same call: 6000 is below 10240 but not below
  // 5120, so it gives 2. Zero is kept for a failed query, which also clears both figures.
  int expected = freeK < 1024 ? -1 : freeK < 5120 ? 3 : freeK < 10240 ? 2 : 1;
  EXPECT_EQ(cls, expected);
  EXPECT_EQ(BAgetDiskSpace("/no/such/folder", &freeK, &totalK), 0);
  EXPECT_EQ(freeK, 0);
  EXPECT_EQ(totalK, 0);

  char buf[256];
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/x/data");
    ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(BAgetHomeFolder(buf, sizeof buf, "TAVELIN"), 1);
    EXPECT_STREQ(buf, "/x/data/TAVELIN");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/u/");
    EXPECT_EQ(BAgetHomeFolder(buf, sizeof buf, nullptr), 1);
    EXPECT_STREQ(buf, "/home/u");
    // "/home/u/sub" needs 12 bytes with its terminator.
    EXPECT_EQ(BAgetHomeFolder(buf, 8, "sub"), 0);  // does not fit
    EXPECT_STREQ(buf, "");
  }
  {
    // An empty XDG_DATA_HOME counts as unset; with HOME and TMPDIR gone as well, /tmp is the last
    // resort.
    ScopedEnv xdg("XDG_DATA_HOME", "");
    ScopedEnv home("HOME", nullptr);
    ScopedEnv tmp("TMPDIR", nullptr);
    EXPECT_EQ(BAgetHomeFolder(buf, sizeof buf, "s"), 1);
    EXPECT_STREQ(buf, "/tmp/s");
  }
}
