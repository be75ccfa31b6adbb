/*
 * Checks the masking of DICOM files in place: values of listed tags become asterisks, the Patient
 * ID becomes a pseudonym on request, and no other byte may change. Most tests build a small file
 * or copy a sample into a temporary folder, run DCanonymiseFile on it, then read it back as parsed
 * values and as raw bytes. The byte comparisons take the value positions from an untouched copy,
 * which works because masking keeps the file size. The tag list comes from a configuration file
 * under a root folder named by an environment variable, so the fixture redirects that variable for
 * each test.
 */
#include "DCanonymise.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "SrTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A root folder of its own for each test, so that "tagsAnonym.cfg" is found only where a test puts it.
class Anonymise : public testing::Test {
 protected:
  // The old value is copied into a string before setenv runs, because the pointer from getenv may
  // not survive a change of the environment. The etc folder is created here so that writeConfig
  // can write straight into it.
  void SetUp() override {
    const char* old = std::getenv("TAVELIN_ZV_ROOT_FOLDER");
    hadRoot_ = old != nullptr;
    if (old) oldRoot_ = old;
    fs::create_directories(dir_ / "root" / "etc");
    setenv("TAVELIN_ZV_ROOT_FOLDER", (dir_ / "root").c_str(), 1);
  }
  // The environment belongs to the whole process, so without this step later tests would go on
  // looking under this test's root.
  void TearDown() override {
    if (hadRoot_) setenv("TAVELIN_ZV_ROOT_FOLDER", oldRoot_.c_str(), 1);
    else unsetenv("TAVELIN_ZV_ROOT_FOLDER");
  }
  void writeConfig(const std::string& text) { qnzvtest::writeFile(dir_ / "root" / "etc" / "tagsAnonym.cfg", text); }
  // Gives an empty path when the sample is not available; callers have to test for that before
  // using the result. An existing copy is overwritten, so a loop can reuse one target name for
  // several samples.
  fs::path copyOf(const char* name, const std::string& as) {
    fs::path src = qnzvtest::pydicomFile(name);
    if (src.empty()) return {};
    fs::path dst = dir_ / as;
    fs::copy_file(src, dst, fs::copy_options::overwrite_existing);
    return dst;
  }

  qnzvtest::TempDir dir_;

 private:
  // Tells a variable that was not set from one set to an empty text, which oldRoot_ alone cannot
  // do.
  bool hadRoot_ = false;
  std::string oldRoot_;
};

// Byte offsets in a file, with the end excluded: a value of 8 bytes at offset 1000 is 1000 to
// 1008.
struct Range {
  int64_t start, end;
};

// Where the values of the elements with the tags lie in a file (nested items included).
std::vector<Range> valueRanges(const fs::path& path, const std::vector<uint32_t>& tags) {
  // A file that cannot be read gives no ranges, so every changed byte then counts as outside and
  // the calling test fails rather than passing unnoticed.
  std::vector<Range> out;
  DCcontext* ctx = srtest::readFile(path);
  if (!ctx) return out;
  for (DCrecord* r = DCnextInTree(ctx); r; r = DCnextInTree(r)) {
    if (r->kind != DC_KIND_ELEMENT) continue;
    auto* e = static_cast<DCelement*>(r);
    bool listed = false;
    for (uint32_t t : tags) listed |= t == e->tag;
    DCvalue* first = DCnthValue(e, 0);
    // The element's length covers all its values, their separators and the padding, so the offset
    // of the first value is enough to bound the whole element. Elements without a value have no
    // offset and are left out.
    if (listed && first) out.push_back({first->fileOffset, first->fileOffset + e->length});
  }
  DCdeleteContext(&ctx);
  return out;
}

// The 0-based offsets at which two files of one size differ.
std::vector<int64_t> differences(const fs::path& a, const fs::path& b) {
  std::string x = qnzvtest::readFile(a), y = qnzvtest::readFile(b);
  std::vector<int64_t> out;
  // The size check does not stop the function, so the loop bounds itself by the shorter file.
  EXPECT_EQ(x.size(), y.size());
  for (size_t i = 0; i < x.size() && i < y.size(); ++i)
    if (x[i] != y[i]) out.push_back(static_cast<int64_t>(i));
  return out;
}

