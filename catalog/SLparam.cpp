/*
 * Loads and stores the parameters of a DICOMDIR connection. The mode fixed at construction decides
 * the source: a temporary connection keeps the folder it was given, a store server one reads the
 * machine's settings, and any other mode reads a numbered key of the per-user settings. Writing
 * applies to configured connections and goes both to the settings and to an ini file in the
 * folder, followed by an audit entry if auditing is enabled.
 */
#include "SLparam.h"

#include <cstdlib>

#include "BApath.h"
#include "LGlog.h"
#include "QnResources.h"
#include "QnUIconfig.h"
#include "SLuri.h"
#include "SYini.h"

namespace {

using QnUIconfig::Factory;
using QnUIconfig::RegistryRef;

}  // namespace

// Without a folder the description and the folder stay empty until Read or a setter fills them.
SLdicomDirParam::SLdicomDirParam(const char* folder, int32_t mode) : SLconnParam(2, mode) {
  if (folder) {
    folder_ = folder;
    description_ = std::string(SL_TEMP_PREFIX) + folder;
  }
}

std::string SLdicomDirParam::ConfigurationKey(int32_t number, bool fallback) {
  return std::string(fallback ? "Software\\TAVELIN\\QnWin" : "Software\\TAVELIN\\Connections") + "\\DICOMDIR\\dcdcnf#" +
         std::to_string(number);
}

// The first server's key has no number: 0 gives "...VORNASRV" and 2 gives "...VORNASRV2".
std::string SLdicomDirParam::StoreServerKey(int32_t number) {
  std::string key = "Software\\TAVELIN\\VORNASRV";
  if (number != 0) key += std::to_string(number);
  return key;
}

std::string SLdicomDirParam::DefaultFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // Only an absolute path is taken from the environment; an unset, empty or relative value leads
  // to .cache under the home folder.
  std::string base = cache && *cache == '/' ? std::string(cache) : BAjoinPathString(BAhomeFolder(), ".cache");
  return BAjoinPathString(base, "qnzv");
}

bool SLdicomDirParam::Read(int32_t number) {
  if (mode_ == Temporary) return true;
  if (mode_ == StoreServer) return ReadStoreServer(number);
  return ReadConfiguration(number);
}

bool SLdicomDirParam::ReadConfiguration(int32_t number) {
  number_ = number;
  RegistryRef reg(Factory::Instance().GetRegistryScope1());
  std::string key = ConfigurationKey(number, false);
  // The defaults are assigned before the settings are opened, so no value of an earlier Read
  // survives and the connection has a folder even when there are no settings.
  description_ = "DICOM DIR";
  displayName_.clear();
  folder_ = DefaultFolder();
  anonymize_ = false;
  if (!reg) return true;
  // The choice of key is made once for all values: if the per-user key exists, values it lacks are
  // not looked up under the fallback key.
  if (!reg->KeyExists(key)) key = ConfigurationKey(number, true);
  reg->ReadString(key, "desc", description_);
  reg->ReadString(key, "dname", displayName_);
  reg->ReadString(key, "directory", folder_);
  uint32_t anonymized = 0;
  if (reg->ReadDword(key, "anonymized", anonymized)) anonymize_ = anonymized != 0;
  return true;
}

bool SLdicomDirParam::ReadStoreServer(int32_t number) {
  // A store server connection has no configured number, so it is marked -1 even when the read
  // fails below.
  number_ = -1;
  RegistryRef reg(Factory::Instance().GetLocalMachineRegistry());
  if (!reg) return false;
  std::string key = StoreServerKey(number);
  std::string path;
  if (!reg->ReadString(key, "dicom Files path", path)) return false;
  // Starts at 1 and the result of the read is not checked, so only a value read as something other
  // than 1 turns the server down.
  uint32_t insert = 1;
  reg->ReadDword(key, "insertdicomdir", insert);
  if (insert != 1) return false;
  // The members are changed only after both checks, so a refused server leaves the previous folder
  // and description in place.
  folder_ = path;
  description_ = number == 0 ? "JRV VORNADEPOT" : "JRV VORNADEPOT #" + std::to_string(number);
  displayName_.clear();
  reg->ReadString(key, "dname", displayName_);
  return true;
}

bool SLdicomDirParam::Write(int32_t number) {
  if (mode_ != Configured) return true;
  number_ = number;
  std::string key = ConfigurationKey(number, false);
  // Failures are gathered with &=, which doesn't short-circuit: one failed write doesn't keep the
  // later ones from being tried.
  bool ok = true;
  RegistryRef reg(Factory::Instance().GetRegistryScope1());
  if (!reg) {
    ok = false;
  } else {
    ok &= reg->WriteString(key, "desc", description_);
    // An empty display name is stored by removing the value, and only if it exists, so that its
    // absence isn't counted as a failure.
    if (displayName_.empty()) {
      if (reg->ValueExists(key, "dname")) ok &= reg->DeleteValue(key, "dname");
    } else {
      ok &= reg->WriteString(key, "dname", displayName_);
    }
    ok &= reg->WriteString(key, "directory", folder_);
    ok &= reg->WriteBool(key, "anonymized", anonymize_);
  }
  if (!folder_.empty()) {
    std::string ini = BAjoinPathString(folder_, "DICOMDIR.ini");
    ok &= sys::iniWriteKey(ini, "DICOMDIR", "desc", description_);
    ok &= sys::iniWriteKey(ini, "DICOMDIR", "dname", displayName_);
    ok &= sys::iniWriteKey(ini, "DICOMDIR", "anonymized", anonymize_ ? "1" : "0");
  } else {
    ok = false;
  }
  std::string text = "Change DICOMDIR configuration for connection: " + description_;
  if (currentAudit().isEnabled(LGauditEvent::ActorConfiguration))
    currentAudit().actorConfiguration("Selection Window", text.c_str());
  return ok;
}

QString SLdicomDirParam::Describe() const { return QnResFormat(3034, folder_.c_str()); }

bool SLdicomDirParam::AcceptsUri(const SLuriParser& uri) const {
  return uri.GetScheme() == SLuriParser::DicomDir && uri.IsSamePath(folder_.c_str());
}
