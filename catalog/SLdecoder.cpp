/*
 * Turns DICOM files into object records and packs report documents into DICOM objects and back.
 * The file forms check their paths, open the streams, hold the path in currentPath_ for the length
 * of the call and hand over to a stream form or a private worker, which uses that path in its
 * messages. An image decode ends in a record, with the dataset it was read from kept by the
 * decoder or given to the caller; the patient forms then bind the new image and answer its
 * patient. A report is encoded in memory first and written afterwards, while extraction goes
 * through a temporary file that replaces the target at the end. Failures go through ReportError,
 * whose code becomes the answer.
 */
#include "SLdecoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include "BApath.h"
#include "DCDdicomdir.h"
#include "DCdictionary.h"
#include "BAstream.h"
#include "DCDrecord.h"
#include "DCODdecoder.h"
#include "DCdataset.h"
#include "DCiso2022.h"
#include "DCread.h"
#include "DCtags.h"
#include "DCwrite.h"
#include "IOobjectEncoder.h"
#include "OB.h"
#include "SLdicomDirRecords.h"
#include "SLerrors.h"
#include "SLrecords.h"
#include "netfile.h"

namespace {

// The temporary file beside a target, removed unless renamed over it.
struct TempBeside {
  // Empty when no temporary file could be made, and again after a successful commit; the
  // destructor and commit both go by this.
  std::string path;
  explicit TempBeside(const std::string& target) {
    // The template is the target's own path plus a suffix, so the temporary file lies in the same
    // folder and the rename in commit stays within one file system. mkstemp overwrites the six X
    // characters in place, which is why it gets a writable, null-terminated copy.
    std::string tmpl = target + ".XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    // Only the name is wanted: the descriptor is closed at once and the file stays, empty, for the
    // caller to open again by path.
    if (fd >= 0) {
      ::close(fd);
      path = buf.data();
    }
  }
  // Runs on every way out of the owning scope, so an early return needs no cleanup of its own.
  ~TempBeside() {
    if (!path.empty()) ::unlink(path.c_str());
  }
  bool commit(const std::string& target) {
    // rename replaces an existing target in one step. When it fails, path stays set and the
    // destructor removes the temporary file.
    if (path.empty() || std::rename(path.c_str(), target.c_str()) != 0) return false;
    // The name now belongs to the target; clearing it keeps the destructor from unlinking that
    // path.
    path.clear();
    return true;
  }
};

// The model's family and dataset of a decode that is given up.
void releaseModel(_imageOB** model, DCcontext** dataset) {
  // The family is freed from its highest record, so this climbs as far as the links go: the
  // patient when the study has one, else the study, else the series, else the image alone.
  if (model && *model) {
    _imageOB* image = *model;
    _studyOB* study = image->series ? image->series->study : nullptr;
    OBheader* owner = study && study->patient ? SLheader(study->patient)
                      : study                 ? SLheader(study)
                      : image->series         ? SLheader(image->series)
                                              : SLheader(image);
    OBobjectFree(owner);
    *model = nullptr;
  }
  if (dataset && *dataset) DCdeleteContext(dataset);
}

}  // namespace

const std::string& SLconfigFolder() {
  // The flag and the string are function statics, so several threads may ask at once and the
  // reference handed out stays valid for the process.
  static std::once_flag once;
  static std::string folder;
  std::call_once(once, [] {
    // The folder comes back as a C heap string that is released here; at most 260 characters are
    // kept. On null the folder stays empty, and the lookup is not tried again.
    char* f = BAgetConfigFolder();
    if (f) folder.assign(f, std::min<size_t>(std::strlen(f), 260));
    std::free(f);
  });
  return folder;
}

const std::string& SLsopDictionaryPath() {
  static std::once_flag once;
  static std::string path;
  // The two parts are joined as they are, with no separator added, so the folder has to bring its
  // own trailing one. Calling SLconfigFolder inside is fine, as it uses a separate flag.
  std::call_once(once, [] { path = SLconfigFolder() + "dcodDefSOP.dic"; });
  return path;
}

