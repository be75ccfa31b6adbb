// Loading file sets written by other software and by this one; the integrity mark.
#include <gtest/gtest.h>

#include <cstring>

#include "BAcodepage.h"
#include "DCread.h"
#include "QnUIconfig.h"

#include "DCDtestUtil.h"

using namespace dcdtest;

namespace {

// Copies one of the pydicom DICOMDIR variants into a folder as "DICOMDIR".
fs::path copyAsDicomdir(const qnzvtest::TempDir& dir, const std::string& name) {
  // copy_file fails on an existing target, so each folder can take one copy.
  fs::copy_file(dicomdirTests() / name, dir / "DICOMDIR");
  return dir / "DICOMDIR";
}

}  // namespace

// Compares the loader with dcmdump, which reads the same source file independently, over variants
// that differ in byte order, value representation, item order and link offsets.
TEST(DCDload, PydicomVariantsMatchTheDump) {
  QNZV_REQUIRE_TESTDATA(dicomdirTests());
  for (const char* name : {"DICOMDIR", "DICOMDIR-bigEnd", "DICOMDIR-implicit", "DICOMDIR-reordered",
                           "DICOMDIR-nooffset", "TINY_ALPHA/DICOMDIR"}) {
    SCOPED_TRACE(name);
    qnzvtest::TempDir dir;
    fs::path file = copyAsDicomdir(dir, name);
    DumpCounts expected = dcmdumpCounts(dicomdirTests() / name);
    // Without this guard an empty dump and an empty tree would agree at zero.
    ASSERT_GT(expected.types["PATIENT"], 0);
    Root root(dir.path());
    ASSERT_EQ(root->load(), DCD_OK);
    EXPECT_EQ(countType(root.dd, DCD_PATIENT), expected.types["PATIENT"]);
    EXPECT_EQ(countType(root.dd, DCD_STUDY), expected.types["STUDY"]);
    EXPECT_EQ(countType(root.dd, DCD_SERIES), expected.types["SERIES"]);
    EXPECT_EQ(countType(root.dd, DCD_IMAGE), expected.types["IMAGE"]);
    // Equal counts could hide records with wrong content; the set of keys cannot be matched that
    // way.
    std::set<std::string> keys;
    collectKeys(root.dd, keys);
    EXPECT_EQ(keys, expected.keys);
    // Every record hangs under a record of its parent type.
    for (DCDcore* p = root->firstChild(); p; p = p->next()) {
      EXPECT_EQ(p->getType(), DCD_PATIENT);
      for (DCDcore* s = p->firstChild(); s; s = s->next()) EXPECT_EQ(s->parentType(), DCD_PATIENT);
    }
    // These files carry no writer text of the family, so there is no mark to check and the kind
    // stays 0.
    EXPECT_EQ(root->writerKind(), 0);
  }
}

// Items may stand anywhere in the sequence; order and nesting come from the links. Both trees are
// walked in step, and both pointers must be null at the end, or one set has more patients than the
// other.
TEST(DCDload, ReorderedItemsFollowTheirLinks) {
  QNZV_REQUIRE_TESTDATA(dicomdirTests());
  qnzvtest::TempDir a, b;
  copyAsDicomdir(a, "DICOMDIR");
  copyAsDicomdir(b, "DICOMDIR-reordered");
  Root plain(a.path()), reordered(b.path());
  ASSERT_EQ(plain->load(), DCD_OK);
  ASSERT_EQ(reordered->load(), DCD_OK);
  // The same patients in the same order, with the same studies below each.
  DCDcore* p = plain->firstChild();
  DCDcore* q = reordered->firstChild();
  for (; p && q; p = p->next(), q = q->next()) {
    EXPECT_EQ(p->getText(0x00100020), q->getText(0x00100020));
    EXPECT_EQ(p->countOfType(DCD_IMAGE), q->countOfType(DCD_IMAGE));
  }
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(q, nullptr);
}

