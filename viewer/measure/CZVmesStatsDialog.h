// The statistics box: a floating table of region statistics of the active series view, one row per
// computed region and frame, kept up to date when the annotations change, exported as text.
#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "CListCtrlEx.h"
#include "QnDialog.h"
#include "ZVmesFloatingBox.h"
#include "ZVroiStatistics.h"

class CGRmanager;
class CIrc;
class CZVimage;
class ZVmesObj;

// Resources of the box.
enum : int {
  ZV_IDD_STATS = 6629, ZV_IDD_TEXT_SEP = 6631,
  ZV_IDC_STATS_CLEAR = 6571, ZV_IDC_STATS_LIST = 6573, ZV_IDC_STATS_SELECTED = 6575, ZV_IDC_STATS_FRAMES = 6577,
  ZV_IDC_STATS_SCOPE = 6579, ZV_IDC_STATS_SCOPE1 = 6581, ZV_IDC_STATS_SCOPE2 = 6583, ZV_IDC_STATS_EXPORT = 6585,
  ZV_IDC_STATS_AUTO = 6595, ZV_IDC_STATS_RECOMPUTE = 6597,
  ZV_IDC_SEP_TAB = 6587, ZV_IDC_SEP_SPACE = 6589, ZV_IDC_SEP_OTHER = 6591, ZV_IDC_SEP_EDIT = 6593,
  ZV_IDC_SEP_LAYOUT = 6605, ZV_IDC_SEP_LAYOUT1 = 6607,
  ZV_IDS_STATS_TITLE = 6584, ZV_IDS_STATS_FILTER = 6580, ZV_IDS_STATS_NO_ROWS = 6582, ZV_IDS_WHOLE_FRAME = 6586,
  ZV_IDS_NO_REGION = 6596, ZV_IDS_NO_WINDOW_LEVEL = 6598, ZV_IDS_RECOMPUTING = 6600, ZV_IDS_LOADING = 6606,
  ZV_IDS_NOT_ALL_FRAMES = 6143, ZV_IDS_CANNOT_COMBINE = 6679, ZV_IDS_EXPORT_FAILED = 6588, ZV_IDS_NOT_AVAILABLE = 6599, ZV_IDS_SQUARE = 6114,
  ZV_IDS_ROI_NAME = 6562, ZV_IDS_UNIT_HEADER = 6636, ZV_IDS_NO_USABLE_LUT = 6590,
};

// What the box measures: the active series view as the view layer describes it.
struct ZVstatsView {
  CGRmanager* manager = nullptr;
  CIrc* active = nullptr;             // the active rendering context
  std::vector<CIrc*> contexts;        // every rendering context the view shows
  bool allowAllFrames = true;         // annotations may span the view's frames
  std::function<QString(CIrc*)> seriesTitle;
};

// The row list: per-row text colours in the name column, the other columns in the window text colour.
class CMesStatsListCtrl : public CListCtrlEx {
 public:
  using CListCtrlEx::CListCtrlEx;

 protected:
  void drawRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The separator and layout of an export (process-wide, kept between exports).
class CZVmesTextSepDialog : public QnDialog {
 public:
  CZVmesTextSepDialog(bool allowSpace, QWidget* parent);
  bool OnInitDialog() override;
  void OnOK() override;
  int Run();
  static char& Separator();
  static int& Layout();
  // Tests answer the dialog: the hook sets Separator and Layout and answers IDOK or IDCANCEL.
  static void SetHook(std::function<int(CZVmesTextSepDialog&)> hook);

 private:
  bool allowSpace_;
};

struct ZVstatsRow {
  ZVmesObj* measurement = nullptr;
  int wholeImage = 0;
  int stale = 0;
  CIrc* irc = nullptr;     // a reference is held
  CZVimage* image = nullptr;  // a reference is held
};

class CZVmesStatsDialog : public ZVmesFloatingBox {
 public:
  CZVmesStatsDialog();
  ~CZVmesStatsDialog() override;
  bool OnInitDialog() override;
  bool CloseBox(bool close) override;

  static CZVmesStatsDialog* Instance();
  static bool IsShown();
  static void ToggleShow();
  static void Destroy();
  static void RemoveMeasurement(ZVmesObj* m);
  // The view layer's description of the active series view.
  static void SetViewProvider(std::function<bool(ZVstatsView*)> provider);

  // The two commands; false with the status text when refused.
  bool AddSelected();
  bool AddFrames();
  void AddRow(const ZVroiStatistics& s, CIrc* irc, const QString& name, ZVmesObj* m, bool wholeImage);
  void UpdateRow(int row, const ZVroiStatistics* s, const QString& name, QColor text, QColor background);
  void RefreshRows(ZVmesObj* m, bool mark, bool hidden);
  void RecomputeRows(bool force);
  void ClearRows();
  // The export: the separator dialog, the file dialog, the file. WriteExport writes the rows (layout 0:
  // a line per row; 1: a line per column) with the separator between cells, whole, through a
  // temporary renamed over the target; false (file untouched) when it cannot be written.
  void OnExport();
  bool WriteExport(const QString& path, char separator, int layout, QString* error);

  int Scope() const { return scope_; }
  void SetScope(int s);
  bool AutoUpdate() const { return autoUpdate_ != 0; }
  void SetAutoUpdate(bool on);
  int RowCount() const { return rowCount_; }
  CMesStatsListCtrl* List() const { return list_; }
  const ZVstatsRow* Row(int i) const;
  QString LastStatus() const { return status_; }
  static QString ExportFolder();

 private:
  void readControls();
  void setStatus(int id, bool beep);
  void fillStats(int row, const ZVroiStatistics& s, const ZVstatsRow& r);
  bool compute(const ZVstatsRow& r, const CGRcore* annotation, ZVroiStatistics* out) const;
  bool spreadOverFrames(ZVstatsView& v, CGRcore* c, ZVmesObj* m, int frames);
  void saveSettings();
  void colours(const ZVstatsRow& r, QColor* text, QColor* background) const;
  // A stale row shows swapped colours while automatic update is off or the box is hidden.
  void colours(const ZVstatsRow& r, bool hidden, QColor* text, QColor* background) const;

  CMesStatsListCtrl* list_ = nullptr;
  int scope_ = 0;
  int autoUpdate_ = 0;
  int rowCount_ = 0;
  QString status_;
};

// The notice of the statistics measurements: rows renamed and recoloured, or marked stale (and
// recomputed with automatic update while shown).
void ZVstatsBoxNotify(ZVmesObj* m, bool mark, bool hidden);
