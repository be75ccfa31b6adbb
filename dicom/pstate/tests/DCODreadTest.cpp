// Reading presentation-state datasets built in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DCODpresentationState.h"
#include "DClut.h"
#include "PstateFixtures.h"

using namespace pstest;

namespace {

// The image most tests refer to. Cases that need an image of their own use other UIDs so that
// their keys do not meet.
constexpr const char* kUid = "1.2.999.1";

DCelement* lutItem(DCelement* seq, int32_t count, int32_t bits) {
  DCelement* it = item(seq);
  // The descriptor holds the number of entries, the first mapped value and the bits per entry.
  ints(it, 0x00283002, {count, 0, bits});
  std::vector<uint16_t> data(static_cast<size_t>(count));
  // Entry i holds 2 * i, so a table of 16 ends with 30. The VOI test checks that value to see that
  // the last entry arrived.
  for (int32_t i = 0; i < count; ++i) data[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 2);
  DCelement* e = DCnewElement(it, 0x0028, 0x3006);
  e->vr = DC_VR_US;
  DCelementAddUS(e, data.data(), count);
  return it;
}

// An overlay group with a plane of rows x columns and the given number of data bytes.
void overlay(DCrecord* ds, uint32_t group, int32_t rows, int32_t columns, int64_t bytes,
             std::vector<int32_t> origin = {1, 1}, int32_t bitsAllocated = 1, const char* layer = "OVL") {
  // Rows, columns and data length are independent, so a caller can build a plane whose data is too
  // short or too long.
  DCaddInt(ds, DCtag(group, 0x0010), rows);
  DCaddInt(ds, DCtag(group, 0x0011), columns);
  ints(ds, DCtag(group, 0x0050), origin);
  DCaddInt(ds, DCtag(group, 0x0100), bitsAllocated);
  DCaddInt(ds, DCtag(group, 0x0102), 0);
  DCaddText(ds, DCtag(group, 0x1001), layer);
  std::vector<uint8_t> data(static_cast<size_t>(bytes));
  // Bytes count up from A0, so a shifted or cut copy of the plane shows in the values.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
  DCaddBytes(ds, DCtag(group, 0x3000), data.data(), bytes);
}

}  // namespace

TEST(DCODread, NullDatasetIsRefused) {
  DCODpresentationState ps;
  // A missing dataset is answered with a status, not a crash.
  EXPECT_EQ(ps.read(nullptr), DC_BAD_ARGUMENT);
}

TEST(DCODread, ContentLabelPrefersTheDescriptionAndIsCut) {
  struct Case {
    const char* description;
    const char* label;
    std::string expected;
  } cases[] = {
      {"Description", "LABEL", "Description"},
      {nullptr, "LABEL", "LABEL"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
  };
  for (const auto& c : cases) {
    Ctx ctx;
    // A null pointer leaves the attribute out, while an empty string writes it without a value.
    // Both must end in an empty label.
    if (c.description) DCaddText(ctx.r(), 0x00700081, c.description);
    if (c.label) DCaddText(ctx.r(), 0x00700080, c.label);
    DCODpresentationState ps;
    ASSERT_EQ(ps.read(ctx.r()), DC_OK);
    EXPECT_EQ(ps.label, c.expected);
  }
  Ctx ctx;
  std::string longText(100, 'x');
  DCaddText(ctx.r(), 0x00700081, longText.c_str());
  DCODpresentationState ps;
  ps.read(ctx.r());
  // Text beyond 65 characters is dropped without an error.
  EXPECT_EQ(ps.label, std::string(65, 'x'));
}

TEST(DCODread, ShuttersOfEveryShape) {
  Ctx ctx;
  // Five shape values make five entries, including the two that have no shape code of their own.
  texts(ctx.r(), 0x00181600, {"RECTANGULAR", "CIRCULAR", "POLYGONAL", "BITMAP", "OVAL"});
  texts(ctx.r(), 0x00181602, {"10"});
  texts(ctx.r(), 0x00181604, {"200"});
  texts(ctx.r(), 0x00181606, {"20"});
  texts(ctx.r(), 0x00181608, {"220"});
  texts(ctx.r(), 0x00181610, {"64", "32"});  // row, column
  texts(ctx.r(), 0x00181612, {"50"});
  // Seven values give three whole vertices and one left over, and 70000 does not fit 16 bits.
  texts(ctx.r(), 0x00181620, {"1", "2", "3", "4", "70000", "6", "7"});  // an odd count
  DCaddInt(ctx.r(), 0x00181622, 0xFFFF);
  DCaddInt(ctx.r(), 0x00181623, 0x6002);
  DCODpresentationState ps;
  ASSERT_EQ(ps.read(ctx.r()), DC_OK);
  ASSERT_EQ(ps.shutters.size(), 5u);

  // Every entry reads from the same attributes; only its shape decides which it uses.
  const DCODshutter& r = ps.shutters[0];
  EXPECT_EQ(r.shape, DCOD_SHUTTER_RECTANGULAR);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 200);
  EXPECT_EQ(r.upper, 20);
  EXPECT_EQ(r.lower, 220);
  // The radius is in the dataset, but a rectangular shutter does not take it.
  EXPECT_EQ(r.radius, 0);
  EXPECT_EQ(r.presentationValue, 0xFFFF);

  const DCODshutter& c = ps.shutters[1];
  EXPECT_EQ(c.shape, DCOD_SHUTTER_CIRCULAR);
  EXPECT_EQ(c.radius, 50);
  // The centre is stored with the row first.
  EXPECT_EQ(c.centreRow, 64);
  EXPECT_EQ(c.centreColumn, 32);
  EXPECT_EQ(c.left, 0);

  const DCODshutter& p = ps.shutters[2];
  EXPECT_EQ(p.shape, DCOD_SHUTTER_POLYGONAL);
  // The vertex count is 7 / 2 = 3. The odd value stays in the vector, so code that walks the
  // vertices must go by the count and not by the vector's size.
  EXPECT_EQ(p.vertexCount, 3);
  ASSERT_EQ(p.vertices.size(), 7u);
  EXPECT_EQ(p.vertices[0], 1);
  // The value is cut to its low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(p.vertices[4], static_cast<int16_t>(70000 & 0xFFFF));

  const DCODshutter& b = ps.shutters[3];
  // A bitmap shutter has no shape code here and is recognised by its overlay group.
  EXPECT_EQ(b.shape, DCOD_SHUTTER_UNKNOWN);
  EXPECT_EQ(b.overlayGroup, 0x6002);
  EXPECT_EQ(b.presentationValue, 0xFFFF);

  EXPECT_EQ(ps.shutters[4].shape, DCOD_SHUTTER_UNKNOWN);
  EXPECT_EQ(ps.shutters[4].presentationValue, 0xFFFF);
}

