/*
 * Tests the key object selection document, from the title lookup and the tree of referenced
 * instances up to the finished dataset. A document is filled through setters and its reference
 * tree, then written into a context. The tests inspect the dataset directly and also read the
 * content tree back into nodes, which they delete themselves. One test hands the file to external
 * DICOM tools, and the last builds the dataset from a chain of patient, study, series and note
 * records.
 */
#include "DCkeyObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "DCsrNode.h"
#include "IOobjectEncoder.h"
#include "RecordFixtures.h"
#include "SrTestSupport.h"

using namespace DCdata;

namespace {

// The three classes stand for the three kinds of reference in the content tree: the first becomes
// an image item, the second a waveform item and the third, being neither, a composite item.
constexpr const char* kCtImage = "1.2.840.10008.5.1.4.1.1.2";
constexpr const char* kVoiceAudio = "1.2.840.10008.5.1.4.1.1.9.4.1";
constexpr const char* kKeyObject = "1.2.840.10008.5.1.4.1.1.88.59";

// The unnamed namespace keeps this type local, so another test source can define a Context of its
// own without a clash.
struct Context {
  DCcontext* ctx = nullptr;
  Context() { DCnewContext(&ctx); }
  ~Context() { DCdeleteContext(&ctx); }
};

// The patient, study and series of the note's documents.
void fillChain(srtest::RecordChain& c) {
  OBpatientFullNameSet(c.patient, "Doe^John", DC_PN_PATTERN);
  OBrecordSetText(c.patient, 0xA000, "PID-7");
  // Records hold dates as day, month name and year, and times with colons. The dataset needs
  // 20240615 and 102030 forms, so the tests that write these records also exercise the conversion.
  OBrecordSetText(c.patient, 0xA007, "02-MAR-61");
  OBrecordSetText(c.patient, 0xA009, "M");
  OBrecordSetText(c.study, 0xA800, "1.2.3.1");
  OBrecordSetText(c.study, 0xA801, "15-JUN-2024");
  OBrecordSetText(c.study, 0xA802, "10:20:30");
  OBrecordSetText(c.study, 0xA803, "S1");
  OBrecordSetText(c.study, 0xA830, "ACC1");
  OBrecordSetText(c.series, 0xB000, "KO");
  OBrecordSetText(c.series, 0xB01D, "1.2.3.1.9");
  OBrecordSetInt(c.series, 0xB01E, 99);
}

// Texts of the lines of a command's output that contain a marker.
std::vector<std::string> linesWith(const std::string& out, const std::string& marker) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  // The marker may stand anywhere in the line. Empty output gives an empty list, so callers that
  // loop over the result need a separate check that something was found.
  for (std::string l; std::getline(in, l);)
    if (l.find(marker) != std::string::npos) lines.push_back(l);
  return lines;
}

}  // namespace

