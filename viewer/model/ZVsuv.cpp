/*
 * Turns a frame's modality slope into the scale of a display unit, above all the SUV scales.
 * ZVgetFrameDisplayScale hands the frame's LUT and image to ZVgetSuvScale, which takes dose,
 * elapsed time and half life from the image's extra information and passes the slope as the value
 * to be scaled. Both SUV formulas share one input check and one decay step, and NaN carries "not
 * available" to the caller.
 */
#include "ZVsuv.h"

#include <cmath>
#include <limits>

#include "ZVframe.h"
#include "ZVlutTable.h"

namespace {

constexpr float kNotAvailable = std::numeric_limits<float>::quiet_NaN();

// The dose decayed to the acquisition time, rounded to float at each step.
float decayedDose(float dose, int elapsed, int halfLife) {
  // Elapsed time and half life must share a unit: 110 elapsed at a half life of 110 halves the
  // dose.
  const float decay = static_cast<float>(std::exp(-(std::log(2.0) * elapsed) / halfLife));
  return static_cast<float>(decay * dose);
}

bool inputsOk(float dose, int elapsed, int halfLife, int weight) {
  return dose > 0 && halfLife > 0 && weight > 0 && elapsed >= 0;
}

}  // namespace

float ZVsuvBodyWeight(float value, float dose, int elapsed, int halfLife, int weight) {
  if (!inputsOk(dose, elapsed, halfLife, weight)) return kNotAvailable;
  const float d = decayedDose(dose, elapsed, halfLife);
  // The 1000 turns kilograms into grams: weight 70 and a decayed dose of 35000 give a factor of 2.
  const float factor = static_cast<float>(static_cast<float>(weight) * 1000.0f / d);
  return static_cast<float>(factor * value);
}

float ZVleanBodyMass(float w, float h, const std::string& sex) {
  if (!(w > 0) || !(h > 0)) return kNotAvailable;
  float lbm;
  if (sex == "M") lbm = static_cast<float>(1.1f * w - 128.0f * (w * w) / (h * h));
  else if (sex == "F") lbm = static_cast<float>(1.07f * w - 148.0f * (w * w) / (h * h));
  else return kNotAvailable;
  // The formula goes negative for a heavy, short patient: "M" with 200 kg and 120 cm gives about
  // -136, answered as NaN.
  return lbm > 0 ? lbm : kNotAvailable;
}

float ZVsuvLeanBodyMass(float value, float dose, int elapsed, int halfLife, int weight, int size,
                        const std::string& sex) {
  if (!inputsOk(dose, elapsed, halfLife, weight) || size <= 0) return kNotAvailable;
  const float lbm = ZVleanBodyMass(static_cast<float>(weight), static_cast<float>(size), sex);
  if (std::isnan(lbm)) return kNotAvailable;
  const float d = decayedDose(dose, elapsed, halfLife);
  const float factor = static_cast<float>(lbm * 1000.0f / d);
  return static_cast<float>(factor * value);
}

bool ZVisSuvMode(int mode) { return mode == 5 || mode == 6; }

float ZVgetSuvScale(const ZVmodalityLut* lut, CZVimage* image, int mode) {
  if (!image || !lut) return 1.0f;
  const CZVextraInfos* extra = image->GetExtraInfos();
  const float slope = lut->Slope();
  if (!extra) return ZVisSuvMode(mode) ? kNotAvailable : slope;
  bool found = false;
  const float dose = extra->GetFloat(4, &found);
  const int elapsed = extra->GetInt(2, &found);
  const int halfLife = extra->GetInt(3, &found);
  if (mode == 5) return ZVsuvBodyWeight(slope, dose, elapsed, halfLife, image->GetPatientWeight());
  if (mode == 6)
    return ZVsuvLeanBodyMass(slope, dose, elapsed, halfLife, image->GetPatientWeight(), image->GetPatientSize(),
                             image->GetPatientSex());
  return slope;
}

float ZVgetFrameDisplayScale(CZVframe* frame, int mode) {
  if (!frame) return 1.0f;
  return ZVgetSuvScale(frame->GetModalityLut(), frame->GetImage(), mode);
}

int ZVgetUnitNameId(int mode, int* noUnit) {
  static const int ids[7] = {0, 6626, 6628, 6630, 6631, 6632, 6642};
  const bool known = mode >= 1 && mode <= 6;
  if (noUnit) *noUnit = known ? 0 : 1;
  return known ? ids[mode] : 6634;
}

int ZVpixelSpacingIsValid(double a, double b) {
  if (!(a > 0 && a <= 1e6 && b > 0 && b <= 1e6)) return 0;
  // Two spacings in range can still be refused together: 1000 and 0.5 give a ratio of 2000.
  const float r = static_cast<float>(a / b);
  return (r >= 0.001f && r <= 1000.0f) ? 1 : 0;
}