TEST(DCODread, ShuttersStayWithoutShutterShape) {
  DCODpresentationState ps;
  // The entry is put there by hand to show what a read without a shape does to a list that is
  // already filled.
  ps.shutters.resize(1);
  ps.shutters[0].shape = DCOD_SHUTTER_CIRCULAR;
  Ctx ctx;
  DCaddInt(ctx.r(), 0x00181612, 5);
  // Without the shape attribute the reader returns DC_OK and leaves the list alone: it neither
  // clears it nor puts the radius of 5 into the old entry.
  ASSERT_EQ(DCODreadShutters(&ps, ctx.r()), DC_OK);
  ASSERT_EQ(ps.shutters.size(), 1u);
  EXPECT_EQ(ps.shutters[0].shape, DCOD_SHUTTER_CIRCULAR);
  EXPECT_EQ(ps.shutters[0].radius, 0);
}

TEST(DCODread, OrientationRotatesThenFlips) {
  struct Case {
    int rotation;  // -1: absent
    const char* flip;
    int state;
  } cases[] = {
      {-1, nullptr, 0}, {90, "N", 3}, {180, nullptr, 4}, {270, nullptr, 5}, {45, nullptr, 0},
      {45, "Y", 1},     {0, "Y", 1},  {90, "Y", 7},      {180, "Y", 2},     {270, "Y", 6},
      {90, "y", 3},
  };
  // The states are codes and not sums: rotations of 0, 90, 180 and 270 give 0, 3, 4 and 5, and
  // with a flip 1, 7, 2 and 6. An angle such as 45 counts as no rotation but keeps the flip, and
  // only a capital "Y" flips.
  for (const auto& c : cases) {
    Ctx ctx;
    if (c.rotation >= 0) DCaddInt(ctx.r(), 0x00700042, c.rotation);
    if (c.flip) DCaddText(ctx.r(), 0x00700041, c.flip);
    DCODpresentationState ps;
    ASSERT_EQ(ps.read(ctx.r()), DC_OK);
    EXPECT_EQ(ps.orientation.get(), c.state) << c.rotation << " " << (c.flip ? c.flip : "-");
  }
}

// The rotation is applied first and the flip to the rotated image: on an image of 3 columns and 2
// rows, rotation 90 with a flip shows the image transposed (the top right pixel ends bottom left).
TEST(DCODread, RotationAndFlipMoveImagePointsAsTheStandardSays) {
  Ctx ctx;
  DCaddInt(ctx.r(), 0x00700042, 90);
  DCaddText(ctx.r(), 0x00700041, "Y");
  DCODpresentationState ps;
  ps.read(ctx.r());
  // Width comes first: 3 columns and 2 rows.
  BAsize image(3, 2);
  struct Case {
    BApoint from, to;
  } cases[] = {{{0, 0}, {0, 0}}, {{2, 0}, {0, 2}}, {{0, 1}, {1, 0}}, {{2, 1}, {1, 2}}};
  // The four corners are enough to tell a transposition from other turns. The top right pixel
  // (2,0) goes to (1,2) by the rotation, and the flip across the new width of 2 takes it to (0,2).
  for (const auto& c : cases) {
    BApoint to = ps.orientation.transformPoint(c.from, image, true);
    EXPECT_EQ(to, c.to) << c.from.x << "," << c.from.y;
  }
  // A quarter turn swaps width and height; the flip leaves the size as it is.
  EXPECT_EQ(ps.orientation.displayedSize(image), BAsize(2, 3));
}

