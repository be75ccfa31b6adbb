// Reading a codec side byte by byte through a small buffer, never past a limit: the RLE codec's
// segments and the JPEG driver's look at a frame header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "IFcodecBuffer.h"

// Plain data, so that a caller may allocate it with malloc.
template <size_t N>
struct IFbyteReader {
  IFcodecImage* side;
  int64_t limit;  // bytes left to read, -1 unlimited
  uint8_t buf[N];
  size_t have;
  size_t at;
};

template <size_t N>
void IFbyteReaderInit(IFbyteReader<N>* r, IFcodecImage* side, int64_t limit) {
  r->side = side;
  r->limit = limit;
  r->have = r->at = 0;
}

// The next byte, or -1 at the end.
template <size_t N>
inline int IFreadByte(IFbyteReader<N>* r) {
  if (r->at == r->have) {
    size_t want = N;
    if (r->limit >= 0 && static_cast<uint64_t>(r->limit) < want) want = static_cast<size_t>(r->limit);
    if (want == 0) return -1;
    r->have = IFcodecRead(r->buf, 1, want, r->side);
    r->at = 0;
    if (r->have == 0) return -1;
    if (r->limit >= 0) r->limit -= static_cast<int64_t>(r->have);
  }
  return r->buf[r->at++];
}

// Copies n bytes; false when the data ends first.
template <size_t N>
bool IFreadBytes(IFbyteReader<N>* r, uint8_t* out, size_t n) {
  while (n) {
    if (r->at == r->have && IFreadByte(r) >= 0) --r->at;  // refill
    size_t avail = r->have - r->at;
    if (avail == 0) return false;
    size_t take = avail < n ? avail : n;
    std::memcpy(out, r->buf + r->at, take);
    r->at += take;
    out += take;
    n -= take;
  }
  return true;
}
