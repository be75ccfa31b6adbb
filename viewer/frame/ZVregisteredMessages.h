// The registered window messages of the viewer, one id per name for the process, filled by
// ZVregisterMessages at start-up before any window exists.
#pragma once

#include <cstdint>

extern uint32_t g_WM_QNZV_OPENURI2;
extern uint32_t g_WM_QNZV_SHOWAPP;
extern uint32_t g_WM_QNZV_NEWWINDOW;
extern uint32_t g_WM_QNZV_CLOSEALLSERIES;
extern uint32_t g_WM_QNZV_CLOSEAPP;
extern uint32_t g_WM_QNZV_CLOSEOTHERPATIENTS;
extern uint32_t g_WM_QNZV_SHOWACTIVESERIES;
extern uint32_t g_WM_QNZV_TILEMODECUSTOM_SET;
extern uint32_t g_WM_QNZV_VIEWMOSAICCUSTOM_SET;
extern uint32_t g_WM_QNZV_PSEUDOCOLORCHANGED;
extern uint32_t g_WM_QNZV_NEWSELECT;
extern uint32_t g_WM_BGNDpixelRead_MSG;
extern uint32_t g_WM_BGNDpixelRead_MSG_STATE;
extern uint32_t g_WM_QN_CSLmanager;
extern uint32_t g_RUV2_UI_WM_USER;
extern uint32_t g_WM_ZVVIEWSETINFO;
extern uint32_t g_WM_ZV_DELETE_PS;
extern uint32_t g_WM_ZV_NOTIFYACTIVATEVIEW;
extern uint32_t g_WM_GREXTGRAPHICSCHANGED;
extern uint32_t g_WM_INITDIALOGBAR;
extern uint32_t g_WM_SL_RESTORE_AND_DISPLAY_SERIES;
extern uint32_t g_WM_QnW_Navigate;
extern uint32_t g_WM_DDE_EXECUTE;

// Registers every name above (idempotent). True when every id could be given.
bool ZVregisterMessages();
