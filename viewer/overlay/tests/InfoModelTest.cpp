// The text-info model: lists, blocks and fonts, their stored form and the built-in layouts.
#include <gtest/gtest.h>

#include <cstring>

#include "InfoTestSupport.h"
#include "QnUIappConfig.h"
#include "ZVinfoModel.h"

namespace {

// Saves lists, blocks and fonts to a test store and loads them into fresh objects, checking both
// the raw stored values and what comes back. A list keeps its own values in this key and its
// blocks in the subkeys Block0, Block1 and so on, with NbBlocks giving how many to read. Tests
// also write, change or delete single values by hand to pin down which ones a load insists on. The
// tests after those on the store work in memory, on defaults, list editing, copying and
// evaluation.
const std::string kKey = "Software\\TAVELIN\\QnZV\\TextInfoConfig\\Test\\Image";

class InfoStore : public ttest::StoreFolders {
 protected:
  uint32_t dword(const std::string& key, const char* name) {
    // A failed read is reported with its key and name, and the preset value then makes the
    // caller's comparison fail too instead of passing by chance on 0.
    uint32_t v = 0xDEADBEEF;
    EXPECT_TRUE(reg_->ReadDword(key, name, v)) << key << " " << name;
    return v;
  }
  // A block key as a store written by hand holds it.
  void writeBlock(const std::string& key, const char* name, bool withHotspot = true) {
    // These values are enough for a block to load: there is no type, unit, font or localizer value
    // here. PosX 50000 reads back as 50 percent. Leaving out Hotspot makes the load of the block
    // fail.
    reg_->WriteString(key, "Name", name);
    if (withHotspot) reg_->WriteDword(key, "Hotspot", 3);
    reg_->WriteDword(key, "PosX", 50000);
    reg_->WriteDword(key, "PosY", 10000);
    reg_->WriteDword(key, "Justification", 1);
    reg_->WriteDword(key, "NbLines", 1);
    reg_->WriteString(key, "Line0", "$VarModality$");
  }
};

ZVinfoBlock textBlock(const std::string& name, float x, int32_t unit) {
  ZVinfoBlock b(name, ZV_NE, x, 10, 2, {"a $VarModality$", "b"});
  b.xUnit = unit;
  return b;
}

}  // namespace

// Unit 0 is a percentage stored in thousandths, cut to a whole number: 37.5 becomes 37500, and
// 0.0015 becomes 1.5, is stored as 1 and returns as 0.001. Unit 1 is pixels stored without
// scaling, so 300.7 loses its fraction, and -20 is stored as the DWORD 0xFFFFFFEC and must be read
// back as signed.
TEST_F(InfoStore, PositionsKeepTheirUnits) {
  struct Case {
    float x;
    int32_t unit;
    uint32_t stored;
    float loaded;
  } cases[] = {
      {37.5f, 0, 37500, 37.5f},
      {100, 0, 100000, 100},
      {-20, 1, static_cast<uint32_t>(-20), -20},
      {300.7f, 1, 300, 300},
      {0.0015f, 0, 1, 0.001f},
  };
  for (const Case& c : cases) {
    ZVinfoList* list = new ZVinfoList();
    list->InsertBlock(new ZVinfoBlock(textBlock("B", c.x, c.unit)));
    ASSERT_TRUE(list->Save(*reg_, kKey));
    EXPECT_EQ(dword(kKey + "\\Block0", "PosX"), c.stored) << c.x;
    ZVinfoList* back = new ZVinfoList();
    ASSERT_TRUE(back->Load(*reg_, kKey));
    ASSERT_EQ(back->GetBlockCount(), 1);
    EXPECT_FLOAT_EQ(back->GetBlock(0)->x, c.loaded) << c.x;
    EXPECT_EQ(back->GetBlock(0)->xUnit, c.unit);
    list->Release();
    back->Release();
  }
  // A stored percent above 100000 reads back as 100.
  reg_->WriteDword(kKey + "\\Block0", "PosX", 250000);
  ZVinfoList* back = new ZVinfoList();
  // The block still in the store is that of the last case, whose unit is 0; this is why 250000 is
  // treated as a percentage and limited.
  ASSERT_TRUE(back->Load(*reg_, kKey));
  EXPECT_FLOAT_EQ(back->GetBlock(0)->x, 100);
  back->Release();
}

