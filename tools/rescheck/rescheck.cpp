// Checks the resource libraries of a folder: either the bin folder (<name>.res.xml beside <name>/) or
// the source folder res/ (<name>/<name>.res.xml). Every library must parse, ids must be unique per kind
// within a library, and every file a library names must exist. With "--code <folder>" it also reads the
// program's sources below that folder and checks that every string id they fetch by number
// (QnResString, QnResFormat, SetStatusTextId) exists in some library. With "--rendered <bin folder>" a file
// that the build renders (the command images) counts as present when the bin folder has it. Exit status 0
// when all is well.
#include "QnResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <set>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString codeRoot, renderedRoot;
  QStringList rest;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == QLatin1String("--code") && i + 1 < argc)
      codeRoot = QString::fromLocal8Bit(argv[++i]);
    else if (a == QLatin1String("--rendered") && i + 1 < argc)
      renderedRoot = QString::fromLocal8Bit(argv[++i]);
    else
      rest << a;
  }
  if (rest.size() != 1) {
    std::fprintf(stderr, "usage: rescheck [--code <source folder>] [--rendered <bin folder>] <bin folder | res source folder>\n");
    return 2;
  }
  const QDir dir(rest.front());
  int failures = 0;
  std::set<int32_t> strings;
  for (const QString& name : QnResLibraryNames()) {
    QString xml = dir.filePath(name + ".res.xml");
    QString files = dir.filePath(name);
    if (!QFileInfo(xml).isFile()) xml = dir.filePath(name + "/" + name + ".res.xml");
    if (!QFileInfo(xml).isFile()) {
      std::fprintf(stderr, "%s: the resource library %s is missing\n", qPrintable(dir.filePath(name + ".res.xml")),
                   qPrintable(name));
      ++failures;
      continue;
    }
    QnResLibrary lib;
    QString error;
    if (!lib.load(xml, files, &error)) {
      std::fprintf(stderr, "%s\n", qPrintable(error));
      ++failures;
      continue;
    }
    if (lib.name() != name) {
      std::fprintf(stderr, "%s: the library calls itself \"%s\"\n", qPrintable(xml), qPrintable(lib.name()));
      ++failures;
    }
    QStringList missing;
    if (!lib.checkFiles(&missing) && !renderedRoot.isEmpty()) {
      const QDir rendered(QDir(renderedRoot).filePath(name));
      missing.erase(std::remove_if(missing.begin(), missing.end(),
                                   [&](const QString& m) { return QFileInfo(rendered.filePath(m)).isFile(); }),
                    missing.end());
    }
    if (!missing.isEmpty()) {
      for (const QString& m : missing) std::fprintf(stderr, "%s: names the missing file %s\n", qPrintable(xml), qPrintable(m));
      ++failures;
    }
    for (const auto& [id, text] : lib.strings()) strings.insert(id);
    std::printf("%s: %zu strings, %zu dialogs, %zu menus, %zu bitmaps, %zu icons, %zu cursors, %zu toolbars\n",
                qPrintable(name), lib.strings().size(), lib.dialogs().size(), lib.menus().size(), lib.bitmaps().size(),
                lib.icons().size(), lib.cursors().size(), lib.toolbars().size());
  }
  if (!codeRoot.isEmpty()) {
    // The user-interface folders of the program; the lower layers fetch no resources.
    static const QRegularExpression use(QStringLiteral("\\b(?:QnResString|QnResFormat|SetStatusTextId)\\((\\d+)"));
    int seen = 0;
    for (const char* sub : {"app", "ui", "graphics", "viewer", "selection", "reports"}) {
      QDirIterator it(QDir(codeRoot).filePath(QString::fromLatin1(sub)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                      QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String("/tests/"))) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = use.globalMatch(text); m.hasNext();) {
          const int32_t id = m.next().captured(1).toInt();
          ++seen;
          if (!strings.count(id)) {
            std::fprintf(stderr, "%s: uses the string %d, which no library holds\n", qPrintable(path), id);
            ++failures;
          }
        }
      }
    }
    std::printf("code: %d uses of string ids checked\n", seen);
  }
  return failures ? 1 : 0;
}
