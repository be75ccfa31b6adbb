// The views' side of the contrast and LUT-correction bars: the update handlers of 38100 and 38114 that
// fill the bars' records from the active rendering context of a mosaic view.
#pragma once

class CZVviewMosaicInput;
class QnCmdUI;

class ZVviewBarUpdates {
 public:
  // Adds the handlers to a view.
  static void Install(CZVviewMosaicInput* view);
  static void OnContrastUpdate(CZVviewMosaicInput* view, QnCmdUI* ui);
  static void OnLutCorrectionUpdate(CZVviewMosaicInput* view, QnCmdUI* ui);
};
