/*
 * Tests loading of the resource libraries, the command-line checker for them, printf-style
 * formatting and the cutting of image strips. The loading tests share the single QnResources
 * instance, so they clear it before loading and again at the end to keep results from leaking into
 * other tests. Tests that need a faulty library copy the installed ones into a temporary folder
 * and break the copy, never the installed tree. Small fixtures with known ids and sizes come from
 * the test data folder.
 */
#include "GuiTestApp.h"
#include "QnResources.h"

#include <QDir>
#include <QFile>

#include <clocale>
#include <filesystem>
#include <locale.h>

using qnzvtest::TempDir;
namespace fs = std::filesystem;

namespace {

fs::path installedBin() { return qnzvtest::installTree() / "bin"; }
fs::path fixtureDir() { return qnzvtest::sourceDir() / "platform/gui/tests/data"; }

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// A copy of the installed libraries that a test may break.
void copyLibraries(const fs::path& to) {
  fs::copy(installedBin(), to, fs::copy_options::recursive);
}

}  // namespace

TEST(ResourceLibraries, LoadTheSevenInOrderAndLookUpById) {
  guiApp();
  auto& res = QnResources::instance();
  res.clear();
  QString error;
  ASSERT_TRUE(res.loadAll(q(installedBin()), &error)) << error.toStdString();
  EXPECT_EQ(7, res.count());
  EXPECT_EQ("Viewer", res.string(6006));
  EXPECT_EQ("Selection window", res.string(3039));
  bool found = false;
  // The flag tells a real hit from a miss, since a QCursor comes back either way.
  QCursor c = res.cursor(12000, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(QPoint(2, 29), c.hotSpot());
  // A miss gives an empty text, no dialog, no image, no menu.
  EXPECT_TRUE(res.string(99999).isEmpty());
  EXPECT_EQ(nullptr, res.dialog(99999));
  EXPECT_EQ(nullptr, res.menu(99999));
  EXPECT_TRUE(res.bitmap(99999).isNull());
  EXPECT_TRUE(res.icon(99999).isNull());
  res.cursor(99999, &found);
  EXPECT_FALSE(found);

  // A library added later is searched after the first ones.
  ASSERT_TRUE(res.addLibrary(q(fixtureDir() / "TestUI.res.xml"), q(fixtureDir()), &error)) << error.toStdString();
  EXPECT_EQ("Viewer", res.string(6006));
  EXPECT_EQ("Hello", res.string(100));
  EXPECT_EQ(QSize(48, 16), res.bitmap(200).size());
  EXPECT_FALSE(res.icon(202).isNull());
  const QnToolbarTemplate* tb = res.toolbar(204);
  ASSERT_NE(nullptr, tb);
  EXPECT_EQ(16, tb->buttonWidth);
  // The 0 among the buttons is a gap without a picture, so four entries need three images.
  EXPECT_EQ((std::vector<uint32_t>{38000, 0, 38001, 38002}), tb->buttons);
  EXPECT_EQ(3u, QnToolbarImages(*tb, QColor(255, 0, 255)).size());
  const QnDialogTemplate* d = res.dialog(300);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ("Test dialog", d->caption);
  EXPECT_EQ(260, d->width);
  EXPECT_EQ(1001, d->controls[1].id);
  EXPECT_EQ("edit", d->controls[1].kind);
  EXPECT_EQ(20, d->controls[1].limit);
  const QnMenuTemplate* m = res.menu(400);
  ASSERT_NE(nullptr, m);
  ASSERT_EQ(1u, m->items.size());
  EXPECT_EQ(6u, m->items[0].children.size());
  EXPECT_EQ("&Open...\tCtrl+O", m->items[0].children[0].text);
  res.clear();
}

TEST(ResourceLibraries, AMissingOrBrokenLibraryEndsLoadingWithItsName) {
  guiApp();
  auto& res = QnResources::instance();
  TempDir tmp;
  const fs::path bin = tmp / "bin";
  copyLibraries(bin);
  fs::remove(bin / "Marlet.res.xml");
  res.clear();
  QString error;
  EXPECT_FALSE(res.loadAll(q(bin), &error));
  EXPECT_TRUE(error.contains("Marlet")) << error.toStdString();
  // Libraries load in a fixed order with Marlet third. A failure does not roll back the earlier
  // ones, so a caller that wants a fresh start has to clear.
  EXPECT_EQ(2, res.count());  // the two before it stayed loaded

  struct Case {
    const char* text;
    const char* expect;
  };
  // Each text replaces Marlet's file, and the error must name that file as well as the fault. The
  // first case is XML cut short, where only the file name is checked.
  const Case cases[] = {
      {"<library name=\"Marlet\"><string id=\"1\">a</string>", "Marlet.res.xml"},
      {"<library name=\"Marlet\"><string id=\"1\">a</string><string id=\"1\">b</string></library>", "defined twice"},
      {"<library name=\"Marlet\"><string id=\"x1\">a</string></library>", "bad id"},
      {"<library name=\"Marlet\"><string>a</string></library>", "without id"},
      {"<library name=\"Marlet\"><sound id=\"1\"/></library>", "unknown resource"},
      {"<library name=\"Marlet\"><dialog id=\"1\" width=\"10\" height=\"10\"><control id=\"5\" kind=\"knob\" x=\"0\" "
       "y=\"0\" width=\"1\" height=\"1\"/></dialog></library>",
       "unknown control kind"},
      {"<library name=\"Marlet\"><dialog id=\"1\" width=\"10\" height=\"10\"><control id=\"5\" kind=\"edit\" x=\"0\" "
       "y=\"0\" width=\"1\" height=\"1\"/><control id=\"5\" kind=\"edit\" x=\"0\" y=\"0\" width=\"1\" "
       "height=\"1\"/></dialog></library>",
       "control id 5 twice"},
      {"<resources/>", "not a resource library"},
  };
  for (const auto& c : cases) {
    qnzvtest::writeFile(bin / "Marlet.res.xml", c.text);
    // The previous failed load left two libraries behind, and a stale error text could satisfy the
    // checks below, so both are reset.
    res.clear();
    error.clear();
    EXPECT_FALSE(res.loadAll(q(bin), &error)) << c.text;
    EXPECT_TRUE(error.contains("Marlet.res.xml")) << error.toStdString();
    EXPECT_TRUE(error.contains(c.expect)) << error.toStdString();
  }
  // The same id in two kinds is fine.
  qnzvtest::writeFile(bin / "Marlet.res.xml",
                      "<library name=\"Marlet\"><string id=\"7\">a</string><bitmap id=\"7\" file=\"x.png\"/></library>");
  res.clear();
  // Ids need to be unique only within one kind. Loading also succeeds though the test writes no
  // x.png, so a missing image file is left for the check tool to report.
  EXPECT_TRUE(res.loadAll(q(bin), &error)) << error.toStdString();
  res.clear();
}

TEST(ResourceLibraries, CheckToolPassesOnTheSourcesAndNamesFaults) {
  int status = -1;
  const std::string tool = QNZV_RESCHECK;
  const std::string sources = (qnzvtest::sourceDir() / "res").string();
  // With --rendered, the tool also finds images in the installed folder, which the sources alone
  // lack.
  qnzvtest::runCommand("'" + tool + "' --rendered '" + installedBin().string() + "' '" + sources + "' >/dev/null 2>&1", &status);
  EXPECT_EQ(0, status);
  // The command images are the build's: the sources have only their drawings.
  std::string rendered = qnzvtest::runCommand("'" + tool + "' '" + sources + "' 2>&1", &status);
  EXPECT_NE(0, status);
  EXPECT_NE(std::string::npos, rendered.find("names the missing file tb_standard_small.png")) << rendered;
  // The installed folder holds both the libraries and their images, so it passes without the
  // option.
  qnzvtest::runCommand("'" + tool + "' '" + installedBin().string() + "' >/dev/null 2>&1", &status);
  EXPECT_EQ(0, status);

  TempDir tmp;
  const fs::path bin = tmp / "bin";
  copyLibraries(bin);
  // Swaps one good library for one whose only bitmap has no file, so the tool has to fail and name
  // both.
  qnzvtest::writeFile(bin / "ZVres.res.xml", "<library name=\"ZVres\"><bitmap id=\"1\" file=\"none.png\"/></library>");
  std::string out = qnzvtest::runCommand("'" + tool + "' '" + bin.string() + "' 2>&1", &status);
  EXPECT_NE(0, status);
  EXPECT_NE(std::string::npos, out.find("ZVres.res.xml: names the missing file none.png")) << out;
}

TEST(ResourceStrings, PrintfStyleTemplates) {
  struct Case {
    QString tmpl;
    std::vector<QnFmtArg> args;
    QString expect;
  };
  // Widths count the sign: %05d of -42 gives "-0042". %I64d is the Microsoft spelling of a 64-bit
  // integer, and 1 shifted by 40 shows that the upper bits survive. %c takes a character code or a
  // string. A lone % at the end and the unknown %q come out unchanged.
  const Case cases[] = {
      {"%s has %d images", {QString("CT"), int64_t(12)}, "CT has 12 images"},
      {"%5d|%-5d|%05d", {int64_t(42), int64_t(42), int64_t(-42)}, "   42|42   |-0042"},
      {"%x %X %o %u", {int64_t(255), int64_t(255), int64_t(8), uint64_t(7)}, "ff FF 10 7"},
      {"%.1f%% %g", {12.345, 0.5}, "12.3% 0.5"},
      {"%ld and %I64d", {int64_t(-3), int64_t(1) << 40}, "-3 and 1099511627776"},
      {"[%8s][%-4s][%.2s]", {QString("abc"), QString("x"), QString("hello")}, "[     abc][x   ][he]"},
      {"%c%c", {int64_t('O'), QString("K")}, "OK"},
      {"%s %s %d", {QString("only")}, "only  "},  // missing arguments give nothing
      {"%d", {QString("12")}, "12"},             // a mismatched one is converted
      {"%s", {int64_t(5)}, "5"},
      {"100%", {}, "100%"},
      {"%q", {}, "%q"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expect, QnFormatV(c.tmpl, c.args)) << c.tmpl.toStdString();
  EXPECT_EQ("a 3", QnFormat("%s %d", "a", 3));
  // The user's locale does not change the decimal point.
  if (std::setlocale(LC_NUMERIC, nullptr)) {
    locale_t de = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t(nullptr));
    // newlocale gives null where the German locale is not installed, and the check is then
    // skipped.
    if (de) {
      // uselocale switches just the calling thread. German writes 2,5, so a formatter that
      // followed the locale would fail here.
      locale_t old = uselocale(de);
      EXPECT_EQ("2.5", QnFormat("%.1f", 2.5));
      // The old locale must be back in use before the German one is freed, as freeing a locale
      // still in use is undefined.
      uselocale(old);
      freelocale(de);
    }
  }
}

TEST(ResourceImages, StripsCutIntoImageListsWithAMaskColour) {
  guiApp();
  QImage strip(q(fixtureDir() / "strip.png"));
  ASSERT_FALSE(strip.isNull());
  auto list = QnCutImageList(strip, 16, QColor(255, 0, 255));
  ASSERT_EQ(3u, list.size());
  QImage second = list[1].toImage();
  EXPECT_EQ(QSize(16, 16), second.size());
  // The corner has the mask colour, so it turns fully transparent.
  EXPECT_EQ(0, qAlpha(second.pixel(0, 0)));
  // qRgb sets alpha to 255, so this checks that the pixel is opaque as well as green.
  EXPECT_EQ(qRgb(0, 160, 0), second.pixel(5, 5));
  // Only whole cells count: three cells of 16 need at least 48 pixels, and at 20 the 8 left over
  // after two cells are dropped.
  EXPECT_EQ(2u, QnCutImageList(strip, 20, std::nullopt).size());
  // A width of 0 or a null image gives an empty list, so callers get no partial cells.
  EXPECT_TRUE(QnCutImageList(strip, 0, std::nullopt).empty());
  EXPECT_TRUE(QnCutImageList(QImage(), 16, std::nullopt).empty());
}
