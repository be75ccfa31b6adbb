// Searches by key pairs and stored queries.
#include <gtest/gtest.h>

#include "DCDtestUtil.h"

using namespace dcdtest;

namespace {

// Patients 1..4: P1 a study ABDOMEN of 20240131 (series CT), P2 a study CAB of 20231231 (series MR),
// P3 a study without a date or description (series CT), P4 studies of 20240101 and 20240215.
class DCDqueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = new DCDdicomdir();
    addPatient("1", {{"ABDOMEN", "20240131", "CT"}});
    addPatient("2", {{"CAB", "20231231", "MR"}});
    addPatient("3", {{nullptr, nullptr, "CT"}});
    // MR and "abdomen" sit in different studies of P4, so a two-key search can tell a match within
    // one study from a match spread over one patient. The lower-case spelling checks that text
    // keys ignore case.
    addPatient("4", {{"HEAD", "20240101", "MR"}, {"abdomen", "20240215", "CT"}});
  }
  void TearDown() override {
    root->deleteChildren();
    root->release();
  }
  struct Study {
    const char* description;
    const char* date;
    const char* modality;
  };
  // The returned pointer is borrowed: the tree holds the record's reference, so callers must not
  // release it.
  DCDcore* add(DCDcore* parent, const char* type) {
    DCDcore* r = DCDnewRecord(type);
    parent->appendChild(r, true);
    return r;
  }
  void addPatient(const char* id, std::initializer_list<Study> studies) {
    DCDcore* p = add(root, "PATIENT");
    p->setText(DCD_TAG_PATIENT_ID, id);
    int n = 0;
    for (const Study& s : studies) {
      DCDcore* st = add(p, "STUDY");
      std::string uid = std::string("1.") + id + "." + std::to_string(++n);
      st->setText(0x0020000D, uid.c_str());
      // A null leaves the field unset, which differs from storing an empty text; P3 needs this for
      // its missing date and description.
      if (s.description) st->setText(0x00081030, s.description);
      if (s.date) st->setText(0x00080020, s.date);
      DCDcore* se = add(st, "SERIES");
      se->setText(0x0020000E, (uid + ".1").c_str());
      se->setText(0x00080060, s.modality);
      DCDcore* im = add(se, "IMAGE");
      im->setText(DCD_TAG_FILE_SOP_INSTANCE, (uid + ".1.1").c_str());
    }
  }
  // Joins the IDs of the patients found, in the order found. p starts as null to begin the walk
  // and then carries the position from call to call; null with DCD_OK marks the end. Keys
  // accumulate on root, so old ones are cleared first.
  std::string patientsOf(std::initializer_list<std::pair<uint32_t, const char*>> keys) {
    root->clearQuery();
    for (auto& k : keys) EXPECT_EQ(root->addQueryKey(k.first, k.second), DCD_OK);
    std::string out;
    DCDcore* p = nullptr;
    while (root->queryNextPatient(&p) == DCD_OK && p) out += p->getText(DCD_TAG_PATIENT_ID);
    EXPECT_EQ(root->queryOperator().kind(), DCDoperator::Reset);
    return out;
  }
  DCDdicomdir* root = nullptr;
};

}  // namespace

TEST_F(DCDqueryTest, StoredQueriesByPatientStudyAndSeriesKeys) {
  struct Case {
    // The braces in cases extend the life of the list's hidden array to that of cases. Assigning a
    // new list to keys later would leave it dangling.
    std::initializer_list<std::pair<uint32_t, const char*>> keys;
    const char* patients;
  };
  // For "-20240131", P1 matches on the day itself, P2 with 20231231 and P4 with 20240101, while
  // undated P3 drops out: "124". For MR with "ab*", P2 has MR but CAB, and P4 has MR on HEAD but
  // CT on abdomen, so nothing is found.
  const Case cases[] = {
      {{{DCD_TAG_PATIENT_ID, "*"}}, "1234"},
      {{{DCD_TAG_PATIENT_ID, "?"}}, "1234"},
      {{{DCD_TAG_PATIENT_ID, "4"}}, "4"},
      {{{0x00081030, "ab*"}}, "14"},            // ABDOMEN and abdomen, not CAB
      {{{0x00080020, "-20240131"}}, "124"},     // up to and including the day
      {{{0x00080020, "20240101"}}, "14"},       // from the day on
      {{{0x00080020, "+20240101"}}, "14"},
      {{{0x00080020, "-20231231"}}, "2"},
      {{{0x00080020, "+20240216"}}, ""},
      {{{0x00080020, ""}}, "1234"},             // an empty bound matches, the undated study too
      {{{0x00080060, "MR"}}, "24"},             // a series key skips patients without such a series
      {{{0x00080060, "MR"}, {0x00081030, "ab*"}}, ""},  // both at the same study
      {{{0x00080060, "CT"}, {0x00081030, "ab*"}}, "14"},
      {{{0x00080020, "-20240131"}, {0x00080060, "CT"}}, "1"},
      {{{DCD_TAG_FILE_SOP_INSTANCE, "1.4.2.*"}}, "4"},
  };
  for (const Case& c : cases) {
    std::string keys;
    for (auto& k : c.keys) keys += std::string(k.second) + " ";
    EXPECT_EQ(patientsOf(c.keys), c.patients) << keys;
  }
}