// ---------------------------------------------------------------- base
SLdecoderBase::SLdecoderBase() { SLconfigFolder(); }

// Answers the code it was given, so a failing method can report and return in one statement. The
// formatted text stays in message_ for GetMessage even after the window is gone.
int SLdecoderBase::ReportErrorV(QWidget* window, int code, const std::vector<QnFmtArg>& args) {
  lastResult_ = code;
  SLformatErrorMessage(message_, code, args);
  SLshowErrorMessage(window, code, message_);
  return code;
}

// The base forms support nothing: they answer -1 without a message, and the patient forms also
// null their output. A derived decoder overrides those it can serve.
int SLdecoder::DecodeStream(BAstream*, _imageOB**, QWidget*) { return -1; }
int SLdecoder::DecodeFile(const char*, _imageOB**, QWidget*) { return -1; }
int SLdecoder::DecodeStreamToPatient(BAstream*, _patientOB** patient, QWidget*) {
  if (patient) *patient = nullptr;
  return -1;
}
int SLdecoder::DecodeFileToPatient(const char*, _patientOB** patient, QWidget*) {
  if (patient) *patient = nullptr;
  return -1;
}

// ---------------------------------------------------------------- image decoder
SLdecoderDCM::SLdecoderDCM() { SLsopDictionaryPath(); }
// A dataset the caller took over with ForgetHeader is no longer in header_ and so survives the
// decoder.
SLdecoderDCM::~SLdecoderDCM() { FreeHeader(); }

void SLdecoderDCM::FreeHeader() { DCdeleteContext(&header_); }

int SLdecoderDCM::DecodeStream(BAstream* stream, _imageOB** record, QWidget* window) {
  return decode(stream, record, nullptr, nullptr, window);
}

// The worker behind the stream and file forms. One read yields the record and, when both model and
// dataset are given, a second family of records from the same dataset. It closes only the buffered
// stream it makes; the caller's stream is left for the caller to close.
int SLdecoderDCM::decode(BAstream* stream, _imageOB** record, _imageOB** model, DCcontext** dataset, QWidget* window) {
  // Cleared before any check, so an early failure can't leave the caller with stale pointers.
  if (model) *model = nullptr;
  if (dataset) *dataset = nullptr;
  if (!record) return ReportError(window, SL_ERR_DECODE_IMAGE, currentPath_.c_str());
  // Remembered because the decoder may put another pointer into its in-out argument; later steps
  // compare with it to tell the caller's records from new ones.
  _imageOB* given = *record;
  lastResult_ = 0;
  BAstream* buffered = stream ? BAstreamNewBuffered(stream) : nullptr;
  if (!buffered) return ReportError(window, SL_ERR_CANNOT_OPEN, currentPath_.c_str());
  DCODconfig* config = nullptr;
  DCODheader* header = nullptr;
  // The options are a list of key and value pairs closed by 0; a key added here needs its value
  // before that 0.
  DCODnewConfig(&config, DCOD_CFG_FLAG, 1, DCOD_CFG_SOP_DICTIONARY, SLsopDictionaryPath().c_str(), DCOD_CFG_STREAM,
                buffered, 0);
  DCODnewHeader(&header, 0);
  if (!config || !header) {
    DCODdeleteConfig(&config);
    DCODdeleteHeader(&header);
    BAstreamClose(buffered);
    return ReportError(window, SL_ERR_NO_MEMORY);
  }
  // The decoder fills the given image or makes records of any kind, known by their type tag.
  void* decoded = given;
  int st = DCODdecodeFile(config, header, &decoded);
  auto* top = static_cast<OBheader*>(decoded);
  // A readable file may hold another kind of object, so a status of 0 is not enough: the type tag
  // must be an image type before the pointer is used as one.
  bool ok = st == 0 && top && OBisImageType(top->type);
  if (ok) {
    // The previous dataset goes only once the new decode has produced an image, so a file that
    // can't be decoded leaves GetHeader as it was.
    FreeHeader();
    void* fresh = nullptr;
    // If the second decode yields nothing, control falls to the other branch: the decoder keeps
    // the dataset as its header, the model stays null and the call can still succeed.
    if (model && dataset && DCODdecodeDataset(config, &fresh) == 0 && fresh) {
      *model = static_cast<_imageOB*>(fresh);
      *dataset = DCODdetachConfigDataset(config);
    } else {
      header_ = DCODdetachConfigDataset(config);
      // A kept header needs only its attributes, so its stream is closed; the dataset given out
      // with a model keeps its own open.
      if (header_) DCcloseStream(header_);
    }
  } else if (st == 0 && top && top != SLheader(given)) {
    // Decoded well but not an image: the new records have no other owner and are freed here.
    // Records the caller passed in are excluded by the test.
    SLfreeDecodedFamily(top);
  }
  BAstreamClose(buffered);
  DCODdeleteConfig(&config);
  DCODdeleteHeader(&header);
  if (!ok) {
    *record = given;
    if (!given) *record = nullptr;
    return ReportError(window, SL_ERR_DECODE_IMAGE, currentPath_.c_str());
  }
  _imageOB* image = SLrecordAs<_imageOB>(top);
  // Only a family made by this call may be dropped as incomplete; an image the caller supplied is
  // kept as it is.
  if (!given) image = SLdropIncompleteImage(image);
  if (!image) {
    // The decode itself had succeeded, so the header or the model and dataset are already set and
    // must be given up together with the image.
    FreeHeader();
    releaseModel(model, dataset);
    *record = nullptr;
    return ReportError(window, SL_ERR_DECODE_IMAGE, currentPath_.c_str());
  }
  // Set only when a file form is running; an image decoded from a bare stream gets no file path.
  if (!currentPath_.empty()) SLsetImageFilePath(SLheader(image), currentPath_.c_str());
  SLensureUIDs(image);
  *record = image;
  return 0;
}

