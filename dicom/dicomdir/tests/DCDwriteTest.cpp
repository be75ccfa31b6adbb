// Writing file sets, adding and deleting records and files, the lock and crash safety.
#include <gtest/gtest.h>

#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "DCDtestUtil.h"
#include "DCread.h"
#include "SYlock.h"

using namespace dcdtest;

namespace {

// Offsets of the written file: the item offsets and the link values of each item.
struct ItemLinks {
  // Position of the item in the file as the reader found it. The link values below are compared
  // with it.
  int64_t offset;
  // Links to the following record on the same level and to the first record one level down. Zero
  // means there is none.
  uint32_t next, lower;
  std::string type;
};

// Reads the DICOMDIR with the plain DICOM reader instead of DCDdicomdir, so the links are checked
// without relying on the loader of the class under test. The items come back in file order. A
// failed read is reported but does not stop the helper, so callers check the number of items
// before indexing.
std::vector<ItemLinks> readLinks(const fs::path& file, uint32_t* first, uint32_t* last) {
  std::vector<ItemLinks> out;
  DCcontext* ctx = nullptr;
  DCnewContext(&ctx);
  DCsetPath(ctx, file.c_str());
  EXPECT_EQ(DCreadFile(ctx), DC_OK);
  *first = static_cast<uint32_t>(DCgetTopInt(ctx, 0x00041200));
  *last = static_cast<uint32_t>(DCgetTopInt(ctx, 0x00041202));
  // Without the record sequence the loop does not run and the result is empty.
  DCelement* seq = DCfindElement(ctx, nullptr, 0x00041220, 0);
  for (DCrecord* r = seq ? seq->children.first : nullptr; r; r = r->next) {
    auto* item = static_cast<DCelement*>(r);
    // Entries that are not items are skipped, so the indexes of the result count directory records
    // only.
    if (item->tag != DC_TAG_ITEM) continue;
    const char* t = DCgetTopText(item, 0x00041430);
    // The type is copied into a std::string here because the text is not used after the context is
    // deleted below. A missing type becomes an empty string.
    out.push_back({item->fileOffset, static_cast<uint32_t>(DCgetTopInt(item, 0x00041400)),
                   static_cast<uint32_t>(DCgetTopInt(item, 0x00041420)), t ? t : ""});
  }
  DCdeleteContext(&ctx);
  return out;
}

fs::path pydicom(const char* name) { return qnzvtest::pydicomFile(name); }

}  // namespace

TEST(DCDwrite, OffsetsOfOnePatientWithTwoImages) {
  // The folders are declared before the Root, so the Root is destroyed first and closes the file
  // set while both TempDir objects still exist.
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(makeFile(src / "a", "P1", "Doe^John", "1.2.3", "1.2.3.4", "1.2.3.4.1"));
  ASSERT_TRUE(makeFile(src / "b", "P1", "Doe^John", "1.2.3", "1.2.3.4", "1.2.3.4.2"));
  Root root(set.path());
  // The first flag saves the DICOMDIR at once; with false a later save() is needed. The second
  // flag copies the file; with false it is moved. The last two arguments give a file id to use and
  // a subfolder for a generated id.
  ASSERT_EQ(root->addFile((src / "a").c_str(), true, true, nullptr, nullptr), DCD_OK);
  ASSERT_EQ(root->addFile((src / "b").c_str(), true, true, nullptr, nullptr), DCD_OK);
  EXPECT_TRUE(fs::exists(set / "CT000001"));
  // The expected numbers step by two from one add to the next: CT000001, CT000003, then CT000005
  // for a third file.
  EXPECT_TRUE(fs::exists(set / "CT000003"));
  EXPECT_FALSE(fs::exists(set / "DICOMDIR.new"));
  uint32_t first = 0, last = 0;
  auto items = readLinks(set / "DICOMDIR", &first, &last);
  // Patient, study, series and two images, each parent written before its children. The second
  // file adds only an image because its other keys match.
  ASSERT_EQ(items.size(), 5u);
  // Only the first seven characters are compared, since DICOM pads text of odd length with a
  // space.
  EXPECT_EQ(items[0].type.substr(0, 7), "PATIENT");
  // With a single patient the first and the last top-level record are the same item.
  EXPECT_EQ(first, items[0].offset);
  EXPECT_EQ(last, items[0].offset);
  EXPECT_EQ(items[0].lower, items[1].offset);  // patient -> study
  EXPECT_EQ(items[1].lower, items[2].offset);  // study -> series
  EXPECT_EQ(items[2].lower, items[3].offset);  // series -> first image
  EXPECT_EQ(items[3].next, items[4].offset);   // first image -> second image
  // Zero ends a chain: the last image has no successor and nothing below it, and the only patient
  // has no sibling.
  EXPECT_EQ(items[4].next, 0u);
  EXPECT_EQ(items[4].lower, 0u);
  EXPECT_EQ(items[0].next, 0u);
  // Reloaded with its mark: one chain with two images.
  Root again(set.path());
  ASSERT_EQ(again->load(), DCD_OK);
  EXPECT_EQ(again->writerKind(), 3);
  // Two adds that each saved once give a counter of 2.
  EXPECT_EQ(again->saveCounter(), 2);
  ASSERT_EQ(countType(again.dd, DCD_IMAGE), 2);
  // The steps go from patient to study to series. Counting from the series shows that both images
  // share it, which the total above cannot tell.
  EXPECT_EQ(again->firstChild()->firstChild()->firstChild()->countOfType(DCD_IMAGE), 2);
}

