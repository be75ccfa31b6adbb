// The selection window behind the main frame's facade.
#pragma once

#include <QPointer>

#include <memory>

#include "SLmanager.h"

#include "ZVfacades.h"

// Holds at most one manager at a time and can be created again after Destroy, since both leave
// manager_ matching what exists.
class ZVselectionWindow : public ZVselectionFacade {
 public:
  ~ZVselectionWindow() override;
  // Returns true when a manager is already there, so true doesn't mean that a new one was made.
  bool Create(QWidget* mainFrame, bool centreOnScreen) override;
  void Destroy() override;
  bool IsVisible() override;
  void ShowWindow() override;
  void Hide() override;
  // Closing keeps the manager and what it holds, so ShowWindow can bring the same window back;
  // Destroy is the call that gives it up.
  void Close() override { Hide(); }
  void Show(int showFlag) override;
  bool StartHidden() override;
  bool HasWorklist() override;
  void SetReportsWanted(bool on) override;
  void SetTreeAnimation(void* animation) override;
  int OpenUri(const std::string& uri, bool showErrors, bool taggedOnly) override;
  bool OpenDicomDirPath(const std::string& folder) override;
  int OpenDicomDirFolder(const std::string& folder, bool showErrors) override;
  std::string LastErrorText() override;
  bool HasFileConnection() override;
  void AutoConnect() override;
  int OpenFile(const std::string& path, int flag) override;
  void ImportFiles(QWidget* parent) override;
  void ImportFromFileConnection() override;
  void ShowDicomConsole() override;
  bool ShowNextStudy(bool forward) override;
  void Refresh() override;
  void SetItemFactory(SLitemFactory* factory) override;
  bool RevealItemByNumber(int number) override;
  SLitem* FindItem(int number) override;
  void RefreshItem(SLitem* item, bool repaintAll) override;
  bool RemoveItem(SLitem* item) override;
  bool OpenItem(SLitem* item) override;
  bool SelectItem(SLitem* item) override;
  bool SelectItemOfType(const OBheader* record) override;
  // Takes the cell key first and the screen key second, the reverse of the drop overload below.
  bool OpenDraggedItems(int sortIndex, int firstKey) override;
  // A drop of this window's desktop rows: they open at the drop's screen and cell.
  bool OpenDraggedItems(const SLdesktopHost* desktop, int screen, int cell) override;
  void SetDesktopOption(int value) override;
  bool GetCurrentStudy(_studyOB** study) override;
  void RefreshStudyOf(_studyOB* study) override;
  bool IsStudyLevel() override;

  // Null before Create, after Destroy and once Qt has deleted the manager, so fetch it anew
  // instead of keeping it. The caller doesn't own it.
  CSLmanager* Manager() const { return manager_; }

 private:
  // Guarded: the main frame owns the window as its child.
  QPointer<CSLmanager> manager_;
};
