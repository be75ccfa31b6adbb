// The shell's one hand-over command, [open("path")], as text.
#pragma once

#include <QByteArray>
#include <QString>

// True when the command has the open form (case aside in "open"); `path` is then what the quotes hold,
// which may be empty.
bool ZVparseShellOpen(const QByteArray& command, QString* path);
