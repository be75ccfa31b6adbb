// Predefined configurations: the reader of "image_infos.xml", building display configurations, the
// store's overrides, the process-wide configuration lists and the chooser dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "ToolsTestSupport.h"
#include "ZVdisplayTextInfos.h"
#include "ZVinfoPredef.h"
#include "ZVinfoPredefDlg.h"

namespace {

// Fixture that points the process-wide ZVinfoPredef reader at a Screen list owned by the test. XML
// goes in through load(), the built configurations come back through list_ and lineTexts(), and
// the parsed form is read from ZVinfoPredef::Instance(). The reader is shared by all tests, so a
// test that constructs further lists sets list_ again before it ends.
class Predef : public ttest::StoreFolders {
 protected:
  // The base set-up comes first because a CZVdisplayTextInfosList reads its stored configurations
  // while it is constructed.
  void SetUp() override {
    StoreFolders::SetUp();
    list_ = new CZVdisplayTextInfosList(CZVdisplayTextInfosList::Screen);
    ZVinfoPredef::Instance().SetDisplayList(list_);
  }
  // The reader lets go of the list before the fixture gives up its reference, so the singleton
  // never points at a list that has gone.
  void TearDown() override {
    ZVinfoPredef::Instance().SetDisplayList(nullptr);
    list_->Release();
    StoreFolders::TearDown();
  }
  // Returns what LoadFile returns: 1 when the whole file parsed, 0 when it is malformed. Each call
  // overwrites the same infos.xml.
  int load(const std::string& xml) {
    qnzvtest::writeFile(dir_ / "infos.xml", xml);
    return ZVinfoPredef::Instance().LoadFile((dir_ / "infos.xml").string());
  }
  // Gives the line texts as they stand in the built block, with tokens still unevaluated. A
  // `which` of 1 selects the image area. A missing configuration or block is recorded as a failure
  // and yields an empty vector.
  std::vector<std::string> lineTexts(const std::string& config, int which, int block) {
    std::vector<std::string> out;
    ZVdisplayTextInfos* c = list_->Find(config);
    EXPECT_NE(c, nullptr) << config;
    if (!c) return out;
    const ZVinfoBlock* b = c->GetList(which)->GetBlock(block);
    EXPECT_NE(b, nullptr);
    if (!b) return out;
    for (const auto& l : b->Lines()) out.push_back(l.Text());
    return out;
  }
  CZVdisplayTextInfosList* list_ = nullptr;
};

// Each line is one case: "b" is declared twice with different select values, "zz" is declared
// nowhere, three lines vary the blank attribute, and the last line holds nothing but a token of
// the unselected "b".
const char* kElements = R"(<infos>
<config>
  <name>E</name>
  <elt id="a">A</elt>
  <elt id="b" select="0">B</elt>
  <elt id="b">B again</elt>
  <image>
    <block>
      <name>Only</name>
      <line><token id="a">[a]</token><token id="b">[b]</token><token id="zz">[no element]</token><token>[none]</token></line>
      <line blank="1"><token>one</token></line>
      <line blank="0"><token>zero</token></line>
      <line blank="yes"><token>yes</token></line>
      <line><token id="b">[b]</token></line>
    </block>
  </image>
</config>
</infos>)";

}  // namespace

