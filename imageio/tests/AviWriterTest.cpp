// AVI movies: the RIFF layout read back by our own parser and by ffprobe/ffmpeg, in every frame format,
// and the frames the writer refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "IFavi.h"
#include "IFjpegDriver.h"
#include "QnzvTest.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Stores the low 16 bits, low byte first, and drops the rest: 24 becomes 18 00 in hex.
void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// Low byte first. A negative height arrives here as its two's complement, so -14 is stored as F2
// FF FF FF.
void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The caller keeps at + 4 within the vector. The top byte is widened to uint32_t before its shift
// because a byte promotes to int, where a shift by 24 could reach the sign bit.
uint32_t get32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t get16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
// The four bytes are kept as they are, zeros included, so a code of four zero bytes is a string of
// length four and not an empty one.
std::string fourcc(const Bytes& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// A smooth colour of frame f at (x, y): JPEG keeps it well.
void colourAt(int f, int x, int y, uint8_t rgb[3]) {
  // For the 22 by 14 frames no sample wraps: red ends at 30 + 126 + 40 = 196, green at 135 and
  // blue at 175. A wrap would make a hard edge that JPEG could not hold within the tolerance.
  rgb[0] = static_cast<uint8_t>(30 + 6 * x + 20 * f);
  rgb[1] = static_cast<uint8_t>(200 - 5 * y);
  rgb[2] = static_cast<uint8_t>(60 + 3 * x + 4 * y);
}

// The palette of the 8-bit frames: entry i is the colour of index i.
void paletteColour(int i, uint8_t rgb[3]) {
  // Red equals the index, so no two entries are the same colour and a wrong index shows up in the
  // comparison.
  rgb[0] = static_cast<uint8_t>(i);
  rgb[1] = static_cast<uint8_t>(128 + i / 2);
  rgb[2] = static_cast<uint8_t>(255 - i);
}
// The mask keeps the index inside the table. In the 22 by 14 movie the largest value is 168 + 52 +
// 20 = 240, so nothing wraps and neighbouring pixels stay close in colour.
int indexAt(int f, int x, int y) { return (8 * x + 4 * y + 10 * f) & 0xFF; }

// The same picture twice: dib is what the writer is given, rgb is what a decoder must give back.
struct Frame {
  Bytes dib;  // packed: header, table, rows
  Bytes rgb;  // the picture, top row first
};

// topDown changes the sign of the height and the order of the stored rows, but not rgb, so both
// orientations are compared with the same picture. tableTint alters only the table in dib and is
// not reflected in rgb.
Frame makeFrame(int w, int h, int bits, int f, bool topDown = false, uint8_t tableTint = 0) {
  Frame fr;
  // Rows are rounded up to whole 32-bit units: 22 pixels of 24 bits are 528 bits, (528 + 31) / 32
  // = 17 units, so 68 bytes.
  size_t stride = ((static_cast<size_t>(bits) * w + 31) / 32) * 4;
  put32(fr.dib, 40);
  put32(fr.dib, static_cast<uint32_t>(w));
  put32(fr.dib, static_cast<uint32_t>(topDown ? -h : h));
  put16(fr.dib, 1);
  put16(fr.dib, static_cast<uint32_t>(bits));
  put32(fr.dib, 0);
  put32(fr.dib, static_cast<uint32_t>(stride * h));
  put32(fr.dib, 0);
  put32(fr.dib, 0);
  put32(fr.dib, bits == 8 ? 256 : 0);
  put32(fr.dib, 0);
  if (bits == 8)
    for (int i = 0; i < 256; ++i) {
      uint8_t c[3];
      paletteColour(i, c);
      // Table entries are stored B, G, R, 0. The XOR therefore lands on red, and any tint but 0
      // makes every entry differ.
      fr.dib.insert(fr.dib.end(), {c[2], c[1], static_cast<uint8_t>(c[0] ^ tableTint), 0});
    }
  size_t rows = fr.dib.size();
  fr.dib.resize(rows + stride * h, 0xEE);  // pads are never looked at
  fr.rgb.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    // y counts from the top of the picture. In a bottom-up frame of 14 rows, y = 0 goes into
    // stored row 13.
    uint8_t* row = fr.dib.data() + rows + stride * static_cast<size_t>(topDown ? y : h - 1 - y);
    for (int x = 0; x < w; ++x) {
      uint8_t c[3];
      if (bits == 8) {
        int k = indexAt(f, x, y);
        row[x] = static_cast<uint8_t>(k);
        paletteColour(k, c);
      } else {
        colourAt(f, x, y, c);
        size_t p = static_cast<size_t>(bits / 8) * x;
        row[p] = c[2];
        row[p + 1] = c[1];
        row[p + 2] = c[0];
        // The fourth byte gets a visible value, so a writer that let it slip into the 24-bit rows
        // would spoil the exact comparison.
        if (bits == 32) row[p + 3] = 0x55;
      }
      // rgb is filled from the same c as the row, but in R, G, B order, top row first and without
      // padding.
      std::memcpy(&fr.rgb[(static_cast<size_t>(y) * w + x) * 3], c, 3);
    }
  }
  return fr;
}

