#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "DCODdecoder.h"
#include "DCdataset.h"
#include "IFimageInfo.h"
#include "OB.h"
#include "ProbeInternal.h"
#include "SYfile.h"

namespace probe {

namespace {

// The records the decoder made for one file, released with the whole family.
class Decoded {
 public:
  ~Decoded() {
    if (info_) IFfreeIMAGEINFO(info_);
    if (top_) OBobjectFree(familyOwner(top_));
    if (config_) DCODdeleteConfig(&config_);
    if (header_) DCODdeleteHeader(&header_);
  }

  // The patient owns the chain down to the record the decoder answered; a record without a family
  // goes alone.
  static OBheader* familyOwner(OBheader* top) {
    _studyOB* study = nullptr;
    if (OBisImageType(top->type)) {
      auto* im = reinterpret_cast<_imageOB*>(top);
      if (!im->series) return top;
      study = im->series->study;
      if (!study) return &im->series->header;
    } else if (top->type == OB_TYPE_TEXT) {
      study = reinterpret_cast<_textOB*>(top)->study;
    } else if (top->type == OB_TYPE_DATALIST) {
      study = reinterpret_cast<_datalistOB*>(top)->study;
    }
    if (!study) return top;
    return study->patient ? &study->patient->header : &study->header;
  }

  bool decode(const char* path, Failure& failure) {
    path_ = path ? path : "";
    struct stat st;
    if (!path || ::stat(path, &st) != 0)
      return fail(failure, DC_CANNOT_OPEN, "cannot open " + path_ + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(failure, DC_CANNOT_OPEN, "cannot open " + path_ + ": not a regular file");
    if (DCODnewConfig(&config_, DCOD_CFG_PATH, path, 0) != 0 || !config_ || DCODnewHeader(&header_, 0) != 0 || !header_)
      return fail(failure, DC_NO_MEMORY, "cannot decode " + path_ + ": out of memory");
    void* top = nullptr;
    int s = DCODdecodeFile(config_, header_, &top);
    // On failure the decoder has freed what it made.
    if (s == 0) top_ = static_cast<OBheader*>(top);
    if (s != 0) return fail(failure, s, "cannot decode " + path_ + ": unreadable, or not an object the decoder takes");
    if (!top_ || !OBisImageType(top_->type)) return fail(failure, -1, "cannot decode " + path_ + ": not an image");
    return true;
  }

  // The import state of the image; false with the failure filled in.
  bool open(Failure& failure) {
    int status = 0;
    info_ = IFInitIMAGEINFO(image(), path_.c_str(), &status);
    if (!info_) return fail(failure, status ? status : IF_IMPORT_FAILED, "cannot import " + path_ + ": " + importText(status));
    return true;
  }

  _imageOB* image() const { return reinterpret_cast<_imageOB*>(top_); }
  IMAGEINFO* info() const { return info_; }
  const std::string& path() const { return path_; }

  static std::string importText(int status) {
    switch (status) {
      case IF_IMPORT_FAILED: return "the frame does not decode";
      case IF_NO_COLOUR_MEMORY: case IF_NO_UNPACK_MEMORY: return "out of memory";
      case IF_READ_ERROR: return "no frames, a short frame or a syntax without a decoder";
      case IF_BAD_FRAME: return "a pixel form that cannot be delivered";
      case IF_BAD_PALETTE: case IF_PALETTE_DEPTH: return "bad palette";
      case IF_CANNOT_OPEN: return "cannot open";
      case IF_BOUNDS: return "data outside its bounds";
      default: return "failed";
    }
  }

 private:
  std::string path_;
  DCODconfig* config_ = nullptr;
  DCODheader* header_ = nullptr;
  OBheader* top_ = nullptr;
  IMAGEINFO* info_ = nullptr;
};

// Locale-free shortest form of a record's float.
std::string number(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
  return std::string(buf, r.ptr);
}

// One delivered frame in a buffer of the caller's size, freed at the end of the scope.
class FrameBuffer {
 public:
  explicit FrameBuffer(int64_t size) : size_(size) {
    // A byte more, so that an empty frame still has a buffer.
    if (size >= 0 && static_cast<uint64_t>(size) < SIZE_MAX - 1) data_ = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(size) + 1));
  }
  ~FrameBuffer() { std::free(data_); }
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;
  uint8_t* data() const { return data_; }
  int64_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  int64_t size_;
};

bool readFrame(Decoded& d, int n, FrameBuffer& buffer, Failure& failure) {
  int s = IFreadMultiFrames(d.info(), n, buffer.data(), 0);
  if (s != IF_IMPORT_OK)
    return fail(failure, s, "cannot read frame " + std::to_string(n) + " of " + d.path() + ": " + Decoded::importText(s));
  return true;
}

// The frame size comes from the header: a native frame must lie in the file before the buffers are
// made (a few bytes declaring 65535 x 65535 pixels would otherwise cost gigabytes).
bool plausible(Decoded& d, Failure& failure) {
  const IMAGEINFO* inf = d.info();
  if (inf->compressionKind != IF_KIND_NATIVE) return true;
  struct stat st;
  if (::stat(d.path().c_str(), &st) != 0) return fail(failure, IF_CANNOT_OPEN, "cannot open " + d.path());
  // The import pads a frame that is short by less than 40 %; anything shorter it refuses anyway.
  if (inf->pixelOffset < 0 || inf->frameSize < 0 || inf->pixelOffset > st.st_size ||
      static_cast<double>(st.st_size - inf->pixelOffset) < static_cast<double>(inf->frameSize) * 0.6)
    return fail(failure, IF_READ_ERROR,
                "cannot read " + d.path() + ": the pixel data is shorter than one frame of " +
                    std::to_string(inf->frameSize) + " bytes");
  return true;
}

// Frames that cannot be read (no offset table, a frame header that disagrees with the dataset) are
// refused before a buffer is made for them.
bool prepare(Decoded& d, int status, Failure& failure) {
  if (status == IF_IMPORT_OK) return true;
  return fail(failure, status, "cannot read " + d.path() + ": " + Decoded::importText(status));
}

bool allocate(Decoded& d, FrameBuffer& buffer, Failure& failure) {
  if (buffer.size() <= 0 || !buffer.data())
    return fail(failure, IF_NO_UNPACK_MEMORY,
                "cannot read " + d.path() + ": no buffer of " + std::to_string(buffer.size()) + " bytes");
  return true;
}

// Samples of 16 bits go out little endian whatever the host.
void toLittleEndian(uint8_t* data, int64_t size, char type) {
  if constexpr (std::endian::native == std::endian::big) {
    if (type == 'S' || type == 's')
      for (int64_t i = 0; i + 1 < size; i += 2) std::swap(data[i], data[i + 1]);
  }
}

bool writeWhole(const std::string& path, const uint8_t* data, int64_t size, Failure& failure) {
  // Atomically, so that a failed write leaves no partial frame.
  std::string error;
  if (!sys::writeFileAtomic(path, std::string_view(reinterpret_cast<const char*>(data), static_cast<size_t>(size)),
                            sys::defaultFileMode(), &error))
    return fail(failure, DC_WRITE_ERROR, "cannot write " + error);
  return true;
}

}  // namespace

