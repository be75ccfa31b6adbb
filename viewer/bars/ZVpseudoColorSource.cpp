/*
 * Passes the palettes' requests on to CPseudoColorManager and wraps its tables in the form the
 * palettes read.
 */
#include "ZVpseudoColorSource.h"

#include "CPseudoColorManager.h"

void ZVpseudoColorSource::Install() {
  static ZVpseudoColorSource source;
  static const bool installed = [] {
    CPaletteArray::SetSource(&source);
    return true;
  }();
  (void)installed;
}

int ZVpseudoColorSource::GetCount() { return CPseudoColorManager::GetCount(); }
int ZVpseudoColorSource::GetCurrent() { return CPseudoColorManager::GetCurrent(); }
void ZVpseudoColorSource::SetCurrent(int index) { CPseudoColorManager::SetCurrent(index); }

// Each call refills the one lut_ member and returns its address, so a later call changes an
// earlier result. The entries point straight into the manager's table, without a copy.
const QnUIcolorLut* ZVpseudoColorSource::GetLut(int index) {
  const CPseudoColorLut* l = CPseudoColorManager::GetLut(index);
  if (!l || l->entries.empty()) return nullptr;
  static_assert(sizeof(QnUIrgbQuad) == 4, "blue, green, red, 0");
  lut_.count = int32_t(l->entries.size());
  lut_.entries = reinterpret_cast<const uint8_t*>(l->entries.data());
  return &lut_;
}
