// Dialogs built from resource templates: controls placed in dialog units and reached by id, data
// exchange, notifications dispatched by (control id, code), modal and modeless use, a modal loop over a
// modeless window, and property sheets with pages.
#pragma once

#include "QnResources.h"
#include "QnWnd.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <map>
#include <optional>

class QPushButton;
class QTabWidget;
class QDialogButtonBox;
class QHBoxLayout;

// Notification codes, in the callers' numbering.
constexpr int BN_CLICKED = 0, BN_KILLFOCUS = 7, EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200, EN_CHANGE = 0x300,
              CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5, LBN_SELCHANGE = 1,
              LBN_DBLCLK = 2, LBN_KILLFOCUS = 5, CLBN_CHKCHANGE = 40, NM_CLICK = -2, NM_DBLCLK = -3,
              NM_KILLFOCUS = -8, LVN_ITEMCHANGED = -101, TCN_SELCHANGE = -551, DTN_DATETIMECHANGE = -759;
// Scroll codes of scroll bars and sliders.
constexpr int SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGELEFT = 2,
              SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6,
              SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8;
constexpr int IDHELP = 9, ID_APPLY_NOW = 0x3021;

// Paints one row of an owner-drawn report list.
using QnRowDrawHook = std::function<void(QPainter&, const QRect&, int row, bool selected)>;

class QnDialog;

// Data exchange between the controls and the dialog's variables: `save` reads the controls.
class QnDataExchange {
 public:
  QnDataExchange(QnDialog* dlg, bool save) : dlg_(dlg), save_(save) {}
  bool save() const { return save_; }
  bool failed() const { return failed_; }
  QnDialog* dialog() const { return dlg_; }
  // Marks the exchange failed on control `id` with a message for the user.
  void fail(int id, const QString& message);
  int failedId() const { return failedId_; }
  const QString& message() const { return message_; }

 private:
  QnDialog* dlg_;
  bool save_;
  bool failed_ = false;
  int failedId_ = 0;
  QString message_;
};

void DDX_Text(QnDataExchange& dx, int id, QString& value);
void DDX_Text(QnDataExchange& dx, int id, int& value);
void DDX_Text(QnDataExchange& dx, int id, double& value);
void DDX_Check(QnDataExchange& dx, int id, int& value);
// The index of the checked radio button of the group that starts at `firstId`, -1 for none.
void DDX_Radio(QnDataExchange& dx, int firstId, int& value);
void DDX_CBIndex(QnDataExchange& dx, int id, int& index);
void DDX_LBIndex(QnDataExchange& dx, int id, int& index);
void DDV_MinMaxInt(QnDataExchange& dx, int id, int value, int minValue, int maxValue);

class QnDialog : public QDialog, public QnWnd {
 public:
  // Built from the resource template `templateId`; isBuilt() is false when there is none.
  explicit QnDialog(int32_t templateId, QWidget* parent = nullptr);
  QnDialog(const QnDialogTemplate& t, QWidget* parent = nullptr);
  ~QnDialog() override;

  bool isBuilt() const { return built_; }
  int32_t templateId() const { return templateId_; }
  // Dialog units to pixels for this dialog's font.
  QRect MapDialogRect(const QRect& du) const;

  QWidget* GetDlgItem(int id) const;
  // Puts `w` in place of control `id` (geometry, state, notifications) and deletes the old control;
  // false when there is no such control.
  bool ReplaceDlgItem(int id, QWidget* w);
  template <class W>
  W* item(int id) const {
    return qobject_cast<W*>(GetDlgItem(id));
  }
  int GetDlgCtrlID(const QWidget* w) const;
  QString GetDlgItemText(int id) const;
  void SetDlgItemText(int id, const QString& text);
  // Answers 0 with *ok false when the text is not a whole number in range.
  int GetDlgItemInt(int id, bool* ok = nullptr, bool isSigned = true) const;
  void SetDlgItemInt(int id, int value, bool isSigned = true);
  int IsDlgButtonChecked(int id) const;
  void CheckDlgButton(int id, int state);
  void CheckRadioButton(int firstId, int lastId, int checkId);
  int GetCheckedRadioButton(int firstId, int lastId) const;  // 0 for none
  void EnableDlgItem(int id, bool enable);
  void ShowDlgItem(int id, bool show);
  bool GotoDlgCtrl(int id);

  // Combo boxes, list boxes, check list boxes and tabs.
  int AddString(int id, const QString& text, uintptr_t data = 0, const QIcon& icon = QIcon());
  int InsertString(int id, int index, const QString& text, uintptr_t data = 0);
  bool DeleteString(int id, int index);
  void ResetContent(int id);
  int GetCount(int id) const;
  int GetCurSel(int id) const;  // -1 for none
  bool SetCurSel(int id, int index);
  QString GetItemText(int id, int index) const;
  uintptr_t GetItemData(int id, int index) const;
  bool SetItemData(int id, int index, uintptr_t data);
  int FindStringExact(int id, const QString& text) const;
  int GetCheck(int id, int index) const;  // check list boxes
  bool SetCheck(int id, int index, int state);
  void LimitText(int id, int maxChars);

