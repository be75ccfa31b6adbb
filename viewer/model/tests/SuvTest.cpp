// SUV scales on a PET image made from CT_small, unit names and spacing validity.
#include <gtest/gtest.h>

#include <cmath>

#include "ModelTestSupport.h"
#include "QnOriginalImage.h"
#include "ZVimageItem.h"
#include "ZVlutTable.h"
#include "ZVsuv.h"
#include "GPobjectApi.h"

namespace {

TEST(Suv, FormulasAndMissingInputs) {
  // 70 kg, 370 MBq, no decay: 70 000 / 3.7e8.
  EXPECT_NEAR(ZVsuvBodyWeight(1, 3.7e8f, 0, 6586, 70), 1.8919e-4, 1.8919e-7);
  // The scale follows the first argument in proportion: 1000 times 1.8919e-4 is 0.189.
  EXPECT_NEAR(ZVsuvBodyWeight(1000, 3.7e8f, 0, 6586, 70), 0.189, 0.001);
  // After exactly one half life, half of the injected dose is left, so the same activity counts
  // for twice the uptake.
  EXPECT_NEAR(ZVsuvBodyWeight(1, 3.7e8f, 6586, 6586, 70) / ZVsuvBodyWeight(1, 3.7e8f, 0, 6586, 70), 2.0, 1e-5);
  // Female formula: 1.07 * 60 - 148 * 3600 / 27225 = 64.2 - 19.57 = 44.63 kg. The male line below
  // uses 1.1 and 128 instead and gives 62.72 kg.
  EXPECT_NEAR(ZVleanBodyMass(60, 165, "F"), 44.63, 0.01);
  EXPECT_NEAR(ZVleanBodyMass(80, 180, "M"), 1.1 * 80 - 128.0 * 6400 / 32400, 1e-3);
  // Each row spoils one input and leaves the others usable. A dose of zero counts as missing,
  // whereas an elapsed time of zero is valid and only -1 is missing.
  struct Case {
    const char* what;
    float dose;
    int elapsed, halfLife, weight, size;
    const char* sex;
  } missing[] = {{"dose", -1, 0, 6586, 70, 170, "M"},   {"zero dose", 0, 0, 6586, 70, 170, "M"},
                 {"half life", 3.7e8f, 0, -1, 70, 170, "M"}, {"weight", 3.7e8f, 0, 6586, -1, 170, "M"},
                 {"elapsed", 3.7e8f, -1, 6586, 70, 170, "M"}, {"size", 3.7e8f, 0, 6586, 70, -1, "M"},
                 {"sex", 3.7e8f, 0, 6586, 70, 170, ""},    {"other sex", 3.7e8f, 0, 6586, 70, 170, "O"}};
  for (const Case& c : missing) {
    EXPECT_TRUE(std::isnan(ZVsuvLeanBodyMass(1, c.dose, c.elapsed, c.halfLife, c.weight, c.size, c.sex))) << c.what;
    // Body weight SUV uses neither size nor sex, so those three rows must still give a number
    // there while the lean body mass gives NaN.
    const bool bwNeeds = std::string(c.what) != "size" && std::string(c.what) != "sex" && std::string(c.what) != "other sex";
    EXPECT_EQ(std::isnan(ZVsuvBodyWeight(1, c.dose, c.elapsed, c.halfLife, c.weight)), bwNeeds) << c.what;
  }
}

TEST(Suv, PetFixtureFromCtSmall) {
  mtest::ensureApp();
  qnzvtest::TempDir d;
  const std::string pet = (d / "pet.dcm").string();
  // The file is edited in place, and -nb leaves no backup, so the test works on a copy in its
  // temporary directory.
  std::filesystem::copy_file(mtest::pydicom("CT_small.dcm"), pet);
  const std::string out = mtest::sh(
      "dcmodify -nb -m '(0008,0060)=PT' -i '(0010,1030)=70' -i '(0010,1020)=1.65' -i '(0010,0040)=F'"
      " -i '(0008,0032)=100000' -i '(0054,1001)=BQML'"
      " -i '(0054,0016)[0].(0018,1074)=370000000' -i '(0054,0016)[0].(0018,1075)=6586'"
      " -i '(0054,0016)[0].(0018,1072)=100000' '" + pet + "'");
  ZVimageItem* item = ZVimageItem::Open(pet);
  ASSERT_TRUE(item) << out;
  auto* image = new CQnOriginalImage({item});
  item->Release();
  EXPECT_EQ(image->GetModality(), "PT");
  ASSERT_TRUE(image->GetExtraInfos()) << out;
  // No time between injection and acquisition: counted activity, no SUV unit offered.
  EXPECT_EQ(image->GetUnits(), (std::vector<int>{3}));
  ZVmodalityLut* lut = image->GetFrame(0)->GetModalityLut();
  ASSERT_TRUE(lut);
  // The SUV scale contains the modality slope. Dividing by it leaves the factor that the formulas
  // give.
  const float slope = lut->Slope();
  const float bw = ZVgetSuvScale(lut, image, 5);
  // The absolute 2e-7 covers the rounding of the expected value: 1.8919e-4 is written here as
  // 1.89e-4.
  EXPECT_NEAR(bw / slope, 1.89e-4, 1.89e-4 * 0.001 + 2e-7);
  // 74.9 - 26.64 = 48.26 kg, which over 3.7e8 Bq gives about 1.304e-4 for unit 6.
  const double lbm = 1.07 * 70 - 148.0 * 4900 / 27225;  // female, 70 kg, 165 cm
  EXPECT_NEAR(ZVgetSuvScale(lut, image, 6) / slope, lbm * 1000 / 3.7e8, lbm * 1000 / 3.7e8 * 0.001);
  // Unit 2 adds no factor, so the result is the slope itself and can be compared exactly.
  EXPECT_EQ(ZVgetSuvScale(lut, image, 2), slope);
  EXPECT_EQ(ZVgetFrameDisplayScale(image->GetFrame(0), 5), bw);
  image->Release();

  // One half life later the factor doubles, and SUV is offered.
  mtest::sh("dcmodify -nb -m '(0008,0032)=114946' '" + pet + "'");  // 10:00:00 + 6586 s
  // Opened again after the edit, so that the item reads the new acquisition time. The plain float
  // bw from the first image stays valid after that image's release.
  item = ZVimageItem::Open(pet);
  image = new CQnOriginalImage({item});
  item->Release();
  EXPECT_NEAR(ZVgetSuvScale(image->GetFrame(0)->GetModalityLut(), image, 5) / bw, 2.0, 1e-3);
  // With a decay time known, SUV by body weight comes ahead of the counted activity.
  EXPECT_EQ(image->GetUnits(), (std::vector<int>{5, 3}));
  image->Release();
}

TEST(Suv, ColourBarLut) {
  mtest::ensureApp();
  qnzvtest::TempDir d;
  const std::string pet = (d / "pet.dcm").string();
  std::filesystem::copy_file(mtest::pydicom("CT_small.dcm"), pet);
  // Rescale slope 1 and intercept 0 make stored values equal modality values, so the bar's entries
  // depend on the SUV scale alone.
  mtest::sh("dcmodify -nb -m '(0008,0060)=PT' -i '(0010,1030)=70' -m '(0028,1052)=0' -m '(0028,1053)=1'"
            " -i '(0008,0032)=100000' -i '(0054,1001)=BQML' -i '(0054,0016)[0].(0018,1074)=7000000'"
            " -i '(0054,0016)[0].(0018,1075)=6586' -i '(0054,0016)[0].(0018,1072)=100000' '" + pet + "'");
  ZVimageItem* item = ZVimageItem::Open(pet);
  ASSERT_TRUE(item);
  auto* image = new CQnOriginalImage({item});
  item->Release();
  ZVmodalityLut* lut = image->GetFrame(0)->GetModalityLut();
  // Scale 70 000 / 7e6 = 0.01: with the default maximum of 20, steps of 200.
  ASSERT_NEAR(ZVgetSuvScale(lut, image, 5), 0.01, 1e-6);
  GPobject* bar = lut->GetSuvColorbarLut(image, 5);
  ASSERT_TRUE(bar);
  EXPECT_EQ(lut->GetSuvColorbarLut(image, 5), bar);  // built once
  const auto* e = static_cast<const int16_t*>(GPgetData(bar));
  // Ten steps of 2 SUV, each written as a pair: k = 1 reads e[0] and e[1], both 200, and k = 10
  // reads e[18] and e[19], both 2000.
  for (int k = 1; k <= 10; ++k) {
    EXPECT_NEAR(e[2 * k - 2], 200 * k, 1) << k;
    EXPECT_EQ(e[2 * k - 1], e[2 * k - 2]);
  }
  image->Release();
  // An image without PET information has no SUV scale: no bar.
  item = ZVimageItem::Open(mtest::pydicom("CT_small.dcm"));
  image = new CQnOriginalImage({item});
  item->Release();
  EXPECT_TRUE(std::isnan(ZVgetSuvScale(image->GetFrame(0)->GetModalityLut(), image, 5)));
  EXPECT_EQ(image->GetFrame(0)->GetModalityLut()->GetSuvColorbarLut(image, 5), nullptr);
  image->Release();
}

TEST(Suv, UnitNamesAndSpacingValidity) {
  // Starts at -1 so that the checks for 0 and 1 show that the call wrote the flag.
  int none = -1;
  EXPECT_EQ(ZVgetUnitNameId(5, &none), 6632);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(ZVgetUnitNameId(6, &none), 6642);
  EXPECT_EQ(ZVgetUnitNameId(9, &none), 6634);
  EXPECT_EQ(none, 1);
  // Both the size and the ratio of the spacings matter: 0.001 by 2 fails though neither is zero,
  // while 1e6 by 1e6 passes. Zero and NaN are invalid.
  struct Case {
    double a, b;
    int valid;
  } cases[] = {{0.5, 0.5, 1}, {0.5, 0.25, 1}, {0, 1, 0}, {1, 2000000, 0}, {0.001, 2, 0}, {NAN, 1, 0}, {1e6, 1e6, 1}};
  for (const Case& c : cases) EXPECT_EQ(ZVpixelSpacingIsValid(c.a, c.b), c.valid) << c.a << " " << c.b;
}

}  // namespace
