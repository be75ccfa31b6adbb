// The memory settings from the machine-wide registry (apart from the store, which builds without the
// settings store in the thread-checking test target).
#include "GPmemoryManager.h"
#include "QnUIconfig.h"

namespace GPMemoryManager {

void Config::Load() {
  Reset();
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetLocalMachineRegistry());
  if (!reg) return;
  const std::string key = QnUIconfig::SectionKey(QnUIconfig::kProgramKey, "Memory");
  std::string folder;
  if (reg->ReadString(key, "MappingFolder", folder) && !folder.empty()) mappingFolder = folder;
  reg->ReadInt(key, "LowImageSize", LowImageSize);
  reg->ReadInt(key, "HighImagePercent", HighImagePercent);
  reg->ReadInt(key, "MappingMode", MappingMode);
  reg->ReadInt(key, "MappingValue", MappingValue);
}

}  // namespace GPMemoryManager
