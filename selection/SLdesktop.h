// The study desktop: the page of the selection window that shows the patients, studies, series,
// images, reports, key image notes and other objects of every connection as a two-pane tree. It fills
// the tree lazily from the connections, finds and reveals items, refreshes and removes them, sorts the
// patients by column, moves the splitter between the panes, opens what the user chose in the viewer
// and starts the drags of rows onto the viewer's windows.
#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "QnUIscrolledTree.h"
#include "SLconnection.h"
#include "SLitem.h"

class QnDataSource;
class SLconnectionList;
class SLdisplayConfig;
class SLquery;

// What the desktop asks of the selection window around it.
class SLdesktopHost {
 public:
  virtual ~SLdesktopHost() = default;
  // 1 series level, 2 image level, 4 study level.
  virtual int ImageLevel() const { return 1; }
  // Keep Opened: the window stays up after an open.
  virtual bool KeepOpened() const { return true; }
  virtual bool IsWindowVisible() const { return false; }
  virtual void HideWindow() {}
  // The object type a modal selection wants, -1 while none runs.
  virtual int ModalWantedType() const { return -1; }
  virtual void EndModal(int) {}
  virtual void SetTitle(const QString&) {}
  // The information sheet of a patient or study; false when none was shown.
  virtual bool ShowInformation(SLitem*, QWidget*) { return false; }
  // Files of an opening that could not be read, each "path: reason".
  virtual void ReportUnreadableFiles(const std::vector<std::string>&) {}
};

// The process-wide keeper of the information pages while a desktop exists.
class SLobjectInfoList {
 public:
  static SLobjectInfoList* Acquire();
  void Release();
  static SLobjectInfoList* Peek();

 private:
  int32_t refCount_ = 1;
};

class CSLdesktop : public QWidget, public SLconnectionObserver {
 public:
  enum : int { IDD = 3010, IDC_PANE0 = 3331, IDC_PANE0_SORTABLE = 3332, IDC_PANE1 = 3327 };
  static constexpr int kSplitMargin = 10;

  explicit CSLdesktop(QWidget* parent = nullptr);
  ~CSLdesktop() override;

  // ---- set-up ----
  bool InitTree(SLdesktopHost* host);
  void ShowPage();
  void HidePage();
  void Layout(const QRect& rect);
  void SetItemFactory(SLitemFactory* factory);
  SLitemFactory* GetItemFactory() const { return factory_; }
  void SetReportsWanted(bool on) { reportsWanted_ = on; }
  bool Clear();
  CQnUIscrolledTree& Tree() { return tree_; }
  SLdesktopHost* Host() const { return host_; }
  bool SortableHeaders() const { return sortable_; }
  // The sortable-header variant (application setting 46 unless set here first, for tests).
  static void SetSortableOverride(int value);
  QnUIscrolledTreeHeader* ColumnSet(int level) const { return columnSets_[size_t(level)]; }

  // ---- filling and searching ----
  bool ShowPatient(_patientOB* patient, bool fetchNewSeries);
  bool ShowStudy(_studyOB* study, bool fetchNewSeries, bool open, bool taggedOnly, int sortIndex, int firstKey);
  SLitem* FindItemByNumber(int32_t number) const;
  bool RevealItemByNumber(int32_t number);
  SLitem* FindImageByPath(const char* path, int32_t connectionId);
  SLitem* FindByUID(const char* uid, int32_t type, SLitem* start, bool reveal);
  SLitem* FindByQuery(const SLquery& query, SLitem* start, bool reveal);
  SLitem* FindByQueryInConnection(const SLquery& query, SLconnection* connection, bool reveal);
  SLitem* FindItemOfRecord(const OBheader* record) const;
  bool RemoveItem(SLitem* item);
  void RefreshItem(SLitem* item, bool repaintAll);
  void HideConnectionItems(SLconnection* connection);
  void CollapseToLevel(int32_t type);
  void CollectSelected(std::vector<SLitem*>& out, int32_t type, int pane) const;
  void CollectSelectedRecords(std::vector<OBheader*>& out, int32_t type, int pane) const;
  bool Retrieve(SLitem* item);

  bool ExpandItem(SLitem* item, bool refetch);
  // Stops at the first item that sets `stop`.
  bool ExpandItems(const std::vector<SLitem*>& items, bool* stop);
  bool ExpandSubtree(SLitem* item);
  bool ExpandSeries(SLitem* series, bool refetch);
  bool ExpandStudy(SLitem* study, bool refetch);
  bool ExpandPatient(SLitem* patient, bool refetch);
  void UpdateButton(SLitem* item);
  bool Toggle(SLitem* item);
  bool ReloadSeriesRows(SLitem* series);
  bool RefreshSeries(SLitem* series, bool skipReset);
  bool RefreshStudy(SLitem* study, bool skipReset);
  bool RefreshPatient(SLitem* patient);
  // F5 on an item.
  void Refresh(SLitem* item);

  // ---- columns and sorting ----
  void SetSortColumn(QnUIscrolledTreeHeader* set, int column, int direction);
  void SortRows();
  void RestoreSortColumn();
  void HeaderClick(QnUIscrolledTreeHeader* set, int column);
  void HeaderMenu(QnUIscrolledTreeHeader* set, int column, QPoint position);
  // The set's level, -1 for none.
  int LevelOfSet(const QnUIscrolledTreeHeader* set) const;

