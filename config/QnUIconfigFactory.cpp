/*
 * Builds a new registry object on each request: a hive registry with the XML defaults behind it,
 * or the defaults alone when that back end is selected. The type is looked at only during the
 * request, so registries already handed out keep their back end.
 */
#include "BApath.h"
#include "QnUIconfig.h"
#include "QnUIsettings.h"
#include "SYfile.h"

namespace QnUIconfig {

namespace {
constexpr const char* kUserRoot = "HKEY_CURRENT_USER";
constexpr const char* kMachineRoot = "HKEY_LOCAL_MACHINE";
}  // namespace

Factory& Factory::Instance() {
  static Factory f;
  return f;
}

void Factory::SetType(int type) {
  if (type == RegistryStore || type == XmlDefaults) type_.store(type);
  NoteStoreChange();
}

std::string Factory::UserHivePath() const {
  std::string folder = sys::userConfigFolder();
  return folder.empty() ? std::string() : folder + "/" + kUserRoot + ".reg";
}

std::string Factory::MachineHivePath() const {
  char* etc = BAgetEtcFolder();
  if (!etc) return {};
  // The folder string belongs to the caller and must be freed after the path is built.
  std::string p = BAjoinPathString(etc, std::string(kMachineRoot) + ".reg");
  ::free(etc);
  return p;
}

Registry* Factory::GetCurrentUserRegistry() {
  Registry* defaults = CreateXmlRegistry(kUserRoot, BAfindDataFilePath(std::string(kUserRoot) + ".reg.xml"));
  if (type_ == XmlDefaults) return defaults;
  // Without a home folder nothing can be stored: the store is then read-only.
  std::string hive = UserHivePath();
  Registry* r = CreateRegStoreRegistry(kUserRoot, hive, hive.empty());
  r->SetFallback(defaults);
  // The defaults start with one reference and SetFallback adds a second. Dropping the first leaves
  // `r` as their only holder, and its destructor releases them.
  defaults->Release();
  return r;
}

Registry* Factory::GetRegistry() { return GetCurrentUserRegistry(); }

Registry* Factory::GetRegistryScope1() { return GetCurrentUserRegistry(); }

Registry* Factory::GetLocalMachineRegistry() {
  Registry* defaults = CreateXmlRegistry(kMachineRoot, BAfindDataFilePath(std::string(kMachineRoot) + ".reg.xml"));
  if (type_ == XmlDefaults) return defaults;
  std::string hive = MachineHivePath();
  Registry* r = CreateRegStoreRegistry(kMachineRoot, hive, true);
  r->SetFallback(defaults);
  defaults->Release();
  return r;
}

}  // namespace QnUIconfig
