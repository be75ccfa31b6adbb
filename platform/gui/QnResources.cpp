/*
 * Reads XML resource libraries into maps keyed by id and answers lookups across them.
 * QnResLibrary::load parses one file and gives up at the first error; QnResources keeps the loaded
 * libraries in order, and a lookup takes the first one that has the id. Image entries hold paths,
 * and the pictures are read when asked for. The rest is a printf-like formatter for string
 * templates and the cutting of toolbar strips into button icons. Lookups return pointers into the
 * libraries, so they must not be kept across clear() or loadAll().
 */
#include "QnResources.h"

#include <QKeySequence>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <charconv>
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <set>

#include "BAresourceText.h"

// The order matters: loadAll adds the libraries in this sequence, so when two define the same id
// the earlier name wins.
const QStringList& QnResLibraryNames() {
  static const QStringList names = {"QnZVres", "QnUIres", "Marlet", "Quillon", "ZVres", "Tessik", "ZVres2"};
  return names;
}

namespace {

// Accepts the signed and the unsigned 32-bit range and stores both as int32_t, so 4294967295 and
// 0xFFFFFFFF become -1 and a cast to uint32_t restores them. Empty text, trailing characters and
// larger values fail and leave out unchanged.
bool parseInt(const QStringView s, int32_t& out) {
  const QByteArray b = s.toLatin1().trimmed();
  if (b.isEmpty()) return false;
  const char* p = b.constData();
  const char* end = p + b.size();
  int64_t v = 0;
  std::from_chars_result r;
  // from_chars does not accept a 0x prefix, so it is stepped over: "0x1F" is read as 1F in base
  // 16, giving 31.
  if (b.size() > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    r = std::from_chars(p + 2, end, v, 16);
  else
    r = std::from_chars(p, end, v, 10);
  if (r.ec != std::errc() || r.ptr != end || v < INT32_MIN || v > UINT32_MAX) return false;
  out = int32_t(v);
  return true;
}

// Splits at runs of blanks, bars and commas, so "a | b,c" gives three tokens and an empty
// attribute gives an empty list.
QStringList tokens(const QString& s) {
  return s.split(QRegularExpression(QStringLiteral("[\\s|,]+")), Qt::SkipEmptyParts);
}

class Parser {
 public:
  Parser(QXmlStreamReader& x) : x_(x) {}
  QString error;

  // A missing optional attribute succeeds and leaves out as it was, which is how a template's
  // default survives. A malformed value fails even when the attribute is optional.
  bool intAttr(const char* name, int32_t& out, bool required = true) {
    const auto a = x_.attributes();
    if (!a.hasAttribute(QLatin1String(name))) {
      if (required) return fail(QStringLiteral("<%1> without %2").arg(x_.name().toString(), QLatin1String(name)));
      return true;
    }
    if (!parseInt(a.value(QLatin1String(name)), out))
      return fail(QStringLiteral("<%1> with a bad %2 \"%3\"")
                      .arg(x_.name().toString(), QLatin1String(name), a.value(QLatin1String(name)).toString()));
    return true;
  }
  QString strAttr(const char* name) const { return x_.attributes().value(QLatin1String(name)).toString(); }
  bool fail(const QString& what) {
    // The first message is kept, since it names the line where the trouble began. The false result
    // lets callers fail and return in one statement.
    if (error.isEmpty()) error = QStringLiteral("line %1: %2").arg(x_.lineNumber()).arg(what);
    return false;
  }

  // Reads the children of the current element and leaves the reader at its end tag. Separators and
  // items must be skipped past their own end tag, or that tag would end the loop early. A popup
  // needs no skip because the recursive call has already consumed its content.
  bool menuItems(std::vector<QnMenuTemplateItem>& out) {
    while (x_.readNextStartElement()) {
      QnMenuTemplateItem it;
      const auto n = x_.name();
      if (n == QLatin1String("separator")) {
        it.kind = QnMenuTemplateItem::Separator;
        x_.skipCurrentElement();
      } else if (n == QLatin1String("item")) {
        int32_t id = 0;
        if (!intAttr("id", id)) return false;
        it.id = uint32_t(id);
        it.text = strAttr("text");
        it.state = tokens(strAttr("state"));
        x_.skipCurrentElement();
      } else if (n == QLatin1String("popup")) {
        it.kind = QnMenuTemplateItem::Popup;
        it.text = strAttr("text");
        it.state = tokens(strAttr("state"));
        if (!menuItems(it.children)) return false;
      } else {
        return fail(QStringLiteral("unknown menu entry <%1>").arg(n.toString()));
      }
      out.push_back(std::move(it));
    }
    // readNextStartElement() returns false both at the parent's end tag and on broken XML;
    // hasError() tells them apart.
    return !x_.hasError();
  }

 private:
  QXmlStreamReader& x_;
};

}  // namespace

// Clears the object before reading, so nothing of an earlier load remains. A failure returns at
// once and leaves the entries read so far in place; addLibrary drops such an object. The message
// in error starts with the XML path.
bool QnResLibrary::load(const QString& xmlPath, const QString& filesDir, QString* error) {
  auto fail = [&](const QString& what) {
    if (error) *error = QStringLiteral("%1: %2").arg(xmlPath, what);
    return false;
  };
  *this = QnResLibrary();
  path_ = xmlPath;
  filesDir_ = filesDir;
  QFile f(xmlPath);
  if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot open the resource library"));
  QXmlStreamReader x(&f);
  Parser p(x);
  if (!x.readNextStartElement() || x.name() != QLatin1String("library"))
    return fail(x.hasError() ? x.errorString() : QStringLiteral("not a resource library"));
  name_ = p.strAttr("name");
  auto dup = [&](const char* kind, int32_t id) {
    return fail(QStringLiteral("line %1: %2 id %3 defined twice").arg(x.lineNumber()).arg(QLatin1String(kind)).arg(id));
  };
  auto resolve = [&](const QString& file) { return QDir(filesDir_).filePath(file); };
  while (x.readNextStartElement()) {
    const auto n = x.name();
    int32_t id = 0;
    // The id is read before the kind is known, so each entry directly under the root must have
    // one.
    if (!p.intAttr("id", id)) return fail(p.error);
    if (n == QLatin1String("string")) {
      // readElementText() moves to the end tag itself, so no skip follows. A nested element puts
      // the reader into its error state, which is reported after the loop.
      const QString text = x.readElementText();
      if (!strings_.emplace(id, text).second) return dup("string", id);
    } else if (n == QLatin1String("dialog")) {
      QnDialogTemplate d;
      d.id = id;
      d.caption = p.strAttr("caption");
      if (!p.intAttr("width", d.width) || !p.intAttr("height", d.height)) return fail(p.error);
      if (!p.strAttr("font").isEmpty()) d.font = p.strAttr("font");
      if (!p.intAttr("size", d.fontSize, false)) return fail(p.error);
      d.style = tokens(p.strAttr("style"));
      // Control ids have to be unique within one dialog; different dialogs may reuse them.
      std::set<int32_t> ids;
      while (x.readNextStartElement()) {
        if (x.name() != QLatin1String("control")) return fail(QStringLiteral("line %1: unknown dialog entry <%2>")
                                                                  .arg(x.lineNumber())
                                                                  .arg(x.name().toString()));
        QnControlTemplate c;
        if (!p.intAttr("id", c.id) || !p.intAttr("x", c.x) || !p.intAttr("y", c.y) || !p.intAttr("width", c.width) ||
            !p.intAttr("height", c.height) || !p.intAttr("limit", c.limit, false))
          return fail(p.error);
        c.kind = p.strAttr("kind").toLower();
        static const QStringList kinds = {"static", "picture", "edit", "button", "check", "radio",
                                          "groupbox", "combo", "list", "checklist", "listview", "scrollbar",
                                          "spin", "slider", "progress", "datetime", "tab"};
        if (!kinds.contains(c.kind))
          return fail(QStringLiteral("line %1: unknown control kind \"%2\"").arg(x.lineNumber()).arg(c.kind));
        c.text = p.strAttr("text");
        c.style = tokens(p.strAttr("style"));
        // Static texts commonly share the id -1; every other control is reached by its own id.
        if (c.id != -1 && !ids.insert(c.id).second)
          return fail(QStringLiteral("line %1: control id %2 twice in dialog %3").arg(x.lineNumber()).arg(c.id).arg(id));
        d.controls.push_back(std::move(c));
        x.skipCurrentElement();
      }
      if (!dialogs_.emplace(id, std::move(d)).second) return dup("dialog", id);
    } else if (n == QLatin1String("menu")) {
      QnMenuTemplate m;
      m.id = id;
      if (!p.menuItems(m.items)) return fail(p.error.isEmpty() ? x.errorString() : p.error);
      if (!menus_.emplace(id, std::move(m)).second) return dup("menu", id);
    } else if (n == QLatin1String("bitmap") || n == QLatin1String("icon") || n == QLatin1String("cursor")) {
      QnImageResource r;
      r.id = id;
      r.file = p.strAttr("file");
      if (r.file.isEmpty()) return fail(QStringLiteral("line %1: image %2 without a file").arg(x.lineNumber()).arg(id));
      r.path = resolve(r.file);
      if (!p.intAttr("hotx", r.hotX, false) || !p.intAttr("hoty", r.hotY, false)) return fail(p.error);
      auto& kind = n == QLatin1String("bitmap") ? bitmaps_ : n == QLatin1String("icon") ? icons_ : cursors_;
      // The kind's name is a view into the reader's data, so it is copied before the reader moves
      // on and is still valid for the duplicate message.
      const QByteArray kindName = n.toLatin1();
      x.skipCurrentElement();
      if (!kind.emplace(id, std::move(r)).second) return dup(kindName.constData(), id);
    } else if (n == QLatin1String("toolbar")) {
      QnToolbarTemplate t;
      t.id = id;
      t.file = p.strAttr("file");
      if (t.file.isEmpty()) return fail(QStringLiteral("line %1: toolbar %2 without a file").arg(x.lineNumber()).arg(id));
      t.path = resolve(t.file);
      if (!p.intAttr("width", t.buttonWidth, false) || !p.intAttr("height", t.buttonHeight, false)) return fail(p.error);
      if (t.buttonWidth <= 0 || t.buttonHeight <= 0)
        return fail(QStringLiteral("line %1: toolbar %2 with an empty button size").arg(x.lineNumber()).arg(id));
      while (x.readNextStartElement()) {
        // A separator leaves b at 0 and is stored as command 0. QnCommandImage relies on this to
        // tell separators from buttons.
        int32_t b = 0;
        if (x.name() == QLatin1String("button")) {
          if (!p.intAttr("id", b)) return fail(p.error);
          const QString theme = p.strAttr("theme");
          if (!theme.isEmpty()) t.themeNames[uint32_t(b)] = theme;
        } else if (x.name() != QLatin1String("separator")) {
          return fail(QStringLiteral("line %1: unknown toolbar entry").arg(x.lineNumber()));
        }
        t.buttons.push_back(uint32_t(b));
        x.skipCurrentElement();
      }
      if (!toolbars_.emplace(id, std::move(t)).second) return dup("toolbar", id);
    } else if (n == QLatin1String("accelerators")) {
      QnAccelTemplate a;
      a.id = id;
      while (x.readNextStartElement()) {
        if (x.name() != QLatin1String("key"))
          return fail(QStringLiteral("line %1: unknown accelerator entry").arg(x.lineNumber()));
        int32_t cmd = 0;
        if (!p.intAttr("id", cmd)) return fail(p.error);
        const QString text = p.strAttr("key");
        QKeySequence k = QKeySequence::fromString(text, QKeySequence::PortableText);
        // An accelerator is one key combination: a sequence such as "Ctrl+K, Ctrl+C" has a count
        // of 2 and is refused.
        if (text.isEmpty() || k.isEmpty() || k.count() != 1)
          return fail(QStringLiteral("line %1: bad accelerator key \"%2\"").arg(x.lineNumber()).arg(text));
        a.keys.push_back({k, uint32_t(cmd)});
        x.skipCurrentElement();
      }
      if (!accels_.emplace(id, std::move(a)).second) return dup("accelerators", id);
    } else {
      return fail(QStringLiteral("line %1: unknown resource <%2>").arg(x.lineNumber()).arg(n.toString()));
    }
  }
  // The inner loops also end quietly when the XML is broken. The reader stays in its error state,
  // so the outer loop stops as well and the failure is caught here.
  if (x.hasError()) return fail(QStringLiteral("line %1: %2").arg(x.lineNumber()).arg(x.errorString()));
  return true;
}

// Reports names as written in the XML, not the resolved paths, and lists a name once for each
// entry that uses it. The caller's list is replaced, even by an empty one.
bool QnResLibrary::checkFiles(QStringList* missing) const {
  QStringList miss;
  auto check = [&](const QString& file, const QString& path) {
    if (!QFileInfo(path).isFile()) miss << file;
  };
  for (auto* kind : {&bitmaps_, &icons_, &cursors_})
    for (auto& [id, r] : *kind) check(r.file, r.path);
  for (auto& [id, t] : toolbars_) check(t.file, t.path);
  if (missing) *missing = miss;
  return miss.isEmpty();
}

// ---------------------------------------------------------------- the process's libraries

namespace {

std::string resourceText(int32_t id) { return QnResources::instance().string(id).toStdString(); }

// The arguments arrive as text, and QnFormatV converts them where the template wants a number, so
// "42" still works with %d.
std::string resourceFormat(const std::string& tmpl, const std::vector<std::string>& args) {
  std::vector<QnFmtArg> a;
  a.reserve(args.size());
  for (const std::string& s : args) a.emplace_back(QString::fromStdString(s));
  return QnFormatV(QString::fromStdString(tmpl), a).toStdString();
}

}  // namespace

QnResources& QnResources::instance() {
  static QnResources r;
  // The layers below the user interface look their strings up through base, from the first use on.
  static const bool lookup = (BAsetResourceStrings(&resourceText, &resourceFormat), true);
  (void)lookup;
  return r;
}

// The library joins the list after a successful load, so a failed one leaves the list unchanged.
bool QnResources::addLibrary(const QString& xmlPath, const QString& filesDir, QString* error) {
  auto lib = std::make_unique<QnResLibrary>();
  if (!lib->load(xmlPath, filesDir, error)) return false;
  libs_.push_back(std::move(lib));
  return true;
}

// Expects, for a library X, the file X.res.xml in binDir and its images in the folder X beside it.
// Existing libraries are dropped first. The first missing or bad library stops the run, and those
// loaded before it stay.
bool QnResources::loadAll(const QString& binDir, QString* error) {
  clear();
  const QDir dir(binDir);
  for (const QString& name : QnResLibraryNames()) {
    const QString file = dir.filePath(name + ".res.xml");
    if (!QFileInfo(file).isFile()) {
      if (error) *error = QStringLiteral("%1: the resource library %2 is missing").arg(file, name);
      return false;
    }
    if (!addLibrary(file, dir.filePath(name), error)) return false;
  }
  return true;
}

// Invalidates the template pointers handed out earlier. The image cache goes too, so a reload
// reads changed picture files again.
void QnResources::clear() {
  libs_.clear();
  imageCache_.clear();
}

const QnResLibrary* QnResources::library(const QString& name) const {
  for (auto& l : libs_)
    if (l->name() == name) return l.get();
  return nullptr;
}

// An id found in no library gives a null string, so callers see empty text and no error.
QString QnResources::string(int32_t id) const {
  for (auto& l : libs_) {
    auto it = l->strings().find(id);
    if (it != l->strings().end()) return it->second;
  }
  return {};
}

const QnDialogTemplate* QnResources::dialog(int32_t id) const {
  for (auto& l : libs_) {
    auto it = l->dialogs().find(id);
    if (it != l->dialogs().end()) return &it->second;
  }
  return nullptr;
}

const QnMenuTemplate* QnResources::menu(int32_t id) const {
  for (auto& l : libs_) {
    auto it = l->menus().find(id);
    if (it != l->menus().end()) return &it->second;
  }
  return nullptr;
}

const QnAccelTemplate* QnResources::accelerators(int32_t id) const {
  for (auto& l : libs_) {
    auto it = l->accelerators().find(id);
    if (it != l->accelerators().end()) return &it->second;
  }
  return nullptr;
}

const QnToolbarTemplate* QnResources::toolbar(int32_t id) const {
  for (auto& l : libs_) {
    auto it = l->toolbars().find(id);
    if (it != l->toolbars().end()) return &it->second;
  }
  return nullptr;
}

const QnImageResource* QnResources::find(int32_t id,
                                         const std::map<int32_t, QnImageResource>& (QnResLibrary::*kind)() const) const {
  for (auto& l : libs_) {
    const auto& m = ((*l).*kind)();
    auto it = m.find(id);
    if (it != m.end()) return &it->second;
  }
  return nullptr;
}

QImage QnResources::bitmap(int32_t id) const {
  const QnImageResource* r = find(id, &QnResLibrary::bitmaps);
  if (!r) return {};
  // The cache is keyed by path, so ids that share a file share the image. An unreadable file is
  // cached as a null image and is not tried again until clear().
  auto it = imageCache_.find(r->path);
  if (it == imageCache_.end()) it = imageCache_.emplace(r->path, QImage(r->path)).first;
  return it->second;
}

QIcon QnResources::icon(int32_t id) const {
  const QnImageResource* r = find(id, &QnResLibrary::icons);
  return r ? QIcon(r->path) : QIcon();
}

QCursor QnResources::cursor(int32_t id, bool* found) const {
  const QnImageResource* r = find(id, &QnResLibrary::cursors);
  QPixmap pm;
  if (r) pm.load(r->path);
  // Tells a real cursor from the arrow fallback, which is used both for an unknown id and for an
  // image that does not load.
  if (found) *found = !pm.isNull();
  if (pm.isNull()) return QCursor(Qt::ArrowCursor);
  return QCursor(pm, r->hotX, r->hotY);
}

// ---------------------------------------------------------------- string templates

namespace {

// Numbers in templates are formatted as in the "C" locale whatever the user's locale is: the calling
// thread switches to it for the call (uselocale is per thread, unlike setlocale).
class CLocaleScope {
 public:
  CLocaleScope() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // uselocale() returns the thread's previous locale for the destructor to restore. If the "C"
    // locale could not be created, old_ stays null and the thread's locale is left alone.
    old_ = c ? uselocale(c) : locale_t(nullptr);
  }
  ~CLocaleScope() {
    if (old_) uselocale(old_);
  }

