// The tree filled from a real DICOMDIR's record tree: after opening everything, one row per record, in
// depth-first pre-order, checked against the reference dump of the file.
#include <map>
#include <regex>
#include <set>

#include "TreeFixture.h"
#include "dicom/dicomdir/DCDdicomdir.h"

namespace fs = std::filesystem;

namespace {
// Each row reads its texts from the directory record it points to and keeps no copy. The record
// tree therefore has to outlive the items, which is why the test deletes the items before it
// closes the DICOMDIR.
class RecordItem : public CQnUIscrolledTreeItem {
 public:
  DCDcore* record = nullptr;
  int GetColumnText(int column, QString& text) override {
    if (!record || column > 1) return 0;
    text = column == 0 ? QString::fromUtf8(record->typeName()) : QString::fromStdString(key());
    return 1;
  }
  std::string key() const {
    // The first of these tags that is set wins, and they are the same three the dump's key pattern
    // looks for. A record with none of them gives an empty key, which the test leaves out of its
    // count.
    for (uint32_t tag : {0x0020000Du, 0x0020000Eu, 0x00041511u})
      if (record->hasField(tag) && record->isFieldSet(tag)) return record->getText(tag);
    return {};
  }
};

class RecordFactory : public QnUIscrolledTreeItemFactory {
 public:
  // CreateItem() takes no arguments, so the record travels through this field. It has to be set
  // right before each tree_->CreateItem(), or a row would get the record of the row before.
  DCDcore* pending = nullptr;
  CQnUIscrolledTreeItem* CreateItem() override {
    auto* it = new RecordItem;
    it->record = pending;
    return it;
  }
};

struct Dump {
  std::map<std::string, int> types;
  // A multiset, so that a UID listed twice in the dump must also be found twice in the tree.
  std::multiset<std::string> keys;
};

Dump dcmdump(const fs::path& file) {
  Dump out;
  const std::string text = qnzvtest::runCommand("dcmdump +L '" + file.string() + "' 2>/dev/null");
  // The lazy group stops before the first " #=", so the type is captured without a trailing blank
  // and compares equal to typeName().
  const std::regex record(R"re("Directory Record" ([A-Z ]+?) #=)re");
  const std::regex key(R"re(\((0020,000d|0020,000e|0004,1511)\) UI \[([0-9.]+)\])re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), record); it != std::sregex_iterator(); ++it)
    ++out.types[(*it)[1]];
  for (auto it = std::sregex_iterator(text.begin(), text.end(), key); it != std::sregex_iterator(); ++it)
    out.keys.insert((*it)[2]);
  return out;
}
}  // namespace

TEST_F(TreeFixture, DicomdirRecordsGiveOneRowEachInPreOrder) {
  const fs::path source = qnzvtest::pydicomDataDir() / "test_files" / "dicomdirtests" / "DICOMDIR";
  ASSERT_TRUE(fs::is_regular_file(source)) << "pydicom's test files are needed: " << source;
  qnzvtest::TempDir dir;
  fs::copy_file(source, dir / "DICOMDIR");
  auto* dd = new DCDdicomdir();
  dd->setFolder(dir.path().c_str());
  ASSERT_EQ(dd->load(), DCD_OK);

  RecordFactory factory;
  tree_->SetItemFactory(&factory);
  // Built as an owner does: top-level rows first, children without rows, then everything opened.
  std::function<void(DCDcore*, CQnUIscrolledTreeItem*)> fill = [&](DCDcore* r,
                                                                   CQnUIscrolledTreeItem* parent) {
    // The new item has already taken its record when fill(c, it) recurses, so the nested calls may
    // overwrite factory.pending.
    for (DCDcore* c = r->firstChild(); c; c = c->next()) {
      factory.pending = c;
      CQnUIscrolledTreeItem* it = tree_->CreateItem(parent, -1, -1, h0_, uintptr_t(c), parent == nullptr);
      ASSERT_NE(it, nullptr);
      fill(c, it);
    }
  };
  fill(dd, nullptr);
  std::function<void(CQnUIscrolledTreeItem*)> openAll = [&](CQnUIscrolledTreeItem* it) {
    for (; it; it = it->GetNextItem()) {
      // The parent is opened before its children because OpenItem() gives 0 only for an item with
      // a row, and the children get theirs from this call.
      EXPECT_EQ(tree_->OpenItem(it), 0);
      openAll(it->GetFirstChildItem());
    }
  };
  openAll(tree_->GetFirstItem());

  const Dump expected = dcmdump(source);
  int records = 0;
  for (const auto& [type, n] : expected.types) records += n;
  // Output without any record would make the later comparisons meaningless, so it stops the test
  // here.
  ASSERT_GT(records, 0);
  ASSERT_EQ(tree_->GetItemCount(0), records);

  Dump got;
  std::vector<const DCDcore*> stack;
  for (int r = 0; r < records; ++r) {
    auto* it = static_cast<RecordItem*>(tree_->GetItemData(r, 0));
    ++got.types[it->record->typeName()];
    if (!it->key().empty()) got.keys.insert(it->key());
    // Pre-order: each row's record is a child of the nearest open ancestor row above it.
    while (!stack.empty() && stack.back() != it->record->parent()) stack.pop_back();
    EXPECT_EQ(int(stack.size()), it->GetDepth()) << "row " << r;
    // Top-level records have level 1 while top-level rows have depth 0, hence the difference of
    // one.
    EXPECT_EQ(it->GetDepth(), it->record->level() - 1) << "row " << r;
    stack.push_back(it->record);
  }
  EXPECT_EQ(got.types, expected.types);
  EXPECT_EQ(got.keys, expected.keys);

  // Hiding a study removes the rows of its whole subtree.
  auto* study = tree_->GetFirstItem()->GetFirstChildItem();
  std::function<int(CQnUIscrolledTreeItem*)> size = [&](CQnUIscrolledTreeItem* it) {
    int n = 1;
    for (auto* c = it->GetFirstChildItem(); c; c = c->GetNextItem()) n += size(c);
    return n;
  };
  // Everything is open at this point, so each item counted here has a row of its own.
  const int subtree = size(study);
  ASSERT_GT(subtree, 1);
  tree_->ShowItem(study, 1, false);
  EXPECT_EQ(tree_->GetItemCount(0), records - subtree);

  // The items point into the records and the tree points to the local factory, so the items go
  // first, then the factory, and the DICOMDIR last.
  tree_->DeleteAllItems();
  tree_->SetItemFactory(nullptr);
  dd->close();
  dd->release();
}