// Gives one text for each element with the tag, in tree order and with nested items included, so
// comparing with a one-entry vector also proves that the tag occurs once. An element without text
// gives an empty string; an unreadable file gives an empty vector.
std::vector<std::string> values(const fs::path& path, uint32_t tag) {
  std::vector<std::string> out;
  DCcontext* ctx = srtest::readFile(path);
  if (!ctx) return out;
  for (DCrecord* r = DCnextInTree(ctx); r; r = DCnextInTree(r)) {
    if (r->kind == DC_KIND_ELEMENT && static_cast<DCelement*>(r)->tag == tag) {
      const char* t = DCelementText(static_cast<DCelement*>(r));
      out.push_back(t ? t : "");
    }
  }
  DCdeleteContext(&ctx);
  return out;
}

// Works out the expected mask independently of the code under test: every byte becomes an
// asterisk, except carets in a person name. "CompressedSamples^CT1" gives 17 asterisks, the caret
// and 3 asterisks.
std::string masked(const std::string& s, bool personName) {
  std::string m = s;
  for (char& c : m)
    if (!(personName && c == '^')) c = '*';
  return m;
}

// An empty text is refused, so a pseudonym that was lost altogether does not pass as a good one.
bool alphanumeric(const std::string& s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return !s.empty();
}

std::vector<uint32_t> builtin() {
  return std::vector<uint32_t>(DCanonymBuiltinTags, DCanonymBuiltinTags + DC_ANONYM_BUILTIN_COUNT);
}

// A small Part 10 file of the given text elements.
fs::path fixture(const fs::path& path, const std::vector<std::pair<uint32_t, std::string>>& elements) {
  DCcontext* ctx = nullptr;
  DCnewContext(&ctx);
  DCaddText(ctx, 0x00080016, "1.2.840.10008.5.1.4.1.1.7");
  DCaddText(ctx, 0x00080018, "1.2.3.4.5.6");
  for (const auto& [tag, text] : elements) DCaddText(ctx, tag, text.c_str());
  // An ASSERT cannot stand in a function that returns a value, so a failed write is recorded here
  // and the path is returned all the same.
  EXPECT_EQ(srtest::writePart10(ctx, path), DC_OK);
  DCdeleteContext(&ctx);
  return path;
}

}  // namespace