TEST_F(InfoStore, RoundTripKeepsEveryField) {
  ZVinfoList* list = new ZVinfoList();
  // Both switches are set to 0 because a load without them gives 1, so a value that was not stored
  // would show up below.
  list->enabled = 0;
  list->showOrientations = 0;
  list->marginPercentage = 7;
  ZVinfoBlock* b = new ZVinfoBlock(textBlock("Text", 12.25f, 0));
  // The two axes have separate units: x stays a percentage while y is 15 pixels back from the
  // edge.
  b->yUnit = 1;
  b->y = -15;
  ZVlogFont lf;
  lf.lfHeight = -20;
  lf.lfWeight = 700;
  lf.lfItalic = 1;
  std::strcpy(lf.lfFaceName, "Courier New");
  b->SetFont(lf, 0x00FF00);
  list->InsertBlock(b);
  ZVinfoBlock* loc = new ZVinfoBlock();
  loc->name = "Loc";
  loc->type = ZV_BLOCK_LOCALIZER;
  loc->hotspot = ZV_S;
  ZVlocalizerInfo* info = new ZVlocalizerInfo();
  info->visible = 1;
  info->showBounds = 1;
  info->percentView = 0.25f;
  loc->SetLocalizerInfo(info);
  // The block holds its own reference to the settings, so the creator's reference can go before
  // the list is saved.
  info->Release();
  list->InsertBlock(loc);
  list->InsertBlock(new ZVinfoBlock("Tag", true, ZV_SE, 100, 100, 0, {}));
  ASSERT_TRUE(list->Save(*reg_, kKey));
  EXPECT_EQ(dword(kKey + "\\Block2", "IsTag"), 1u);
  EXPECT_EQ(dword(kKey + "\\Block0", "ShowLocalizer"), 0u);
  // The fraction 0.25 is stored as a whole percentage.
  EXPECT_EQ(dword(kKey + "\\Block1", "LocalizerPercentView"), 25u);
  EXPECT_EQ(dword(kKey, "lfCharSet"), 1u);  // always 1 when written

  ZVinfoList* back = new ZVinfoList();
  ASSERT_TRUE(back->Load(*reg_, kKey));
  EXPECT_EQ(back->enabled, 0);
  EXPECT_EQ(back->showOrientations, 0);
  EXPECT_EQ(back->marginPercentage, 7);
  ASSERT_EQ(back->GetBlockCount(), 3);
  const ZVinfoBlock* t = back->GetBlock(0);
  EXPECT_EQ(t->name, "Text");
  EXPECT_EQ(t->hotspot, ZV_NE);
  EXPECT_EQ(t->justification, 2);
  EXPECT_FLOAT_EQ(t->x, 12.25f);
  EXPECT_FLOAT_EQ(t->y, -15);
  EXPECT_EQ(t->yUnit, 1);
  ASSERT_EQ(t->Lines().size(), 2u);
  EXPECT_EQ(t->Lines()[0].Text(), "a $VarModality$");
  // The literal "a " is not counted as a token; the variable alone is.
  EXPECT_EQ(t->Lines()[0].Tokens().size(), 1u);
  ASSERT_NE(t->GetFont(), nullptr);
  EXPECT_EQ(t->GetFont()->GetColour(), 0x00FF00u);
  EXPECT_STREQ(t->GetFont()->GetLogFont().lfFaceName, "Courier New");
  EXPECT_EQ(t->GetFont()->GetLogFont().lfHeight, -20);
  EXPECT_EQ(t->GetFont()->GetLogFont().lfItalic, 1);
  EXPECT_EQ(t->GetLocalizerInfo(), nullptr);
  const ZVinfoBlock* l = back->GetBlock(1);
  EXPECT_EQ(l->type, ZV_BLOCK_LOCALIZER);
  ASSERT_NE(l->GetLocalizerInfo(), nullptr);
  EXPECT_EQ(l->GetLocalizerInfo()->visible, 1);
  EXPECT_EQ(l->GetLocalizerInfo()->showBounds, 1);
  EXPECT_FLOAT_EQ(l->GetLocalizerInfo()->percentView, 0.25f);
  EXPECT_EQ(l->GetFont(), nullptr);
  EXPECT_EQ(back->GetBlock(2)->type, ZV_BLOCK_TAG);
  list->Release();
  back->Release();
}

