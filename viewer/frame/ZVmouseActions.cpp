/*
 * Binds each mouse action to a code byte and tests mouse events against it. MakeCode packs an
 * event into the same format, and Matches compares it with the stored code or lets a forced action
 * take over. Load ends with RecomputeEnabled, but SetCode does not call it, so the enabled flags
 * are stale after SetCode until RecomputeEnabled runs.
 */
#include "ZVmouseActions.h"

#include "QnDocView.h"
#include "QnUIconfig.h"

#include <QGuiApplication>
#include <QInputDevice>
#include <QPointingDevice>

namespace {
struct ActionRow {
  const char* name;
  uint8_t code;
};
// Indexed by ZVmouseAction, so the order must follow that enum. The names are also the registry
// value names. As examples of the codes, 36 (0x24) is Ctrl with the right button and 56 (0x38) is
// the wheel with no button.
constexpr ActionRow kActions[MouseActions::kCount] = {
    {"Toggle Mosaic Mode", 1},
    {"Pick Max and Set WL", 6},
    {"Drag and Drop", 2},
    {"Next/Prev. Frame", 56},
    {"Next/Prev. Page", 48},
    {"Dynamic Window Level Change", 0},
    {"Stack Navigation", 32},
    {"Roaming", 4},
    {"Interactive Zoom", 36},
    {"Select Active Frame", 0},
    {"Maximize/Minimize View", 3},
    {"Insert in photocomposer", 20},
};

bool namesMiddle(uint8_t code) { return code != ZV_MOUSE_SEVERAL && MouseActions::Button(code) == 1; }

int systemButtons() {
  int most = 0;
  for (const QInputDevice* d : QInputDevice::devices()) {
    if (d->type() != QInputDevice::DeviceType::Mouse) continue;
    if (auto* p = qobject_cast<const QPointingDevice*>(d)) most = std::max(most, p->buttonCount());
  }
  // No device information (offscreen, some X servers): assume the usual three-button mouse.
  return most > 0 ? most : 3;
}
}  // namespace

MouseActions::MouseActions() {
  for (int i = 0; i < kCount; ++i) {
    enabled_[i] = 1;
    codes_[i] = kActions[i].code;
  }
}

const char* MouseActions::Name(int index) { return (index >= 0 && index < kCount) ? kActions[index].name : nullptr; }
uint8_t MouseActions::DefaultCode(int index) { return (index >= 0 && index < kCount) ? kActions[index].code : 0; }

void MouseActions::SetCode(int index, uint8_t code) {
  if (index < 0 || index >= kCount) return;
  codes_[index] = code;
}

void MouseActions::Load(QnUIconfig::Registry* reg, int buttons) {
  if (reg) {
    for (int i = 0; i < kCount; ++i) {
      uint32_t v = codes_[i];
      if (reg->ReadDword(kSection, kActions[i].name, v)) codes_[i] = static_cast<uint8_t>(v);
    }
  }
  bool middle = false;
  for (uint8_t c : codes_) middle = middle || namesMiddle(c);
  // The system is asked for its mouse only when some code needs the middle button.
  if (middle) {
    if (buttons < 0) buttons = systemButtons();
    if (buttons < 3)
      for (int i = 0; i < kCount; ++i) codes_[i] = kActions[i].code;
  }
  RecomputeEnabled();
}

bool MouseActions::Save(QnUIconfig::Registry* reg) const {
  if (!reg) return false;
  bool ok = true;
  for (int i = 0; i < kCount; ++i) ok = reg->WriteDword(kSection, kActions[i].name, codes_[i]) && ok;
  return ok;
}

// Rewrites only the four display-mode entries. With the default codes roaming (4, Ctrl and left)
// gets 0, as it is neither the select code nor on the right button, and without the double-click
// bit it equals none of the three codes compared. Window level (0) equals the select code and
// stays 1.
void MouseActions::RecomputeEnabled() {
  const uint8_t select = codes_[ZV_MA_SELECT_FRAME];
  auto noDouble = [](uint8_t c) { return uint8_t(c & ~ZV_MOUSE_DOUBLE); };
  for (int i : {ZV_MA_DYNAMIC_WL, ZV_MA_STACK, ZV_MA_ZOOM, ZV_MA_ROAMING}) {
    const uint8_t c = codes_[i];
    int32_t en = 1;
    if (c != select && Button(c) != 2) en = 0;
    if (noDouble(c) == noDouble(select) || noDouble(c) == noDouble(codes_[ZV_MA_TOGGLE_MOSAIC]) ||
        noDouble(c) == noDouble(codes_[ZV_MA_PICK_MAX_WL]))
      en = 1;
    if (namesMiddle(c)) {
      for (int j : {ZV_MA_NEXT_FRAME, ZV_MA_NEXT_PAGE}) {
        const uint8_t o = codes_[j];
        // Double-click and wheel bits do not count here: 0x14 and 0x15 are both middle with Ctrl
        // and match.
        if (namesMiddle(o) && (o & (ZV_MOUSE_SHIFT | ZV_MOUSE_CTRL)) == (c & (ZV_MOUSE_SHIFT | ZV_MOUSE_CTRL))) en = 1;
      }
    }
    enabled_[i] = en;
  }
}

// With an action forced and exact false, the code no longer matters: only the forced index
// matches. With 6 forced, code 4 matches 6 and not 7, although 7 is bound to 4 by default. With
// exact true the forced action is ignored.
bool MouseActions::Matches(int index, uint8_t code, bool exact) const {
  if (index < 0 || index >= kCount) return false;
  if (code == codes_[index]) return forced_ < 0 || exact || index == forced_;
  if (exact) return false;
  return index == forced_;
}

uint8_t MouseActions::MakeCode(uint32_t keyState, bool doubleClick, bool wheel) {
  const bool l = keyState & MK_LBUTTON, r = keyState & MK_RBUTTON, m = keyState & MK_MBUTTON;
  if (int(l) + int(r) + int(m) > 1) return ZV_MOUSE_SEVERAL;
  // No button at all also gives 0, the same as left, unless the wheel turned; then the next line
  // makes it 3.
  int button = r ? 2 : m ? 1 : 0;
  if (!l && !r && !m && wheel) button = 3;
  uint8_t code = uint8_t(button << 4);
  if (keyState & MK_SHIFT) code |= ZV_MOUSE_SHIFT;
  if (keyState & MK_CONTROL) code |= ZV_MOUSE_CTRL;
  if (doubleClick) code |= ZV_MOUSE_DOUBLE;
  if (wheel) code |= ZV_MOUSE_WHEEL;
  return code;
}
