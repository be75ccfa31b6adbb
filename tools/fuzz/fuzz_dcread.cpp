// Fuzz target: the Part 10 reader over arbitrary bytes, then every frame's stored bytes, and a
// write of what was read.
#include <cstdint>
#include <cstdio>
#include <unistd.h>

#include "BAstream.h"
#include "DCdataset.h"
#include "DCread.h"
#include "DCreadStreams.h"
#include "DCwrite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* out = tmpfile();
  DCcontext* c = nullptr;
  if (DCnewContext(&c) != DC_OK) return 0;
  BAstream* in = DCnewMemoryStream(data, static_cast<int64_t>(size), false);
  if (!in) {
    DCdeleteContext(&c);
    return 0;
  }
  DCsetStream(c, in);
  BAstreamRelease(in);
  DCreadStream(c);
  int frames = DCframeCount(c);
  for (int k = 1; k <= frames && k <= 4; ++k) {
    unsigned char* b = nullptr;
    int64_t n = 0;
    if (DCreadFrameBytes(c, k, &b, &n) == DC_OK) DCfree(b);
    if (DCreadFrame(c, k, &b, &n, nullptr) == DC_OK) DCreleaseFrameBuffer(c, k, b);
  }
  if (out && ftruncate(fileno(out), 0) == 0) {
    rewind(out);
    BAstream* w = BAstreamNewFile(out, false);
    if (w) {
      // The read stream stays attached: the values read from it.
      BAstream* kept = c->stream;
      c->stream = w;
      DCsetFileMeta(c);
      DCwriteStream(c);
      c->stream = kept;
      BAstreamRelease(w);
    }
  }
  DCdeleteContext(&c);
  return 0;
}