// data holds the payload without the 8-byte chunk header and without the pad byte. at points to
// the id, because that is the position the index entries are compared with.
struct Chunk {
  std::string id;
  size_t at;  // offset of the chunk id in the file
  Bytes data;
};

// What our own reading of the RIFF structure finds; every size is checked against the file.
struct Movie {
  // Set only at the very end of parse, so after an early return the other fields may be partly
  // filled and should not be relied on.
  bool ok = false;
  std::string error;
  uint32_t avihFrames = 0, avihStreams = 0, avihWidth = 0, avihHeight = 0, microSeconds = 0, flags = 0;
  std::string type, handler;
  uint32_t scale = 0, rate = 0, length = 0;
  Bytes format;       // strf
  size_t moviAt = 0;  // offset of the 'movi' type
  std::vector<Chunk> chunks;
  // A flat list with four values for each entry: the offset of frame f is at 4 * f + 2.
  std::vector<uint32_t> index;  // idx1: id, flags, offset, size for each entry
};

// Walks three levels: chunks of the file, chunks inside a LIST, and chunks inside a nested LIST.
// Each size is checked against its container before the payload is used, and the first misfit ends
// the walk with its reason in error.
Movie parse(const Bytes& f) {
  Movie m;
  // Captures m by reference and returns a copy of it, with ok still false.
  auto bad = [&](const std::string& why) {
    m.error = why;
    return m;
  };
  // The length test comes first, because the two fourcc calls read up to byte 12.
  if (f.size() < 12 || fourcc(f, 0) != "RIFF" || fourcc(f, 8) != "AVI ") return bad("no RIFF AVI");
  // The RIFF size counts what follows the id and the size field, hence the 8 bytes less.
  if (get32(f, 4) != f.size() - 8) return bad("RIFF size is not the file's");
  size_t at = 12;
  while (at + 8 <= f.size()) {
    std::string id = fourcc(f, at);
    size_t size = get32(f, at + 4);
    if (at + 8 + size > f.size()) return bad("chunk " + id + " runs past the file");
    if (id == "LIST") {
      std::string type = fourcc(f, at + 8);
      size_t end = at + 8 + size;
      // The children start after the list's id, size and type, 12 bytes in all.
      size_t in = at + 12;
      // Index offsets are counted from the type and not from the LIST id, so the first chunk in
      // the list has offset 4.
      if (type == "movi") m.moviAt = at + 8;
      while (in + 8 <= end) {
        std::string cid = fourcc(f, in);
        size_t csize = get32(f, in + 4);
        if (in + 8 + csize > end) return bad("chunk " + cid + " runs past its list");
        // Any nested list is read as a stream list. Frames inside a list nested in movi would not
        // reach chunks.
        if (cid == "LIST") {  // strl: one level further
          size_t send = in + 8 + csize;
          size_t s = in + 12;
          while (s + 8 <= send) {
            std::string sid = fourcc(f, s);
            size_t ssize = get32(f, s + 4);
            if (s + 8 + ssize > send) return bad("chunk " + sid + " runs past strl");
            if (sid == "strh") {
              m.type = fourcc(f, s + 8);
              m.handler = fourcc(f, s + 12);
              // Offsets are written as 8 for the chunk header plus the position in the stream
              // header: scale at 20, rate at 24, length at 32.
              m.scale = get32(f, s + 8 + 20);
              m.rate = get32(f, s + 8 + 24);
              m.length = get32(f, s + 8 + 32);
            } else if (sid == "strf") {
              m.format.assign(f.begin() + s + 8, f.begin() + s + 8 + ssize);
            }
            // Chunks start on even offsets, and the pad byte is not part of the stored size: a
            // payload of 5 bytes advances by 8 + 6 = 14.
            s += 8 + ((ssize + 1) & ~size_t{1});
          }
        } else if (cid == "avih") {
          m.microSeconds = get32(f, in + 8);
          m.flags = get32(f, in + 8 + 12);
          m.avihFrames = get32(f, in + 8 + 16);
          m.avihStreams = get32(f, in + 8 + 24);
          m.avihWidth = get32(f, in + 8 + 32);
          m.avihHeight = get32(f, in + 8 + 36);
        } else if (type == "movi") {
          // Every chunk directly in movi that is neither a LIST nor avih is taken, whatever its
          // id, so the test's count of chunks also shows that nothing else lies between the
          // frames.
          m.chunks.push_back(Chunk{cid, in, Bytes(f.begin() + in + 8, f.begin() + in + 8 + csize)});
        }
        in += 8 + ((csize + 1) & ~size_t{1});
      }
    } else if (id == "idx1") {
      // An entry has 16 bytes, and a shorter remainder is ignored. Three frames give 48 bytes and
      // 12 values.
      for (size_t e = at + 8; e + 16 <= at + 8 + size; e += 16)
        for (int k = 0; k < 4; ++k) m.index.push_back(get32(f, e + 4 * k));
    }
    at += 8 + ((size + 1) & ~size_t{1});
  }
  // Catches both a tail of one to seven bytes, too short for a chunk header, and a missing last
  // pad byte, which leaves at one past the end.
  if (at != f.size()) return bad("trailing bytes");
  m.ok = true;
  return m;
}

