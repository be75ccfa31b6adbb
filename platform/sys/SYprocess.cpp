#include "SYprocess.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace sys {

int spawnProgram(const std::string& program, const std::vector<std::string>& args, pid_t* pid) {
  if (program.empty()) return EINVAL;
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  pid_t child = 0;
  int rc = program.find('/') != std::string::npos
               ? posix_spawn(&child, program.c_str(), &fa, nullptr, argv.data(), environ)
               : posix_spawnp(&child, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return rc;
  if (pid) *pid = child;
  return 0;
}

int waitProgram(pid_t pid) {
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, 0);
    if (r == pid) break;
    if (r < 0 && errno == EINTR) continue;
    return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int spawnDetached(const std::string& program, const std::vector<std::string>& args) {
  pid_t pid = 0;
  int rc = spawnProgram(program, args, &pid);
  if (rc != 0) return rc;
  std::thread([pid] { waitProgram(pid); }).detach();
  return 0;
}

int openDocument(const std::string& path) {
  if (path.empty()) return EINVAL;
  std::string full = path;
  if (full[0] != '/') {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return errno;
    full = std::string(cwd) + "/" + path;
  }
  struct stat st;
  if (::stat(full.c_str(), &st) != 0) return errno;
  const char* opener = std::getenv("QNZV_OPEN_COMMAND");
  return spawnDetached(opener && *opener ? opener : "xdg-open", {full});
}

}  // namespace sys