TEST(DCODread, DisplayedAreasUnderTheirKeys) {
  Ctx ctx;
  DCelement* seq = sequence(ctx.r(), 0x0070005A);
  struct Area {
    std::vector<Image> images;
    const char* mode;
    double magnification;  // 0: absent
  } areas[] = {
      {{{kUid, {}}}, "SCALE TO FIT", 0},
      {{{"1.2.999.2", {3}}}, "TRUE SIZE", 0},
      {{{"1.2.999.3", {}}}, "MAGNIFY", 2.5},
      {{{"1.2.999.4", {}}}, "ZOOM", 0},
      {{{"1.2.999.5", {}}}, nullptr, 0},
      {{}, "MAGNIFY", 4},
  };
  for (const auto& a : areas) {
    DCelement* it = item(seq);
    // An item without references applies to all images and goes under "all", which is the case of
    // the last row in the table.
    if (!a.images.empty()) referenceImages(it, a.images);
    ints(it, 0x00700052, {2, 3});
    ints(it, 0x00700053, {500, 400});
    if (a.mode) DCaddText(it, 0x00700100, a.mode);
    texts(it, 0x00700101, {"0.5", "0.25"});
    texts(it, 0x00700102, {"3", "4"});
    if (a.magnification > 0) DCaddDouble(it, 0x00700103, a.magnification);
  }
  item(seq);  // an empty item is skipped
  DCODpresentationState ps;
  ASSERT_EQ(ps.read(ctx.r()), DC_OK);
  ASSERT_NE(ps.displayedAreas(), nullptr);
  // Each of the six filled items refers to at most one image or frame, so each makes one key.
  EXPECT_EQ(ps.displayedAreas()->size(), 6u);

  DCODdisplayedArea* first = ps.findDisplayedArea(kUid, 0);
  // Later lookups in this test use the result directly, because the "all" entry answers for any
  // image without a better match.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->sizeMode, DCOD_SIZE_SCALE_TO_FIT);
  EXPECT_EQ(first->topLeft[0], 2);
  EXPECT_EQ(first->topLeft[1], 3);
  EXPECT_EQ(first->bottomRight[0], 500);
  EXPECT_EQ(first->bottomRight[1], 400);
  // Spacing and aspect ratio are stored in the reverse of their order in the dataset, while the
  // corners keep theirs.
  EXPECT_FLOAT_EQ(first->pixelSpacing[0], 0.25f);  // value 2
  EXPECT_FLOAT_EQ(first->pixelSpacing[1], 0.5f);   // value 1
  EXPECT_EQ(first->aspectRatio[0], 4);
  EXPECT_EQ(first->aspectRatio[1], 3);
  // An absent magnification leaves the factor at 1.
  EXPECT_FLOAT_EQ(first->magnification, 1.0f);

  EXPECT_EQ(ps.findDisplayedArea("1.2.999.2", 3)->sizeMode, DCOD_SIZE_TRUE_SIZE);
  EXPECT_EQ(ps.findDisplayedArea("1.2.999.2", 2)->sizeMode, DCOD_SIZE_MAGNIFY);  // falls back to "all"
  EXPECT_FLOAT_EQ(ps.findDisplayedArea("1.2.999.2", 2)->magnification, 4.0f);
  EXPECT_EQ(ps.findDisplayedArea("1.2.999.3", 1)->sizeMode, DCOD_SIZE_MAGNIFY);
  EXPECT_FLOAT_EQ(ps.findDisplayedArea("1.2.999.3", 1)->magnification, 2.5f);
  // An unknown mode and a missing mode differ: the word "ZOOM" gives OTHER, while no mode at all
  // gives SCALE TO FIT.
  EXPECT_EQ(ps.findDisplayedArea("1.2.999.4", 1)->sizeMode, DCOD_SIZE_OTHER);
  EXPECT_EQ(ps.findDisplayedArea("1.2.999.5", 1)->sizeMode, DCOD_SIZE_SCALE_TO_FIT);
}

TEST(DCODread, GraphicLayers) {
  Ctx ctx;
  DCelement* seq = sequence(ctx.r(), 0x00700060);
  DCelement* a = item(seq);
  DCaddText(a, 0x00700002, "A");
  DCaddText(a, 0x00700062, "3");
  DCaddInt(a, 0x00700066, 1000);
  ints(a, 0x00700067, {70000, 2});  // cut to 16 bits; the third value is absent
  DCelement* b = item(seq);
  DCaddText(b, 0x00700002, "B");
  // A layer without a name has no key to be stored under, so it is dropped.
  DCelement* unnamed = item(seq);
  DCaddText(unnamed, 0x00700062, "9");
  // A repeated name does not replace the first layer, so the order of "A" stays 3 and does not
  // become 8.
  DCelement* again = item(seq);
  DCaddText(again, 0x00700002, "A");
  DCaddText(again, 0x00700062, "8");
  DCODpresentationState ps;
  ASSERT_EQ(ps.read(ctx.r()), DC_OK);
  ASSERT_NE(ps.layers(), nullptr);
  // Four items leave two layers: the unnamed one and the repeat are missing.
  EXPECT_EQ(ps.layers()->size(), 2u);
  DCODgraphicLayer* la = ps.findLayer("A");
  ASSERT_NE(la, nullptr);
  EXPECT_EQ(la->name, "A");
  EXPECT_EQ(la->order, 3);
  EXPECT_EQ(la->grey, 1000);
  // 70000 is cut to 4464, not limited to 65535.
  EXPECT_EQ(la->rgb[0], 70000 & 0xFFFF);
  EXPECT_EQ(la->rgb[1], 2);
  // Colour values that the dataset lacks keep the default of the model one by one, so two given
  // values do not reset the third.
  EXPECT_EQ(la->rgb[2], 0xFFFF);
  DCODgraphicLayer* lb = ps.findLayer("B");
  ASSERT_NE(lb, nullptr);
  EXPECT_EQ(lb->order, 1);  // absent: the model's default
  EXPECT_EQ(lb->grey, 0xFFFF);
  EXPECT_EQ(lb->rgb[0], 0xFFFF);
}

