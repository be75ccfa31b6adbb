/*
 * Exercises named objects from creation to release: how names are normalised and matched, how
 * temporary and literal objects come about, how aliases hold on to their parent, and how frame
 * ranges pick arrays. Objects are reached through raw pointers, and an array attached to one is
 * released with it unless the object is an alias. Names are looked up in one place shared by all
 * the tests, so each test frees the objects it creates. Refused calls are checked by their return
 * code and, in places, by what they leave unchanged.
 */
#include <gtest/gtest.h>

#include "GPobject.h"
#include "GPtestHarness.h"

namespace {

// An image name is cut back to its last ASCII letter, so "abc 1.5-" loses its space, digits and
// punctuation. A name without any letter, such as "123", stays whole instead of becoming empty.
// The literal, verbatim and parameter kinds keep their text.
TEST(GPobject, NameNormalisation) {
  struct Case {
    const char* in;
    uint32_t kind;
    const char* out;
  } cases[] = {
      {"Image2", GP_KIND_IMAGE, "Image"},   {"Image.0.COPY", GP_KIND_IMAGE, "Image.0.COPY"},
      {"abc 1.5-", GP_KIND_IMAGE, "abc"},   {"1.5", GP_KIND_LITERAL, "1.5"},
      {"Keep 12", GP_KIND_VERBATIM, "Keep 12"}, {"Temp7u", GP_KIND_PARAMETERS, "Temp7u"},
      // Only ASCII letters end a name: bytes above 127 are cut like digits.
      {"Caf\xC3\xA9", GP_KIND_IMAGE, "Caf"},  {"123", GP_KIND_IMAGE, "123"},
  };
  for (const Case& c : cases) EXPECT_EQ(GPnormaliseName(c.in, c.kind), c.out) << c.in;
}

// "Image2" and "Image7" both normalise to "Image" for this kind, so the second create clashes
// although the texts differ.
TEST(GPobject, CreateFindAndNameClash) {
  GPobject* o = nullptr;
  ASSERT_EQ(GPcreateObject("Image2", GP_KIND_IMAGE, &o), 0);
  EXPECT_EQ(o->name, "Image");
  EXPECT_EQ(o->flags, GP_FLAG_EMPTY);
  // An object that is no alias is its own parent, so a null check on parent does not tell the two
  // apart.
  EXPECT_EQ(o->parent, o);
  EXPECT_EQ(GPfindObject("Image", GP_KIND_IMAGE), o);
  EXPECT_EQ(GPlastError, 0);
  GPobject* clash = nullptr;
  EXPECT_EQ(GPcreateObject("Image7", GP_KIND_IMAGE, &clash), GP_ERR_NAME_EXISTS);
  EXPECT_EQ(GPlastError, GP_ERR_NAME_EXISTS);
  EXPECT_EQ(clash, nullptr);
  // Kind 1090 keeps the digits, so this is a different name.
  GPobject* verbatim = nullptr;
  ASSERT_EQ(GPcreateObject("Image7", GP_KIND_VERBATIM, &verbatim), 0);
  EXPECT_EQ(GPfindObject("Nothing", GP_KIND_IMAGE), nullptr);
  EXPECT_EQ(GPlastError, GP_ERR_NO_SUCH_NAME);
  EXPECT_EQ(GPfreeObject(verbatim), 0);
  EXPECT_EQ(GPfreeObject(o), 0);
  EXPECT_EQ(GPfindObject("Image", GP_KIND_IMAGE), nullptr);
}

TEST(GPobject, TemporaryNamesEndInU) {
  GPobject* a = GPtempObject(GP_KIND_PARAMETERS, "ParametersGP");
  GPobject* b = GPtempObject(GP_KIND_PARAMETERS, "ParametersGP");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->name.back(), 'u');
  EXPECT_EQ(b->name.back(), 'u');
  const std::string prefix = "ParametersGP";
  ASSERT_EQ(a->name.compare(0, prefix.size(), prefix), 0);
  // stoi stops at the closing 'u', which leaves just the counter.
  const int na = std::stoi(a->name.substr(prefix.size()));
  const int nb = std::stoi(b->name.substr(prefix.size()));
  // The two numbers are consecutive only while nothing else creates a temporary object between the
  // calls.
  EXPECT_EQ(nb, na + 1);
  // A name already taken is skipped.
  GPobject* squatter = nullptr;
  // The name ends in the letter 'u', so the image kind cuts nothing off. If nb is 5, this takes
  // ParametersGP6u and the next temporary object must become ParametersGP7u.
  ASSERT_EQ(GPcreateObject(("ParametersGP" + std::to_string(nb + 1) + "u").c_str(), GP_KIND_IMAGE, &squatter), 0);
  GPobject* c = GPtempObject(GP_KIND_PARAMETERS, "ParametersGP");
  EXPECT_EQ(c->name, "ParametersGP" + std::to_string(nb + 2) + "u");
  // The taken name met on the way must not remain as an error once a free one is found.
  EXPECT_EQ(GPlastError, 0);
  for (GPobject* o : {a, b, c, squatter}) EXPECT_EQ(GPfreeObject(o), 0);
}