TEST(AnonymiseTags, Pseudonym) {
  // DCpseudonym overwrites its argument, which is why the inputs are arrays and not string
  // literals.
  char a[] = "1CT1";
  ASSERT_EQ(DCpseudonym(a), DC_OK);
  EXPECT_STREQ(a, "2NFK");
  // After the twentieth character the digest starts again.
  char b[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  ASSERT_EQ(DCpseudonym(b), DC_OK);
  // The 26 letters show the wrap: characters 21 to 26, "4bnvjP", are the same as characters 1 to
  // 6.
  EXPECT_STREQ(b, "4bnvjP8dAFDVlhgPa77s4bnvjP");
  char empty[] = "";
  EXPECT_EQ(DCpseudonym(empty), DC_OK);
  EXPECT_EQ(DCpseudonym(nullptr), DC_BAD_RECORD);
}

TEST_F(Anonymise, TagFileParsing) {
  // The line ends in something that looks like a tag, more than 300 characters in. A parser that
  // took long lines in fixed-size pieces could mistake the tail for a line of its own and report
  // (0008,0080).
  std::string longComment = "# " + std::string(300, 'x') + " 0008 0080\n";
  // Four lines count: the plain pair, the indented one with 0x prefixes and trailing words, the
  // lower-case hexadecimal one, and the last. A single number, a non-hexadecimal digit and 10010,
  // which does not fit in 16 bits, make their lines be skipped without ending the reading.
  writeConfig("# comment\n"
              "\n"
              "   \t\n"
              "0010 0010\n"
              "  0x0008 0x0090 trailing words\n"
              "300e 0008\n"
              "0010\n"
              "00zz 0010\n"
              "10010 0010\n" +
              longComment +
              "0040 A123\n");
  uint32_t tags[16] = {};
  ASSERT_EQ(DCreadAnonymTags(tags, 16), 4);
  EXPECT_EQ(tags[0], 0x00100010u);
  EXPECT_EQ(tags[1], 0x00080090u);
  EXPECT_EQ(tags[2], 0x300E0008u);
  EXPECT_EQ(tags[3], 0x0040A123u);
  // The capacity limits both what is stored and the returned count: 2 here, although the file
  // holds four tags.
  EXPECT_EQ(DCreadAnonymTags(tags, 2), 2);

  // The list of a file without (0010,0010) gets it, and the Patient ID when pseudonymising.
  writeConfig("0008 0080\n");
  // Three places beyond the file's maximum: the patient name, the Patient ID and the closing zero.
  uint32_t list[DC_ANONYM_MAX_TAGS + 3];
  ASSERT_EQ(DCbuildAnonymTags(list, 1), 3);
  EXPECT_EQ(list[0], 0x00080080u);
  EXPECT_EQ(list[1], 0x00100010u);
  EXPECT_EQ(list[2], 0x00100020u);
  // The zero ends the list and is not part of the returned count of 3.
  EXPECT_EQ(list[3], 0u);
  // A file without a tag selects the built-in list.
  writeConfig("# nothing\n");
  ASSERT_EQ(DCbuildAnonymTags(list, 0), DC_ANONYM_BUILTIN_COUNT);
  EXPECT_EQ(std::vector<uint32_t>(list, list + DC_ANONYM_BUILTIN_COUNT), builtin());
  fs::remove(dir_ / "root" / "etc" / "tagsAnonym.cfg");
  // A missing file gives 0, just as a file without tags does, so both lead to the built-in list.
  EXPECT_EQ(DCreadAnonymTags(tags, 16), 0);
}

// Ties the data file to the compiled-in array, order included: a tag added to one has to be added
// to the other at the same position.
TEST_F(Anonymise, ShippedTagFileIsTheBuiltInList) {
  uint32_t tags[DC_ANONYM_MAX_TAGS];
  fs::path shipped = qnzvtest::sourceDir() / "data" / "tagsAnonym.cfg";
  ASSERT_EQ(DCreadAnonymTagsFrom(shipped.c_str(), tags, DC_ANONYM_MAX_TAGS), DC_ANONYM_BUILTIN_COUNT);
  EXPECT_EQ(std::vector<uint32_t>(tags, tags + DC_ANONYM_BUILTIN_COUNT), builtin());
}

TEST_F(Anonymise, CtSmallWithTheBuiltInList) {
  fs::path file = copyOf("CT_small.dcm", "ct.dcm");
  QNZV_REQUIRE_TESTDATA(file);
  fs::path original = copyOf("CT_small.dcm", "ct-original.dcm");
  ASSERT_EQ(DCanonymiseFile(file.c_str(), 0), DC_OK);
  EXPECT_EQ(fs::file_size(file), fs::file_size(original));
  auto ranges = valueRanges(original, builtin());
  auto diff = differences(original, file);
  // Without this check a run that changed nothing would pass, since the loop below would have no
  // byte to look at.
  ASSERT_FALSE(diff.empty());
  for (int64_t at : diff) {
    bool inside = false;
    for (const Range& r : ranges) inside |= at >= r.start && at < r.end;
    EXPECT_TRUE(inside) << "byte " << at << " changed outside the listed values";
  }
  EXPECT_EQ(values(file, 0x00100010), std::vector<std::string>{masked("CompressedSamples^CT1", true)});
  EXPECT_EQ(values(file, 0x00100020), values(original, 0x00100020));  // not listed

  // A second run changes nothing.
  std::string once = qnzvtest::readFile(file);
  ASSERT_EQ(DCanonymiseFile(file.c_str(), 0), DC_OK);
  EXPECT_EQ(qnzvtest::readFile(file), once);
  // With "cmp -l" as well, where it is installed.
  if (srtest::haveTool("cmp")) {
    // cmp -l prints one line for each differing byte, so its line count confirms the result of
    // differences by other means.
    std::string out = qnzvtest::runCommand("cmp -l '" + original.string() + "' '" + file.string() + "'");
    std::istringstream in(out);
    size_t lines = 0;
    for (std::string l; std::getline(in, l);) ++lines;
    EXPECT_EQ(lines, diff.size());
  }
}

TEST_F(Anonymise, CtSmallWithPseudonymAndTagFile) {
  // Neither the name nor the Patient ID is in this file; both are added because the pseudonym is
  // asked for, which is why the list of allowed ranges below has four tags.
  writeConfig("0008 0080\n0018 0010\n");
  fs::path a = copyOf("CT_small.dcm", "a.dcm");
  QNZV_REQUIRE_TESTDATA(a);
  fs::path b = copyOf("CT_small.dcm", "b.dcm");
  fs::path original = copyOf("CT_small.dcm", "original.dcm");
  ASSERT_EQ(DCanonymiseFile(a.c_str(), 1), DC_OK);
  ASSERT_EQ(DCanonymiseFile(b.c_str(), 1), DC_OK);
  // The pseudonym is deterministic.
  EXPECT_EQ(qnzvtest::readFile(a), qnzvtest::readFile(b));
  EXPECT_EQ(fs::file_size(a), fs::file_size(original));

  std::vector<uint32_t> listed = {0x00080080, 0x00180010, 0x00100010, 0x00100020};
  auto ranges = valueRanges(original, listed);
  for (int64_t at : differences(original, a)) {
    bool inside = false;
    for (const Range& r : ranges) inside |= at >= r.start && at < r.end;
    EXPECT_TRUE(inside) << "byte " << at;
  }
  EXPECT_EQ(values(a, 0x00080080), std::vector<std::string>{masked("JFK IMAGING CENTER", false)});
  EXPECT_EQ(values(a, 0x00180010), std::vector<std::string>{masked("ISOVUE300/100", false)});
  EXPECT_EQ(values(a, 0x00100010), std::vector<std::string>{masked("CompressedSamples^CT1", true)});
  // Every Patient ID, those of the Other Patient IDs items too, keeps its length and becomes its
  // alphanumeric pseudonym.
  auto before = values(original, 0x00100020);
  auto after = values(a, 0x00100020);
  ASSERT_EQ(before.size(), 3u);
  ASSERT_EQ(after.size(), 3u);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].size(), before[i].size());
    EXPECT_TRUE(alphanumeric(after[i])) << after[i];
    EXPECT_NE(after[i], before[i]);
    char expect[65];
    snprintf(expect, sizeof expect, "%s", before[i].c_str());
    // Computed from the original value alone, so each ID, nested or not, has to be replaced
    // independently of its place in the dataset.
    DCpseudonym(expect);
    EXPECT_EQ(after[i], expect);
  }
  // A second run leaves the pseudonyms as they are.
  std::string once = qnzvtest::readFile(a);
  // The name is already masked by now, and that marks the file as done. Without this rule the
  // second run would take a pseudonym of the pseudonym.
  ASSERT_EQ(DCanonymiseFile(a.c_str(), 1), DC_OK);
  EXPECT_EQ(qnzvtest::readFile(a), once);
}