TEST(DCODread, AnnotationKeysFollowTheReferencedFrames) {
  Ctx ctx;
  // Frame 0 is not a valid frame, so this annotation is filed for frame 2 only and not for the
  // whole image.
  annotationItem(ctx.r(), "L1", {{kUid, {0, 2}}});
  annotationItem(ctx.r(), "L2", {{kUid, {}}});
  annotationItem(ctx.r(), "L3", {{kUid, {}}});
  // With no referenced image sequence the annotation counts for every image.
  annotationItem(ctx.r(), "L4", {});
  // Frame 4 is named three times across two references to the same image. It must still appear
  // once in that frame's list.
  annotationItem(ctx.r(), "L5", {{"1.2.999.7", {4, 4, 5}}, {"1.2.999.7", {4}}});
  // Its only frame is 0, so this annotation is filed nowhere.
  annotationItem(ctx.r(), "L6", {{kUid, {0}}});
  DCODpresentationState ps;
  ASSERT_EQ(ps.read(ctx.r()), DC_OK);

  DCODgraphicAnnotationList* frame2 = ps.findAnnotations(kUid, 2);
  ASSERT_NE(frame2, nullptr);
  ASSERT_EQ(frame2->size(), 1u);
  EXPECT_EQ((*frame2->begin())->getLayerName(), "L1");

  DCODgraphicAnnotationList* image = ps.findAnnotations(kUid, 0);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->size(), 2u);  // frame 0 files nothing, so L1 and L6 are not here
  EXPECT_EQ((*image->begin())->getLayerName(), "L2");
  EXPECT_EQ((*(image->begin() + 1))->getLayerName(), "L3");

  DCODgraphicAnnotationList* all = ps.findAnnotations("all", 0);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ((*all->begin())->getLayerName(), "L4");

  // Repeated references file an annotation once per key.
  ASSERT_NE(ps.findAnnotations("1.2.999.7", 4), nullptr);
  EXPECT_EQ(ps.findAnnotations("1.2.999.7", 4)->size(), 1u);
  EXPECT_EQ(ps.findAnnotations("1.2.999.7", 5)->size(), 1u);
  EXPECT_EQ(ps.findAnnotations("1.2.999.7", 0), nullptr);
  // The five keys are frame 2 of the first image, that image as a whole, "all", and frames 4 and 5
  // of the other image.
  EXPECT_EQ(ps.annotations()->size(), 5u);
}

TEST(DCODread, MalformedReferencedImageSequencesFileNothing) {
  Ctx ctx;
  // Not a sequence: values where items belong.
  DCelement* a = annotationItem(ctx.r(), "TEXTS", {});
  // The tag is present but holds plain text. That must not be read as "no references", which would
  // show the annotation on every image.
  DCelement* bogus = DCnewElement(a, 0x0008, 0x1140);
  bogus->vr = DC_VR_UI;
  DCelementAddText(bogus, kUid);
  // Items without a UID, empty items, an empty UID.
  DCelement* b = annotationItem(ctx.r(), "NOUID", {});
  // The sequence holds three unusable items: one with a frame number but no UID, one with nothing
  // in it, and one whose UID is empty.
  DCelement* refs = sequence(b, 0x00081140);
  DCaddText(item(refs), 0x00081160, "1");
  item(refs);
  DCaddText(item(refs), 0x00081155, "");
  // A sequence with no items at all.
  DCelement* c = annotationItem(ctx.r(), "EMPTY", {});
  sequence(c, 0x00081140);
  DCODpresentationState ps;
  ASSERT_EQ(ps.read(ctx.r()), DC_OK);
  // A damaged reference must not widen the annotation to all images. Only a sequence that is
  // absent does that.
  EXPECT_EQ(ps.findAnnotations("all", 0), nullptr);
  EXPECT_EQ(ps.findAnnotations(kUid, 0), nullptr);
  // Both a map that was never made and an empty one are accepted.
  EXPECT_TRUE(!ps.annotations() || ps.annotations()->empty());
}

