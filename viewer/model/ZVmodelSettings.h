// The image model's settings, read once into one group that the main frame owns and hands to the
// views, their contexts and the contrast bar, and again when the store changes.
#pragma once

namespace QnUIconfig {
class Registry;
}

struct ZVmodelSettings {
  // "QnPredef100": the "100%" entry heads the window-level lists unless it is 0.
  bool predef100 = true;
  // General "Screen Pixel Size Y" in mm; 0 when unset, not a number, not finite or not above 0.
  double screenPixelSizeY = 0;

  void Read(QnUIconfig::Registry& reg);
};