TEST_F(Predef, TheShippedFileParsesAndEveryTokenIsOne) {
  ASSERT_EQ(ZVinfoPredef::Instance().LoadFile((qnzvtest::sourceDir() / "data/image_infos.xml").string()), 1);
  const auto& configs = ZVinfoPredef::Instance().Configs();
  ASSERT_GE(configs.size(), 2u);
  EXPECT_EQ(configs[0]->name, "Standard");
  int tokens = 0;
  for (const auto& c : configs) {
    EXPECT_NE(list_->Find(c->name), nullptr) << c->name;
    EXPECT_TRUE(list_->Find(c->name)->IsPredefined());
    // A configuration may lack either area, in which case its pointer is null.
    for (const auto* area : {c->window.get(), c->image.get()}) {
      if (!area) continue;
      for (const auto& b : area->blocks)
        for (const auto& l : b.lines)
          for (const auto& t : l.tokens) {
            ZVinfoLine line;
            ASSERT_TRUE(line.Parse(t.text));
            // Parse also succeeds on a line with a mistyped token, which then stays in the literal
            // text together with its dollar signs. Finding no '$' in the literals is therefore
            // what proves that every token was recognised.
            for (const auto& lit : line.Literals()) EXPECT_EQ(lit.find('$'), std::string::npos) << t.text;
            tokens += static_cast<int>(line.Tokens().size());
            // Every element a token names exists.
            if (!t.elementId.empty()) {
              bool found = false;
              for (const auto& e : c->elements) found = found || e.id == t.elementId;
              EXPECT_TRUE(found) << t.elementId;
            }
          }
    }
  }
  // Without a lower bound the loops above would also pass on configurations that hold no lines at
  // all.
  EXPECT_GT(tokens, 20);
  const ZVinfoPredef::Config* standard = ZVinfoPredef::Instance().Find("Standard");
  ASSERT_NE(standard, nullptr);
  for (int32_t type : {ZV_BLOCK_TAG, ZV_BLOCK_CALLIPER, ZV_BLOCK_LOCALIZER, ZV_BLOCK_OWNERDRAWN})
    EXPECT_TRUE(standard->HasBlockOfType(type)) << type;
}

TEST_F(Predef, ElementsBlankLinesAndNames) {
  ASSERT_EQ(load(kElements), 1);
  // The first element of an id decides; a token of an unknown id or of none is always shown.
  EXPECT_EQ(lineTexts("E", 1, 0), (std::vector<std::string>{"[a][no element][none]", "one", "", "", ""}));
  ZVinfoPredef::Config* c = ZVinfoPredef::Instance().Find("E");
  ASSERT_NE(c, nullptr);
  // The repeated id is kept as a third element and not merged, so index 1 is the first "b", the
  // one with select="0".
  EXPECT_EQ(c->elements.size(), 3u);
  EXPECT_EQ(c->elements[1].label, "B");
  c->elements[1].selected = 1;
  ZVinfoPredef::Instance().Replace(*c);
  EXPECT_EQ(lineTexts("E", 1, 0)[0], "[a][b][no element][none]");
  EXPECT_EQ(lineTexts("E", 1, 0)[4], "[b]");
}

