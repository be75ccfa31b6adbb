// The presentation-state model: keys, maps, lists, lookups and reference counts.
#include <gtest/gtest.h>

#include <string>

#include "DCODpresentationState.h"
#include "PstateFixtures.h"

using pstest::Ref;

namespace {

// A state that tells when it is deleted.
class CountedState : public DCODpresentationState {
 public:
  // The counter belongs to the test and must outlive the last reference to the state.
  explicit CountedState(int* deleted) : deleted_(deleted) {}
  // The override runs when release() drops the last reference through the base class, so the count
  // shows real deletions and not mere releases.
  ~CountedState() override { ++*deleted_; }

 private:
  int* deleted_;
};

}  // namespace

TEST(DCODkey, FormatsAndCuts) {
  // With "#12345" the key would have 76 characters. Cutting it at 71 leaves the 70 digits and the
  // "#".
  std::string uid70(70, '7');
  struct Case {
    const char* name;
    int32_t number;
    std::string expected;
  } cases[] = {
      {"1.2.3", 0, "1.2.3"},
      {"1.2.3", 2, "1.2.3#2"},
      {"1.2.3", -1, "1.2.3#-1"},
      {nullptr, 0, ""},
      {"all", 0, "all"},
      {uid70.c_str(), 12345, uid70 + "#"},  // 71 characters at most
  };
  for (const auto& c : cases) {
    char buffer[DCOD_KEY_SIZE];
    DCODmakeKey(c.name, c.number, buffer);
    EXPECT_EQ(std::string(buffer), c.expected) << (c.name ? c.name : "null") << " " << c.number;
    // Both overloads have to give the same key, since an entry may be added with one and looked up
    // with the other.
    EXPECT_EQ(DCODmakeKey(c.name, c.number), c.expected);
  }
}

TEST(DCODmap, AddKeepsTheFirstEntryAndCountsReferences) {
  // A new object starts with one reference, owned by its creator. The counts below build on that.
  auto* first = new DCODdisplayedArea();
  auto* second = new DCODdisplayedArea();
  {
    // The inner scope ends the map's life before the counts are checked again.
    DCODdisplayedAreaMap map;
    EXPECT_TRUE(map.add("k", first));
    EXPECT_FALSE(map.add("k", second));
    EXPECT_FALSE(map.add("n", nullptr));
    EXPECT_EQ(map.find("k"), first);
    EXPECT_EQ(map.find("n"), nullptr);
    // One reference for the creator and one for the map.
    EXPECT_EQ(first->refCount(), 2);
    // A refused object gets no reference, so the caller still has to release it.
    EXPECT_EQ(second->refCount(), 1);
    EXPECT_EQ(map.size(), 1u);
  }
  EXPECT_EQ(first->refCount(), 1);
  first->release();
  second->release();
}

TEST(DCODpresentationState, DisplayedAreaAndVoiFallBackToUidThenAll) {
  DCODpresentationState ps;
  EXPECT_EQ(ps.findDisplayedArea("1.2", 3), nullptr);  // no map yet
  EXPECT_EQ(ps.displayedAreas(), nullptr);

  Ref<DCODdisplayedArea> all(new DCODdisplayedArea());
  Ref<DCODdisplayedArea> image(new DCODdisplayedArea());
  Ref<DCODdisplayedArea> frame3(new DCODdisplayedArea());
  // The keys go from general to specific: "all", the image UID, then UID#frame. A lookup tries
  // them in the opposite order.
  ps.addDisplayedArea("all", all.get());
  ps.addDisplayedArea("1.2", image.get());
  ps.addDisplayedArea("1.2#3", frame3.get());
  EXPECT_EQ(ps.findDisplayedArea("1.2", 3), frame3.get());
  // There is no "1.2#2", so the entry of the whole image answers.
  EXPECT_EQ(ps.findDisplayedArea("1.2", 2), image.get());
  EXPECT_EQ(ps.findDisplayedArea("1.2", 0), image.get());
  EXPECT_EQ(ps.findDisplayedArea("9.9", 3), all.get());
  EXPECT_EQ(ps.findDisplayedArea(nullptr, 0), all.get());

  Ref<DCODvoiLut> voi(new DCODvoiLut());
  ps.addVoiLut("1.2#3", voi.get());
  EXPECT_EQ(ps.findVoiLut("1.2", 3), voi.get());
  // With neither "1.2" nor "all" present the result is null; the entry of another frame never
  // stands in.
  EXPECT_EQ(ps.findVoiLut("1.2", 1), nullptr);
}

