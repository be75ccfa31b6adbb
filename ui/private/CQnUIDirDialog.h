// The folder browser: a title and a starting folder; the chosen folder after IDOK.
#pragma once

#include <QString>

class QWidget;

class CQnUIDirDialog {
 public:
  explicit CQnUIDirDialog(const QString& title = {}, const QString& initialDir = {}, QWidget* parent = nullptr)
      : title_(title), initial_(initialDir), parent_(parent) {}
  // IDOK with a folder, IDCANCEL when none was chosen.
  int DoModal();
  QString GetPathName() const { return path_; }
  QString title() const { return title_; }
  QString initialDir() const { return initial_; }
  void SetTitle(const QString& t) { title_ = t; }
  void SetInitialDir(const QString& d) { initial_ = d; }

 private:
  QString title_, initial_, path_;
  QWidget* parent_;
};