// The first save leaves three blocks of three lines with a font; the second has one block, one
// line and no font. Saving must therefore remove surplus block keys, surplus lines and the font
// values, not merely overwrite what the new list has.
TEST_F(InfoStore, SavingOverAnOlderFormLeavesNothingOfIt) {
  ZVinfoList* big = new ZVinfoList();
  for (int i = 0; i < 3; ++i) {
    ZVinfoBlock* b = new ZVinfoBlock(textBlock("B" + std::to_string(i), 5, 0));
    b->AddLine("third");
    ZVlogFont lf;
    std::strcpy(lf.lfFaceName, "Arial");
    b->SetFont(lf, 1);
    big->InsertBlock(b);
  }
  ASSERT_TRUE(big->Save(*reg_, kKey));
  ZVinfoList* small = new ZVinfoList();
  small->InsertBlock(new ZVinfoBlock("Only", ZV_NW, 0, 0, 0, {"one"}));
  ASSERT_TRUE(small->Save(*reg_, kKey));
  EXPECT_FALSE(reg_->KeyExists(kKey + "\\Block1"));
  EXPECT_FALSE(reg_->KeyExists(kKey + "\\Block2"));
  EXPECT_FALSE(reg_->ValueExists(kKey + "\\Block0", "Line1"));
  EXPECT_FALSE(reg_->ValueExists(kKey + "\\Block0", "lfFaceName"));  // the block has no font now
  ZVinfoList* back = new ZVinfoList();
  ASSERT_TRUE(back->Load(*reg_, kKey));
  ASSERT_EQ(back->GetBlockCount(), 1);
  EXPECT_EQ(back->GetBlock(0)->Lines().size(), 1u);
  EXPECT_EQ(back->GetBlock(0)->GetFont(), nullptr);
  big->Release();
  small->Release();
  back->Release();
}

