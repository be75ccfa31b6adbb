// Look-up tables read from the items of a DICOM LUT sequence (Modality LUT Sequence, VOI LUT
// Sequence and the like).
#pragma once

#include <cstdint>
#include <string>

struct DCelement;

class DCdataLut {
 public:
  DCdataLut() = default;
  DCdataLut(const DCdataLut&) = delete;
  DCdataLut& operator=(const DCdataLut&) = delete;
  virtual ~DCdataLut();

  // A new LUT with the same fields and its own data; with invert each entry v becomes
  // 2^bits - 1 - v. Null when memory runs out.
  DCdataLut* clone(bool invert) const;

  DCdataLut* next = nullptr;  // next LUT read from the same sequence (not owned)
  int32_t count = 0;          // entries (a descriptor count of 0 means 65536)
  int32_t firstMapped = 0;    // first mapped value
  int32_t bits = 0;           // bits per entry
  std::string explanation;    // (0028,3003)
  std::string lutType;        // (0028,3004)
  uint16_t* data = nullptr;   // count entries, owned
};

// Reads the LUT of every item of a sequence into a list linked by `next` (*head null when there is
// none). The first failure ends the list with its status; 1 otherwise.
int DCreadLutSequence(DCelement* sequence, DCdataLut** head);
// The LUT of one item; 1 with *lut null when the item holds none (no descriptor, a negative count, a
// bits value of 0, or data shorter than the count); 8 when memory runs out.
int DCreadLutItem(DCelement* item, DCdataLut** lut);
// Deletes a list read by DCreadLutSequence.
void DCfreeLutList(DCdataLut* head);