bool info(const char* path, FILE* out, Failure& failure) {
  Decoded d;
  if (!d.decode(path, failure)) return false;
  _imageOB* im = d.image();
  _importInfoOB* import = im->importInfo;
  _seriesOB* series = im->series;
  _studyOB* study = series ? series->study : nullptr;
  _patientOB* patient = study ? study->patient : nullptr;
  auto line = [&](const char* key, const std::string& value) { std::fprintf(out, "%s=%s\n", key, value.c_str()); };
  line("sop_class", import ? import->sopClassUid : "");
  line("transfer_syntax", import ? import->transferSyntaxUid : "");
  bool opened = d.open(failure);
  // The pixel description as the import layer takes it, or the decoder's when it cannot serve.
  IMAGEINFO* inf = d.info();
  // The frames the file can deliver, once they are prepared (nothing allocated yet); the declared
  // count when they cannot be.
  const int prepared = inf ? IFprepareFrames(inf, 0) : IF_READ_ERROR;
  line("rows", std::to_string(inf ? inf->rows : im->rows));
  line("columns", std::to_string(inf ? inf->columns : im->columns));
  line("frames", std::to_string(inf && prepared == 0 ? IFdeliverableFrameCount(inf)
                                : inf ? inf->frameCount : (im->numberOfFrames > 0 ? im->numberOfFrames : 1)));
  line("samples", std::to_string(inf ? inf->samplesPerPixel : im->samplesPerPixel));
  line("bits_allocated", std::to_string(inf ? inf->bitsAllocated : im->bitsAllocated));
  line("bits_stored", std::to_string(inf ? inf->bitsStored : im->bitsStored));
  line("high_bit", std::to_string(inf ? inf->highBit : im->highBit));
  line("pixel_representation", std::to_string(inf ? inf->pixelRepresentation : im->pixelRepresentation));
  line("photometric", inf ? inf->photometric : im->photometric);
  _modalityLutOB* m = im->modalityLut;
  line("rescale_slope", number(m ? m->slope : 1.0));
  line("rescale_intercept", number(m ? m->intercept : 0.0));
  _voiLutOB* v = im->voiLut;
  bool window = v && v->windowCount > 0 && v->centres && v->widths;
  line("window_center", window ? number(v->centres[0]) : "");
  line("window_width", window ? number(v->widths[0]) : "");
  line("patient_id", patient ? patient->patientId : "");
  line("study_uid", study ? study->studyInstanceUid : "");
  line("series_uid", series ? series->seriesInstanceUid : "");
  line("sop_instance_uid", im->instanceUid);
  if (!opened) return false;
  // The letter is the one a delivered frame has: read the first.
  if (!plausible(d, failure) || !prepare(d, prepared, failure)) return false;
  FrameBuffer buffer(IFdeliveredFrameSize(inf));
  if (!allocate(d, buffer, failure) || !readFrame(d, 1, buffer, failure)) return false;
  line("delivered_type", std::string(1, inf->typeLetter));
  return flushed(out, failure);
}

bool frames(const char* path, const char* outPrefix, FILE* out, Failure& failure) {
  Decoded d;
  if (!d.decode(path, failure) || !d.open(failure)) return false;
  IMAGEINFO* inf = d.info();
  if (!plausible(d, failure) || !prepare(d, IFprepareFrames(inf, 0), failure)) return false;
  FrameBuffer buffer(IFdeliveredFrameSize(inf));
  if (!allocate(d, buffer, failure)) return false;
  int count = inf->frameCount > 0 ? inf->frameCount : 1;
  for (int n = 1; n <= count; ++n) {
    if (!readFrame(d, n, buffer, failure)) return false;
    char name[32];
    std::snprintf(name, sizeof name, "-%04d.raw", n);
    std::string file = std::string(outPrefix) + name;
    toLittleEndian(buffer.data(), buffer.size(), inf->typeLetter);
    if (!writeWhole(file, buffer.data(), buffer.size(), failure)) return false;
    std::fprintf(out, "frame %d %dx%d %c %lld\n", n, inf->columns, inf->rows, inf->typeLetter,
                 static_cast<long long>(buffer.size()));
  }
  return flushed(out, failure);
}

}  // namespace probe