// Converts to unsigned bytes, since get16 and get32 would combine negative values wrongly if char
// were signed.
Bytes readBytes(const fs::path& p) {
  std::string s = qnzvtest::readFile(p);
  return Bytes(s.begin(), s.end());
}

bool hasTool(const char* name) { return qnzvtest::haveTool(name); }

// bits and storedBits differ where the writer has to convert: 32-bit frames lose their fourth
// byte, and 8-bit frames become 24-bit colour before JPEG.
struct FormatCase {
  const char* name;
  int bits;  // of the frames given
  int compressor;
  int storedBits;
  const char* chunkId;
  const char* codec;  // ffprobe's name
  int tolerance;      // per sample, after decoding
};

TEST(AviWriter, ThreeFramesAtTenPerSecondInEveryFormat) {
  // Uncompressed frames must come back exactly. JPEG is lossy, so its samples may be off by up to
  // 24 of 255.
  const FormatCase cases[] = {
      {"8-bit with its table", 8, WAVI_UNCOMPRESSED, 8, "00db", "rawvideo", 0},
      {"24-bit", 24, WAVI_UNCOMPRESSED, 24, "00db", "rawvideo", 0},
      {"32-bit stored as 24", 32, WAVI_UNCOMPRESSED, 24, "00db", "rawvideo", 0},
      {"Motion JPEG", 24, WAVI_MOTION_JPEG, 24, "00dc", "mjpeg", 24},
      {"Motion JPEG of 8-bit frames", 8, WAVI_MOTION_JPEG, 24, "00dc", "mjpeg", 24},
  };
  const int w = 22, h = 14;  // rows of 22 and 66 bytes: both padded
  const bool probe = hasTool("ffprobe") && hasTool("ffmpeg");
  if (!probe) std::cerr << "ffprobe/ffmpeg not installed: only the RIFF structure is checked\n";
  qnzvtest::TempDir dir;
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = dir / "movie.avi";
    // The cases share one folder and one name. Without this, the movie of the previous case would
    // fail the check that no file exists before close.
    fs::remove(file);
    std::vector<Frame> frames;
    for (int f = 0; f < 3; ++f) frames.push_back(makeFrame(w, h, c.bits, f, f == 1));  // one top-down frame
    {
      WAVIfile avi;
      WAVIoptions options;
      options.compressor = c.compressor;
      options.quality = 90;
      // With -1 for both sizes the first frame sets the size of the movie. The writer's calls
      // return 1 for success, while the JPEG decoder further down returns 0.
      ASSERT_EQ(avi.open(file.c_str(), 10, -1, -1, options), 1);
      for (const Frame& fr : frames)
        ASSERT_EQ(avi.addPackedFrame(fr.dib.data(), fr.dib.size()), 1) << avi.lastError();
      EXPECT_FALSE(fs::exists(file)) << "the movie appears only when it is complete";
      EXPECT_EQ(avi.frameCount(), 3);
      ASSERT_EQ(avi.close(), 1);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file left";

    Movie m = parse(readBytes(file));
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.avihFrames, 3u);
    EXPECT_EQ(m.avihStreams, 1u);
    // One second is 1000000 microseconds, divided by 10 frames.
    EXPECT_EQ(m.microSeconds, 100000u);
    EXPECT_EQ(m.flags & 0x10u, 0x10u) << "has an index";
    EXPECT_EQ(m.avihWidth, static_cast<uint32_t>(w));
    EXPECT_EQ(m.avihHeight, static_cast<uint32_t>(h));
    EXPECT_EQ(m.type, "vids");
    // The expected handler is built with an explicit length, because a literal would end at its
    // first zero byte.
    EXPECT_EQ(m.handler, c.compressor == WAVI_MOTION_JPEG ? std::string("MJPG") : std::string(4, '\0'));
    EXPECT_EQ(m.scale, 1u);
    EXPECT_EQ(m.rate, 10u);
    EXPECT_EQ(m.length, 3u) << "frames at 0, 1, 2";
    ASSERT_GE(m.format.size(), 40u);
    EXPECT_EQ(get32(m.format, 4), static_cast<uint32_t>(w));
    // The height stays positive although frame 1 was given top-down, so that frame's rows have to
    // be turned over on the way in.
    EXPECT_EQ(get32(m.format, 8), static_cast<uint32_t>(h)) << "stored bottom-up";
    EXPECT_EQ(get16(m.format, 14), c.storedBits);
    // A table of 256 entries of 4 bytes follows the 40-byte header, 1064 bytes together.
    EXPECT_EQ(m.format.size(), c.storedBits == 8 ? 40u + 1024 : 40u);
    if (c.compressor == WAVI_MOTION_JPEG) {
      EXPECT_EQ(fourcc(m.format, 16), "MJPG");
    }
    ASSERT_EQ(m.chunks.size(), 3u);
    // An assertion rather than an expectation, because the loop below indexes up to entry 4 * 2 +
    // 3 = 11.
    ASSERT_EQ(m.index.size(), 12u);
    for (int f = 0; f < 3; ++f) {
      const Chunk& ch = m.chunks[f];
      EXPECT_EQ(ch.id, c.chunkId);
      uint32_t id;
      // Copies the four characters into an integer, which equals what get32 reads from the file on
      // a little-endian machine.
      std::memcpy(&id, c.chunkId, 4);
      EXPECT_EQ(m.index[4 * f], id);
      EXPECT_EQ(m.index[4 * f + 1], 0x10u) << "key frame";
      // In the 8-bit movie a frame has 24 * 14 = 336 bytes, so the offsets run 4, then 4 + 8 + 336
      // = 348.
      EXPECT_EQ(m.index[4 * f + 2], ch.at - m.moviAt) << "offsets count from the movi type";
      EXPECT_EQ(m.index[4 * f + 3], ch.data.size());
      if (c.compressor == WAVI_UNCOMPRESSED) {
        // Uses the stored depth and not the given one: a 32-bit frame is expected as 68 * 14 = 952
        // bytes.
        size_t stride = ((static_cast<size_t>(c.storedBits) * w + 31) / 32) * 4;
        EXPECT_EQ(ch.data.size(), stride * h);
      } else {
        // Every Motion JPEG frame decodes with our own decoder.
        IFcodecBuffer b;
        IFinitCodecBuffer(&b);
        IFsetCodecMemory(&b.source, const_cast<uint8_t*>(ch.data.data()),
                         static_cast<int64_t>(ch.data.size()), 0);
        ASSERT_EQ(IFdecodeJpeg8(&b), 0);
        EXPECT_EQ(b.destination.width, w);
        EXPECT_EQ(b.destination.height, h);
        // Must hold before the loop, which reads 22 * 14 * 3 = 924 samples from the decoded data.
        ASSERT_EQ(b.destination.samplesPerPixel, 3);
        int worst = 0;
        for (size_t i = 0; i < frames[f].rgb.size(); ++i)
          worst = std::max(worst, std::abs(b.destination.data[i] - frames[f].rgb[i]));
        EXPECT_LE(worst, c.tolerance) << "frame " << f;
        IFresetCodecIO(&b.source);
        IFfreeCodecBuffer(&b);
      }
    }

    if (!probe) continue;
    int status = 0;
    std::string out = qnzvtest::runCommand(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,nb_read_frames,duration -of default=noprint_wrappers=1 " +
            file.string(),
        &status);
    ASSERT_EQ(status, 0) << out;
    std::map<std::string, std::string> info;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      size_t eq = line.find('=');
      if (eq != std::string::npos) info[line.substr(0, eq)] = line.substr(eq + 1);
    }
    EXPECT_EQ(info["codec_name"], c.codec) << out;
    EXPECT_EQ(info["width"], std::to_string(w));
    EXPECT_EQ(info["height"], std::to_string(h));
    EXPECT_EQ(info["nb_read_frames"], "3") << out;
    // Three frames at ten a second last 0.3 s. A missing key yields an empty string here, which
    // fails the comparison instead of throwing.
    EXPECT_EQ(info["duration"].substr(0, 5), "0.300") << out;

    // Error messages are discarded so that only pixels can land in raw, whose length is checked
    // next.
    std::string raw = qnzvtest::runCommand(
        "ffmpeg -v error -i " + file.string() + " -f rawvideo -pix_fmt rgb24 - 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(raw.size(), 3u * w * h * 3);
    for (int f = 0; f < 3; ++f) {
      int worst = 0;
      // Frame f starts at f * 924 in the stream. The cast makes samples above 127 positive where
      // char is signed.
      for (size_t i = 0; i < frames[f].rgb.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<uint8_t>(raw[f * w * h * 3 + i]) - frames[f].rgb[i]));
      EXPECT_LE(worst, c.tolerance) << "ffmpeg's frame " << f;
    }
  }
}

