// How the main frame reaches the selection window and the report manager. Both sit above the frame's
// library, so they install their implementation at start-up; until one is installed the frame works
// with the default, which answers as "no selection window" and "a report manager without generators".
#pragma once

#include <memory>
#include <string>

class QWidget;
class SLdesktopHost;
class SLitem;
class SLitemFactory;
class StudyItem;
struct OBheader;
struct _studyOB;

class ZVselectionFacade {
 public:
  virtual ~ZVselectionFacade() = default;
  // SLcreate: false ends start-up.
  virtual bool Create(QWidget* mainFrame, bool centreOnScreen) { return true; }
  virtual void Destroy() {}
  virtual bool IsVisible() { return false; }
  virtual void ShowWindow() {}
  virtual void Hide() {}
  virtual void Close() { Hide(); }
  virtual void Show(int showFlag) {}
  // The start-up query: true keeps the selection window hidden at creation.
  virtual bool StartHidden() { return true; }
  // Whether the selection window offers a worklist (menu entry ID_WORKLIST stays only then).
  virtual bool HasWorklist() { return false; }
  virtual void SetReportsWanted(bool) {}
  virtual void SetTreeAnimation(void*) {}
  // 0 on success, the selection window's negative codes otherwise.
  virtual int OpenUri(const std::string& uri, bool showErrors, bool taggedOnly) { return -74; }
  virtual bool OpenDicomDirPath(const std::string& folder) { return false; }
  // Connects a further file set (a folder or a DICOMDIR file), or brings it to the front when it is
  // connected already: 0, or a negative code whose message LastErrorText gives.
  virtual int OpenDicomDirFolder(const std::string& folder, bool showErrors) { return -74; }
  // The message of the last failed OpenUri or OpenDicomDirFolder (UTF-8), empty after a success.
  virtual std::string LastErrorText() { return {}; }
  // Whether File Open goes to a file connection rather than the file-set chooser.
  virtual bool HasFileConnection() { return false; }
  virtual void AutoConnect() {}
  virtual int OpenFile(const std::string& path, int flag) { return -1; }
  virtual void ImportFiles(QWidget* parent) {}
  virtual void ImportFromFileConnection() {}
  // Shows the selection window's DICOM console.
  virtual void ShowDicomConsole() {}
  virtual void Worklist() {}
  // The next or previous study of a slideshow; false when there is none.
  virtual bool ShowNextStudy(bool forward) { return false; }
  // Opens the items of a study-desktop drag (its window named by the drop) at a screen and cell.
  virtual bool OpenDraggedItems(const SLdesktopHost* desktop, int screen, int cell) { return false; }
  virtual void Refresh() {}

  // Items of the study desktop (the viewer's tree items; null when there is none).
  virtual void SetItemFactory(SLitemFactory* factory) {}
  virtual bool RevealItemByNumber(int number) { return false; }
  virtual SLitem* FindItem(int number) { return nullptr; }
  virtual void RefreshItem(SLitem* item, bool repaintAll) {}
  virtual bool RemoveItem(SLitem* item) { return false; }
  virtual bool OpenItem(SLitem* item) { return false; }
  virtual bool SelectItem(SLitem* item) { return false; }
  // Selects the tree item of an object record.
  virtual bool SelectItemOfType(const OBheader* record) { return false; }
  // The viewer's drop target opens the dragged level's selected items with these placement keys.
  virtual bool OpenDraggedItems(int sortIndex, int firstKey) { return false; }
  virtual void SetDesktopOption(int value) {}
  // The modal choice of a study: true and the study record (one more reference on it and on its
  // patient), false and null when nothing was chosen.
  virtual bool GetCurrentStudy(_studyOB** study) {
    if (study) *study = nullptr;
    return false;
  }
  virtual bool IsStudyLevel() { return false; }
  // The study of the record shown again with what its connection holds now (a report added).
  virtual void RefreshStudyOf(_studyOB* study) {}
  // A viewer study item that holds no series yet (its tree row was never expanded): whether the
  // selection window can load them, and loading them; false when it cannot.
  virtual bool CanExpandStudy(StudyItem*) { return false; }
  virtual bool ExpandStudy(StudyItem*) { return false; }
};

class ZVreportFacade {
 public:
  virtual ~ZVreportFacade() = default;
  // 1 when the manager is ready (reports are then listed in the selection window).
  virtual int Init(ZVselectionFacade* selection, QWidget* frame) { return 1; }
  virtual void ReleaseGenerators() {}
  virtual void Release() {}
  virtual void NewReport() {}
};

// The installed facades (never null: the defaults until something else is installed).
ZVselectionFacade& ZVselection();
ZVreportFacade& ZVreports();
void ZVinstallSelectionFacade(std::unique_ptr<ZVselectionFacade> f);
// Whether a selection window other than the default is installed.
bool ZVselectionFacadeInstalled();
void ZVinstallReportFacade(std::unique_ptr<ZVreportFacade> f);