TEST(DCDwrite, AddingPydicomImagesToAnEmptyFolder) {
  fs::path ct = pydicom("CT_small.dcm"), mr = pydicom("MR_small.dcm");
  QNZV_REQUIRE_TESTDATA(ct);
  QNZV_REQUIRE_TESTDATA(mr);
  qnzvtest::TempDir set;
  Root root(set.path());
  ASSERT_EQ(root->addFile(ct.c_str(), true, true, nullptr, nullptr), DCD_OK);
  ASSERT_EQ(root->addFile(mr.c_str(), true, true, nullptr, nullptr), DCD_OK);
  EXPECT_TRUE(fs::is_regular_file(set / "CT000001"));
  // The prefix follows the kind of image, but the number runs on across prefixes: after CT000001
  // comes MR000003, not MR000001.
  EXPECT_TRUE(fs::is_regular_file(set / "MR000003"));
  // The same file again: already there, no second copy.
  EXPECT_EQ(root->addFile(ct.c_str(), true, true, nullptr, nullptr), DCD_EXISTS);
  int files = 0;
  // Counts the files on disk, since a refused duplicate could leave a copy behind that no record
  // mentions.
  for (auto& e : fs::directory_iterator(set.path()))
    if (e.path().filename().string().rfind("CT", 0) == 0 || e.path().filename().string().rfind("MR", 0) == 0) ++files;
  EXPECT_EQ(files, 2);

  fs::path dicomdir = set / "DICOMDIR";
  // dcmdump parses the file on its own, so a mistake shared by this library's writer and reader
  // would still show up.
  DumpCounts dump = dcmdumpCounts(dicomdir);
  EXPECT_EQ(dump.types["PATIENT"], 2);
  EXPECT_EQ(dump.types["STUDY"], 2);
  EXPECT_EQ(dump.types["SERIES"], 2);
  EXPECT_EQ(dump.types["IMAGE"], 2);
  std::string listing = qnzvtest::runCommand("dcmdump '" + dicomdir.string() + "' 2>&1");
  EXPECT_NE(listing.find("[CT000001]"), std::string::npos);
  EXPECT_NE(listing.find("[CompressedSamples^MR1]"), std::string::npos);
  // The command sends stderr into the listing, so error lines printed by dcmdump are searched too.
  EXPECT_EQ(listing.find("E:"), std::string::npos) << listing;

  // pydicom's file-set reader finds both instances and their files.
  std::string py = qnzvtest::runCommand(
      "/usr/bin/python3 -c \"import sys; from pydicom import dcmread; from pydicom.fileset import FileSet; "
      "import os; fs = FileSet(dcmread(sys.argv[1])); "
      "print(len(fs), ' '.join(sorted(str(i.node._record.ReferencedFileID) + str(os.path.isfile(i.path)) "
      "for i in fs)))\" '" +
      dicomdir.string() + "' 2>&1");
  // The script prints the number of instances, then each file id joined to whether its file
  // exists. Sorting puts the CT entry before the MR entry, whatever order pydicom returns.
  EXPECT_EQ(py, "2 CT000001True MR000003True\n");

  Root again(set.path());
  ASSERT_EQ(again->load(), DCD_OK);
  EXPECT_EQ(countType(again.dd, DCD_IMAGE), 2);
  DCDcore* image = nullptr;
  // The search starts from a null pointer, so it returns the first image that matches the file id.
  ASSERT_EQ(again->findImage(&image, {DCDqueryArg(DCD_TAG_FILE_ID, "MR000003")}), DCD_OK);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->getText(DCD_TAG_FILE_SOP_CLASS), "1.2.840.10008.5.1.4.1.1.4");
  // getPatient climbs from the image to the patient above it, so this also checks that the MR
  // image was not hung under the CT patient.
  EXPECT_EQ(image->getPatient()->getText(DCD_TAG_PATIENT_ID), "4MR1");
}

TEST(DCDwrite, SecondImageOfASeriesJoinsIt) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(makeFile(src / "a", "P1", "Doe^John", "1.2.3", "1.2.3.4", "1.2.3.4.1"));
  // This file opens a second series between the two images of the first one. The third file must
  // therefore be matched by its series UID; joining the series added last would put it in the
  // wrong place.
  ASSERT_TRUE(makeFile(src / "b", "P1", "Doe^John", "1.2.3", "1.2.3.5", "1.2.3.5.1"));
  ASSERT_TRUE(makeFile(src / "c", "P1", "Doe^John", "1.2.3", "1.2.3.4", "1.2.3.4.2"));
  Root root(set.path());
  for (const char* n : {"a", "b", "c"}) ASSERT_EQ(root->addFile((src / n).c_str(), true, true, nullptr, nullptr), DCD_OK);
  Root again(set.path());
  ASSERT_EQ(again->load(), DCD_OK);
  EXPECT_EQ(countType(again.dd, DCD_PATIENT), 1);
  EXPECT_EQ(countType(again.dd, DCD_STUDY), 1);
  EXPECT_EQ(countType(again.dd, DCD_SERIES), 2);
  // The first series holds files a and c. If c had joined b's series, the count here would be 1
  // while the number of series stayed 2.
  EXPECT_EQ(again->firstChild()->firstChild()->firstChild()->countOfType(DCD_IMAGE), 2);
}

TEST(DCDwrite, GeneratedIdsSkipExistingFilesAndUnknownClasses) {
  qnzvtest::TempDir src, set;
  // The name is taken on disk only, with no DICOMDIR and no record for it, so a new id has to be
  // checked against the folder as well as the records.
  qnzvtest::writeFile(set / "CT000001", "taken");
  Root root(set.path());
  std::string id;
  ASSERT_EQ(root->newFileId("1.2.840.10008.5.1.4.1.1.2", id), DCD_OK);
  EXPECT_EQ(id, "CT000002");
  // A SOP class without a prefix of its own gets the prefix UN.
  ASSERT_EQ(root->newFileId("1.2.3.4.5.6", id), DCD_OK);
  EXPECT_EQ(id.substr(0, 2), "UN");
  ASSERT_TRUE(makeFile(src / "x", "P1", "A^B", "1.2.3", "1.2.3.4", "1.2.3.4.9", "1.2.3.4.5.6"));
  ASSERT_EQ(root->addFile((src / "x").c_str(), true, true, nullptr, "SUB"), DCD_OK);
  Root again(set.path());
  ASSERT_EQ(again->load(), DCD_OK);
  DCDcore* image = nullptr;
  // An empty query matches the first image of any kind.
  ASSERT_EQ(again->findImage(&image, {}), DCD_OK);
  ASSERT_NE(image, nullptr);
  std::string fileId = image->getText(DCD_TAG_FILE_ID);
  // The subfolder becomes the first part of the file id, separated by a backslash as DICOM file
  // ids require.
  EXPECT_EQ(fileId.substr(0, 6), "SUB\\UN");
  std::string path;
  // Turns the backslash form back into a path on disk, which shows that the file really lies in
  // the subfolder.
  ASSERT_EQ(again->resolveFileId(fileId.c_str(), path), DCD_OK);
  EXPECT_TRUE(fs::is_regular_file(path));
}

