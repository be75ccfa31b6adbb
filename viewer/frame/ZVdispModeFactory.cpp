/*
 * Keeps a process-wide table of mode names, where a name's position is its id, and builds the mode
 * object for an id. Ids follow registration order, so Create looks up the four system names afresh
 * and makes nothing until they are registered. The table is read and changed under one lock.
 */
#include "ZVdispModeFactory.h"

#include <mutex>
#include <new>
#include <vector>

namespace {
std::mutex g_lock;
// Index 0 stays empty: ids run from 1 to the count.
std::vector<std::string>& names() {
  static std::vector<std::string> v(1);
  return v;
}
}  // namespace

int ZVdispModeFactory::RegisterMode(const std::string& name) {
  std::lock_guard lock(g_lock);
  auto& v = names();
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i] == name) return int(i);
  v.push_back(name);
  return int(v.size() - 1);
}

int ZVdispModeFactory::GetModeId(const std::string& name) {
  std::lock_guard lock(g_lock);
  auto& v = names();
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i] == name) return int(i);
  return 0;
}

int ZVdispModeFactory::Count() {
  std::lock_guard lock(g_lock);
  return int(names().size() - 1);
}

bool ZVdispModeFactory::IsValidModeId(int id) { return id >= 1 && id <= Count(); }

void ZVdispModeFactory::RegisterSystemModes() {
  for (const char* n : {"ZV_DISPMODE_DWL", "ZV_DISPMODE_ZOOM", "ZV_DISPMODE_ROAMING", "ZV_DISPMODE_STACK"})
    RegisterMode(n);
}

void ZVdispModeFactory::ResetForTesting() {
  std::lock_guard lock(g_lock);
  // Slot 0 must survive, or the next name registered would get id 0, which means not registered.
  names().assign(1, std::string());
}

ZVtemporaryDisplayMode* ZVdispModeFactory::Create(int id) const {
  // Without this check, id 0 would match the first system name that is not registered, since
  // GetModeId returns 0 for it.
  if (!IsValidModeId(id)) return nullptr;
  if (id == GetModeId("ZV_DISPMODE_DWL")) return new (std::nothrow) ZVdispModeDynamicWL(owner_);
  if (id == GetModeId("ZV_DISPMODE_ZOOM")) return new (std::nothrow) ZVdispModeZoom(owner_);
  if (id == GetModeId("ZV_DISPMODE_ROAMING")) return new (std::nothrow) ZVdispModeRoaming(owner_);
  if (id == GetModeId("ZV_DISPMODE_STACK")) return new (std::nothrow) ZVdispModeStackNavigation(owner_);
  // Reached by a valid id whose name is not one of the four.
  return nullptr;
}