// Works on the test data in place, since File IDs are resolved against the folder that holds the
// DICOMDIR.
TEST(DCDload, TinyAlphaImagesExist) {
  QNZV_REQUIRE_TESTDATA(dicomdirTests());
  Root root(dicomdirTests() / "TINY_ALPHA");
  ASSERT_EQ(root->load(), DCD_OK);
  int images = 0;
  DCDcore* image = nullptr;
  root->clearQuery();
  // The "*" on the SOP Instance UID matches every image, so the query walks the whole set.
  ASSERT_EQ(root->addQueryKey(0x00041511, "*"), DCD_OK);
  while (root->queryNextImage(nullptr, &image) == DCD_OK && image) {
    std::string path;
    ASSERT_EQ(root->resolveFileId(image->textField(DCD_TAG_FILE_ID), path), DCD_OK);
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    ++images;
  }
  // The loop also ends on an error status; comparing with the count from the tree catches a walk
  // that stopped early.
  EXPECT_EQ(images, countType(root.dd, DCD_IMAGE));
  EXPECT_GT(images, 0);
}

// Both cases load with DCD_OK and an empty tree: having no usable records is not an error.
TEST(DCDload, EmptyAndPatientlessSets) {
  QNZV_REQUIRE_TESTDATA(dicomdirTests());
  {
    qnzvtest::TempDir dir;
    copyAsDicomdir(dir, "DICOMDIR-empty.dcm");
    Root root(dir.path());
    EXPECT_EQ(root->load(), DCD_OK);
    EXPECT_EQ(root->firstChild(), nullptr);
    // The file meta information is read even though there are no records; this UID is the Media
    // Storage Directory class.
    EXPECT_EQ(root->getText(0x00020002), "1.2.840.10008.1.3.10");
  }
  {
    // The patients' type is unknown: their items pass nothing on, so nothing finds a parent.
    qnzvtest::TempDir dir;
    copyAsDicomdir(dir, "DICOMDIR-nopatient");
    Root root(dir.path());
    EXPECT_EQ(root->load(), DCD_OK);
    EXPECT_EQ(root->firstChild(), nullptr);
  }
}

TEST(DCDload, MissingFileAndMissingSequence) {
  qnzvtest::TempDir dir;
  Root root(dir.path());
  // No DICOMDIR exists yet. The failed load leaves the root usable, and the same object is loaded
  // again below.
  EXPECT_EQ(root->load(), DCD_CANNOT_OPEN);
  EXPECT_FALSE(root->exists());
  EXPECT_FALSE(root->isKnownRecordType("PATIENT"));
  // A Part 10 file without a Directory Record Sequence.
  ASSERT_TRUE(makeFile(dir / "DICOMDIR", "P1", "A^B", "1.2.3", "1.2.3.4", "1.2.3.4.5"));
  // The file is readable DICOM, so the failure is told apart from one that cannot be opened.
  EXPECT_EQ(root->load(), DCD_NO_SEQUENCE);
}

// A round trip through another writer: dcmmkdir builds the DICOMDIR, and the loader must find the
// records and reach the files behind them.
TEST(DCDload, FilesetFromDcmmkdirLoadsWithItsFiles) {
  QNZV_REQUIRE_TESTDATA(qnzvtest::pydicomDataDir());
  qnzvtest::TempDir dir;
  int copied = 0;
  for (const char* name : {"CT_small.dcm", "MR_small.dcm", "MR_small_implicit.dcm", "rtplan.dcm"}) {
    fs::path src = qnzvtest::pydicomFile(name);
    if (src.empty()) continue;
    fs::create_directories(dir / "IMG");
    // Renamed to F1, F2 and so on, because a File ID component has at most 8 characters out of
    // capitals, digits and underscore, which "CT_small.dcm" breaks.
    fs::copy_file(src, dir / "IMG" / ("F" + std::to_string(++copied)));
  }
  // Samples that are not installed are skipped above, but fewer than two would prove little.
  ASSERT_GE(copied, 2);
  int status = 0;
  qnzvtest::runCommand("cd '" + dir.path().string() + "' && dcmmkdir -q +I +r +id . 2>&1", &status);
  QNZV_REQUIRE(fs::exists(dir / "DICOMDIR"), "dcmmkdir did not write a DICOMDIR");
  Root root(dir.path());
  ASSERT_EQ(root->load(), DCD_OK);
  DumpCounts expected = dcmdumpCounts(dir / "DICOMDIR");
  EXPECT_EQ(countType(root.dd, DCD_IMAGE), expected.types["IMAGE"]);
  EXPECT_EQ(countType(root.dd, DCD_PATIENT), expected.types["PATIENT"]);
  DCDcore* image = nullptr;
  int found = 0;
  // The image found last is passed back in, so the search goes on from there until nothing is
  // left.
  while (root->findImage(&image, {}) == DCD_OK && image) {
    std::string path;
    ASSERT_EQ(root->resolveFileId(image->textField(DCD_TAG_FILE_ID), path), DCD_OK);
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    ++found;
  }
  EXPECT_EQ(found, expected.types["IMAGE"]);
}