TEST(GPobject, LiteralsAreSharedAndLocaleFree) {
  GPobject* a = nullptr;
  GPobject* b = nullptr;
  // GPliteral reports success with 1, whereas GPcreateObject returns 0.
  ASSERT_EQ(GPliteral(&a, "1.5"), 1);
  ASSERT_EQ(GPliteral(&b, "1.5"), 1);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->name, "1.5");
  EXPECT_EQ(a->kind, GP_KIND_LITERAL);
  EXPECT_TRUE(a->flags & GP_FLAG_LITERAL);
  EXPECT_FALSE(a->flags & GP_FLAG_EMPTY);
  ASSERT_TRUE(a->array);
  EXPECT_EQ(a->array->type, GP_TYPE_d);
  EXPECT_EQ(a->array->dataDouble()[0], 1.5);
  // The number is read from the front of the text: a leading blank passes, the rest is ignored
  // from the first character that does not fit, text without a number gives 0 and overflow gives
  // infinity. "1,5" stops at the comma and yields 1.
  struct Case {
    const char* text;
    double value;
  } cases[] = {{" -2.25e2xyz", -225.0}, {"+7", 7.0}, {"abc", 0.0}, {"1e999", HUGE_VAL}, {"1,5", 1.0}};
  for (const Case& c : cases) {
    GPobject* l = nullptr;
    ASSERT_EQ(GPliteral(&l, c.text), 1) << c.text;
    EXPECT_EQ(l->array->dataDouble()[0], c.value) << c.text;
    EXPECT_EQ(GPfreeObject(l), 0);
  }
  // a and b are one object, so a single free covers both.
  EXPECT_EQ(GPfreeObject(a), 0);
}

TEST(GPobject, AliasBlocksItsParent) {
  GPobject* img = nullptr;
  ASSERT_EQ(GPcreateObject("AliasParent", GP_KIND_IMAGE, &img), 0);
  img->array = new GParray(GP_TYPE_C, {4, 4});
  // Set before the aliases are made, because they take over the read-only bit at creation.
  img->flags = GP_FLAG_READ_ONLY;
  GPobject* a0 = GPaliasObject(img, "COPY");
  GPobject* a1 = GPaliasObject(img, "COPY");
  ASSERT_TRUE(a0 && a1);
  EXPECT_EQ(a0->name, "AliasParent.0.COPY");
  EXPECT_EQ(a1->name, "AliasParent.1.COPY");
  EXPECT_EQ(a0->array, img->array);
  EXPECT_EQ(a0->parent, img);
  EXPECT_EQ(a0->flags, GP_FLAG_ALIAS | GP_FLAG_READ_ONLY);
  EXPECT_EQ(img->aliasCount, 2);
  EXPECT_EQ(GPframeCountOfRanges(a0), 0);

  // The image is read-only and has two aliases at this point; the read-only error wins.
  EXPECT_EQ(GPfreeObject(img), GP_ERR_READ_ONLY);
  img->flags = 0;
  // Each alias has its own flags, so clearing the bit on the parent does not reach them.
  a0->flags &= ~GP_FLAG_READ_ONLY;
  a1->flags &= ~GP_FLAG_READ_ONLY;
  EXPECT_EQ(GPfreeObject(img), GP_ERR_HAS_ALIASES);
  EXPECT_EQ(img->aliasCount, 2);
  EXPECT_EQ(GPfreeObject(a0), 0);
  EXPECT_EQ(img->aliasCount, 1);
  EXPECT_EQ(GPfreeObject(img), GP_ERR_HAS_ALIASES);
  EXPECT_EQ(GPfreeObject(a1), 0);
  EXPECT_EQ(img->aliasCount, 0);
  // The alias never freed the shared array; the parent does.
  EXPECT_NE(img->array, nullptr);
  EXPECT_EQ(GPfreeObject(img), 0);
  EXPECT_EQ(GPfreeObject(nullptr), GP_ERR_NULL_OBJECT);
}

