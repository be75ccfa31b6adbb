/*
 * Lets the user edit the temporary folder and the viewer and extensions of the report formats. The
 * page copies the settings from RPconfig into rows_ when it opens, and edits change those copies
 * and the list. Apply then puts them into RPconfig, without calling its Save. Attach has to come
 * before the page opens, since without a config nothing is filled in. The viewer dialog edits one
 * row and hands its result back through its public fields.
 */
#include "RPdialogs.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "QnShell.h"
#include "QnUser.h"
#include "RPconfig.h"
#include "RPmanager.h"

namespace {
constexpr int kFolderEdit = 11006, kFormatList = 11005, kBrowse = 11007, kModify = 11008, kDefaultViewer = 11009;
constexpr int kViewerEdit = 11010, kExtensionsEdit = 11020;
}  // namespace

// ---------------------------------------------------------------- viewer dialog
CRPviewerModify::CRPviewerModify(QWidget* parent) : QnDialog(11001, parent) {
  OnCommand(kBrowse, BN_CLICKED, [this] { OnBrowse(); });
}

bool CRPviewerModify::OnInitDialog() {
  // The caller sets formatName before DoModal, because the title is completed here once.
  setWindowTitle(windowTitle() + formatName);
  return true;
}

void CRPviewerModify::DoDataExchange(QnDataExchange& dx) {
  DDX_Text(dx, kViewerEdit, viewer);
  DDX_Text(dx, kExtensionsEdit, extensions);
}

void CRPviewerModify::OnBrowse() {
  QnFileDialog dlg(true, {}, {}, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, {}, this);
  if (dlg.DoModal() != IDOK) return;
  viewer = dlg.GetPathName().trimmed();
  // The field and the control are set together; otherwise the next exchange from the control would
  // bring back the old text.
  SetDlgItemText(kViewerEdit, viewer);
}

// ---------------------------------------------------------------- configuration page
CRPreportCfg::CRPreportCfg() : QnPropertyPage(11000) {
  OnCommand(kBrowse, BN_CLICKED, [this] { OnBrowseFolder(); });
  OnCommand(kModify, BN_CLICKED, [this] { OnModify(); });
  OnCommand(kFormatList, NM_DBLCLK, [this] { OnModify(); });
  OnCommand(kDefaultViewer, BN_CLICKED, [this] { OnDefaultViewer(); });
}

void CRPreportCfg::Attach(RPmanager* manager, RPconfig* config) {
  manager_ = manager;
  config_ = config;
}

bool CRPreportCfg::OnInitDialog() {
  if (!config_) return true;
  tmpFolder = QString::fromStdString(config_->GetTmpFolder());
  openingFolder_ = tmpFolder;
  SetDlgItemText(kFolderEdit, tmpFolder);
  rows_.clear();
  // Stops at DEFAULT, so the UNKNOWN slot can't be edited. Empty slots are skipped, which is why a
  // row carries its slot number: with no user formats, row 8 is slot 18.
  for (int s = 0; s <= RPconfig::kDefaultSlot; ++s)
    if (config_->GetFormat(s))
      rows_.push_back({s, QString::fromStdString(config_->GetViewer(s)), QString::fromStdString(config_->GetExtensionsText(s))});
  if (auto* tv = item<QTreeWidget>(kFormatList)) {
    tv->setColumnCount(3);
    tv->setHeaderLabels({QnResString(11010), QnResString(11026), QnResString(11011)});
    tv->setSelectionMode(QAbstractItemView::SingleSelection);
    for (size_t r = 0; r < rows_.size(); ++r) {
      // The item must exist before showRow, which ignores rows beyond the item count. Items are
      // added in the order of rows_, and the row functions use one index for both, so sorting the
      // list would mix up formats.
      auto* it = new QTreeWidgetItem(tv);
      it->setData(0, Qt::UserRole, rows_[r].slot);
      showRow(static_cast<int>(r));
    }
    for (int c = 0; c < 3; ++c) {
      tv->resizeColumnToContents(c);
      int header = tv->header()->sectionSizeHint(c);
      // Takes the widest of the contents, the header and 10 pixels, so a short column still shows
      // its heading.
      tv->setColumnWidth(c, std::max({10, tv->columnWidth(c), header}));
    }
  }
  return true;
}

