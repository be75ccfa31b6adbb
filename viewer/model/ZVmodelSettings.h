// The image model's settings, read once into one struct and again when the store changes.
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
  // The values as the store holds them now.
  static ZVmodelSettings Current();
};