int SLdecoderDCM::DecodeFile(const char* path, _imageOB** record, QWidget* window) {
  if (!path) return ReportError(window, SL_ERR_CANNOT_OPEN, "<NULL>");
  if (!*path) return ReportError(window, SL_ERR_CANNOT_OPEN, "<EMPTY>");
  BAstream* s = netStreamOpen(path, "rb");
  if (!s) return ReportError(window, SL_ERR_CANNOT_OPEN, path);
  // Serves both the messages and the image's file path during the call. It is cleared afterwards
  // so that a later DecodeStream doesn't attach this path to another image.
  currentPath_ = path;
  int st = DecodeStream(s, record, window);
  currentPath_.clear();
  BAstreamClose(s);
  return st;
}

int SLdecoderDCM::DecodeFileForModel(const char* path, _imageOB** record, _imageOB** model, DCcontext** dataset,
                                     QWidget* window) {
  // Needed here as well as in decode, since the path checks and the open can fail before decode is
  // reached.
  if (model) *model = nullptr;
  if (dataset) *dataset = nullptr;
  if (!path) return ReportError(window, SL_ERR_CANNOT_OPEN, "<NULL>");
  if (!*path) return ReportError(window, SL_ERR_CANNOT_OPEN, "<EMPTY>");
  BAstream* s = netStreamOpen(path, "rb");
  if (!s) return ReportError(window, SL_ERR_CANNOT_OPEN, path);
  currentPath_ = path;
  int st = decode(s, record, model, dataset, window);
  currentPath_.clear();
  BAstreamClose(s);
  return st;
}

int SLdecoderDCM::DecodeStreamToPatient(BAstream* stream, _patientOB** patient, QWidget* window) {
  if (!patient) return -1;
  *patient = nullptr;
  // Null asks for new records, which SLbindDecodedImage then ties together and answers by their
  // patient.
  _imageOB* image = nullptr;
  int st = DecodeStream(stream, &image, window);
  if (st == 0) *patient = SLbindDecodedImage(image);
  return st;
}

