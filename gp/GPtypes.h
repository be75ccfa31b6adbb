// Element types, status codes and the type promotion of the image-processing library.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>

// Element type codes; the letter of code n is character n of GP_TYPE_LETTERS.
enum : int32_t {
  GP_TYPE_x = 0,   // complex: two doubles, real first
  GP_TYPE_d = 1,   // double
  GP_TYPE_f = 2,   // float
  GP_TYPE_L = 3,   // uint32
  GP_TYPE_I = 4,   // uint32
  GP_TYPE_l = 5,   // int32
  GP_TYPE_i = 6,   // int32
  GP_TYPE_S = 7,   // uint16
  GP_TYPE_s = 8,   // int16
  GP_TYPE_C = 9,   // uint8
  GP_TYPE_c = 10,  // int8
  GP_TYPE_b = 11,  // one byte, no kernel takes it
  GP_TYPE_p = 12,  // frame list: elements are GParray pointers
  GP_TYPE_UNSET = 13,         // "u": the kernel's type inside tables, result of an impossible promotion
  GP_TYPE_UNDETERMINED = 14,  // "u": type of a fresh array, neutral in promotion
  GP_TYPE_COUNT = 15
};

// 16 letters, no terminator of their own.
inline constexpr char GP_TYPE_LETTERS[17] = "xdfLIliSsCcbpuuu";

using GPcomplex = std::complex<double>;

// Status codes. 0 is success; negative codes come from kernels and the evaluator, positive ones from
// the object layer.
enum : int32_t {
  GP_OK = 0,
  GP_NO_ARRAY = -15,          // an operand holds no array
  GP_NO_TABLE_MEMORY = -31,   // a kernel's working table could not be allocated
  GP_NULL_GRAPH = -47,        // evaluation of a null graph
  GP_NO_OUTPUT = -111,        // output operand missing or without array
  GP_NO_INPUT = -127,         // input operand missing or without array
  GP_BAD_ARGUMENT = -143,     // null/read-only argument, bad operand count, unknown letter, no kernel
  GP_BAD_RANK = -159,         // rank or operand kind not handled
  GP_BAD_MODE = -175,         // kernel table of unknown mode
  GP_ALREADY_SET = -191,      // dims or layout already set
  GP_UNSET_INPUT = -207,      // an input of unset type
  GP_FRAME_LIST = -223,       // an operand is a frame list: run once per frame
  GP_SHAPE = -239,            // shapes, ranks or frame counts that do not agree
  GP_OBJECT_NO_ARRAY = -271,  // a named object has no array
  GP_NO_MEMORY = -287,        // out of memory
  GP_NO_LAYOUT = -319,        // layout rank 0 or less, or no elements

  GP_ERR_FRAMES = 1,          // frame counts that cannot be paired, or a ROI list where one ROI is needed
  GP_ERR_TEMP_OBJECT = 2,     // a temporary or alias object could not be created
  GP_ERR_NULL_OBJECT = 4,     // free of a null object
  GP_ERR_NO_SUCH_NAME = 7,
  GP_ERR_NAME_EXISTS = 8,     // also: the ROI was already built
  GP_ERR_NO_MEMORY = 9,       // also: more runs than a ROI can hold
  GP_ERR_SEVERAL_FRAMES = 11,
  GP_ERR_READ_ONLY = 12,
  GP_ERR_NOT_ROI = 14,
  GP_ERR_ROI_NOT_EMPTY = 22,
  GP_ERR_HAS_ALIASES = 28,
};

// Size in bytes of one element of a type code (a frame-list slot holds a pointer).
constexpr int32_t GPelementSize(int32_t code) {
  switch (code) {
    case GP_TYPE_x: return 16;
    case GP_TYPE_d: return 8;
    case GP_TYPE_f: case GP_TYPE_L: case GP_TYPE_I: case GP_TYPE_l: case GP_TYPE_i: return 4;
    case GP_TYPE_S: case GP_TYPE_s: return 2;
    case GP_TYPE_p: return static_cast<int32_t>(sizeof(void*));
    default: return 1;
  }
}