TEST(DCDwrite, InterpretationObjectsBuildResultsRecords) {
  qnzvtest::TempDir src, set;
  // This SOP class selects a different chain of records: interpretation under results under study,
  // in place of image under series.
  ASSERT_TRUE(makeFile(src / "i", "P1", "A^B", "1.2.3", "1.2.3.4", "1.2.3.4.7", DCD_INTERPRETATION_SOP_CLASS));
  Root root(set.path());
  DCDcore* leaf = nullptr;
  ASSERT_EQ(root->buildRecords((src / "i").c_str(), &leaf), DCD_OK);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->getType(), DCD_INTERPRETATION);
  EXPECT_EQ(leaf->parent()->getType(), DCD_RESULTS);
  EXPECT_EQ(leaf->parent()->parent()->getType(), DCD_STUDY);
  EXPECT_EQ(leaf->getText(DCD_TAG_FILE_SOP_INSTANCE), "1.2.3.4.7");
  // The built chain is deleted as a whole from its patient down. After this leaf is not usable
  // until the next call has set it.
  leaf->getPatient()->deleteSubtree();
  EXPECT_EQ(root->buildRecords((src / "missing").c_str(), &leaf), DCD_READ_ERROR);
  // leaf still held the old pointer before the call, so this shows that a failed build clears the
  // output.
  EXPECT_EQ(leaf, nullptr);
}

TEST(DCDwrite, MoveIsUndoneWhenLinkingFails) {
  qnzvtest::TempDir src, set;
  // No Study Instance UID: the study record has no key.
  ASSERT_TRUE(makeFile(src / "nokey", "P1", "A^B", nullptr, "1.2.3.4", "1.2.3.4.1"));
  Root root(set.path());
  // The file is moved, not copied, so after the failure it must be back at its source; otherwise
  // the only copy would be lost.
  EXPECT_EQ(root->addFile((src / "nokey").c_str(), true, false, nullptr, nullptr), DCD_NO_KEY);
  EXPECT_TRUE(fs::is_regular_file(src / "nokey"));
  EXPECT_FALSE(fs::exists(set / "CT000001"));
  // A copy that cannot be linked is removed again.
  EXPECT_EQ(root->addFile((src / "nokey").c_str(), true, true, nullptr, nullptr), DCD_NO_KEY);
  EXPECT_FALSE(fs::exists(set / "CT000003"));
  // Both adds asked for a save, yet a failed link must not write a DICOMDIR.
  EXPECT_FALSE(fs::exists(set / "DICOMDIR"));
  // A good file moved in.
  ASSERT_TRUE(makeFile(src / "good", "P1", "A^B", "1.2.3", "1.2.3.4", "1.2.3.4.1"));
  EXPECT_EQ(root->addFile((src / "good").c_str(), true, false, nullptr, nullptr), DCD_OK);
  EXPECT_FALSE(fs::exists(src / "good"));
}

TEST(DCDwrite, DeletingAStudyRemovesItsFilesInsideTheFolderOnly) {
  qnzvtest::TempDir src, set, outside;
  ASSERT_TRUE(makeFile(src / "a", "P1", "A^B", "1.2.3", "1.2.3.4", "1.2.3.4.1"));
  ASSERT_TRUE(makeFile(src / "b", "P1", "A^B", "1.2.3", "1.2.3.4", "1.2.3.4.2"));
  // A second study of the same patient, which must survive when study 1.2.3 is deleted.
  ASSERT_TRUE(makeFile(src / "c", "P1", "A^B", "1.2.9", "1.2.9.4", "1.2.9.4.1"));
  ASSERT_TRUE(makeFile(src / "d", "P1", "A^B", "1.2.3", "1.2.3.4", "1.2.3.4.3"));
  qnzvtest::writeFile(outside / "victim", "keep me");
  // A folder link inside the set that points out of it. A file id such as LINK\D looks harmless as
  // text, so only resolving the link shows where it leads.
  fs::create_symlink(outside.path(), set / "LINK");
  fs::copy_file(src / "d", set / "LINK" / "D");  // lands outside, through the link
  Root root(set.path());
  for (const char* n : {"a", "b", "c"}) ASSERT_EQ(root->addFile((src / n).c_str(), true, true, nullptr, nullptr), DCD_OK);
  // Records whose file ids lead out of the folder.
  fs::copy_file(src / "d", set / "D1");
  ASSERT_EQ(root->addFile((src / "d").c_str(), true, true, "LINK\\D", nullptr), DCD_FAILED);
  // Goes back to the state saved on disk before the record is planted.
  ASSERT_EQ(root->reload(), DCD_OK);
  DCDcore* study = nullptr;
  ASSERT_EQ(root->findStudy(&study, {DCDqueryArg(0x0020000D, "1.2.3")}), DCD_OK);
  ASSERT_NE(study, nullptr);
  // An image record naming "..\victim" is planted under the study.
  DCDcore* planted = DCDnewRecord("IMAGE");
  planted->setText(DCD_TAG_FILE_SOP_INSTANCE, "1.2.3.4.99");
  // The id climbs out of the set and into the neighbouring folder. It reaches the victim only if
  // both temporary folders have the same parent.
  std::string victimId = "..\\" + outside.path().filename().string() + "\\victim";
  planted->setText(DCD_TAG_FILE_ID, victimId.c_str());
  // firstChild is the series of study 1.2.3, so deleting the study reaches the planted record too.
  study->firstChild()->appendChild(planted, true);
  ASSERT_EQ(root->save(), DCD_OK);
  // deleteRecord finds its target by type and key, so a fresh record holding only the Study
  // Instance UID is enough. The key record stays with the caller and is released afterwards.
  DCDcore* key = DCDnewRecord("STUDY");
  key->setText(0x0020000D, "1.2.3");
  ASSERT_EQ(root->deleteRecord(key), DCD_OK);
  key->release();
  EXPECT_FALSE(fs::exists(set / "CT000001"));
  EXPECT_FALSE(fs::exists(set / "CT000003"));
  // The file of the other study, added third.
  EXPECT_TRUE(fs::exists(set / "CT000005"));
  EXPECT_EQ(qnzvtest::readFile(outside / "victim"), "keep me");
  EXPECT_TRUE(fs::exists(outside / "D"));
  Root again(set.path());
  ASSERT_EQ(again->load(), DCD_OK);
  EXPECT_EQ(countType(again.dd, DCD_STUDY), 1);
  // Only the image of study 1.2.9 is left. The planted record is gone as well, although the file
  // it named was kept.
  EXPECT_EQ(countType(again.dd, DCD_IMAGE), 1);
  DumpCounts dump = dcmdumpCounts(set / "DICOMDIR");
  EXPECT_EQ(dump.types["STUDY"], 1);
}

