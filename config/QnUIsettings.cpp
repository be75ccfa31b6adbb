/*
 * Builds the text stamp by which a settings group decides whether to read the store again. It
 * joins the change counter, the back end in use and the identity of the files behind the chosen
 * store.
 */
#include "QnUIsettings.h"

#include <sys/stat.h>

#include <atomic>


#include "BApath.h"

namespace QnUIconfig {

namespace {

std::atomic<uint64_t> gChanges{0};

// The path goes in even when stat fails, so a file that appears or vanishes also changes the
// stamp.
void addFile(std::string& stamp, const std::string& path) {
  stamp += path;
  struct stat st;
  if (!path.empty() && ::stat(path.c_str(), &st) == 0) {
    stamp += '\n' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) +
             ':' + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
  }
  stamp += '\n';
}

}  // namespace

uint64_t StoreChangeCount() { return gChanges.load(); }
void NoteStoreChange() { gChanges.fetch_add(1); }

std::string StoreStamp(Store store) {
  Factory& f = Factory::Instance();
  const char* root = store == Store::User ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
  std::string stamp = std::to_string(StoreChangeCount()) + '/' + std::to_string(f.GetType()) + '\n';
  addFile(stamp, BAfindDataFilePath(std::string(root) + ".reg.xml"));
  if (f.GetType() != Factory::XmlDefaults) addFile(stamp, store == Store::User ? f.UserHivePath() : f.MachineHivePath());
  return stamp;
}

}  // namespace QnUIconfig
