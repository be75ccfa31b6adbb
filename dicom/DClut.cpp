// LUT sequence items.
#include "DClut.h"

#include <cstring>
#include <new>

#include "DCdataset.h"

// Turns the items of a LUT sequence into a singly linked list of tables, and copies, inverts and
// frees those tables. DCreadLutSequence walks the item children and has DCreadLutItem build a
// table from an item's descriptor, optional texts and data; an item without a usable table adds no
// node. A table owns its data array but not its successor, so a list is released with
// DCfreeLutList, not by deleting its head.
DCdataLut::~DCdataLut() { delete[] data; }

// The copy is not linked into the list: its next stays null, so it has to be deleted on its own.
DCdataLut* DCdataLut::clone(bool invert) const {
  auto* c = new (std::nothrow) DCdataLut();
  if (!c) return nullptr;
  c->count = count;
  c->firstMapped = firstMapped;
  c->bits = bits;
  c->explanation = explanation;
  c->lutType = lutType;
  if (count > 0) {
    c->data = new (std::nothrow) uint16_t[static_cast<size_t>(count)];
    if (!c->data) {
      delete c;
      return nullptr;
    }
    // Clamping to 1..16 keeps the mask within a 16-bit entry. With 12 bits top is 4095 and an
    // entry of 100 inverts to 3995; bits above the width are masked off, so the subtraction cannot
    // go below zero.
    int b = bits < 1 ? 1 : bits > 16 ? 16 : bits;
    uint32_t top = (1u << b) - 1;
    for (int32_t i = 0; i < count; ++i)
      c->data[i] = invert ? static_cast<uint16_t>(top - (data[i] & top)) : data[i];
  }
  return c;
}

int DCreadLutItem(DCelement* item, DCdataLut** lut) {
  if (!lut) return DC_BAD_RECORD;
  *lut = nullptr;
  if (!item) return DC_BAD_RECORD;
  DCelement* descriptor = DCfindElement(item, nullptr, 0x00283002, 0);
  if (!descriptor || descriptor == item) return DC_OK;
  // Read as SS, a count of 40000 arrives as -25536, and adding 65536 restores it.
  int32_t count = DCelementIntAt(descriptor, 0, -1);
  // The entry count is unsigned even where the descriptor was read as SS.
  if (descriptor->vr == DC_VR_SS && count < 0 && count >= -32768) count += 65536;
  if (count == 0) count = 65536;
  if (count < 0) return DC_OK;
  int32_t first = DCelementIntAt(descriptor, 1, 0);
  int32_t bits = DCelementIntAt(descriptor, 2, 0);
  if (bits == 0) return DC_OK;

  const char* explanation = DCgetTopText(item, 0x00283003);
  const char* type = DCgetTopText(item, 0x00283004);
  DCelement* lutData = DCfindElement(item, nullptr, 0x00283006, 0);
  if (!lutData || lutData == item) return DC_OK;

  auto* entries = new (std::nothrow) uint16_t[static_cast<size_t>(count)];
  if (!entries) return DC_NO_MEMORY;
  bool enough = false;
  if (lutData->vr == DC_VR_OW) {
    DCvalue* v = DCnextValue(lutData, nullptr);
    // OW data is one block of two bytes per entry: 256 entries need at least 512 bytes, and
    // surplus bytes are ignored.
    if (v && v->data && v->length / 2 >= count) {
      std::memcpy(entries, v->data, static_cast<size_t>(count) * 2);
      enough = true;
    }
  } else if (DCvalueCount(lutData) >= count) {
    DCvalue* v = DCnextValue(lutData, nullptr);
    for (int32_t i = 0; i < count && v; ++i, v = DCnextValue(lutData, v))
      entries[i] = static_cast<uint16_t>(DCvalueGetInt(v));
    enough = true;
  }
  if (!enough) {
    delete[] entries;
    return DC_OK;
  }
  auto* l = new (std::nothrow) DCdataLut();
  if (!l) {
    delete[] entries;
    return DC_NO_MEMORY;
  }
  l->count = count;
  l->firstMapped = first;
  l->bits = bits;
  l->data = entries;
  // The string assignments can throw. The table already owns entries by then, so deleting it frees
  // both.
  try {
    if (explanation) l->explanation = explanation;
    if (type) l->lutType = type;
  } catch (const std::bad_alloc&) {
    delete l;
    return DC_NO_MEMORY;
  }
  *lut = l;
  return DC_OK;
}

// After a failure *head still holds the tables linked so far, which the caller has to free.
int DCreadLutSequence(DCelement* sequence, DCdataLut** head) {
  if (!head) return DC_BAD_RECORD;
  *head = nullptr;
  if (!sequence) return DC_BAD_RECORD;
  DCdataLut* tail = nullptr;
  for (DCrecord* c = sequence->children.first; c; c = c->next) {
    auto* item = static_cast<DCelement*>(c);
    if (item->tag != DC_TAG_ITEM) continue;
    DCdataLut* lut = nullptr;
    int st = DCreadLutItem(item, &lut);
    if (st != DC_OK) return st;
    if (!lut) continue;
    if (tail)
      tail->next = lut;
    else
      *head = lut;
    tail = lut;
  }
  return DC_OK;
}

void DCfreeLutList(DCdataLut* head) {
  while (head) {
    DCdataLut* next = head->next;
    delete head;
    head = next;
  }
}
