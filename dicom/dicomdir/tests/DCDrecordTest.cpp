// Directory records: field dictionaries, the patient key, reading and writing fields, tree walks.
#include <gtest/gtest.h>

#include <cstdio>

#include "BAcodepage.h"
#include "DCDtestUtil.h"

using namespace dcdtest;

namespace {

std::string dumpOf(const DCDcore* r) {
  char* buffer = nullptr;
  size_t size = 0;
  // The stream allocates buffer itself and guarantees buffer and size only after a flush or close.
  // The text is therefore copied after fclose, and the buffer is then freed by the caller.
  FILE* f = open_memstream(&buffer, &size);
  r->dump(f);
  std::fclose(f);
  std::string s(buffer, size);
  std::free(buffer);
  return s;
}

// The key mode outlives a single record, so the destructor puts it back to 0 even when a failed
// assertion leaves the test early. Without it, later tests would build other patient keys.
struct KeyModeGuard {
  ~KeyModeGuard() { DCDsetPatientKeyMode(0); }
};

}  // namespace

TEST(DCDrecord, NewRecordsAndTypes) {
  DCDcore* p = DCDnewRecord("PATIENT");
  ASSERT_NE(p, nullptr);
  std::string d = dumpOf(p);
  EXPECT_EQ(d.substr(0, 20), "------ PATIENT -----");
  EXPECT_NE(d.find(": 65535\n"), std::string::npos);
  size_t empties = 0;
  // Restarting at at + 1 steps past the current hit; searching from at again would loop forever.
  for (size_t at = d.find(": <EMPTY>\n"); at != std::string::npos; at = d.find(": <EMPTY>\n", at + 1)) ++empties;
  EXPECT_EQ(empties, 6u) << d;
  EXPECT_EQ(p->getWeight(), 1);
  p->release();
  struct {
    const char* name;
    int32_t type;
  } names[] = {{"PATIENT", 3}, {"STUDY ", 4}, {"SERIES", 5}, {"IMAGE", 6}, {"RESULTS", 19}, {"INTERPRETATION", 20}};
  // "STUDY " carries the blank that DICOM adds to reach an even length, and it must still give
  // type 4.
  for (auto& n : names) {
    DCDcore* r = DCDnewRecord(n.name);
    ASSERT_NE(r, nullptr) << n.name;
    EXPECT_EQ(r->getType(), n.type);
    r->release();
  }
  // An unsupported or null name gives no record, so callers have to check the result before using
  // it.
  EXPECT_EQ(DCDnewRecord("PRESENTATION"), nullptr);
  EXPECT_EQ(DCDnewRecord(nullptr), nullptr);
  EXPECT_EQ(DCDrecordTypeOfTag(0x00100010), DCD_PATIENT);
  // A tag may occur in several record types. The character set is also read into an IMAGE record
  // further down, yet the answer here is PATIENT.
  EXPECT_EQ(DCDrecordTypeOfTag(0x00080005), DCD_PATIENT);
  EXPECT_EQ(DCDrecordTypeOfTag(0x00081030), DCD_STUDY);
  EXPECT_EQ(DCDrecordTypeOfTag(0x00080060), DCD_SERIES);
  EXPECT_EQ(DCDrecordTypeOfTag(0x00041511), DCD_IMAGE);
  EXPECT_EQ(DCDrecordTypeOfTag(0x40091005), DCD_RESULTS);
  EXPECT_EQ(DCDrecordTypeOfTag(0x40080200), DCD_INTERPRETATION);
  EXPECT_EQ(DCDrecordTypeOfTag(12), 15);
  // Pixel data belongs to none of the record types above, and such a tag falls back to
  // DCD_DICOMDIR.
  EXPECT_EQ(DCDrecordTypeOfTag(0x7FE00010), DCD_DICOMDIR);
  // Pairs a directory tag with its counterpart in an image file. The lookup works in both
  // directions, as the next line starts from the file's tag, and gives -1 where there is no pair.
  EXPECT_EQ(DCDalternateTag(0x00041511), 0x00080018);
  EXPECT_EQ(DCDalternateTag(0x00020010), 0x00041512);
  EXPECT_EQ(DCDalternateTag(0x00100010), -1);
  char text[] = "a/b/c";
  // The result is a status, not a count: two slashes are replaced and 1 comes back. The text is
  // changed in place, so it has to be a writable array.
  EXPECT_EQ(DCDreplaceChar(text, '/', '\\'), 1);
  EXPECT_STREQ(text, "a\\b\\c");
  EXPECT_EQ(DCDreplaceChar(nullptr, 'a', 'b'), 10);
}