 private:
  locale_t old_;
};

}  // namespace

// Walks the template once and takes arguments from left to right, a '*' width or precision using
// one as well. Surplus arguments are ignored. When they run out, a numeric conversion writes
// nothing and a text conversion writes just its padding. Types are converted to suit the template,
// so a mismatch does not read wrong memory as in a C varargs call.
QString QnFormatV(const QString& tmpl, const std::vector<QnFmtArg>& args) {
  CLocaleScope cLocale;
  QString out;
  size_t next = 0;
  auto take = [&]() -> const QnFmtArg* { return next < args.size() ? &args[next++] : nullptr; };
  // Doubles lose their fraction and text that is not a number counts as 0. A uint64_t keeps its
  // bits here and is cast back for %u and %x.
  auto asInt = [](const QnFmtArg& a) -> int64_t {
    if (auto* v = std::get_if<int64_t>(&a)) return *v;
    if (auto* v = std::get_if<uint64_t>(&a)) return int64_t(*v);
    if (auto* v = std::get_if<double>(&a)) return int64_t(*v);
    return std::get<QString>(a).toLongLong();
  };
  auto asDouble = [](const QnFmtArg& a) -> double {
    if (auto* v = std::get_if<int64_t>(&a)) return double(*v);
    if (auto* v = std::get_if<uint64_t>(&a)) return double(*v);
    if (auto* v = std::get_if<double>(&a)) return *v;
    return std::get<QString>(a).toDouble();
  };
  const int n = int(tmpl.size());
  for (int i = 0; i < n; ++i) {
    const QChar c = tmpl[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 < n && tmpl[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // %[flags][width][.precision][size]conversion
    int j = i + 1;
    QString flags;
    while (j < n && QStringLiteral("-+ #0").contains(tmpl[j])) flags += tmpl[j++];
    QString width, prec;
    bool hasPrec = false;
    if (j < n && tmpl[j] == '*') {
      const QnFmtArg* a = take();
      width = QString::number(a ? asInt(*a) : 0);
      ++j;
    } else {
      while (j < n && tmpl[j].isDigit() && tmpl[j].unicode() < 128) width += tmpl[j++];
    }
    if (j < n && tmpl[j] == '.') {
      hasPrec = true;
      ++j;
      if (j < n && tmpl[j] == '*') {
        const QnFmtArg* a = take();
        prec = QString::number(a ? std::max<int64_t>(0, asInt(*a)) : 0);
        ++j;
      } else {
        while (j < n && tmpl[j].isDigit() && tmpl[j].unicode() < 128) prec += tmpl[j++];
      }
    }
    while (j < n && QStringLiteral("hlLqjztI64").contains(tmpl[j])) ++j;
    if (j >= n) {
      out += tmpl.mid(i);  // an unfinished conversion stays as written
      break;
    }
    const QChar conv = tmpl[j];
    const QnFmtArg* a = nullptr;
    // Rebuilt without the size letters skipped above, because integers are always passed as 64
    // bits: "%5I64d" becomes "%5" here and "%5lld" at the call.
    const QString format = QStringLiteral("%") + flags + width + (hasPrec ? "." + prec : QString());
    // The clamped numbers serve the text conversions; numeric ones pass the width and precision
    // digits on to snprintf, which cuts its result at 639 characters.
    const int w = std::clamp(width.toInt(), 0, 4096);
    const int p = std::clamp(prec.toInt(), 0, 512);
    char buf[640];
    switch (conv.unicode()) {
      case 'd':
      case 'i':
        a = take();
        if (a) {
          std::snprintf(buf, sizeof buf, (format.toLatin1() + "lld").constData(), (long long)asInt(*a));
          out += QString::fromLatin1(buf);
        }
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o':
        a = take();
        if (a) {
          const char cv[2] = {char(conv.unicode()), 0};
          std::snprintf(buf, sizeof buf, (format.toLatin1() + "ll" + cv).constData(), (unsigned long long)asInt(*a));
          out += QString::fromLatin1(buf);
        }
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
        a = take();
        if (a) {
          const char cv[2] = {char(conv.unicode()), 0};
          std::snprintf(buf, sizeof buf, (format.toLatin1() + cv).constData(), asDouble(*a));
          out += QString::fromLatin1(buf);
        }
        break;
      case 'c':
      case 's':
      case 'S': {
        a = take();
        QString s;
        if (a) {
          // %c takes the first character of a text, or treats a number as a UTF-16 code unit, so
          // 65 gives "A".
          if (conv == 'c')
            s = std::holds_alternative<QString>(*a) ? std::get<QString>(*a).left(1) : QString(QChar(char16_t(asInt(*a))));
          else if (auto* str = std::get_if<QString>(a))
            s = *str;
          else if (std::holds_alternative<double>(*a))
            s = QString::number(std::get<double>(*a));
          else
            s = QString::number(asInt(*a));
        }
        // Precision cuts before width pads: "%-5.3s" with "Quillon" gives "Qui" and then two
        // blanks. Without the minus flag the blanks go in front.
        if (hasPrec && conv != 'c') s = s.left(p);
        if (s.size() < w) s = flags.contains('-') ? s.leftJustified(w) : s.rightJustified(w);
        out += s;
        break;
      }
      default:
        out += tmpl.mid(i, j - i + 1);  // not a conversion: kept as text
        break;
    }
    // Continues at the conversion character; the loop's ++i then steps past it.
    i = j;
  }
  return out;
}

// Cuts a horizontal strip into images of the given width and the strip's full height. Pixels of
// the mask colour become fully transparent, compared without their alpha. The conversion to ARGB32
// is needed because the rows are accessed as QRgb values. A null strip or a width of 0 or less
// gives an empty list.
std::vector<QPixmap> QnCutImageList(const QImage& strip, int width, std::optional<QColor> mask) {
  std::vector<QPixmap> out;
  if (strip.isNull() || width <= 0) return out;
  QImage img = strip.convertToFormat(QImage::Format_ARGB32);
  if (mask) {
    const QRgb m = mask->rgb() & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if ((row[x] & 0xFFFFFF) == m) row[x] = 0;
    }
  }
  // A remainder narrower than one image is dropped: a strip 50 pixels wide cut at 16 gives three
  // images.
  for (int x = 0; x + width <= img.width(); x += width) out.push_back(QPixmap::fromImage(img.copy(x, 0, width, img.height())));
  return out;
}

std::vector<QPixmap> QnToolbarImages(const QnToolbarTemplate& toolbar, std::optional<QColor> mask) {
  return QnCutImageList(QImage(toolbar.path), toolbar.buttonWidth, mask);
}

QIcon QnThemedIcon(const QnToolbarTemplate& toolbar, uint32_t command, const QPixmap& image) {
  const auto t = toolbar.themeNames.find(command);
  // The desktop theme's icon is preferred; the strip image is used when no theme name is set or
  // the theme lacks it.
  if (t != toolbar.themeNames.end() && QIcon::hasThemeIcon(t->second)) return QIcon::fromTheme(t->second);
  return QIcon(image);
}

QIcon QnCommandImage(uint32_t command, int width, int height) {
  if (command == 0) return {};
  for (int i = 0; i < QnResources::instance().count(); ++i) {
    const QnResLibrary* lib = QnResources::instance().libraryAt(i);
    if (!lib) continue;
    for (const auto& [id, t] : lib->toolbars()) {
      if (t.buttonWidth != width || t.buttonHeight != height) continue;
      int image = 0;
      // Separators have no picture in the strip, so they are not counted: with buttons 10, 0, 11
      // the command 11 uses image 1, not 2.
      for (uint32_t b : t.buttons) {
        if (b == 0) continue;
        if (b == command) {
          const std::vector<QPixmap> images = QnToolbarImages(t, QColor(192, 192, 192));
          // A strip with too few images ends the search with an empty icon; later toolbars are not
          // tried.
          if (size_t(image) >= images.size()) return {};
          return QnThemedIcon(t, command, images[size_t(image)]);
        }
        ++image;
      }
    }
  }
  return {};
}
