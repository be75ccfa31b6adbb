// Contexts that own their annotations hand copies of one frame's annotations to their duplicates; the
// copies are the duplicate's own, and a copy from a context without annotations drops the old ones.
#include <gtest/gtest.h>

#include "CDIBlayout.h"
#include "GRmanager.h"
#include "GRshapes.h"
#include "ModelTestSupport.h"
#include "ZVirc.h"

namespace {

GRpt pointOf(const CGRcore* c, int i) {
  GRpt p{};
  int32_t size[2] = {0, 0};
  c->GetPoint(i, &p, size);
  return p;
}

CGRcore* line(CGRmanager* m, const GRframeIndex& k, GRpt a, GRpt b) {
  CGRcore* c = m->CreateObject(GR_LINE, {k}, false, false, a.x, a.y);
  if (c) c->SetPoint(1, b);
  return c;
}

TEST(AnnotationCopy, DuplicatesTakeCopiesOfTheFramesAnnotations) {
  mtest::ensureApp();
  mtest::FakeFrame f1, f2;
  CIrc* a = CIrc::NewIrc(&f1);
  CGRmanager* m = a->CreateAnnotationManager();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(a->flags & CIrc::OwnAnnotations);
  const GRframeIndex k1 = ZVframeIndexOf(a);
  CIrc* other = CIrc::NewIrc(&f2);
  const GRframeIndex k2 = ZVframeIndexOf(other);
  ASSERT_NE(k1, k2);
  ASSERT_TRUE(line(m, k1, {1, 1}, {3, 2}));
  ASSERT_TRUE(line(m, k2, {0, 3}, {2, 0}));
  ZVircCopyOptions opt;

  struct Case {
    const char* what;
    CZVframe* frame;
    const GRframeIndex* from;
    GRpt first, second;
  } cases[] = {{"own frame", nullptr, nullptr, {1, 1}, {3, 2}}, {"another frame", &f2, &k2, {0, 3}, {2, 0}}};
  for (const Case& c : cases) {
    CIrc* d = a->Duplicate(c.frame, opt, c.from);
    ASSERT_NE(d, nullptr) << c.what;
    EXPECT_TRUE(d->flags & CIrc::OwnAnnotations) << c.what;
    CGRmanager* dm = d->GetAnnotationManager();
    ASSERT_NE(dm, nullptr) << c.what;
    EXPECT_NE(dm, m) << c.what;
    ASSERT_EQ(dm->Objects().size(), 1u) << c.what;
    CGRcore* copy = dm->Objects().front();
    EXPECT_EQ(copy->GetType(), GR_LINE) << c.what;
    EXPECT_TRUE(copy->BelongsTo(ZVframeIndexOf(d))) << c.what;
    EXPECT_EQ(pointOf(copy, 0), c.first) << c.what;
    EXPECT_EQ(pointOf(copy, 1), c.second) << c.what;
    // The copy is the duplicate's own: moving it leaves the source's where it was.
    copy->SetPoint(0, {2, 2});
    for (CGRcore* o : m->Objects()) EXPECT_NE(pointOf(o, 0), (GRpt{2, 2})) << c.what;
    d->Release();
  }

  // A context without annotations of its own hands none over, and one copied from it drops its own.
  CIrc* plain = CIrc::NewIrc(&f1);
  CIrc* d = plain->Duplicate(nullptr, opt);
  EXPECT_EQ(d->GetAnnotationManager(), nullptr);
  d->CreateAnnotationManager();
  ASSERT_EQ(d->CopyFrom(plain, nullptr, opt), 1);
  EXPECT_EQ(d->GetAnnotationManager(), nullptr);
  EXPECT_EQ(m->Objects().size(), 2u);
  d->Release();
  plain->Release();
  other->Release();
  a->Release();
}

}  // namespace
