// Opening files by name: the file layer's own fopen and open(2), and the hook that sees each open.
#pragma once

#include <cstdio>

// Files opened by name go through these two, so that one hook sees every open (tests count the reads
// that a user action makes). BAfileOpen is fopen; BAfileOpenFd is open(2) with O_CLOEXEC added.
FILE* BAfileOpen(const char* path, const char* mode);
int BAfileOpenFd(const char* path, int flags, unsigned mode = 0);
// Called before each of those opens, on the opening thread, with the path and a stdio mode text
// ("rb", "r+b", "wb" for descriptors by their access); null removes it. Set it while no file opens.
using BAfileOpenHook = void (*)(const char* path, const char* mode);
void BAsetFileOpenHook(BAfileOpenHook hook);