// Letter of a type code; 'u' for codes outside 0..15.
constexpr char GPtypeLetter(int32_t code) {
  return (code >= 0 && code < 16) ? GP_TYPE_LETTERS[code] : 'u';
}

// Type code of a letter of "xdfLIliSsCcbp"; GP_TYPE_UNSET for 'u' and anything else.
constexpr int32_t GPtypeFromLetter(char letter) {
  for (int32_t i = 0; i <= GP_TYPE_p; ++i)
    if (GP_TYPE_LETTERS[i] == letter) return i;
  return GP_TYPE_UNSET;
}

// The common type of two codes (symmetric): 14 is neutral, 13 absorbs, 12 only pairs with itself,
// otherwise the smaller code wins except S+s -> i, S+c -> i, C+c -> s. Codes above 14 give 13.
constexpr int32_t GPpromoteType(int32_t a, int32_t b) {
  if (a < 0 || b < 0 || a > 14 || b > 14) return GP_TYPE_UNSET;
  if (a == GP_TYPE_UNDETERMINED) return b;
  if (b == GP_TYPE_UNDETERMINED) return a;
  if (a == GP_TYPE_UNSET || b == GP_TYPE_UNSET) return GP_TYPE_UNSET;
  if (a == GP_TYPE_p || b == GP_TYPE_p) return (a == b) ? GP_TYPE_p : GP_TYPE_UNSET;
  int32_t lo = a < b ? a : b, hi = a < b ? b : a;
  if (lo == GP_TYPE_S && (hi == GP_TYPE_s || hi == GP_TYPE_c)) return GP_TYPE_i;
  if (lo == GP_TYPE_C && hi == GP_TYPE_c) return GP_TYPE_s;
  return lo;
}

// C++ element type of a code, for kernels written as templates over codes.
template <int32_t Code> struct GPelement;
template <> struct GPelement<GP_TYPE_x> { using type = GPcomplex; };
template <> struct GPelement<GP_TYPE_d> { using type = double; };
template <> struct GPelement<GP_TYPE_f> { using type = float; };
template <> struct GPelement<GP_TYPE_L> { using type = uint32_t; };
template <> struct GPelement<GP_TYPE_I> { using type = uint32_t; };
template <> struct GPelement<GP_TYPE_l> { using type = int32_t; };
template <> struct GPelement<GP_TYPE_i> { using type = int32_t; };
template <> struct GPelement<GP_TYPE_S> { using type = uint16_t; };
template <> struct GPelement<GP_TYPE_s> { using type = int16_t; };
template <> struct GPelement<GP_TYPE_C> { using type = uint8_t; };
template <> struct GPelement<GP_TYPE_c> { using type = int8_t; };
template <int32_t Code> using GPelementType = typename GPelement<Code>::type;

// The orders in which kernel tables list their types.
inline constexpr int32_t GP_TABLE_TYPES_11[11] = {GP_TYPE_x, GP_TYPE_d, GP_TYPE_f, GP_TYPE_l, GP_TYPE_L, GP_TYPE_i,
                                                 GP_TYPE_I, GP_TYPE_s, GP_TYPE_S, GP_TYPE_c, GP_TYPE_C};
inline constexpr int32_t GP_TABLE_TYPES_10[10] = {GP_TYPE_d, GP_TYPE_f, GP_TYPE_l, GP_TYPE_L, GP_TYPE_i,
                                                 GP_TYPE_I, GP_TYPE_s, GP_TYPE_S, GP_TYPE_c, GP_TYPE_C};

// Defined double-to-integer conversions: truncation toward zero; NaN and values whose truncation does not
// fit give the type's most negative value (never what the processor happens to produce).
int64_t GPtruncToInt64(double v);
int32_t GPtruncToInt32(double v);
