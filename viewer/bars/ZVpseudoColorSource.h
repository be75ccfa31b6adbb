// The pseudo-colour tables of lut.ini as the palettes' source: palette n (n >= 1) is the n-th table.
#pragma once

#include "QnUIdibSection.h"

class ZVpseudoColorSource : public QnUIpseudoColorSource {
 public:
  // Installs the process's source once (the palette array keeps pointing at it).
  static void Install();
  int GetCount() override;
  int GetCurrent() override;
  void SetCurrent(int index) override;
  const QnUIcolorLut* GetLut(int index) override;

 private:
  QnUIcolorLut lut_;
};