// The refusals sit between two accepted frames of one open movie, which shows that a refused frame
// neither ends the movie nor leaves a trace in it.
TEST(AviWriter, FramesOfAnotherSizeOrFormatAreRefused) {
  qnzvtest::TempDir dir;
  fs::path file = dir / "sizes.avi";
  WAVIfile avi;
  ASSERT_EQ(avi.open(file.c_str(), 10, -1, -1), 1);
  Frame first = makeFrame(8, 4, 8, 0);
  ASSERT_EQ(avi.addPackedFrame(first.dib.data(), first.dib.size()), 1);
  Frame wider = makeFrame(12, 4, 8, 1);
  EXPECT_EQ(avi.addPackedFrame(wider.dib.data(), wider.dib.size()), 0);
  EXPECT_EQ(avi.lastError(), WAVI_ERROR_SIZE);
  Frame deeper = makeFrame(8, 4, 24, 1);
  EXPECT_EQ(avi.addPackedFrame(deeper.dib.data(), deeper.dib.size()), 0);
  EXPECT_EQ(avi.lastError(), WAVI_ERROR_FORMAT);
  // Same size and depth as the first frame, but every red entry differs. The movie has one table,
  // in its stream format, so a frame with another one cannot be shown correctly.
  Frame otherTable = makeFrame(8, 4, 8, 1, false, 0x40);
  EXPECT_EQ(avi.addPackedFrame(otherTable.dib.data(), otherTable.dib.size()), 0);
  EXPECT_EQ(avi.lastError(), WAVI_ERROR_FORMAT);
  Frame second = makeFrame(8, 4, 8, 1, true);  // top-down is the same size
  EXPECT_EQ(avi.addPackedFrame(second.dib.data(), second.dib.size()), 1);
  EXPECT_EQ(avi.close(), 1);
  Movie m = parse(readBytes(file));
  ASSERT_TRUE(m.ok) << m.error;
  // Five frames were offered, and only the first and the last are in the file.
  EXPECT_EQ(m.chunks.size(), 2u);
  EXPECT_EQ(m.length, 2u);

  // A size given to open binds the first frame too.
  fs::path other = dir / "other.avi";
  // The same object is opened again after close. The frame is 8 by 4, so only the height disagrees
  // with the size given.
  ASSERT_EQ(avi.open(other.c_str(), 10, 8, 5), 1);
  EXPECT_EQ(avi.addPackedFrame(first.dib.data(), first.dib.size()), 0);
  EXPECT_EQ(avi.lastError(), WAVI_ERROR_SIZE);
  EXPECT_EQ(avi.close(), 0);
  EXPECT_FALSE(fs::exists(other));
}

