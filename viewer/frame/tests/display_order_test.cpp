// The display order: sorting and grouping by the two keys, insertion in order, positioning, frame
// numbers and the renumbering command.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "QnOriginalImage.h"
#include "QnzvFakeFrame.h"
#include "QnzvSeries.h"
#include "QnzvTest.h"
#include "ZVdisplayOrder.h"
#include "ZVinfoLine.h"
#include "ZVinfoSource.h"
#include "ZVirc.h"
#include "ZVircInfoContext.h"

namespace {

// A frame whose sort keys the test sets: key A (criterion 2) stands for the acquisition, key B
// (criteria 0 and, without a plane, 4) for the position in it.
using KeyFrame = qnzvtest::FakeFrame;

// Frames of two acquisitions (A = 1, 2) with shuffled positions, in one unsorted list.
struct Fixture {
  std::vector<std::unique_ptr<KeyFrame>> frames;
  CSdc order;
  explicit Fixture(const std::vector<std::pair<uint32_t, uint32_t>>& keys) {
    CZVlistIrc* l = order.AddList();
    for (auto [a, b] : keys) {
      frames.push_back(std::make_unique<KeyFrame>(a, b));
      CIrc* c = CIrc::NewIrc(frames.back().get());
      l->AddTail(c);
      c->Release();
    }
    order.SetPosition(0, 0);
  }
  ~Fixture() { order.Clear(); }
  std::vector<std::vector<uint32_t>> listsOfB() const {
    std::vector<std::vector<uint32_t>> out;
    for (int li = 0; li < order.GetListCount(); ++li) {
      out.emplace_back();
      for (int e = 0; e < order.GetList(li)->GetCount(); ++e)
        out.back().push_back(order.At(li, e)->GetFrame()->GetSortKeyB());
    }
    return out;
  }
};

const std::vector<std::pair<uint32_t, uint32_t>> kTwoAcquisitions = {{2, 30}, {1, 20}, {2, 10}, {1, 10}, {1, 30}, {2, 20}};

TEST(DisplayOrder, SortKeysSortAndCutWhereTheGroupingKeyChanges) {
  using Lists = std::vector<std::vector<uint32_t>>;
  struct Case {
    int primary, secondary;
    Lists want;
  } cases[] = {
      {0, -1, {{10, 10, 20, 20, 30, 30}}},  // no grouping: one list by the primary key
      {1, -1, {{30, 30, 20, 20, 10, 10}}},  // descending
      {4, 2, {{10, 20, 30}, {10, 20, 30}}},  // one list per acquisition, by position
      {4, 3, {{10, 20, 30}, {10, 20, 30}}},  // acquisitions descending
  };
  for (const Case& c : cases) {
    Fixture f(kTwoAcquisitions);
    f.order.SetSortKeys(3, 0);  // keys equal to the stored ones rebuild nothing
    f.order.SetSortKeys(c.primary, c.secondary);
    EXPECT_EQ(f.listsOfB(), c.want) << c.primary << "," << c.secondary;
    if (c.secondary == 3) EXPECT_EQ(f.order.At(0, 0)->GetFrame()->GetSortKeyA(), 2u);
    if (c.secondary == 2) EXPECT_EQ(f.order.At(0, 0)->GetFrame()->GetSortKeyA(), 1u);
  }
}

TEST(DisplayOrder, FrameNumbersFollowTheKeys) {
  Fixture f(kTwoAcquisitions);
  f.order.SetSortKeys(4, 2);
  // Below 6: (list, position), 1-based.
  EXPECT_EQ(f.order.At(1, 2)->frameIndex, 2);
  EXPECT_EQ(f.order.At(1, 2)->frameNumber, 3);
  f.order.SetSortKeys(0, -1);
  // One list: no list number.
  EXPECT_EQ(f.order.At(0, 4)->frameIndex, 0);
  EXPECT_EQ(f.order.At(0, 4)->frameNumber, 5);
  // From 6 on the two numbers are exchanged.
  for (auto& fr : f.frames) fr->SetIntegerKey(static_cast<int32_t>(fr->GetSortKeyA()));
  f.order.SetSortKeys(0, 6);
  ASSERT_EQ(f.order.GetListCount(), 2);
  EXPECT_EQ(f.order.At(1, 0)->frameIndex, 1);
  EXPECT_EQ(f.order.At(1, 0)->frameNumber, 2);
}

TEST(DisplayOrder, InsertionFindsItsGroupAndRefusesAFramePresent) {
  Fixture f(kTwoAcquisitions);
  f.order.SetSortKeys(4, 2);
  KeyFrame inside(2, 15), newGroup(3, 5), before(0, 99);
  struct Case {
    KeyFrame* frame;
    int list, element, lists;
  } cases[] = {{&inside, 1, 1, 2}, {&newGroup, 2, 0, 3}, {&before, 0, 0, 4}};
  for (const Case& c : cases) {
    CIrc* irc = CIrc::NewIrc(c.frame);
    int li = -1, e = -1;
    EXPECT_TRUE(f.order.Insert(irc, &li, &e));
    EXPECT_EQ(li, c.list);
    EXPECT_EQ(e, c.element);
    EXPECT_EQ(f.order.GetListCount(), c.lists);
    // The same frame again is not inserted.
    CIrc* again = CIrc::NewIrc(c.frame);
    EXPECT_FALSE(f.order.Insert(again, &li, &e));
    again->Release();
    irc->Release();
  }
  EXPECT_EQ(f.order.TotalCount(), 9);
  f.order.Clear();
}

// An insertion never changes the frame that is shown: a frame going in at or before the current place
// of the current list moves the place on by one, a new list before the current one moves the list on.
TEST(DisplayOrder, InsertionKeepsTheCurrentFrameCurrent) {
  struct Case {
    const char* what;
    int primary, secondary;
    int list, element;  // the current place before the insertion
    uint32_t a, b;      // the inserted frame's keys
    int atList, atElement, lists;
  } cases[] = {
      {"same list, before", 4, 2, 1, 1, 2, 5, 1, 0, 2},
      {"same list, at the current place", 4, 2, 1, 1, 2, 15, 1, 1, 2},
      {"same list, after", 4, 2, 1, 1, 2, 25, 1, 2, 2},
      {"same list, at the end", 4, 2, 1, 2, 2, 35, 1, 3, 2},
      {"earlier list", 4, 2, 1, 2, 1, 5, 0, 0, 2},
      {"new list before", 4, 2, 1, 1, 0, 5, 0, 0, 3},
      {"new list before the first", 4, 2, 0, 1, 0, 5, 0, 0, 3},
      {"new list after", 4, 2, 0, 2, 3, 5, 2, 0, 3},
      {"one list, before", 0, -1, 0, 3, 1, 15, 0, 2, 1},
      {"one list, at the first place", 0, -1, 0, 0, 1, 5, 0, 0, 1},
      {"one list, after", 0, -1, 0, 3, 1, 35, 0, 6, 1},
  };
  for (const Case& c : cases) {
    Fixture f(kTwoAcquisitions);
    f.order.SetSortKeys(3, 0);  // other keys first: keys equal to the stored ones rebuild nothing
    f.order.SetSortKeys(c.primary, c.secondary);
    ASSERT_TRUE(f.order.SetPosition(c.list, c.element)) << c.what;
    CZVframe* shown = f.order.At(c.list, c.element)->GetFrame();
    KeyFrame inserted(c.a, c.b);
    CIrc* irc = CIrc::NewIrc(&inserted);
    int li = -1, e = -1;
    ASSERT_TRUE(f.order.Insert(irc, &li, &e)) << c.what;
    irc->Release();
    EXPECT_EQ(li, c.atList) << c.what;
    EXPECT_EQ(e, c.atElement) << c.what;
    EXPECT_EQ(f.order.GetListCount(), c.lists) << c.what;
    CIrc* now = f.order.At(f.order.GetListIndex(), f.order.GetElementIndex());
    EXPECT_EQ(now ? now->GetFrame() : nullptr, shown) << c.what;
    f.order.Clear();
  }
}

TEST(DisplayOrder, PositionsThatRunOffTheListsChangeNothing) {
  Fixture f(kTwoAcquisitions);
  f.order.SetSortKeys(4, 2);
  ASSERT_TRUE(f.order.SetPosition(1, 2));
  for (auto [li, e] : std::vector<std::pair<int, int>>{{1, 3}, {2, 0}, {-1, 0}, {0, -1}}) {
    EXPECT_FALSE(f.order.SetPosition(li, e)) << li << "," << e;
    EXPECT_EQ(f.order.GetListIndex(), 1);
    EXPECT_EQ(f.order.GetElementIndex(), 2);
  }
  // The window of the tiles crosses into the following lists.
  ASSERT_TRUE(f.order.SetPosition(0, 1));
  EXPECT_EQ(f.order.Window(0, 1, 4).size(), 4u);
  EXPECT_EQ(f.order.Window(1, 1, 16).size(), 2u);
}

TEST(DisplayOrder, RenumberingNeedsListsOfEqualLength) {
  {
    Fixture f({{1, 10}, {1, 20}, {2, 10}});
    f.order.SetSortKeys(0, -1);
    EXPECT_FALSE(f.order.RenumberFrames());
    EXPECT_EQ(f.order.GetPrimaryKey(), 0);
    EXPECT_EQ(f.order.GetSecondaryKey(), -1);
    for (auto& fr : f.frames) EXPECT_EQ(fr->GetIntegerKey(), 0);
  }
  Fixture f(kTwoAcquisitions);
  EXPECT_TRUE(f.order.RenumberFrames());
  EXPECT_EQ(f.order.GetPrimaryKey(), 6);
  EXPECT_EQ(f.order.GetSecondaryKey(), 4);
  // Each frame's own number is its position in its acquisition; the lists now hold one position each.
  for (auto& fr : f.frames) EXPECT_EQ(fr->GetIntegerKey(), static_cast<int32_t>(fr->GetSortKeyB() / 10));
  EXPECT_EQ(f.order.GetListCount(), 3);
}

}  // namespace