TEST(DCDwrite, InsertingRecords) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(makeFile(src / "a", "P1", "A^B", "1.2.3", "1.2.3.4", "1.2.3.4.1"));
  Root root(set.path());
  ASSERT_EQ(root->addFile((src / "a").c_str(), true, true, nullptr, nullptr), DCD_OK);
  // The whole file is kept, so even a changed save counter would show up in the comparison below.
  std::string before = qnzvtest::readFile(set / "DICOMDIR");
  // A patient with an existing key: 5, nothing written.
  DCDcore* p = DCDnewRecord("PATIENT");
  p->setText(DCD_TAG_PATIENT_NAME, "A^B");
  p->setText(DCD_TAG_PATIENT_ID, "P1");
  ASSERT_EQ(root->updateRecord(&p), DCD_EXISTS);
  EXPECT_EQ(qnzvtest::readFile(set / "DICOMDIR"), before);
  // A new study under it.
  DCDcore* s = DCDnewRecord("STUDY");
  s->setText(0x0020000D, "1.2.77");
  // The study takes its place in the file set from its parent, so it is attached to a patient with
  // the existing key before it is passed on.
  p->appendChild(s, true);
  ASSERT_EQ(root->updateRecord(&s), DCD_OK);
  // The test still holds both records after the calls and releases the child before its parent.
  s->release();
  p->release();
  // A series without a parent is refused.
  DCDcore* orphan = DCDnewRecord("SERIES");
  // With no parent there is nothing to say which study the series belongs to.
  EXPECT_EQ(root->updateRecord(&orphan), DCD_BAD_ARGUMENT);
  orphan->release();
  Root again(set.path());
  ASSERT_EQ(again->load(), DCD_OK);
  EXPECT_EQ(countType(again.dd, DCD_STUDY), 2);
}

TEST(DCDwrite, CounterAndOlderWriterMeta) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(makeFile(src / "a", "P1", "A^B", "1.2.3", "1.2.3.4", "1.2.3.4.1"));
  Root root(set.path());
  ASSERT_EQ(root->addFile((src / "a").c_str(), true, true, nullptr, nullptr), DCD_OK);
  // Stamps the counter 7 into the file. The reload makes the Root take it over, and the next save
  // writes 8.
  ASSERT_EQ(DCDstampFile((set / "DICOMDIR").c_str(), 7), DCD_OK);
  ASSERT_EQ(root->reload(), DCD_OK);
  ASSERT_EQ(root->save(), DCD_OK);
  // The text has 24 characters and ends in the counter 8; the 25th byte is its terminating zero.
  // The explicit length is needed because a std::string built from the literal alone would stop
  // before that zero.
  EXPECT_EQ(qnzvtest::readFile(set / "DICOMDIR").substr(0, 25), std::string("1.2.999.7.41.1.3.3.1.1.8\0", 25));
  // A file of the older writer is written with the default meta values.
  root->setMeta(0x00020013, "SOMETHING");
  root->setTextField(0x00020012, "1.2.3.4");
  std::string bytes = qnzvtest::readFile(set / "DICOMDIR");
  ASSERT_EQ(root->save(), DCD_OK);
  std::string listing = qnzvtest::runCommand("dcmdump '" + (set / "DICOMDIR").string() + "' 2>&1");
  EXPECT_NE(listing.find("[SOMETHING]"), std::string::npos);
  // Restamped as the older writer would: its text, and the mark over the same bytes.
  bytes = qnzvtest::readFile(set / "DICOMDIR");
  // The text area is the first 108 bytes and the mark the next 20, together the 128-byte DICOM
  // preamble. Clearing the area first leaves zeros behind the new text.
  std::memset(bytes.data(), 0, 108);
  std::memcpy(bytes.data(), "1.2.999.7.41.1.3.2.1.1.3", 24);
  // The mark is computed from the file on disk, so the bytes are written once with the new text,
  // and a second time with the mark that belongs to them.
  qnzvtest::writeFile(set / "DICOMDIR", bytes);
  DCDmark mark;
  ASSERT_EQ(DCDcomputeMarkOfFile((set / "DICOMDIR").c_str(), mark), DCD_OK);
  std::memcpy(bytes.data() + 108, mark.data(), 20);
  qnzvtest::writeFile(set / "DICOMDIR", bytes);
  Root old(set.path());
  ASSERT_EQ(old->load(), DCD_OK);
  EXPECT_EQ(old->writerKind(), 2);
  // The file itself still contains SOMETHING, but for this kind of writer load replaces the meta
  // values with the defaults.
  EXPECT_EQ(old->getMetaText(0x00020013), "QnDCMclient1.1");
  EXPECT_EQ(old->getMetaText(0x00020012), DCD_WRITER_TEXT);
  ASSERT_EQ(old->save(), DCD_OK);
  listing = qnzvtest::runCommand("dcmdump '" + (set / "DICOMDIR").string() + "' 2>&1");
  EXPECT_NE(listing.find("[QnDCMclient1.1]"), std::string::npos);
}

