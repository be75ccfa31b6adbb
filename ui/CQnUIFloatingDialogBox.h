// A modeless dialog living in a small floating frame of its own (the measurement boxes). The frame is
// created one pixel large and fitted to the dialog once the dialog exists; closing the frame asks the
// box, which may refuse; destroying either window ends both.
#pragma once

#include "QnDialog.h"
#include "QnWnd.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class CQnUIFloatingDialogBox;

class CQnUIFloatingDialogFrame : public QWidget, public QnWnd {
 public:
  CQnUIFloatingDialogFrame();
  ~CQnUIFloatingDialogFrame() override;
  // A frame of the process-wide frame class at (x, y), one pixel large, owned by `parent`; null when
  // the window cannot be made.
  static CQnUIFloatingDialogFrame* CreateFrame(int x, int y, uint32_t style, uint32_t exStyle, QWidget* parent);
  // The maker of CreateFrame's frames (this class by default); null restores the default.
  static void SetFrameClass(std::function<CQnUIFloatingDialogFrame*()> make);
  void SetBox(CQnUIFloatingDialogBox* box) { box_ = box; }
  CQnUIFloatingDialogBox* box() const { return box_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  friend class CQnUIFloatingDialogBox;
  CQnUIFloatingDialogBox* box_ = nullptr;
};

class CQnUIFloatingDialogBox : public QnDialog {
 public:
  explicit CQnUIFloatingDialogBox(int32_t templateId, QWidget* parent = nullptr);
  ~CQnUIFloatingDialogBox() override;

  // Creates the frame on first use, then the dialog `dialogId` (the box's template) inside it.
  bool Create(int32_t dialogId, QWidget* parent, int x, int y, uint32_t frameStyle = 0, uint32_t frameExStyle = 0);
  bool ShowWindow(int cmd);
  void SetTitle(const QString& title);
  // Answers whether the frame may close (`close` false) or forgets the frame and closes the dialog
  // (`close` true). Boxes refuse with false.
  virtual bool CloseBox(bool close);
  virtual void OnFrameSize(uint32_t type, int cx, int cy) {}
  virtual void DestroyFrame();
  virtual bool FitFrameToDialog();
  void OnOK() override;
  void OnCancel() override;

  CQnUIFloatingDialogFrame* GetFrame() const { return frame_; }
  // The dialog window exists (created and not destroyed).
  bool IsWindow() const { return created_ && !destroyed_; }
  void DestroyWindow();

 private:
  CQnUIFloatingDialogFrame* frame_ = nullptr;
  bool created_ = false, destroyed_ = false;
};
