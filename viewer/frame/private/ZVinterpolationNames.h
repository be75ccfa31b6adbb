// Names of the display path's interpolation methods and the combo box of the five a user can choose.
#pragma once

#include <cstdint>

class QComboBox;

// The resource string id naming an interpolation code (0 nearest neighbour, 1-2 bilinear, 3 bilinear
// with interpolation, 4-5 bicubic, 6-7 cubic spline).
int32_t ZVgetInterpolationNameId(int32_t code);
// Empties the combo box and adds codes 0, 2, 3, 4 and 6 with their codes as item data. 1 when every
// entry was added.
int ZVfillInterpolationCombo(QComboBox* combo);