TEST_F(Anonymise, TagFileWithOnlyThePatientIdMasksItAndTheName) {
  // The tags of the file replace the built-in list instead of adding to it: the name is still
  // masked, but the physician's name in (0008,0090) stays readable.
  writeConfig("0010 0020\n");
  fs::path file = fixture(dir_ / "f.dcm", {{0x00100010, "Doe^John"}, {0x00100020, "ID-42"}, {0x00080090, "Who^Doc"}});
  ASSERT_EQ(DCanonymiseFile(file.c_str(), 0), DC_OK);
  EXPECT_EQ(values(file, 0x00100010), std::vector<std::string>{"***^****"});
  EXPECT_EQ(values(file, 0x00100020), std::vector<std::string>{"*****"});
  EXPECT_EQ(values(file, 0x00080090), std::vector<std::string>{"Who^Doc"});
}

// A name of asterisks and carets means that an earlier run has already replaced the ID. "ID-42" is
// therefore kept even though the pseudonym is asked for, and the file stays the same byte for
// byte.
TEST_F(Anonymise, MaskedNameIsLeftAlone) {
  fs::path file = fixture(dir_ / "f.dcm", {{0x00100010, "***^****"}, {0x00100020, "ID-42"}});
  std::string before = qnzvtest::readFile(file);
  ASSERT_EQ(DCanonymiseFile(file.c_str(), 1), DC_OK);
  EXPECT_EQ(qnzvtest::readFile(file), before);
}