TEST(GPobject, ObjectCountedAgainstAParentReleasesItsOwnArray) {
  GPobject* o = nullptr;
  ASSERT_EQ(GPcreateObject("Lonely", GP_KIND_IMAGE, &o), 0);
  GPobject* a = GPaliasObject(o, "COPY");
  // An object that counts against a parent without being an alias releases its own array.
  a->flags &= ~GP_FLAG_ALIAS;
  // "Lonely" has no array, so the alias shares none and this assignment drops nothing.
  a->array = new GParray(GP_TYPE_C, {2});
  EXPECT_EQ(GPfreeObject(a), 0);
  // The count follows the parent link and not the alias flag, so it falls although the flag was
  // cleared.
  EXPECT_EQ(o->aliasCount, 0);
  EXPECT_EQ(GPfreeObject(o), 0);
}

TEST(GPobject, FrameSelection) {
  GPobject* o = nullptr;
  ASSERT_EQ(GPcreateObject("Frames", GP_KIND_IMAGE, &o), 0);
  GParray* f[3] = {new GParray(GP_TYPE_C, {2}), new GParray(GP_TYPE_C, {2}), new GParray(GP_TYPE_C, {2})};
  // release() ends the smart pointer's ownership, and from here on the list belongs to o.
  o->array = GPtest::frameList({f[0], f[1], f[2]}).release();
  o->flags = 0;

  // Ranges count frames from 1 and may run backwards: {3, 1} means frames 3, 2, 1, which are f[2],
  // f[1], f[0].
  ASSERT_TRUE(GPsetFrameRanges(o, {{3, 1}}));
  EXPECT_EQ(GPframeCountOfRanges(o), 3);
  bool isNew = false;
  // Several frames need a new list, which isNew reports, but that list holds the original frame
  // pointers, not copies. The flag has to go back to GPreleaseSelection together with the array.
  GParray* sel = GPselectedArray(o, &isNew);
  ASSERT_TRUE(sel && isNew);
  ASSERT_EQ(sel->frameCount(), 3);
  EXPECT_EQ(sel->frame(0), f[2]);
  EXPECT_EQ(sel->frame(1), f[1]);
  EXPECT_EQ(sel->frame(2), f[0]);
  GPreleaseSelection(sel, isNew);

  // A single frame comes back as the object's own array, so there is nothing to release.
  ASSERT_TRUE(GPsetFrameRanges(o, {{2, 2}}));
  EXPECT_EQ(GPselectedArray(o, &isNew), f[1]);
  EXPECT_FALSE(isNew);
  // The setter accepts a range past the last frame; frame 5 of 3 shows up only as a null
  // selection.
  ASSERT_TRUE(GPsetFrameRanges(o, {{5, 5}}));
  EXPECT_EQ(GPselectedArray(o, &isNew), nullptr);

  ASSERT_TRUE(GPsetFrameRanges(o, {{1, 2}, {3, 3}}));
  sel = GPselectedArray(o, &isNew);
  EXPECT_EQ(sel->frameCount(), 3);
  GPreleaseSelection(sel, isNew);
  EXPECT_FALSE(GPsetFrameRanges(o, std::vector<GPframeRange>(1025, {1, 1})));
  EXPECT_EQ(GPobjectRank(o), 1);

  // A kind-1020 object always selects a frame list.
  o->kind = GP_KIND_FRAMES;
  ASSERT_TRUE(GPsetFrameRanges(o, {{1, 1}}));
  sel = GPselectedArray(o, &isNew);
  EXPECT_TRUE(isNew && sel->isFrameList());
  GPreleaseSelection(sel, isNew);
  EXPECT_EQ(GPfreeObject(o), 0);

  GPobject* plain = nullptr;
  ASSERT_EQ(GPcreateObject("Plain", GP_KIND_IMAGE, &plain), 0);
  EXPECT_EQ(GPselectedArray(plain), nullptr);
  plain->array = new GParray(GP_TYPE_S, {3, 3});
  // An array that is not a frame list counts as its own frame 1.
  ASSERT_TRUE(GPsetFrameRanges(plain, {{1, 1}}));
  EXPECT_EQ(GPselectedArray(plain), plain->array);
  EXPECT_EQ(GPobjectRank(plain), 2);
  EXPECT_EQ(GPfreeObject(plain), 0);
}

}  // namespace
