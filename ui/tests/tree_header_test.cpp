// Column sets: insertion places, normalising a header list and aligning headers to a target.
#include <gtest/gtest.h>

#include <vector>

#include "QnUIscrolledTreeHeader.h"

namespace {
using Col = QnUIscrolledTreeHeaderColumn;

// "I" for an image column, "T" for a text one, "F" for a filler.
QnUIscrolledTreeHeader* build(QnUIscrolledTreeHeaderList& list,
                              const std::vector<std::pair<char, int>>& cols) {
  // Columns are added in the order of cols. An "F" column enters as a text column and is retyped
  // afterwards, so its place is that of a text column added at that moment.
  auto* h = list.Add(0);
  for (auto [kind, width] : cols) {
    Col* c = kind == 'I' ? h->InsertColumn(nullptr, width) : h->AddColumn("t", width);
    if (kind == 'F') c->type = Col::Filler;
  }
  return h;
}

std::vector<int> widths(const QnUIscrolledTreeHeader& h) {
  std::vector<int> out;
  for (int i = 0; i < h.GetColumnCount(); ++i) out.push_back(h.GetColumn(i)->width);
  return out;
}

std::string kinds(QnUIscrolledTreeHeader& h) {
  std::string out;
  // The type's number indexes the string: text is 0, image 1 and filler 2. Another order of the
  // enumerators would give wrong letters here.
  for (Col* c = h.GetFirstColumn(); c; c = h.GetNextColumn()) out += "TIF"[c->type];
  return out;
}
}  // namespace

TEST(TreeHeader, ColumnsGoToTheirRuns) {
  QnUIscrolledTreeHeaderList list;
  auto* h = list.Add(1);
  EXPECT_EQ(h->GetPane(), 1);
  h->AddColumn("a", 10);          // T
  h->InsertColumn(nullptr, 5);    // I T: at the head without image columns
  h->AddColumn("b", 20);          // I T T
  h->InsertColumn(nullptr, 6);    // I I T T
  h->AddColumnFirst(nullptr, 7);  // I I I T T
  // Column 4 is "b", the last text column. Once it is a filler, the next text column has to go in
  // front of it and not at the end.
  h->GetColumn(4)->type = Col::Filler;
  h->AddColumn("c", 30);  // I I I T T(c) F
  EXPECT_EQ(kinds(*h), "IIITTF");
  EXPECT_EQ(h->GetColumn(4)->title, "c");
  EXPECT_EQ(h->GetImageColumnCount(), 3);
  EXPECT_EQ(h->GetImageColumnsWidth(), 18);
  EXPECT_EQ(h->GetTreeColumn(), 3);
  EXPECT_EQ(h->GetLastLeadingTextColumn(), 4);
  // The images give 18, "a" 10, "c" 30 and the filler "b" 20, so 78 in all: a filler counts
  // towards the total.
  EXPECT_EQ(h->GetTotalWidth(), 7 + 5 + 6 + 10 + 30 + 20);
  EXPECT_EQ(h->GetColumn(6), nullptr);
  EXPECT_EQ(list.current, h) << "the first header becomes current";

  QnUIscrolledTreeHeader copy(1);
  copy.CopyColumnsFrom(*h);
  EXPECT_EQ(kinds(copy), "IIITTF");
  EXPECT_EQ(widths(copy), widths(*h));
}

TEST(TreeHeader, NormalisingPadsImageColumnsAndAligns) {
  QnUIscrolledTreeHeaderList list;
  auto* wide = build(list, {{'I', 20}, {'I', 18}, {'T', 100}, {'T', 50}});
  auto* narrow = build(list, {{'I', 10}, {'T', 60}});
  // Both headers get two image places, each as wide as the widest column there: 20 and 18. The
  // total is that of the wide header, 188, so the single text column of the narrow one becomes 188
  // - 38 = 150.
  list.Normalise();
  EXPECT_EQ(kinds(*narrow), "IIT") << "padded at the end of its image run";
  EXPECT_EQ(widths(*narrow), (std::vector<int>{20, 18, 150}))
      << "image places aligned, the text column takes the rest";
  EXPECT_EQ(widths(*wide), (std::vector<int>{20, 18, 100, 50}));
  EXPECT_EQ(list.layout.columnCount, 4);
  EXPECT_EQ(list.layout.totalWidth, 188);
}

TEST(TreeHeader, AligningToATargetTotal) {
  struct Case {
    const char* what;
    std::vector<std::pair<char, int>> cols;
    int target;
    std::vector<int> expected;
  };
  // In the first case 110 has to become 200, so the second text column takes the missing 90 and
  // the filler keeps its 10. In the third, 140 has to become 60: the first column gives 24 and
  // stops at 16, the second gives the other 56 and ends at 44. In the fourth, the image column
  // gives 26 of the 50 and the text column 24.
  const Case cases[] = {
      {"smaller total widens the last leading text column",
       {{'T', 50}, {'T', 50}, {'F', 10}},
       200,
       {50, 140, 10}},
      {"larger total shrinks the head first", {{'T', 100}, {'T', 100}}, 150, {50, 100}},
      {"a column gives no more than down to 16", {{'T', 40}, {'T', 100}}, 60, {16, 44}},
      {"image columns stop at 4", {{'I', 30}, {'T', 40}}, 20, {4, 16}},
      {"all at their minimum: one pass, then it stops", {{'I', 4}, {'T', 16}, {'T', 16}}, 10, {4, 16, 16}},
      {"equal total changes nothing", {{'T', 70}, {'T', 30}}, 100, {70, 30}},
  };
  for (const Case& c : cases) {
    QnUIscrolledTreeHeaderList list;
    auto* h = build(list, c.cols);
    QnUIheaderLayout target;
    target.totalWidth = c.target;
    // Image places keep their own widths here.
    target.imageColumns = h->GetImageColumnCount();
    for (int i = 0; i < h->GetImageColumnCount(); ++i) target.imageWidths[size_t(i)] = h->GetColumn(i)->width;
    QnUIscrolledTreeHeaderList::Align(*h, target);
    EXPECT_EQ(widths(*h), c.expected) << c.what;
  }
}

TEST(TreeHeader, OnlyTheFirstSixteenImagePlacesAreAligned) {
  QnUIscrolledTreeHeaderList list;
  std::vector<std::pair<char, int>> many(18, {'I', 8});
  many.push_back({'T', 50});
  auto* a = build(list, many);
  auto* b = build(list, many);
  b->GetColumn(17)->width = 30;  // a place past the 16th: neither tracked nor copied
  // Place 3 is within the first sixteen, so its 12 reaches the other header, while the 30 of place
  // 17 stays where it is.
  b->GetColumn(3)->width = 12;
  list.Normalise();
  EXPECT_EQ(a->GetColumn(3)->width, 12);
  EXPECT_EQ(a->GetColumn(17)->width, 8);
  EXPECT_EQ(b->GetColumn(17)->width, 30);
  // The header b is 16 * 8 + 12 + 30 + 50 = 220 wide. The image columns of a come to 148, so its
  // text column has to grow from 50 to 72 for the totals to agree.
  EXPECT_EQ(a->GetTotalWidth(), b->GetTotalWidth());
}