// An empty name holds no asterisk and so is no sign of an earlier run; the ID still has to get its
// pseudonym.
TEST_F(Anonymise, EmptyNameIsStillMasked) {
  fs::path file = fixture(dir_ / "f.dcm", {{0x00100010, ""},
                                           {0x00100020, "ID-42"},
                                           {0x00101040, "1 Main Street"},
                                           {0x00080090, "Who^Doc"},
                                           {0x00081050, "Alpha^A\\Beta^B"}});
  ASSERT_EQ(DCanonymiseFile(file.c_str(), 1), DC_OK);
  EXPECT_EQ(values(file, 0x00101040), std::vector<std::string>{"*************"});
  EXPECT_EQ(values(file, 0x00080090), std::vector<std::string>{"***^***"});
  // Each value of a multi-valued element is masked on its own; the separator stays.
  DCcontext* ctx = srtest::readFile(file);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(DCgetValueCount(ctx, 0x00081050), 2);
  EXPECT_STREQ(DCgetTextAt(ctx, 0x00081050, 1), "****^*");
  DCdeleteContext(&ctx);
  auto id = values(file, 0x00100020);
  ASSERT_EQ(id.size(), 1u);
  EXPECT_EQ(id[0].size(), 5u);
  EXPECT_TRUE(alphanumeric(id[0]));
  EXPECT_NE(id[0], "ID-42");
}

TEST_F(Anonymise, CaretInsideATwoByteCharacterIsNoSeparator) {
  // 0x5E 0x21 after ESC $ B is one JIS X 0208 character, not a caret.
  fs::path file = fixture(dir_ / "jis.dcm", {{0x00080005, "\\ISO 2022 IR 87"}, {0x00100010, "A^B=\x1b$B^!\x1b(B^C"}});
  ASSERT_EQ(DCanonymiseFile(file.c_str(), 0), DC_OK);
  // Between the two real carets lie ten bytes: B, the equals sign, three of the first escape
  // sequence, two of the character and three of the second escape sequence. All ten are masked,
  // the 0x5E among them.
  EXPECT_EQ(values(file, 0x00100010), std::vector<std::string>{"*^**********^*"});
}

TEST_F(Anonymise, NestedAndImplausibleValues) {
  qnzvtest::TempDir tmp;
  DCcontext* ctx = nullptr;
  DCnewContext(&ctx);
  DCaddText(ctx, 0x00080016, "1.2.840.10008.5.1.4.1.1.88.22");
  DCaddText(ctx, 0x00080018, "1.2.3.4.5.7");
  DCaddText(ctx, 0x00100010, "Doe^John");
  DCelement* seq = DCnewElement(ctx, 0x0040, 0xA073);
  DCelement* item = DCnewItem(seq);
  DCaddText(item, 0x0040A075, "Verifier^Vera");
  DCnewItemDelimiter(item);
  DCnewSequenceDelimiter(seq);
  // A name far longer than any person name: the reader keeps the element without its value.
  std::string huge = std::string(800, 'A') + "^" + std::string(800, 'B');
  DCaddText(ctx, 0x00081060, huge.c_str());
  fs::path file = dir_ / "nested.dcm";
  ASSERT_EQ(srtest::writePart10(ctx, file), DC_OK);
  DCdeleteContext(&ctx);
  // Taken before the run, since the file is changed in place and there is no untouched copy to
  // compare with.
  auto size = fs::file_size(file);

  ASSERT_EQ(DCanonymiseFile(file.c_str(), 0), DC_OK);
  EXPECT_EQ(fs::file_size(file), size);
  EXPECT_EQ(values(file, 0x0040A075), std::vector<std::string>{"********^****"});
  // The raw bytes are searched because the parsed tree has no value for the long name, so values()
  // could not show whether its text is still in the file.
  std::string bytes = qnzvtest::readFile(file);
  EXPECT_EQ(bytes.find("Verifier"), std::string::npos);
  EXPECT_EQ(bytes.find("AAAA"), std::string::npos);
  EXPECT_EQ(bytes.find("BBBB"), std::string::npos);
  EXPECT_NE(bytes.find(std::string(800, '*') + "^" + std::string(800, '*')), std::string::npos);
}

