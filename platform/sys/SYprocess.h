// Starting programs. Arguments travel as a vector straight to the program: no shell ever parses them.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace sys {

// Starts `program` (a path, or a name looked up in PATH when it holds no "/") with `args` as argv[1..].
// The new process inherits only standard input, output and error. 0 and the process id in `pid` on
// success, else an errno value (ENOENT for a program that does not exist).
int spawnProgram(const std::string& program, const std::vector<std::string>& args, pid_t* pid = nullptr);

// Waits for a started process; its exit status (0..255), 128 + signal for a killed one, -1 on error.
int waitProgram(pid_t pid);

// Starts a program and lets a background waiter collect it, so that no zombie remains. 0 or an errno.
int spawnDetached(const std::string& program, const std::vector<std::string>& args);

// Opens a document with the desktop's handler for its type ("xdg-open", or the program named by the
// environment variable QNZV_OPEN_COMMAND). The file path is made absolute first and handed over as one
// argument, so that it is never taken for an option or a URL. 0 or an errno (ENOENT for a missing file).
int openDocument(const std::string& path);

}  // namespace sys