TEST(DCODread, TextObjects) {
  Ctx ctx;
  DCelement* a = annotationItem(ctx.r(), "TXT", {{kUid, {}}});
  DCelement* seq = sequence(a, 0x00700008);
  struct Case {
    const char* boxUnits;
    const char* anchorUnits;
    const char* justification;
    const char* visible;
    int32_t box, anchor, justify;
    bool shown;
  } cases[] = {
      {"PIXEL", "DISPLAY", "LEFT", "Y", DCOD_UNITS_PIXEL, DCOD_UNITS_DISPLAY, DCOD_JUSTIFY_LEFT, true},
      {"DISPLAY", "PIXEL", "RIGHT", "N", DCOD_UNITS_DISPLAY, DCOD_UNITS_PIXEL, DCOD_JUSTIFY_RIGHT, false},
      {"MATRIX", nullptr, "CENTER", nullptr, DCOD_UNITS_NONE, DCOD_UNITS_NONE, DCOD_JUSTIFY_CENTER, false},
      {nullptr, "pixel", "MIDDLE", "y", DCOD_UNITS_NONE, DCOD_UNITS_NONE, DCOD_JUSTIFY_OTHER, false},
  };
  // Units and justification are matched by exact word. "MATRIX" and the lower-case "pixel" give no
  // units here, and an unknown justification gives OTHER. The anchor shows only for a capital "Y",
  // so a missing flag hides it.
  for (const auto& c : cases) {
    DCelement* t = item(seq);
    if (c.boxUnits) DCaddText(t, 0x00700003, c.boxUnits);
    if (c.anchorUnits) DCaddText(t, 0x00700004, c.anchorUnits);
    // The backslash separates values in most DICOM text. Here it belongs to the text and must come
    // through in one piece.
    DCaddText(t, 0x00700006, "Lesion\\1");
    reals(t, 0x00700010, {1.5, 2.5});
    reals(t, 0x00700011, {100.25, 50.75});
    if (c.justification) DCaddText(t, 0x00700012, c.justification);
    reals(t, 0x00700014, {7, 8});
    if (c.visible) DCaddText(t, 0x00700015, c.visible);
  }
  // An item with text alone is kept, so the list has five entries for four table rows.
  DCelement* bare = item(seq);
  DCaddText(bare, 0x00700006, "bare");
  DCODpresentationState ps;
  ASSERT_EQ(ps.read(ctx.r()), DC_OK);
  DCODgraphicAnnotationList* list = ps.findAnnotations(kUid, 0);
  ASSERT_NE(list, nullptr);
  const DCODgraphicAnnotation* ann = *list->begin();
  ASSERT_EQ(ann->textObjects().size(), 5u);
  // Text objects keep the order of their items, which lets the row index serve for both.
  for (size_t i = 0; i < 4; ++i) {
    const DCODtextObject* t = ann->textObjects().at(i);
    const Case& c = cases[i];
    EXPECT_EQ(t->boundingBoxUnits, c.box) << i;
    EXPECT_EQ(t->anchorPointUnits, c.anchor) << i;
    EXPECT_EQ(t->justification, c.justify) << i;
    EXPECT_EQ(t->anchorPointVisible, c.shown) << i;
    EXPECT_EQ(t->text, "Lesion\\1");
    EXPECT_FLOAT_EQ(t->boxTopLeft[0], 1.5f);
    EXPECT_FLOAT_EQ(t->boxTopLeft[1], 2.5f);
    EXPECT_FLOAT_EQ(t->boxBottomRight[0], 100.25f);
    EXPECT_FLOAT_EQ(t->boxBottomRight[1], 50.75f);
    EXPECT_FLOAT_EQ(t->anchorPoint[0], 7);
    EXPECT_FLOAT_EQ(t->anchorPoint[1], 8);
  }
  const DCODtextObject* b = ann->textObjects().at(4);
  EXPECT_EQ(b->text, "bare");
  // Coordinates that are absent read as zero.
  EXPECT_EQ(b->boxTopLeft[0], 0);
  EXPECT_EQ(b->anchorPoint[1], 0);
}

