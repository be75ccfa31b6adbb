// Resource libraries: strings, dialog templates, menus, bitmaps, icons, cursors and toolbar strips by id,
// each library one "<name>.res.xml" file whose images sit in the folder "<name>/" beside it.
//
//   <library name="QnUIres">
//     <string id="3039">Selection window</string>
//     <dialog id="6017" caption="..." width="200" height="120" font="MS Sans Serif" size="8">
//       <control id="1" kind="button" x="10" y="100" width="50" height="14" text="OK" style="default"/>
//     </dialog>
//     <menu id="200"><popup text="&amp;File"><item id="38000" text="&amp;Open&#9;Ctrl+O"/><separator/></popup></menu>
//     <bitmap id="300" file="tools.png"/>  <icon id="301" file="app.png"/>
//     <cursor id="12000" file="pen.png" hotx="2" hoty="14"/>
//     <toolbar id="400" file="bar.png" width="16" height="15"><button id="38000" theme="document-open"/><separator/></toolbar>
//     <accelerators id="200"><key id="38000" key="Ctrl+O"/></accelerators>
//   </library>
//
// Lookups search the libraries in load order; a miss gives an empty text, a null template or image.
#pragma once

#include <QColor>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <variant>
#include <vector>

// The seven libraries, in the order start-up loads them.
const QStringList& QnResLibraryNames();

struct QnControlTemplate {
  int32_t id = -1;
  QString kind;  // static, picture, edit, button, check, radio, groupbox, combo, list, checklist,
                 // listview, scrollbar, spin, slider, progress, datetime, tab
  int32_t x = 0, y = 0, width = 0, height = 0;  // dialog units
  QString text;
  QStringList style;  // e.g. "default", "multiline", "readonly", "group", "vertical", "dropdownlist", "shownone"
  int32_t limit = 0;  // edit length limit, 0 for none
  bool hasStyle(const char* s) const { return style.contains(QString::fromLatin1(s), Qt::CaseInsensitive); }
};

struct QnDialogTemplate {
  int32_t id = 0;
  QString caption;
  int32_t width = 0, height = 0;  // dialog units
  QString font = QStringLiteral("MS Sans Serif");
  int32_t fontSize = 8;  // points
  QStringList style;
  std::vector<QnControlTemplate> controls;
};

struct QnMenuTemplateItem {
  enum Kind { Command, Separator, Popup };
  Kind kind = Command;
  uint32_t id = 0;
  QString text;
  QStringList state;  // "grayed", "disabled", "checked", "default"
  std::vector<QnMenuTemplateItem> children;
};

struct QnMenuTemplate {
  int32_t id = 0;
  std::vector<QnMenuTemplateItem> items;
};

struct QnImageResource {
  int32_t id = 0;
  QString file;  // as written in the library
  QString path;  // resolved
  int32_t hotX = 0, hotY = 0;  // cursors
};

struct QnToolbarTemplate {
  int32_t id = 0;
  QString file, path;
  int32_t buttonWidth = 16, buttonHeight = 15;
  std::vector<uint32_t> buttons;  // command ids, 0 for a separator
  std::map<uint32_t, QString> themeNames;  // the desktop theme's icon name of a button's command, when it has one
};

struct QnAccelTemplate {
  struct Key {
    QKeySequence key;
    uint32_t command = 0;
  };
  int32_t id = 0;
  std::vector<Key> keys;
};

class QnResLibrary {
 public:
  // Parses `xmlPath`; image files are named relative to `filesDir`. False with a message on failure.
  bool load(const QString& xmlPath, const QString& filesDir, QString* error);
  // Checks that every named file exists (false with the list of what is missing).
  bool checkFiles(QStringList* missing) const;

  QString name() const { return name_; }
  QString path() const { return path_; }
  const std::map<int32_t, QString>& strings() const { return strings_; }
  const std::map<int32_t, QnDialogTemplate>& dialogs() const { return dialogs_; }
  const std::map<int32_t, QnMenuTemplate>& menus() const { return menus_; }
  const std::map<int32_t, QnImageResource>& bitmaps() const { return bitmaps_; }
  const std::map<int32_t, QnImageResource>& icons() const { return icons_; }
  const std::map<int32_t, QnImageResource>& cursors() const { return cursors_; }
  const std::map<int32_t, QnToolbarTemplate>& toolbars() const { return toolbars_; }
  const std::map<int32_t, QnAccelTemplate>& accelerators() const { return accels_; }

