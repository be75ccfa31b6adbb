// A captured BMP becomes RGB rows: 24-bit (bottom-up, padded rows), 8-bit with a colour table and
// 8-bit grey, each against the pixels numpy wrote into the file; bad input stays unloaded.
#include <gtest/gtest.h>

#include <cstring>

#include "ModelTestSupport.h"
#include "ZVcapturedImage.h"

namespace {

// The script writes the expected RGB rows next to each picture, so the decoder is checked against
// pixels it did not produce. Each picture is saved twice: the .dib is the .bmp without its 14-byte
// file header. Rows are padded to a multiple of four bytes: five 24-bit pixels take 15 bytes and
// get one more, three 8-bit pixels also get one, and four 8-bit pixels get none, so both padded
// and unpadded rows occur.
TEST(CapturedImage, BmpFilesAndPackedDibsBecomeTheirRgbRows) {
  qnzvtest::TempDir d;
  int status = 0;
  // Each case: name.bmp and name.rgb (the expected rows, top first).
  const std::string out = mtest::python(R"(
import numpy as np, struct
rng = np.random.default_rng(7)
def bmp(name, w, h, bits, rows, table=None):
    stride = (w * bits // 8 + 3) & ~3
    body = b''
    for r in rows[::-1]:  # bottom-up
        b = r.tobytes()
        body += b + b'\0' * (stride - len(b))
    pal = b'' if table is None else bytes(np.concatenate([table[:, ::-1], np.zeros((256, 1), np.uint8)], 1).ravel())
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bits, 0, len(body), 2835, 2835, 0 if table is None else 256, 0)
    off = 14 + len(info) + len(pal)
    open(')" + (d / "").string() + R"(' + name + '.bmp', 'wb').write(b'BM' + struct.pack('<IHHI', off + len(body), 0, 0, off) + info + pal + body)
    open(')" + (d / "").string() + R"(' + name + '.dib', 'wb').write(info + pal + body)
rgb = rng.integers(0, 256, (3, 5, 3), dtype=np.uint8)
bmp('rgb', 5, 3, 24, rgb[:, :, ::-1])
rgb.tofile(')" + (d / "rgb.rgb").string() + R"(')
table = rng.integers(0, 256, (256, 3), dtype=np.uint8)
idx = rng.integers(0, 256, (2, 4), dtype=np.uint8)
bmp('pal', 4, 2, 8, idx, table)
table[idx].tofile(')" + (d / "pal.rgb").string() + R"(')
grey = np.repeat(np.arange(256, dtype=np.uint8)[:, None], 3, 1)
g = rng.integers(0, 256, (3, 3), dtype=np.uint8)
bmp('grey', 3, 3, 8, g, grey)
np.repeat(g[:, :, None], 3, 2).tofile(')" + (d / "grey.rgb").string() + R"(')
)",
                                         &status);
  // Without the script's files the cases below have nothing to read, so a failed run stops here
  // and shows its output.
  ASSERT_EQ(status, 0) << out;
  struct Case {
    const char* name;
    // The numpy shapes in the script give the height first: (3, 5, 3) is the picture 5 wide and 3
    // high.
    int w, h;
  } cases[] = {{"rgb", 5, 3}, {"pal", 4, 2}, {"grey", 3, 3}};
  for (const Case& c : cases)
    for (const char* ext : {".bmp", ".dib"}) {
      const std::string bytes = qnzvtest::readFile(d / (std::string(c.name) + ext));
      const std::string want = qnzvtest::readFile(d / (std::string(c.name) + ".rgb"));
      ZVcapturedImage image;
      ASSERT_EQ(image.LoadBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0) << c.name << ext;
      EXPECT_TRUE(image.IsLoaded());
      EXPECT_EQ(image.GetRgbData(nullptr), nullptr);  // not converted yet
      ASSERT_EQ(image.ConvertPlane1(), 0) << c.name << ext;
      EXPECT_EQ(image.Width(), c.w);
      EXPECT_EQ(image.Height(), c.h);
      int64_t size = 0;
      const uint8_t* rgb = image.GetRgbData(&size);
      // The size must match before the comparison, since memcmp reads want.size() bytes from both
      // sides; the 24-bit case has 5 x 3 x 3 = 45.
      ASSERT_EQ(size, int64_t(want.size())) << c.name << ext;
      EXPECT_EQ(std::memcmp(rgb, want.data(), want.size()), 0) << c.name << ext;
    }

  // A null source does nothing; a bad one leaves the image unloaded; a new load drops the old.
  ZVcapturedImage image;
  // Status 0 alone does not prove that a picture was loaded; IsLoaded tells the two cases apart.
  EXPECT_EQ(image.LoadBmp(nullptr, 10), 0);
  EXPECT_FALSE(image.IsLoaded());
  EXPECT_EQ(image.ConvertPlane1(), 1);
  // The leading "BM" selects the file form rather than the packed DIB, so the refusal has to come
  // from the header fields that follow.
  const std::string junk = "BMxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
  EXPECT_NE(image.LoadBmp(reinterpret_cast<const uint8_t*>(junk.data()), junk.size()), 0);
  EXPECT_FALSE(image.IsLoaded());
  const std::string rgb = qnzvtest::readFile(d / "rgb.bmp");
  ASSERT_EQ(image.LoadBmp(reinterpret_cast<const uint8_t*>(rgb.data()), rgb.size()), 0);
  ASSERT_EQ(image.ConvertPlane1(), 0);
  const std::string grey = qnzvtest::readFile(d / "grey.bmp");
  ASSERT_EQ(image.LoadBmp(reinterpret_cast<const uint8_t*>(grey.data()), grey.size()), 0);
  // The RGB rows of the 5-pixel-wide picture must go with the second load; kept, they would be
  // read with the new width of 3.
  EXPECT_EQ(image.GetRgbData(nullptr), nullptr);
  EXPECT_EQ(image.Width(), 3);
  image.Free();
  EXPECT_FALSE(image.IsLoaded());
}

}  // namespace
