// Mutated presentation-state files through the file reader and the state reader: whatever the bytes,
// reading ends with a status and the sanitizers stay quiet. QNZV_FUZZ_ITERATIONS sets the number of
// mutations per seed (default 1500).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BAstream.h"
#include "DCODpresentationState.h"
#include "DClut.h"
#include "DCread.h"
#include "DCreadStreams.h"
#include "DCwrite.h"
#include "PstateFixtures.h"
#include "QnzvTest.h"

using namespace pstest;
namespace fs = std::filesystem;

namespace {

// A state with every part the reader knows, written by our own writer.
std::string richSeed(const qnzvtest::TempDir& dir, const char* syntax) {
  Ctx ctx;
  identify(ctx.c);
  DCaddText(ctx.r(), 0x00020010, syntax);
  DCelement* series = sequence(ctx.r(), 0x00081115);
  DCelement* s = item(series);
  // The lookups at the end of readMutated ask for frames 1 and 2 of this image, so an unmutated
  // seed gives them something to find.
  referenceImages(s, {{"1.2.999.60", {1, 2}}});
  // Must stay equal to the series UID that readMutated passes to DCODfileInIndex, or the state is
  // never filed in the index.
  DCaddText(s, 0x0020000E, "1.2.999.61");
  texts(ctx.r(), 0x00181600, {"RECTANGULAR", "POLYGONAL"});
  texts(ctx.r(), 0x00181620, {"1", "1", "5", "5", "1", "5"});
  DCaddText(ctx.r(), 0x00281052, "-1024");
  DCaddText(ctx.r(), 0x00281053, "1");
  DCelement* voi = item(sequence(ctx.r(), 0x00283110));
  referenceImages(voi, {{"1.2.999.60", {}}});
  DCaddText(voi, 0x00281050, "40");
  DCaddText(voi, 0x00281051, "400");
  DCelement* lut = item(sequence(voi, 0x00283010));
  // Four entries, first mapped value 0, 8 bits. The count has to match the four values added
  // below.
  ints(lut, 0x00283002, {4, 0, 8});
  DCelement* data = DCnewElement(lut, 0x0028, 0x3006);
  data->vr = DC_VR_US;
  uint16_t entries[4] = {0, 85, 170, 255};
  DCelementAddUS(data, entries, 4);
  DCelement* a = annotationItem(ctx.r(), "L", {{"1.2.999.60", {2}}});
  graphicItem(a, "POLYLINE", {1, 2, 3, 4, 5, 6});
  graphicItem(a, "ELLIPSE", {1, 2, 3, 4, 5, 6, 7, 8});
  DCelement* t = item(sequence(a, 0x00700008));
  DCaddText(t, 0x00700006, "text");
  reals(t, 0x00700014, {3, 4});
  DCelement* area = item(sequence(ctx.r(), 0x0070005A));
  ints(area, 0x00700052, {1, 1});
  ints(area, 0x00700053, {64, 64});
  DCaddText(area, 0x00700100, "MAGNIFY");
  DCaddDouble(area, 0x00700103, 2);
  DCelement* layer = item(sequence(ctx.r(), 0x00700060));
  DCaddText(layer, 0x00700002, "L");
  DCaddText(layer, 0x00700062, "1");
  DCaddText(ctx.r(), 0x20500020, "INVERSE");
  // A plane of 4 x 4 is 16 bits, which is exactly the two bytes stored in 60003000.
  DCaddInt(ctx.r(), 0x60000010, 4);
  DCaddInt(ctx.r(), 0x60000011, 4);
  ints(ctx.r(), 0x60000050, {1, 1});
  DCaddInt(ctx.r(), 0x60000100, 1);
  DCaddInt(ctx.r(), 0x60000102, 0);
  DCaddText(ctx.r(), 0x60001001, "L");
  uint8_t bits[2] = {0x5A, 0xA5};
  DCaddBytes(ctx.r(), 0x60003000, bits, 2);
  // The syntax is part of the name because all three generated seeds are written to the same
  // directory.
  fs::path file = dir / (std::string("seed") + syntax + ".dcm");
  // ASSERT macros need a void function, so failures are only recorded here and the test itself
  // checks for an empty seed.
  EXPECT_EQ(DCsetFileMeta(ctx.c), DC_OK);
  EXPECT_EQ(DCsetPath(ctx.c, file.string().c_str()), DC_OK);
  EXPECT_EQ(DCwriteFile(ctx.c), DC_OK);
  return qnzvtest::readFile(file);
}

// Reads the bytes and touches everything the state holds.
int readMutated(const std::string& bytes, size_t* touched) {
  DCcontext* ctx = nullptr;
  DCnewContext(&ctx);
  // The extra byte keeps the request above zero when a mutation has cut the file to nothing.
  auto* copy = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
  std::memcpy(copy, bytes.data(), bytes.size());
  BAstream* s = DCnewMemoryStream(copy, static_cast<int64_t>(bytes.size()), true);
  DCsetStream(ctx, s);
  // The local reference goes before the read, so from here on the stream lives through the
  // context.
  BAstreamRelease(s);
  int st = DCreadStream(ctx);
  auto* ps = new DCODpresentationState();
  ps->read(ctx);  // also over a partly read dataset
  DCODpresentationStateListMap index;
  DCODfileInIndex(&index, ps, ctx, "1.2.999.61");
  // The context goes before the state is walked. A part of the state that still pointed into the
  // dataset would then show up in the sanitizer as a use after free.
  DCdeleteContext(&ctx);

  // The sum means nothing by itself. It gives each value read below a use, and the test only
  // checks that the total is not zero.
  size_t n = ps->label.size() + ps->shutters.size();
  for (const auto& sh : ps->shutters) n += sh.vertices.size();
  if (auto* areas = ps->displayedAreas())
    for (const auto& [key, area] : *areas) n += key.size() + static_cast<size_t>(area->sizeMode != 0);
  if (auto* lists = ps->annotations())
    for (const auto& [key, list] : *lists)
      for (const DCODgraphicAnnotation* ann : *list) {
        for (const DCODgraphicObject* g : ann->graphicObjects()) {
          EXPECT_EQ(g->points.size(), static_cast<size_t>(2 * g->pointCount));
          for (float f : g->points) n += f != 0;
        }
        for (const DCODtextObject* t : ann->textObjects()) n += t->text.size();
      }
  // Reading the last entry of each table shows whether the stored count matches the memory behind
  // it. A table with data must therefore have a count of at least 1.
  if (auto* vois = ps->voiLuts())
    for (const auto& [key, voi] : *vois)
      for (const DCdataLut* l = voi->lut; l; l = l->next) n += l->data ? l->data[l->count - 1] : 0;
  for (const DCODpresentationStateOvr* o : ps->overlays()) {
    // Bits are rounded up to whole bytes: 4 x 4 gives (16 + 7) / 8 = 2. The cast to 64 bits comes
    // before the product because mutated rows and columns can be large.
    EXPECT_GE(o->byteCount(), (static_cast<int64_t>(o->rows) * o->columns + 7) / 8);
    for (uint8_t b : o->bitmap) n += b;
  }
  n += ps->findDisplayedArea("1.2.999.60", 2) != nullptr;
  n += ps->findAnnotations("1.2.999.60", 2) != nullptr;
  n += index.findStates("1.2.999.60", 1) != nullptr;
  // Drops the creator's reference only. If the state was filed, the index still holds it until the
  // function returns.
  ps->release();
  *touched += n;
  return st;
}

std::string mutate(const std::string& seed, std::mt19937& rng) {
  std::string b = seed;
  // Returns an index below n, or 0 for n = 0, where the modulo would divide by zero.
  auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
  switch (rng() % 5) {
    case 0:  // a few flipped bytes
      for (int i = 0, k = 1 + static_cast<int>(rng() % 8); i < k && !b.empty(); ++i)
        b[pick(b.size())] ^= static_cast<char>(1 + rng() % 255);
      break;
    case 1: {  // a length or count overwritten by an edge value
      static const uint32_t values[] = {0, 1, 2, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFF, 0x10000, 3};
      if (b.size() < 4) break;
      uint32_t v = values[rng() % std::size(values)];
      // The offset leaves room for four bytes even when only two are copied; with a size of 4 the
      // only offset is 0.
      std::memcpy(&b[pick(b.size() - 3)], &v, rng() % 2 ? 4 : 2);
      break;
    }
    case 2:  // cut short
      // The new length is below the old one, so a file that isn't empty gets shorter, possibly
      // down to zero bytes.
      b.resize(pick(b.size()));
      break;
    case 3: {  // a run repeated
      size_t at = pick(b.size()), n = 1 + pick(64);
      // substr makes a copy first, so the insertion does not read from the string it is moving. A
      // run that would pass the end leaves the seed as it was.
      if (at + n <= b.size()) b.insert(at, b.substr(at, n));
      break;
    }
    default: {  // a run removed
      size_t at = pick(b.size()), n = 1 + pick(32);
      if (at + n <= b.size()) b.erase(at, n);
      break;
    }
  }
  return b;
}

}  // namespace

