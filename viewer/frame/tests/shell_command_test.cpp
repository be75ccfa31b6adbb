// The shell's hand-over command: only [open("path")] is the open form, and the path is what the
// quotes hold.
#include <gtest/gtest.h>

#include "ZVshellCommand.h"

TEST(ShellCommand, OnlyTheOpenFormGivesAPath) {
  struct Case {
    const char* command;
    bool open;
    const char* path;
  } cases[] = {
      {"[open(\"/data/study/DICOMDIR\")]", true, "/data/study/DICOMDIR"},
      {"  [OPEN(\"/a b\")]\n", true, "/a b"},
      {"[open(\"\")]", true, ""},
      {"[open(\")]", false, ""},  // the quotes of the prefix and the suffix would overlap
      {"[open(\"/a\")", false, ""},
      {"open(\"/a\")", false, ""},
      {"[print(\"/a\")]", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    QString path = QStringLiteral("unchanged");
    EXPECT_EQ(ZVparseShellOpen(QByteArray(c.command), &path), c.open) << c.command;
    EXPECT_EQ(path, c.open ? QString::fromUtf8(c.path) : QStringLiteral("unchanged")) << c.command;
  }
}
