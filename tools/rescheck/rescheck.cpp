// Checks the resource libraries of a folder: either the bin folder (<name>.res.xml beside <name>/) or
// the source folder res/ (<name>/<name>.res.xml). Every library must parse, ids must be unique per kind
// within a library, and every file a library names must exist. Exit status 0 when all is well.
#include "QnResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: rescheck <bin folder | res source folder>\n");
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  int failures = 0;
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
    if (!lib.checkFiles(&missing)) {
      for (const QString& m : missing) std::fprintf(stderr, "%s: names the missing file %s\n", qPrintable(xml), qPrintable(m));
      ++failures;
    }
    std::printf("%s: %zu strings, %zu dialogs, %zu menus, %zu bitmaps, %zu icons, %zu cursors, %zu toolbars\n",
                qPrintable(name), lib.strings().size(), lib.dialogs().size(), lib.menus().size(), lib.bitmaps().size(),
                lib.icons().size(), lib.cursors().size(), lib.toolbars().size());
  }
  return failures ? 1 : 0;
}
