// Streams on the data files of object records.
#pragma once

#include "BAstream.h"

// A read stream on the record's data file: for a record of a database connection the file the
// archive gives for it (none while the database is not logged on), else the given path through the
// file-access library (a remote path through the thread's shared connection when
// OBsetReuseConnection is on). Only read modes ("r", "rb") are taken; null on failure.
BAstream* OBopenStream(const void* record, const char* path, const char* mode);
