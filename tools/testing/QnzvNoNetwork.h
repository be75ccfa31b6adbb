// Counts the network calls a test executable makes: including this header in one test file of an
// executable puts counting versions of socket(), connect() and getaddrinfo() in front of the C library's
// (the program's own definitions come first), which then go on to the real ones.
#pragma once

#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>

#include <atomic>

namespace qnzvtest {

inline std::atomic<int>& networkCalls() {
  static std::atomic<int> calls{0};
  return calls;
}

template <class F>
F nextSymbol(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace qnzvtest

extern "C" int socket(int domain, int type, int protocol) {
  ++qnzvtest::networkCalls();
  static auto real = qnzvtest::nextSymbol<int (*)(int, int, int)>("socket");
  return real ? real(domain, type, protocol) : -1;
}

extern "C" int connect(int fd, const struct sockaddr* addr, socklen_t len) {
  ++qnzvtest::networkCalls();
  static auto real = qnzvtest::nextSymbol<int (*)(int, const struct sockaddr*, socklen_t)>("connect");
  return real ? real(fd, addr, len) : -1;
}

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res) {
  ++qnzvtest::networkCalls();
  static auto real =
      qnzvtest::nextSymbol<int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**)>("getaddrinfo");
  return real ? real(node, service, hints, res) : EAI_FAIL;
}