// One file goes through stamping, a changed byte, another writer text, restamping and a different
// constant. Each step builds on the bytes left by the one before.
TEST(DCDload, IntegrityMarkOfTheFamilyWriters) {
  QNZV_REQUIRE_TESTDATA(dicomdirTests());
  qnzvtest::TempDir dir;
  fs::path file = copyAsDicomdir(dir, "DICOMDIR");
  // copy_file also takes over the permissions of the source, which may be read-only, and the stamp
  // has to write into the file.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(DCDstampFile(file.c_str(), 41), DCD_OK);
  {
    Root root(dir.path());
    ASSERT_EQ(root->load(), DCD_OK);
    EXPECT_EQ(root->writerKind(), 3);
    EXPECT_EQ(root->saveCounter(), 41);
    EXPECT_GT(countType(root.dd, DCD_IMAGE), 0);
  }
  // One changed byte after the preamble.
  std::string bytes = qnzvtest::readFile(file);
  size_t at = bytes.find("Archibald");
  ASSERT_NE(at, std::string::npos);
  // The replacement has the same length, so the dataset still parses and only the mark can reject
  // it.
  bytes[at] = 'B';
  qnzvtest::writeFile(file, bytes);
  {
    Root root(dir.path());
    EXPECT_EQ(root->load(), DCD_FAILED);
    // A refused file must not leave a partly filled tree.
    EXPECT_EQ(root->firstChild(), nullptr);
  }
  // The older writer's text is checked the same way.
  std::memcpy(bytes.data(), "1.2.999.7.41.1.3.2.1.1.5", 25);
  // The 25 bytes are 24 characters and the closing NUL. The name is still the changed one, so the
  // old mark must fail under this text too.
  qnzvtest::writeFile(file, bytes);
  {
    Root root(dir.path());
    EXPECT_EQ(root->load(), DCD_FAILED);
  }
  // Restamped, it loads again.
  ASSERT_EQ(DCDstampFile(file.c_str(), 42), DCD_OK);
  {
    Root root(dir.path());
    EXPECT_EQ(root->load(), DCD_OK);
    // The new mark covers the changed name, and the counter is the number given to the stamp.
    EXPECT_EQ(root->saveCounter(), 42);
  }
  // Another constant makes every mark wrong.
  DCDoptions other;
  other.markConstant = {1, 2, 3, 4, 5, 6, 7, 8};
  {
    Root root(dir.path());
    // Has to come before load(), which checks the mark with the constant then in force.
    root->setOptions(other);
    EXPECT_EQ(root->load(), DCD_FAILED);
  }
}

