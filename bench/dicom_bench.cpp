// Dataset model hot paths: building a header-sized dataset (dictionary lookups per element), deep
// searches and sorting.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "DClib.h"

namespace {

// The tags of a typical image header, in file order, with a small sequence.
std::vector<uint32_t> headerTags() {
  std::vector<uint32_t> tags;
  // A stride of 13 thins the dictionary to a header-sized sample; the bound leaves the last entry
  // out.
  for (int i = 0; i < DCstandardDictionaryCount - 1; i += 13) {
    uint32_t t = DCstandardDictionary[i].tag;
    // Every tag kept here gets a plain text value in build, so sequences and the item and
    // delimiter tags of group FFFE are left out.
    if ((t >> 16) == 0xFFFE || DCentryVr(&DCstandardDictionary[i]) == DC_VR_SQ) continue;
    tags.push_back(t);
  }
  return tags;
}

// The caller owns the returned context and must pass it to DCdeleteContext.
DCcontext* build(const std::vector<uint32_t>& tags) {
  DCcontext* c = nullptr;
  DCnewContext(&c);
  for (uint32_t t : tags) {
    // A tag packs group and element: 0x00081150 splits into 0x0008 and 0x1150.
    DCelement* e = DCnewElement(c, t >> 16, t & 0xFFFF);
    DCvalueSetText(DCnewValue(e), "12345", DC_VALUE_TEXT);
  }
  // The sequence is added after the given tags whatever their order, with 20 delimited items of
  // two texts each.
  DCelement* seq = DCnewElement(c, 0x0008, 0x1140);
  for (int i = 0; i < 20; ++i) {
    DCelement* item = DCnewItem(seq);
    DCaddText(item, 0x00081150, "1.2.840.10008.5.1.4.1.1.2");
    DCaddText(item, 0x00081155, "1.2.3.4.5.6.7.8.9");
    DCnewItemDelimiter(item);
  }
  DCnewSequenceDelimiter(seq);
  return c;
}

void BM_BuildHeader(benchmark::State& state) {
  std::vector<uint32_t> tags = headerTags();
  for (auto _ : state) {
    DCcontext* c = build(tags);
    benchmark::DoNotOptimize(c->children.count);
    DCdeleteContext(&c);
  }
  // Counts the header tags only, not the sequence's elements; the time includes freeing the
  // context.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tags.size()));
}
BENCHMARK(BM_BuildHeader);

void BM_DeepFindAbsentTag(benchmark::State& state) {
  DCcontext* c = build(headerTags());
  // An absent tag gives the search no early hit.
  for (auto _ : state) benchmark::DoNotOptimize(DCfindElement(c, nullptr, 0x00990099, 1));
  DCdeleteContext(&c);
}
BENCHMARK(BM_DeepFindAbsentTag);

void BM_SortReversed(benchmark::State& state) {
  std::vector<uint32_t> tags = headerTags();
  std::vector<uint32_t> reversed(tags.rbegin(), tags.rend());
  for (auto _ : state) {
    state.PauseTiming();
    // Sorting changes the context in place, so each iteration needs a fresh unsorted one, built
    // and freed with the clock stopped.
    DCcontext* c = build(reversed);
    state.ResumeTiming();
    DCsortElements(c);
    state.PauseTiming();
    DCdeleteContext(&c);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SortReversed);

void BM_UidName(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DCuidNameOf("1.2.840.10008.5.1.4.1.1.2"));
}
BENCHMARK(BM_UidName);

}  // namespace