TEST_F(InfoStore, BlocksThatFailToLoadAreDropped) {
  reg_->WriteDword(kKey, "NbBlocks", 3);
  writeBlock(kKey + "\\Block0", "First");
  writeBlock(kKey + "\\Block1", "NoHotspot", false);
  writeBlock(kKey + "\\Block2", "Third");
  ZVinfoList* list = new ZVinfoList();
  // The load succeeds although Block1 fails. The blocks after it move up, so the one stored as
  // Block2 ends at index 1 and the count is 2, not the stored 3.
  ASSERT_TRUE(list->Load(*reg_, kKey));
  ASSERT_EQ(list->GetBlockCount(), 2);
  EXPECT_EQ(list->GetBlock(0)->name, "First");
  EXPECT_EQ(list->GetBlock(1)->name, "Third");
  EXPECT_FLOAT_EQ(list->GetBlock(0)->x, 50);
  EXPECT_EQ(list->enabled, 1);  // missing switches take their defaults
  EXPECT_EQ(list->showOrientations, 1);

  // Each change is applied to a valid block. With NbLines 3 and only Line0 and Line1 present, the
  // whole block is dropped. Localizer values may be missing altogether, but a set lacking the
  // percent view drops the block. A type of 5 is accepted and reads as 0.
  struct Case {
    const char* what;
    std::function<void(QnUIconfig::Registry&, const std::string&)> change;
    bool loads;
    bool localizer;
  } cases[] = {
      {"a missing line", [](QnUIconfig::Registry& r, const std::string& k) { r.WriteDword(k, "NbLines", 3); r.WriteString(k, "Line1", "x"); }, false, false},
      {"localizer without percent view",
       [](QnUIconfig::Registry& r, const std::string& k) {
         r.WriteDword(k, "LocalizerVisible", 1);
         r.WriteDword(k, "ShowLocalizerBounds", 0);
         r.WriteDword(k, "ShowLocalizerFrameNumber", 0);
         r.WriteDword(k, "ShowLocalizerOrientation", 0);
       }, false, false},
      {"localizer complete",
       [](QnUIconfig::Registry& r, const std::string& k) {
         r.WriteDword(k, "LocalizerVisible", 1);
         r.WriteDword(k, "ShowLocalizerBounds", 0);
         r.WriteDword(k, "ShowLocalizerFrameNumber", 0);
         r.WriteDword(k, "ShowLocalizerOrientation", 0);
         r.WriteDword(k, "LocalizerPercentView", 40);
       }, true, true},
      {"no localizer values", [](QnUIconfig::Registry&, const std::string&) {}, true, false},
      {"an empty name", [](QnUIconfig::Registry& r, const std::string& k) { r.WriteString(k, "Name", ""); }, false, false},
      {"out-of-range hotspot and type",
       [](QnUIconfig::Registry& r, const std::string& k) { r.WriteDword(k, "Hotspot", 9); r.WriteDword(k, "Type", 5); }, true, false},
  };
  for (const Case& c : cases) {
    // Starting from an empty key keeps one case's values out of the next. The list object is
    // reused, so the loads also show that earlier blocks are replaced.
    reg_->DeleteKey(kKey);
    reg_->WriteDword(kKey, "NbBlocks", 1);
    writeBlock(kKey + "\\Block0", "Block");
    c.change(*reg_, kKey + "\\Block0");
    ASSERT_TRUE(list->Load(*reg_, kKey)) << c.what;
    ASSERT_EQ(list->GetBlockCount(), c.loads ? 1 : 0) << c.what;
    if (c.loads) {
      EXPECT_EQ(list->GetBlock(0)->GetLocalizerInfo() != nullptr, c.localizer) << c.what;
      EXPECT_EQ(list->GetBlock(0)->type, 0) << c.what;
    }
  }
  // This looks at the block left by the last case of the table, so the case with hotspot 9 has to
  // stay last.
  ASSERT_NE(list->GetBlock(0), nullptr);
  EXPECT_EQ(list->GetBlock(0)->hotspot, ZV_NW);  // 9 is not taken

  // A list key without "NbBlocks", or without values, fails.
  reg_->DeleteValue(kKey, "NbBlocks");
  EXPECT_FALSE(list->Load(*reg_, kKey));
  // The list held one block before this failed load, so a failure empties it rather than keeping
  // the old content.
  EXPECT_EQ(list->GetBlockCount(), 0);
  EXPECT_FALSE(list->Load(*reg_, "Software\\TAVELIN\\QnZV\\TextInfoConfig\\Nothing"));
  list->Release();
}

