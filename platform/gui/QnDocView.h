// Documents, views and document templates.
//
// A document template ties a resource id to three factories: the document, the child frame and the
// view. Opening a document makes the document, a child frame over the main frame's MDI area and the
// view inside it. A document holds its views and a modified flag; it deletes itself when its last view
// goes. A view is a QWidget whose input and paint events arrive as the handlers below, with the
// classic flags (MK_*), virtual key codes (VK_*) and 120-unit wheel steps.
#pragma once

#include "QnCmdTarget.h"
#include "QnGdi.h"
#include "QnWnd.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QnDocTemplate;
class QnMDIChildFrame;
class QnView;
class QnPrintInfo;
class QnWinApp;

// Mouse key flags of the button, move and wheel handlers.
constexpr uint32_t MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10,
                   MK_XBUTTON1 = 0x20, MK_XBUTTON2 = 0x40;
constexpr int WHEEL_DELTA = 120;
constexpr uint32_t XBUTTON1 = 1, XBUTTON2 = 2;
// Key flags of the key handlers: the previous key state (a repeat), the Alt context, an extended key.
constexpr uint32_t QN_KF_EXTENDED = 0x100, QN_KF_ALTDOWN = 0x2000, QN_KF_REPEAT = 0x4000;
// Size types of OnSize.
constexpr uint32_t SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;

// Virtual key codes.
constexpr uint32_t VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04, VK_XBUTTON1 = 0x05,
                   VK_XBUTTON2 = 0x06, VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D,
                   VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14,
                   VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23,
                   VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
                   VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F, VK_APPS = 0x5D,
                   VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C,
                   VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F10 = 0x79,
                   VK_F24 = 0x87, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB,
                   VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF,
                   VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE;

// The virtual key of a Qt key (letters and digits are their upper-case ASCII codes); 0 for none.
uint32_t QnVirtualKey(int qtKey, Qt::KeyboardModifiers mods = {});
// The state of a modifier or mouse button key now: the high bit (0x8000) is set while it is down.
int16_t QnGetKeyState(uint32_t vk);

class QnDocument : public QnCmdTarget {
 public:
  QnDocument();
  ~QnDocument() override;

  QnDocTemplate* GetDocTemplate() const { return template_; }
  const std::vector<QnView*>& views() const { return views_; }
  QnView* firstView() const { return views_.empty() ? nullptr : views_.front(); }
  void AddView(QnView* view);
  // Removing the last view of an auto-delete document closes and deletes the document.
  void RemoveView(QnView* view);
  // OnUpdate on every view but the sender.
  void UpdateAllViews(QnView* sender, LPARAM hint = 0, void* hintObject = nullptr);

  bool IsModified() const { return modified_; }
  void SetModifiedFlag(bool modified = true) { modified_ = modified; }
  QString GetTitle() const { return title_; }
  virtual void SetTitle(const QString& title);
  QString GetPathName() const { return path_; }
  void SetPathName(const QString& path);
  bool autoDelete() const { return autoDelete_; }
  void setAutoDelete(bool on) { autoDelete_ = on; }

  virtual bool OnNewDocument();
  virtual bool OnOpenDocument(const QString& path);
  virtual void DeleteContents() {}
  // Asked before the document's last frame closes; false keeps it open.
  virtual bool SaveModified() { return true; }
  // A frame may close when it is not the document's last one, or when SaveModified agrees.
  virtual bool CanCloseFrame(QnMDIChildFrame* frame);
  // Closes every frame of the document without asking; the document is deleted when auto-delete.
  virtual void OnCloseDocument();

 private:
  friend class QnDocTemplate;
  QnDocTemplate* template_ = nullptr;
  std::vector<QnView*> views_;
  bool modified_ = false;
  bool autoDelete_ = true;
  bool closing_ = false;
  QString title_, path_;
};

class QnView : public QWidget, public QnWnd, public QnCmdTarget {
 public:
  explicit QnView(QWidget* parent = nullptr);
  ~QnView() override;

  QnDocument* GetDocument() const { return doc_; }
  QnMDIChildFrame* GetParentFrame() const;

  // Routing: the view's handlers, then its document's.
  bool OnCmdMsg(uint32_t id, QnCmdCode code, QnCmdUI* ui) override;
  // WM_COMMAND sent or posted to a view runs the command from the view.
  LRESULT windowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  virtual void OnUpdate(QnView* sender, LPARAM hint, void* hintObject) { Invalidate(); }
  virtual void OnActivateView(bool activate, QnView* activated, QnView* deactivated) {}
  virtual void OnDraw(QnDC* dc) {}

  // Printing: prepare (the print dialog), begin, then per page prepare-DC and print, end.
  virtual bool OnPreparePrinting(QnPrintInfo* info);
  bool DoPreparePrinting(QnPrintInfo* info);
  virtual void OnBeginPrinting(QnDC* dc, QnPrintInfo* info) {}
  // While printing: a job without a known last page prints one page.
  virtual void OnPrepareDC(QnDC* dc, QnPrintInfo* info);
  virtual void OnPrint(QnDC* dc, QnPrintInfo* info) { OnDraw(dc); }
  virtual void OnEndPrinting(QnDC* dc, QnPrintInfo* info) {}
  // The standard print command: true when the pages were printed.
  bool OnFilePrint();
  // Prints with a prepared job (no dialog when the job is direct).
  bool PrintJob(QnPrintInfo& info);
  // The pages of a prepared job on a printer drawing context that has a document started.
  bool PrintPages(QnPrintInfo& info, class QnPrinterDC& dc);

