// The report configuration page and the viewer dialog, driven offscreen with synthetic events; the
// report node of the tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "QnShell.h"
#include "QnUIconfig.h"
#include "RPdialogs.h"
#include "RPtestUtil.h"
#include "RPtextItem.h"
#include "SLrecords.h"

namespace fs = std::filesystem;
using rptest::ManagerTest;

namespace {

std::string hiveBytes() { return qnzvtest::readFile(QnUIconfig::Factory::Instance().UserHivePath()); }

template <class W>
W* modal() {
  return dynamic_cast<W*>(QApplication::activeModalWidget());
}

void typeInto(QWidget* edit, const QString& text) {
  auto* e = qobject_cast<QLineEdit*>(edit);
  ASSERT_NE(e, nullptr);
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Delete);
  QTest::keyClicks(e, text);
}

QString extensions(int n) {
  QStringList l;
  for (int i = 0; i < n; ++i) l << QString("e%1").arg(i);
  return l.join(' ');
}

// On the open sheet: a new folder typed, the first row's viewer and extensions edited through the
// viewer dialog, then `finish` (OK or Cancel) pressed.
void editSheet(const QString& folder, const QString& viewer, const QString& ext, bool ok, int* rowCount) {
  QTimer::singleShot(0, [=] {
    auto* sheet = modal<QnPropertySheet>();
    ASSERT_NE(sheet, nullptr);
    auto* page = dynamic_cast<CRPreportCfg*>(sheet->GetPage(0));
    ASSERT_NE(page, nullptr);
    auto* list = page->item<QTreeWidget>(11005);
    ASSERT_NE(list, nullptr);
    *rowCount = list->topLevelItemCount();
    typeInto(page->GetDlgItem(11006), folder);
    list->setCurrentItem(list->topLevelItem(0));
    QTimer::singleShot(0, [=] {
      auto* dlg = modal<CRPviewerModify>();
      ASSERT_NE(dlg, nullptr);
      EXPECT_TRUE(dlg->windowTitle().endsWith("ASCII")) << dlg->windowTitle().toStdString();
      typeInto(dlg->GetDlgItem(11010), viewer);
      typeInto(dlg->GetDlgItem(11020), ext);
      QTest::mouseClick(qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK)), Qt::LeftButton);
    });
    QTest::mouseClick(qobject_cast<QPushButton*>(page->GetDlgItem(11008)), Qt::LeftButton);
    if (ok)
      sheet->PressOK();
    else
      sheet->PressCancel();
  });
}

}  // namespace

TEST_F(ManagerTest, ConfigurationPageCancelChangesNothingAndOkApplies) {
  RPconfig* cfg = manager_->GetConfig();
  cfg->Save();
  const std::string before = hiveBytes();
  ASSERT_FALSE(before.empty());
  qnzvtest::writeFile(tmp_ / "~qnreport0.txt", "old");
  const fs::path moved = tmp_ / "moved";
  fs::create_directories(moved);

  int rows = 0;
  editSheet(QString::fromStdString(moved.string()), "my-viewer --x", extensions(3), false, &rows);
  manager_->ConfigureDialog();
  EXPECT_EQ(rows, 9);
  EXPECT_EQ(hiveBytes(), before);
  EXPECT_EQ(cfg->GetViewer(0), "");
  EXPECT_EQ(cfg->GetExtensionsText(0), "txt");
  EXPECT_EQ(cfg->GetTmpFolder(), tmp_.path().string());
  EXPECT_TRUE(fs::exists(tmp_ / "~qnreport0.txt"));

  // Seventeen extensions are refused with a message; the row keeps its values.
  editSheet(QString::fromStdString(moved.string()), "my-viewer --x", extensions(17), true, &rows);
  manager_->ConfigureDialog();
  ASSERT_EQ(rptest::Boxes::texts().size(), 1u);
  EXPECT_EQ(rptest::Boxes::texts()[0], rptest::message(RP_ERR_EXTENSIONS, 16));
  EXPECT_EQ(cfg->GetExtensionsText(0), "txt");
  EXPECT_EQ(cfg->GetViewer(0), "");
  EXPECT_EQ(cfg->GetTmpFolder(), moved.string());
  // The temporary reports of the folder left went with it.
  EXPECT_FALSE(fs::exists(tmp_ / "~qnreport0.txt"));
  EXPECT_NE(hiveBytes(), before);

  editSheet(QString::fromStdString(moved.string()), "my-viewer --x", extensions(16), true, &rows);
  manager_->ConfigureDialog();
  EXPECT_EQ(rptest::Boxes::texts().size(), 1u);
  EXPECT_EQ(cfg->GetExtensionCount(0), 16);
  RPconfig stored;
  stored.Load();
  EXPECT_EQ(stored.GetExtensionCount(0), 16);
  EXPECT_EQ(*stored.GetExtension(0, 15), "e15");
  EXPECT_EQ(stored.GetViewer(0), "my-viewer --x");
  EXPECT_EQ(stored.GetTmpFolder(), moved.string());

  // Only the letters' case changed: the temporary reports stay.
  qnzvtest::writeFile(moved / "~qnreport0.txt", "kept");
  std::string upper = moved.string();
  upper.back() = static_cast<char>(std::toupper(upper.back()));
  editSheet(QString::fromStdString(upper), "", "txt", true, &rows);
  manager_->ConfigureDialog();
  EXPECT_TRUE(fs::exists(moved / "~qnreport0.txt"));
  EXPECT_EQ(cfg->GetTmpFolder(), upper);

  cfg->SetViewer(0, "");
  cfg->SetExtensionsText(0, "txt");
  cfg->SetTmpFolder(tmp_.path().string());
  cfg->Save();
}

TEST_F(ManagerTest, ViewerDialogBrowseTakesTheTrimmedPath) {
  CRPviewerModify dlg(window_);
  dlg.formatName = "PDF";
  dlg.viewer = "old";
  QnSetFileDialogHook([](QnFileDialog& d) {
    EXPECT_TRUE(d.flags() & OFN_HIDEREADONLY);
    d.setChoice({"/usr/bin/some viewer "}, 1);
    return IDOK;
  });
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(11007)), Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK)), Qt::LeftButton);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  QnSetFileDialogHook(nullptr);
  EXPECT_EQ(dlg.viewer, "/usr/bin/some viewer");
  EXPECT_TRUE(dlg.windowTitle().endsWith("PDF"));
}

TEST_F(ManagerTest, ReportNodeOpensThroughTheManager) {
  bool done = true;
  {
    RPtextItem empty;
    EXPECT_FALSE(empty.OpenContent(&done));
    EXPECT_FALSE(done);
  }
  EXPECT_TRUE(rptest::Boxes::texts().empty());
  auto* text = DBallocText();
  OBcopyText(text->formatName, sizeof text->formatName, "PDF");
  manager_->GetConfig()->GetFormat(2)->SetExtensionsText("");
  {
    RPtextItem item;
    item.SetObject(SLheader(text));
    item.SetText("/nowhere/report.dcm");
    done = true;
    // The failure shows its message; the node still answers that it handled the opening.
    EXPECT_TRUE(item.OpenContent(&done));
    EXPECT_FALSE(done);
    void* info = nullptr;
    EXPECT_TRUE(item.ShowInformation(info));
  }
  ASSERT_EQ(rptest::Boxes::texts().size(), 1u);
  EXPECT_EQ(rptest::Boxes::texts()[0], rptest::message(RP_ERR_NO_EXTENSION, "PDF"));
  manager_->GetConfig()->GetFormat(2)->SetExtensionsText("pdf");
  OBobjectFree(text);
}