// The limit is not a written-out number: a two-frame movie is made first and its size becomes the
// limit, so the test holds whatever the headers take up.
TEST(AviWriter, TheFileStaysUnderTheSizeLimit) {
  qnzvtest::TempDir dir;
  Frame fr = makeFrame(16, 16, 24, 0);
  fs::path two = dir / "two.avi";
  {
    WAVIfile avi;
    ASSERT_EQ(avi.open(two.c_str(), 5, -1, -1), 1);
    ASSERT_EQ(avi.addPackedFrame(fr.dib.data(), fr.dib.size()), 1);
    ASSERT_EQ(avi.addPackedFrame(fr.dib.data(), fr.dib.size()), 1);
  }  // the destructor completes the movie
  // Must come after the block above, since the movie is not there under its name until its writer
  // has finished it.
  const int64_t limit = static_cast<int64_t>(fs::file_size(two));
  fs::path capped = dir / "capped.avi";
  WAVIfile avi;
  avi.setSizeLimit(limit);
  ASSERT_EQ(avi.open(capped.c_str(), 5, -1, -1), 1);
  EXPECT_EQ(avi.addPackedFrame(fr.dib.data(), fr.dib.size()), 1);
  EXPECT_EQ(avi.addPackedFrame(fr.dib.data(), fr.dib.size()), 1) << "exactly at the limit";
  // A third frame needs 768 bytes of rows, an 8-byte chunk header and a 16-byte index entry, and
  // there is not one byte left.
  EXPECT_EQ(avi.addPackedFrame(fr.dib.data(), fr.dib.size()), 0);
  EXPECT_EQ(avi.lastError(), WAVI_ERROR_LIMIT);
  ASSERT_EQ(avi.close(), 1);
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(capped)), limit);
  EXPECT_TRUE(parse(readBytes(capped)).ok);

  WAVIfile tiny;
  // One frame alone has 768 bytes of rows, so even the first is refused, and close has no movie to
  // complete.
  tiny.setSizeLimit(200);
  ASSERT_EQ(tiny.open((dir / "tiny.avi").c_str(), 5, -1, -1), 1);
  EXPECT_EQ(tiny.addPackedFrame(fr.dib.data(), fr.dib.size()), 0);
  EXPECT_EQ(tiny.lastError(), WAVI_ERROR_LIMIT);
  EXPECT_EQ(tiny.close(), 0);
  EXPECT_FALSE(fs::exists(dir / "tiny.avi"));
}