TEST(DCDrecord, PatientKeyModes) {
  KeyModeGuard guard;
  struct {
    int mode;
    const char* key;
    int status;
  } cases[] = {{3, "AB12.DOE.JOHN", 1}, {2, "AB12.DOE", 1}, {1, "AB12", 1}, {4, "", 6}, {0 /* setting: 2 */, "AB12.DOE", 1}};
  for (auto& c : cases) {
    DCDsetPatientKeyMode(c.mode);
    DCDcore* p = DCDnewRecord("PATIENT");
    // The name is set before the ID, yet the ID comes first in the key, so the key's order does
    // not depend on the order of the calls.
    EXPECT_EQ(p->setText(DCD_TAG_PATIENT_NAME, "Doe^John"), c.status);
    EXPECT_EQ(p->setText(DCD_TAG_PATIENT_ID, "ab12"), c.status);
    EXPECT_EQ(p->getText(DCD_TAG_PATIENT_KEY), c.key) << c.mode;
    // The key cannot be set directly.
    p->setText(DCD_TAG_PATIENT_KEY, "X");
    EXPECT_EQ(p->getText(DCD_TAG_PATIENT_KEY), c.key);
    p->release();
  }
  DCDsetPatientKeyMode(3);
  DCDcore* p = DCDnewRecord("PATIENT");
  std::string longId(70, '7');
  p->setText(DCD_TAG_PATIENT_ID, longId.c_str());
  EXPECT_EQ(p->getText(DCD_TAG_PATIENT_ID), longId.substr(0, 64));
  // Key parts are cut (a name component keeps 64 characters) and upper-cased in ASCII only.
  std::string longName(100, 'x');
  p->setText(DCD_TAG_PATIENT_NAME, (longName + "^\xe9t\xe9").c_str());
  EXPECT_EQ(p->getText(DCD_TAG_PATIENT_KEY), longId.substr(0, 64) + "." + std::string(64, 'X') + ".\xe9T\xe9");
  p->release();
}

