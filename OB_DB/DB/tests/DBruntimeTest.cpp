// The database runtime answers -1012 to every statement; values are always bound.
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include "DBruntime.h"
#include "OB.h"
#include "OBstream.h"
#include "QnzvNoNetwork.h"
#include "QnzvTest.h"

namespace {

// Valid calls all reach the logged-off answer, whereas a null record is refused earlier with its
// own code.
TEST(DBruntimeTest, EveryStatementAndCallIsNotLoggedOn) {
  EXPECT_FALSE(DBisLoggedOn());
  EXPECT_EQ(DBlogon("scott", "tiger", "archive"), DB_NOT_LOGGED_ON);
  EXPECT_FALSE(DBisLoggedOn());
  DBstatement s = DBprepare("SELECT 1 FROM QNLUMENAR.PATIENT WHERE PATIENT_ID = :1");
  ASSERT_EQ(DBbindText(&s, 1, "x"), 0);
  EXPECT_EQ(DBexecute(s), DB_NOT_LOGGED_ON);
  EXPECT_EQ(DBcallProcedure("GET_PATIENT", {}), DB_NOT_LOGGED_ON);
  _studyOB* study = DBcreateStudy();
  char* path = nullptr;
  EXPECT_EQ(DBsearchObjectFile(study, &path), DB_NOT_LOGGED_ON);
  // The out pointer stays null on failure, so there is nothing to free.
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(DBreadObject(study), DB_NOT_LOGGED_ON);
  EXPECT_EQ(DBsaveObject(study), DB_NOT_LOGGED_ON);
  EXPECT_EQ(DBdeleteObject(study), DB_NOT_LOGGED_ON);
  EXPECT_EQ(DBreadObject(nullptr), DB_ERR_BAD_ARGUMENT);
  OBobjectFree(study);
}

TEST(DBruntimeTest, ValuesTravelAsBoundParametersOnly) {
  _patientOB* p = DBcreatePatient();
  // The value carries quotes, so if it were pasted into the statement the search for a quote below
  // would find it.
  OBpatientVaSet(p, 0xA000, "x' OR '1'='1", 0);
  DBstatement s = DBsaveObjectStatement(p);
  EXPECT_NE(s.sql.find("QNLUMENAR."), std::string::npos);
  EXPECT_EQ(s.sql.find('\''), std::string::npos) << "no value pasted into the text";
  EXPECT_EQ(DBcheckBindings(s), 2);
  for (DBstatement t : {DBsearchObjectFileStatement(p), DBreadObjectStatement(p), DBdeleteObjectStatement(p)}) {
    EXPECT_EQ(DBcheckBindings(t), 2) << t.sql;
    // Index 1 is placeholder :2, the record type, because params counts from zero.
    EXPECT_EQ(t.params[1].i, OB_TYPE_PATIENT);
  }
  OBobjectFree(p);
  // Placeholders and bindings must agree.
  DBstatement bad = DBprepare("UPDATE QNLUMENAR.X SET A = :1, B = :2");
  // With only :1 bound the vector has one entry, so :2 lies beyond it and the check fails.
  DBbindInt(&bad, 1, 3);
  EXPECT_EQ(DBcheckBindings(bad), -1);
  // An explicit null fills the slot, so both placeholders now count as bound.
  DBbindNull(&bad, 2);
  EXPECT_EQ(DBcheckBindings(bad), 2);
  DBstatement quoted = DBprepare("SELECT ':1' FROM DUAL");
  EXPECT_EQ(DBcheckBindings(quoted), 0) << "a colon inside a literal is no placeholder";
  // 0 and 1001 lie just outside the accepted range of 1 to 1000.
  EXPECT_EQ(DBbindText(&bad, 0, "x"), DB_ERR_BAD_ARGUMENT);
  EXPECT_EQ(DBbindText(&bad, 1001, "x"), DB_ERR_BAD_ARGUMENT);
}

TEST(DBruntimeTest, ProcedureNamesArePlainIdentifiersOfTheSchema) {
  EXPECT_EQ(DBprocedureName("GET_PATIENT"), "QNLUMENAR.GET_PATIENT");
  // The last name has 31 letters, one above the limit; the others break the first-letter or
  // character rule.
  for (const char* bad : {"", "1X", "X; DROP TABLE Y", "A.B", "X--", "A B", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE"})
    EXPECT_TRUE(DBprocedureName(bad).empty()) << bad;
  EXPECT_TRUE(DBprocedureName(nullptr).empty());
  // The bad name is caught before any statement is built, hence the argument error and not the
  // logged-off one.
  EXPECT_EQ(DBcallProcedure("X; DROP TABLE Y", {}), DB_ERR_BAD_ARGUMENT);
  DBparam a;
  a.kind = DBparam::Text;
  a.text = "anything '; --";
  // Quotes and dashes are harmless in an argument because the text only receives ":1, :2"; the
  // call passes the binding check and gets as far as DBexecute.
  EXPECT_EQ(DBcallProcedure("STORE", {a, a}), DB_NOT_LOGGED_ON);
}

TEST(OBstreamTest, LocalFileOpensRemoteNameFailsWithoutAHang) {
  qnzvtest::TempDir dir;
  auto file = dir.path() / "image.dcm";
  { std::ofstream(file) << "DICM data"; }
  _imageOB* image = DBcreateImage();
  BAstream* s = OBopenStream(image, file.c_str(), "rb");
  ASSERT_NE(s, nullptr);
  // Five zeroed bytes for a read of four: the last one stays zero and ends the string for the
  // comparison.
  char buf[5] = {};
  EXPECT_EQ(BAstreamRead(s, buf, 1, 4), 4u);
  EXPECT_STREQ(buf, "DICM");
  BAstreamRelease(s);
  // The mode is tested before the path, so an existing file makes no difference.
  EXPECT_EQ(OBopenStream(image, file.c_str(), "wb"), nullptr) << "read modes only";
  EXPECT_EQ(OBopenStream(image, nullptr, "rb"), nullptr);

  // Remote names fail at once: nothing is looked up or connected.
  const int before = qnzvtest::networkCalls().load();
  // Tried with connection reuse off and then on, since both settings must fail without raising the
  // network call count.
  EXPECT_EQ(OBopenStream(image, "host:104&/x", "rb"), nullptr);
  OBsetReuseConnection(1);
  EXPECT_EQ(OBopenStream(image, "host:104&/x", "rb"), nullptr);
  // Switched off again so that the setting does not carry over into later tests.
  OBsetReuseConnection(0);
  EXPECT_EQ(qnzvtest::networkCalls().load(), before) << "a connection was attempted";
  OBobjectFree(image);

  // A record of a database connection asks the archive, which is not logged on.
  uint16_t id = 0;
  ASSERT_EQ(DBallocConnectionId(0, &id), 0);
  // The new connection is current only while the record is created, and the previous one is
  // restored at once so that later records do not get it.
  int16_t previous = DBsetCurrentConnection(id);
  _imageOB* archived = DBcreateImage();
  DBsetCurrentConnection(previous);
  // The same path opened for the first image, so null here shows that a given path is not used as
  // a fallback for a record of a database connection.
  EXPECT_EQ(OBopenStream(archived, file.c_str(), "rb"), nullptr);
  OBobjectFree(archived);
}

}  // namespace
