/*
 * Runs the folder chooser and treats an empty path as cancelled.
 */
#include "CQnUIDirDialog.h"

#include "QnShell.h"
#include "QnUser.h"

int CQnUIDirDialog::DoModal() {
  path_ = QnBrowseForFolder(parent_, title_, initial_);
  return path_.isEmpty() ? IDCANCEL : IDOK;
}
