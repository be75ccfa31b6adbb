// Error codes, their messages, and how connections keep and show them.
#include <gtest/gtest.h>

#include "SLconnection.h"
#include "SLerrors.h"
#include "SLtestUtil.h"

// Ties each code from -1 to -92 to its string id. The ids follow no formula and some codes stand
// out of numeric order, so a new code needs its own row. The formatter hands the code back, which
// lets a caller report and return in one statement, and it must find a text even without
// arguments.
TEST(ErrorMessages, EveryCodeHasItsString) {
  sltest::app();
  const std::pair<int, int> table[] = {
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
      {-89, 3730}, {-90, 3791}, {-91, 3792}, {-92, 3793}};
  for (const auto& [code, id] : table) {
    EXPECT_EQ(SLerrorResourceId(code), id) << code;
    QString text;
    EXPECT_EQ(SLformatErrorMessage(text, code, {}), code);
    EXPECT_FALSE(text.isEmpty()) << "no message for " << code;
  }
  QString unknown;
  // The values lie just past either end of the table and far outside it. They fall back to string
  // 3081, the one that code -1 has, so an unknown code still gives a readable message.
  for (int code : {0, -93, 5, -1000}) {
    EXPECT_EQ(SLerrorResourceId(code), 3081) << code;
    SLformatErrorMessage(unknown, code, {});
    EXPECT_EQ(unknown, QnResString(3081));
  }
}

TEST(ErrorMessages, ArgumentsFillTheTemplate) {
  sltest::app();
  QString text;
  SLformatErrorMessage(text, SL_ERR_CANNOT_OPEN, {qnArg("/media/cd/IM1")});
  EXPECT_TRUE(text.contains("/media/cd/IM1")) << text.toStdString();
  // Arguments can be texts or numbers, and qnArg wraps both kinds for the same list.
  SLformatErrorMessage(text, SL_ERR_INCONSISTENT, {qnArg("..\\SLconnection"), qnArg(702)});
  EXPECT_TRUE(text.contains("SLconnection") && text.contains("702")) << text.toStdString();
  // A template never reads past its arguments, and an over-long text is cut.
  SLformatErrorMessage(text, SL_ERR_INCONSISTENT, {});
  EXPECT_FALSE(text.isEmpty());
  SLformatErrorMessage(text, SL_ERR_CANNOT_OPEN, {qnArg(std::string(5000, 'x').c_str())});
  // 5000 characters are more than a message may hold, so the result must be exactly one character
  // short of SL_MESSAGE_SIZE.
  EXPECT_EQ(text.size(), SL_MESSAGE_SIZE - 1);
}

TEST(ErrorMessages, ShownOnlyOverAWindow) {
  sltest::app();
  sltest::BoxCounter boxes;
  SLconnection c(2, 0);
  // Without a window no box appears, but the connection still keeps the code and the text, so the
  // caller can ask for them later.
  EXPECT_EQ(SLconnectionReportError(&c, nullptr, SL_ERR_NOT_FOUND, "KEY1"), SL_ERR_NOT_FOUND);
  EXPECT_EQ(boxes.count(), 0);
  EXPECT_EQ(c.GetLastError(), SL_ERR_NOT_FOUND);
  EXPECT_TRUE(c.GetLastErrorText().contains("KEY1"));
  QWidget window;
  EXPECT_EQ(SLreportError(&window, SL_ERR_DECODE_IMAGE, "/x/IM2"), SL_ERR_DECODE_IMAGE);
  EXPECT_EQ(boxes.count(), 1);
  EXPECT_TRUE(boxes.last().contains("/x/IM2"));
  // Setting an error without a text has to clear the earlier one. Otherwise the message about KEY1
  // would be shown together with code -3.
  SLconnectionSetLastError(&c, -3, nullptr);
  EXPECT_EQ(c.GetLastError(), -3);
  EXPECT_TRUE(c.GetLastErrorText().isEmpty());
}

// The base class is a connection that holds nothing: queries succeed with empty results, while
// opening, fetching and changing are refused with codes of their own. A derived connection gets
// these answers wherever it does not override a method.
TEST(ConnectionBase, AnswersNothingAndRefusesChanges) {
  sltest::app();
  SLconnection c(2, static_cast<int16_t>(0xFBE0));
  // The pointer and the count start with values that are plainly wrong. The query must overwrite
  // both, or a caller would walk a chain that does not exist.
  OBheader* chain = reinterpret_cast<OBheader*>(1);
  int n = 5;
  EXPECT_EQ(c.QueryPatients(nullptr, &chain, &n, nullptr), 0);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(n, 0);
  // New records are tied to the current connection, so c is made current just for this allocation.
  // The earlier id is put back at once because the setting outlives this test.
  int16_t saved = DBsetCurrentConnection(c.GetId());
  auto* series = DBallocSeries();
  DBsetCurrentConnection(saved);
  EXPECT_EQ(c.ListImages(series, &chain, &n, nullptr), 0);
  EXPECT_EQ(c.DeleteSeries(series, nullptr), -45);
  EXPECT_EQ(c.Open(0, nullptr), -1);
  _patientOB* out = nullptr;
  EXPECT_EQ(c.FetchPatient("DICOMDIR.1.PA.X", &out, nullptr), -14);
  EXPECT_EQ(c.AddFileOfFormat("BMP", "/x.bmp", false, nullptr), -59);
  EXPECT_TRUE(c.GetLastErrorText().contains("BMP"));
  // The refusals come before any look at the record's kind.
  EXPECT_EQ(c.ChangeStudyStatus(reinterpret_cast<_studyOB*>(series), nullptr), -81);
  EXPECT_EQ(c.TagImage(0, reinterpret_cast<_imageOB*>(series), nullptr, 0, 0), -85);
  // The modality is compared as a whole and with its case. SRX and ko are therefore listed
  // although SR and KO are not, and so is an empty modality.
  for (const char* m : {"KO", "KO_OLD", "PR", "SR"}) EXPECT_FALSE(c.IsListedModality(m));
  for (const char* m : {"SRX", "CT", "", "ko"}) EXPECT_TRUE(c.IsListedModality(m));
  EXPECT_TRUE(c.IsDicomFormat("DICOM"));
  EXPECT_FALSE(c.IsDicomFormat("dicom"));
  EXPECT_EQ(c.GetRecordLevel(nullptr), 1024);
  EXPECT_EQ(c.GetRecordLevel(&series->header), 0);
  EXPECT_EQ(c.LoadQueryList(nullptr, nullptr, nullptr, false), 0);
  OBobjectFree(series);
  // The caller owns the transaction and deletes it. For the base class, a commit has nothing to do
  // and reports success.
  SLconnectionTx* tx = c.BeginTransaction();
  ASSERT_NE(tx, nullptr);
  EXPECT_EQ(tx->Commit(), 0);
  delete tx;
}
