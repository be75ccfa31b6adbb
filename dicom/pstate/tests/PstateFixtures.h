// Builders of small presentation-state datasets for the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DCODpresentationState.h"
#include "DCdataset.h"

namespace pstest {

constexpr const char* kGspsClass = "1.2.840.10008.5.1.4.1.1.11.1";

struct Ctx {
  DCcontext* c = nullptr;
  Ctx() { EXPECT_EQ(DCnewContext(&c), DC_OK); }
  ~Ctx() {
    if (c) DCdeleteContext(&c);
  }
  Ctx(const Ctx&) = delete;
  Ctx& operator=(const Ctx&) = delete;
  DCrecord* r() const { return c; }
};

// A counted reference released at the end of a scope.
template <class T>
struct Ref {
  T* p;
  explicit Ref(T* object) : p(object) {}
  ~Ref() { BArelease(p); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* operator->() const { return p; }
  T* get() const { return p; }
};

inline DCelement* sequence(DCrecord* parent, uint32_t tag) {
  return DCnewElement(parent, tag >> 16, tag & 0xFFFF);
}
inline DCelement* item(DCelement* seq) { return DCnewItem(seq); }

inline void texts(DCrecord* parent, uint32_t tag, const std::vector<std::string>& values) {
  for (const auto& v : values) DCaddText(parent, tag, v.c_str());
}
inline void ints(DCrecord* parent, uint32_t tag, const std::vector<int32_t>& values) {
  for (int32_t v : values) DCaddInt(parent, tag, v);
}
inline void reals(DCrecord* parent, uint32_t tag, const std::vector<double>& values) {
  for (double v : values) DCaddDouble(parent, tag, v);
}

// One referenced image: its UID and the values of Referenced Frame Number (none: no element).
struct Image {
  std::string uid;
  std::vector<int32_t> frames;
};

// Gives the item a Referenced Image Sequence listing the images.
inline void referenceImages(DCelement* parent, const std::vector<Image>& images) {
  DCelement* seq = sequence(parent, 0x00081140);
  for (const auto& image : images) {
    DCelement* it = item(seq);
    DCaddText(it, 0x00081150, "1.2.840.10008.5.1.4.1.1.2");
    DCaddText(it, 0x00081155, image.uid.c_str());
    if (!image.frames.empty()) texts(it, 0x00081160, [&] {
        std::vector<std::string> t;
        for (int32_t f : image.frames) t.push_back(std::to_string(f));
        return t;
      }());
  }
}

// A Graphic Annotation Sequence item on a layer, referencing the images (none: no sequence).
inline DCelement* annotationItem(DCrecord* ds, const char* layer, const std::vector<Image>& images) {
  DCelement* seq = DCfindElement(ds, nullptr, 0x00700001, 0);
  if (!seq) seq = sequence(ds, 0x00700001);
  DCelement* it = item(seq);
  if (!images.empty()) referenceImages(it, images);
  DCaddText(it, 0x00700002, layer);
  return it;
}

inline DCelement* graphicItem(DCelement* annotation, const char* type, const std::vector<double>& data,
                              int32_t count = -1, const char* units = "PIXEL") {
  DCelement* seq = DCfindElement(annotation, nullptr, 0x00700009, 0);
  if (!seq) seq = sequence(annotation, 0x00700009);
  DCelement* it = item(seq);
  if (units) DCaddText(it, 0x00700005, units);
  DCaddInt(it, 0x00700020, 2);
  DCaddInt(it, 0x00700021, count >= 0 ? count : static_cast<int32_t>(data.size() / 2));
  reals(it, 0x00700022, data);
  DCaddText(it, 0x00700023, type);
  return it;
}

// The identifying attributes that a written file needs.
inline void identify(DCcontext* c, const char* instance = "1.2.999.7.41.9.1") {
  DCaddText(c, 0x00080016, kGspsClass);
  DCaddText(c, 0x00080018, instance);
}

}  // namespace pstest