TEST_F(Anonymise, ValuesAfterThePixelData) {
  // (7FE1,0010) sorts after the Pixel Data (7FE0,0010), so masking it shows that the work does not
  // end at the pixels.
  writeConfig("0010 0010\n7fe1 0010\n");
  DCcontext* ctx = nullptr;
  DCnewContext(&ctx);
  DCaddText(ctx, 0x00080016, "1.2.840.10008.5.1.4.1.1.7");
  DCaddText(ctx, 0x00080018, "1.2.3.4.5.8");
  DCaddText(ctx, 0x00100010, "Doe^John");
  uint16_t rows = 2;
  DCaddUS(ctx, 0x00280010, &rows, 1);
  DCaddUS(ctx, 0x00280011, &rows, 1);
  const unsigned char pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  DCaddBytes(ctx, 0x7FE00010, pixels, sizeof pixels);
  DCaddText(ctx, 0x7FE10010, "Secret Creator");
  fs::path file = dir_ / "tail.dcm";
  ASSERT_EQ(srtest::writePart10(ctx, file), DC_OK);
  DCdeleteContext(&ctx);
  // Makes sure the text is in the file to begin with; otherwise its absence after the run would
  // prove nothing.
  ASSERT_NE(qnzvtest::readFile(file).find("Secret Creator"), std::string::npos);

  ASSERT_EQ(DCanonymiseFile(file.c_str(), 0), DC_OK);
  std::string bytes = qnzvtest::readFile(file);
  EXPECT_EQ(bytes.find("Secret"), std::string::npos);
  EXPECT_NE(bytes.find("**************"), std::string::npos);
  EXPECT_EQ(values(file, 0x00100010), std::vector<std::string>{"***^****"});

  // Bytes after the Pixel Data that are no dataset but may hold a listed tag: refused, untouched.
  fs::path junk = fixture(dir_ / "junk.dcm", {{0x00100010, "Doe^John"}});
  {
    DCcontext* c2 = nullptr;
    DCnewContext(&c2);
    DCaddText(c2, 0x00080016, "1.2.840.10008.5.1.4.1.1.7");
    DCaddText(c2, 0x00080018, "1.2.3.4.5.9");
    DCaddText(c2, 0x00100010, "Doe^John");
    DCaddBytes(c2, 0x7FE00010, pixels, sizeof pixels);
    ASSERT_EQ(srtest::writePart10(c2, junk), DC_OK);
    DCdeleteContext(&c2);
  }
  // The first four bytes are the listed tag (7FE1,0010) in little-endian order, followed by two
  // bytes that are no value representation. The explicit length of 10 is needed because the zero
  // byte would otherwise end the string.
  std::string withTail = qnzvtest::readFile(junk) + std::string("\xe1\x7f\x10\x00\x01\x02junk", 10);
  qnzvtest::writeFile(junk, withTail);
  EXPECT_EQ(DCanonymiseFile(junk.c_str(), 0), DC_UNMASKABLE);
  EXPECT_EQ(qnzvtest::readFile(junk), withTail);
  // The same junk without a listed tag in it is no obstacle.
  std::string harmless = withTail.substr(0, withTail.size() - 10) + std::string("\x01\x02\x03\x04\x05\x06junk", 10);
  qnzvtest::writeFile(junk, harmless);
  EXPECT_EQ(DCanonymiseFile(junk.c_str(), 0), DC_OK);
  EXPECT_EQ(values(junk, 0x00100010), std::vector<std::string>{"***^****"});
}

