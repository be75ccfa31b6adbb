/*
 * Turns a numeric error code into message text and, when there is a window, into an error box. The
 * code selects a resource string id from a fixed table, the string of that id serves as a template
 * for the caller's arguments, and the finished text goes to the box. The formatting, showing and
 * reporting functions hand the code back unchanged, so a caller can report and return in one
 * statement.
 */
#include "SLerrors.h"

#include "QnUser.h"

namespace {

struct Pair {
  int code, id;
};
// Searched from the first pair; the first match wins, the 0 code ends the table.
constexpr Pair kMessages[] = {
    {-1, 3081},  {-2, 3082},  {-3, 3083},  {-4, 3084},  {-5, 3085},  {-6, 3086},  {-7, 3087},  {-8, 3041},
    {-9, 3037},  {-10, 3038}, {-11, 3045}, {-12, 3088}, {-13, 3112}, {-14, 3147}, {-15, 3148}, {-16, 3149},
    {-17, 3114}, {-18, 3090}, {-19, 3089}, {-20, 3093}, {-21, 3094}, {-22, 3095}, {-23, 3096}, {-24, 3116},
    {-25, 3133}, {-26, 3135}, {-62, 3194}, {-27, 3150}, {-28, 3151}, {-29, 3152}, {-30, 3153}, {-31, 3154},
    {-32, 3155}, {-33, 3212}, {-34, 3190}, {-35, 3213}, {-36, 3214}, {-37, 3215}, {-38, 3216}, {-39, 3217},
    {-40, 3218}, {-41, 3219}, {-42, 3220}, {-43, 3221}, {-44, 3222}, {-45, 3223}, {-46, 3224}, {-61, 3244},
    {-47, 3225}, {-48, 3226}, {-49, 3227}, {-50, 3228}, {-51, 3229}, {-52, 3230}, {-53, 3242}, {-54, 3254},
    {-55, 3258}, {-56, 3259}, {-57, 3260}, {-58, 3261}, {-59, 3262}, {-60, 3192}, {-63, 3292}, {-64, 3406},
    {-65, 3411}, {-66, 3412}, {-67, 3415}, {-68, 3417}, {-69, 3423}, {-70, 3424}, {-71, 3430}, {-72, 3431},
    {-73, 3012}, {-74, 3014}, {-75, 3201}, {-76, 3202}, {-77, 3438}, {-78, 3605}, {-79, 3606}, {-80, 3620},
    {-81, 3635}, {-82, 3636}, {-83, 3637}, {-84, 3638}, {-85, 3639}, {-86, 3640}, {-87, 3733}, {-88, 3731},
    {-89, 3730}, {-90, 3791}, {-91, 3792}, {-92, 3793}, {-120, 3780}, {-121, 3781}, {0, 0}};

}  // namespace

int SLerrorResourceId(int code) {
  // Code -12 stops at its pair and gives 3088; a code without a pair, such as 5, runs on to the 0
  // pair and gets the unknown-error id.
  for (const Pair* p = kMessages; p->code != 0; ++p)
    if (p->code == code) return p->id;
  return SL_RES_UNKNOWN_ERROR;
}

int SLformatErrorMessage(QString& out, int code, const std::vector<QnFmtArg>& args) {
  out.clear();
  QString tmpl = QnResString(SLerrorResourceId(code));
  // Without a template there is nothing to format, and out stays empty from the clear above.
  if (tmpl.isEmpty()) return code;
  out = QnFormatV(tmpl, args);
  // Cuts after formatting, so long arguments count towards the limit: 1023 characters remain at
  // most.
  if (out.size() > SL_MESSAGE_SIZE - 1) out.truncate(SL_MESSAGE_SIZE - 1);
  return code;
}

int SLshowErrorMessage(QWidget* window, int code, const QString& text) {
  if (window) QnMessageBox(window, text, QnResString(SL_RES_ERROR_TITLE), MB_OK | MB_ICONERROR | MB_TASKMODAL);
  return code;
}

int SLreportErrorV(QWidget* window, int code, const std::vector<QnFmtArg>& args) {
  QString text;
  SLformatErrorMessage(text, code, args);
  return SLshowErrorMessage(window, code, text);
}
