// Helpers of the codec tests: frames and reference pixels of real files, decoding into a fresh buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "IFcodecBuffer.h"
#include "QnzvTest.h"

namespace codectest {

namespace fs = std::filesystem;

// The pixel description and frames of a DICOM file: compressed bytes for an encapsulated file,
// interleaved little-endian pixels for a native one.
struct DicomFrames {
  int rows = 0, cols = 0, samples = 0, bitsAllocated = 0, bitsStored = 0, pixrep = 0, planar = 0;
  int frameCount = 0;
  bool encapsulated = false;
  std::string photometric, ts;
  std::vector<std::string> frames;
  bool ok = false;
};

inline int intOf(const std::map<std::string, std::string>& m, const char* k) {
  auto it = m.find(k);
  return it == m.end() ? 0 : std::atoi(it->second.c_str());
}

inline DicomFrames loadFrames(const fs::path& file) {
  DicomFrames d;
  qnzvtest::TempDir dir;
  auto script = qnzvtest::sourceDir() / "imageio" / "tests" / "dicom_frames.py";
  int status = 0;
  qnzvtest::runCommand("/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' '" +
                           dir.path().string() + "' 2>&1",
                       &status);
  if (status != 0) return d;
  std::map<std::string, std::string> m;
  std::string meta = qnzvtest::readFile(dir / "meta.txt");
  size_t at = 0;
  while (at < meta.size()) {
    size_t nl = meta.find('\n', at);
    std::string line = meta.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    size_t eq = line.find('=');
    if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  d.rows = intOf(m, "rows");
  d.cols = intOf(m, "cols");
  d.samples = intOf(m, "samples");
  d.bitsAllocated = intOf(m, "bitsAllocated");
  d.bitsStored = intOf(m, "bitsStored");
  d.pixrep = intOf(m, "pixrep");
  d.planar = intOf(m, "planar");
  d.frameCount = intOf(m, "frames");
  d.encapsulated = intOf(m, "encapsulated") != 0;
  d.photometric = m["photometric"];
  d.ts = m["ts"];
  for (int i = 0; i < d.frameCount; ++i) {
    auto p = dir / ("f" + std::to_string(i) + ".bin");
    if (!fs::exists(p)) return d;
    d.frames.push_back(qnzvtest::readFile(p));
  }
  d.ok = d.frameCount > 0;
  return d;
}

// Runs a dcmtk tool ("dcmdjpeg", "dcmdrle", "dcmcjpeg +e1", ...) on a file and loads its output.
inline DicomFrames toolOutput(const std::string& tool, const fs::path& file) {
  qnzvtest::TempDir dir;
  auto out = dir / "out.dcm";
  int status = 0;
  qnzvtest::runCommand(tool + " '" + file.string() + "' '" + out.string() + "' 2>&1", &status);
  if (status != 0 || !fs::exists(out)) return DicomFrames();
  return loadFrames(out);
}

inline int photometricCode(const std::string& p) {
  static const char* names[] = {"", "MONOCHROME1", "MONOCHROME2", "PALETTE COLOR", "RGB", "HSV", "ARGB",
                                "CMYK", "YBR_FULL", "YBR_FULL_422", "YBR_PARTIAL_422"};
  for (int i = 1; i <= 10; ++i)
    if (p == names[i]) return i;
  return 0;
}

// A codec buffer whose source describes the file's image and lends the given bytes as memory.
struct Buffer {
  IFcodecBuffer b;
  std::string source;  // keeps the lent bytes alive
  explicit Buffer(const DicomFrames& d, const std::string& bytes) : source(bytes) {
    IFinitCodecBuffer(&b);
    IFcodecImage& s = b.source;
    s.width = d.cols;
    s.height = d.rows;
    s.byteOrder = IF_LITTLE_ENDIAN;
    s.samplesPerPixel = d.samples;
    s.bitsAllocated = d.bitsAllocated;
    s.bitsStored = d.bitsStored;
    s.highBit = d.bitsStored - 1;
    s.pixelRepresentation = d.pixrep;
    s.compression = d.encapsulated ? IF_COMPRESSED : IF_UNCOMPRESSED;
    s.photometric = photometricCode(d.photometric);
    s.planarConfiguration = d.planar;
    IFsetCodecMemory(&s, reinterpret_cast<uint8_t*>(source.data()), static_cast<int64_t>(source.size()), 0);
  }
  ~Buffer() {
    IFresetCodecIO(&b.source);
    IFfreeCodecBuffer(&b);
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // The decoded destination bytes, samples interleaved.
  std::string pixels() const {
    const IFcodecImage& d = b.destination;
    if (!d.data) return {};
    int64_t bytes = d.position > 0 ? d.position : d.size;
    std::string out(reinterpret_cast<const char*>(d.data), static_cast<size_t>(bytes));
    if (d.samplesPerPixel > 1 && d.planarConfiguration == 1) {
      size_t n = static_cast<size_t>(d.width) * d.height;
      size_t sb = static_cast<size_t>((d.bitsAllocated + 7) / 8);
      size_t spp = static_cast<size_t>(d.samplesPerPixel);
      std::string il(out.size(), '\0');
      for (size_t s = 0; s < spp; ++s)
        for (size_t p = 0; p < n; ++p) std::memcpy(&il[(p * spp + s) * sb], &out[(s * n + p) * sb], sb);
      out.swap(il);
    }
    return out;
  }
};

// Largest absolute difference between two sample arrays of the same layout (1 or 2 bytes per sample,
// 4 for 32-bit); -1 when the sizes differ.
inline int64_t maxDifference(const std::string& a, const std::string& b, int bytesPerSample) {
  if (a.size() != b.size()) return -1;
  int64_t worst = 0;
  for (size_t i = 0; i + bytesPerSample <= a.size(); i += bytesPerSample) {
    uint32_t x = 0, y = 0;
    std::memcpy(&x, a.data() + i, bytesPerSample);
    std::memcpy(&y, b.data() + i, bytesPerSample);
    int64_t d = static_cast<int64_t>(x) - static_cast<int64_t>(y);
    if (d < 0) d = -d;
    if (d > worst) worst = d;
  }
  return worst;
}

// Sample bytes of a description.
inline int sampleBytes(int bitsAllocated) { return bitsAllocated <= 8 ? 1 : bitsAllocated <= 16 ? 2 : 4; }

// Pixel values of a 16-bit frame are compared as unsigned words; a signed image's differences of a few
// levels around zero show as 65535-ish, so these helpers compare sign-aware when asked.
inline int64_t maxDifferenceSigned16(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return -1;
  int64_t worst = 0;
  for (size_t i = 0; i + 2 <= a.size(); i += 2) {
    int16_t x, y;
    std::memcpy(&x, a.data() + i, 2);
    std::memcpy(&y, b.data() + i, 2);
    int64_t d = static_cast<int64_t>(x) - y;
    if (d < 0) d = -d;
    if (d > worst) worst = d;
  }
  return worst;
}

}  // namespace codectest