  // ---- opening (the viewer) ----
  bool OpenItem(SLitem* item, bool taggedOnly);
  bool OpenItems(const std::vector<SLitem*>& items, bool taggedOnly);
  bool OpenSeries(SLitem* series, bool taggedOnly);
  bool OpenSeriesList(std::vector<SLitem*> list, bool taggedOnly);
  bool OpenStudy(SLitem* study, bool taggedOnly);
  bool OpenImage(SLitem* image, bool taggedOnly);
  bool OpenReport(SLitem* report);
  bool OpenKeyImageNote(SLitem* note);
  bool OpenLevelItems(int32_t type, int sortIndex, int firstKey);
  bool OpenSelected();
  void OnDoubleClick(SLitem* item);
  void OnItemLoaded(SLqueryComplete* result) override;
  // The registered message: 0.
  intptr_t RestoreAndDisplaySeries(bool taggedOnly, int32_t itemNumber);
  bool CanQueueImage(SLitem* image);
  bool IsNotSelecting() const;
  bool TakeModalChoice(SLitem* item);
  SLitem* ModalChoice() const { return modalChoice_; }
  void FinishImageLoad(SLitem* image, bool withHeader);
  // Hands the files that failed to load since the last call to the host.
  void ReportUnreadableFiles();
  void FinishSeriesLoad(SLitem* series);
  void RegroupImage(SLitem* image, bool regroup);
  void MoveImage(SLitem* target, SLitem* image);
  void HideUnlessKeptOpen();
  const std::vector<SLitem*>& LastFetchedSeries() const { return lastFetchedSeries_; }

  // The facade's operations: 0 on success, -1 otherwise.
  int OpenByFacade(SLitem* item, bool taggedOnly);
  int OpenListByFacade(const std::vector<SLitem*>& items, bool taggedOnly);
  int SelectByFacade(SLitem* item);
  int RetrieveByFacade(SLitem* item);

  // ---- drag source ----
  // The drag of a pane's row; false when the row's item is missing or not selected.
  bool BeginDrag(int pane, int row);
  int32_t DragLevel() const { return dragLevel_; }
  // Runs the drag (tests replace it).
  virtual uint32_t RunDrag(const std::shared_ptr<QnDataSource>& source);

  // ---- splitter ----
  // The band between the panes, in the desktop's coordinates.
  QRect SplitterBand() const;
  bool SplitterDragging() const { return splitterDrag_; }

  // The wait cursor while the desktop works.
  class WaitCursor {
   public:
    WaitCursor();
    ~WaitCursor();
  };

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  // Enter, which the panes leave to their window: the selection window's OK (OpenSelected).
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

  // The context menu of an item (tree event 4); the popup by default.
  virtual void OnContextMenu(SLitem* item, QPoint panePoint, int pane);
  // The chosen command of the column-header menu, 0 for none (tests replace it).
  virtual int RunHeaderMenu(QnUIscrolledTreeHeader* set, int ascendingState, int descendingState,
                            QPoint position);

 private:
  struct FetchWalk;
  SLitem* AddItem(SLitem* parent, OBheader* record, bool append, bool insertRows);
  QnUIscrolledTreeHeader* SetOfRecord(const OBheader* record) const;
  bool FetchStudies(SLitem* patient, bool append);
  bool FetchSeries(SLitem* study, bool append);
  bool FetchReports(SLitem* study, bool append);
  bool FetchImages(SLitem* series, bool append);
  SLitem* FindRoot(const OBheader* record) const;
  void Reveal(SLitem* item, bool alone);
  void MoveSplit(int y);
  void OnConfigChanged(intptr_t code);
  static void ConfigListener(void* self, SLdisplayConfig*, intptr_t code);
  static void TreeEvent(CQnUIscrolledTree* tree, void* self, const QnUIscrolledTreeNotify& n);
  void HandleTreeEvent(const QnUIscrolledTreeNotify& n);
  void ApplyColumnSets();

  SLconnectionList* connections_ = nullptr;
  SLdesktopHost* host_ = nullptr;
  SLdesktopHost defaultHost_;
  CQnUIscrolledTree tree_;
  SLitemFactory ownFactory_;
  SLitemFactory* factory_ = &ownFactory_;
  SLdisplayConfig* displayConfig_ = nullptr;
  SLobjectInfoList* infoList_ = nullptr;
  bool fetchNewSeries_ = false;
  SLitem* modalChoice_ = nullptr;
  bool reportsWanted_ = false;
  std::vector<SLitem*> lastFetchedSeries_;
  int32_t dragLevel_ = -1;
  QCursor arrowCursor_{Qt::ArrowCursor}, resizeCursor_{Qt::SizeVerCursor};
  bool splitterDrag_ = false;
  bool configObserver_ = false;
  std::array<QnUIscrolledTreeHeader*, 7> columnSets_{};
  bool sortable_ = false;
  bool initialised_ = false;
  QWidget* paneHolders_[3] = {nullptr, nullptr, nullptr};
  QRect page_;
  // The press that may start a drag.
  int pressPane_ = -1;
  int pressRow_ = -1;
  QPoint pressPoint_;
  std::vector<std::string> unreadable_;  // "path: reason" of the images that failed to load
};