TEST(DCODpresentationState, AnnotationsHaveNoFallback) {
  DCODpresentationState ps;
  EXPECT_EQ(ps.findAnnotations("1.2", 0), nullptr);
  Ref<DCODgraphicAnnotation> a(new DCODgraphicAnnotation());
  Ref<DCODgraphicAnnotation> b(new DCODgraphicAnnotation());
  Ref<DCODgraphicAnnotation> c(new DCODgraphicAnnotation());
  ps.addAnnotation("1.2", a.get());
  // Annotations under one key collect in a list in the order they were added, unlike displayed
  // areas, where the first entry stays.
  ps.addAnnotation("1.2", b.get());
  ps.addAnnotation("all", c.get());
  EXPECT_FALSE(ps.addAnnotation("1.2", nullptr));

  // "1.2" has a list, yet frame 2 gets null. The caller must ask for each level itself, as the
  // gathering below does.
  EXPECT_EQ(ps.findAnnotations("1.2", 2), nullptr);
  DCODgraphicAnnotationList* image = ps.findAnnotations("1.2", 0);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->size(), 2u);
  EXPECT_EQ(*image->begin(), a.get());
  EXPECT_EQ(*(image->begin() + 1), b.get());
  // The frame number plays no part for "all": 7 finds the list filed under the plain key.
  DCODgraphicAnnotationList* everywhere = ps.findAnnotations("all", 7);
  ASSERT_NE(everywhere, nullptr);
  EXPECT_EQ(*everywhere->begin(), c.get());

  // A view gathers frame, image and state-wide annotations in one list.
  Ref<DCODgraphicAnnotationList> shown(new DCODgraphicAnnotationList());
  // This lookup returns null, as checked above, so addAll must accept null and add nothing. The
  // sizes then go 0, 2, 3.
  shown->addAll(ps.findAnnotations("1.2", 2));
  shown->addAll(ps.findAnnotations("1.2", 0));
  shown->addAll(ps.findAnnotations("all", 0));
  EXPECT_EQ(shown->size(), 3u);
  // Adding a list to itself must take the three entries present at the start and stop there, even
  // though the list grows meanwhile.
  shown->addAll(shown.get());
  EXPECT_EQ(shown->size(), 6u);
  EXPECT_EQ(a->refCount(), 1 + 1 + 2);  // creator, the image list, twice in the gathered list
}

TEST(DCODpresentationState, LayersAndOverlays) {
  DCODpresentationState ps;
  EXPECT_EQ(ps.findLayer("L"), nullptr);
  Ref<DCODgraphicLayer> layer(new DCODgraphicLayer());
  // These defaults stay in place when a dataset leaves the attributes out, which the reading test
  // for layers relies on.
  EXPECT_EQ(layer->order, 1);
  EXPECT_EQ(layer->grey, 0xFFFF);
  EXPECT_EQ(layer->rgb[2], 0xFFFF);
  ps.addLayer("L", layer.get());
  EXPECT_EQ(ps.findLayer("L"), layer.get());
  // Layer names are compared with regard to case.
  EXPECT_EQ(ps.findLayer("l"), nullptr);
  EXPECT_EQ(ps.findLayer(nullptr), nullptr);

  Ref<DCODpresentationStateOvr> ovr(new DCODpresentationStateOvr());
  ps.addOverlay(ovr.get());
  ps.addOverlay(nullptr);
  EXPECT_EQ(ps.overlays().size(), 1u);
  EXPECT_EQ(ovr->refCount(), 2);
}

TEST(DCODdisplayedArea, EqualityComparesEveryDisplayedField) {
  // The values must differ from those set in the table of changes, or a change would leave the
  // area equal.
  DCODdisplayedArea base;
  base.sizeMode = DCOD_SIZE_MAGNIFY;
  base.magnification = 2;
  base.pixelSpacing[0] = 0.5f;
  base.pixelSpacing[1] = 0.25f;
  base.aspectRatio[0] = 1;
  base.aspectRatio[1] = 2;
  base.topLeft[0] = 1;
  base.topLeft[1] = 2;
  base.bottomRight[0] = 30;
  base.bottomRight[1] = 40;
  // A field that joins the comparison has to be added here and to the table of changes, or it
  // stays untested.
  auto copyOf = [&](DCODdisplayedArea& a) {
    a.sizeMode = base.sizeMode;
    a.magnification = base.magnification;
    for (int i = 0; i < 2; ++i) {
      a.pixelSpacing[i] = base.pixelSpacing[i];
      a.aspectRatio[i] = base.aspectRatio[i];
      a.topLeft[i] = base.topLeft[i];
      a.bottomRight[i] = base.bottomRight[i];
    }
  };
  {
    DCODdisplayedArea same;
    copyOf(same);
    same.pixelFactor[0] = 3;  // a cache of the viewer, not part of the area
    EXPECT_TRUE(same == base);
  }
  // Each function alters a single field, so a field missing from the comparison fails under its
  // own index.
  void (*changes[])(DCODdisplayedArea&) = {
      [](DCODdisplayedArea& a) { a.sizeMode = DCOD_SIZE_TRUE_SIZE; },
      [](DCODdisplayedArea& a) { a.magnification = 1; },
      [](DCODdisplayedArea& a) { a.pixelSpacing[0] = 1; },
      [](DCODdisplayedArea& a) { a.pixelSpacing[1] = 1; },
      [](DCODdisplayedArea& a) { a.aspectRatio[0] = 5; },
      [](DCODdisplayedArea& a) { a.aspectRatio[1] = 5; },
      [](DCODdisplayedArea& a) { a.topLeft[0] = 5; },
      [](DCODdisplayedArea& a) { a.topLeft[1] = 5; },
      [](DCODdisplayedArea& a) { a.bottomRight[0] = 5; },
      [](DCODdisplayedArea& a) { a.bottomRight[1] = 5; },
  };
  int i = 0;
  for (auto change : changes) {
    DCODdisplayedArea other;
    copyOf(other);
    change(other);
    EXPECT_FALSE(other == base) << "change " << i;
    EXPECT_TRUE(other != base) << "change " << i;
    ++i;
  }
}