TEST(DCODread, GraphicObjectsTakeTheirPointsAndDropShortData) {
  Ctx ctx;
  DCelement* a = annotationItem(ctx.r(), "GFX", {{kUid, {}}});
  // Eight numbers are four points of two coordinates each.
  std::vector<double> eight = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<double> fourteen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  struct Case {
    const char* type;
    std::vector<double> data;
    int32_t count;
    const char* units;
    int32_t code, points, unitCode;
    bool kept;
  } cases[] = {
      {"POINT", {3, 4, 99, 99}, 2, "PIXEL", DCOD_GRAPHIC_POINT, 1, DCOD_UNITS_PIXEL, true},
      {"POLYLINE", eight, 4, "DISPLAY", DCOD_GRAPHIC_POLYLINE, 4, DCOD_UNITS_DISPLAY, true},
      {"INTERPOLATED", eight, 3, "MATRIX", DCOD_GRAPHIC_INTERPOLATED, 3, DCOD_UNITS_PIXEL, true},
      {"CIRCLE", eight, 9, nullptr, DCOD_GRAPHIC_CIRCLE, 2, DCOD_UNITS_NONE, true},
      {"ELLIPSE", fourteen, 7, "PIXEL", DCOD_GRAPHIC_ELLIPSE, 4, DCOD_UNITS_PIXEL, true},
      {"SPLINE", {1, 2}, 1, "PIXEL", DCOD_GRAPHIC_OTHER, 1, DCOD_UNITS_PIXEL, true},
      {"POLYLINE", {}, 0, "PIXEL", DCOD_GRAPHIC_POLYLINE, 0, DCOD_UNITS_PIXEL, true},
      {"POLYLINE", {}, -5, "PIXEL", DCOD_GRAPHIC_POLYLINE, 0, DCOD_UNITS_PIXEL, true},
      // Counts beyond the data: left out.
      {"POLYLINE", eight, 5, "PIXEL", 0, 0, 0, false},
      {"POLYLINE", eight, 0x7FFFFFFF, "PIXEL", 0, 0, 0, false},
      {"ELLIPSE", {1, 2, 3, 4, 5, 6, 7}, 4, "PIXEL", 0, 0, 0, false},
      {"POINT", {1}, 1, "PIXEL", 0, 0, 0, false},
  };
  // Point, circle and ellipse take 1, 2 and 4 points whatever count is written: the circle row
  // says 9 and gets 2. The other types go by the count, and a negative one becomes 0. A graphic is
  // dropped when its data has fewer than twice as many values as points, as for an ellipse with 7
  // values where 8 are needed.
  for (const auto& c : cases) {
    DCelement* g = graphicItem(a, c.type, c.data, c.count, c.units);
    // Only the circle gets the fill flag, so the check below also sees that an absent flag means
    // not filled.
    if (c.code == DCOD_GRAPHIC_CIRCLE) DCaddText(g, 0x00700024, "Y");
  }
  DCODpresentationState ps;
  ASSERT_EQ(ps.read(ctx.r()), DC_OK);
  const DCODgraphicAnnotation* ann = *ps.findAnnotations(kUid, 0)->begin();
  size_t kept = 0;
  // Eight of the twelve rows are kept.
  for (const auto& c : cases) kept += c.kept;
  ASSERT_EQ(ann->graphicObjects().size(), kept);
  size_t n = 0;
  for (const auto& c : cases) {
    if (!c.kept) continue;
    // The index moves only for kept rows. Dropped graphics leave no gap in the list, so the two
    // sequences run apart otherwise.
    const DCODgraphicObject* g = ann->graphicObjects().at(n++);
    EXPECT_EQ(g->type, c.code) << c.type;
    EXPECT_EQ(g->units, c.unitCode) << c.type;
    ASSERT_EQ(g->pointCount, c.points) << c.type;
    // Surplus data is cut off: the circle has eight values and keeps four.
    ASSERT_EQ(g->points.size(), static_cast<size_t>(2 * c.points));
    for (int i = 0; i < 2 * c.points; ++i) EXPECT_FLOAT_EQ(g->points[i], static_cast<float>(c.data[i]));
    EXPECT_EQ(g->filled, c.code == DCOD_GRAPHIC_CIRCLE);
  }
}

TEST(DCODread, VoiLutsAndPresentationLut) {
  Ctx ctx;
  DCelement* seq = sequence(ctx.r(), 0x00283110);
  DCelement* w = item(seq);
  referenceImages(w, {{kUid, {1}}});
  // Of several window centres the first one counts.
  texts(w, 0x00281050, {"40", "80"});
  texts(w, 0x00281051, {"400"});
  DCelement* l = item(seq);
  referenceImages(l, {{kUid, {}}});
  lutItem(sequence(l, 0x00283010), 16, 8);
  // A width that is not a number does not remove the item. The entry is filed and reports itself
  // invalid.
  DCelement* bad = item(seq);
  referenceImages(bad, {{"1.2.999.8", {}}});
  texts(bad, 0x00281051, {"nan"});
  DCaddText(ctx.r(), 0x20500020, "INVERSE");
  lutItem(sequence(ctx.r(), 0x20500010), 4, 8);  // the shape wins
  DCODpresentationState ps;
  ASSERT_EQ(ps.read(ctx.r()), DC_OK);

  // Frame 1 has an entry of its own, so the one for the whole image does not apply.
  DCODvoiLut* v1 = ps.findVoiLut(kUid, 1);
  ASSERT_NE(v1, nullptr);
  EXPECT_TRUE(v1->isValid());
  EXPECT_FLOAT_EQ(v1->windowCentre, 40);
  EXPECT_FLOAT_EQ(v1->windowWidth, 400);
  EXPECT_EQ(v1->lut, nullptr);
  // Frame 2 has none and falls back to the image entry, which carries the table.
  DCODvoiLut* v2 = ps.findVoiLut(kUid, 2);
  ASSERT_NE(v2, nullptr);
  // isValid speaks of the window only. A caller must look at the table separately, since an entry
  // with a table and no window is not valid in this sense.
  EXPECT_FALSE(v2->isValid());
  ASSERT_NE(v2->lut, nullptr);
  EXPECT_EQ(v2->lut->count, 16);
  // The last of 16 entries, 15 * 2.
  EXPECT_EQ(v2->lut->data[15], 30);
  EXPECT_FALSE(ps.findVoiLut("1.2.999.8", 0)->isValid());

  ASSERT_NE(ps.presentationLut(), nullptr);
  EXPECT_TRUE(ps.presentationLut()->inverse);
  // The table in the dataset is not loaded at all when a shape is given.
  EXPECT_EQ(ps.presentationLut()->lut, nullptr);
}

