/*
 * Lets the user pick a printer together with its paper and orientation. Each list row carries a
 * printer's address, the two combos follow the selected row, and fillMedia hands their state back
 * to the old printer before showing the new one. OK passes through DoDataExchange, which needs a
 * selected row and sets the chosen printer.
 */
#include "CQnZvSelectPrinter.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>

#include "QnResources.h"
#include "ZVprinter.h"

namespace {
constexpr int32_t kColumnTitle = 6113;
}

CQnZvSelectPrinter::CQnZvSelectPrinter(QWidget* parent) : QnDialog(kTemplate, parent) {}

ZVprinter* CQnZvSelectPrinter::rowPrinter() const {
  auto* list = item<QTreeWidget>(IDC_LIST);
  QTreeWidgetItem* row = list ? list->currentItem() : nullptr;
  // A current item can exist without being selected, so both are checked.
  if (!row || !row->isSelected()) return nullptr;
  return reinterpret_cast<ZVprinter*>(row->data(0, Qt::UserRole).value<quintptr>());
}

bool CQnZvSelectPrinter::OnInitDialog() {
  auto* list = item<QTreeWidget>(IDC_LIST);
  if (!list) return true;
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setHeaderLabels({QnResString(kColumnTitle)});
  list->header()->resizeSection(0, std::max(20, list->viewport()->width() - 10));
  if (list_) list_->FillListControl(list);
  // Connected after the list is filled, so filling does not trigger fillMedia; the direct call
  // below covers the first state.
  QObject::connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { fillMedia(); });
  fillMedia();
  return true;
}

// The paper and orientation of the printer shown; what was chosen for the previous one is kept.
void CQnZvSelectPrinter::fillMedia() {
  auto* media = item<QComboBox>(IDC_MEDIA);
  auto* orientation = item<QComboBox>(IDC_ORIENTATION);
  // Must come before shown_ changes, as the combos still hold the previous printer's choice.
  if (shown_ && media && orientation && media->currentIndex() >= 0)
    shown_->SetMedia(media->currentIndex(), orientation->currentIndex());
  shown_ = rowPrinter();
  const bool has = shown_ && shown_->FillMediaControls(media, orientation);
  if (!has) {
    if (media) media->clear();
    if (orientation) orientation->clear();
  }
  EnableDlgItem(IDC_MEDIA, has);
  EnableDlgItem(IDC_ORIENTATION, has);
}

void CQnZvSelectPrinter::DoDataExchange(QnDataExchange& dx) {
  if (!dx.save()) return;
  ZVprinter* p = rowPrinter();
  if (!p) {
    dx.fail(IDC_LIST, QStringLiteral("Choose a printer."));
    return;
  }
  auto* media = item<QComboBox>(IDC_MEDIA);
  auto* orientation = item<QComboBox>(IDC_ORIENTATION);
  // The combos count only if they describe this printer.
  if (p == shown_ && media && orientation && media->currentIndex() >= 0 && orientation->currentIndex() >= 0)
    p->SetMedia(media->currentIndex(), orientation->currentIndex());
  chosen_ = p;
}
