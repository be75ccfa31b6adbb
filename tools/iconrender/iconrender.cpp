// Renders the drawn command images (res/icons/*.svg) into the bitmap strips of the resource libraries.
//
//   iconrender toolbars <library.res.xml> <commands.tsv> <icon folder> <output folder>
//     every <toolbar> of the library: its buttons' images side by side, in the toolbar's cell size, with alpha
//   iconrender list <output.png> <width> <height> <count> <#mask colour> <index>=<file.svg> ...
//     an image list on an opaque mask colour: a pixel is the drawing's where it covers at least half
//   iconrender image <output.png> <size> <file.svg>
//     one square icon with alpha
//
// The drawings are 32 x 32 units with their content in rows 1 to 30: a 16 x 15 cell takes the top 15 rows
// of the 16-pixel rendering, a 32 x 30 cell the middle 30 of the 32-pixel one.
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>
#include <QXmlStreamReader>

#include <cstdio>
#include <map>
#include <vector>

namespace {

int fail(const QString& message) {
  std::fprintf(stderr, "iconrender: %s\n", qPrintable(message));
  return 1;
}

// One cell of `width` x `height` from the drawing, or a null image when it cannot be read.
QImage renderCell(const QString& svgPath, int width, int height, QString* why) {
  QSvgRenderer svg(svgPath);
  if (!svg.isValid()) {
    *why = svgPath + QStringLiteral(" is not a readable SVG drawing");
    return {};
  }
  const int side = width;
  QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
  square.fill(Qt::transparent);
  {
    QPainter p(&square);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(0, 0, side, side));
  }
  const int top = height == side ? 0 : (side - height) / 2;
  return square.copy(0, top, width, height).convertToFormat(QImage::Format_ARGB32);
}

std::map<uint32_t, QString> readCommandTable(const QString& path, QString* why) {
  std::map<uint32_t, QString> names;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    *why = QStringLiteral("cannot read ") + path;
    return names;
  }
  QTextStream in(&f);
  int line = 0;
  while (!in.atEnd()) {
    const QString l = in.readLine();
    ++line;
    if (l.isEmpty() || l.startsWith('#')) continue;
    const QStringList cols = l.split('\t');
    bool ok = false;
    const uint32_t id = cols.size() >= 5 ? cols[1].toUInt(&ok) : 0;
    if (!ok || cols[0].isEmpty()) {
      *why = QStringLiteral("%1:%2: expected name, id, theme name, tooltip and status text").arg(path).arg(line);
      return {};
    }
    names[id] = cols[0];
  }
  return names;
}

int renderToolbars(const QStringList& a) {
  if (a.size() != 4) return fail(QStringLiteral("toolbars needs <library.res.xml> <commands.tsv> <icon folder> <output folder>"));
  QString why;
  const std::map<uint32_t, QString> names = readCommandTable(a[1], &why);
  if (names.empty()) return fail(why.isEmpty() ? a[1] + QStringLiteral(" lists no command") : why);
  QFile xml(a[0]);
  if (!xml.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read ") + a[0]);
  QXmlStreamReader r(&xml);
  struct Bar {
    QString file;
    int width = 16, height = 15;
    std::vector<uint32_t> buttons;
  };
  std::vector<Bar> bars;
  Bar* current = nullptr;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == QLatin1String("toolbar")) {
      bars.push_back({});
      current = &bars.back();
      current->file = r.attributes().value("file").toString();
      current->width = r.attributes().value("width").toInt();
      current->height = r.attributes().value("height").toInt();
    } else if (r.isStartElement() && r.name() == QLatin1String("button") && current) {
      current->buttons.push_back(r.attributes().value("id").toUInt());
    } else if (r.isEndElement() && r.name() == QLatin1String("toolbar")) {
      current = nullptr;
    }
  }
  if (r.hasError()) return fail(a[0] + QStringLiteral(": ") + r.errorString());
  QStringList missing;
  for (const Bar& b : bars) {
    if (b.file.isEmpty() || b.width <= 0 || b.height <= 0 || b.height > b.width)
      return fail(a[0] + QStringLiteral(": a toolbar without a file or a usable cell size"));
    QImage strip(b.width * int(b.buttons.size()), b.height, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (size_t i = 0; i < b.buttons.size(); ++i) {
      const auto n = names.find(b.buttons[i]);
      if (n == names.end()) {
        missing << QStringLiteral("command %1 of %2 is not in %3").arg(b.buttons[i]).arg(b.file, a[1]);
        continue;
      }
      const QString svg = a[2] + '/' + n->second + QStringLiteral(".svg");
      if (!QFileInfo(svg).isFile()) {
        missing << QStringLiteral("%1 has no drawing %2").arg(n->second, svg);
        continue;
      }
      const QImage cell = renderCell(svg, b.width, b.height, &why);
      if (cell.isNull()) return fail(why);
      p.drawImage(int(i) * b.width, 0, cell);
    }
    p.end();
    if (missing.isEmpty() && !strip.save(a[3] + '/' + b.file, "PNG"))
      return fail(QStringLiteral("cannot write ") + a[3] + '/' + b.file);
  }
  if (!missing.isEmpty()) return fail(missing.join(QStringLiteral("\niconrender: ")));
  return 0;
}

int renderList(const QStringList& a) {
  if (a.size() < 5) return fail(QStringLiteral("list needs <output.png> <width> <height> <count> <#mask colour> <index>=<file.svg> ..."));
  const int w = a[1].toInt(), h = a[2].toInt(), count = a[3].toInt();
  const QColor mask(a[4]);
  if (w <= 0 || h <= 0 || h > w || count <= 0 || !mask.isValid()) return fail(QStringLiteral("bad list size or mask colour"));
  QImage strip(w * count, h, QImage::Format_RGB32);
  strip.fill(mask);
  for (int k = 5; k < a.size(); ++k) {
    const int eq = a[k].indexOf('=');
    bool ok = false;
    const int index = eq > 0 ? a[k].left(eq).toInt(&ok) : -1;
    if (!ok || index < 0 || index >= count) return fail(QStringLiteral("bad image argument ") + a[k]);
    QString why;
    const QImage cell = renderCell(a[k].mid(eq + 1), w, h, &why);
    if (cell.isNull()) return fail(why);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const QRgb px = cell.pixel(x, y);
        if (qAlpha(px) < 128) continue;
        QRgb c = qRgb(qRed(px), qGreen(px), qBlue(px));
        if (c == mask.rgb()) c ^= 1;  // never the mask colour itself
        strip.setPixel(index * w + x, y, c);
      }
  }
  if (!strip.save(a[0], "PNG")) return fail(QStringLiteral("cannot write ") + a[0]);
  return 0;
}

int renderImage(const QStringList& a) {
  if (a.size() != 3) return fail(QStringLiteral("image needs <output.png> <size> <file.svg>"));
  const int size = a[1].toInt();
  if (size <= 0) return fail(QStringLiteral("bad image size ") + a[1]);
  QString why;
  const QImage icon = renderCell(a[2], size, size, &why);
  if (icon.isNull()) return fail(why);
  if (!icon.save(a[0], "PNG")) return fail(QStringLiteral("cannot write ") + a[0]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // text in a drawing needs the font database
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) return fail(QStringLiteral("usage: iconrender toolbars ... | iconrender list ..."));
  const QString mode = args.takeFirst();
  if (mode == QLatin1String("toolbars")) return renderToolbars(args);
  if (mode == QLatin1String("list")) return renderList(args);
  if (mode == QLatin1String("image")) return renderImage(args);
  return fail(QStringLiteral("unknown mode ") + mode);
}
