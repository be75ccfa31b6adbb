#include "GPresizeCommon.h"

#include <atomic>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace GPresize {

namespace {
// Countdown of the test hook: 0 off, n > 0 fails the n-th allocation from now.
std::atomic<int32_t> gFailCountdown{0};
}  // namespace

void failScratchAllocation(int32_t n) { gFailCountdown.store(n > 0 ? n : 0); }

void* allocateScratch(int64_t count, size_t elementSize, bool writtenWhole) {
  int32_t c = gFailCountdown.load(std::memory_order_relaxed);
  if (c > 0) {
    gFailCountdown.store(c - 1);
    if (c == 1) return nullptr;
  }
  if (count < 0 || elementSize == 0) return nullptr;
  if (count > GP_MAX_ALLOCATION / int64_t(elementSize)) return nullptr;
  const int64_t bytes = count * int64_t(elementSize);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // A table of a whole image that the call writes whole (the spline's): in large pages it takes a few
  // faults instead of thousands, and fewer translation misses while it is walked by columns. Tables read
  // and written only in part stay in ordinary pages, each faulted only when touched.
  constexpr int64_t kLargePage = int64_t(2) << 20;
  if (writtenWhole && bytes >= 2 * kLargePage) {
    void* p = nullptr;
    const size_t rounded = size_t((bytes + kLargePage - 1) / kLargePage * kLargePage);
    if (posix_memalign(&p, size_t(kLargePage), rounded) != 0) return nullptr;
    madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without it the table is in ordinary pages
    return p;
  }
#endif
  return std::malloc(size_t(bytes > 0 ? bytes : 1));
}

}  // namespace GPresize

namespace GPresize {

ContiguousRows::~ContiguousRows() {
  delete dstCopy_;
  delete srcCopy_;
  delete inputCopy_;
}

// Replaces a by a compact copy of it (kept in slot); an output copy remembers the caller's array.
int32_t ContiguousRows::copy(GParray*& a, GParray*& slot, bool output) {
  GParray* c = GPnewArrayLike(a);
  if (!c) return GP_NO_MEMORY;
  slot = c;
  c->assignFrom(GPopConvert(a));
  if (c->status != 0) return c->status;
  if (output) original_ = a;
  a = c;
  return 0;
}

int32_t ContiguousRows::begin(GParray*& src, GParray*& dst) {
  if (dst->layoutRank() < 1)
    if (int32_t r = copy(dst, dstCopy_, true)) return r;
  if (src->layoutRank() < 1)
    if (int32_t r = copy(src, srcCopy_, false)) return r;
  if (src->layoutRank() < 1 || dst->layoutRank() < 1) return GP_NO_LAYOUT;
  return 0;
}

int32_t ContiguousRows::gather(GParray*& src, GParray*& dst) {
  if (dst->rank >= 1 && dst->layoutRank() < 1)
    if (int32_t r = copy(dst, dstCopy_, true)) return r;
  if (src->rank >= 1 && src->layoutRank() < 1)
    if (int32_t r = copy(src, srcCopy_, false)) return r;
  return 0;
}

int32_t ContiguousRows::gatherInput(GParray*& input) {
  if (input->rank >= 1 && input->layoutRank() < 1) return copy(input, inputCopy_, false);
  return 0;
}

int32_t ContiguousRows::end(int32_t status) {
  if (original_ && status == 0) {
    original_->assignFrom(GPopConvert(dstCopy_));
    status = original_->status;
  }
  return status;
}

}  // namespace GPresize
