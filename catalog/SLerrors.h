// Error codes of the selection window and their messages: a code names a resource string of the
// selection window's library, a printf-style template formatted with the failing call's arguments.
#pragma once

#include <QString>

#include <vector>

#include "QnResources.h"

class QWidget;

// Longest message kept (the rest is cut).
constexpr int SL_MESSAGE_SIZE = 1024;

// Codes the selection window's parts name.
enum : int {
  SL_ERR_OPEN = -1,
  SL_ERR_NO_IMAGE = -5,
  SL_ERR_NO_MEMORY = -4,
  SL_ERR_CANNOT_OPEN = -6,
  SL_ERR_LOAD_FILE_SET = -12,
  SL_ERR_NOT_SUPPORTED = -13,
  SL_ERR_NOT_FOUND = -14,
  SL_ERR_INCONSISTENT = -15,
  SL_ERR_DECODE_IMAGE = -56,
  SL_ERR_ENCODE_REPORT = -69,
  SL_ERR_DECODE_REPORT = -70,
  SL_ERR_BAD_URI = -73,
  SL_ERR_NO_CONNECTION = -74,
  SL_ERR_READ_ONLY_SET = -120,
  SL_ERR_SET_BUSY = -121,
  SL_ERR_NO_FOLDER = -90,
  SL_ERR_NO_DICOMDIR = -91,
  SL_ERR_MISSING_FILE = -92,
};

// Resource string ids of the message box title, the unknown-code message and a few texts.
enum : int { SL_RES_ERROR_TITLE = 3039, SL_RES_UNKNOWN_ERROR = 3081 };

// The resource string of a code; 3081 for 0 and for a code outside the table.
int SLerrorResourceId(int code);
// The code's message formatted with the arguments into `out` (at most SL_MESSAGE_SIZE - 1
// characters; empty when the string cannot be loaded). Answers the code.
int SLformatErrorMessage(QString& out, int code, const std::vector<QnFmtArg>& args);
// The text in a task-modal error box titled with string 3039, over `window`; nothing without a
// window. Answers the code.
int SLshowErrorMessage(QWidget* window, int code, const QString& text);
// Formats and shows; answers the code.
int SLreportErrorV(QWidget* window, int code, const std::vector<QnFmtArg>& args);
template <class... A>
int SLreportError(QWidget* window, int code, const A&... args) {
  return SLreportErrorV(window, code, std::vector<QnFmtArg>{qnArg(args)...});
}