TEST(DCODvoiLut, ValidOnlyWithAPositiveWidth) {
  DCODvoiLut voi;
  for (float w : {0.0f, -1.0f}) {
    voi.windowWidth = w;
    EXPECT_FALSE(voi.isValid()) << w;
  }
  // There is no lower limit at 1: a width of half a unit is valid.
  voi.windowWidth = 0.5f;
  EXPECT_TRUE(voi.isValid());
}

TEST(DCODpresentationStateListMap, IndexOwnsItsStatesAndFallsBackToTheImage) {
  // Declared outside the scope so that it outlives the index and the states that write to it.
  int deleted = 0;
  {
    DCODpresentationStateListMap index;
    auto* one = new CountedState(&deleted);
    auto* two = new CountedState(&deleted);
    // The first state is filed under two keys and the second under one, so the index holds three
    // references to two objects.
    EXPECT_TRUE(index.addState("1.2#2", one));
    EXPECT_TRUE(index.addState("1.2", one));
    EXPECT_TRUE(index.addState("1.2", two));
    EXPECT_FALSE(index.addState("1.2", nullptr));
    // After this only the index keeps the states alive; the comparison with the pointer below
    // relies on that.
    one->release();
    two->release();
    EXPECT_EQ(deleted, 0);

    DCODpresentationStateList* frame2 = index.findStates("1.2", 2);
    ASSERT_NE(frame2, nullptr);
    ASSERT_EQ(frame2->size(), 1u);
    EXPECT_EQ(frame2->at(0), one);
    // No list exists for frame 5, so the one for the whole image answers, with both states.
    DCODpresentationStateList* frame5 = index.findStates("1.2", 5);
    ASSERT_NE(frame5, nullptr);
    EXPECT_EQ(frame5->size(), 2u);
    EXPECT_EQ(index.findStates("3.4", 0), nullptr);
    // The lists' deletion message stays off standard output.
    testing::internal::CaptureStdout();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Two, not three: a state filed under two keys is deleted once.
  EXPECT_EQ(deleted, 2);
}

TEST(DCODpresentationState, DeletingTheStateReleasesWhatItHolds) {
  Ref<DCODdisplayedArea> area(new DCODdisplayedArea());
  Ref<DCODgraphicAnnotation> annotation(new DCODgraphicAnnotation());
  Ref<DCODgraphicObject> graphic(new DCODgraphicObject());
  annotation->addGraphicObject(graphic.get());
  annotation->addGraphicObject(nullptr);
  annotation->addTextObject(nullptr);
  EXPECT_EQ(annotation->graphicObjects().size(), 1u);
  EXPECT_TRUE(annotation->textObjects().empty());
  auto* ps = new DCODpresentationState();
  ps->addDisplayedArea("all", area.get());
  ps->addAnnotation("all", annotation.get());
  // The same annotation under a second key takes a second reference: one for the creator and two
  // for the lists.
  ps->addAnnotation("1.2", annotation.get());
  EXPECT_EQ(area->refCount(), 2);
  EXPECT_EQ(annotation->refCount(), 3);
  // release() returns the references left. Zero means that the state is gone, together with its
  // maps and lists.
  EXPECT_EQ(ps->release(), 0);
  EXPECT_EQ(area->refCount(), 1);
  EXPECT_EQ(annotation->refCount(), 1);
  // The annotation is still held by the test and keeps its own reference to the graphic.
  EXPECT_EQ(graphic->refCount(), 2);
}
