/*
 * Keeps the chosen weight and height units in one process-wide state, and converts and formats
 * values. Getters and setters take the state's mutex and then load from the store if that has not
 * been done; reloadUnits only clears the loaded flag. The conversion and format functions never
 * look at this state, so the caller passes the units in.
 */
#include "QnUIunits.h"

#include <mutex>

#include "BAtext.h"
#include "QnUIconfig.h"

namespace {

constexpr const char* kUnitsSection = "UNITS";
constexpr const char* kWeightValue = "WEIGHT_UNIT";
constexpr const char* kHeightValue = "HEIGHT_UNIT";

// factor[from][to]: value in `to` = value in `from` x factor.
constexpr double kLbPerKg = 1.0 / 0.45359237;
constexpr double kFtPerM = 1.0 / 0.3048;
// Rows are the source unit and columns the target, both in enum order: 2 kg to pounds is row 0,
// column 2, about 2 x 2.2046 = 4.41.
constexpr double kWeightFactor[kUnitCount][kUnitCount] = {
    {1.0, 1000.0, kLbPerKg},
    {0.001, 1.0, kLbPerKg / 1000.0},
    {0.45359237, 453.59237, 1.0},
};
constexpr double kHeightFactor[kUnitCount][kUnitCount] = {
    {1.0, 100.0, kFtPerM},
    {0.01, 1.0, kFtPerM / 100.0},
    {0.3048, 30.48, 1.0},
};

struct UnitState {
  std::mutex m;
  bool loaded = false;
  int weight = 0;
  int height = 0;
};

UnitState& state() {
  // A function-local static is built on the first call, and the language makes that thread-safe.
  static UnitState s;
  return s;
}

bool valid(int u) { return u >= 0 && u < kUnitCount; }

// The caller must hold s.m. A missing or out-of-range entry leaves 0, and since the flag is
// already set, the store is not asked again until reloadUnits.
void loadLocked(UnitState& s) {
  if (s.loaded) return;
  s.loaded = true;
  s.weight = 0;
  s.height = 0;
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  std::string key = QnUIconfig::SectionKey(QnUIconfig::kProgramKey, kUnitsSection);
  uint32_t v = 0;
  if (reg->ReadDwordInRange(key, kWeightValue, 0, kUnitCount - 1, v)) s.weight = static_cast<int>(v);
  if (reg->ReadDwordInRange(key, kHeightValue, 0, kUnitCount - 1, v)) s.height = static_cast<int>(v);
}

// The member pointer selects weight or height, so both setters share this one path.
bool store(int UnitState::*field, const char* valueName, int unit) {
  if (!valid(unit)) return false;
  UnitState& s = state();
  std::lock_guard<std::mutex> g(s.m);
  // Loads first so that the comparison below is with the stored unit and not the initial 0.
  loadLocked(s);
  if (s.*field == unit) return true;
  s.*field = unit;
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  return reg->WriteDword(QnUIconfig::SectionKey(QnUIconfig::kProgramKey, kUnitsSection), valueName,
                         static_cast<uint32_t>(unit));
}

std::string fixed(double v, int decimals) { return BAformatDouble(v, 'f', decimals); }

}  // namespace

int getWeightUnit() {
  UnitState& s = state();
  std::lock_guard<std::mutex> g(s.m);
  loadLocked(s);
  return s.weight;
}

int getHeightUnit() {
  UnitState& s = state();
  std::lock_guard<std::mutex> g(s.m);
  loadLocked(s);
  return s.height;
}

bool setWeightUnit(int unit) { return store(&UnitState::weight, kWeightValue, unit); }
bool setHeightUnit(int unit) { return store(&UnitState::height, kHeightValue, unit); }

void reloadUnits() {
  UnitState& s = state();
  std::lock_guard<std::mutex> g(s.m);
  s.loaded = false;
}

double convertWeight(int fromUnit, int toUnit, double value) {
  if (!valid(fromUnit) || !valid(toUnit)) return value;
  return value * kWeightFactor[fromUnit][toUnit];
}

double convertHeight(int fromUnit, int toUnit, double value) {
  if (!valid(fromUnit) || !valid(toUnit)) return value;
  return value * kHeightFactor[fromUnit][toUnit];
}

// The limits are exclusive: 20 lb still gets three decimals and 20.5 gets one. Weights of 0.1 or
// less in kilograms or pounds use significant digits, since 0.0004 with three decimals would show
// as zero.
std::string formatWeight(int unit, double value) {
  switch (unit) {
    case WEIGHT_LB:
      if (value > 20) return fixed(value, 1);
      if (value > 0.1) return fixed(value, 3);
      return BAformatDouble(value, 'g', 3);
    case WEIGHT_G:
      if (value > 100) return fixed(value, 0);
      return fixed(value, 1);
    case WEIGHT_KG:
    // An unknown unit is formatted like kilograms.
    default:
      if (value > 10) return fixed(value, 1);
      if (value > 0.1) return fixed(value, 3);
      return BAformatDouble(value, 'g', 3);
  }
}

std::string formatHeight(int unit, double value) {
  switch (unit) {
    case HEIGHT_CM:
      // Exactly 10 cm keeps its decimal, while 172.4 is shown as 172.
      if (value > 10) return fixed(value, 0);
      return fixed(value, 1);
    case HEIGHT_FT:
      return fixed(value, 2);
    case HEIGHT_M:
    default:
      return fixed(value, 2);
  }
}