  // Input handlers; points are client coordinates except the wheel's and the context menu's (screen).
  virtual void OnLButtonDown(uint32_t flags, QnPoint pt) {}
  virtual void OnLButtonUp(uint32_t flags, QnPoint pt) {}
  virtual void OnLButtonDblClk(uint32_t flags, QnPoint pt) {}
  virtual void OnMButtonDown(uint32_t flags, QnPoint pt) {}
  virtual void OnMButtonUp(uint32_t flags, QnPoint pt) {}
  virtual void OnMButtonDblClk(uint32_t flags, QnPoint pt) {}
  virtual void OnRButtonDown(uint32_t flags, QnPoint pt) {}
  virtual void OnRButtonUp(uint32_t flags, QnPoint pt) {}
  virtual void OnRButtonDblClk(uint32_t flags, QnPoint pt) {}
  virtual void OnXButtonDown(uint32_t flags, uint32_t button, QnPoint pt) {}
  virtual void OnXButtonUp(uint32_t flags, uint32_t button, QnPoint pt) {}
  virtual void OnXButtonDblClk(uint32_t flags, uint32_t button, QnPoint pt) {}
  virtual void OnMouseMove(uint32_t flags, QnPoint pt) {}
  // zDelta is a multiple of WHEEL_DELTA; finer wheels are summed until a step is complete.
  virtual bool OnMouseWheel(uint32_t flags, int16_t zDelta, QnPoint screenPt) { return false; }
  virtual void OnKeyDown(uint32_t vk, uint32_t repeat, uint32_t flags) {}
  virtual void OnKeyUp(uint32_t vk, uint32_t repeat, uint32_t flags) {}
  virtual void OnSysKeyDown(uint32_t vk, uint32_t repeat, uint32_t flags) {}
  virtual void OnSysKeyUp(uint32_t vk, uint32_t repeat, uint32_t flags) {}
  virtual void OnChar(uint32_t ch, uint32_t repeat, uint32_t flags) {}
  virtual void OnContextMenu(QWidget* wnd, QPoint screenPt) {}
  virtual void OnSize(uint32_t type, int cx, int cy) {}
  virtual void OnSetFocus() {}
  virtual void OnKillFocus() {}

  QnRect GetClientRect() const { return QnRect(0, 0, width(), height()); }
  void Invalidate(bool erase = true);
  void InvalidateRect(const QnRect& r, bool erase = true);
  // Paints pending invalid parts now.
  void UpdateWindow() { repaint(); }
  QnPoint ClientToScreen(QnPoint p) const;
  QnPoint ScreenToClient(QnPoint p) const;
  // The erase flag of the paint in progress: false when every invalidation since the last paint
  // asked not to erase.
  bool eraseRequested() const { return erase_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  bool focusNextPrevChild(bool) override { return false; }  // Tab reaches the view's key handlers

 private:
  friend class QnDocument;
  void button(QMouseEvent* e, int kind);
  QnDocument* doc_ = nullptr;
  int wheelRest_ = 0;
  bool erase_ = true, pendingErase_ = false, pendingAny_ = false;
};

// The mouse flags of a Qt event's buttons and modifiers.
uint32_t QnMouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);

class QnDocTemplate : public QnCmdTarget {
 public:
  using DocFactory = std::function<QnDocument*()>;
  using FrameFactory = std::function<QnMDIChildFrame*()>;
  using ViewFactory = std::function<QnView*()>;
  enum Confidence { noAttempt = 0, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative,
                    yesAlreadyOpen };
  // The parts of the template's document string (resource string `resourceId`, parts split at "\n").
  enum DocStringIndex { windowTitle = 0, docName, fileNewName, filterName, filterExt };

  QnDocTemplate(int32_t resourceId, DocFactory doc, FrameFactory frame, ViewFactory view);
  template <class D, class F, class V>
  static std::unique_ptr<QnDocTemplate> make(int32_t resourceId) {
    return std::make_unique<QnDocTemplate>(
        resourceId, [] { return new D; }, [] { return new F; }, [] { return new V; });
  }
  ~QnDocTemplate() override;

  int32_t GetResourceId() const { return resourceId_; }
  QnWinApp* app() const { return app_; }
  QString GetDocString(DocStringIndex index) const;
  const std::vector<QnDocument*>& documents() const { return docs_; }

  // How well a path suits this template: yesAlreadyOpen (with the document) when it is open, else the
  // file's extension against the filter extension.
  virtual Confidence MatchDocType(const QString& path, QnDocument** match);
  // A null path makes a new untitled document. Answers null (and leaves nothing behind) on failure.
  virtual QnDocument* OpenDocumentFile(const QString& path, bool makeVisible = true);
  QnDocument* CreateNewDocument();
  // A child frame with a new view of `doc`, not yet shown.
  virtual QnMDIChildFrame* CreateNewFrame(QnDocument* doc);
  virtual void InitialUpdateFrame(QnMDIChildFrame* frame, QnDocument* doc, bool makeVisible = true);
  QnView* CreateView() const { return view_ ? view_() : nullptr; }
  void CloseAllDocuments(bool endSession);
  bool SaveAllModified();

 private:
  friend class QnDocument;
  friend class QnWinApp;
  void removeDocument(QnDocument* d);
  int32_t resourceId_;
  DocFactory doc_;
  FrameFactory frame_;
  ViewFactory view_;
  QnWinApp* app_ = nullptr;
  std::vector<QnDocument*> docs_;
  int untitled_ = 0;
};
