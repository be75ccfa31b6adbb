// Typed settings: a subsystem's values read from the store into one struct, once, and read again
// only when the store has changed since.
//
//   struct ViewSettings {
//     uint32_t loopMode = 0;                       // the default when the store holds nothing
//     void Read(QnUIconfig::Registry& reg) { reg.ReadDword(key, "Loop Mode", loopMode); }
//   };
//   owner:   group_ = std::make_shared<QnUIconfig::Settings<ViewSettings>>();  view->UseSettings(group_);
//   reader:  SettingsHandle<ViewSettings> settings_;  settings_.Use(g);  ... settings_.Values().loopMode ...
//
// A group belongs to the object that owns its readers (the main frame, the selection manager) and is
// handed to them, so that one read serves them all.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "QnUIconfig.h"

namespace QnUIconfig {

// Counts the changes made through the store in this process (every write, deletion, copy, import
// and change of back end, whether it succeeded or not), so that typed settings know when to read again.
uint64_t StoreChangeCount();
void NoteStoreChange();

// The registry a group reads: the per-user one (Factory::GetRegistry) or the machine-wide one.
enum class Store { User, Machine };

// What a registry of the store would read now: the back end, the hive and defaults files (their
// paths and on-disk identity, so that a file replaced by another process counts) and the count of
// changes made through the store in this process. Equal stamps read equal values.
std::string StoreStamp(Store store);

// One typed group. `T` is default-constructible, its members' initialisers being the settings'
// defaults, and has `void Read(Registry&)`, which overwrites the members the store holds.
// Get() reads the group on first use and again whenever the store's stamp has changed, so a change
// made anywhere (an options dialog, a test, another instance of the program) takes effect at the
// moment a read at the point of use would have seen it.
template <class T>
class Settings {
 public:
  explicit Settings(Store store = Store::User) : store_(store) {}
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  T Get() {
    std::string now = StoreStamp(store_);
    std::lock_guard<std::mutex> g(mutex_);
    if (!loaded_ || now != stamp_) {
      value_ = read();
      stamp_ = std::move(now);
      loaded_ = true;
    }
    return value_;
  }
  // Forgets what was read: the next Get reads the store again.
  void Reload() {
    std::lock_guard<std::mutex> g(mutex_);
    loaded_ = false;
  }

 private:
  T read() const {
    T v;
    Factory& f = Factory::Instance();
    RegistryRef reg(store_ == Store::User ? f.GetRegistry() : f.GetLocalMachineRegistry());
    if (reg) v.Read(*reg);
    return v;
  }

  const Store store_;
  std::mutex mutex_;
  bool loaded_ = false;
  std::string stamp_;
  T value_;
};

// A reader's hold on its group: the group its owner handed it (Use), else, while nobody has, one of
// its own, so that a reader made on its own (a dialog opened alone, a test) reads the same store.
// Groups are shared: a reader that outlives its owner (a context on the clipboard) keeps its group.
template <class T>
class SettingsHandle {
 public:
  using Group = std::shared_ptr<Settings<T>>;

  explicit SettingsHandle(Store store = Store::User) : store_(store) {}
  SettingsHandle(const SettingsHandle&) = delete;
  SettingsHandle& operator=(const SettingsHandle&) = delete;

  // The owner's group; an empty one goes back to a group of its own.
  void Use(Group group) { handed_ = std::move(group); }
  const Group& Get() {
    if (handed_) return handed_;
    if (!own_) own_ = std::make_shared<Settings<T>>(store_);
    return own_;
  }
  T Values() { return Get()->Get(); }
  bool Handed() const { return handed_ != nullptr; }

 private:
  const Store store_;
  Group handed_, own_;
};

}  // namespace QnUIconfig
