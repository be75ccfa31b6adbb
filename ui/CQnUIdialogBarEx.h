// A dialog bar that initialises itself once its window and controls exist (OnInitDialogBar, after the
// initial data exchange) and hands every key to its controls before the frame's accelerators. The
// contrast, LUT-correction and order-navigation bars derive from it.
#pragma once

#include "QnBars.h"

class CQnUIdialogBarEx : public QnDialogBar {
 public:
  explicit CQnUIdialogBarEx(int32_t templateId) : QnDialogBar(templateId) {}
  // Runs on the bar's "WM_INITDIALOGBAR", posted when the bar is created; empty here.
  void OnInitDialogBar() override {}
};