  // Scroll bars, sliders, spins and progress bars.
  void SetRange(int id, int minValue, int maxValue);
  void SetPos(int id, int pos);
  int GetPos(int id) const;

  // Date/time pickers: no value is the "no date" state of a picker that allows it.
  std::optional<QDateTime> GetTime(int id) const;
  void SetTime(int id, const std::optional<QDateTime>& t);

  // Report list views.
  void SetOwnerDraw(int id, QnRowDrawHook hook);

  // Notifications: (control id, code) -> handler. Clicks of IDOK and IDCANCEL without a handler run
  // OnOK and OnCancel.
  void OnCommand(int id, int code, std::function<void()> handler);
  // Scroll bars and sliders: (code, position).
  void OnScroll(int id, std::function<void(int code, int pos)> handler);
  // Sends a notification as if the control had.
  void Notify(int id, int code);
  // Notifications no handler takes (a dialog bar passes button clicks on as commands); true when taken.
  virtual bool OnUnhandledNotify(int id, int code) { return false; }

  bool UpdateData(bool save = true);
  virtual void DoDataExchange(QnDataExchange& dx) {}

  virtual bool OnInitDialog() { return true; }
  virtual void OnOK();
  virtual void OnCancel();

  // Runs the dialog modally and answers its end code.
  int DoModal();
  // Shows the dialog without a modal loop; false when the template was missing.
  bool CreateModeless();
  void EndDialog(int code);
  // A modal loop over a window that is shown modeless: the owner and the application's other windows
  // are disabled until EndModalLoop, whose code it answers.
  int RunModalLoop();
  void EndModalLoop(int code);
  bool inModalLoop() const { return loop_ != nullptr; }

 protected:
  void done(int r) override;
  void reject() override;
  void accept() override;
  bool eventFilter(QObject* o, QEvent* e) override;
  // Builds the controls into `this`; called by the constructors.
  void build(const QnDialogTemplate& t);

 private:
  friend class QnPropertySheet;
  void wire(QWidget* w, int id, const QnControlTemplate& c);
  bool init();
  int32_t templateId_ = 0;
  bool built_ = false;
  bool initialised_ = false;
  int silent_ = 0;  // programmatic changes send no selection notifications
  int baseX_ = 6, baseY_ = 13;
  std::map<int, QPointer<QWidget>> items_;
  std::map<std::pair<int, int>, std::function<void()>> handlers_;
  std::map<int, std::function<void(int, int)>> scrollHandlers_;
  class QEventLoop* loop_ = nullptr;
  int loopCode_ = 0;
};

class QnPropertySheet;

class QnPropertyPage : public QnDialog {
 public:
  explicit QnPropertyPage(int32_t templateId);
  QString Caption() const;
  void SetModified(bool modified = true);
  bool IsModified() const { return modified_; }
  QnPropertySheet* sheet() const { return sheet_; }

  // Answer false to stay (activation, leaving) or to stop applying.
  virtual bool OnSetActive() { return true; }
  virtual bool OnKillActive() { return UpdateData(true); }
  virtual bool OnApply() {
    SetModified(false);
    return true;
  }
  virtual void OnReset() {}
  void OnOK() override {}
  void OnCancel() override { OnReset(); }

 protected:
  // Enter and Escape inside a page act on the sheet.
  void reject() override;
  void accept() override;

 private:
  friend class QnPropertySheet;
  QnPropertySheet* sheet_ = nullptr;
  bool modified_ = false;
};

class QnPropertySheet : public QDialog, public QnWnd {
 public:
  enum Flags : uint32_t { NoApplyButton = 0x1, NoHelpButton = 0x2, SwapOkCancel = 0x4 };
  QnPropertySheet(const QString& caption, QWidget* parent = nullptr, uint32_t flags = NoHelpButton);
  ~QnPropertySheet() override;

  void AddPage(QnPropertyPage* page);  // the sheet owns its pages
  int GetPageCount() const { return int(pages_.size()); }
  QnPropertyPage* GetPage(int i) const;
  QnPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  bool SetActivePage(int index);
  QPushButton* GetButton(int id) const;
  // A button added at run time; its clicks go to OnCommand(id, BN_CLICKED).
  QPushButton* AddButton(int id, const QString& text);
  void OnCommand(int id, int code, std::function<void()> handler);
  void PageChanged();

  // Answers IDOK or IDCANCEL.
  int DoModal();
  // The Apply button's work: the active page is validated, then every page applies. False when a page refused.
  bool Apply();
  void PressOK();
  void PressCancel();

 protected:
  void reject() override { PressCancel(); }

 private:
  QTabWidget* tabs_;
  QHBoxLayout* buttons_;
  std::vector<QnPropertyPage*> pages_;
  std::map<int, QPushButton*> buttonById_;
  std::map<std::pair<int, int>, std::function<void()>> handlers_;
  int current_ = -1;
  bool switching_ = false;
};

// An item delegate that hands the painting of each row to a hook.
class QnOwnerDrawDelegate : public QStyledItemDelegate {
 public:
  QnOwnerDrawDelegate(QnRowDrawHook hook, QObject* parent) : QStyledItemDelegate(parent), hook_(std::move(hook)) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QnRowDrawHook hook_;
};