// S and T give the same attributes different spellings and orders. Block types, hotspots and units
// match in either case ("TAG", "C", "Pixel"). Of the switch values used here, only "0" turns a
// block type off; "no" and "yes" leave it on.
TEST_F(Predef, SwitchesAndBlockAttributes) {
  ASSERT_EQ(load(R"(<infos>
<config showcalliper="no" showlocalizer="0" showorientation="0">
  <name>S</name>
  <image>
    <font facename="A very long face name that goes past thirty-one characters" height="-20" red="1" green="2" blue="3"/>
    <block type="calliper" hotspot="s" xpos="30" ypos="40" yunit="pixel"/>
    <block type="Localizer" showLocalizer="1"/>
    <block hotspot="nowhere" xpos="12.5abc" ypos="x" justification="r" xunit="Pixel"><line><token>t</token></line></block>
    <block showLocalizer="1" type="localizer" hotspot="C"/>
    <block type="TAG" hotspot="se"/>
  </image>
</config>
<config showcalliper="0" showlocalizer="yes">
  <name>T</name>
  <image>
    <block type="calliper"/>
    <block type="localizer" showLocalizer="1" showLocalizerPercentView="45" showLocalizerBounds="1"/>
    <block type="localizer"><font height="-9"/></block>
  </image>
</config>
</infos>)"),
            1);
  ZVdisplayTextInfos* s = list_->Find("S");
  ASSERT_NE(s, nullptr);
  ZVinfoList* img = s->GetList(1);
  EXPECT_EQ(img->showOrientations, 0);
  EXPECT_EQ(img->GetFont().GetLogFont().lfHeight, -20);
  // A LOGFONT face name has room for 32 characters including the terminator, so the first 31 are
  // kept.
  EXPECT_EQ(std::string(img->GetFont().GetLogFont().lfFaceName), std::string("A very long face name that goes past").substr(0, 31));
  // The colour holds red in the lowest byte: 1 + (2 << 8) + (3 << 16) = 0x030201.
  EXPECT_EQ(img->GetFont().GetColour(), 0x030201u);
  // "no" leaves the calliper on; the localizers are off, so the unnamed blocks count only the kept ones.
  ASSERT_EQ(img->GetBlockCount(), 3);
  EXPECT_EQ(img->GetBlock(0)->type, ZV_BLOCK_CALLIPER);
  EXPECT_EQ(img->GetBlock(0)->hotspot, ZV_S);
  EXPECT_EQ(img->GetBlock(0)->yUnit, 1);
  EXPECT_EQ(img->GetBlock(0)->name, "Block#0");
  const ZVinfoBlock* text = img->GetBlock(1);
  // This block is third in the file but second among those kept, so its default name carries the
  // number 1.
  EXPECT_EQ(text->name, "Block#1");
  // An unknown hotspot name falls back to the top left corner.
  EXPECT_EQ(text->hotspot, ZV_NW);
  // A position is read up to the first character that is not part of a number: "12.5abc" gives
  // 12.5, and "x" gives 0.
  EXPECT_FLOAT_EQ(text->x, 12.5f);
  EXPECT_FLOAT_EQ(text->y, 0);
  EXPECT_EQ(text->justification, 2);
  EXPECT_EQ(text->xUnit, 1);
  EXPECT_EQ(img->GetBlock(2)->type, ZV_BLOCK_TAG);
  EXPECT_EQ(img->GetBlock(2)->hotspot, ZV_SE);

  ZVdisplayTextInfos* t = list_->Find("T");
  ASSERT_NE(t, nullptr);
  ZVinfoList* timg = t->GetList(1);
  ASSERT_EQ(timg->GetBlockCount(), 2);  // calliper off
  // With the calliper gone, the first localizer moves to index 0. Its type comes before the other
  // attributes, so they find settings to fill in, and the percentage is stored as a fraction: 45
  // becomes 0.45.
  const ZVlocalizerInfo* l = timg->GetBlock(0)->GetLocalizerInfo();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->visible, 1);
  EXPECT_EQ(l->showBounds, 1);
  EXPECT_FLOAT_EQ(l->percentView, 0.45f);
  ASSERT_NE(timg->GetBlock(1)->GetFont(), nullptr);
  EXPECT_EQ(timg->GetBlock(1)->GetFont()->GetLogFont().lfHeight, -9);
  // A localizer block has settings even when no attribute asks for them, and they start out
  // invisible.
  EXPECT_EQ(timg->GetBlock(1)->GetLocalizerInfo()->visible, 0);

  // showLocalizer before type finds no settings yet: the localizer stays invisible.
  ZVinfoPredef::Config* sc = ZVinfoPredef::Instance().Find("S");
  ASSERT_NE(sc, nullptr);
  // The reader's configuration keeps all five blocks, including those left out of the display
  // list, so indices 1 and 3 are positions in the file. Both blocks ask for showLocalizer="1";
  // only the order of the attributes differs.
  ASSERT_TRUE(sc->image->blocks[1].localizer);
  EXPECT_EQ(sc->image->blocks[1].localizer->visible, 1);
  ASSERT_TRUE(sc->image->blocks[3].localizer);
  EXPECT_EQ(sc->image->blocks[3].localizer->visible, 0);
}