 private:
  QString name_, path_, filesDir_;
  std::map<int32_t, QString> strings_;
  std::map<int32_t, QnDialogTemplate> dialogs_;
  std::map<int32_t, QnMenuTemplate> menus_;
  std::map<int32_t, QnImageResource> bitmaps_, icons_, cursors_;
  std::map<int32_t, QnToolbarTemplate> toolbars_;
  std::map<int32_t, QnAccelTemplate> accels_;
};

// The libraries of the process, searched in load order. Used on the user-interface thread.
class QnResources {
 public:
  static QnResources& instance();

  // Loads the seven libraries from the bin folder in the fixed order; the first that is missing or
  // malformed ends loading, and the message names its file. What loaded before stays loaded.
  bool loadAll(const QString& binDir, QString* error);
  // Adds one library at the end of the search order.
  bool addLibrary(const QString& xmlPath, const QString& filesDir, QString* error);
  void clear();
  int count() const { return int(libs_.size()); }
  const QnResLibrary* library(const QString& name) const;
  const QnResLibrary* libraryAt(int index) const { return index >= 0 && index < count() ? libs_[size_t(index)].get() : nullptr; }

  QString string(int32_t id) const;
  const QnDialogTemplate* dialog(int32_t id) const;
  const QnMenuTemplate* menu(int32_t id) const;
  const QnToolbarTemplate* toolbar(int32_t id) const;
  const QnAccelTemplate* accelerators(int32_t id) const;
  QImage bitmap(int32_t id) const;  // null image on a miss
  QIcon icon(int32_t id) const;
  // The cursor of a resource; `found` tells a miss from an arrow.
  QCursor cursor(int32_t id, bool* found = nullptr) const;

 private:
  const QnImageResource* find(int32_t id, const std::map<int32_t, QnImageResource>& (QnResLibrary::*kind)() const) const;
  std::vector<std::unique_ptr<QnResLibrary>> libs_;
  mutable std::map<QString, QImage> imageCache_;
};

// One argument of a string template.
using QnFmtArg = std::variant<int64_t, uint64_t, double, QString>;
inline QnFmtArg qnArg(int v) { return int64_t(v); }
inline QnFmtArg qnArg(long v) { return int64_t(v); }
inline QnFmtArg qnArg(long long v) { return int64_t(v); }
inline QnFmtArg qnArg(unsigned v) { return uint64_t(v); }
inline QnFmtArg qnArg(unsigned long v) { return uint64_t(v); }
inline QnFmtArg qnArg(unsigned long long v) { return uint64_t(v); }
inline QnFmtArg qnArg(double v) { return v; }
inline QnFmtArg qnArg(const QString& v) { return v; }
inline QnFmtArg qnArg(const char* v) { return QString::fromUtf8(v ? v : ""); }

// printf-style formatting of a resource template with typed arguments (%d %i %u %x %X %o %c %s %f %e %g
// %%, flags, width, precision and the l/h/ll/I64 size prefixes), numbers as in the "C" locale. A missing
// argument formats as nothing
// and a mismatched one is converted, so a template can never read past what it was given.
QString QnFormatV(const QString& tmpl, const std::vector<QnFmtArg>& args);
template <class... A>
QString QnFormat(const QString& tmpl, const A&... a) {
  return QnFormatV(tmpl, std::vector<QnFmtArg>{qnArg(a)...});
}
// The string resource `id` formatted with the arguments.
template <class... A>
QString QnResFormat(int32_t id, const A&... a) {
  return QnFormatV(QnResources::instance().string(id), std::vector<QnFmtArg>{qnArg(a)...});
}
inline QString QnResString(int32_t id) { return QnResources::instance().string(id); }

// A bitmap strip cut into images of `width` pixels (the strip's height); pixels of `mask` become transparent.
std::vector<QPixmap> QnCutImageList(const QImage& strip, int width, std::optional<QColor> mask);
// The button images of a toolbar strip, one per button of its button width.
std::vector<QPixmap> QnToolbarImages(const QnToolbarTemplate& toolbar, std::optional<QColor> mask);
// A button's image as an icon: the desktop theme's icon of the button's theme name when the theme has one,
// else the strip's image.
QIcon QnThemedIcon(const QnToolbarTemplate& toolbar, uint32_t command, const QPixmap& image);
// The image of a command in the menus: its button in the first toolbar of `width` x `height` cells (in
// load order, then by id) that carries it, themed as above; a null icon when no toolbar has it.
QIcon QnCommandImage(uint32_t command, int width = 16, int height = 15);
