#include "OBstream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DBruntime.h"
#include "LGlog.h"
#include "OBobjects.h"
#include "OBrecords.h"
#include "netfile.h"

BAstream* OBopenStream(const void* record, const char* path, const char* mode) {
  if (!mode) mode = "rb";
  if (strcmp(mode, "r") != 0 && strcmp(mode, "rb") != 0) {
    LGdiagnostic(LG_DB, LG_LEVEL_ERROR, "OBopenStream: not a read mode: %s\n", mode);
    return nullptr;
  }
  if (record && DBconnectionKind(static_cast<const OBheader*>(record)->connectionId) == 0) {
    char* archived = nullptr;
    int r = DBsearchObjectFile(record, &archived);
    if (r != 0 || !archived) {
      LGdiagnostic(LG_DB, LG_LEVEL_ERROR, "OBopenStream: no file for the record (%d)\n", r);
      free(archived);
      return nullptr;
    }
    BAstream* s = netStreamOpen(archived, mode);
    free(archived);
    return s;
  }
  if (!path || !*path) return nullptr;
  // A shared connection would serve remote paths when the thread asks for one; without a transport
  // both ways end in the same refusal.
  (void)OBgetReuseConnection();
  return netStreamOpen(path, mode);
}