// One file of 70,000 one-pixel frames: past 65,535 the frames keep their place in the order, and the
// tile's counter text and the order's counts say where they are.
TEST(DisplayOrder, PositionsAndCountsPast65535Frames) {
  constexpr int kFrames = 70000;
  qnzvtest::TempDir dir;
  const std::string file = (dir / "frames.dcm").string();
  int status = 0;
  const std::string said = qnzvtest::runPython(
      "import pydicom\n"
      "from pydicom.dataset import Dataset, FileMetaDataset\n"
      "meta = FileMetaDataset()\n"
      "meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7'\n"
      "meta.MediaStorageSOPInstanceUID = '1.2.999.70000.1'\n"
      "meta.TransferSyntaxUID = '1.2.840.10008.1.2.1'\n"
      "ds = Dataset()\n"
      "ds.file_meta = meta\n"
      "ds.SOPClassUID = meta.MediaStorageSOPClassUID\n"
      "ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID\n"
      "ds.PatientName = 'FRAMES^MANY'\n"
      "ds.PatientID = 'F70'\n"
      "ds.StudyInstanceUID = '1.2.999.70000.2'\n"
      "ds.SeriesInstanceUID = '1.2.999.70000.3'\n"
      "ds.Modality = 'OT'\n"
      "ds.InstanceNumber = 1\n"
      "ds.Rows = ds.Columns = 1\n"
      "ds.SamplesPerPixel = 1\n"
      "ds.PhotometricInterpretation = 'MONOCHROME2'\n"
      "ds.BitsAllocated = ds.BitsStored = 16\n"
      "ds.HighBit = 15\n"
      "ds.PixelRepresentation = 0\n"
      "ds.NumberOfFrames = " + std::to_string(kFrames) + "\n"
      "ds.PixelData = bytes(2 * " + std::to_string(kFrames) + ")\n"
      "ds.is_little_endian = True\n"
      "ds.is_implicit_VR = False\n"
      "ds.save_as('" + file + "', write_like_original=False)\n",
      &status);
  ASSERT_EQ(status, 0) << said;
  CQnOriginalImage* image = qnzvtest::openSeries({file});
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->GetFrameCount(), kFrames);

  // The frames enter last first, so only their sort keys put them back in place.
  CSdc order;
  CZVlistIrc* l = order.AddList();
  for (int i = kFrames - 1; i >= 0; --i) {
    CIrc* c = CIrc::NewIrc(image->GetFrame(i));
    l->AddTail(c);
    c->Release();
  }
  order.SetSortKeys(1, -1);
  order.SetSortKeys(0, -1);
  ASSERT_EQ(order.GetListCount(), 1);
  EXPECT_EQ(order.TotalCount(), kFrames);
  EXPECT_EQ(order.GetCurrentList()->GetCount(), kFrames);

  ZVinfoLine counter;
  counter.Parse("Im $VarImageNumber$/$VarNumberOfImages$");
  const struct {
    int frame;  // 0-based in the file
    std::string text;
  } cases[] = {{65535, "Im 65536/70000"}, {65536, "Im 65537/70000"}, {kFrames - 1, "Im 70000/70000"}};
  for (const auto& c : cases) {
    CIrc* irc = order.At(0, c.frame);
    ASSERT_NE(irc, nullptr) << c.frame;
    // The frame of the file at that place.
    EXPECT_EQ(static_cast<CQnOriginalFrame*>(irc->GetFrame())->GetFrameIndex(), c.frame);
    EXPECT_EQ(irc->frameNumber, c.frame + 1) << c.frame;
    EXPECT_EQ(irc->frameIndex, 0);
    int li = -1, e = -1;
    EXPECT_TRUE(order.Find(irc, &li, &e));
    EXPECT_EQ(e, c.frame) << "found at";
    // What the order bar is given: the current position and the list's length.
    ASSERT_TRUE(order.SetPosition(0, c.frame));
    EXPECT_EQ(order.GetElementIndex() + 1, c.frame + 1);
    ZVircInfoContext ctx(irc);
    ZVinfoSource source(&ctx);
    EXPECT_EQ(counter.Evaluate(source), c.text) << c.frame;
  }
  order.Clear();
  image->Release();
}
