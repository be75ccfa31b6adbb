/*
 * Reads the file through Dataset, has DCdumpToFile print it to the output, and reports a failed
 * read, dump or flush.
 */
#include "DCdump.h"
#include "DCdataset.h"
#include "ProbeInternal.h"

namespace probe {

bool dump(const char* path, FILE* out, Failure& failure) {
  Dataset data;
  if (!data.read(path, failure)) return false;
  int s = DCdumpToFile(data.context(), 0, out);
  if (s != DC_OK) return fail(failure, s, std::string("cannot dump ") + path + ": " + datasetStatusText(s));
  return flushed(out, failure);
}

}  // namespace probe