TEST(AviWriter, BadArgumentsAndFailuresLeaveNoFile) {
  qnzvtest::TempDir dir;
  Frame fr = makeFrame(8, 4, 24, 0);
  WAVIfile avi;
  EXPECT_EQ(avi.addPackedFrame(fr.dib.data(), fr.dib.size()), 0);
  EXPECT_EQ(avi.lastError(), WAVI_ERROR_STATE);
  EXPECT_EQ(avi.open((dir / "a.avi").c_str(), 0, -1, -1), 0);
  EXPECT_EQ(avi.open("", 10, -1, -1), 0);
  WAVIoptions badQuality;
  // The quality is tested with Motion JPEG selected, the format for which the other test sets one.
  badQuality.compressor = WAVI_MOTION_JPEG;
  badQuality.quality = 0;
  EXPECT_EQ(avi.open((dir / "a.avi").c_str(), 10, -1, -1, badQuality), 0);
  EXPECT_EQ(avi.lastError(), WAVI_ERROR_ARGUMENT);

  // Opens the same object after three failed attempts, so a failed open must leave it usable.
  ASSERT_EQ(avi.open((dir / "a.avi").c_str(), 10, -1, -1), 1);
  Bytes bad = fr.dib;
  // Byte 14 is the low byte of the bit count, after the header size, width, height and planes (4 +
  // 4 + 4 + 2).
  bad[14] = 16;  // 16-bit frames are not taken
  EXPECT_EQ(avi.addPackedFrame(bad.data(), bad.size()), 0);
  bad = fr.dib;
  bad[16] = 1;  // compressed frames neither
  EXPECT_EQ(avi.addPackedFrame(bad.data(), bad.size()), 0);
  // Rows of 24 bytes have no padding here, so the missing byte of the 136 belongs to a pixel.
  EXPECT_EQ(avi.addPackedFrame(fr.dib.data(), fr.dib.size() - 1), 0) << "rows cut short";
  EXPECT_EQ(avi.addFrame(fr.dib.data(), 40, nullptr, 0), 0);
  EXPECT_EQ(avi.lastError(), WAVI_ERROR_ARGUMENT);
  EXPECT_EQ(avi.close(), 0) << "no frame, no movie";
  EXPECT_FALSE(fs::exists(dir / "a.avi"));

  // A folder that does not exist: the first frame fails and nothing is created.
  ASSERT_EQ(avi.open((dir / "none" / "b.avi").c_str(), 10, -1, -1), 1);
  EXPECT_EQ(avi.addPackedFrame(fr.dib.data(), fr.dib.size()), 0);
  EXPECT_EQ(avi.lastError(), WAVI_ERROR_FILE);
  EXPECT_EQ(avi.close(), 0);
  // An empty folder rules out leftovers of all the attempts above, temporary files included.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 0);

  // An older movie under the name is replaced only by the complete new one.
  fs::path keep = dir / "keep.avi";
  qnzvtest::writeFile(keep, "old movie");
  ASSERT_EQ(avi.open(keep.c_str(), 10, -1, -1), 1);
  ASSERT_EQ(avi.addPackedFrame(fr.dib.data(), fr.dib.size()), 1);
  // Read while the new movie is still open and already holds a frame.
  EXPECT_EQ(qnzvtest::readFile(keep), "old movie");
  ASSERT_EQ(avi.close(), 1);
  EXPECT_TRUE(parse(readBytes(keep)).ok);
}

}  // namespace
