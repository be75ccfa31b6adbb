// The installed program in a real X server: it starts, shows its main window with menus, toolbars and
// the status bar, and a screenshot is kept for a person to look at.
#include "QnzvTest.h"
#include "QnzvXServer.h"

#include <QImage>

#include <filesystem>

namespace fs = std::filesystem;

TEST(ProgramUnderX, ShowsItsMainWindow) {
  XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb could not be started (package xvfb)";
  qnzvtest::TempDir dir;
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all);
  const std::string env = "DISPLAY=" + x.display() + " QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME='" + (dir / "cfg").string() +
                          "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string cmd = env + "exec '" + std::string(QNZV_PROGRAM) + "' Automated > '" + (dir / "out.txt").string() + "' 2>&1";
    execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  bool shown = false;
  for (int i = 0; i < 600 && !shown; ++i) {
    shown = x.hasWindow("QnZV");
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(shown) << qnzvtest::readFile(dir / "out.txt");
  const fs::path shots = qnzvtest::buildDir() / "screenshots";
  fs::create_directories(shots);
  const fs::path xwd = dir / "screen.xwd", png = shots / "qnzv-main-window.png";
  // The frame was drawn: the black MDI area and the lighter menu bar are both there. A loaded machine
  // may take a while to paint after mapping the window, so the screen is taken again until it shows.
  QImage img;
  int dark = 0, light = 0;
  for (int attempt = 0; attempt < 40 && (dark <= 1000 || light <= 100); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    qnzvtest::runCommand("DISPLAY=" + x.display() + " xwd -root -silent > '" + xwd.string() + "' && convert 'xwd:" +
                         xwd.string() + "' '" + png.string() + "'");
    img = QImage(QString::fromStdString(png.string()));
    dark = light = 0;
    for (int y = 0; y < img.height(); y += 8)
      for (int x2 = 0; x2 < img.width(); x2 += 8) {
        const int g = qGray(img.pixel(x2, y));
        if (g < 16) ++dark;
        if (g > 160) ++light;
      }
  }
  kill(pid, SIGTERM);
  int st = 0;
  waitpid(pid, &st, 0);
  ASSERT_FALSE(img.isNull()) << "no screenshot at " << png;
  EXPECT_GT(dark, 1000);
  EXPECT_GT(light, 100);
}
