// Real CT and MR pixels resized by every method to a few sizes, against the pixel-by-pixel reference.
#include <cstdio>

#include "QnzvTest.h"
#include "ResizeReference.h"
#include "ResizeTestUtil.h"

namespace {

using namespace rtest;

// The pixels of a DICOM file as signed 16-bit samples, read with pydicom into a scratch folder.
bool loadPixels(const std::filesystem::path& file, const qnzvtest::TempDir& dir, ref::Image<int16_t>& img) {
  // The script prints shape[1] and then shape[0], that is columns before rows, which is the order
  // sscanf fills w and h. The samples themselves travel through the scratch file as little-endian
  // 16-bit values.
  const std::filesystem::path raw = dir / "pixels.raw";
  const std::string cmd =
      "/usr/bin/python3 -c \"import sys, pydicom, numpy; a = pydicom.dcmread(sys.argv[1]).pixel_array; "
      "open(sys.argv[2], 'wb').write(a.astype('<i2').tobytes()); print(a.shape[1], a.shape[0])\" '" +
      file.string() + "' '" + raw.string() + "'";
  int status = 0;
  const std::string out = qnzvtest::runCommand(cmd, &status);
  if (status != 0 || std::sscanf(out.c_str(), "%d %d", &img.w, &img.h) != 2) return false;
  const std::string bytes = qnzvtest::readFile(raw);
  // Two bytes per sample must account for the whole file before the memcpy. A three-dimensional
  // pixel array normally fails here, because the two printed numbers leave out its last dimension.
  if (bytes.size() != size_t(img.w) * size_t(img.h) * 2) return false;
  img.px.resize(size_t(img.w) * size_t(img.h));
  std::memcpy(img.px.data(), bytes.data(), bytes.size());
  return true;
}

// Shifts first, then adds, then casts: 1000 with shift 3 and add -128 gives 125 - 128 = -3. Values
// outside T wrap in the cast, which does not matter because kernel and reference both start from
// the converted image.
template <class T>
ref::Image<T> convertImage(const ref::Image<int16_t>& s, int32_t shift, int32_t add) {
  ref::Image<T> d{s.w, s.h, {}};
  for (int16_t v : s.px) d.px.push_back(static_cast<T>((int32_t(v) >> shift) + add));
  return d;
}

template <class T>
Array toArray(char letter, const ref::Image<T>& img) {
  Array a = GPtest::make(letter, {img.w, img.h});
  std::copy(img.px.begin(), img.px.end(), a->typedData<T>());
  return a;
}

template <class T>
void checkPlain(const char* name, char letter, const ref::Image<T>& s, int32_t dw, int32_t dh) {
  Array src = toArray(letter, s);
  std::vector<T> nn(size_t(dw) * dh), bl, bli, bc, cs;
  // ref::nearest writes by index and never grows px, so d starts with a copy of the sized buffer.
  ref::Image<T> d{dw, dh, nn};
  ref::nearest(s, d, [](T v) { return v; });
  if constexpr (std::is_integral_v<T>)
    for (int64_t k : ref::bilinearRounded(s, dw, dh)) bl.push_back(static_cast<T>(k));
  else
    for (double v : ref::bilinearFloor(s, dw, dh)) bl.push_back(static_cast<T>(v));
  if constexpr (std::is_integral_v<T> && sizeof(T) <= 2)
    for (int64_t v : ref::quantised(s, dw, dh, 0)) bli.push_back(static_cast<T>(v));
  else
    bli = bl;  // the 32-bit and floating types resize by the bilinear kernels
  // Cubic curves can overshoot the samples they pass through, so the results are clamped to T as
  // well as truncated: for uint8_t, 260.7 becomes 255 and -3.2 becomes 0.
  for (double v : ref::bicubic(s, dw, dh)) bc.push_back(ref::clampStore<T>(v));
  for (double v : ref::spline(s, dw, dh)) cs.push_back(ref::clampStore<T>(v));
  const std::pair<const char*, const std::vector<T>*> methods[] = {
      {"reSizeNN", &d.px}, {"reSizeBL", &bl}, {"reSizeBLI", &bli}, {"reSizeBC", &bc}, {"reSizeCS", &cs}};
  for (const auto& [op, expect] : methods) {
    Array dst = GPtest::make(letter, {dw, dh});
    // A failed ASSERT leaves only this helper; the calling test goes on with its next size or
    // type.
    ASSERT_EQ(run(op, src.get(), dst.get()), 0) << name << " " << op;
    EXPECT_TRUE(elements<T>(dst.get()) == *expect)
        << name << " '" << letter << "' " << op << " to " << dw << "x" << dh;
  }
}

void checkLut(const char* name, const ref::Image<int16_t>& s, int32_t dw, int32_t dh) {
  // A window-like table over the whole 16-bit range; the signed source indexes by its value, clamped.
  Array table = GPtest::make('L', {65536});
  // The product wraps modulo 2^32. Since the multiplier is odd, all 65536 entries differ, so a
  // lookup at a wrong index cannot pass by chance.
  for (int32_t k = 0; k < 65536; ++k) table->dataULong()[k] = uint32_t(k * 2654435761u);
  auto entry = [&](int64_t k) { return table->dataULong()[k < 0 ? 0 : (k > 65535 ? 65535 : k)]; };
  Array src = toArray('s', s);
  std::vector<uint32_t> nn, bl, bli;
  for (int32_t y = 0; y < dh; ++y)
    for (int32_t x = 0; x < dw; ++x)
      nn.push_back(entry(s.at(int32_t(int64_t(x) * s.w / dw), int32_t(int64_t(y) * s.h / dh))));
  // Interpolation works on the source samples and the lookup comes last: halfway between 10 and 20
  // expects table[15], not the mean of table[10] and table[20].
  for (int64_t k : ref::bilinearRounded(s, dw, dh)) bl.push_back(entry(k));
  for (int64_t v : ref::quantised(s, dw, dh, 0)) bli.push_back(entry(v));
  const std::pair<const char*, const std::vector<uint32_t>*> methods[] = {
      {"reSizeLutNN", &nn}, {"reSizeLutBL", &bl}, {"reSizeLutBLI", &bli}};
  for (const auto& [op, expect] : methods) {
    Array dst = GPtest::make('L', {dw, dh});
    ASSERT_EQ(runLut(op, table.get(), src.get(), dst.get()), 0) << name << " " << op;
    EXPECT_TRUE(elements<uint32_t>(dst.get()) == *expect) << name << " " << op << " to " << dw << "x" << dh;
  }
}

class RealImages : public Resize, public ::testing::WithParamInterface<const char*> {};

TEST_P(RealImages, EveryMethodMatchesTheReference) {
  const auto file = qnzvtest::pydicomFile(GetParam());
  QNZV_REQUIRE_TESTDATA(file);
  qnzvtest::TempDir dir;
  ref::Image<int16_t> img;
  ASSERT_TRUE(loadPixels(file, dir, img)) << file;
  ASSERT_GT(img.w, 8);
  // Halving both sides reaches the averaging branch of ref::quantised, and doubling gives a margin
  // of 1. The last two sizes can enlarge one axis while shrinking the other, which takes the
  // interpolating branch.
  const std::pair<int32_t, int32_t> sizes[] = {
      {img.w / 2, img.h / 2}, {img.w * 2, img.h * 2}, {img.w + 13, img.h - 7}, {img.w / 3, img.h * 3 / 2}};
  for (const auto& [dw, dh] : sizes) {
    checkPlain(GetParam(), 's', img, dw, dh);
    checkLut(GetParam(), img, dw, dh);
  }
  // The same pixels as other element types: 8-bit windows and an unsigned 16-bit shift.
  const auto small = sizes[2];
  checkPlain(GetParam(), 'C', convertImage<uint8_t>(img, 3, 0), small.first, small.second);
  checkPlain(GetParam(), 'c', convertImage<int8_t>(img, 3, -128), small.first, small.second);
  // Adding 30000 lifts negative samples into the unsigned range: -2000 becomes 28000, and even
  // 32767 still fits.
  checkPlain(GetParam(), 'S', convertImage<uint16_t>(img, 0, 30000), small.first, small.second);
  checkPlain(GetParam(), 'l', convertImage<int32_t>(img, 0, -1000), small.first, small.second);
  checkPlain(GetParam(), 'f', convertImage<float>(img, 0, 0), small.first, small.second);
}

// Test names may not contain a dot, so only the first two letters are used, giving CT and MR.
// Another file starting with the same two letters would clash.
INSTANTIATE_TEST_SUITE_P(Pydicom, RealImages, ::testing::Values("CT_small.dcm", "MR_small.dcm"),
                         [](const auto& info) { return std::string(info.param).substr(0, 2); });

}  // namespace
