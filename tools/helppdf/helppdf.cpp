// Turns the user guide (Markdown) into the help file that Help > Help topics opens.
//
//   helppdf <user-guide.md> <Help.pdf>
//
// The PDF is written to a temporary file beside the target and renamed, so a failed run leaves the
// previous file as it was.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: helppdf <user-guide.md> <Help.pdf>\n");
    return 2;
  }
  QFile in(QString::fromLocal8Bit(argv[1]));
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "helppdf: cannot read %s\n", argv[1]);
    return 1;
  }
  const QString markdown = QString::fromUtf8(in.readAll());
  if (markdown.trimmed().isEmpty()) {
    std::fprintf(stderr, "helppdf: %s is empty\n", argv[1]);
    return 1;
  }
  QTextDocument doc;
  doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  doc.setMarkdown(markdown);
  doc.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("QnZV user guide"));

  QSaveFile out(QString::fromLocal8Bit(argv[2]));
  if (!out.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "helppdf: cannot write %s\n", argv[2]);
    return 1;
  }
  {
    QPdfWriter pdf(&out);
    pdf.setTitle(QStringLiteral("QnZV user guide"));
    pdf.setCreator(QStringLiteral("QnZV"));
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                  QPageLayout::Millimeter));
    doc.print(&pdf);
  }
  if (!out.commit()) {
    std::fprintf(stderr, "helppdf: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