// The second configuration closes while its image element is still open, so the parse fails after
// "Good" has been read completely. The display list must stay as it was, since configurations are
// handed to it only when the whole file is well formed.
TEST_F(Predef, AMalformedFileReachesNothing) {
  const int before = list_->GetCount();
  EXPECT_EQ(load("<infos><config><name>Good</name></config><config><name>Bad</name><image></config></infos>"), 0);
  EXPECT_EQ(list_->GetCount(), before);
  EXPECT_EQ(list_->Find("Good"), nullptr);
  // The configuration that ended before the error stays in the reader's list.
  EXPECT_NE(ZVinfoPredef::Instance().Find("Good"), nullptr);
  // Without a display list nothing loads; a missing file is no failure.
  ZVinfoPredef::Instance().SetDisplayList(nullptr);
  EXPECT_EQ(ZVinfoPredef::Instance().Load(), 0);
  ZVinfoPredef::Instance().SetDisplayList(list_);
  EXPECT_EQ(ZVinfoPredef::Instance().Load(), 1);
  // Loading starts from an empty list of configurations: "Good", left over from the failed load,
  // is gone even though there was no file to read.
  EXPECT_TRUE(ZVinfoPredef::Instance().Configs().empty());
}

// The store values are written before load() because overrides are applied while the file is
// loaded. They reverse the file's choices: "a" goes off and "b" goes on, so the first line loses
// [a] and gains [b].
TEST_F(Predef, OverridesFromTheStore) {
  const std::string key = "Software\\TAVELIN\\QnZV\\TextInfoPreDefCfg\\E";
  reg_->WriteDword(key, "ShowOrientations", 0);
  reg_->WriteDword(key + "\\Element", "a", 0);
  reg_->WriteDword(key + "\\Element", "b", 1);
  ASSERT_EQ(load(kElements), 1);
  EXPECT_EQ(lineTexts("E", 1, 0)[0], "[b][no element][none]");
  EXPECT_EQ(list_->Find("E")->GetList(1)->showOrientations, 0);
  ZVinfoPredef::Config* c = ZVinfoPredef::Instance().Find("E");
  c->elements[0].selected = 1;
  c->showCalliper = 0;
  // Replace also writes the configuration's switches and element states back to the store, which
  // the reads below confirm.
  ZVinfoPredef::Instance().Replace(*c);
  // The start value 9 is neither 0 nor 1, so a read that delivers nothing cannot pass for a stored
  // switch.
  uint32_t v = 9;
  ASSERT_TRUE(reg_->ReadDword(key, "ShowCalliper", v));
  EXPECT_EQ(v, 0u);
  ASSERT_TRUE(reg_->ReadDword(key + "\\Element", "a", v));
  EXPECT_EQ(v, 1u);
  // "gone" is not an element of the configuration. Saving must remove it, so the Element key ends
  // up holding the present elements only.
  reg_->WriteDword(key + "\\Element", "gone", 1);
  ZVinfoPredef::SaveOverrides(*c);
  EXPECT_FALSE(reg_->ValueExists(key + "\\Element", "gone"));
}

