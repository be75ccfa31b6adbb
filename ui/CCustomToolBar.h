// The main frame's toolbars: flat, dockable bars whose buttons, visibility and docking order come from
// the layout file, which the user can rearrange in the customise dialog, which can show button texts,
// and whose arrangement is kept in the configuration store (button order, text flag, layout version).
#pragma once

#include "CToolBarExt.h"
#include "QnUIcommandIds.h"
#include "QnUItoolbarConfigFile.h"

#include <QString>

#include <memory>
#include <vector>

class QnMDIFrame;

// One entry of the command table of Create; the table ends with a null name.
struct QnUIcommandName {
  const char* name;
  uint32_t id;
};

// Toolbar notifications, sent by the customise dialog as it changes the bar.
constexpr int TBN_GETBUTTONINFO = -700, TBN_BEGINDRAG = -701, TBN_ENDDRAG = -702, TBN_BEGINADJUST = -703,
              TBN_ENDADJUST = -704, TBN_RESET = -705, TBN_QUERYINSERT = -706, TBN_QUERYDELETE = -707,
              TBN_TOOLBARCHANGE = -708, TBN_CUSTHELP = -709;

class CCustomToolBar : public CToolBarExt {
 public:
  // One button of the toolbar resource: its command (0 for a separator), style and text.
  struct Button {
    uint32_t id = 0;
    uint32_t style = 0;
    QString text;
  };

  explicit CCustomToolBar(QWidget* parent = nullptr);
  ~CCustomToolBar() override;

  // Set before Create; the main frame uses 2.
  void SetLayoutVersion(uint8_t v) { layoutVersion_ = v; }
  uint8_t layoutVersion() const { return layoutVersion_; }

  bool Create(QnMDIFrame* parent, uint32_t controlId, uint32_t toolbarId, const QString& registryKey,
              const QString& valueName, const QnUItoolbarConfigFile::ToolbarDesc_t* description,
              const QnUIcommandName* table);
  bool LoadToolBar(uint32_t toolbarId, bool restore);
  int SetDropDownButton(uint32_t command) override;

  static void SetContextMenuSource(QnMDIFrame* mainWindow, int subMenuIndex, int first, int last,
                                   uint32_t normalEntryCount);
  // The context menu as it would show; null for a bar that is not customisable.
  std::unique_ptr<QnMenu> BuildContextMenu();
  void OnContextCommand(uint32_t id);

  void SaveState();
  void RestoreState();
  void ShowButtonText();
  void HideButtonText();
  bool textsShown() const { return buttonTextShown(); }
  // Opens the customise dialog; afterwards shown texts are applied again.
  void Customize();

  // The toolbar notifications: the button record at `index` for TBN_GETBUTTONINFO (into `out`).
  virtual intptr_t OnToolbarNotify(int code, int index = -1, Button* out = nullptr);

  int customizable() const { return customizable_; }
  int stateKept() const { return stateKept_; }
  const std::vector<Button>& buttonTable() const { return table_; }
  QSize buttonSize() const { return buttonSize_; }
  QSize sizeWithText() const { return sizeWithText_; }
  QString registryKey() const { return key_; }
  QString valueName() const { return value_; }

  // The arrangement lives in the configuration store; the frame's bar state carries none of it.
  QByteArray SaveState() const override { return {}; }
  bool RestoreState(const QByteArray&) override { return true; }

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool applyDescription(const QnUItoolbarConfigFile::ToolbarDesc_t& d, const QnUIcommandName* table);
  void relayout();
  void applyDropDowns();
  void applyButtonSizes();
  void showContextMenu(const QPoint& globalPos);
  std::vector<Button> table_;
  QSize buttonSize_{-1, -1}, imageSizeOwn_{-1, -1}, sizeWithText_{-1, -1};
  QString key_, value_;
  int customizable_ = 1;
  int stateKept_ = 1;
  uint8_t layoutVersion_ = 0;
  bool destroyed_ = false;
};