TEST(DCODfuzz, MutatedStatesReadCleanly) {
  int iterations = 1500;
  // atoi gives 0 for text that is not a number, and max lifts that to one mutation per seed.
  if (const char* env = std::getenv("QNZV_FUZZ_ITERATIONS")) iterations = std::max(1, std::atoi(env));

  qnzvtest::TempDir dir;
  // The same content in explicit little endian, implicit little endian and explicit big endian, so
  // each way of decoding element headers gets mutated.
  std::vector<std::string> seeds = {richSeed(dir, "1.2.840.10008.1.2.1"), richSeed(dir, "1.2.840.10008.1.2"),
                                    richSeed(dir, "1.2.840.10008.1.2.2")};
  fs::path testdata = qnzvtest::testdataDir();
  // The sample files are optional; without them the three generated seeds are used alone.
  if (!testdata.empty())
    for (const char* name : {"CT_small_GSPS_dcmpsmk.dcm", "PR000000.dcm"}) {
      std::string bytes = qnzvtest::readFile(testdata / "pstate" / name);
      if (!bytes.empty()) seeds.push_back(bytes);
    }

  // Every seed reads whole before it is mutated.
  size_t touched = 0;
  // A seed that fails unmutated would also raise the failure count below and make that check pass
  // for the wrong reason.
  for (const auto& seed : seeds) {
    ASSERT_FALSE(seed.empty());
    EXPECT_EQ(readMutated(seed, &touched), DC_OK);
  }

  // A fixed start value repeats the same mutations on each run of a build, so a finding can be
  // reproduced with the same seeds and iteration count.
  std::mt19937 rng(20261231);
  int failed = 0;
  testing::internal::CaptureStderr();  // the reader's diagnostics of broken files
  for (const auto& seed : seeds)
    for (int i = 0; i < iterations; ++i) failed += readMutated(mutate(seed, rng), &touched) != DC_OK;
  testing::internal::GetCapturedStderr();
  EXPECT_GT(failed, 0);  // the mutations do reach the error paths
  EXPECT_GT(touched, 0u);
}