// The same image in four encodings (MR_small ends with trailing padding after its Pixel Data).
TEST_F(Anonymise, MrSmallInEveryEncoding) {
  for (const char* name : {"MR_small.dcm", "MR_small_bigendian.dcm", "MR_small_implicit.dcm", "MR_small_expb.dcm"}) {
    SCOPED_TRACE(name);
    fs::path file = copyOf(name, "mr.dcm");
    // A sample that is not available is passed over, and the other encodings are still checked.
    if (file.empty()) continue;
    fs::path original = copyOf(name, "mr-original.dcm");
    ASSERT_EQ(DCanonymiseFile(file.c_str(), 1), DC_OK);
    std::vector<uint32_t> listed = builtin();
    // The pseudonym adds the Patient ID to the list in use, so its bytes have to be among those
    // allowed to change.
    listed.push_back(0x00100020);
    auto ranges = valueRanges(original, listed);
    auto diff = differences(original, file);
    ASSERT_FALSE(diff.empty());
    for (int64_t at : diff) {
      bool inside = false;
      for (const Range& r : ranges) inside |= at >= r.start && at < r.end;
      EXPECT_TRUE(inside) << "byte " << at;
    }
    EXPECT_EQ(values(file, 0x00100010), std::vector<std::string>{masked("CompressedSamples^MR1", true)});
    EXPECT_EQ(values(file, 0x00081070), std::vector<std::string>{"****"});
    auto id = values(file, 0x00100020);
    ASSERT_EQ(id.size(), 1u);
    // The expected pseudonym is derived from the ID text "4MR1" for every encoding, so byte order
    // and the way lengths are stored must not influence it.
    char expect[] = "4MR1";
    DCpseudonym(expect);
    EXPECT_EQ(id[0], expect);
  }
}

TEST_F(Anonymise, FilesThatCannotBeDone) {
  EXPECT_EQ(DCanonymiseFile(nullptr, 0), DC_BAD_ARGUMENT);
  EXPECT_EQ(DCanonymiseFile((dir_ / "missing.dcm").c_str(), 0), DC_CANNOT_OPEN);
  // Tag lists are passed without a count; the zero ends them.
  uint32_t tags[] = {0x00100010, 0};
  EXPECT_EQ(DCanonymiseStream(nullptr, tags), DC_BAD_ARGUMENT);
  // Not a DICOM file: the reader's status, nothing written.
  fs::path text = dir_ / "text.dcm";
  qnzvtest::writeFile(text, "hi");
  // Only failure is required here, not a particular status, because the status comes from the
  // reader.
  EXPECT_NE(DCanonymiseFile(text.c_str(), 0), DC_OK);
  EXPECT_EQ(qnzvtest::readFile(text), "hi");
  // A deflated dataset's offsets are not those of the file: refused, untouched.
  fs::path deflated = copyOf("image_dfl.dcm", "dfl.dcm");
  if (!deflated.empty()) {
    std::string before = qnzvtest::readFile(deflated);
    EXPECT_EQ(DCanonymiseFile(deflated.c_str(), 0), DC_UNMASKABLE);
    EXPECT_EQ(qnzvtest::readFile(deflated), before);
  }
}

TEST_F(Anonymise, ReadOnlyFileIsOpenedForItsOwner) {
  fs::path file = fixture(dir_ / "ro.dcm", {{0x00100010, "Doe^John"}});
  // Leaves the owner only the right to read. The run has to add the write permission itself, and
  // the last check shows that it is still there afterwards.
  chmod(file.c_str(), S_IRUSR);
  ASSERT_EQ(DCanonymiseFile(file.c_str(), 0), DC_OK);
  EXPECT_EQ(values(file, 0x00100010), std::vector<std::string>{"***^****"});
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IWUSR);
}