TEST_F(Predef, AStoredConfigurationHidesThePredefinedOne) {
  // A configuration of the same name in the store comes first and keeps its place.
  ZVinfoList* image = new ZVinfoList();
  image->InsertBlock(new ZVinfoBlock("Mine", ZV_NW, 0, 0, 0, {"mine"}));
  ASSERT_TRUE(image->Save(*reg_, "Software\\TAVELIN\\QnZV\\TextInfoConfig\\E\\Image"));
  image->Release();
  qnzvtest::writeFile(etc() / "image_infos.xml", kElements);
  // The store entry and the XML file are both in place before this list is constructed, so a
  // configuration named "E" is available from two sources.
  CZVdisplayTextInfosList* screen = new CZVdisplayTextInfosList(CZVdisplayTextInfosList::Screen);
  int named = 0;
  // Counting by name shows a duplicate, which Find could not, as it returns a single entry.
  for (int i = 0; i < screen->GetCount(); ++i) named += screen->GetAt(i)->GetName() == "E";
  EXPECT_EQ(named, 1);
  ZVdisplayTextInfos* e = screen->Find("E");
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->IsPredefined());
  EXPECT_EQ(e->GetList(1)->GetBlock(0)->name, "Mine");
  // The dialog cannot edit it.
  CZVinfoPredefDlg dlg(nullptr, e);
  // DoModal blocks in its own event loop. The timer is queued beforehand and fires inside that
  // loop, and without it nothing would close the dialog and the test would hang.
  QTimer::singleShot(0, &dlg, [&] { dlg.EndDialog(2); });
  dlg.DoModal();
  EXPECT_FALSE(dlg.IsFilled());
  // The reader is given the fixture's list before the local one is released, so it cannot keep a
  // pointer to the local one.
  ZVinfoPredef::Instance().SetDisplayList(list_);
  screen->Release();
}

// Saving makes the store mirror the list, and constructing a list reads the store back. A new
// configuration comes with default blocks: "Study Information" leads list 0, and list 1 has two
// blocks, the second of them a tag block.
TEST_F(Predef, ConfigurationListsSaveAndLoad) {
  CZVdisplayTextInfosList* screen = new CZVdisplayTextInfosList(CZVdisplayTextInfosList::Screen);
  ZVdisplayTextInfos* user = screen->FindOrCreate("User");
  EXPECT_EQ(screen->FindOrCreate("User"), user);
  EXPECT_EQ(user->GetList(0)->GetBlock(0)->name, "Study Information");
  EXPECT_EQ(user->GetList(1)->GetBlockCount(), 2);
  ZVdisplayTextInfos* other = screen->FindOrCreate("Other");
  ASSERT_TRUE(screen->Save(*reg_));
  screen->Remove("Other");
  (void)other;
  // The first save put "Other" into the store. Saving again after the removal must delete its key,
  // or the configuration would return with the next list constructed.
  ASSERT_TRUE(screen->Save(*reg_));
  EXPECT_FALSE(reg_->KeyExists("Software\\TAVELIN\\QnZV\\TextInfoConfig\\Other"));
  CZVdisplayTextInfosList* back = new CZVdisplayTextInfosList(CZVdisplayTextInfosList::Screen);
  ASSERT_EQ(back->GetCount(), 1);
  EXPECT_EQ(back->GetAt(0)->GetName(), "User");
  EXPECT_EQ(back->GetAt(0)->GetList(1)->GetBlock(1)->type, ZV_BLOCK_TAG);
  // Printer configurations without a stored footer get an empty one.
  ZVinfoList* header = new ZVinfoList();
  header->InsertBlock(new ZVinfoBlock("H", ZV_N, 50, 0, 1, {"$VarTodayDate$"}));
  header->marginPercentage = 5;
  ASSERT_TRUE(header->Save(*reg_, "Software\\TAVELIN\\QnZV\\PrinterConfig\\Page\\Header"));
  header->Release();
  CZVdisplayTextInfosList* printer = new CZVdisplayTextInfosList(CZVdisplayTextInfosList::Printer);
  ASSERT_NE(printer->Find("Page"), nullptr);
  // For a printer configuration list 0 is the header and list 1 the footer.
  EXPECT_EQ(printer->Find("Page")->GetList(0)->marginPercentage, 5);
  EXPECT_EQ(printer->Find("Page")->GetList(1)->GetBlockCount(), 0);
  ZVinfoPredef::Instance().SetDisplayList(list_);
  for (auto* l : {screen, back, printer}) l->Release();
}