TEST(DCDwrite, FailedWritesLeaveTheOldFile) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(makeFile(src / "a", "P1", "A^B", "1.2.3", "1.2.3.4", "1.2.3.4.1"));
  Root root(set.path());
  ASSERT_EQ(root->addFile((src / "a").c_str(), true, true, nullptr, nullptr), DCD_OK);
  std::string before = qnzvtest::readFile(set / "DICOMDIR");
  // The rename fails (the target is a folder): the old file stays and no temporary is left behind.
  fs::rename(set / "DICOMDIR", set / "OLD");
  // The entry inside the folder shows afterwards that the save did not remove or replace what
  // stood in its way.
  fs::create_directories(set / "DICOMDIR" / "x");
  EXPECT_EQ(root->save(), DCD_WRITE_ERROR);
  EXPECT_TRUE(fs::is_directory(set / "DICOMDIR" / "x"));
  EXPECT_EQ(qnzvtest::readFile(set / "OLD"), before);
  // A temporary has one character before "DICOMDIR.", so the text is found at position 1.
  // DICOMDIR.lock gives position 0 and may stay; other names give npos.
  for (const auto& e : fs::directory_iterator(set.path()))
    EXPECT_NE(e.path().filename().string().find("DICOMDIR."), 1u) << "left behind: " << e.path();
}

TEST(DCDwrite, APlantedLinkIsNeverWrittenThrough) {
  qnzvtest::TempDir src, set, elsewhere;
  ASSERT_TRUE(makeFile(src / "a", "P1", "A^B", "1.2.3", "1.2.3.4", "1.2.3.4.1"));
  qnzvtest::writeFile(elsewhere / "victim", "keep me");
  // Links under every name an older writer used for its new file.
  fs::create_symlink(elsewhere / "victim", set / "DICOMDIR.new");
  Root root(set.path());
  // Opening DICOMDIR.new for writing would follow the link and overwrite the victim.
  ASSERT_EQ(root->addFile((src / "a").c_str(), true, true, nullptr, nullptr), DCD_OK);
  ASSERT_EQ(root->save(), DCD_OK);
  EXPECT_EQ(qnzvtest::readFile(elsewhere / "victim"), "keep me");
  EXPECT_FALSE(fs::is_symlink(set / "DICOMDIR"));
  // A link planted as the target itself is replaced by the new file, its own target untouched.
  fs::remove(set / "DICOMDIR");
  fs::create_symlink(elsewhere / "victim", set / "DICOMDIR");
  // The save has to replace the directory entry. Writing to the existing name would follow the
  // link.
  ASSERT_EQ(root->save(), DCD_OK);
  EXPECT_EQ(qnzvtest::readFile(elsewhere / "victim"), "keep me");
  // symlink_status looks at the entry itself. A plain is_regular_file on the path would follow a
  // remaining link and pass.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(set / "DICOMDIR")));
}

TEST(DCDwrite, LockNestsAndExcludesOthers) {
  qnzvtest::TempDir set;
  Root root(set.path());
  // A separate lock object on the same file stands in for another program, although both live in
  // this process.
  sys::FileLock other(root->filePath("DICOMDIR.lock"));
  ASSERT_EQ(root->lock(), DCD_OK);
  ASSERT_EQ(root->lock(), DCD_OK);
  EXPECT_EQ(root->lockCount(), 2);
  EXPECT_FALSE(other.tryAcquire());
  root->unlock();
  // The first unlock only lowers the count from 2 to 1; the file lock is given up when it reaches
  // 0.
  EXPECT_FALSE(other.tryAcquire());
  root->unlock();
  EXPECT_TRUE(other.tryAcquire());
  other.release();
}

TEST(DCDwrite, TwoProcessesAddingAtOnceLoseNothing) {
  qnzvtest::TempDir src, set;
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 50; ++i) {
      std::string n = std::to_string(p) + "_" + std::to_string(i);
      ASSERT_TRUE(makeFile(src / n, ("P" + std::to_string(i % 3)).c_str(), "A^B", ("1.2." + std::to_string(i % 3)).c_str(),
                           ("1.2.5." + std::to_string(p)).c_str(), ("1.2.6." + std::to_string(p) + "." + std::to_string(i + 1)).c_str()));
    }
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    children[p] = fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      int failures = 0;
      {
        // Each child opens its own Root after the fork, so the two share only the files on disk.
        // The inner block closes it, because _exit runs no destructors.
        Root root(set.path());
        for (int i = 0; i < 50; ++i) {
          std::string n = std::to_string(p) + "_" + std::to_string(i);
          if (root->addFile((src / n).c_str(), true, true, nullptr, nullptr) != DCD_OK) ++failures;
        }
      }
      // _exit keeps the child from running the parent's destructors and exit handlers on its
      // copies of the test objects.
      _exit(failures == 0 ? 0 : 1);
    }
  }
  for (pid_t c : children) {
    int status = 0;
    ASSERT_EQ(waitpid(c, &status, 0), c);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Root root(set.path());
  ASSERT_EQ(root->load(), DCD_OK);
  // Two processes with 50 files each. A process that saved from an outdated view would drop
  // records of the other and lower the count.
  EXPECT_EQ(countType(root.dd, DCD_IMAGE), 100);
  DCDcore* image = nullptr;
  // Each call continues after the image passed in, and a null image ends the walk.
  while (root->findImage(&image, {}) == DCD_OK && image) {
    std::string path;
    // With false the path is built from the id as written, without looking for a differently
    // spelled name, so the file must exist under exactly that name.
    ASSERT_EQ(root->resolveFileId(image->textField(DCD_TAG_FILE_ID), path, false), DCD_OK);
    EXPECT_TRUE(fs::is_regular_file(path));
  }
}

