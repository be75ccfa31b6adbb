// Text dumps of datasets: one line per value with tag, VR, length, value, the UID's or DIMSE
// command's name where one applies, and the dictionary name.
#pragma once

#include <cstdio>

struct DCrecord;
struct DCelement;
struct DCvalue;

// Receives each line (without newline); returns 1 to go on, another status to stop with it.
using DCdumpEmitter = int (*)(const char* line, void* argument);

// Longest line built (the terminator excluded); a longer value is cut and ends with "...".
constexpr int DC_DUMP_LINE_MAX = 1023;

// The lines of every child of the record, nested sequences and items at level + 2. The level is
// the indentation in columns. 1, or the first failing status.
int DCdumpTree(DCrecord* record, int level, DCdumpEmitter emit, void* argument);
// The lines of one element (its children are not included).
int DCdumpElement(DCelement* element, int level, DCdumpEmitter emit, void* argument);
// The same, printing each line and a newline to a file.
int DCdumpToFile(DCrecord* record, int level, FILE* file);
int DCdump(DCrecord* record, FILE* file);  // level 0; 10 for a null record
// The display text of a value (malloc; the caller frees it with DCfree).
char* DCvalueDisplayText(const DCelement* element, DCvalue* value);
// Name of a DIMSE command field value, null when it has none.
const char* DCcommandName(int command);
