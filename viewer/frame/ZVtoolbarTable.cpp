/*
 * Lists the commands of the viewer's six toolbars and joins each list with its bar's ids and names
 * in one table of rows. A command list ends with an empty entry, from which count works out its
 * length for the row. ZVtoolbarTable hands out the finished rows, which are constant data.
 */
#include "ZVtoolbarTable.h"

#include "QnUIcommandIds.h"

namespace {
// One button: the command's name, as the layout file spells it, and its id.
#define ZV_CMD(id) {#id, id}
// ZV_CMD turns the identifier itself into the name, so ID_WORKLIST gives the text "ID_WORKLIST"
// beside its number. Renaming an identifier therefore also changes the name that layout files have
// to use. The arrays are constexpr, so the ids must be compile-time constants.
constexpr ZVtoolbarCommand k_standard[] = {
    ZV_CMD(ID_CLOSESELECTION),
    ZV_CMD(ID_OPENSELECTION),
    ZV_CMD(ID_ZV_OPEN_CD_DICOMDIR),
    ZV_CMD(ID_WORKLIST),
    ZV_CMD(ID_FILE_OPEN),
    ZV_CMD(ID_ZV_SHOW_DICOM_CONSOLE),
    ZV_CMD(ID_QNSCANNER),
    ZV_CMD(ID_ROTATE_90),
    ZV_CMD(ID_ROTATE_270),
    ZV_CMD(ID_FLIP_HORIZONTAL),
    ZV_CMD(ID_FLIP_VERTICAL),
    ZV_CMD(ID_FLIP_ROTATE_RESET),
    ZV_CMD(ID_RESETWL),
    ZV_CMD(ID_RESETWLTODC),
    ZV_CMD(ID_INVERSE_VIDEO),
    ZV_CMD(ID_ZV_FIT),
    ZV_CMD(ID_SCALEONE),
    ZV_CMD(ID_ZV_TILE),
    ZV_CMD(ID_SPREAD_AND_SYNCHRO),
    ZV_CMD(ID_MAGNIFIER),
    ZV_CMD(ID_FULLSCREEN),
    ZV_CMD(ID_SYNCHRO),
    ZV_CMD(ID_SYNC_CLONE_SLICES),
    ZV_CMD(ID_REFERENCELINES_SHOW),
    ZV_CMD(ID_REFERENCELINES_BOUNDS),
    ZV_CMD(ID_GRAPHICTOOLS),
    ZV_CMD(ID_QN_REPORT_NEW),
    ZV_CMD(ID_REFERENCELINES_ALLRANGE),
    ZV_CMD(ID_SYNC_SLICES_AUTO),
    ZV_CMD(ID_FILE_COMPOSEPAGE),
    ZV_CMD(ID_INVERT_STACK),
    ZV_CMD(ID_CNT_BY_FRAME),
    ZV_CMD(ID_DISP_BY_FRAME),
    ZV_CMD(ID_RESET_VIEW),
    ZV_CMD(ID_DISPLAYPREVIOUS),
    ZV_CMD(ID_DISPLAYNEXT),
    ZV_CMD(ID_FILE_SAVE_AS),
    ZV_CMD(ID_FILE_SCREENCAPTURE),
    ZV_CMD(ID_FILE_PRINT),
    ZV_CMD(ID_FILE_PRINT_PREVIEW),
    ZV_CMD(ID_ZV_FIT_AUTO),
    ZV_CMD(ID_ZV_FIT_ORIGINAL),
    ZV_CMD(ID_ZV_FIT_TRUE_SIZE),
    {nullptr, 0},
};
// A command may stand in several lists: ID_GRAPHICTOOLS is also in the standard and processing
// lists, with the same name and id.
constexpr ZVtoolbarCommand k_graphic[] = {
    ZV_CMD(ID_GRAPHICTOOLS),
    ZV_CMD(ID_GRSELECT_OBJ),
    ZV_CMD(ID_GRSERIES_IMAGE),
    ZV_CMD(ID_GRPOINT),
    ZV_CMD(ID_GRLINE),
    ZV_CMD(ID_GRARROW),
    ZV_CMD(ID_GRPOLYLINE),
    ZV_CMD(ID_GRFREELINE),
    ZV_CMD(ID_GRRECTANGLE),
    ZV_CMD(ID_GRELLIPSE),
    ZV_CMD(ID_GRPOLYGONE),
    ZV_CMD(ID_GRFREEHAND),
    ZV_CMD(ID_GRTEXT),
    ZV_CMD(ID_GRERASER),
    ZV_CMD(ID_GRCHGCOLOR),
    ZV_CMD(ID_GRGROUP),
    ZV_CMD(ID_GRUNGROUP),
    ZV_CMD(ID_GRFOREGROUND),
    ZV_CMD(ID_GRBACKGROUND),
    ZV_CMD(ID_GRVERTICALMIRROR),
    ZV_CMD(ID_GRHORIZONTALMIRROR),
    ZV_CMD(ID_GRLEFTROTATE),
    ZV_CMD(ID_GRRIGHTROTATE),
    ZV_CMD(ID_EDIT_CUT),
    ZV_CMD(ID_EDIT_COPY),
    ZV_CMD(ID_EDIT_PASTE),
    ZV_CMD(ID_GRCHGWIDTH),
    ZV_CMD(ID_GRCHGORIENTATION),
    ZV_CMD(ID_GRCHGTEXTSIZE),
    ZV_CMD(ID_GRERASERALL),
    {nullptr, 0},
};
// ID_GRSELECT_OBJ is repeated from the graphic list, so a search by id alone does not tell which
// bar a button belongs to.
constexpr ZVtoolbarCommand k_processing[] = {
    ZV_CMD(ID_GRAPHICTOOLS),
    ZV_CMD(ID_GRSELECT_OBJ),
    ZV_CMD(ID_VIEW_CONTRAST_BAR),
    ZV_CMD(ID_CONTRAST_ROI),
    ZV_CMD(ID_RELOAD),
    ZV_CMD(ID_FILTERCONV),
    ZV_CMD(ID_EDGE_ENHANCE),
    ZV_CMD(ID_HISTOEQUAL),
    ZV_CMD(ID_MASKING_AND),
    ZV_CMD(ID_MASKING_NAND),
    ZV_CMD(ID_MESSTATS),
    ZV_CMD(ID_MESHISTO),
    ZV_CMD(ID_MESTAC),
    ZV_CMD(ID_MESLINE),
    ZV_CMD(ID_MESMULTILINE),
    ZV_CMD(ID_MESRATE),
    ZV_CMD(ID_MESANGLE),
    ZV_CMD(ID_MESADVANGLE),
    ZV_CMD(ID_MESPOINT),
    ZV_CMD(ID_MESROIMAXAVG),
    ZV_CMD(ID_MESPROFILE),
    ZV_CMD(ID_MESCALIBRATION),
    {nullptr, 0},
};
// New entries go before the closing empty one; anything placed after it would not be counted.
constexpr ZVtoolbarCommand k_mosaic[] = {
    ZV_CMD(ID_BACKWARD),
    ZV_CMD(ID_FORWARD),
    ZV_CMD(ID_PAGEBACKWARD),
    ZV_CMD(ID_PAGEFORWARD),
    ZV_CMD(ID_MOSAIC1_1),
    ZV_CMD(ID_MOSAIC2_1),
    ZV_CMD(ID_MOSAIC2_2),
    ZV_CMD(ID_MOSAIC1_4),
    ZV_CMD(ID_MOSAIC2_4),
    ZV_CMD(ID_MOSAIC3_4),
    ZV_CMD(ID_MOSAIC4_4),
    ZV_CMD(ID_MOSAICINCREASE),
    ZV_CMD(ID_MOSAICDECREASE),
    ZV_CMD(ID_CINELOOP_DECR_SPEED),
    ZV_CMD(ID_CINELOOP_PAUSE),
    ZV_CMD(ID_CINELOOP_STOP),
    ZV_CMD(ID_CINELOOP_INCR_SPEED),
    ZV_CMD(ID_CINESHUFFLE),
    ZV_CMD(ID_MOSAICCUSTOM),
    ZV_CMD(ID_MOSAIC1_2),
    {nullptr, 0},
};
// The five buttons give a count of 5, because the closing entry is left out.
constexpr ZVtoolbarCommand k_mouse[] = {
    ZV_CMD(ID_LBUTTON_DWL),
    ZV_CMD(ID_LBUTTON_ROAM),
    ZV_CMD(ID_LBUTTON_ZOOM),
    ZV_CMD(ID_LBUTTON_STACK),
    ZV_CMD(ID_LBUTTON_DRAG),
    {nullptr, 0},
};
// This list's row uses a plain number as its bar id, where the other rows use a named command.
constexpr ZVtoolbarCommand k_advanced[] = {
    ZV_CMD(ID_ZV_ORTHOVIEW),
    ZV_CMD(ID_ZV_MPRMIP),
    ZV_CMD(ID_ZV_FUSION),
    ZV_CMD(ID_ZV_SUBTRACT),
    {nullptr, 0},
};

// Walks the list until an entry has a null name. The closing entry is required, since without it
// the loop would read past the array. For k_advanced it stops at index 4 and returns 4.
constexpr int count(const ZVtoolbarCommand* t) {
  int n = 0;
  while (t[n].name) ++n;
  return n;
}

// A toolbar's bar id is also the command that shows or hides it (the advanced one has none).
const ZVtoolbarRow kRows[ZV_TOOLBAR_COUNT] = {
    {ID_VIEW_TOOLBAR_STANDARD, 159, 154, "standard", "tbstd", 6078, k_standard, count(k_standard)},
    {ID_VIEW_TOOLBAR_GRAPHIC, 160, 152, "graphic", "tbgr", 6075, k_graphic, count(k_graphic)},
    {ID_VIEW_TOOLBAR_PROCESSING, 162, 156, "processing", "tbpr", 6207, k_processing, count(k_processing)},
    {ID_VIEW_TOOLBAR_MOSAIC, 158, 155, "mosaic", "tbmo", 6206, k_mosaic, count(k_mosaic)},
    {ID_VIEW_TOOLBAR_MOUSE, 164, 163, "mouse", "tbmouse", 6135, k_mouse, count(k_mouse)},
    {59411, 166, 165, "advanced", "tbadvanced", 6689, k_advanced, count(k_advanced)},
};
#undef ZV_CMD
}  // namespace

// The pointer leads to ZV_TOOLBAR_COUNT rows with static lifetime, so the caller must not free it.
// Unlike the command lists, the rows have no closing entry, and a loop over them has to stop at
// that count.
const ZVtoolbarRow* ZVtoolbarTable() { return kRows; }