// The lookup is exact: lower case or a trailing blank no longer matches, and null, empty or
// unknown reasons give 0, the default title. FOR_RESEARCH is expected to give 0 too, so title 9 is
// not reached through it.
TEST(KeyObject, TitleIndexOfReasons) {
  struct Case { const char* reason; int index; };
  const Case cases[] = {
      {nullptr, 0}, {"", 0}, {"QNZV_TAG", 0}, {"OF_INTEREST", 0}, {"REJ_QUALITY_REASONS", 1},
      {"FOR_REFERRING_PROVIDER", 2}, {"FOR_SURGERY", 3}, {"FOR_TEACHING", 4}, {"for_teaching", 0},
      {"FOR_TEACHING ", 0}, {"FOR_CONFERENCE", 5}, {"FOR_THERAPY", 6}, {"FOR_PATIENT", 7},
      {"FOR_PEER_REVIEW", 8}, {"FOR_RESEARCH", 0}, {"QUALITY_ISSUE", 10}, {"anything", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IOkeyObjectTitleIndex(c.reason), c.index) << (c.reason ? c.reason : "null");
}

TEST(KeyObject, ReferencedInstancesKeepInsertionOrderAndMergeEqualUids) {
  SOPinstRef refs;
  auto* s1 = refs.findOrAddStudy("1.1");
  auto* s2 = refs.findOrAddStudy("1.2");
  // Asking again for a known UID returns the same object, so callers can repeat the whole path for
  // each instance without creating duplicates.
  EXPECT_EQ(refs.findOrAddStudy("1.1"), s1);
  auto* se = s1->findOrAddSeries("1.1.1");
  EXPECT_EQ(s1->findOrAddSeries("1.1.1"), se);
  auto* i1 = se->findOrAddInstance("1.1.1.1");
  auto* i2 = se->findOrAddInstance("1.1.1.2");
  EXPECT_EQ(se->findOrAddInstance("1.1.1.1"), i1);
  i1->setSopClassUid(kCtImage);
  i2->setSopClassUid(kVoiceAudio);
  // Whether an instance counts as image or waveform follows from its SOP class UID, which is why
  // the class is set first.
  EXPECT_TRUE(i1->isImage());
  EXPECT_FALSE(i1->isWaveform());
  EXPECT_TRUE(i2->isWaveform());
  EXPECT_FALSE(i2->isImage());
  EXPECT_EQ(refs.firstStudy(), s1);
  EXPECT_EQ(s1->next(), s2);
  EXPECT_EQ(se->firstInstance(), i1);
  EXPECT_EQ(i1->next(), i2);
  // Comparison is exact: a different case is another UID.
  refs.findOrAddStudy("1.1 ");
  int studies = 0;
  for (auto* s = refs.firstStudy(); s; s = s->next()) ++studies;
  EXPECT_EQ(studies, 3);
  // After a reset the list is empty but can be filled again.
  refs.reset();
  EXPECT_EQ(refs.firstStudy(), nullptr);
  EXPECT_NE(refs.findOrAddStudy("2.1"), nullptr);
}

TEST(KeyObject, DocumentWritesHeaderEvidenceAndContentTree) {
  Context c;
  KeyObjectSelectionDocument doc;
  doc.setInstanceNumber(3);
  // The reason gives index 4, which selects code 113004 for the root of the content tree.
  doc.setTitleIndex(IOkeyObjectTitleIndex("FOR_TEACHING"));
  doc.setDescription("Two key images");
  doc.setObserverName(DCdataVrPN("Smith^Anna"));
  doc.setContentDate(BAdate(2024, 6, 15));
  doc.setContentTime(BAtime(10, 20, 30));
  // The observation date is one day before the content date, so exchanging the two would show in
  // the checks below.
  doc.setObservationDateTime(BAdateTime(BAdate(2024, 6, 14), BAtime(9, 0, 0)));
  auto* series = doc.referencedInstances().findOrAddStudy("1.2.3.1")->findOrAddSeries("1.2.3.1.1");
  series->findOrAddInstance("1.2.3.1.1.1")->setSopClassUid(kCtImage);
  series->findOrAddInstance("1.2.3.1.1.2")->setSopClassUid(kCtImage);
  ASSERT_EQ(doc.write(c.ctx), DC_OK);

  EXPECT_EQ(DCgetTopInt(c.ctx, 0x00200013), 3);
  EXPECT_EQ(srtest::text(c.ctx, 0x00080023), "20240615");
  // Only the leading digits are compared here and on the next line, so a fraction or other suffix
  // after the seconds does not matter.
  EXPECT_EQ(srtest::text(c.ctx, 0x00080033).substr(0, 6), "102030");
  EXPECT_EQ(srtest::text(c.ctx, 0x0040A032).substr(0, 14), "20240614090000");

  // Evidence: one study item, one series item, two instance items, all delimited.
  DCelement* evidence = srtest::child(c.ctx, 0x0040A375);
  ASSERT_NE(evidence, nullptr);
  EXPECT_EQ(srtest::lastChildTag(evidence), DC_TAG_SEQUENCE_DELIMITER);
  auto studies = srtest::childrenWithTag(evidence, DC_TAG_ITEM);
  ASSERT_EQ(studies.size(), 1u);
  EXPECT_EQ(srtest::text(studies[0], 0x0020000D), "1.2.3.1");
  auto seriesItems = srtest::childrenWithTag(srtest::child(studies[0], 0x00081115), DC_TAG_ITEM);
  ASSERT_EQ(seriesItems.size(), 1u);
  EXPECT_EQ(srtest::text(seriesItems[0], 0x0020000E), "1.2.3.1.1");
  // The document was given no retrieve AE title, so the attribute must be absent rather than
  // empty.
  EXPECT_EQ(srtest::child(seriesItems[0], 0x00080054), nullptr);
  auto instances = srtest::childrenWithTag(srtest::child(seriesItems[0], 0x00081199), DC_TAG_ITEM);
  ASSERT_EQ(instances.size(), 2u);
  EXPECT_EQ(srtest::text(instances[1], 0x00081155), "1.2.3.1.1.2");
  EXPECT_EQ(srtest::text(instances[1], 0x00081150), kCtImage);

  // The content tree, read back.
  SrNode* root = nullptr;
  // The root node is made from the dataset itself; its children are then read from the content
  // sequence in a second step.
  ASSERT_EQ(SrNode::createNode(c.ctx, &root), DC_OK);
  ASSERT_EQ(root->readChildren(srtest::child(c.ctx, 0x0040A730)), DC_OK);
  EXPECT_TRUE(root->conceptName().equals(CodedEntry("DCM", "113004", nullptr)));
  EXPECT_STREQ(root->conceptName().codeMeaning(), "For Teaching");
  EXPECT_EQ(root->relationship(), SR_NO_RELATIONSHIP);
  std::vector<std::pair<int, int>> kinds;
  for (SrNode* n = root->firstChild(); n; n = n->nextSibling()) kinds.emplace_back(n->valueType(), n->relationship());
  // Child order is part of the contract: observer type, observer name, description, then the
  // references in the order they were added. The observer items carry the context relationship,
  // the rest are contained.
  EXPECT_EQ(kinds, (std::vector<std::pair<int, int>>{{SR_CODE, SR_HAS_OBS_CONTEXT}, {SR_PNAME, SR_HAS_OBS_CONTEXT},
                                                      {SR_TEXT, SR_CONTAINS}, {SR_IMAGE, SR_CONTAINS},
                                                      {SR_IMAGE, SR_CONTAINS}}));
  // The third child is the description, as the kinds check above has shown. Without that order the
  // cast would be wrong.
  auto* text = static_cast<SrTextNode*>(root->firstChild()->nextSibling()->nextSibling());
  EXPECT_EQ(text->text(), "Two key images");
  EXPECT_TRUE(text->conceptName().equals(codedConstant(CODE_KEY_OBJECT_DESCRIPTION)));
  root->deleteTree();
}

TEST(KeyObject, OptionalPartsAreLeftOut) {
  Context c;
  KeyObjectSelectionDocument doc;
  doc.setContentDate(BAdate(2024, 6, 15));
  doc.setContentTime(BAtime(10, 20));
  // An observation time that is not valid leaves the observation date-time out.
  doc.setObservationDateTime(BAdateTime(BAdate(2024, 6, 14), BAtime(25, 0)));
  auto* series = doc.referencedInstances().findOrAddStudy("1.1")->findOrAddSeries("1.1.1");
  series->findOrAddInstance("1.1.1.1")->setSopClassUid(kVoiceAudio);
  series->findOrAddInstance("1.1.1.2")->setSopClassUid(kKeyObject);
  ASSERT_EQ(doc.write(c.ctx), DC_OK);
  EXPECT_EQ(srtest::child(c.ctx, 0x00200013), nullptr);  // instance number -1
  EXPECT_EQ(srtest::child(c.ctx, 0x0040A032), nullptr);
  EXPECT_EQ(srtest::text(c.ctx, 0x00080023), "20240615");
  // A time given without seconds is written as hours and minutes only; no zero seconds are added.
  EXPECT_EQ(srtest::text(c.ctx, 0x00080033), "1020");
  SrNode* root = nullptr;
  ASSERT_EQ(SrNode::createNode(c.ctx, &root), DC_OK);
  ASSERT_EQ(root->readChildren(srtest::child(c.ctx, 0x0040A730)), DC_OK);
  // Default title, no observer, no description; a waveform and a composite reference.
  EXPECT_STREQ(root->conceptName().codeValue(), "113000");
  ASSERT_EQ(root->countChildren(), 2);
  // The first reference is voice audio and becomes a waveform item. The second has the key object
  // class, neither image nor waveform, and becomes a composite item.
  EXPECT_EQ(root->firstChild()->valueType(), SR_WAVEFORM);
  EXPECT_EQ(root->firstChild()->nextSibling()->valueType(), SR_COMPOSITE);
  root->deleteTree();
  EXPECT_EQ(doc.write(nullptr), DC_BAD_RECORD);
}

// The document as a file: the tree the reference SR dump prints, undefined-length sequences with
// their delimiters, and the IOD checker's verdict.
TEST(KeyObject, FileOfANoteWithTwoImagesOfOneSeries) {
  // Without both tools the test is skipped instead of failing. The checker used near the end is
  // optional on its own.
  if (!srtest::haveTool("dsrdump") || !srtest::haveTool("dcmdump")) GTEST_SKIP() << "dcmtk not installed";
  srtest::RecordChain chain;
  fillChain(chain);
  _keyImageNoteOB* note = chain.addNote();
  OBrecordSetText(note, 0x2000, "1.2.3.1.9.1");
  srtest::RecordChain::addReference(note, "1.2.3.1", "1.2.3.1.1", kCtImage, "1.2.3.1.1.1");
  srtest::RecordChain::addReference(note, "1.2.3.1", "1.2.3.1.1", kCtImage, "1.2.3.1.1.2");

  Context c;
  // The header of the note's series, study and patient, then the document itself with an observer
  // and a description.
  ASSERT_EQ(IOwriteObjectToDataset(chain.series, c.ctx, nullptr), 0);
  // The header comes from the series record, which has no instance of its own, so the SOP class
  // and the instance UID are put in separately, the latter taken from the note.
  ASSERT_EQ(IOputConstantText(c.ctx, 0x00080016, kKeyObject), 0);
  ASSERT_EQ(IOputText(note, 0x2000, c.ctx, 0x00080018, IO_REPLACE), 0);
  KeyObjectSelectionDocument doc;
  doc.setInstanceNumber(1);
  doc.setTitleIndex(IOkeyObjectTitleIndex("FOR_TEACHING"));
  doc.setDescription("Two key images");
  doc.setObserverName(DCdataVrPN("Smith^Anna"));
  doc.setContentDate(BAdate(2024, 6, 15));
  doc.setContentTime(BAtime(10, 20, 30));
  // The list links through the generic record header, hence the cast back to the reference type.
  // Both references name the same study and series, so they merge into one branch with two
  // instances.
  for (const _referencedSopOB* r = note->references; r; r = reinterpret_cast<const _referencedSopOB*>(r->header.next))
    doc.referencedInstances()
        .findOrAddStudy(r->studyInstanceUid)
        ->findOrAddSeries(r->seriesInstanceUid)
        ->findOrAddInstance(r->referencedSopInstanceUid)
        ->setSopClassUid(r->referencedSopClassUid);
  ASSERT_EQ(doc.write(c.ctx), DC_OK);

  qnzvtest::TempDir dir;
  auto path = dir / "kos.dcm";
  ASSERT_EQ(srtest::writePart10(c.ctx, path), DC_OK);

  // The path is quoted for the shell, and error output is merged in so that a failure message
  // shows what the tool complained about.
  std::string sr = qnzvtest::runCommand("dsrdump +Pc '" + path.string() + "' 2>&1");
  std::vector<std::string> tree;
  // The tree lines are picked out by their angle bracket, which leaves the document header of the
  // dump out of the comparison. Leading blanks stay and show the nesting depth.
  for (const std::string& l : linesWith(sr, "<")) tree.push_back(l);
  const std::vector<std::string> expected = {
      "<CONTAINER:(113004,DCM,\"For Teaching\")=SEPARATE>",
      "  <has obs context CODE:(121005,DCM,\"Observer Type\")=(121006,DCM,\"Person\")>",
      "  <has obs context PNAME:(121008,DCM,\"Person Observer Name\")=\"Smith^Anna\">",
      "  <contains TEXT:(113012,DCM,\"Key Object Description\")=\"Two key images\">",
      "  <contains IMAGE:=(CT image,)>",
      "  <contains IMAGE:=(CT image,)>",
  };
  EXPECT_EQ(tree, expected) << sr;
  EXPECT_NE(sr.find("Key Object Selection Document"), std::string::npos) << sr;

  // Every sequence and item of the file has undefined length and ends with its delimiter.
  std::string dump = qnzvtest::runCommand("dcmdump -q '" + path.string() + "'");
  auto sequences = linesWith(dump, " SQ ");
  // The sum is three nested evidence sequences, one content sequence, four concept names (title,
  // observer type, observer name, description), one code value for the observer type and one
  // reference sequence per image: 3 + 1 + 4 + 1 + 2 = 11. Another content item or reference
  // changes it.
  ASSERT_EQ(sequences.size(), 11u) << dump;
  // The dump prints u/l in place of a number for an undefined length.
  for (const std::string& l : sequences) EXPECT_NE(l.find("u/l"), std::string::npos) << l;
  auto items = linesWith(dump, "(fffe,e000)");
  // An empty list would let the loop and the delimiter count below pass without checking anything.
  ASSERT_FALSE(items.empty());
  for (const std::string& l : items) EXPECT_NE(l.find("u/l"), std::string::npos) << l;
  // Item and sequence delimiters are separate tags, so equal counts mean one closing delimiter for
  // each opening.
  EXPECT_EQ(linesWith(dump, "(fffe,e00d)").size(), items.size());
  EXPECT_EQ(linesWith(dump, "(fffe,e0dd)").size(), sequences.size());

  if (srtest::haveTool("dciodvfy")) {
    std::string verdict = qnzvtest::runCommand("dciodvfy '" + path.string() + "' 2>&1");
    // The two errors that follow from what the document is made of: type-2 attributes of the series
    // and equipment modules that no record of the chain holds and the encoder does not write.
    const char* allowed[] = {"<ReferencedPerformedProcedureStepSequence>", "<Manufacturer>"};
    for (const std::string& l : linesWith(verdict, "Error")) {
      bool known = false;
      // An error line passes if it names one of the allowed attributes; any other error fails with
      // the full report. Lines without the word Error are not looked at.
      for (const char* a : allowed) known |= l.find(a) != std::string::npos;
      EXPECT_TRUE(known) << l << "\n" << verdict;
    }
  }
}

// The builder from the note record: what the record holds reaches the document.
TEST(KeyObject, BuilderFromNoteRecord) {
  srtest::RecordChain chain;
  fillChain(chain);
  _keyImageNoteOB* note = chain.addNote();
  OBrecordSetText(note, 0x2000, "1.2.3.1.9.1");
  // The two-digit year must come out as 2024 in the dataset.
  OBrecordSetText(note, 0x1A003, "14-JUN-24");
  OBrecordSetText(note, 0x1A004, "09:00:00");
  // Fields of the note that the record catalogue may not hold yet; each is used when it is there.
  bool hasReason = OBfieldFind(OB_TYPE_KEY_IMAGE_NOTE, 0x1A002) != nullptr;
  bool hasObserver = OBfieldFind(OB_TYPE_KEY_IMAGE_NOTE, 0x1A005) != nullptr;
  bool hasDescription = OBfieldFind(OB_TYPE_KEY_IMAGE_NOTE, 0xE808) != nullptr;
  bool hasContentDate = OBfieldFind(OB_TYPE_KEY_IMAGE_NOTE, 0x1A000) != nullptr;
  if (hasReason) OBrecordSetText(note, 0x1A002, "FOR_SURGERY");
  if (hasObserver) OBrecordSetText(note, 0x1A005, "Smith^Anna");
  if (hasDescription) OBrecordSetText(note, 0xE808, "Two key images");
  if (hasContentDate) {
    // A two-digit year is a record date too.
    OBrecordSetText(note, 0x1A000, "15-JUN-24");
    OBrecordSetText(note, 0x1A001, "10:20:30");
  }
  srtest::RecordChain::addReference(note, "1.2.3.1", "1.2.3.1.1", kCtImage, "1.2.3.1.1.1");
  srtest::RecordChain::addReference(note, "1.2.3.1", "1.2.3.1.1", kCtImage, "1.2.3.1.1.2");
  // The third reference lies in another series of the same study. That gives one study item with
  // two series items, the first of them holding two instances.
  srtest::RecordChain::addReference(note, "1.2.3.1", "1.2.3.1.2", kVoiceAudio, "1.2.3.1.2.1");

  Context c;
  // Passing the note, not the series as in the file test, makes this one call write both the
  // header and the document.
  ASSERT_EQ(IOwriteObjectToDataset(note, c.ctx, nullptr), 0);
  // No record here stores this class UID, so the encoder has to supply it. The modality, patient
  // name and study UID below come from the series, patient and study records.
  EXPECT_EQ(srtest::text(c.ctx, 0x00080016), kKeyObject);
  EXPECT_EQ(srtest::text(c.ctx, 0x00080018), "1.2.3.1.9.1");
  EXPECT_EQ(srtest::text(c.ctx, 0x00080060), "KO");
  EXPECT_EQ(srtest::text(c.ctx, 0x00100010), "Doe^John");
  EXPECT_EQ(srtest::text(c.ctx, 0x0020000D), "1.2.3.1");
  EXPECT_EQ(srtest::text(c.ctx, 0x0040A032).substr(0, 14), "20240614090000");
  if (hasContentDate) {
    EXPECT_EQ(srtest::text(c.ctx, 0x00080023), "20240615");
  }

  auto studies = srtest::childrenWithTag(srtest::child(c.ctx, 0x0040A375), DC_TAG_ITEM);
  ASSERT_EQ(studies.size(), 1u);
  auto series = srtest::childrenWithTag(srtest::child(studies[0], 0x00081115), DC_TAG_ITEM);
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ(srtest::childrenWithTag(srtest::child(series[0], 0x00081199), DC_TAG_ITEM).size(), 2u);

  SrNode* root = nullptr;
  ASSERT_EQ(SrNode::createNode(c.ctx, &root), DC_OK);
  ASSERT_EQ(root->readChildren(srtest::child(c.ctx, 0x0040A730)), DC_OK);
  // FOR_SURGERY is index 3 and gives 113003; without a reason the default title 113000 remains.
  EXPECT_STREQ(root->conceptName().codeValue(), hasReason ? "113003" : "113000");
  std::vector<int> types;
  for (SrNode* n = root->firstChild(); n; n = n->nextSibling()) types.push_back(n->valueType());
  // The expected list grows in the order of the content tree. An observer adds two items, a code
  // and a name, while the three references are there in either case.
  std::vector<int> want;
  if (hasObserver) want.insert(want.end(), {SR_CODE, SR_PNAME});
  if (hasDescription) want.push_back(SR_TEXT);
  want.insert(want.end(), {SR_IMAGE, SR_IMAGE, SR_WAVEFORM});
  EXPECT_EQ(types, want);
  root->deleteTree();

  // A null note or a null target returns -1.
  EXPECT_EQ(IOmakeKeyObjectDocument(nullptr, c.ctx), -1);
  EXPECT_EQ(IOmakeKeyObjectDocument(note, nullptr), -1);
}