TEST(DCODread, PresentationLutFromShapeOrSequence) {
  struct Case {
    const char* shape;
    bool sequence;
    bool exists, inverse, table;
  } cases[] = {
      {"IDENTITY", false, true, false, false},
      {"INVERSE", false, true, true, false},
      {nullptr, true, true, false, true},
      {nullptr, false, false, false, false},
  };
  for (const auto& c : cases) {
    Ctx ctx;
    if (c.shape) DCaddText(ctx.r(), 0x20500020, c.shape);
    if (c.sequence) lutItem(sequence(ctx.r(), 0x20500010), 256, 12);
    DCODpresentationState ps;
    ASSERT_EQ(ps.read(ctx.r()), DC_OK);
    DCODpresentationLut* p = ps.presentationLut();
    // With neither shape nor sequence there is no object, so callers must check for null. The
    // modality LUT differs: it exists after every read below.
    ASSERT_EQ(p != nullptr, c.exists) << (c.shape ? c.shape : "sequence");
    // The row that expects no object ends here, before the pointer is used.
    if (!p) continue;
    EXPECT_EQ(p->inverse, c.inverse);
    EXPECT_EQ(p->lut != nullptr, c.table);
    if (p->lut) {
      EXPECT_EQ(p->lut->count, 256);
    }
  }
}

TEST(DCODread, ModalityLut) {
  struct Case {
    const char* slope;  // null: absent
    const char* intercept;
    bool sequence;
    float expectSlope, expectIntercept;
    bool table;
  } cases[] = {
      {"2", "-1024", false, 2, -1024, false},
      {"2", "-1024", true, 2, -1024, false},  // a slope wins over the sequence
      {"0", "-1024", false, 1, 0, false},
      {nullptr, nullptr, true, 1, 0, true},
      {nullptr, "5", false, 1, 0, false},
      {"1e300", "7", false, 1, 0, false},  // does not fit a float: as absent
  };
  // The slope decides. If it is missing, zero or too large for a float, the intercept is ignored
  // as well, and the result is slope 1 and intercept 0. The table is loaded only when there is no
  // usable slope: the second row has both and keeps the slope.
  for (const auto& c : cases) {
    Ctx ctx;
    if (c.slope) DCaddText(ctx.r(), 0x00281053, c.slope);
    if (c.intercept) DCaddText(ctx.r(), 0x00281052, c.intercept);
    if (c.sequence) lutItem(sequence(ctx.r(), 0x00283000), 8, 16);
    DCODpresentationState ps;
    ASSERT_EQ(ps.read(ctx.r()), DC_OK);
    DCODmodalityLut* m = ps.modalityLut();
    // Even an empty dataset yields this object, with values that change nothing.
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->slope, c.expectSlope) << (c.slope ? c.slope : "-");
    EXPECT_FLOAT_EQ(m->intercept, c.expectIntercept) << (c.slope ? c.slope : "-");
    EXPECT_EQ(m->lut != nullptr, c.table);
  }
}

TEST(DCODread, RescaleIsFoundInNestedItems) {
  Ctx ctx;
  // The slope and intercept lie inside a sequence item and not at the top level, so the search has
  // to go down into items.
  DCelement* seq = sequence(ctx.r(), 0x00289110);
  DCelement* it = item(seq);
  DCaddText(it, 0x00281053, "3");
  DCaddText(it, 0x00281052, "-10");
  DCODpresentationState ps;
  ps.read(ctx.r());
  EXPECT_FLOAT_EQ(ps.modalityLut()->slope, 3);
  EXPECT_FLOAT_EQ(ps.modalityLut()->intercept, -10);
}

TEST(DCODread, OverlaysStopAtTheFirstGroupWithoutALayer) {
  Ctx ctx;
  overlay(ctx.r(), 0x6000, 4, 8, 4);
  // Group 6002 is missing, so reading ends there and this overlay is never reached.
  overlay(ctx.r(), 0x6004, 4, 8, 4);
  DCODpresentationState ps;
  ASSERT_EQ(ps.read(ctx.r()), DC_OK);
  ASSERT_EQ(ps.overlays().size(), 1u);
  const DCODpresentationStateOvr* o = ps.overlays().at(0);
  // Numbers start at 1: group 6000 is overlay 1.
  EXPECT_EQ(o->number, 1);
  EXPECT_EQ(o->rows, 4);
  EXPECT_EQ(o->columns, 8);
  EXPECT_EQ(o->layerName, "OVL");
  // 4 x 8 = 32 bits, which fill 4 bytes.
  ASSERT_EQ(o->byteCount(), 4);
  EXPECT_EQ(o->bitmap[0], 0xA0);
  EXPECT_EQ(o->bitmap[3], 0xA3);
}