// The same root is loaded twice. Clearing the preamble removes text, counter and mark, but "DICM"
// follows at byte 128 and stays, so the file remains readable.
TEST(DCDload, PreambleWithoutWriterTextKeepsTheKind) {
  QNZV_REQUIRE_TESTDATA(dicomdirTests());
  qnzvtest::TempDir dir;
  fs::path file = copyAsDicomdir(dir, "DICOMDIR");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(DCDstampFile(file.c_str(), 7), DCD_OK);
  Root root(dir.path());
  ASSERT_EQ(root->load(), DCD_OK);
  EXPECT_EQ(root->writerKind(), 3);
  std::string bytes = qnzvtest::readFile(file);
  std::memset(bytes.data(), 0, 128);
  qnzvtest::writeFile(file, bytes);
  ASSERT_EQ(root->load(), DCD_OK);  // no writer text: no mark to check
  // The kind is carried over from the first load, while the counter is read anew and falls to 0.
  EXPECT_EQ(root->writerKind(), 3);
  EXPECT_EQ(root->saveCounter(), 0);
}

// An item of an unknown type gets no record, but the links it holds must still be followed, or the
// known records reached through it would be missing from the counts.
TEST(DCDload, RecordsOfUnknownTypesPassTheirLinksOn) {
  fs::path data = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(data);
  fs::path folder = data / "dicomdir" / "mixed_pr_ko_sr";
  DumpCounts expected = dcmdumpCounts(folder / "DICOMDIR");
  Root root(folder);
  ASSERT_EQ(root->load(), DCD_OK);
  EXPECT_EQ(countType(root.dd, DCD_PATIENT), expected.types["PATIENT"]);
  EXPECT_EQ(countType(root.dd, DCD_STUDY), expected.types["STUDY"]);
  EXPECT_EQ(countType(root.dd, DCD_SERIES), expected.types["SERIES"]);
  EXPECT_EQ(countType(root.dd, DCD_IMAGE), expected.types["IMAGE"]);
  // Totals alone would miss a study hung under the wrong patient.
  for (DCDcore* p = root->firstChild(); p; p = p->next()) EXPECT_EQ(p->countOfType(DCD_STUDY), 1);
}

// Names are held as UTF-8 for display, with the file's bytes kept beside them where they differ.
// Saving must write those bytes back, or the name would no longer suit its character set.
TEST(DCDload, CharacterSetNamesConvertAndSaveUnchanged) {
  fs::path data = qnzvtest::testdataDir();
  QNZV_REQUIRE_TESTDATA(data);
  // The code page tables are shared by the process; the reset at the end keeps them from reaching
  // other tests.
  ASSERT_TRUE(BAcodepage::loadFrom((qnzvtest::sourceDir() / "data" / "codepages.xml").c_str()));
  qnzvtest::TempDir dir;
  fs::copy_file(data / "dicomdir" / "clunie_charsets" / "DICOMDIR", dir / "DICOMDIR");
  fs::permissions(dir / "DICOMDIR", fs::perms::owner_read | fs::perms::owner_write);
  Root root(dir.path());
  ASSERT_EQ(root->load(), DCD_OK);
  int converted = 0;
  for (DCDcore* p = root->firstChild(); p; p = p->next()) {
    const DCDfield& name = p->fieldOrEmpty(DCD_TAG_PATIENT_NAME);
    // The original bytes are present only for a name that conversion changed, so a plain ASCII
    // name does not count here.
    if (name.original()) ++converted;
    if (p->getText(DCD_TAG_CHARSET) == "ISO_IR 144") {
      // Cyrillic letters come out as two-byte UTF-8 sequences.
      EXPECT_NE(p->getText(DCD_TAG_PATIENT_NAME).find("\xd0"), std::string::npos);
    }
  }
  EXPECT_GT(converted, 3);
  // Joins the patient names as dcmdump decodes them, in file order, so a changed name, character
  // set or order alters the string.
  auto names = [](const fs::path& f) {
    std::string out;
    std::string dump = qnzvtest::runCommand("dcmdump +L +U8 -q '" + f.string() + "' 2>/dev/null");
    std::regex pn(R"re(\(0010,0010\) PN \[([^\]]*)\])re");
    for (auto it = std::sregex_iterator(dump.begin(), dump.end(), pn); it != std::sregex_iterator(); ++it)
      out += (*it)[1].str() + "|";
    return out;
  };
  // Taken before save(), which replaces this same file.
  std::string before = names(dir / "DICOMDIR");
  ASSERT_EQ(root->save(), DCD_OK);
  EXPECT_EQ(names(dir / "DICOMDIR"), before);
  BAcodepage::reset();
}

