// Files that declare more frames than their pixel data holds are refused at the opening, with a
// message, before anything is made per frame; files that hold what they declare open as before.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "IFimageInfo.h"
#include "ModelTestSupport.h"
#include "QnOriginalImage.h"
#include "QnzvSeries.h"
#include "ZVimageItem.h"

namespace {

TEST(DeclaredFrames, CountsAboveWhatThePixelDataHoldsAreRefusedWithAMessage) {
  mtest::ensureApp();
  qnzvtest::TempDir d;
  // The shell's own exit status would be that of echo, so the script's status is printed into the
  // output and looked for there.
  const std::string log = mtest::sh("/usr/bin/python3 '" +
                                    (qnzvtest::sourceDir() / "tools/testing/declared_frames.py").string() + "' '" +
                                    d.path().string() + "'; echo status=$?");
  ASSERT_NE(log.find("status=0"), std::string::npos) << log;
  // The counts are text because they are only pasted into the expected message; 2147483647 is the
  // largest 32-bit signed value.
  struct Case {
    const char* file;
    const char* declared;
    const char* held;
  } refused[] = {
      {"native-2147483647.dcm", "2147483647", "1"}, {"native-1000000.dcm", "1000000", "1"},
      {"native-100000.dcm", "100000", "1"},         {"jpegls-2147483647.dcm", "2147483647", "1"},
      {"jpegls-1000000.dcm", "1000000", "1"},       {"jpegls-100000.dcm", "100000", "1"},
      {"native-2-of-3.dcm", "3", "2"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.file);
    int status = 0;
    // A refused file still gives an item, which carries the status and the message and has to be
    // released like one that opened.
    ZVimageItem* item = ZVimageItem::Open((d / c.file).string(), &status);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->TypeLetter(), 0);
    EXPECT_EQ(status, IF_READ_ERROR);
    EXPECT_EQ(item->ImportStatus(), IF_READ_ERROR);
    EXPECT_EQ(item->FrameCount(), 1);
    EXPECT_EQ(item->ImportMessage(), std::string("the file declares ") + c.declared + " frames, its pixel data holds " + c.held);
    item->Release();
  }
  // The peak is a high-water mark of the whole process, so one check after the loop covers every
  // refusal, even memory already given back. The limit is 512 MiB; a single byte for each of
  // 2147483647 frames would already take about 2 GiB.
  EXPECT_LT(qnzvtest::peakResidentKiB(), 512 * 1024);

  // The starting value is neither success nor the read error, so a 0 afterwards shows that Open
  // wrote the status.
  int status = -7;
  ZVimageItem* whole = ZVimageItem::Open((d / "native-3-of-3.dcm").string(), &status);
  ASSERT_TRUE(whole);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(whole->TypeLetter(), 'S');
  EXPECT_EQ(whole->FrameCount(), 3);
  EXPECT_TRUE(whole->ImportMessage().empty());
  whole->Release();
  // The same file goes through the series opening too, which must also count three frames.
  CQnOriginalImage* image = qnzvtest::openSeries({(d / "native-3-of-3.dcm").string()});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetFrameCount(), 3);
  image->Release();
}

}  // namespace
