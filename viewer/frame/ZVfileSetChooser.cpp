/*
 * Runs a modal dialog that answers the folder of a file set, whether the user picks the folder or
 * a file in it. The last answer is kept for the life of the process as the next starting folder;
 * cancelling returns an empty string and leaves it unchanged.
 */
#include "ZVfileSetChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// A folder chooser that also takes a file: accepting the DICOMDIR file answers its folder.
class FileSetDialog : public QFileDialog {
 public:
  FileSetDialog(QWidget* parent, const QString& start) : QFileDialog(parent, QStringLiteral("Open a file set"), start) {
    setObjectName(QStringLiteral("QnFileSetChooser"));
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, false);
    setNameFilter(QStringLiteral("DICOMDIR (DICOMDIR dicomdir DICOMDIR.;1 dicomdir.;1)"));
    setAcceptMode(QFileDialog::AcceptOpen);
  }
  QString chosen;

  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
      const QFileInfo fi(files.first());
      if (fi.isFile()) {
        chosen = fi.absolutePath();
        // In Directory mode QFileDialog::accept does not close on a plain file, so the QDialog
        // version is called directly.
        QDialog::accept();
        return;
      }
      if (fi.isDir()) chosen = fi.absoluteFilePath();
    }
    QFileDialog::accept();
  }
};

QString& lastFolder() {
  static QString folder;
  return folder;
}

}  // namespace

QString ZVchooseFileSet(QWidget* parent) {
  FileSetDialog dialog(parent, lastFolder().isEmpty() ? QDir::homePath() : lastFolder());
  if (dialog.exec() != QDialog::Accepted) return {};
  QString folder = dialog.chosen;
  // Still empty if accept saw neither an existing file nor a folder.
  if (folder.isEmpty()) {
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty()) folder = QFileInfo(files.first()).absoluteFilePath();
  }
  if (!folder.isEmpty()) lastFolder() = folder;
  return folder;
}