TEST(DCDrecord, FieldKindsNeverChange) {
  DCDcore* s = DCDnewRecord("SERIES");
  s->setText(0x0008103E, "abc");
  s->setTextField(0x00200011, "7");  // a text stored raw on an integer field
  // An integer written to a text field is ignored: the text stays "abc" and reading it as a number
  // gives 0.
  s->field(0x0008103E).setInt(5);
  EXPECT_EQ(s->getText(0x0008103E), "abc");
  EXPECT_EQ(s->getInt(0x0008103E), 0);
  // Through the dictionary an integer field takes the number of a text.
  DCDcore* t = DCDnewRecord("SERIES");
  bool done = false;
  t->setField(DCDfieldArg(0x00200011, "12"), &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(t->getInt(0x00200011), 12);
  // The patient name is no field of a SERIES record, so done turns false and nothing is stored.
  // fieldKind still knows the tag's kind, as it does not need the field on this record.
  t->setField(DCDfieldArg(0x00100010, "x"), &done);
  EXPECT_FALSE(done);
  EXPECT_FALSE(t->isFieldSet(0x00100010));
  EXPECT_EQ(t->fieldKind(0x00100010), 3);
  EXPECT_EQ(t->fieldKind(0x00080021), 5);
  // Two empty fields do not count as equal, so equals cannot be used to test that both are unset.
  EXPECT_FALSE(DCDfield().equals(DCDfield()));
  s->release();
  t->release();
}

TEST(DCDrecord, ReadingFromAFileDatasetAndAnItem) {
  DCcontext* ctx = nullptr;
  ASSERT_EQ(DCnewContext(&ctx), DC_OK);
  // The dataset uses the tags of an image file, while the record keeps 0x0004 tags. The checks
  // below pass only if readFields also looks under the alternate tag.
  DCaddText(ctx, 0x00080016, "1.2.840.10008.5.1.4.1.1.2");
  DCaddText(ctx, 0x00080018, "1.2.3.4");
  DCaddText(ctx, 0x00020010, "1.2.840.10008.1.2.1");
  DCaddText(ctx, 0x00200013, "17");
  DCelement* fileId = DCnewElement(ctx, 0x0004, 0x1500);
  for (const char* part : {"A", "B", "C"}) DCelementAddText(fileId, part);
  DCelement* charset = DCnewElement(ctx, 0x0008, 0x0005);
  // The empty first value has to survive as a leading backslash; dropping it would move ISO 2022
  // IR 87 into first place and change the meaning of the character set.
  for (const char* part : {"", "ISO 2022 IR 87"}) DCelementAddText(charset, part);
  DCDcore* image = DCDnewRecord("IMAGE");
  EXPECT_EQ(image->readFields(ctx), DCD_OK);
  EXPECT_EQ(image->getText(DCD_TAG_FILE_SOP_INSTANCE), "1.2.3.4");
  EXPECT_EQ(image->getText(DCD_TAG_FILE_SOP_CLASS), "1.2.840.10008.5.1.4.1.1.2");
  EXPECT_EQ(image->getText(DCD_TAG_FILE_SYNTAX), "1.2.840.10008.1.2.1");
  EXPECT_EQ(image->getText(DCD_TAG_FILE_ID), "A\\B\\C");
  EXPECT_EQ(image->getText(DCD_TAG_CHARSET), "\\ISO 2022 IR 87");
  EXPECT_EQ(image->getInt(0x00200013), 17);
  EXPECT_FALSE(image->isFieldSet(0x00280010));
  image->setText(DCD_TAG_FILE_ID, "X/Y/Z");
  EXPECT_EQ(image->getText(DCD_TAG_FILE_ID), "X\\Y\\Z");
  // 0x00880200 is a sequence, which cannot hold a text, so the call leaves it unset.
  image->setText(0x00880200, "whatever");
  EXPECT_FALSE(image->isFieldSet(0x00880200));
  DCdeleteContext(&ctx);
  image->release();
}

TEST(DCDrecord, WritingFieldsFollowsTheFlags) {
  DCcontext* ctx = nullptr;
  ASSERT_EQ(DCnewContext(&ctx), DC_OK);
  DCelement* item = DCnewItem(DCnewElement(ctx, 0x0004, 0x1220));
  DCDcore* study = DCDnewRecord("STUDY");
  study->setText(0x0020000D, "1.2.3");
  // writeHeader supplies the record type 0x00041430 and writeFields the record's own fields; a
  // complete item needs both.
  EXPECT_EQ(study->writeHeader(item), DCD_OK);
  EXPECT_EQ(study->writeFields(item), DCD_OK);
  DCelement* date = DCfindElement(item, nullptr, 0x00080020, 0);
  ASSERT_NE(date, nullptr);  // always written, empty when unset
  EXPECT_EQ(DCvalueCount(date), 0);
  EXPECT_STREQ(DCgetTopText(item, 0x00041430), "STUDY");
  EXPECT_STREQ(DCgetTopText(item, 0x0020000D), "1.2.3");
  EXPECT_EQ(DCfindElement(item, nullptr, 0x00080005, 0), nullptr);  // only when set
  DCelement* item2 = DCnewItem(DCnewElement(ctx, 0x0004, 0x1221));
  DCDcore* series = DCDnewRecord("SERIES");
  series->writeFields(item2);
  EXPECT_EQ(DCfindElement(item2, nullptr, 0x00080080, 0), nullptr);
  ASSERT_NE(DCfindElement(item2, nullptr, 0x00200011, 0), nullptr);
  DCelement* item3 = DCnewItem(DCnewElement(ctx, 0x0004, 0x1222));
  DCDcore* p = DCDnewRecord("PATIENT");
  p->setText(DCD_TAG_PATIENT_ID, "X");
  p->setText(DCD_TAG_CHARSET, "\\ISO 2022 IR 87");
  p->writeFields(item3);
  // The key exists in memory, built from the ID "X", but is kept out of the written item.
  EXPECT_EQ(DCfindElement(item3, nullptr, DCD_TAG_PATIENT_KEY, 0), nullptr);
  // The joined text is split at the backslash again, and the empty first part counts as a value.
  EXPECT_EQ(DCgetTopValueCount(item3, DCD_TAG_CHARSET), 2);
  DCdeleteContext(&ctx);
  study->release();
  series->release();
  p->release();
}

TEST(DCDrecord, PatientNameConversionKeepsTheFileBytes) {
  ASSERT_TRUE(BAcodepage::loadFrom((qnzvtest::sourceDir() / "data" / "codepages.xml").c_str()));
  DCDcore* p = DCDnewRecord("PATIENT");
  p->setText(DCD_TAG_CHARSET, "ISO_IR 100");
  // A hex escape takes in all hex digits that follow. It ends here because l and r are none; a
  // name with a to f after the escape would need a split literal.
  p->setText(DCD_TAG_PATIENT_NAME, "M\xfcller^J\xfcrgen");
  EXPECT_EQ(p->getText(DCD_TAG_PATIENT_NAME), "M\xc3\xbcller^J\xc3\xbcrgen");
  DCcontext* ctx = nullptr;
  DCnewContext(&ctx);
  DCelement* item = DCnewItem(DCnewElement(ctx, 0x0004, 0x1220));
  p->writeFields(item);
  // getText returns UTF-8, but the item gets the original Latin-1 bytes, matching the character
  // set written beside them.
  EXPECT_STREQ(DCgetTopText(item, DCD_TAG_PATIENT_NAME), "M\xfcller^J\xfcrgen");
  // A name that does not convert is kept as it is; a long one is converted whole.
  DCDcore* q = DCDnewRecord("PATIENT");
  // ISO_IR 192 is UTF-8, where the byte 0xFF can't occur, so this conversion is certain to fail.
  q->setText(DCD_TAG_CHARSET, "ISO_IR 192");
  q->setText(DCD_TAG_PATIENT_NAME, "bad\xff");
  EXPECT_EQ(q->getText(DCD_TAG_PATIENT_NAME), "bad\xff");
  DCDcore* r = DCDnewRecord("PATIENT");
  r->setText(DCD_TAG_CHARSET, "ISO_IR 100");
  // Each of the 600 Latin-1 bytes takes two bytes in UTF-8, which gives 1200. The cut to 64
  // characters applies to key parts, not to the name itself.
  std::string longName(600, '\xe9');
  r->setText(DCD_TAG_PATIENT_NAME, longName.c_str());
  EXPECT_EQ(r->getText(DCD_TAG_PATIENT_NAME).size(), 1200u);
  DCdeleteContext(&ctx);
  p->release();
  q->release();
  r->release();
  BAcodepage::reset();
}

TEST(DCDrecord, TreeWalksAndPurge) {
  DCDdicomdir* root = new DCDdicomdir();
  auto add = [](DCDcore* parent, const char* type, uint32_t keyTag, const char* key) {
    DCDcore* r = DCDnewRecord(type);
    r->setText(keyTag, key);
    parent->appendChild(r, true);  // the tree holds the record's reference
    return r;
  };
  DCDcore* p1 = add(root, "PATIENT", DCD_TAG_PATIENT_ID, "1");
  DCDcore* p2 = add(root, "PATIENT", DCD_TAG_PATIENT_ID, "2");
  DCDcore* s1 = add(p1, "STUDY", 0x0020000D, "1.1");
  DCDcore* s2 = add(p2, "STUDY", 0x0020000D, "2.1");
  // RESULTS goes in before SERIES under s1, so the searches by type and the backward step from e1
  // must tell siblings of different types apart.
  DCDcore* r1 = add(s1, "RESULTS", 0x40091005, "9.1");
  DCDcore* e1 = add(s1, "SERIES", 0x0020000E, "1.1.1");
  DCDcore* e2 = add(s2, "SERIES", 0x0020000E, "2.1.1");
  DCDcore* i1 = add(e1, "IMAGE", DCD_TAG_FILE_SOP_INSTANCE, "1.1.1.1");
  DCDcore* i2 = add(e2, "IMAGE", DCD_TAG_FILE_SOP_INSTANCE, "2.1.1.1");
  EXPECT_EQ(s1->firstChildOfType(DCD_SERIES), e1);
  EXPECT_EQ(s1->lastChildOfType(DCD_RESULTS), r1);
  EXPECT_EQ(e1->previousOfType(DCD_RESULTS), r1);
  EXPECT_EQ(root->findDescendant(DCD_SERIES, 3), e1);
  // The second argument bounds the walk: from i1 it crosses into patient 2 when bounded by root,
  // but ends with null when bounded by p1.
  EXPECT_EQ(i1->nextInTree(DCD_IMAGE, root), i2);
  EXPECT_EQ(i1->nextInTree(DCD_IMAGE, p1), nullptr);
  EXPECT_EQ(root->nextInTree(DCD_SERIES, root), e1);
  EXPECT_EQ(e1->nextInTree(DCD_SERIES, root), e2);
  EXPECT_EQ(i2->getRoot(), root);
  EXPECT_EQ(i2->getStudy(), s2);
  EXPECT_EQ(r1->getStudy(), s1);
  // The series lies three levels below root, so the search covers deeper levels as well as direct
  // children. It does not climb: e1 can't find the study above it.
  EXPECT_EQ(root->findChildByKey(DCD_SERIES, "2.1.1"), e2);
  EXPECT_EQ(root->findChildByKey(DCD_SERIES, nullptr), nullptr);
  EXPECT_EQ(e1->findChildByKey(DCD_STUDY, "1.1"), nullptr);
  EXPECT_EQ(root->findByKey("2.1.1.1"), i2);
  // Record In-use Flag 0 drops the subtree; a record without the flag stays.
  s1->setInt(DCD_TAG_IN_USE, 0);
  root->purgeInactive();
  EXPECT_EQ(p1->firstChild(), nullptr);
  EXPECT_EQ(root->countOfType(DCD_IMAGE), 1);
  root->deleteChildren();
  root->release();
}