TEST(DCODread, OverlayChecks) {
  struct Case {
    const char* what;
    int32_t rows, columns;
    int64_t bytes;
    std::vector<int32_t> origin;
    int32_t bitsAllocated;
    bool kept;
    int64_t byteCount;
  } cases[] = {
      {"plain", 8, 8, 8, {1, 1}, 1, true, 8},
      {"padding beyond the plane", 8, 8, 10, {1, 1}, 1, true, 8},
      {"one byte short", 8, 8, 7, {1, 1}, 1, false, 0},
      {"origin 0\\0", 8, 8, 8, {0, 0}, 1, false, 0},
      {"one origin value", 8, 8, 8, {1}, 1, false, 0},
      {"8 bits allocated", 8, 8, 8, {1, 1}, 8, false, 0},
      {"no columns", 8, 0, 8, {1, 1}, 1, false, 0},
      {"negative columns", 8, -1, 8, {1, 1}, 1, false, 0},
      {"negative rows", -8, 8, 8, {1, 1}, 1, false, 0},
      {"no rows: activation only", 0, 8, 0, {1, 1}, 1, true, 0},
      // 9 bits need a second byte for the last one.
      {"3 x 3 in one byte", 3, 3, 1, {1, 1}, 1, false, 0},
      {"3 x 3 in two bytes", 3, 3, 2, {1, 1}, 1, true, 2},
  };
  // The plane needs rows x columns bits, rounded up to whole bytes. For 8 x 8 that is 8 bytes: 7
  // are refused, and of 10 only 8 are stored. For 3 x 3 it is (9 + 7) / 8 = 2.
  for (const auto& c : cases) {
    Ctx ctx;
    overlay(ctx.r(), 0x6000, c.rows, c.columns, c.bytes, c.origin, c.bitsAllocated);
    DCODpresentationState ps;
    // A refused overlay does not fail the read: the status stays DC_OK and only the overlay is
    // missing.
    ASSERT_EQ(ps.read(ctx.r()), DC_OK);
    ASSERT_EQ(ps.overlays().size(), c.kept ? 1u : 0u) << c.what;
    if (c.kept) {
      EXPECT_EQ(ps.overlays().at(0)->byteCount(), c.byteCount) << c.what;
    }
  }
  // Group 601E is the last one read.
  Ctx ctx;
  // Seventeen groups are written, from 6000 to 6020, one more than the reader takes.
  for (uint32_t g = 0x6000; g <= 0x6020; g += 2) overlay(ctx.r(), g, 1, 8, 1);
  DCODpresentationState ps;
  ps.read(ctx.r());
  ASSERT_EQ(ps.overlays().size(), 16u);
  // Index 15 is group 601E and carries number 16.
  EXPECT_EQ(ps.overlays().at(15)->number, 16);
  DCODpresentationStateOvr o;
  // Valid indexes run from 0 to 15, so 16 is the first one refused.
  EXPECT_EQ(DCODreadOverlays(&o, ctx.r(), 16), DC_BAD_ARGUMENT);
  EXPECT_EQ(DCODreadOverlays(&o, nullptr, 0), DC_BAD_ARGUMENT);
}

TEST(DCODfileInIndex, FilesUnderTheImagesOfTheSeries) {
  Ctx ctx;
  DCelement* series = sequence(ctx.r(), 0x00081115);
  DCelement* s1 = item(series);
  // The first reference has no frames and is filed for the whole image. The second names frames 0
  // and 3, of which only 3 can be filed.
  referenceImages(s1, {{"1.2.999.10", {}}, {"1.2.999.11", {0, 3}}});
  DCaddText(s1, 0x0020000E, "1.2.999.100");
  DCelement* s2 = item(series);
  referenceImages(s2, {{"1.2.999.20", {}}});
  DCaddText(s2, 0x0020000E, "1.2.999.200");
  DCelement* s3 = item(series);  // no images: nothing filed
  DCaddText(s3, 0x0020000E, "1.2.999.100");

  DCODpresentationStateListMap index;
  Ref<DCODpresentationState> ps(new DCODpresentationState());
  ASSERT_EQ(ps->read(ctx.r()), DC_OK);
  EXPECT_EQ(DCODfileInIndex(&index, ps.get(), ctx.r(), "1.2.999.100"), 2);
  EXPECT_EQ(index.size(), 2u);
  // Frame 4 was never named, but the entry for the whole image covers it.
  ASSERT_NE(index.findStates("1.2.999.10", 4), nullptr);
  EXPECT_EQ(index.findStates("1.2.999.10", 4)->at(0), ps.get());
  ASSERT_NE(index.findStates("1.2.999.11", 3), nullptr);
  // Only frame 3 of this image is filed, so there is no image entry to fall back to.
  EXPECT_EQ(index.findStates("1.2.999.11", 2), nullptr);
  // This image belongs to the series that was not asked for.
  EXPECT_EQ(index.findStates("1.2.999.20", 0), nullptr);
  // Without a series UID or an index nothing is filed, and the count is 0.
  EXPECT_EQ(DCODfileInIndex(&index, ps.get(), ctx.r(), nullptr), 0);
  EXPECT_EQ(DCODfileInIndex(nullptr, ps.get(), ctx.r(), "1.2.999.100"), 0);
}