int SLdecoderDCM::DecodeFileToPatient(const char* path, _patientOB** patient, QWidget* window) {
  if (!patient) return -1;
  *patient = nullptr;
  _imageOB* image = nullptr;
  int st = DecodeFile(path, &image, window);
  if (st == 0) *patient = SLbindDecodedImage(image);
  return st;
}

// ---------------------------------------------------------------- report codec
int SLcodecReport::encode(_textOB* text, BAstream* report, DCcontext** out, QWidget* window) {
  *out = nullptr;
  const char* path = currentPath_.c_str();
  if (!text || !report) return ReportError(window, SL_ERR_ENCODE_REPORT, path);
  // The size is found by seeking to the end, so the report stream has to be seekable.
  if (BAstreamSeek(report, 0, BA_SEEK_END) != 0) return ReportError(window, SL_ERR_ENCODE_REPORT, path);
  int64_t size = BAstreamTell(report);
  BAstreamSeek(report, 0, BA_SEEK_SET);
  // The upper bound exists because the count is stored below as a 32-bit integer; a larger report
  // would not fit the length element.
  if (size <= 0 || size > INT32_MAX) return ReportError(window, SL_ERR_ENCODE_REPORT, path);
  std::vector<char> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return ReportError(window, SL_ERR_NO_MEMORY);
  }
  size_t got = BAstreamRead(report, bytes.data(), 1, bytes.size());
  BAstreamRewind(report);
  // A short read is refused, since the length element would otherwise promise more bytes than the
  // report gave.
  if (got != bytes.size()) return ReportError(window, SL_ERR_ENCODE_REPORT, path);
  DCcontext* ctx = nullptr;
  if (DCnewContext(&ctx) != DC_OK) return ReportError(window, SL_ERR_NO_MEMORY);
  DCsetPixelDataMode(ctx, 1);
  // Filled by DCODencodeObject and handed to DCsetSpecificCharacterSet further down, so the
  // character set can be declared only after the record's texts are encoded.
  int mask = 0;
  // From here each step runs only while ok holds; the first failure skips the rest and reaches the
  // single cleanup below.
  bool ok = DCsetContext(ctx, 0x20010, DC_SYNTAX_EXPLICIT_LE, 0) == DC_OK;
  ok = ok && DCODencodeObject(text, ctx, &mask) == 0;
  // The object is of the family's interpretation class, identified by the text's UID.
  if (ok && !DCgetTopText(ctx, DCtags::SOPClassUID))
    ok = DCaddText(ctx, DCtags::SOPClassUID, DCD_INTERPRETATION_SOP_CLASS) == DC_OK;
  if (ok && !DCgetTopText(ctx, DCtags::SOPInstanceUID)) {
    // A DICOM UID has at most 64 characters, plus the terminator. A text without one gets a newly
    // created UID.
    char uid[65] = {0};
    OBrecordGetText(text, 0x2000, uid, sizeof uid);
    ok = DCaddText(ctx, DCtags::SOPInstanceUID, uid[0] ? uid : DBcreateUID()) == DC_OK;
  }
  // The family's private block: its creator (an LO) names the group's elements 10xx.
  DCelement* creator = ok ? DCfindOrCreateElement(ctx, DCD_TAG_PRIVATE_CREATOR) : nullptr;
  if (creator) creator->vr = DC_VR_LO;
  ok = ok && creator && DCelementAddText(creator, SL_PRIVATE_CREATOR) == DC_OK;
  DCelement* length = ok ? DCfindOrCreateElement(ctx, DCtags::PrivateInterpretationDataLength) : nullptr;
  ok = ok && length && DCelementAddInt(length, static_cast<int32_t>(size)) == DC_OK;
  DCelement* data = ok ? DCfindOrCreateElement(ctx, DCtags::PrivateInterpretationData) : nullptr;
  ok = ok && data && DCelementAddBytes(data, bytes.data(), size) == DC_OK;
  ok = ok && DCsetSpecificCharacterSet(ctx, mask) == DC_OK;
  // Comes last because the meta group names the object's class and instance, which must be in the
  // dataset by then.
  ok = ok && DCsetFileMeta(ctx) == DC_OK;
  if (!ok) {
    DCdeleteContext(&ctx);
    return ReportError(window, SL_ERR_ENCODE_REPORT, path);
  }
  *out = ctx;
  return 0;
}