TEST_F(InfoStore, FontValues) {
  ZVinfoFont* font = new ZVinfoFont();
  ZVlogFont lf;
  lf.lfHeight = -30;
  lf.lfWeight = 600;
  lf.lfCharSet = 77;
  std::strcpy(lf.lfFaceName, "Tahoma");
  font->Set(lf, 0x123456);
  ASSERT_TRUE(font->Save(*reg_, kKey));
  // The font was set with 77, yet 1 is stored; the character set given by the caller does not
  // survive a save.
  EXPECT_EQ(dword(kKey, "lfCharSet"), 1u);
  reg_->DeleteValue(kKey, "lfWeight");
  ZVinfoFont* back = new ZVinfoFont();
  ASSERT_TRUE(back->Load(*reg_, kKey));  // a missing weight keeps the default and loads
  EXPECT_EQ(back->GetLogFont().lfWeight, 400);
  EXPECT_EQ(back->GetLogFont().lfHeight, -30);
  EXPECT_EQ(back->GetLogFont().lfCharSet, 1);
  EXPECT_EQ(back->GetColour(), 0x123456u);
  // A byte member takes the low byte of its DWORD.
  reg_->WriteDword(kKey, "lfItalic", 0x101);
  ASSERT_TRUE(back->Load(*reg_, kKey));
  // 0x101 has the low byte 0x01, so the higher bits are dropped.
  EXPECT_EQ(back->GetLogFont().lfItalic, 1);
  reg_->DeleteValue(kKey, "lfWidth");
  // Unlike the weight, the width is required.
  EXPECT_FALSE(back->Load(*reg_, kKey));

  // With the setting "FontCharacterSet" 128 every loaded or set font takes 128.
  qnzvtest::writeFile(dir_ / "app.ini", "[DISPLAY]\r\nFontCharacterSet=128\r\n");
  ASSERT_TRUE(QnUIappConfig::Instance().Load((dir_ / "app.ini").string()));
  // Saving again restores the lfWidth deleted above; without it the next load would fail.
  font->Save(*reg_, kKey);
  ASSERT_TRUE(back->Load(*reg_, kKey));
  EXPECT_EQ(back->GetLogFont().lfCharSet, 128);
  // lf still asks for 77, and the setting wins over it.
  back->Set(lf, 0);
  EXPECT_EQ(back->GetLogFont().lfCharSet, 128);
  ZVinfoFont* fresh = new ZVinfoFont();
  EXPECT_EQ(fresh->GetLogFont().lfCharSet, 128);
  // The settings object is shared by the whole process, so a value loaded here would otherwise
  // outlast this test.
  QnUIappConfig::Instance().Load((dir_ / "none.ini").string());
  fresh->Release();
  font->Release();
  back->Release();
}

TEST(InfoModel, FontDefaults) {
  ttest::ensureApp();
  for (bool hd : {false, true}) {
    // The switch is global and has to be set before the font is created, since the defaults are
    // taken by the new object. The test puts it back to false at the end for the same reason.
    ZVinfoSetHighDefScreen(hd);
    ZVinfoFont* f = new ZVinfoFont();
    const ZVlogFont& lf = f->GetLogFont();
    EXPECT_EQ(lf.lfHeight, hd ? -16 : -12);
    EXPECT_EQ(lf.lfWeight, hd ? 700 : 400);
    EXPECT_STREQ(lf.lfFaceName, "Tahoma");
    EXPECT_EQ(lf.lfClipPrecision, 2);
    EXPECT_EQ(lf.lfOutPrecision, 1);
    EXPECT_EQ(lf.lfPitchAndFamily, 34);
    EXPECT_EQ(lf.lfQuality, 1);
    EXPECT_EQ(f->GetColour(), 0xFFFFFFu);
    f->Release();
  }
  ZVinfoSetHighDefScreen(false);
}

