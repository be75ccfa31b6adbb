// The command images and texts: every command of the toolbars and of the menu bar has a drawing of its
// own, an image rendered from it that no other command shares, and a tooltip and status text in words;
// the desktop theme supplies the images of the generic commands when it has them.
#include "CCustomToolBar.h"
#include "CQnMainFrame.h"
#include "FrameTestApp.h"
#include "QnApp.h"
#include "QnMenu.h"
#include "ZVtoolbarTable.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using frametest::StoreFixture;
namespace fs = std::filesystem;

namespace {

struct CommandRow {
  std::string name, theme;
  QString tooltip, status;
};

// res/icons/commands.tsv by command id.
std::map<uint32_t, CommandRow> commandTable() {
  std::map<uint32_t, CommandRow> rows;
  std::ifstream in(qnzvtest::sourceDir() / "res/icons/commands.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    std::stringstream ss(line);
    for (std::string c; std::getline(ss, c, '\t');) cols.push_back(c);
    if (cols.size() != 5) continue;
    rows[uint32_t(std::stoul(cols[1]))] = {cols[0], cols[2], QString::fromStdString(cols[3]), QString::fromStdString(cols[4])};
  }
  return rows;
}

// Every command of the main frame: the toolbars' buttons (names from the frame's table) and the menu
// bar's entries, the ones the frame removes at start-up included.
std::map<uint32_t, std::string> frameCommands() {
  std::map<uint32_t, std::string> out;
  const ZVtoolbarRow* rows = ZVtoolbarTable();
  for (int i = 0; i < ZV_TOOLBAR_COUNT; ++i)
    for (int k = 0; k < rows[i].commandCount; ++k) out[rows[i].commands[k].id] = rows[i].commands[k].name;
  std::function<void(const std::vector<QnMenuTemplateItem>&)> entries = [&](const std::vector<QnMenuTemplateItem>& list) {
    for (const QnMenuTemplateItem& e : list) {
      if (e.kind == QnMenuTemplateItem::Popup) entries(e.children);
      else if (e.kind == QnMenuTemplateItem::Command && e.id) out.emplace(e.id, "menu entry \"" + e.text.toStdString() + "\"");
    }
  };
  if (const QnMenuTemplate* m = QnResources::instance().menu(128)) entries(m->items);
  return out;
}

// A theme-free icon lookup, so that the images compared are the ones drawn for the viewer.
void withoutDesktopTheme() {
  QIcon::setThemeSearchPaths({});
  QIcon::setThemeName(QString());
}

QImage imageOf(const QIcon& icon, QSize size) {
  return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The cell that the build renders from a drawing: the top rows of the square rendering for a 16 x 15
// cell, the middle ones for 32 x 30.
QImage renderedFromDrawing(const fs::path& svg, QSize cell) {
  QSvgRenderer r(QString::fromStdString(svg.string()));
  QImage square(cell.width(), cell.width(), QImage::Format_ARGB32_Premultiplied);
  square.fill(Qt::transparent);
  QPainter p(&square);
  p.setRenderHint(QPainter::Antialiasing);
  r.render(&p, QRectF(0, 0, cell.width(), cell.width()));
  p.end();
  const int top = cell.height() == cell.width() ? 0 : (cell.width() - cell.height()) / 2;
  return square.copy(0, top, cell.width(), cell.height()).convertToFormat(QImage::Format_ARGB32);
}

// "ID_GRPOLYGONE" -> "grpolygone", the kind of text a tooltip made from the name would read.
QString squashed(const std::string& name) {
  QString n = QString::fromStdString(name).toLower();
  if (n.startsWith(QLatin1String("id_"))) n = n.mid(3);
  return n.remove('_').remove(' ');
}

}  // namespace

TEST_F(StoreFixture, EveryCommandHasItsDrawingItsOwnImageAndTextsInWords) {
  withoutDesktopTheme();
  const std::map<uint32_t, CommandRow> table = commandTable();
  const std::map<uint32_t, std::string> commands = frameCommands();
  ASSERT_GT(commands.size(), 100u);
  std::string missing;
  for (const auto& [id, what] : commands)
    if (!table.count(id)) missing += "\n  " + std::to_string(id) + " " + what;
  ASSERT_TRUE(missing.empty()) << "res/icons/commands.tsv has no row (name, id, theme name, tooltip, status text) for:"
                               << missing;

  for (const QSize cell : {QSize(16, 15), QSize(32, 30)}) {
    std::map<QByteArray, uint32_t> seen;  // image bits -> command
    for (const auto& [id, what] : commands) {
      const CommandRow& row = table.at(id);
      const fs::path svg = qnzvtest::sourceDir() / "res/icons" / (row.name + ".svg");
      ASSERT_TRUE(fs::is_regular_file(svg)) << row.name << " has no drawing " << svg;
      const QIcon icon = QnCommandImage(id, cell.width(), cell.height());
      if (icon.isNull()) {
        // Only the small image list of menu commands carries the commands that no toolbar has.
        EXPECT_EQ(cell, QSize(32, 30)) << row.name << " has no image";
        continue;
      }
      const QImage img = imageOf(icon, cell);
      EXPECT_EQ(img, renderedFromDrawing(svg, cell)) << row.name << ": the image is not the one drawn in " << svg;
      const QByteArray bits(reinterpret_cast<const char*>(img.constBits()), int(img.sizeInBytes()));
      const auto [at, fresh] = seen.emplace(bits, id);
      EXPECT_TRUE(fresh) << row.name << " has the same " << cell.width() << "-pixel image as "
                         << table.at(at->second).name;
    }
  }

  for (const auto& [id, what] : commands) {
    const CommandRow& row = table.at(id);
    const QString text = QnResString(int32_t(id));
    const int nl = text.indexOf('\n');
    ASSERT_GE(nl, 0) << row.name << ": the string resource is not \"status\\ntooltip\": " << text.toStdString();
    const QString status = text.left(nl), tip = text.mid(nl + 1);
    EXPECT_EQ(tip, row.tooltip) << row.name;
    EXPECT_EQ(status, row.status) << row.name;
    for (const QString& t : {tip, status}) {
      EXPECT_TRUE(t.trimmed().contains(' ')) << row.name << ": \"" << t.toStdString() << "\" is not in words";
      EXPECT_NE(squashed(t.toStdString()), squashed(row.name)) << row.name << ": the text is the command's name";
    }
  }
}

TEST_F(StoreFixture, ToolbarButtonsAndMenuEntriesShowTheirImagesAndTooltips) {
  withoutDesktopTheme();
  std::map<uint32_t, CommandRow> table = commandTable();
  QnWinApp app(QStringLiteral("QnZV"));
  auto* f = new CQnMainFrame();
  ASSERT_TRUE(f->LoadFrame());
  int buttons = 0;
  for (int i = 0; i < ZV_TOOLBAR_COUNT; ++i) {
    CCustomToolBar* bar = f->toolbar(i);
    ASSERT_NE(bar, nullptr) << i;
    for (int k = 0; k < bar->GetCount(); ++k) {
      const uint32_t id = bar->GetItemID(k);
      if (!id) continue;
      QAction* a = bar->actionAt(k);
      ASSERT_NE(a, nullptr);
      // The tile and fit buttons show the current mode's image instead of their own.
      if (id != 38183 && id != 38159)
        EXPECT_EQ(imageOf(a->icon(), bar->iconSize()), imageOf(QnCommandImage(id, bar->iconSize().width(), bar->iconSize().height()), bar->iconSize()))
            << table[id].name;
      EXPECT_FALSE(a->icon().isNull()) << table[id].name;
      EXPECT_EQ(a->toolTip(), table[id].tooltip);
      EXPECT_EQ(a->statusTip(), table[id].status);
      ++buttons;
    }
  }
  EXPECT_GT(buttons, 100);
  int entries = 0;
  std::function<void(QnMenu*)> walk = [&](QnMenu* m) {
    for (const QnMenuItem& it : m->items()) {
      if (it.sub) walk(it.sub.get());
      else if (it.id && it.id < 0xF000) {
        EXPECT_FALSE(it.icon.isNull()) << "menu entry " << it.id << " " << it.text.toStdString() << " has no image";
        ++entries;
      }
    }
  };
  ASSERT_NE(f->GetMenu(), nullptr);
  walk(f->GetMenu());
  EXPECT_GT(entries, 20);
  // The menu bar's entries show their command's status text while the mouse is over them.
  int prompts = 0;
  for (QAction* top : f->menuBar()->actions())
    if (QMenu* m = top->menu())
      for (QAction* a : m->actions()) {
        const uint32_t id = a->data().value<quint32>();
        if (!table.count(id)) continue;
        EXPECT_EQ(a->statusTip(), table[id].status) << table[id].name;
        ++prompts;
      }
  EXPECT_GT(prompts, 20);
  f->Shutdown();
  delete f;
}

TEST_F(StoreFixture, TheDesktopThemeSuppliesTheGenericCommandsImages) {
  // A theme of one icon, "document-open", a plain red square: the Open button shows it, a command whose
  // theme name the theme lacks keeps the viewer's drawing.
  const fs::path themes = dir_.path() / "icons", theme = themes / "plain";
  fs::create_directories(theme / "16x16/actions");
  std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=plain\nDirectories=16x16/actions\n\n"
                                          "[16x16/actions]\nSize=16\nType=Fixed\n";
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  ASSERT_TRUE(red.save(QString::fromStdString((theme / "16x16/actions/document-open.png").string())));
  QIcon::setThemeSearchPaths({QString::fromStdString(themes.string())});
  QIcon::setThemeName(QStringLiteral("plain"));
  const QImage open = imageOf(QnCommandImage(57601), QSize(16, 15));
  withoutDesktopTheme();
  const QImage ours = imageOf(QnCommandImage(57601), QSize(16, 15));
  EXPECT_EQ(QColor(open.pixel(8, 7)), QColor(255, 0, 0));
  EXPECT_NE(open, ours);
  QIcon::setThemeSearchPaths({QString::fromStdString(themes.string())});
  QIcon::setThemeName(QStringLiteral("plain"));
  const QImage print = imageOf(QnCommandImage(57607), QSize(16, 15));
  withoutDesktopTheme();
  EXPECT_EQ(print, imageOf(QnCommandImage(57607), QSize(16, 15))) << "a theme without document-print leaves our drawing";
}