int SLcodecReport::EncodeStreams(_textOB* text, BAstream* report, BAstream* dicom, QWidget* window) {
  if (!dicom) return ReportError(window, SL_ERR_ENCODE_REPORT, currentPath_.c_str());
  DCcontext* ctx = nullptr;
  int st = encode(text, report, &ctx, window);
  if (st != 0) return st;
  // The stream is lent to the context for the write alone and taken off again before the context
  // is deleted, as it belongs to the caller.
  DCsetStream(ctx, dicom);
  bool ok = DCwriteStream(ctx) == DC_OK;
  DCsetStream(ctx, nullptr);
  DCdeleteContext(&ctx);
  BAstreamFlush(dicom);
  // Both streams end at their start, also after a failed write, so the caller can read them
  // straight away.
  BAstreamRewind(dicom);
  if (report) BAstreamRewind(report);
  return ok ? 0 : ReportError(window, SL_ERR_ENCODE_REPORT, currentPath_.c_str());
}

int SLcodecReport::EncodeFiles(_textOB* text, const char* reportPath, const char* dicomPath, QWidget* window) {
  if (!reportPath || !*reportPath) return ReportError(window, SL_ERR_CANNOT_OPEN, reportPath ? "<EMPTY>" : "<NULL>");
  if (!dicomPath || !*dicomPath) return ReportError(window, SL_ERR_CANNOT_OPEN, dicomPath ? "<EMPTY>" : "<NULL>");
  BAstream* in = netStreamOpen(reportPath, "rb");
  if (!in) return ReportError(window, SL_ERR_CANNOT_OPEN, reportPath);
  currentPath_ = reportPath;
  DCcontext* ctx = nullptr;
  int st = encode(text, in, &ctx, window);
  // The report can be closed before anything is written, because encode has already read all of it
  // into memory.
  BAstreamClose(in);
  if (st == 0) {
    // Written whole beside the target, then renamed over it.
    if (DCwriteFileTo(ctx, dicomPath) != DC_OK) st = ReportError(window, SL_ERR_ENCODE_REPORT, currentPath_.c_str());
    DCdeleteContext(&ctx);
  }
  currentPath_.clear();
  return st;
}

int SLcodecReport::DecodeStream(BAstream* stream, _textOB** text, QWidget* window) {
  if (!text) return ReportError(window, SL_ERR_DECODE_REPORT, currentPath_.c_str());
  _textOB* given = *text;
  DCODconfig* config = nullptr;
  DCODheader* header = nullptr;
  DCODnewConfig(&config, DCOD_CFG_FLAG, 1, DCOD_CFG_STREAM, stream, DCOD_CFG_PRIVATE_DICTIONARY, 1, 0);
  DCODnewHeader(&header, 0);
  // A missing stream is sorted out here with the allocation failures so that one cleanup serves
  // both; the code reported tells them apart.
  if (!config || !header || !stream) {
    DCODdeleteConfig(&config);
    DCODdeleteHeader(&header);
    return ReportError(window, stream ? SL_ERR_NO_MEMORY : SL_ERR_DECODE_REPORT, currentPath_.c_str());
  }
  void* decoded = given;
  int st = DCODdecodeFile(config, header, &decoded);
  auto* top = static_cast<OBheader*>(decoded);
  bool ok = st == 0 && top && top->type == OB_TYPE_TEXT;
  // An object of another kind is freed unless it is the caller's own record, as in the image
  // decoder.
  if (!ok && st == 0 && top && top != SLheader(given)) SLfreeDecodedFamily(top);
  DCODdeleteConfig(&config);
  DCODdeleteHeader(&header);
  BAstreamRewind(stream);
  if (!ok) {
    *text = given;
    return ReportError(window, SL_ERR_DECODE_REPORT, currentPath_.c_str());
  }
  *text = SLrecordAs<_textOB>(top);
  return 0;
}