TEST(InfoModel, ListOperations) {
  ttest::ensureApp();
  ZVinfoList* list = new ZVinfoList();
  // A new list starts with one reference, held by its creator, and both calls return the count
  // after the change.
  EXPECT_EQ(list->AddRef(), 2);
  EXPECT_EQ(list->Release(), 1);
  list->InsertBlock(new ZVinfoBlock("b", ZV_NW, 0, 0, 0, {}));
  list->InsertBlock(new ZVinfoBlock("a", ZV_NW, 0, 0, 0, {}), 0);
  // Without an index a block goes to the end, index 0 puts it first, and an index past the end
  // appends. The order goes from b to a, b and then a, b, c.
  list->InsertBlock(new ZVinfoBlock("c", ZV_NW, 0, 0, 0, {}), 99);
  ASSERT_EQ(list->GetBlockCount(), 3);
  EXPECT_EQ(list->GetBlock(0)->name, "a");
  EXPECT_EQ(list->GetBlock(2)->name, "c");
  EXPECT_EQ(list->GetBlock(3), nullptr);
  EXPECT_EQ(list->GetBlock(-1), nullptr);

  // Copying an enabled list without blocks gives a disabled list.
  ZVinfoList* empty = new ZVinfoList();
  ZVinfoList* copy = new ZVinfoList();
  copy->CopyFrom(*empty);
  EXPECT_EQ(copy->enabled, 0);
  copy->CopyFrom(*list);
  EXPECT_EQ(copy->enabled, 1);
  EXPECT_EQ(copy->GetBlockCount(), 3);
  // The copied list has block objects of its own, so the two lists can be released independently.
  EXPECT_NE(copy->GetBlock(0), list->GetBlock(0));

  // An array whose first element has an empty name leaves the list empty.
  ZVinfoBlock none[2];
  // SetBlocks takes a plain array without a length and stops at the first unnamed element, so this
  // second block is not reached. The three blocks copied before are gone as well.
  none[1].name = "after the end";
  copy->SetBlocks(none);
  EXPECT_EQ(copy->GetBlockCount(), 0);

  copy->SetBlocks(ZVinfoDefaultImageBlocks());
  ASSERT_EQ(copy->GetBlockCount(), 2);
  EXPECT_EQ(copy->GetBlock(0)->name, "Image Information");
  EXPECT_EQ(copy->GetBlock(0)->hotspot, ZV_SW);
  EXPECT_FLOAT_EQ(copy->GetBlock(0)->y, 100);
  EXPECT_EQ(copy->GetBlock(0)->Lines()[1].Text(), "Im $VarImageNumber$/$VarNumberOfImages$");
  EXPECT_EQ(copy->GetBlock(1)->type, ZV_BLOCK_TAG);
  copy->SetBlocks(ZVinfoDefaultWindowBlocks());
  ASSERT_EQ(copy->GetBlockCount(), 1);
  EXPECT_EQ(copy->GetBlock(0)->Lines()[1].Text(), "$IoNstudyDate$");
  copy->SetBlocks(ZVinfoDefaultHeaderBlocks());
  // The header layout has no blocks, and setting it clears the window layout's block.
  EXPECT_EQ(copy->GetBlockCount(), 0);
  list->Release();
  empty->Release();
  copy->Release();
}

TEST(InfoModel, BlockLinesFontsAndEvaluation) {
  ttest::ensureApp();
  ZVinfoBlock b("B", ZV_NW, 0, 0, 0, {"one", "two $VarZoomFactor%.1f$"});
  EXPECT_EQ(b.AddLine("zero", 0), 1);
  // A position of -2 is refused with 0 and the lines stay as they are, while 100 is past the end
  // and appends. The block then has four lines: zero, one, two and end.
  EXPECT_EQ(b.AddLine("bad", -2), 0);
  EXPECT_EQ(b.AddLine("end", 100), 1);
  ttest::TestContext ctx;
  ctx.zoom = 2;
  ZVinfoSource src(&ctx);
  // Lines are joined with a carriage return and line feed between them and none after the last.
  // The zoom of 2 goes through %.1f and gives 2.0.
  EXPECT_EQ(b.Evaluate(src), "zero\r\none\r\ntwo 2.0\r\nend");
  // Copies share the font and the localizer settings, and copy the lines.
  ZVlogFont lf;
  b.SetFont(lf, 5);
  ZVinfoBlock copy(b);
  EXPECT_EQ(copy.GetFont(), b.GetFont());
  copy.AddLine("more");
  // The copy now has five lines while the original keeps its four.
  EXPECT_EQ(b.Lines().size(), 4u);
  b.type = ZV_BLOCK_TAG;
  // The lines are still in the block, but a tag block evaluates to no text.
  EXPECT_EQ(b.Evaluate(src), "");
}