// Whether a record with Record In-use Flag 0 survives loading depends on the writer's version
// name. The class UID is the same in both runs, so the version is the one difference.
TEST(DCDload, InactiveRecordsByWriter) {
  qnzvtest::TempDir dir;
  // Starts from a root that was not loaded, so the second call replaces the first set instead of
  // adding to it.
  auto write = [&](const char* version) {
    Root root(dir.path());
    DCDcore* p = DCDnewRecord("PATIENT");
    p->setText(DCD_TAG_PATIENT_ID, "1");
    root->appendChild(p, true);
    DCDcore* q = DCDnewRecord("PATIENT");
    q->setText(DCD_TAG_PATIENT_ID, "2");
    q->setInt(DCD_TAG_IN_USE, 0);
    root->appendChild(q, true);
    root->setTextField(0x00020012, "1.2.999.7.41.1.3.3.1.1");
    root->setMeta(0x00020013, version);
    ASSERT_EQ(root->save(), DCD_OK);
  };
  write("QnDCMclient1.0");
  {
    Root root(dir.path());
    ASSERT_EQ(root->load(), DCD_OK);
    // This writer's inactive record is kept, so both patients are there.
    EXPECT_EQ(countType(root.dd, DCD_PATIENT), 2);
  }
  write("OTHER");
  {
    Root root(dir.path());
    ASSERT_EQ(root->load(), DCD_OK);
    // For another writer the inactive patient "2" is dropped and only "1" remains.
    EXPECT_EQ(countType(root.dd, DCD_PATIENT), 1);
  }
}

// With no links to follow, a record must be placed by position: under the nearest earlier record
// that can be its parent.
TEST(DCDload, ItemsWithoutLinksFollowFileOrder) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(makeFile(src / "a", "P1", "A^B", "1.2.3", "1.2.3.4", "1.2.3.4.1"));
  ASSERT_TRUE(makeFile(src / "b", "P1", "A^B", "1.2.3", "1.2.3.4", "1.2.3.4.2"));
  ASSERT_TRUE(makeFile(src / "c", "P2", "C^D", "1.2.5", "1.2.5.4", "1.2.5.4.1"));
  {
    Root root(set.path());
    for (const char* n : {"a", "b", "c"}) ASSERT_EQ(root->addFile((src / n).c_str(), true, true, nullptr, nullptr), DCD_OK);
  }
  // Every link value and the writer text cleared: only the order of the items is left.
  std::string bytes = qnzvtest::readFile(set / "DICOMDIR");
  DCcontext* ctx = nullptr;
  DCnewContext(&ctx);
  DCsetPath(ctx, (set / "DICOMDIR").c_str());
  // Parsing serves just to learn where the link values lie; they are cleared in the separate copy
  // held in bytes.
  ASSERT_EQ(DCreadFile(ctx), DC_OK);
  int cleared = 0;
  for (uint32_t tag : {0x00041200u, 0x00041202u, 0x00041400u, 0x00041420u})
    for (DCelement* e = DCfindElement(ctx, nullptr, tag, 1); e; e = DCfindElement(ctx, e, tag, 1)) {
      DCvalue* v = DCnthValue(e, 0);
      ASSERT_NE(v, nullptr);
      std::memset(bytes.data() + v->fileOffset, 0, 4);
      ++cleared;
    }
  DCdeleteContext(&ctx);
  // P1 gives a patient, a study, a series and two images, P2 one of each type: 5 + 4 = 9 records
  // with two links each, plus the two of the root, makes 20.
  EXPECT_EQ(cleared, 2 + 2 * 9);
  // The mark no longer fits the cleared links; without the writer text it is not checked.
  std::memset(bytes.data(), 0, 128);
  qnzvtest::writeFile(set / "DICOMDIR", bytes);
  Root root(set.path());
  ASSERT_EQ(root->load(), DCD_OK);
  ASSERT_EQ(countType(root.dd, DCD_PATIENT), 2);
  DCDcore* p1 = root->firstChild();
  EXPECT_EQ(p1->getText(DCD_TAG_PATIENT_ID), "P1");
  EXPECT_EQ(p1->countOfType(DCD_IMAGE), 2);
  // Both images of P1 share one series, so the second must not open a new one.
  EXPECT_EQ(p1->countOfType(DCD_SERIES), 1);
  EXPECT_EQ(p1->next()->countOfType(DCD_IMAGE), 1);
}

