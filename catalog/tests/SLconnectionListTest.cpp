// The connection list: temporary connections and their ids, lookups by id, name and URI.
#include <gtest/gtest.h>

#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLparam.h"
#include "SLtestUtil.h"
#include "SLuri.h"

namespace {

using Fresh = sltest::FreshList;

}  // namespace

TEST(ConnectionList, TemporaryIdsCountDownAndNamesIgnoreCase) {
  qnzvtest::TempDir a, b;
  Fresh f;
  SLconnection* first = f.list->CreateTemporaryDicomDir(a.path().c_str());
  SLconnection* second = f.list->CreateTemporaryDicomDir(b.path().c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // 0xFBFF then 0xFBFE, kept sign-extended as the records' 16-bit field reads.
  EXPECT_EQ(first->GetId(), static_cast<int16_t>(0xFBFF));
  EXPECT_EQ(second->GetId(), static_cast<int16_t>(0xFBFE));
  EXPECT_EQ(first->GetType(), 2);
  EXPECT_EQ(first->GetSubType(), 2);
  EXPECT_EQ(first->GetName(), std::string(SL_TEMP_PREFIX) + a.path().string());
  EXPECT_EQ(f.list->FindById(0xFBFF), first);
  EXPECT_EQ(f.list->FindById(static_cast<int16_t>(0xFBFE)), second);
  EXPECT_EQ(f.list->FindById(0), nullptr);

  std::string upper = first->GetName();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(f.list->FindByName(first->GetName().c_str()), first);
  if (upper != first->GetName()) EXPECT_EQ(f.list->FindByName(upper.c_str()), first);
  EXPECT_EQ(f.list->Count(), 2);
  // The prefix alone names no folder: nothing is made.
  EXPECT_EQ(f.list->FindByName(SL_TEMP_PREFIX), nullptr);
  EXPECT_EQ(f.list->Count(), 2);
  // A new name with the prefix makes a connection.
  qnzvtest::TempDir c;
  SLconnection* third = f.list->FindByName((std::string(SL_TEMP_PREFIX) + c.path().string()).c_str());
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetId(), static_cast<int16_t>(0xFBFD));

  SLconnectionIteration it;
  int n = 0;
  for (f.list->Begin(it, 2, -1); it.current; f.list->Next(it)) ++n;
  EXPECT_EQ(n, 3);
  f.list->Begin(it, 3, -1);
  EXPECT_EQ(it.current, nullptr);
}

TEST(ConnectionList, UrisNameTheirConnection) {
  qnzvtest::TempDir a;
  Fresh f;
  SLconnection* c = f.list->CreateTemporaryDicomDir(a.path().c_str());
  ASSERT_NE(c, nullptr);
  SLuriParser uri;
  ASSERT_TRUE(uri.Parse(("dicomdir:" + a.path().string() + "/studyUID/1.2.3").c_str()));
  EXPECT_EQ(f.list->FindByUri(uri), c);
  ASSERT_TRUE(uri.Parse(("dicomdir:" + a.path().string() + "/other/studyUID/1.2.3").c_str()));
  EXPECT_EQ(f.list->FindByUri(uri), nullptr);
  ASSERT_TRUE(uri.Parse("cnx://*/PID/x"));
  EXPECT_EQ(f.list->FindByUri(uri), nullptr);
  ASSERT_TRUE(uri.Parse(("cnx:" + c->GetName() + "/PID/x").c_str()));
  EXPECT_EQ(f.list->FindByUri(uri), c);
  ASSERT_TRUE(uri.Parse("file:/tmp/x.dcm"));
  EXPECT_EQ(f.list->FindByUri(uri), nullptr);
}

TEST(ConnectionList, UrisMakeABoundedNumberOfConnections) {
  qnzvtest::TempDir root;
  Fresh f;
  int made = 0;
  for (int i = 0; i < SLconnectionList::kMaxUriConnections + 3; ++i) {
    std::string name = std::string(SL_TEMP_PREFIX) + (root.path() / std::to_string(i)).string();
    SLuriParser uri;
    ASSERT_TRUE(uri.Parse(("cnx:" + name + "/PID/x").c_str()));
    if (f.list->FindByUri(uri)) ++made;
  }
  EXPECT_EQ(made, SLconnectionList::kMaxUriConnections);
}

TEST(ConnectionList, IdsUsedUpRefuseTheConnection) {
  Fresh f;
  uint16_t id = 0;
  // Leave one id of the block.
  while (DBallocConnectionId(2, &id) == 0 && id != 0xF801) {
  }
  qnzvtest::TempDir a, b;
  SLconnection* last = f.list->CreateTemporaryDicomDir(a.path().c_str());
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(static_cast<uint16_t>(last->GetId()), 0xF800);
  EXPECT_EQ(f.list->CreateTemporaryDicomDir(b.path().c_str()), nullptr);
  EXPECT_EQ(f.list->Count(), 1);
}

TEST(ConnectionList, ActiveFlagChangesOnlyWhileDisconnected) {
  qnzvtest::TempDir a;
  Fresh f;
  SLconnection* c = f.list->CreateTemporaryDicomDir(a.path().c_str());
  ASSERT_NE(c, nullptr);
  static int events = 0;
  events = 0;
  auto cb = [](void*, SLconnectionList*, const SLconnectionEvent& e) { events += e.kind == 3 ? 1 : 100; };
  f.list->AddObserver(nullptr, cb);
  EXPECT_TRUE(c->SetActive(false));
  EXPECT_FALSE(c->IsActive());
  EXPECT_EQ(events, 1);
  c->MarkConnected();
  EXPECT_FALSE(c->SetActive(true));
  EXPECT_FALSE(c->IsActive());
  EXPECT_EQ(events, 1);
  f.list->RemoveObserver(nullptr, cb);
}

TEST(ConnectionList, LastReleaseEmptiesTheList) {
  sltest::app();
  qnzvtest::TempDir a;
  SLconnectionList* list = SLconnectionList::GetInstance();
  list->AddRef();
  ASSERT_NE(list->CreateTemporaryDicomDir(a.path().c_str()), nullptr);
  EXPECT_EQ(list->Release(), 0);
  SLconnectionList* again = SLconnectionList::GetInstance();
  again->AddRef();
  EXPECT_EQ(again->Count(), 0);
  again->Release();
}
