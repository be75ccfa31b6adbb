// Status codes of the DC library: 1 for success, numbered failures otherwise.
#pragma once

// Numbers the outcomes that the library's functions return as plain int; success is 1, not 0, so
// callers compare with DC_OK. DC_ITEM_END and DC_SEQUENCE_END also serve the writer as stop
// signals between recursive calls.
enum DCstatus : int {
  DC_OK = 1,
  DC_END_OF_DATA = 4,
  DC_SOPCLASSES_UNREADABLE = 6,
  DC_SOPCLASSES_MISSING = 7,
  DC_NO_MEMORY = 8,
  DC_BAD_ARGUMENT = 9,
  DC_BAD_RECORD = 10,
  DC_ALREADY_SET = 11,
  DC_CANNOT_OPEN = 12,
  DC_NO_STREAM = 13,
  DC_READ_ERROR = 14,
  DC_WRITE_ERROR = 15,
  DC_SEEK_ERROR = 16,
  DC_NOT_PART10 = 17,
  DC_BAD_VR = 18,
  DC_UNWRITABLE_VR = 19,
  DC_BAD_LENGTH = 23,
  DC_TAG_ABSENT = 25,
  DC_ITEM_END = 26,
  DC_SEQUENCE_END = 27,
  DC_ITEM_MISSING = 28,
  DC_CODEC_ERROR = 31,
  DC_VALUE_TOO_LONG = 35,
};
