// The DICOMDIR connections check and write their file sets with the options the program handed to
// the connection list.
#include <gtest/gtest.h>

#include <cstring>

#include "DCDdicomdir.h"
#include "OBobjects.h"
#include "SLconnection.h"
#include "SLconnectionDCD.h"
#include "SLconnectionList.h"
#include "SLtestUtil.h"

namespace {

using Fresh = sltest::FreshList;

sltest::ImageSpec imageFile(int image) {
  sltest::ImageSpec s;
  s.patientId = "P1";
  s.patientName = "OPTIONS^TEST";
  s.studyUid = "1.2.826.0.1.3.77";
  s.seriesUid = s.studyUid + ".1";
  s.sopUid = s.seriesUid + "." + std::to_string(image);
  s.instance = image;
  return s;
}

}  // namespace

TEST(DicomDirOptions, ConnectionsCheckAndWriteWithTheListsOptions) {
  qnzvtest::TempDir src, set;
  ASSERT_TRUE(sltest::makeImage(src / "a", imageFile(1)));
  ASSERT_TRUE(sltest::buildSet(set.path(), {src / "a"}));  // marked with the built-in constant
  ASSERT_TRUE(sltest::makeImage(src / "b", imageFile(2)));
  const std::string file = (set / "DICOMDIR").string();
  DCDoptions site;
  site.markConstant = {3, 1, 4, 1, 5, 9, 2, 6};
  Fresh f;
  SLconnectionList::SetDicomDirOptions(site);
  auto* c = static_cast<SLconnectionDCD*>(f.list->CreateTemporaryDicomDir(set.path().c_str()));
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->Reset(nullptr), 0) << "the site's constant finds the built-in mark wrong";
  ASSERT_EQ(DCDstampFile(file.c_str(), 5, site), DCD_OK);
  ASSERT_EQ(c->Reset(nullptr), 0) << c->GetLastErrorText().toStdString();
  // A change is saved with the site's constant.
  ASSERT_EQ(c->AddDicomFile((src / "b").c_str(), false, nullptr), 0) << c->GetLastErrorText().toStdString();
  DCDmark mark;
  ASSERT_EQ(DCDcomputeMarkOfFile(file.c_str(), mark, site), DCD_OK);
  const std::string bytes = qnzvtest::readFile(file);
  ASSERT_GE(bytes.size(), 128u);
  EXPECT_EQ(std::memcmp(bytes.data() + 108, mark.data(), mark.size()), 0);
  // A connection made with the defaults finds that mark wrong.
  SLconnectionList::SetDicomDirOptions(DCDoptions{});
  auto* other = static_cast<SLconnectionDCD*>(f.list->CreateTemporaryDicomDir((set.path() / ".").c_str()));
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->Reset(nullptr), 0);
}