TEST(DCDwrite, AKilledWriterLeavesALoadableFileSet) {
  qnzvtest::TempDir src, set;
  {
    Root root(set.path());
    for (int i = 0; i < 200; ++i) {
      std::string n = std::to_string(i);
      ASSERT_TRUE(makeFile(src / n, "P1", "A^B", "1.2.3", ("1.2.3." + std::to_string(i % 7)).c_str(),
                           ("1.2.3.4." + std::to_string(i + 1)).c_str()));
      // Nothing is saved per file; the single save after the loop writes all 200 records, spread
      // over seven series.
      ASSERT_EQ(root->addFile((src / n).c_str(), false, true, nullptr, nullptr), DCD_OK);
    }
    ASSERT_EQ(root->save(), DCD_OK);
  }
  for (int round = 0; round < 12; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Root root(set.path());
      for (;;)
        if (root->reload() == DCD_OK) root->save();
    }
    // The delay grows from 5 ms in the first round to 82 ms in the last, so the kills fall into
    // different stages of loading and saving.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
    // SIGKILL cannot be caught, so the child gets no chance to clean up or unlock.
    kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure the child is gone before its files are examined.
    waitpid(child, &status, 0);
    Root root(set.path());
    ASSERT_EQ(root->load(), DCD_OK) << "round " << round;
    // Every round must still show all 200 records; a file that loads but has been cut short would
    // fail here.
    EXPECT_EQ(countType(root.dd, DCD_IMAGE), 200);
  }
  // A new file left behind by a killed writer does not stop the next save, which removes it.
  Root root(set.path());
  ASSERT_EQ(root->load(), DCD_OK);
  EXPECT_EQ(root->save(), DCD_OK);
  EXPECT_FALSE(fs::exists(set / "DICOMDIR.new"));
  for (const auto& e : fs::directory_iterator(set.path()))
    EXPECT_NE(e.path().filename().string().find("DICOMDIR."), 1u) << "left behind: " << e.path();
}

// A writer adding files, killed at random moments: every file under a final name in the set is whole
// (a copy of its source), the file set loads, and the next add leaves no temporary behind.
TEST(DCDwrite, AKilledAddLeavesNoPartialFile) {
  qnzvtest::TempDir src, set;
  const int kSources = 12;  // and one more for the last add
  std::vector<std::string> sources;
  // Makes 13 files, s0 to s12. The children use s0 to s11 only, so s12 is still new for the last
  // add.
  for (int i = 0; i <= kSources; ++i) {
    DCcontext* ctx = nullptr;
    ASSERT_EQ(DCnewContext(&ctx), DC_OK);
    DCaddText(ctx, 0x00080016, "1.2.840.10008.5.1.4.1.1.7");
    DCaddText(ctx, 0x00080018, ("1.2.3.9." + std::to_string(i + 1)).c_str());
    DCaddText(ctx, 0x00080060, "OT");
    DCaddText(ctx, 0x00100010, "KILL^TEST");
    DCaddText(ctx, 0x00100020, "K1");
    DCaddText(ctx, 0x0020000D, "1.2.3.9");
    DCaddText(ctx, 0x0020000E, "1.2.3.9.0");
    DCaddInt(ctx, 0x00200013, i + 1);
    // 2 MiB filled with a value that differs per file. The size makes it likelier that a kill
    // lands in the middle of a copy, and the fill helps to tell the sources apart.
    std::string pixels(2 << 20, static_cast<char>(i + 1));
    DCelement* e = DCnewElement(ctx, 0x7FE0, 0x0010);
    e->vr = DC_VR_OB;
    DCelementAddBytes(e, pixels.data(), static_cast<int64_t>(pixels.size()));
    DCsetContext(ctx, 0x20010, "1.2.840.10008.1.2.1", 0);
    fs::path p = src / ("s" + std::to_string(i));
    ASSERT_EQ(DCsetFileMeta(ctx), DC_OK);
    ASSERT_EQ(DCsetPath(ctx, p.c_str()), DC_OK);
    ASSERT_EQ(DCwriteFile(ctx), DC_OK);
    DCdeleteContext(&ctx);
    sources.push_back(qnzvtest::readFile(p));
  }
  {
    Root root(set.path());
    // Writes an empty DICOMDIR first, so load succeeds even when the first child dies before
    // saving anything.
    ASSERT_EQ(root->save(), DCD_OK);
  }
  // A fixed seed repeats the same delays on each run, though where the child is at that moment
  // still varies.
  std::srand(4242);
  for (int round = 0; round < 16; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Root root(set.path());
      root->load();
      // Runs until killed. Results are ignored, because once a source is in the set, adding it
      // again is refused as a duplicate.
      for (int i = 0;; i = (i + 1) % kSources) root->addFile((src / ("s" + std::to_string(i))).c_str(), true, true, nullptr, nullptr);
    }
    // Between 3 and just under 43 milliseconds.
    std::this_thread::sleep_for(std::chrono::microseconds(3000 + std::rand() % 40000));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    for (const auto& e : fs::recursive_directory_iterator(set.path())) {
      if (!e.is_regular_file()) continue;
      std::string name = e.path().filename().string();
      // Names with a leading dot are temporaries. They may be incomplete at this point and are
      // checked only after the last add.
      if (name == "DICOMDIR" || name == "DICOMDIR.lock" || name[0] == '.') continue;
      std::string bytes = qnzvtest::readFile(e.path());
      // A file counts as whole only if all its bytes equal those of one source; a truncated copy
      // matches none.
      EXPECT_TRUE(std::find(sources.begin(), sources.end(), bytes) != sources.end())
          << "round " << round << ": partial file " << e.path() << " of " << bytes.size() << " bytes";
    }
    Root root(set.path());
    ASSERT_EQ(root->load(), DCD_OK) << "round " << round;
  }
  Root root(set.path());
  ASSERT_EQ(root->load(), DCD_OK);
  // The one source no child has added, so the call must do a full add and cannot end early with
  // DCD_EXISTS.
  ASSERT_EQ(root->addFile((src / ("s" + std::to_string(kSources))).c_str(), true, true, nullptr, nullptr), DCD_OK);
  for (const auto& e : fs::recursive_directory_iterator(set.path()))
    EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
  // Nor an image that no record names.
  std::set<std::string> named;
  DCDcore* image = nullptr;
  while (root->findImage(&image, {}) == DCD_OK && image) {
    std::string path;
    ASSERT_EQ(root->resolveFileId(image->textField(DCD_TAG_FILE_ID), path, false), DCD_OK);
    // Both sides are normalized before they are compared as strings, so a different spelling of
    // the same path is not reported as an orphan.
    named.insert(fs::path(path).lexically_normal().string());
  }
  for (const auto& e : fs::recursive_directory_iterator(set.path())) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name == "DICOMDIR" || name == "DICOMDIR.lock") continue;
    EXPECT_TRUE(named.count(e.path().lexically_normal().string())) << "orphan: " << e.path();
  }
}

