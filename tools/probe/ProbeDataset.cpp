/*
 * Turns a path into a parsed dataset and gives the subcommands a common way to report failure.
 * Dataset::read vets the path, then creates a context, gives it the path and reads the file,
 * stopping at the first status other than DC_OK. The destructor deletes the context whichever step
 * was reached.
 */
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "DCdataset.h"
#include "DCread.h"
#include "ProbeInternal.h"

namespace probe {

// The constant false lets a caller fill the failure and leave in one return statement.
bool fail(Failure& failure, int status, std::string message) {
  failure.status = status;
  failure.message = std::move(message);
  return false;
}

// A status outside the list still gives a text, never null, so messages can append the result
// unchecked.
const char* datasetStatusText(int status) {
  switch (status) {
    case DC_OK: return "done";
    case DC_END_OF_DATA: return "end of data";
    case DC_NO_MEMORY: return "out of memory";
    case DC_BAD_ARGUMENT: return "bad argument";
    case DC_BAD_RECORD: return "bad record";
    case DC_CANNOT_OPEN: return "cannot open";
    case DC_NO_STREAM: return "no stream";
    case DC_READ_ERROR: return "read error";
    case DC_WRITE_ERROR: return "write error";
    case DC_SEEK_ERROR: return "seek error";
    case DC_NOT_PART10: return "not a DICOM file";
    case DC_BAD_VR: return "bad value representation";
    case DC_BAD_LENGTH: return "bad length or nesting";
    case DC_TAG_ABSENT: return "absent";
    case DC_ITEM_MISSING: return "item missing";
    case DC_CODEC_ERROR: return "unsupported transfer syntax or undecodable frame";
    case DC_VALUE_TOO_LONG: return "value too long";
    default: return "failed";
  }
}

Dataset::~Dataset() {
  // Null when read refused the path before creating a context.
  if (context_) DCdeleteContext(&context_);
}

bool Dataset::read(const char* path, Failure& failure) {
  std::string where = path ? path : "";
  // A folder opens as a stream on some systems and reads as an empty dataset: refuse it first.
  struct stat st;
  if (!path || ::stat(path, &st) != 0) return fail(failure, DC_CANNOT_OPEN, "cannot open " + where + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail(failure, DC_CANNOT_OPEN, "cannot open " + where + ": not a regular file");
  int s = DCnewContext(&context_);
  if (s != DC_OK) return fail(failure, s, "cannot read " + where + ": " + datasetStatusText(s));
  s = DCsetPath(context_, path);
  if (s != DC_OK) return fail(failure, s, "cannot read " + where + ": " + datasetStatusText(s));
  s = DCreadFile(context_);
  if (s != DC_OK) return fail(failure, s, "cannot read " + where + ": " + datasetStatusText(s));
  return true;
}

bool flushed(FILE* out, Failure& failure) {
  // The fprintf calls go unchecked, so ferror picks up an earlier write error that a successful
  // flush would hide.
  if (std::fflush(out) != 0 || std::ferror(out)) return fail(failure, DC_WRITE_ERROR, "cannot write the output");
  return true;
}

}  // namespace probe