TEST_F(DCDqueryTest, StudiesOfAPatientAndDirectSearches) {
  DCDcore* p4 = nullptr;
  ASSERT_EQ(root->findPatient(&p4, {DCDqueryArg(DCD_TAG_PATIENT_ID, "4")}), DCD_OK);
  ASSERT_NE(p4, nullptr);
  root->clearQuery();
  // The fixture sets no 0x00200010, so this also shows that "*" matches an unset field.
  root->addQueryKey(0x00200010, "*");
  std::vector<std::string> uids;
  DCDcore* s = nullptr;
  while (root->queryNextStudy(p4, &s) == DCD_OK && s) uids.push_back(s->getText(0x0020000D));
  EXPECT_EQ(uids, (std::vector<std::string>{"1.4.1", "1.4.2"}));
  // Without a parent, across patients.
  uids.clear();
  while (root->queryNextStudy(nullptr, &s) == DCD_OK && s) uids.push_back(s->getText(0x0020000D));
  EXPECT_EQ(uids.size(), 5u);
  // Direct searches with an operator pair.
  s = nullptr;
  // The operator pair turns the date into an upper bound: 20240101 passes 20240110 and HEAD is
  // found. A plain date key is a lower bound and would give the study of 20240215 instead.
  ASSERT_EQ(root->findStudy(&s, {DCDqueryArg(DCD_PATIENT, p4), DCDqueryArg(12, 0), DCDqueryArg(0x00080020, "20240110")}),
            DCD_OK);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getText(0x00081030), "HEAD");
  DCDcore* image = nullptr;
  ASSERT_EQ(root->findImage(&image, {DCDqueryArg(DCD_STUDY, s)}), DCD_OK);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->getText(DCD_TAG_FILE_SOP_INSTANCE), "1.4.1.1.1");
  // image still holds the previous hit, so the search goes on after it. The study has one image,
  // hence null, reported with DCD_OK rather than an error.
  ASSERT_EQ(root->findImage(&image, {DCDqueryArg(DCD_STUDY, s)}), DCD_OK);
  EXPECT_EQ(image, nullptr);
  DCDcore* series = nullptr;
  ASSERT_EQ(root->findSeries(&series, {DCDqueryArg(0x0020000E, "1.2.1.1")}), DCD_OK);
  ASSERT_NE(series, nullptr);
  EXPECT_EQ(series->getPatient()->getText(DCD_TAG_PATIENT_ID), "2");
}

TEST_F(DCDqueryTest, BadArguments) {
  DCDcore* s = root->firstChild();
  DCDcore* study = s->firstChild();
  DCDcore* series = study->firstChild();
  // r starts non-null so that the check below proves a refused search clears it.
  DCDcore* r = study;
  EXPECT_EQ(root->findStudy(&r, {DCDqueryArg(DCD_SERIES, series)}), DCD_BAD_RECORD);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(root->findStudy(nullptr, {}), DCD_BAD_RECORD);
  EXPECT_EQ(root->findPatient(&r, {DCDqueryArg(DCD_STUDY, study)}), DCD_BAD_RECORD);
  // A parent pair of the searched level finds nothing.
  EXPECT_EQ(root->findSeries(&r, {DCDqueryArg(DCD_SERIES, series)}), DCD_OK);
  EXPECT_EQ(r, nullptr);
  // A parent pair whose record has another type.
  EXPECT_EQ(root->findSeries(&r, {DCDqueryArg(DCD_STUDY, series)}), DCD_BAD_RECORD);
  root->clearQuery();
  EXPECT_EQ(root->queryNextPatient(&r), DCD_BAD_RECORD);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(root->addQueryKey(DCD_TAG_PATIENT_ID, "*"), DCD_OK);
  EXPECT_EQ(root->addQueryKey(DCD_TAG_PATIENT_ID, "*"), DCD_BAD_RECORD);
  root->clearQuery();
  // A date key does not fit into the one place left, although a plain key would. The count staying
  // at 9 shows that a refused key leaves nothing half added.
  for (int i = 0; i < 9; ++i) root->addQueryKey(DCD_TAG_PATIENT_ID, "*");
  EXPECT_EQ(root->addQueryKey(0x00080020, "20240101"), DCD_BAD_RECORD);
  EXPECT_EQ(root->queryKeyCount(), 9);
}

TEST_F(DCDqueryTest, OperatorMatching) {
  DCDoperator op;
  op.set(DCDoperator::NotBelow);
  EXPECT_TRUE(op.match("20240101", "20240101"));
  EXPECT_FALSE(op.match("20231231", "20240101"));
  // A missing value fails against a real bound but matches an empty one, which is why the undated
  // study appears for an empty date key.
  EXPECT_FALSE(op.match(nullptr, "20240101"));
  EXPECT_TRUE(op.match(nullptr, ""));
  std::string longBound(40, '9');
  EXPECT_FALSE(op.match("20240101", longBound.c_str()));
  op.set(DCDoperator::NotAbove);
  EXPECT_TRUE(op.match("20231231", "20240101"));
  op.reset();
  EXPECT_TRUE(op.match("20240101", "2024*"));
}

TEST(DCDqueryKnown, RecordTypeNames) {
  qnzvtest::TempDir dir;
  Root root(dir.path());
  EXPECT_FALSE(root->isKnownRecordType("ITEM"));
  // ITEM becomes known once a DICOMDIR exists in the directory, although root was created earlier;
  // the content "x" is enough.
  qnzvtest::writeFile(dir / "DICOMDIR", "x");
  EXPECT_TRUE(root->isKnownRecordType("ITEM"));
  EXPECT_TRUE(root->isKnownRecordType("INTERPRETATION"));
  EXPECT_FALSE(root->isKnownRecordType("RESULTS"));
  EXPECT_FALSE(root->isKnownRecordType("PATIENT "));
}
