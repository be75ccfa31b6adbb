/*
 * Keeps the list of printers, the current choice among them and the settings of one print job.
 * Load builds the two printers, lets each read its own settings and then looks up the stored
 * choice by kind and name; Save writes the same values back. The list owns the printers, while the
 * current, system and file pointers only point into it, so they live no longer than its entries.
 * The job bounds its page range when it is read, not when it is set.
 */
#include "ZVprinter.h"

#include <QComboBox>
#include <QPainter>
#include <QTreeWidget>

#include "QnUIappConfig.h"
#include "QnUIconfig.h"
#include "ZVprinterFile.h"
#include "ZVprinterWindows.h"

// The loop relies on the named kinds being 0 to 2 without a gap. The comparison is exact, so "bmp"
// gives ZV_PRINTER_UNKNOWN while "BMP" gives 2.
int32_t ZVprinterKindOfName(const QString& name) {
  for (int32_t k = 0; k < 3; ++k)
    if (name == ZVprinterNameOfKind(k)) return k;
  return ZV_PRINTER_UNKNOWN;
}

// Save stores these words and Load parses them back, so changing one makes an already stored
// choice unreadable.
QString ZVprinterNameOfKind(int32_t kind) {
  switch (kind) {
    case ZV_PRINTER_WINDOWS: return QStringLiteral("WINDOWS");
    case ZV_PRINTER_DICOM: return QStringLiteral("DICOM");
    case ZV_PRINTER_BMP: return QStringLiteral("BMP");
    default: return QStringLiteral("UNKNOWN");
  }
}

std::string ZVprinterConfigKey() { return QnUIconfig::SectionKey(QnUIconfig::kProgramKey, "PrinterConfig"); }

int ZVprinter::GetMaxWidth() const { return QnUIappConfig::Instance().GetInt(APP_PRINT_WINDOWS_MAX_WIDTH, 4096); }
int ZVprinter::GetMaxHeight() const { return QnUIappConfig::Instance().GetInt(APP_PRINT_WINDOWS_MAX_HEIGHT, 4096); }

int ZVprinter::PreparePrinting(ZVprintInfo& job) {
  job.SetFromPage(job.GetMinPage());
  job.SetToPage(job.GetMaxPage());
  return 1;
}

void ZVfillOrientationControl(QComboBox* orientation, int selected) {
  if (!orientation) return;
  orientation->clear();
  orientation->addItem(QStringLiteral("PORTRAIT"));
  orientation->addItem(QStringLiteral("LANDSCAPE"));
  orientation->setCurrentIndex(selected);
}

// ---- the list

ZVprinterList::~ZVprinterList() { Clear(); }

// The three single pointers refer to printers deleted here and must be reset with them. Rows made
// by FillListControl also hold raw printer addresses and are stale afterwards.
void ZVprinterList::Clear() {
  for (ZVprinter* p : printers_) delete p;
  printers_.clear();
  current_ = nullptr;
  windows_ = nullptr;
  file_ = nullptr;
}

bool ZVprinterList::Load() {
  Clear();
  windows_ = new ZVprinterWindows(this);
  windows_->LoadSettings();
  printers_.push_back(windows_);
  file_ = new ZVprinterFile(this);
  file_->LoadSettings();
  printers_.push_back(file_);
  std::string name, type;
  {
    QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
    if (reg) {
      reg->ReadString(ZVprinterConfigKey(), "CurrentPrinterName", name);
      reg->ReadString(ZVprinterConfigKey(), "CurrentPrinterType", type);
    }
  }
  // Kind and name must both match. A stored DICOM printer, for example, finds nothing because no
  // such printer is loaded, and the system printer, first in the list, takes over.
  current_ = Find(ZVprinterKindOfName(QString::fromStdString(type)), QString::fromStdString(name));
  if (!current_) current_ = printers_.front();
  return true;
}

bool ZVprinterList::Save() {
  if (!current_) return false;
  {
    // The block ends this registry reference before the printers' SaveSettings take their own.
    QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
    if (reg) {
      reg->WriteString(ZVprinterConfigKey(), "CurrentPrinterName", current_->GetName().toStdString());
      reg->WriteString(ZVprinterConfigKey(), "CurrentPrinterType", ZVprinterNameOfKind(current_->GetType()).toStdString());
    }
  }
  if (windows_) windows_->SaveSettings();
  if (file_) file_->SaveSettings();
  return true;
}

ZVprinter* ZVprinterList::Find(int32_t kind, const QString& name) const {
  for (ZVprinter* p : printers_)
    if (p->GetType() == kind && p->GetName() == name) return p;
  return nullptr;
}

int ZVprinterList::CountOfType(int32_t kind) const {
  return int(std::count_if(printers_.begin(), printers_.end(), [kind](ZVprinter* p) { return p->GetType() == kind; }));
}

namespace {
// The image of a printer kind: a small drawn symbol (16 x 16).
QIcon kindIcon(int32_t kind) {
  QImage img(16, 16, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it is cleared before the symbol is drawn.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setPen(Qt::black);
  if (kind == ZV_PRINTER_BMP) {
    p.setBrush(QColor(255, 255, 220));
    p.drawRect(3, 1, 10, 13);
    p.drawLine(5, 5, 11, 5);
    p.drawLine(5, 8, 11, 8);
  } else {
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(1, 6, 14, 6);
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 8, 5);
    p.drawRect(4, 12, 8, 3);
  }
  return QIcon(QPixmap::fromImage(img));
}
}  // namespace

void ZVprinterList::FillListControl(QTreeWidget* list) const {
  if (!list) return;
  list->clear();
  QTreeWidgetItem* select = nullptr;
  for (ZVprinter* p : printers_) {
    auto* row = new QTreeWidgetItem(list);
    row->setText(0, p->GetName());
    row->setIcon(0, kindIcon(p->GetType()));
    row->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(p)));
    if (p == current_) select = row;
  }
  // A current printer that is not in the list leaves no row chosen; the first row is then
  // selected, but current_ stays as it was.
  if (!select && list->topLevelItemCount() > 0) select = list->topLevelItem(0);
  if (select) {
    list->setCurrentItem(select);
    select->setSelected(true);
  }
}

// ---- the job

ZVprintInfo::ZVprintInfo(ZVprinter* printer) : printer_(printer) {
  SetMinPage(1);
  SetMaxPage(1);
}

void ZVprintInfo::ResetDefaults() {
  leftMargin = topMargin = rightMargin = bottomMargin = 20;
  centreHorizontally = centreVertically = fitToPage = 1;
  zoom = 100;
  printComment = 0;
  comment.clear();
}

QString ZVprintInfo::GetTitle() const {
  if (!title.isEmpty()) return title;
  if (!comment.isEmpty()) return comment;
  return QStringLiteral("No title");
}

// std::clamp needs a lower bound not above the upper one, hence the inner maximum. With minimum 1
// and maximum 1, the initial 0 is read as page 1.
uint32_t ZVprintInfo::GetFromPage() const { return std::clamp(from_, GetMinPage(), std::max(GetMinPage(), GetMaxPage())); }
uint32_t ZVprintInfo::GetToPage() const { return std::clamp(to_, GetMinPage(), std::max(GetMinPage(), GetMaxPage())); }
