// Display units of stored values and the standardised uptake value (SUV) of PET images.
//
// A stored value v shows as scale x v + intercept. The SUV scales answer NaN when SUV is not
// available (a missing or non-positive dose, half life, weight or size, an unknown sex, or a negative
// elapsed time): no unit factor or negative factor is ever shown as an SUV.
#pragma once

#include <string>

class ZVmodalityLut;
class CZVimage;
class CZVframe;

// 3.7e7 Bq per mCi, for doses given in millicuries.
inline constexpr double ZV_BQ_PER_MCI = 3.7e7;

float ZVsuvBodyWeight(float value, float dose, int elapsed, int halfLife, int weight);
float ZVsuvLeanBodyMass(float value, float dose, int elapsed, int halfLife, int weight, int size, const std::string& sex);
// Lean body mass in kilograms (James: male 1.10 w - 128 (w/h)^2, female 1.07 w - 148 (w/h)^2, h in
// centimetres); NaN for non-positive inputs or another sex.
float ZVleanBodyMass(float weightKg, float sizeCm, const std::string& sex);

// The scale of a unit mode (5 SUV body weight, 6 SUV lean body mass, others the slope): 1 without an
// image or LUT, the slope without extra information, NaN when an SUV is not available.
float ZVgetSuvScale(const ZVmodalityLut* lut, CZVimage* image, int mode);
float ZVgetFrameDisplayScale(CZVframe* frame, int mode);
bool ZVisSuvMode(int mode);

// The unit name's resource id of a mode (6634 with the no-unit flag for modes outside 1..6).
int ZVgetUnitNameId(int mode, int* noUnit);

// 1 when both spacings lie in (0, 1e6] and their ratio in [0.001, 1000].
int ZVpixelSpacingIsValid(double a, double b);
