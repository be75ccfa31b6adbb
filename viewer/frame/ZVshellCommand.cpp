/*
 * Recognises the open command and extracts its path.
 */
#include "ZVshellCommand.h"

bool ZVparseShellOpen(const QByteArray& command, QString* path) {
  const QString text = QString::fromUtf8(command).trimmed();
  static const QString prefix = QStringLiteral("[open(\""), suffix = QStringLiteral("\")]");
  // The size test stops prefix and suffix from sharing a quote: [open(")] has 9 characters, below
  // 7 + 3.
  if (text.size() < prefix.size() + suffix.size() || !text.startsWith(prefix, Qt::CaseInsensitive) ||
      !text.endsWith(suffix))
    return false;
  if (path) *path = text.mid(prefix.size(), text.size() - prefix.size() - suffix.size());
  return true;
}
