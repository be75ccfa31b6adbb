/*
 * Checks the unit helpers in three parts: conversion between weight and height units, the text
 * shown for a value, and the chosen units, which are kept in memory and stored in the registry.
 * The first two parts are plain functions of their arguments; the third needs the fixture's
 * folders and explicit reloads, because the loaded units do not follow the store.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ConfigFixture.h"
#include "QnUIunits.h"

using namespace QnUIconfig;

TEST(Units, ConversionsGoBothWays) {
  EXPECT_DOUBLE_EQ(convertWeight(WEIGHT_KG, WEIGHT_G, 70), 70000);
  EXPECT_NEAR(convertWeight(WEIGHT_KG, WEIGHT_LB, 70), 154.3236, 1e-4);
  EXPECT_NEAR(convertWeight(WEIGHT_LB, WEIGHT_KG, 1), 0.45359237, 1e-12);
  EXPECT_NEAR(convertWeight(WEIGHT_G, WEIGHT_LB, 453.59237), 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(convertHeight(HEIGHT_M, HEIGHT_CM, 1.8), 180);
  EXPECT_NEAR(convertHeight(HEIGHT_FT, HEIGHT_CM, 6), 182.88, 1e-9);
  EXPECT_NEAR(convertHeight(HEIGHT_CM, HEIGHT_FT, 30.48), 1.0, 1e-12);
  // Covers each ordered pair, including a unit with itself, so a wrong factor in one direction
  // shows even where no fixed figure is listed above.
  for (int a = 0; a < kUnitCount; ++a)
    for (int b = 0; b < kUnitCount; ++b) {
      EXPECT_NEAR(convertWeight(b, a, convertWeight(a, b, 12.5)), 12.5, 1e-9);
      EXPECT_NEAR(convertHeight(b, a, convertHeight(a, b, 1.75)), 1.75, 1e-9);
    }
  // A unit index outside the table, below or above, returns the number unconverted and reports no
  // error.
  EXPECT_EQ(convertWeight(-1, 0, 5), 5);
  EXPECT_EQ(convertHeight(0, 3, 5), 5);
}

// The number of decimals depends on both unit and size: 10 kg shows three, 70.25 kg only one. That
// 70.25 lies exactly halfway and must come out as 70.2, not 70.3.
TEST(Units, DisplayTexts) {
  struct Case {
    int unit;
    double value;
    const char* text;
  } weights[] = {{WEIGHT_KG, 70.25, "70.2"}, {WEIGHT_KG, 10.0, "10.000"}, {WEIGHT_KG, 0.5, "0.500"},
                 {WEIGHT_KG, 0.05, "0.05"},  {WEIGHT_LB, 154.32, "154.3"}, {WEIGHT_LB, 20.0, "20.000"},
                 {WEIGHT_LB, 1.25, "1.250"}, {WEIGHT_G, 3500, "3500"},     {WEIGHT_G, 12.34, "12.3"}};
  for (const auto& c : weights) EXPECT_EQ(formatWeight(c.unit, c.value), c.text) << c.unit << " " << c.value;
  EXPECT_EQ(formatHeight(HEIGHT_M, 1.754), "1.75");
  EXPECT_EQ(formatHeight(HEIGHT_CM, 175.4), "175");
  EXPECT_EQ(formatHeight(HEIGHT_FT, 5.75), "5.75");
}

TEST_F(ConfigFolders, UnitsAreLoadedOnceAndStoredWhenChanged) {
  {
    RegistryRef r(Factory::Instance().GetRegistry());
    ASSERT_TRUE(r->WriteDword(SectionKey(kProgramKey, "UNITS"), "WEIGHT_UNIT", 2));
    ASSERT_TRUE(r->WriteDword(SectionKey(kProgramKey, "UNITS"), "HEIGHT_UNIT", 7));  // out of range
  }
  reloadUnits();
  // The valid 2 is taken over, while the stored 7 is ignored and gives unit 0.
  EXPECT_EQ(getWeightUnit(), 2);
  EXPECT_EQ(getHeightUnit(), 0);
  // A refused unit leaves the current one in place. An accepted one is also written to the
  // registry, as the reads below confirm.
  EXPECT_FALSE(setWeightUnit(3));
  EXPECT_EQ(getWeightUnit(), 2);
  EXPECT_TRUE(setHeightUnit(1));
  EXPECT_TRUE(setWeightUnit(0));
  RegistryRef r(Factory::Instance().GetRegistry());
  uint32_t d = 9;
  ASSERT_TRUE(r->ReadDword(SectionKey(kProgramKey, "UNITS"), "HEIGHT_UNIT", d));
  EXPECT_EQ(d, 1u);
  ASSERT_TRUE(r->ReadDword(SectionKey(kProgramKey, "UNITS"), "WEIGHT_UNIT", d));
  EXPECT_EQ(d, 0u);
  // Once loaded, a change behind its back is not seen until reloaded.
  ASSERT_TRUE(r->WriteDword(SectionKey(kProgramKey, "UNITS"), "WEIGHT_UNIT", 1));
  EXPECT_EQ(getWeightUnit(), 0);
  reloadUnits();
  EXPECT_EQ(getWeightUnit(), 1);
  reloadUnits();
}
