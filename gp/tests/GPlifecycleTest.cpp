#include <gtest/gtest.h>

#include "GPobject.h"
#include "GPtestHarness.h"

namespace {

using GPtest::Array;

// Many build / evaluate / free cycles through every ownership path: caller arrays, graph constants,
// evaluator temporaries (converted inputs, replaced outputs, intermediate results, frame lists) and named
// objects with aliases. The sanitizers report any leak, double free or stray access.
TEST(GPlifecycle, HundredThousandCyclesRunClean) {
  Array lut = GPtest::make('L', {256});
  for (int i = 0; i < 256; ++i) lut->dataULong()[i] = uint32_t(i * 3);
  Array src = GPtest::make('S', {4, 3}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 300});
  Array frames = GPtest::frameList({GPtest::make('c', {2}, {-1, 1}).release(), GPtest::make('c', {2}, {5, 6}).release()});
  const size_t objectsBefore = GPobjectCount();
  for (int cycle = 0; cycle < 100000; ++cycle) {
    switch (cycle % 5) {
      case 0: {
        // A graph constant (ownership 0) as the parameters, a destination of an unlisted type.
        Array dst = GPtest::empty('d', {4, 3});
        GPoperand* root = GPopNode("lookupTableOffset",
                                   {new GPoperand(src.get()), new GPoperand(lut.get()),
                                    GPconstantOperand(GP_TYPE_l, cycle % 7 - 3)});
        ASSERT_EQ(dst->assignFrom(root)->status, 0);
        break;
      }
      case 1: {
        // Two nodes: the intermediate result is an evaluator temporary freed with the graph.
        Array dst = GPtest::empty('f', {4, 3});
        ASSERT_EQ(dst->assignFrom(GPopConvert(GPopConvert(src.get())))->status, 0);
        break;
      }
      case 2: {
        // Frame lists split by the dispatcher, with and without an intermediate.
        Array dst(GParray::frameList(2));
        ASSERT_EQ(dst->assignFrom(GPopConvert(GPopConvert(frames.get())))->status, 0);
        break;
      }
      case 3: {
        // A failing evaluation frees what it made.
        Array wrong = GPtest::empty('C', {5});
        ASSERT_EQ(GPtest::evaluate("convert", {src.get()}, wrong.get()), GP_SHAPE);
        Array two(GParray::frameList(3));
        ASSERT_EQ(two->assignFrom(GPopConvert(GPopConvert(frames.get())))->status, GP_SHAPE);
        break;
      }
      case 4: {
        GPobject* o = GPtempObject(GP_KIND_PARAMETERS, "ParametersGP");
        ASSERT_TRUE(o);
        o->array = GParray::fromInts(2, src->dataInt());
        o->flags = 0;
        GPobject* alias = GPaliasObject(o, "COPY");
        ASSERT_TRUE(alias);
        ASSERT_EQ(GPfreeObject(o), GP_ERR_HAS_ALIASES);
        ASSERT_EQ(GPfreeObject(alias), 0);
        GPobject* lit = nullptr;
        ASSERT_EQ(GPliteral(&lit, "2.5"), 1);
        ASSERT_EQ(GPfreeObject(lit), 0);
        ASSERT_EQ(GPfreeObject(o), 0);
        break;
      }
    }
  }
  EXPECT_EQ(GPobjectCount(), objectsBefore);
}

}  // namespace