TEST_F(Predef, ProcessWideInstances) {
  CZVdisplayTextInfosList* a = CZVdisplayTextInfosList::GetInstance();
  EXPECT_EQ(CZVdisplayTextInfosList::GetInstance(), a);
  EXPECT_EQ(a->GetKind(), CZVdisplayTextInfosList::Screen);
  EXPECT_EQ(CZVdisplayTextInfosList::GetPrinterInstance()->GetKind(), CZVdisplayTextInfosList::Printer);
  // From here on the pointer in `a` must not be used. The reader is then pointed at the fixture's
  // list for the tear-down.
  CZVdisplayTextInfosList::ReleaseInstances();
  ZVinfoPredef::Instance().SetDisplayList(list_);
}

// Follows one edit through the whole chain: load, change the ticks in the dialog, accept, then
// find the new choice in the hook, the rebuilt display list and the store.
TEST_F(Predef, ChooserDialog) {
  ASSERT_EQ(load(R"(<infos><config><name>D</name>
    <elt id="a">Alpha</elt><elt id="b" select="0">Beta</elt><elt id="c">Gamma</elt>
    <image>
      <block><line><token id="a">A</token><token id="b">B</token><token id="c">C</token></line></block>
      <block type="calliper"/>
    </image></config></infos>)"),
            1);
  ZVdisplayTextInfos* d = list_->Find("D");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(lineTexts("D", 1, 0)[0], "AC");
  int hint = 0;
  CZVinfoPredefDlg::SetUpdateViewsHook([&](int h) { hint = h; });
  CZVinfoPredefDlg dlg(nullptr, d);
  // The body runs inside DoModal's event loop, while the dialog is open. It captures locals by
  // reference, which works because DoModal returns before they go out of scope.
  QTimer::singleShot(0, &dlg, [&] {
    EXPECT_TRUE(dlg.IsFilled());
    EXPECT_TRUE(dlg.windowTitle().endsWith(QStringLiteral("  D")));
    // There is one entry per element in file order, so index 1 is Beta, unticked because of its
    // select="0".
    EXPECT_EQ(dlg.GetCount(6500), 3);
    EXPECT_EQ(dlg.GetCheck(6500, 1), 0);
    // isVisibleTo asks whether the control would show along with the dialog, so the answer does
    // not depend on the dialog being on screen.
    EXPECT_TRUE(dlg.GetDlgItem(6509)->isVisibleTo(&dlg));   // there is a calliper block
    EXPECT_FALSE(dlg.GetDlgItem(6697)->isVisibleTo(&dlg));  // and no localizer block
    // Only the ticked: Beta goes aside; unticking brings it back unticked.
    dlg.item<QCheckBox>(6506)->click();
    EXPECT_EQ(dlg.GetCount(6500), 2);
    dlg.item<QCheckBox>(6506)->click();
    EXPECT_EQ(dlg.GetCount(6500), 3);
    dlg.item<QPushButton>(6513)->click();  // check all
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dlg.GetCheck(6500, i), 1);
    dlg.SetCheck(6500, 0, 0);  // Alpha off
    dlg.CheckDlgButton(6509, 0);
    // Accepts the dialog; DoModal then returns 1.
    dlg.item<QPushButton>(1)->click();
  });
  EXPECT_EQ(dlg.DoModal(), 1);
  EXPECT_EQ(hint, 3);
  // "Check all" ticked Beta and Alpha was unticked afterwards, so "AC" has become "BC".
  EXPECT_EQ(lineTexts("D", 1, 0)[0], "BC");
  EXPECT_EQ(list_->Find("D")->GetList(1)->GetBlockCount(), 1);  // calliper switched off
  uint32_t v = 9;
  ASSERT_TRUE(reg_->ReadDword("Software\\TAVELIN\\QnZV\\TextInfoPreDefCfg\\D\\Element", "a", v));
  EXPECT_EQ(v, 0u);
  // The hook holds a reference to the local `hint`, so it is cleared before the test returns.
  CZVinfoPredefDlg::SetUpdateViewsHook(nullptr);
}