void CRPreportCfg::showRow(int row) {
  auto* tv = item<QTreeWidget>(kFormatList);
  if (!tv || row < 0 || row >= tv->topLevelItemCount() || !config_) return;
  const Row& r = rows_[static_cast<size_t>(row)];
  QTreeWidgetItem* it = tv->topLevelItem(row);
  // Relies on the config still holding the formats that rows_ was built from; the pointer isn't
  // tested here.
  it->setText(0, QString::fromStdString(config_->GetFormat(r.slot)->GetName()));
  it->setText(1, r.extensions);
  // An empty viewer is shown as a resource text, but the row keeps the empty string, and that is
  // what Apply passes on.
  it->setText(2, r.viewer.isEmpty() ? QnResString(11012) : r.viewer);
}

void CRPreportCfg::DoDataExchange(QnDataExchange& dx) { DDX_Text(dx, kFolderEdit, tmpFolder); }

void CRPreportCfg::SetViewerCell(int row, const QString& text) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  rows_[static_cast<size_t>(row)].viewer = text;
  showRow(row);
}

// Checks the extensions before changing anything, so a text with 17 of them reports an error and
// leaves the viewer as it was too. Blank extensions keep the row's present ones, while a blank
// viewer is accepted and means the default.
bool CRPreportCfg::ModifyRow(int row, const QString& viewer, const QString& extensions) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
  const QString ext = extensions.trimmed();
  if (!ext.isEmpty()) {
    bool more = false;
    RPsplitExtensions(ext.toStdString(), &more);
    if (more) {
      RPreportError(this, RP_ERR_EXTENSIONS, RPdocumentFormat::kMaxExtensions);
      return false;
    }
    rows_[static_cast<size_t>(row)].extensions = ext;
  }
  rows_[static_cast<size_t>(row)].viewer = viewer.trimmed();
  showRow(row);
  return true;
}

void CRPreportCfg::OnModify() {
  auto* tv = item<QTreeWidget>(kFormatList);
  if (!tv || !tv->currentItem() || !config_) return;
  // Gives -1 for an item that isn't at the top level, which the range test below turns away.
  const int row = tv->indexOfTopLevelItem(tv->currentItem());
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  CRPviewerModify dlg(this);
  dlg.formatName = QString::fromStdString(config_->GetFormat(rows_[static_cast<size_t>(row)].slot)->GetName());
  dlg.viewer = rows_[static_cast<size_t>(row)].viewer;
  dlg.extensions = rows_[static_cast<size_t>(row)].extensions;
  if (dlg.DoModal() == IDOK) ModifyRow(row, dlg.viewer, dlg.extensions);
}

void CRPreportCfg::OnDefaultViewer() {
  auto* tv = item<QTreeWidget>(kFormatList);
  if (!tv || !tv->currentItem()) return;
  SetViewerCell(tv->indexOfTopLevelItem(tv->currentItem()), QString());
}

void CRPreportCfg::OnBrowseFolder() {
  QString folder = QnBrowseForFolder(this, QnResString(11013), tmpFolder);
  if (folder.isEmpty()) return;
  tmpFolder = folder;
  SetDlgItemText(kFolderEdit, tmpFolder);
}

void CRPreportCfg::Apply() {
  if (!config_) return;
  // Brings the folder typed into the edit field into tmpFolder before the comparisons.
  UpdateData(true);
  // The deletion comes before SetTmpFolder, while the config still names the old folder. This test
  // ignores case and the next one doesn't, so a change in case alone is stored without deleting
  // files.
  if (tmpFolder.compare(openingFolder_, Qt::CaseInsensitive) != 0) {
    if (manager_) manager_->DeleteTempFiles();
  }
  if (tmpFolder != openingFolder_) config_->SetTmpFolder(tmpFolder.toStdString());
  for (const Row& r : rows_) {
    config_->SetViewer(r.slot, r.viewer.toStdString());
    // The config refuses a text with more than 16 extensions and then keeps its own; that can
    // concern a row loaded that way, since ModifyRow turns such texts away.
    config_->SetExtensionsText(r.slot, r.extensions.toStdString());
  }
}
