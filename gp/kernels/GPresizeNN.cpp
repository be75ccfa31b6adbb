// Nearest-neighbour resize, plain ("reSizeNN") and through a LUT ("reSizeLutNN"): destination column x
// and row y take source column floor(x * sw / dw) and row floor(y * sh / dh), with no centring.
#include "GPresizeCommon.h"
#include "GPresizeKernels.h"

namespace {

using namespace GPresize;

// Copies (or maps) the resampled rows. srcRow/dstRow: first rows; the row steps come from the arrays.
template <class S, class D, class Map>
void nearestRows(const GParray* src, S* srcRow, int32_t sh, const GParray* dst, D* dstRow, int32_t dw,
                 int32_t dh, const int32_t* col, Map map) {
  int64_t accNow = 0, accPrev = -int64_t(sh);  // i * sh and (i - 1) * sh
  for (int32_t i = 0; i < dh; ++i) {
    if (i > 0) {
      const int64_t steps = accNow / dh - accPrev / dh;
      for (int64_t k = 0; k < steps; ++k) srcRow = nextRow(src, srcRow);
    }
    for (int32_t x = 0; x < dw; ++x) dstRow[x] = map(srcRow[col[x]]);
    if (i + 1 < dh) dstRow = nextRow(dst, dstRow);
    accNow += sh;
    accPrev += sh;
  }
}

template <int32_t Code>
struct NearestKernel {
  static int32_t run(GPnode* node) {
    using T = GPelementType<Code>;
    PlainOperands<Code> op;
    if (int32_t r = op.fetch(node)) return r;
    if (op.empty()) return op.emptyStatus();
    ContiguousRows rows;
    GParray* src = op.src;
    GParray* dst = op.dst;
    if (int32_t r = rows.begin(src, dst)) return rows.end(r);
    T* s = data<Code>(src);
    T* d = data<Code>(dst);
    if (!s || !d) return rows.end(GP_NO_MEMORY);
    Scratch<int32_t> col;
    if (!col.allocate(op.dw)) return rows.end(GP_NO_MEMORY);
    floorTable(col.get(), op.dw, 0, op.sw, op.dw);
    nearestRows(src, s, op.sh, dst, d, op.dw, op.dh, col.get(), [](T v) { return v; });
    return rows.end(0);
  }
};

template <int32_t LutCode, int32_t SrcCode, int32_t DstCode>
struct LutNearestKernel {
  static int32_t run(GPnode* node) {
    using S = GPelementType<SrcCode>;
    LutOperands<LutCode, SrcCode, DstCode> op;
    if (int32_t r = op.fetch(node)) return r;
    if (op.empty()) return op.emptyStatus();
    ContiguousRows rows;
    if (int32_t r = op.gather(rows)) return rows.end(r);
    Scratch<int32_t> col;
    if (!col.allocate(op.dw)) return rows.end(GP_NO_MEMORY);
    floorTable(col.get(), op.dw, 0, op.sw, op.dw);
    const auto sink = op.sink();
    nearestRows(op.src, op.s, op.sh, op.dst, op.d, op.dw, op.dh, col.get(),
                [sink](S v) { return sink(int64_t(v)); });
    return rows.end(0);
  }
};

}  // namespace

const std::array<GPkernel, 11> GPresizeNNKernels = plainFamily11<NearestKernel>();
const std::array<GPkernel, 16> GPresizeLutNNKernels = lutFamily16<LutNearestKernel>();
