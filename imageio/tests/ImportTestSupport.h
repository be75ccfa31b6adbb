// Helpers of the import tests: decoding a file into records and reading its frames, image records
// built by hand over raw pixel files, and the reference tools' outputs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DCODdecoder.h"
#include "IFcodecCallbacks.h"
#include "IFimageInfo.h"
#include "OB.h"
#include "QnzvTest.h"

namespace imptest {

// A decoded file and its import record.
struct Imported {
  DCODconfig* config = nullptr;
  // The decoder's top object, taken as an image by image(); null when decoding failed.
  void* top = nullptr;
  IMAGEINFO* info = nullptr;
  int status = 0;
  std::string path;

  // The codecs are started before the import record is made. A failure here is only recorded, as
  // gtest's ASSERT macros cannot be used in a constructor, and info stays null when nothing was
  // decoded; tests therefore check info before they use it.
  explicit Imported(const std::string& file) : path(file) {
    IFstartCodecs();
    EXPECT_EQ(DCODnewConfig(&config, DCOD_CFG_PATH, file.c_str(), 0), 0);
    EXPECT_EQ(DCODdecodeFile(config, nullptr, &top), 0) << file;
    if (top) info = IFInitIMAGEINFO(image(), file.c_str(), &status);
  }
  ~Imported() {
    // The import record goes first, while the image it was made from still exists. The objects are
    // then released from the patient down, which is reached through the image, so this line
    // depends on the links up to the patient being complete.
    IFfreeIMAGEINFO(info);
    if (top) OBobjectFree(image()->series->study->patient);
    DCODdeleteConfig(&config);
  }
  // A copy would release the same record, objects and configuration a second time.
  Imported(const Imported&) = delete;
  Imported& operator=(const Imported&) = delete;
  _imageOB* image() const { return static_cast<_imageOB*>(top); }

  // With a result pointer the caller judges the code itself; without one, anything but 0 fails the
  // test. Without a record the buffer is empty and the code is -1. The fill 0xCD makes bytes that
  // were never written stand out.
  std::vector<uint8_t> frame(int n, int* result = nullptr) {
    std::vector<uint8_t> buf(info ? static_cast<size_t>(IFdeliveredFrameSize(info)) : 0, 0xCD);
    int r = info ? IFreadMultiFrames(info, n, buf.data(), 0) : -1;
    if (result) *result = r;
    else EXPECT_EQ(r, 0) << path << " frame " << n;
    return buf;
  }
};

// An image record over a file of raw pixels, with its import information and parents.
struct RawImage {
  // The five objects are created apart and joined in the constructor. The destructor frees only
  // the patient, so the links are what ties the others to its release.
  _patientOB* patient = DBcreatePatient();
  _studyOB* study = DBcreateStudy();
  _seriesOB* series = DBcreateSeries();
  _imageOB* image = DBcreateImage();
  _importInfoOB* importInfo = DBcreateImportInfo();

  // The defaults describe a single unsigned, interleaved frame at the start of a little-endian
  // file.
  RawImage(int rows, int columns, int bits, int stored, int high, int samples, const char* photometric,
           int frames = 1, int pixelRepresentation = 0, int planar = 0, int offset = 0, int length = 1 << 20,
           const char* syntax = "1.2.840.10008.1.2.1", const char* byteOrder = "LITTLE_ENDIAN") {
    IFstartCodecs();
    EXPECT_EQ(OBcreateLink(2, patient, study), 0);
    EXPECT_EQ(OBcreateLink(3, study, series), 0);
    EXPECT_EQ(OBcreateLink(5, series, image), 0);
    EXPECT_EQ(OBcreateLink(14, importInfo, image), 0);
    // The list is variadic: tag and value in turn, ended by 0. The compiler does not check the
    // values, so each must have the type its tag expects, and the closing 0 must not be lost.
    OBimportInfoVaSet(importInfo, 0x13000, "DICOM", 0x13001, byteOrder, 0x13003, syntax, 0);
    OBimageVaSet(image, 0xE02E, rows, 0xE02F, columns, 0xB008, bits, 0xE030, stored, 0xE036, high, 0xE02C, samples,
                 0xE02D, photometric, 0xE02A, frames, 0xB00B, pixelRepresentation, 0xE031, planar, 0x1806, offset,
                 0x1807, length, 0);
  }
  ~RawImage() { OBobjectFree(patient); }
  RawImage(const RawImage&) = delete;
  RawImage& operator=(const RawImage&) = delete;
};

inline std::string fixtureScript() {
  return (qnzvtest::sourceDir() / "dicom/decoder/tests/decoder_fixtures.py").string();
}

// Paths and extra arguments are quoted so that blanks survive the shell; the kind is not, so it
// has to be a single word. True means that the script ended with status 0.
inline bool makeFixture(const std::string& kind, const std::string& out, const std::vector<std::string>& args = {}) {
  std::string cmd = "/usr/bin/python3 '" + fixtureScript() + "' " + kind + " '" + out + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  int status = 0;
  qnzvtest::runCommand(cmd + " 2>&1", &status);
  return status == 0;
}

// The RGB samples of a binary PPM (P6, maxval 255) written by dcm2pnm; empty when unreadable.
inline std::vector<uint8_t> readPpm(const std::string& path, int* width, int* height) {
  std::string s = qnzvtest::readFile(path);
  // This early return leaves width and height untouched; the later one, for a wrong maxval or too
  // few bytes, has already set them.
  if (s.size() < 3 || s[0] != 'P' || s[1] != '6') return {};
  size_t pos = 2;
  int values[3];
  // Reads width, height and maxval in that order. Comment lines are not skipped: at a '#' both
  // loops stop, the values stay 0, and the maxval check then gives an empty result.
  for (int& v : values) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\n' || s[pos] == '\r' || s[pos] == '\t')) ++pos;
    v = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') v = v * 10 + (s[pos++] - '0');
  }
  // Exactly one whitespace byte ends the header. Skipping more could swallow pixels, since a
  // sample may have the value of a blank or a newline.
  ++pos;
  *width = values[0];
  *height = values[1];
  size_t n = static_cast<size_t>(values[0]) * values[1] * 3;
  if (values[2] != 255 || s.size() < pos + n) return {};
  return std::vector<uint8_t>(s.begin() + static_cast<long>(pos), s.begin() + static_cast<long>(pos + n));
}

// B, G, R, 0 pixels from R, G, B samples.
inline std::vector<uint8_t> toBgr0(const std::vector<uint8_t>& rgb) {
  // Every three samples become four bytes: 10, 20, 30 turns into 30, 20, 10, 0. Samples left over
  // from an incomplete pixel are dropped.
  std::vector<uint8_t> out(rgb.size() / 3 * 4);
  for (size_t i = 0; i < rgb.size() / 3; ++i) {
    out[4 * i] = rgb[3 * i + 2];
    out[4 * i + 1] = rgb[3 * i + 1];
    out[4 * i + 2] = rgb[3 * i];
    out[4 * i + 3] = 0;
  }
  return out;
}

inline int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Two bytes differ by 255 at most, so this value exceeds any real difference and a size mismatch
  // fails whatever tolerance is sensible.
  if (a.size() != b.size()) return 1 << 20;
  int m = 0;
  for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
  return m;
}

}  // namespace imptest
