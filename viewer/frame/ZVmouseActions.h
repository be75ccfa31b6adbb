// The binding of the viewer's twelve mouse actions to buttons and modifiers, kept in the per-user
// section "MouseSettings".
#pragma once

#include <cstdint>

namespace QnUIconfig {
class Registry;
}

// A code byte: bit 0 double click, bit 1 Shift, bit 2 Ctrl, bit 3 wheel, bits 4-5 the button (0 left,
// 1 middle, 2 right, 3 none); 255 stands for several buttons at once.
constexpr uint8_t ZV_MOUSE_DOUBLE = 0x01, ZV_MOUSE_SHIFT = 0x02, ZV_MOUSE_CTRL = 0x04, ZV_MOUSE_WHEEL = 0x08;
constexpr uint8_t ZV_MOUSE_SEVERAL = 255;

enum ZVmouseAction : int {
  ZV_MA_TOGGLE_MOSAIC = 0,
  ZV_MA_PICK_MAX_WL = 1,
  ZV_MA_DRAG_DROP = 2,
  ZV_MA_NEXT_FRAME = 3,
  ZV_MA_NEXT_PAGE = 4,
  ZV_MA_DYNAMIC_WL = 5,
  ZV_MA_STACK = 6,
  ZV_MA_ROAMING = 7,
  ZV_MA_ZOOM = 8,
  ZV_MA_SELECT_FRAME = 9,
  ZV_MA_MAXIMIZE_VIEW = 10,
  ZV_MA_PHOTOCOMPOSER = 11,
};

class MouseActions {
 public:
  static constexpr int kCount = 12;
  static constexpr const char* kSection = "Software\\TAVELIN\\QnZV\\MouseSettings";

  MouseActions();

  // The registry value name of an action (null past the last one).
  static const char* Name(int index);
  static uint8_t DefaultCode(int index);

  // Reads the codes (a missing value keeps the current one); a middle-button code on a mouse of fewer
  // than three buttons restores every default. `buttons` < 0 asks the system.
  void Load(QnUIconfig::Registry* reg, int buttons = -1);
  bool Save(QnUIconfig::Registry* reg) const;

  bool Matches(int index, uint8_t code, bool exact) const;
  void SetForcedAction(int index) { forced_ = (index >= 0 && index < kCount) ? index : -1; }
  int ForcedAction() const { return forced_; }

  uint8_t Code(int index) const { return (index >= 0 && index < kCount) ? codes_[index] : 0; }
  void SetCode(int index, uint8_t code);
  // For a display-mode action (5 to 8): whether the view waits the double-click time before starting
  // it, so that a double click on the same buttons is not taken for the start of the mode.
  bool IsEnabled(int index) const { return (index >= 0 && index < kCount) && enabled_[index] != 0; }

  // The code of a mouse event from its MK_* key state.
  static uint8_t MakeCode(uint32_t keyState, bool doubleClick, bool wheel);
  // The button field of a code.
  static int Button(uint8_t code) { return (code >> 4) & 3; }

  void RecomputeEnabled();

 private:
  int32_t enabled_[kCount];
  uint8_t codes_[kCount];
  int forced_ = -1;
};
