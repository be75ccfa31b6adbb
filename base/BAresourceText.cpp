/*
 * Keeps two process-wide function pointers in atomics, stored with release and loaded with
 * acquire, so a thread that sees a pointer also sees what its installer wrote earlier; a null
 * pointer selects the fallback.
 */
#include "BAresourceText.h"

#include <atomic>

namespace {
std::atomic<BAresourceTextFn> g_text{nullptr};
std::atomic<BAresourceFormatFn> g_format{nullptr};
}  // namespace

void BAsetResourceStrings(BAresourceTextFn text, BAresourceFormatFn format) {
  g_format.store(format, std::memory_order_release);
  g_text.store(text, std::memory_order_release);
}

std::string BAresourceText(int32_t id) {
  const BAresourceTextFn f = g_text.load(std::memory_order_acquire);
  return f ? f(id) : std::string();
}

std::string BAresourceFormat(const std::string& tmpl, const std::vector<std::string>& args) {
  const BAresourceFormatFn f = g_format.load(std::memory_order_acquire);
  return f ? f(tmpl, args) : tmpl;
}
