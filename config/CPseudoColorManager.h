// The pseudo-colour tables listed in "lut.ini", loaded on first use and kept for the process.
//
// lut.ini:
//   [LUT]            Count=<n>            (optional; else LUT1, LUT2, ... until one is missing)
//   [LUT<i>]         Name=<shown name>    File=<table file>
// A table file is either a ".val" text of one "red green blue" line (0 to 255 each) per entry, with
// ";" or "#" comments, or a binary colour table of 3 x n bytes: n red, then n green, then n blue
// values. File names are plain relative names, looked up beside lut.ini, then through the data-file
// lookup; a table that cannot be read is left out (with a diagnostic) and the others stay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QnUIrgbQuad {
  uint8_t blue, green, red, reserved;
};

struct CPseudoColorLut {
  int32_t count = 0;                 // number of entries
  std::vector<QnUIrgbQuad> entries;  // blue, green, red, 0
  std::string name;
};

class CPseudoColorManager {
 public:
  // The number of tables (loading lut.ini on first use).
  static int GetCount();
  // The current table, 0 at first (-1 without tables); SetCurrent ignores an index out of range.
  static int GetCurrent();
  static void SetCurrent(int index);
  // A table by 0-based index; null out of range. The table stays valid until FreeAll or LoadFrom.
  static const CPseudoColorLut* GetLut(int index);
  // A table's name; empty out of range.
  static std::string GetName(int index);
  // Frees every table (at shutdown); the next use loads lut.ini again.
  static void FreeAll();

  // Loads the tables of a given lut.ini instead of the one found in the bin folder or through the
  // data-file lookup. False when the file cannot be read (no tables then).
  static bool LoadFrom(const std::string& iniPath);
  // The lut.ini in use (empty when none was found).
  static std::string GetIniPath();
  // Reads one table file; false (and `error`) when it is malformed.
  static bool ReadTableFile(const std::string& path, CPseudoColorLut& out, std::string* error = nullptr);
};