TEST(DCDwrite, CopiesAddedWithoutASaveTakeTheirNamesFromTheSave) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(makeFile(src / "a", "P1", "Doe^John", "1.2.3", "1.2.3.4", "1.2.3.4.1"));
  ASSERT_TRUE(makeFile(src / "b", "P1", "Doe^John", "1.2.3", "1.2.3.4", "1.2.3.4.2"));
  // Lists the files under final names, leaving out the temporaries, the DICOMDIR and the lock
  // file.
  auto named = [&] {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(set.path()))
      if (const std::string n = e.path().filename().string();
          e.is_regular_file() && n[0] != '.' && n != "DICOMDIR" && n != "DICOMDIR.lock")
        out.insert(n);
    return out;
  };
  // Counts the entries whose name starts with a dot; each comparison adds 0 or 1.
  auto temporaries = [&] {
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(set.path()))
      n += e.path().filename().string()[0] == '.';
    return n;
  };
  {
    Root root(set.path());
    for (const char* n : {"a", "b"})
      ASSERT_EQ(root->addFile((src / n).c_str(), false, true, nullptr, nullptr), DCD_OK);
    // Both copies are waiting under temporary names and get their final ones in save().
    EXPECT_EQ(root->pendingCopyCount(), 2u);
    EXPECT_EQ(named(), std::set<std::string>{}) << "named before the save";
  }
  // Given up without a save: nothing left, not even the temporaries.
  EXPECT_EQ(named(), std::set<std::string>{});
  // The destructor of Root closes the file set, and that discards the waiting copies.
  EXPECT_EQ(temporaries(), 0);

  // A copy's name taken by another program meanwhile: that file stays, and the saved DICOMDIR names
  // only the copy that could be named.
  Root root(set.path());
  for (const char* n : {"a", "b"})
    ASSERT_EQ(root->addFile((src / n).c_str(), false, true, nullptr, nullptr), DCD_OK);
  DCDcore* image = nullptr;
  ASSERT_EQ(root->findImage(&image, {}), DCD_OK);
  ASSERT_TRUE(image);
  // The record already carries its future file id before the save. The text is copied because it
  // is still needed after the save, which drops this record.
  const std::string taken = image->textField(DCD_TAG_FILE_ID);
  std::string path;
  ASSERT_EQ(root->resolveFileId(taken.c_str(), path, false), DCD_OK);
  qnzvtest::writeFile(path, "not ours");
  // The error reports the copy that could not be named. The save still goes through for the other
  // one, as the reload below shows.
  EXPECT_EQ(root->save(), DCD_WRITE_ERROR);
  EXPECT_EQ(qnzvtest::readFile(path), "not ours");
  EXPECT_EQ(temporaries(), 0);
  Root again(set.path());
  ASSERT_EQ(again->load(), DCD_OK);
  std::set<std::string> ids;
  image = nullptr;
  while (again->findImage(&image, {}) == DCD_OK && image) ids.insert(image->textField(DCD_TAG_FILE_ID));
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_FALSE(ids.count(taken));
  std::set<std::string> expected = ids;
  expected.insert(taken);
  // One file belongs to the remaining record and one to the other program. Ids and file names can
  // be compared directly because neither copy is in a subfolder.
  EXPECT_EQ(named(), expected);
}

TEST(DCDwrite, FileIdChecks) {
  // Expected results: 1 for an accepted id, 29 for a part longer than eight characters, 28 for
  // more than eight parts and 27 for a character that is not allowed, such as a lower-case letter.
  // ABCDEFGHI\x breaks two rules and reports the length.
  struct Case {
    const char* id;
    int status;
  } cases[] = {{"CT000001", 1},          {"ABCDEFGHI", 29},           {"CT00000a", 27},
               {"A\\B\\C\\D\\E\\F\\G\\H\\I", 28}, {"A\\B\\C\\D\\E\\F\\G\\H", 1}, {"", 1},
               {"ABCDEFGHI\\x", 29},     {"SUB\\CT000001", 1}};
  for (const Case& c : cases) EXPECT_EQ(DCDcheckFileId(c.id), c.status) << c.id;
  EXPECT_EQ(DCDcheckFileId(nullptr), DCD_BAD_RECORD);
}

