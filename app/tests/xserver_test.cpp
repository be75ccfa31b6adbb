// The installed program in a real X server on a file set: its main window has its title, its menus
// open from the keyboard one after the other, and the study browser shows one row per patient of the
// file set (as dcmdump lists them), the first row first. A screenshot is kept for a person to look at.
#include "QnzvTest.h"
#include "QnzvXServer.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Waits for a condition on the program's windows; the ceiling only guards against a hang.
bool waitFor(const std::function<bool()>& done, int ms = 60000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace

TEST(ProgramUnderX, ShowsItsMainWindow) {
  XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb could not be started (package xvfb)";
  const fs::path set = qnzvtest::pydicomDataDir() / "test_files" / "dicomdirtests";
  ASSERT_TRUE(fs::exists(set / "DICOMDIR")) << set;
  // The patients of the file set, as dcmdump reads its patient records.
  std::vector<std::string> patients;
  {
    std::istringstream in(qnzvtest::runCommand("dcmdump +L '" + (set / "DICOMDIR").string() + "' 2>/dev/null"));
    const std::regex type(R"re(\(0004,1430\) CS \[([A-Z]+))re"), name(R"re(\(0010,0010\) PN \[([^\]]*)\])re");
    bool patient = false;
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, type)) patient = m[1] == "PATIENT";
      else if (patient && std::regex_search(line, m, name)) patients.push_back(m[1]);
    }
  }
  ASSERT_GE(patients.size(), 2u);
  std::sort(patients.begin(), patients.end());

  qnzvtest::TempDir dir;
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all);
  const std::string env = "DISPLAY=" + x.display() + " QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME='" + (dir / "cfg").string() +
                          "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string cmd = env + "exec '" + std::string(QNZV_PROGRAM) + "' Automated DicomDir '" + set.string() + "' > '" +
                            (dir / "out.txt").string() + "' 2>&1";
    execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  struct Stop {
    pid_t pid;
    ~Stop() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } stop{pid};
  const std::string xdo = "DISPLAY=" + x.display() + " xdotool ";
  auto visible = [&](const std::string& query) { return words(qnzvtest::runCommand(xdo + "search --onlyvisible " + query + " 2>/dev/null")); };
  auto geometry = [&](const std::string& id) {
    Rect r;
    const std::string g = qnzvtest::runCommand(xdo + "getwindowgeometry --shell " + id + " 2>/dev/null");
    std::smatch m;
    if (std::regex_search(g, m, std::regex("X=(-?\\d+)\\s+Y=(-?\\d+)\\s+WIDTH=(\\d+)\\s+HEIGHT=(\\d+)")))
      r = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
    return r;
  };

  // The main window by its title, and the study browser's window by its own.
  std::string main, desktop;
  ASSERT_TRUE(waitFor([&] {
    const auto m = visible("--name '^QnZV$'"), d = visible("--name '^Study desktop$'");
    for (const std::string& id : m)
      if (geometry(id).w > 200) main = id;
    if (!d.empty()) desktop = d.front();
    return !main.empty() && !desktop.empty();
  })) << qnzvtest::readFile(dir / "out.txt");
  EXPECT_EQ(qnzvtest::runCommand(xdo + "getwindowname " + main), "QnZV\n");
  EXPECT_EQ(qnzvtest::runCommand(xdo + "getwindowname " + desktop), "Study desktop\n");

  // The menus: Alt+F opens the first below the menu bar; Right opens each next one further right, and
  // after the last it comes back to the first. The menu bar holds File, View, Image, Tools, Window, Help.
  const Rect mainRect = geometry(main);
  std::set<std::string> before;
  for (const std::string& id : visible("--class qnzv")) before.insert(id);
  auto popup = [&](std::string* id) {
    for (const std::string& w : visible("--class qnzv"))
      if (!before.count(w)) {
        *id = w;
        return true;
      }
    return false;
  };
  qnzvtest::runCommand(xdo + "windowfocus --sync " + main + " key --clearmodifiers alt+f");
  std::string open;
  ASSERT_TRUE(waitFor([&] { return popup(&open); }));
  std::vector<int> lefts{geometry(open).x};
  EXPECT_LT(geometry(open).y, mainRect.y + 60);  // just below the menu bar
  for (int i = 0; i < 6; ++i) {
    const std::string was = open;
    qnzvtest::runCommand(xdo + "key Right");
    ASSERT_TRUE(waitFor([&] { return popup(&open) && open != was; })) << i;
    lefts.push_back(geometry(open).x);
  }
  qnzvtest::runCommand(xdo + "key Escape key Escape");
  for (size_t i = 1; i + 1 < lefts.size(); ++i) EXPECT_GT(lefts[i], lefts[i - 1]) << i;
  EXPECT_EQ(lefts.back(), lefts.front());  // six menus, then the first again

  // The browser's rows: each patient row starts with the patient icon (the blue of its bitmap) in the
  // leftmost icon column of the window; one row per patient, the patients in name order, so the first
  // row holds the longest name's ink where dcmdump's first name is the longer.
  const fs::path shots = qnzvtest::buildDir() / "screenshots";
  fs::create_directories(shots);
  const fs::path xwd = dir / "screen.xwd", png = shots / "qnzv-main-window.png";
  const Rect d = geometry(desktop);
  std::vector<std::pair<int, int>> bands;  // icon rows: first and last y
  int iconX = -1;
  QImage img;
  ASSERT_TRUE(waitFor([&] {
    qnzvtest::runCommand("DISPLAY=" + x.display() + " xwd -root -silent > '" + xwd.string() + "' && convert 'xwd:" +
                         xwd.string() + "' '" + png.string() + "'");
    img = QImage(QString::fromStdString(png.string()));
    if (img.isNull()) return false;
    const QRgb blue = qRgb(0x1E, 0x5A, 0xC8);
    iconX = -1;
    for (int xx = d.x; xx < std::min(img.width(), d.x + d.w) && iconX < 0; ++xx)
      for (int yy = d.y; yy < std::min(img.height(), d.y + d.h / 4); ++yy)
        if ((img.pixel(xx, yy) & 0xFFFFFF) == (blue & 0xFFFFFF)) {
          iconX = xx;
          break;
        }
    bands.clear();
    if (iconX < 0) return false;
    // The icon's body column: a few pixels into the icon.
    const int col = iconX + 4;
    bool in = false;
    for (int yy = d.y; yy < std::min(img.height(), d.y + d.h / 4); ++yy) {
      const bool b = (img.pixel(col, yy) & 0xFFFFFF) == (blue & 0xFFFFFF);
      if (b && !in) bands.push_back({yy, yy});
      if (b) bands.back().second = yy;
      in = b;
    }
    return !bands.empty();
  }));
  // A patient icon is two blue parts (head and body) a row: pair them by row height.
  std::vector<int> rowTops;
  for (const auto& b : bands)
    if (rowTops.empty() || b.first - rowTops.back() > 10) rowTops.push_back(b.first);
  EXPECT_EQ(rowTops.size(), patients.size()) << png;
  // The ink of each row's name: black pixels right of the icon, over the name column.
  auto inkWidth = [&](int top) {
    int lo = -1, hi = -1;
    for (int yy = top - 4; yy < top + 12; ++yy)
      for (int xx = iconX + 16; xx < std::min(img.width(), iconX + 16 + 170); ++xx)
        if ((img.pixel(xx, yy) & 0xFFFFFF) == 0) {
          if (lo < 0 || xx < lo) lo = xx;
          hi = std::max(hi, xx);
        }
    return lo < 0 ? 0 : hi - lo;
  };
  ASSERT_GE(rowTops.size(), 2u);
  const int first = inkWidth(rowTops[0]), second = inkWidth(rowTops[1]);
  EXPECT_GT(first, 0);
  EXPECT_GT(second, 0);
  EXPECT_EQ(first > second, patients[0].size() > patients[1].size()) << patients[0] << " / " << patients[1];
}
