// Document formats: the built-in and user formats, their extensions, and the lookups by name and by
// extension.
#include <gtest/gtest.h>

#include "QnUIappConfig.h"
#include "RPtestUtil.h"

using rptest::ManagerTest;

TEST(ReportFormats, ExtensionsAreSplitAtBlanksAndCutAfterSixteen) {
  struct Case {
    const char* text;
    std::vector<std::string> want;
    bool more;
  } cases[] = {
      {" ps   eps ", {"ps", "eps"}, false},
      {"txt", {"txt"}, false},
      {"", {}, false},
      {"   ", {}, false},
      {"a b c d e f g h i j k l m n o p", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"}, false},
      {"a b c d e f g h i j k l m n o p q", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"}, true},
  };
  for (const Case& c : cases) {
    bool more = false;
    EXPECT_EQ(RPsplitExtensions(c.text, &more), c.want) << c.text;
    EXPECT_EQ(more, c.more) << c.text;
    RPdocumentFormat f("X", c.text, "");
    EXPECT_EQ(f.GetExtensionCount(), static_cast<int>(c.want.size()));
    EXPECT_EQ(f.GetExtensionsText(), c.text);
    EXPECT_EQ(f.GetExtension(f.GetExtensionCount()), nullptr);
  }
}

TEST_F(ManagerTest, FormatsByNameAndByExtension) {
  RPconfig* cfg = manager_->GetConfig();
  EXPECT_EQ(cfg->CountFormats(), 9);  // slots 0 to 7 and DEFAULT
  struct ByName {
    const char* name;
    int slot;
  } names[] = {{"vi", 0}, {"VI", 0}, {" ascii ", 0}, {"pdf", 2}, {"MSWord", 5}, {"WAVE", 7}, {"nothing", 18}, {"", 18}, {"DEFAULT", 18}};
  for (const ByName& n : names) EXPECT_EQ(manager_->FormatIndexOfName(n.name), n.slot) << n.name;
  struct ByExt {
    const char* ext;
    int slot;
  } exts[] = {{"EPS", 1}, {"ps", 1}, {"txt", 0}, {"doc", 5}, {"xyz", 19}, {"", 19}};
  for (const ByExt& e : exts) EXPECT_EQ(cfg->FormatIndexOfExtension(e.ext), e.slot) << e.ext;
  EXPECT_STREQ(manager_->FormatName(1), "POSTSCRIPT");
  EXPECT_EQ(manager_->FormatName(8), nullptr);
  EXPECT_EQ(manager_->FirstExtension(1), "ps");
  EXPECT_EQ(cfg->ListPosition(18), 8);
  EXPECT_EQ(cfg->ListPosition(20), -1);
  EXPECT_EQ(cfg->SlotAtPosition(8), 18);
  EXPECT_EQ(cfg->SlotAtPosition(30), 19);
}

TEST_F(ManagerTest, KindAndStatusCodesAndTexts) {
  EXPECT_EQ(manager_->KindText("AMENDMENT"), QnResString(11016));
  EXPECT_EQ(manager_->KindText("other"), QnResString(11015));
  EXPECT_EQ(manager_->StatusText("APPROVED"), QnResString(11020));
  EXPECT_EQ(manager_->StatusText("approved"), QnResString(11017));
  EXPECT_STREQ(manager_->KindCode(QnResString(11016)), "AMENDMENT");
  EXPECT_STREQ(manager_->KindCode("x"), "REPORT");
  EXPECT_STREQ(manager_->StatusCode(QnResString(11019)), "TRANSCRIBED");
  EXPECT_STREQ(manager_->StatusCode("x"), "CREATED");
}

TEST_F(ManagerTest, UserFormatsFillSlotsEightToSeventeen) {
  qnzvtest::TempDir dir;
  std::string ini = "[REPORTING]\nNbDocumentFormats=13\n";
  for (int j = 1; j <= 13; ++j) {
    // The third entry lacks its extensions and is skipped.
    ini += "DocumentFormat." + std::to_string(j) + "=U" + std::to_string(j) + "\n";
    if (j != 3) ini += "DocumentExtensions." + std::to_string(j) + "=u" + std::to_string(j) + " x" + std::to_string(j) + "\n";
    ini += "DocumentViewer." + std::to_string(j) + "=view" + std::to_string(j) + "\n";
  }
  qnzvtest::writeFile(dir / "AppConfig.ini", ini);
  ASSERT_TRUE(QnUIappConfig::Instance().Load((dir / "AppConfig.ini").string()));
  RPconfig* cfg = manager_->GetConfig();
  cfg->Load();
  std::vector<std::string> got;
  for (int s = 8; s <= 17; ++s) got.push_back(cfg->GetFormat(s) ? cfg->GetFormat(s)->GetName() : "-");
  EXPECT_EQ(got, (std::vector<std::string>{"U1", "U2", "U4", "U5", "U6", "U7", "U8", "U9", "U10", "U11"}));
  EXPECT_EQ(cfg->GetViewer(10), "view4");
  EXPECT_EQ(cfg->FormatIndexOfExtension("X2"), 9);
  EXPECT_EQ(cfg->FormatIndexOfExtension("u12"), 19);
  EXPECT_EQ(manager_->FormatIndexOfName("u11"), 17);
  QnUIappConfig::Instance().Load("/nonexistent/AppConfig.ini");
}

TEST_F(ManagerTest, StoredValuesOverTheDefaultsAndTheTemplatePathWrittenAtOnce) {
  RPconfig* cfg = manager_->GetConfig();
  cfg->SetViewer(4, "my-rtf-viewer --ro");
  cfg->SetExtensionsText(4, "rtf  RTF2");
  cfg->SetImpFolder("/some/where");
  cfg->SetImpFilterFmt("PDF");
  cfg->SaveAll();
  cfg->SetTemplatePath("  /t/report.html  ");
  RPconfig fresh;
  fresh.Load();
  EXPECT_EQ(fresh.GetViewer(4), "my-rtf-viewer --ro");
  EXPECT_EQ(fresh.GetExtensionsText(4), "rtf  RTF2");
  EXPECT_EQ(fresh.FormatIndexOfExtension("rtf2"), 4);
  EXPECT_EQ(fresh.GetImpFolder(), "/some/where");
  EXPECT_EQ(fresh.GetImpFilterFmt(), "PDF");
  EXPECT_EQ(fresh.GetTemplatePath(), "/t/report.html");
  EXPECT_EQ(fresh.GetTmpFolder(), tmp_.path().string());
  // Back to the built-in values for the other tests.
  cfg->SetViewer(4, "");
  cfg->SetExtensionsText(4, "rtf");
  cfg->SetImpFolder("");
  cfg->SetImpFilterFmt("");
  cfg->SaveAll();
  cfg->SetTemplatePath("");
}