TEST(DCDwrite, FileIdPathsStayInsideTheFolder) {
  qnzvtest::TempDir set, outside;
  fs::create_directories(set / "dir");
  // Lower case with a version suffix, as some CD file systems show the names.
  qnzvtest::writeFile(set / "dir" / "im1;1", "x");
  fs::create_symlink(outside.path(), set / "out");
  Root root(set.path());
  std::string path;
  // The search on disk ignores case and the ";1" suffix, so DIR\IM1 finds dir/im1;1.
  EXPECT_EQ(root->resolveFileId("DIR\\IM1", path), DCD_OK);
  EXPECT_EQ(path, (set / "dir" / "im1;1").string());
  // Without the search the id is only translated, and the call succeeds although no such file
  // exists.
  EXPECT_EQ(root->resolveFileId("DIR\\IM1", path, false), DCD_OK);
  EXPECT_EQ(path, (set / "DIR" / "IM1").string());
  // Refused are parent and current folder parts, empty parts, absolute paths and the empty id.
  // OUT\X is well formed but matches the link "out", which leaves the folder.
  for (const char* bad : {"..\\x", "\\abs", "A\\..\\B", "A\\\\B", "", "/etc/passwd", "OUT\\X", "A\\.\\B"})
    EXPECT_EQ(root->resolveFileId(bad, path), DCD_NO_MEMORY) << bad;
  EXPECT_EQ(root->resolveFileId(nullptr, path), DCD_BAD_RECORD);
  EXPECT_EQ(root->fileIdExists("DIR\\IM1"), DCD_OK);
  // A valid id without a file gives a different result from the refused id on the next line.
  EXPECT_EQ(root->fileIdExists("DIR\\IM2"), DCD_NOT_FOUND);
  EXPECT_EQ(root->fileIdExists("..\\X"), DCD_NO_MEMORY);
  // Eight characters of the date and the terminating zero.
  char date[9];
  EXPECT_EQ(DCDfileDate((set / "dir" / "im1;1").c_str(), date), DCD_OK);
  EXPECT_EQ(std::strlen(date), 8u);
  EXPECT_EQ(DCDfileDate((set / "nothing").c_str(), date), DCD_FAILED);
}

TEST(DCDwrite, FileSetUidsDiffer) {
  std::string a = DCDnewFileSetUid(), b = DCDnewFileSetUid();
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind("1.2.999.7.41.10.", 0), 0u);
  // UIDs consist of digits and dots; a minus sign would appear if a negative number were printed
  // into one.
  EXPECT_EQ(a.find('-'), std::string::npos);
  // DICOM limits a UID to 64 characters.
  EXPECT_LE(a.size(), 64u);
}

TEST(DCDwrite, ASaveWaitsForTheLockAndGivesUp) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(makeFile(src / "a", "P1", "A^B", "1.2.3", "1.2.3.4", "1.2.3.4.1"));
  Root root(set.path());
  ASSERT_EQ(root->addFile((src / "a").c_str(), true, true, nullptr, nullptr), DCD_OK);
  std::string before = qnzvtest::readFile(set / "DICOMDIR");
  sys::FileLock other(root->filePath("DICOMDIR.lock"));
  ASSERT_TRUE(other.tryAcquire());
  // A short limit, so that the two calls that must time out do not hold up the test.
  root->setLockTimeoutMs(200);
  ASSERT_TRUE(makeFile(src / "b", "P1", "A^B", "1.2.3", "1.2.3.4", "1.2.3.4.2"));
  EXPECT_EQ(root->save(), DCD_LOCK_TIMEOUT);
  EXPECT_EQ(root->addFile((src / "b").c_str(), true, true, nullptr, nullptr), DCD_LOCK_TIMEOUT);
  EXPECT_EQ(qnzvtest::readFile(set / "DICOMDIR"), before);
  // The add that timed out must leave no copy behind under a final name.
  EXPECT_FALSE(fs::exists(set / "CT000003"));
  other.release();
  // The same Root works again once the lock is free, so a timeout leaves it usable.
  EXPECT_EQ(root->addFile((src / "b").c_str(), true, true, nullptr, nullptr), DCD_OK);
}

TEST(DCDwrite, ResavingOtherEncodingsKeepsTheirLinks) {
  QNZV_REQUIRE_TESTDATA(dicomdirTests());
  for (const char* name : {"DICOMDIR-bigEnd", "DICOMDIR-implicit", "DICOMDIR-reordered"}) {
    SCOPED_TRACE(name);
    qnzvtest::TempDir dir;
    fs::copy_file(dicomdirTests() / name, dir / "DICOMDIR");
    // copy_file carries over the permissions of the source, which may be read-only.
    fs::permissions(dir / "DICOMDIR", fs::perms::owner_read | fs::perms::owner_write);
    // The folders the records refer to are copied too, so the file ids lead to real files.
    for (const char* patient : {"77654033", "98892001", "98892003"})
      fs::copy(dicomdirTests() / patient, dir / patient, fs::copy_options::recursive);
    // The expected counts come from dcmdump on the source file, not from the class under test.
    DumpCounts expected = dcmdumpCounts(dicomdirTests() / name);
    Root root(dir.path());
    ASSERT_EQ(root->load(), DCD_OK);
    EXPECT_EQ(root->getText(0x00041130), "PYDICOM_TEST");
    ASSERT_EQ(root->save(), DCD_OK);
    Root again(dir.path());
    ASSERT_EQ(again->load(), DCD_OK);
    // After the save the file carries this writer's mark, whatever encoding it was loaded from.
    EXPECT_EQ(again->writerKind(), 3);
    EXPECT_EQ(countType(again.dd, DCD_IMAGE), expected.types["IMAGE"]);
    EXPECT_EQ(countType(again.dd, DCD_SERIES), expected.types["SERIES"]);
    DumpCounts written = dcmdumpCounts(dir / "DICOMDIR");
    EXPECT_EQ(written.types, expected.types);
    // Equal counts could hide exchanged records, so the study, series and instance UIDs are
    // compared as well.
    EXPECT_EQ(written.keys, expected.keys);
    // pydicom follows the written offsets to the same number of instances.
    std::string py = qnzvtest::runCommand(
        "/usr/bin/python3 -c \"import sys; from pydicom import dcmread; from pydicom.fileset import FileSet; "
        "print(len(FileSet(dcmread(sys.argv[1]))))\" '" + (dir / "DICOMDIR").string() + "' 2>/dev/null");
    EXPECT_EQ(py, std::to_string(expected.types["IMAGE"]) + "\n");
  }
}
