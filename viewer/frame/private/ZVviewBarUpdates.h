// The views' side of the contrast and LUT-correction bars: the update handlers of ID_CONTRAST_BAR_UPDATE and ID_LUT_BAR_UPDATE that
// fill the bars' records from the active rendering context of a mosaic view (with the view's display
// notices, which the bars follow during a window-level drag), and the view's drop target.
#pragma once

class CZVviewMosaicInput;
class QnCmdUI;

class ZVviewBarUpdates {
 public:
  // Adds the handlers and the drop target to a view.
  static void Install(CZVviewMosaicInput* view);
  static void OnContrastUpdate(CZVviewMosaicInput* view, QnCmdUI* ui);
  static void OnLutCorrectionUpdate(CZVviewMosaicInput* view, QnCmdUI* ui);
};
