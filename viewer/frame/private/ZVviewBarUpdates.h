// The views' side of the contrast and LUT-correction bars: the update handlers of 38100 and 38114 that
// fill the bars' records from the active rendering context of a mosaic view, and the view's drop target.
#pragma once

class CIrc;
class CZVviewMosaicInput;
class QnCmdUI;

class ZVviewBarUpdates {
 public:
  // Adds the handlers and the drop target to a view.
  static void Install(CZVviewMosaicInput* view);
  static void OnContrastUpdate(CZVviewMosaicInput* view, QnCmdUI* ui);
  static void OnLutCorrectionUpdate(CZVviewMosaicInput* view, QnCmdUI* ui);
  // The main frame's step during a window-level drag in a view: the bars that follow that view and
  // level show the new values at once, not at the next idle update.
  static void OnWindowLevelDrag(CZVviewMosaicInput* view, CIrc* irc);
};
