// Every kernel of the geometry, arithmetic and statistics families writes exactly the elements of a
// region-view destination, the same values as into a compact destination.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "GPtestHarness.h"

namespace {

using GPtest::Array;
using GPtest::make;
using V = std::vector<double>;

// The inputs come from a function, so each case builds its arrays only when it runs, and the loop
// body owns them until the case is finished.
struct Case {
  const char* op;
  char letter;  // destination type
  int32_t w, h;  // destination extent (h 0: one-dimensional)
  std::function<std::vector<Array>()> inputs;
};

Array params(std::initializer_list<double> p) { return make('l', {8}, p); }

TEST(GPviewWrites, EveryKernelWritesOnlyTheViewElements) {
  const Case cases[] = {
      {"rotateRA", 's', 2, 3, [] {
         std::vector<Array> in;
         in.push_back(make('s', {3, 2}, {1, 2, 3, 4, 5, 6}));
         in.push_back(make('d', {1}, {90}));
         return in;
       }},
      {"rotateRA", 's', 3, 2, [] {
         std::vector<Array> in;
         in.push_back(make('s', {3, 2}, {1, 2, 3, 4, 5, 6}));
         in.push_back(make('d', {1}, {180}));
         return in;
       }},
      {"constant", 's', 4, 3, [] {
         std::vector<Array> in;
         in.push_back(make('s', {1}, {-9}));
         return in;
       }},
      {"mirrorHor", 's', 3, 2, [] {
         std::vector<Array> in;
         in.push_back(make('s', {3, 2}, {1, 2, 3, 4, 5, 6}));
         return in;
       }},
      {"mirrorVer", 's', 3, 2, [] {
         std::vector<Array> in;
         in.push_back(make('s', {3, 2}, {1, 2, 3, 4, 5, 6}));
         return in;
       }},
      {"add", 's', 3, 2, [] {
         std::vector<Array> in;
         in.push_back(make('s', {3, 2}, {1, 2, 3, 4, 5, 6}));
         in.push_back(make('s', {3, 2}, {10, 20, 30, 40, 50, 60}));
         return in;
       }},
      {"sub", 's', 3, 2, [] {
         std::vector<Array> in;
         in.push_back(make('s', {1}, {100}));
         in.push_back(make('s', {3, 2}, {1, 2, 3, 4, 5, 6}));
         return in;
       }},
      {"bound", 's', 3, 2, [] {
         std::vector<Array> in;
         in.push_back(make('s', {3, 2}, {1, 2, 3, 4, 5, 6}));
         in.push_back(make('d', {2}, {4, 2}));
         in.push_back(make('d', {2}, {40, 20}));
         return in;
       }},
      {"reSizeFrameNN", 's', 4, 3, [] {
         std::vector<Array> in;
         in.push_back(make('s', {3, 2}, {1, 2, 3, 4, 5, 6}));
         in.push_back(params({1, 1, 0, 0, 1, 6, 4, 0}));
         return in;
       }},
      {"reSizeSubBLI", 'C', 4, 2, [] {
         std::vector<Array> in;
         in.push_back(make('C', {8, 4}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                        17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}));
         in.push_back(params({0, 0, 0, 0, 1, 4, 2, 0}));
         return in;
       }},
      {"reSizeSubBLI", 'L', 2, 2, [] {
         std::vector<Array> in;
         in.push_back(make('L', {4, 4}, {0x010203, 0x030201, 0x102030, 0x302010, 0x050505, 0x070707, 0, 0xFFFFFF,
                                        0x0A0B0C, 0x0C0B0A, 0x808080, 0x7F7F7F, 0xFF0000, 0x00FF00, 0x0000FF, 1}));
         in.push_back(params({0, 0, 0, 0, 1, 2, 2, 0}));
         return in;
       }},
      {"moments", 'd', 3, 0, [] {
         std::vector<Array> in;
         in.push_back(make('C', {2, 2}, {1, 2, 3, 4}));
         return in;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.letter);
    std::vector<Array> in = c.inputs();
    std::vector<GParray*> raw;
    // Borrowed pointers: the vector in keeps ownership and must outlive both runs.
    for (Array& a : in) raw.push_back(a.get());
    // Runs the case's kernel into dst and returns the status. It is called for the compact array
    // and then for the view, with a new operand each time but the same input arrays.
    auto run = [&](GParray* dst) {
      GPoperand* root = nullptr;
      // The braced operand lists have a fixed length, so the input count selects the call. A case
      // must supply one, two or three inputs, since the default branch reads exactly three.
      switch (raw.size()) {
        case 1: root = GPopArrays(c.op, {raw[0]}); break;
        case 2: root = GPopArrays(c.op, {raw[0], raw[1]}); break;
        default: root = GPopArrays(c.op, {raw[0], raw[1], raw[2]}); break;
      }
      return dst->assignFrom(root)->status;
    };
    const bool flat = c.h == 0;
    Array compact = flat ? GPtest::make(c.letter, {c.w}) : GPtest::make(c.letter, {c.w, c.h});
    ASSERT_EQ(run(compact.get()), 0);
    // The reference is the kernel's own output in a compact array. The test therefore proves that
    // both destinations agree, not that the numbers themselves are right.
    const V expected = GPtest::values(compact.get());

    // The view sits at (2, 1) of a larger image filled with 77.
    const int32_t bw = c.w + 5, bh = flat ? 1 : c.h + 3;
    Array big = flat ? GPtest::make(c.letter, {bw}) : GPtest::make(c.letter, {bw, bh});
    {
      Array fill = make('d', {1}, {77});
      ASSERT_EQ(GPtest::evaluate("constant", {fill.get()}, big.get()), 0);
    }
    // Ends are inclusive, so with y starting at 1 the last row is 1 + h - 1 = h. A 3 x 2
    // destination covers (2, 1) to (4, 2) of an 8 x 5 image. One-dimensional cases keep y at 0,
    // which lets the loop below serve both ranks.
    const int32_t s[2] = {2, flat ? 0 : 1}, e[2] = {2 + c.w - 1, flat ? 0 : c.h};
    GParray* view = GPnewRegionView(big.get(), s, e);
    // Stops here if the view has another width, because the comparisons below assume the extent
    // computed above.
    ASSERT_EQ(view->dim(0), c.w);
    ASSERT_EQ(run(view), 0);
    EXPECT_EQ(GPtest::values(view), expected);
    const V all = GPtest::values(big.get());
    for (int32_t y = 0; y < bh; ++y)
      for (int32_t x = 0; x < bw; ++x) {
        const bool inside = x >= s[0] && x <= e[0] && y >= s[1] && y <= e[1];
        // Elements inside were already compared through the view, so only the surroundings are
        // checked here. They must still hold the 77 from the fill.
        if (!inside) {
          ASSERT_EQ(all[size_t(y * bw + x)], 77) << x << "," << y;
        }
      }
    delete view;
  }
}

}  // namespace