int SLcodecReport::DecodeFile(const char* path, _textOB** text, QWidget* window) {
  if (!path || !*path) return ReportError(window, SL_ERR_CANNOT_OPEN, path ? "<EMPTY>" : "<NULL>");
  BAstream* s = netStreamOpen(path, "rb");
  if (!s) return ReportError(window, SL_ERR_CANNOT_OPEN, path);
  currentPath_ = path;
  int st = DecodeStream(s, text, window);
  currentPath_.clear();
  BAstreamClose(s);
  return st;
}

int SLcodecReport::ExtractStreams(_textOB* text, BAstream* dicom, BAstream* report, QWidget* window) {
  if (!dicom || !report) return ReportError(window, SL_ERR_DECODE_REPORT, currentPath_.c_str());
  // With a text record the extraction goes through that record; without one the DICOM stream alone
  // is used.
  int st = text ? DCODdecodeObjectReport(text, dicom, report) : DCODdecodeReport(dicom, report);
  BAstreamRewind(dicom);
  BAstreamRewind(report);
  return st == 0 ? 0 : ReportError(window, SL_ERR_DECODE_REPORT, currentPath_.c_str());
}

int SLcodecReport::ExtractFiles(_textOB* text, const char* dicomPath, const char* reportPath, QWidget* window) {
  if (!dicomPath || !*dicomPath) return ReportError(window, SL_ERR_CANNOT_OPEN, dicomPath ? "<EMPTY>" : "<NULL>");
  if (!reportPath || !*reportPath) return ReportError(window, SL_ERR_CANNOT_OPEN, reportPath ? "<EMPTY>" : "<NULL>");
  BAstream* in = netStreamOpen(dicomPath, "rb");
  if (!in) return ReportError(window, SL_ERR_CANNOT_OPEN, dicomPath);
  // The report is written beside its target and renamed over it only when complete.
  TempBeside temp(reportPath);
  // When the temporary file can't be made, or can't be opened, the message names the report path
  // the caller knows.
  BAstream* out = temp.path.empty() ? nullptr : netStreamOpen(temp.path.c_str(), "wb");
  if (!out) {
    BAstreamClose(in);
    return ReportError(window, SL_ERR_CANNOT_OPEN, reportPath);
  }
  currentPath_ = dicomPath;
  // CopyPlainFile works from the two paths and not from streams, so both are set before the
  // extraction and cleared after it.
  outputPath_ = reportPath;
  int st = ExtractStreams(text, in, out, window);
  // Closed before the rename and its result kept, since buffered bytes may fail to reach the disk
  // only at this point.
  bool closed = BAstreamClose(out) == 0;
  BAstreamClose(in);
  // The order of the tests matters: commit runs only after a good extraction and a good close.
  // Otherwise the old target stays untouched and temp removes the partial file.
  if (st == 0 && (!closed || !temp.commit(reportPath))) st = ReportError(window, SL_ERR_DECODE_REPORT, currentPath_.c_str());
  currentPath_.clear();
  outputPath_.clear();
  return st;
}

int SLcodecReport::CopyPlainFile(_textOB*, BAstream* input, BAstream*, QWidget* window) {
  // An input that is a DICOM Part 10 file is refused, as copying it would pass the whole object
  // off as a report. An empty outputPath_ means no file extraction is running, so there is nowhere
  // to copy to.
  if ((input && DCtestPart10(input) == DC_OK) || outputPath_.empty() ||
      netCopyFile(currentPath_.c_str(), outputPath_.c_str()) != 0)
    return ReportError(window, SL_ERR_DECODE_REPORT, currentPath_.c_str());
  return 0;
}

int SLreportCodec(_textOB* text, const char* dicomPath, const char* reportPath, QWidget* window) {
  // A codec of its own for each call, so the paths and the last error are not shared between
  // callers.
  SLcodecReport codec;
  return codec.ExtractFiles(text, dicomPath, reportPath, window);
}
