// Units of patient weight and height: the user's choice (kept in the configuration store under
// "Software\TAVELIN\QnZV\UNITS"), conversions and display texts.
#pragma once

#include <string>

// Weight units: 0 kilograms, 1 grams, 2 pounds. Height units: 0 metres, 1 centimetres, 2 feet.
enum QnUIweightUnit { WEIGHT_KG = 0, WEIGHT_G = 1, WEIGHT_LB = 2 };
enum QnUIheightUnit { HEIGHT_M = 0, HEIGHT_CM = 1, HEIGHT_FT = 2 };
constexpr int kUnitCount = 3;
// Resource string ids of the unit names, by unit.
constexpr int kWeightUnitNameIds[kUnitCount] = {10045, 10046, 10047};
constexpr int kHeightUnitNameIds[kUnitCount] = {10048, 10049, 10050};

// The current units (0 to 2), read from "WEIGHT_UNIT" / "HEIGHT_UNIT" on first use; 0 when unset or
// out of range.
int getWeightUnit();
int getHeightUnit();
// Make a unit current and store it when it is valid and differs from the current one. False for an
// invalid unit or a failed write.
bool setWeightUnit(int unit);
bool setHeightUnit(int unit);
// Forgets the loaded units, so that the next use reads them again.
void reloadUnits();

// A value converted between units; an invalid unit leaves the value unchanged.
double convertWeight(int fromUnit, int toUnit, double value);
double convertHeight(int fromUnit, int toUnit, double value);

// The display text of a value in a unit (digits only, locale-free, no unit name).
std::string formatWeight(int unit, double value);
std::string formatHeight(int unit, double value);