// A value shown elsewhere (a report's merge fields) reads as the file holds it once anonymised,
// element by element, under each list, with and without the pseudonym.
TEST_F(Anonymise, TextIsWhatTheAnonymisedFileHolds) {
  // Puts the values back together with backslashes, because DCanonymiseText takes the whole text
  // of a multi-valued element, such as "Alpha^A\Beta^B", in one string.
  auto joined = [](const fs::path& file, uint32_t tag) {
    DCcontext* ctx = srtest::readFile(file);
    std::string out;
    for (int i = 0; ctx && i < DCgetValueCount(ctx, tag); ++i) {
      const char* t = DCgetTextAt(ctx, tag, i);
      out += (i ? "\\" : "") + std::string(t ? t : "");
    }
    DCdeleteContext(&ctx);
    return out;
  };
  struct Case {
    const char* config;  // null: the built-in list
    int pseudonymise;
    const char* name;
  } cases[] = {
      {nullptr, 0, "Doe^John"},
      {nullptr, 1, "Doe^John"},
      {"0010 0030\n0008 1030\n", 1, "Doe^John"},  // a site's list: the birth date and the description too
      {"0010 0020\n", 0, "Doe^John"},             // the ID listed without the pseudonym is masked
      {nullptr, 1, "***^****"},                   // a masked name: the ID is a pseudonym already
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.config ? c.config : "built-in") + " pseudonym " +
                 std::to_string(c.pseudonymise) + " name " + c.name);
    // The cases share one root folder, so the file of the case before has to go, or a case with a
    // null configuration would not get the built-in list.
    fs::remove(dir_ / "root" / "etc" / "tagsAnonym.cfg");
    if (c.config) writeConfig(c.config);
    const std::vector<std::pair<uint32_t, std::string>> elements = {
        {0x00100010, c.name},          {0x00100020, "ID-42"},   {0x00100030, "19610704"},
        {0x00101040, "1 Main Street"}, {0x00080090, "Who^Doc"}, {0x00081050, "Alpha^A\\Beta^B"},
        {0x00080050, "ACC1"},          {0x00081030, "Chest"}};
    fs::path file = fixture(dir_ / "t.dcm", elements);
    ASSERT_EQ(DCanonymiseFile(file.c_str(), c.pseudonymise), DC_OK);
    uint32_t tags[DC_ANONYM_MAX_TAGS + 3];
    DCbuildAnonymTags(tags, c.pseudonymise);
    int changed = 0;
    for (const auto& [tag, text] : elements) {
      std::string shown = text;
      // Whether the name was masked is judged from the name before the run. Taken from the
      // finished file it would always be true, and the ID would be shown unchanged while the file
      // holds a pseudonym.
      ASSERT_TRUE(DCanonymiseText(shown, tag, tags, c.pseudonymise, DCisMaskedName(c.name)));
      EXPECT_EQ(shown, joined(file, tag)) << std::hex << tag;
      changed += shown != text;
    }
    // Guards against both sides agreeing because nothing was changed. The fourth case reaches
    // exactly 2, the name and the ID. In the last case neither of these changes, and the count
    // comes from other tags of the built-in list, such as the address and the physician's name.
    EXPECT_GE(changed, 2);  // the name and the ID at least
  }
  // Listed values of a binary VR are left, as a file's are.
  const uint32_t rows[] = {0x00280010, 0};
  std::string value = "512";
  // The result is true although the text stays as it is: leaving a binary value alone is not a
  // failure.
  ASSERT_TRUE(DCanonymiseText(value, 0x00280010, rows, 0));
  EXPECT_EQ(value, "512");
  // A masked name needs at least one asterisk and may hold nothing besides asterisks and carets,
  // so carets alone or a single remaining letter do not qualify.
  EXPECT_FALSE(DCisMaskedName("^^"));
  EXPECT_FALSE(DCisMaskedName("**X"));
  EXPECT_TRUE(DCisMaskedName("*^"));
}