// The mark of a file set of more than 64 KiB (so it spans several read blocks) against SHA-1 computed by
// Python's hashlib over the constant and every byte from offset 128; a change to the first covered
// byte or to the last byte of the file is caught.
TEST(DCDload, IntegrityMarkKnownAnswerOverALargeFileSet) {
  qnzvtest::TempDir src, set;
  {
    Root root(set.path());
    // 9, 13 and 31 share no factor, so no two files have the same patient, study and series
    // numbers: i = 13 gives P4, study 0 and series 13. This makes the directory grow quickly.
    for (int i = 0; i < 200; ++i) {
      std::string n = std::to_string(i);
      ASSERT_TRUE(makeFile(src / n, ("P" + std::to_string(i % 9)).c_str(), "MARK^TEST", ("1.2.5." + std::to_string(i % 13)).c_str(),
                           ("1.2.5.7." + std::to_string(i % 31)).c_str(), ("1.2.5.8." + std::to_string(i + 1)).c_str()));
      ASSERT_EQ(root->addFile((src / n).c_str(), false, true, nullptr, nullptr), DCD_OK);
    }
    ASSERT_EQ(root->save(), DCD_OK);
  }
  fs::path file = set / "DICOMDIR";
  std::string bytes = qnzvtest::readFile(file);
  // Keeps the test honest: a smaller file could fit in one read block and miss errors at block
  // borders.
  ASSERT_GT(bytes.size(), size_t{64} << 10);
  DCDmarkConstant c = DCDoptions{}.markConstant;
  std::string hex;
  for (uint8_t b : c) {
    char h[3];
    std::snprintf(h, sizeof h, "%02x", b);
    hex += h;
  }
  int status = 0;
  std::string want = qnzvtest::runCommand(
      "/usr/bin/python3 -c 'import hashlib,sys; d=open(sys.argv[1],\"rb\").read(); "
      "print(hashlib.sha1(bytes.fromhex(sys.argv[2]) + d[128:]).hexdigest())' '" +
          file.string() + "' " + hex,
      &status);
  ASSERT_EQ(status, 0);
  std::string got;
  // A SHA-1 digest has 20 bytes and fills the end of the preamble, 108 to 127.
  for (size_t i = 108; i < 128; ++i) {
    char h[3];
    // The cast matters: a negative char would be printed as eight hex digits and cut off by the
    // buffer.
    std::snprintf(h, sizeof h, "%02x", static_cast<unsigned char>(bytes[i]));
    got += h;
  }
  // Python's print ends its line with a newline, hence the one added here.
  EXPECT_EQ(got + "\n", want);
  {
    Root root(set.path());
    ASSERT_EQ(root->load(), DCD_OK);
  }
  // Byte 128 is the "D" of "DICM" and becomes "E". The expected status is still DCD_FAILED, so the
  // mark decides before the damaged prefix does.
  for (size_t at : {size_t{128}, bytes.size() - 1}) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    qnzvtest::writeFile(file, changed);
    Root root(set.path());
    EXPECT_EQ(root->load(), DCD_FAILED) << "byte " << at;
  }
  // The preamble before the mark is not covered: a byte of its padding changes nothing.
  std::string padded = bytes;
  // Byte 100 lies before the mark at 108 and behind the writer text.
  padded[100] = static_cast<char>(padded[100] ^ 0x01);
  qnzvtest::writeFile(file, padded);
  Root root(set.path());
  EXPECT_EQ(root->load(), DCD_OK);
}

