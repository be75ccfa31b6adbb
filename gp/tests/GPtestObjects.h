// Named objects over test arrays.
#pragma once

#include <gtest/gtest.h>

#include "GPobject.h"
#include "GPtestHarness.h"

namespace GPtest {

// A temporary object of the kind that takes the array (and its frames); one frame selected, or all frames
// of a frame list.
inline GPobject* object(GParray* a, uint32_t kind = GP_KIND_IMAGE, const char* base = "Obj") {
  GPobject* o = GPtempObject(kind, base);
  o->array = a;
  o->flags = 0;
  const int32_t n = a && a->isFrameList() ? int32_t(a->frameCount()) : 1;
  GPsetFrameRanges(o, {{1, n > 0 ? n : 1}});
  return o;
}
inline GPobject* object(Array a, uint32_t kind = GP_KIND_IMAGE) { return object(a.release(), kind); }

// Frees objects at the end of a test.
struct Objects {
  std::vector<GPobject*> list;
  GPobject* add(GPobject* o) {
    list.push_back(o);
    return o;
  }
  ~Objects() {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (*it) {
        EXPECT_EQ(GPfreeObject(*it), 0) << (*it)->name;
      }
    }
  }
};

}  // namespace GPtest