// The constant comes from the caller's options: a set saved with one loads with it and with no other,
// and the file-level helpers follow the same options.
TEST(DCDload, MarkConstantFromTheCallersOptions) {
  DCDoptions site;
  site.markConstant = {9, 8, 7, 6, 5, 4, 3, 2};
  qnzvtest::TempDir src, set;
  {
    Root root(set.path());
    root->setOptions(site);
    ASSERT_TRUE(makeFile(src / "a", "P1", "OPT^TEST", "1.2.6.1", "1.2.6.1.1", "1.2.6.1.1.1"));
    ASSERT_EQ(root->addFile((src / "a").c_str(), false, true, nullptr, nullptr), DCD_OK);
    ASSERT_EQ(root->save(), DCD_OK);
  }
  {
    Root root(set.path());
    EXPECT_EQ(root->load(), DCD_FAILED) << "built-in constant over a set marked with another";
  }
  {
    // Here the options come through the constructor instead of setOptions, and must have the same
    // effect.
    DCDdicomdir* dd = new DCDdicomdir(site);
    dd->setFolder(set.path().c_str());
    EXPECT_EQ(dd->load(), DCD_OK);
    EXPECT_EQ(dd->writerKind(), 3);
    dd->close();
    dd->release();
  }
  fs::path file = set / "DICOMDIR";
  DCDmark withSite, withBuiltIn;
  ASSERT_EQ(DCDcomputeMarkOfFile(file.c_str(), withSite, site), DCD_OK);
  ASSERT_EQ(DCDcomputeMarkOfFile(file.c_str(), withBuiltIn), DCD_OK);
  std::string bytes = qnzvtest::readFile(file);
  // The mark computed from outside equals the one save() stored, which ties the helper and the
  // writer to the same options.
  EXPECT_EQ(std::memcmp(bytes.data() + 108, withSite.data(), withSite.size()), 0);
  EXPECT_NE(withSite, withBuiltIn);
  // Restamped with the defaults, the set loads with them.
  ASSERT_EQ(DCDstampFile(file.c_str(), 3), DCD_OK);
  Root root(set.path());
  EXPECT_EQ(root->load(), DCD_OK);
}

// The machine-wide value is taken only when it is exactly 8 bytes; otherwise, and without a
// registry, the built-in constant.
TEST(DCDload, ReadOptionsFromTheMachineSettings) {
  // The values of 7 and 9 bytes sit on either side of the accepted length; the last case has the
  // right length under another name.
  struct Case {
    const char* value;
    DCDmarkConstant want;
  } cases[] = {
      {"<value name=\"MarkConstant\" type=\"binary\">01 02 03 04 05 06 07 08</value>", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"<value name=\"MarkConstant\" type=\"binary\">01 02 03 04 05 06 07</value>", DCD_BUILTIN_MARK_CONSTANT},
      {"<value name=\"MarkConstant\" type=\"binary\">01 02 03 04 05 06 07 08 09</value>", DCD_BUILTIN_MARK_CONSTANT},
      {"<value name=\"Other\" type=\"binary\">01 02 03 04 05 06 07 08</value>", DCD_BUILTIN_MARK_CONSTANT},
  };
  for (const Case& c : cases) {
    std::string xml = std::string("<registry><key name=\"Software\"><key name=\"TAVELIN\"><key name=\"QnZV\">"
                                  "<key name=\"DICOMDIR\">") +
                      c.value + "</key></key></key></key></registry>";
    std::string err;
    QnUIconfig::RegistryRef machine(QnUIconfig::CreateXmlRegistryFromText("HKEY_LOCAL_MACHINE", xml, &err));
    // Without this check, XML that failed to parse could also end in the built-in constant, and
    // three of the four cases would pass for the wrong reason.
    ASSERT_EQ(err, "") << c.value;
    EXPECT_EQ(DCDreadOptions(machine.get()).markConstant, c.want) << c.value;
  }
  EXPECT_EQ(DCDreadOptions(nullptr).markConstant, DCD_BUILTIN_MARK_CONSTANT);
}
