// Which attribute of a decoded dataset lands in which field of which record.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "DCODdecoder.h"
#include "DCdataset.h"
#include "DCread.h"
#include "DCutil.h"
#include "OB.h"

namespace {

DCelement* top(DCrecord* ds, uint32_t tag) { return DCfindElement(ds, nullptr, tag, 0); }
DCelement* deep(DCrecord* ds, uint32_t tag) { return DCfindElement(ds, nullptr, tag, 1); }

std::string text(DCelement* e, int n = 0) {
  if (!e || DCvalueCount(e) <= n) return {};
  const char* t = DCelementTextAt(e, n);
  std::string s = t ? t : "";
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

bool present(DCelement* e, int n = 0) { return e && DCvalueCount(e) > n; }

int32_t readInt(void* record, int32_t id) {
  int32_t v = 0;
  OBrecordGet(record, id, &v);
  return v;
}

std::string readText(void* record, int32_t id) {
  char buf[80] = "";
  OBrecordGetText(record, id, buf, sizeof buf);
  return buf;
}

// The first item of a sequence element, or null.
DCelement* firstItem(DCelement* seq) {
  if (!seq) return nullptr;
  auto* c = static_cast<DCelement*>(static_cast<void*>(seq->children.first));
  return c && c->tag == DC_TAG_ITEM ? c : nullptr;
}

int32_t clampTo32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < 0) return -1;
  return static_cast<int32_t>(v);
}

// Size of the stream the dataset was decoded from: the context's while it is attached, else the one
// the element's values keep (Pixel Data frames and long values stay readable after the read).
int64_t streamSizeOf(DCrecord* ds, DCelement* e) {
  DCcontext* root = DCrootContext(ds);
  if (root && root->stream) {
    int64_t s = DCstreamSize(root->stream);
    if (s > 0) return s;
  }
  for (DCvalue* v = e ? DCnthValue(e, 0) : nullptr; v; v = nullptr) {
    if (v->kind == DC_KIND_PROCESSED) {
      if (BAstream* s = static_cast<DCprocessedValue*>(v)->source) return DCstreamSize(s);
    } else if (v->kind == DC_KIND_DEFERRED) {
      if (BAstream* s = static_cast<DCdeferredValue*>(v)->source) return DCstreamSize(s);
    }
  }
  return root ? root->length : 0;
}

}  // namespace

int DCODnmImageTypeCode(const char* third) {
  if (!third) return 0;
  static const struct { const char* t; int code; } rows[] = {
      {"STATIC", 1001}, {"DYNAMIC", 1002}, {"GATED", 1003}, {"TOMO", 1004}, {"GATED TOMO", 1005},
      {"WHOLE BODY", 1006}, {"RECON TOMO", 1007}, {"RECON GATED TOMO", 1008}};
  for (const auto& r : rows)
    if (std::strcmp(third, r.t) == 0) return r.code;
  return 0;
}

int DCODpetSeriesTypeCode(const char* counts, const char* v1, const char* v2) {
  auto eq = [](const char* a, const char* b) { return a && std::strcmp(a, b) == 0; };
  int base;
  if (eq(counts, "TRANSMISSION")) {
    return eq(v2, "IMAGE") ? 2012 : eq(v2, "REPROJECTION") ? 2020 : 2011;
  } else if (eq(v1, "STATIC")) {
    base = 2001;
    return eq(v2, "IMAGE") ? 2002 : eq(v2, "REPROJECTION") ? 2015 : base;
  } else if (eq(v1, "DYNAMIC")) {
    return eq(v2, "IMAGE") ? 2004 : eq(v2, "REPROJECTION") ? 2016 : 2003;
  } else if (eq(v1, "GATED")) {
    return eq(v2, "IMAGE") ? 2006 : eq(v2, "REPROJECTION") ? 2017 : 2005;
  } else if (eq(v1, "WHOLE BODY")) {
    return eq(v2, "IMAGE") ? 2008 : eq(v2, "REPROJECTION") ? 2018 : 2007;
  }
  return 0;
}

// ---------------------------------------------------------------- image

int DCODdecodeImage(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  _seriesOB* series = image->series;
  _studyOB* study = series ? series->study : nullptr;
  _patientOB* patient = study ? study->patient : nullptr;
  if (!series || !study || !patient) return -1;
  DCODdecodeImageAttributes(ds, image);
  DCODdecodePalette(ds, image);
  DCODdecodeOverlays(ds, image);
  DCODdecodeImportInfo(ds, image);
  DCODdecodeSeries(ds, series);
  DCODdecodeEquipment(ds, series);
  DCODdecodeStudy(ds, study);
  DCODdecodePatient(ds, patient);
  std::string modality = readText(series, 0xB000);
  if (modality == "MR") DCODdecodeMR(ds, image);
  else if (modality == "CT") DCODdecodeCT(ds, image);
  else if (modality == "NM") DCODdecodeNM(ds, image);
  else if (modality == "PT") DCODdecodePT(ds, image);
  return 0;
}

// Pixel Data position: 0x1806 the offset of the first value (native) or of the value (the offset
// table item, encapsulated); 0x1807 the bytes from there to the end of the stream. Both fields are
// 32-bit: an offset past 2 GiB is not representable and is stored as -1, which the import refuses;
// the length saturates (the import measures the file itself).
static void pixelPosition(DCrecord* ds, _imageOB* image) {
  DCelement* px = top(ds, DC_TAG_PIXEL_DATA);
  if (!px) return;
  std::string ts = text(deep(ds, 0x00020010));
  bool encapsulated = !ts.empty() && ts != "1.2.840.10008.1.2" && ts != "1.2.840.10008.1.2.1" &&
                      ts != "1.2.840.10008.1.2.2";
  int64_t offset;
  if (encapsulated) {
    offset = px->fileOffset + 12;
  } else {
    if (!DCnthValue(px, 0)) return;
    offset = DCelementOffset(px);
  }
  int64_t rest = streamSizeOf(ds, px) - offset;
  OBimageVaSet(image, 0x1806, static_cast<int>(offset > std::numeric_limits<int32_t>::max() ? -1 : offset),
               0x1807, static_cast<int>(clampTo32(rest < 0 ? 0 : rest)), 0);
}

int DCODdecodeImageAttributes(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  DCelement* it = deep(ds, 0x00080008);
  if (it) {
    std::string v[4];
    const char* p[4];
    int n = DCvalueCount(it) < 4 ? DCvalueCount(it) : 4;
    for (int i = 0; i < n; ++i) {
      v[i] = text(it, i);
      p[i] = v[i].c_str();
    }
    OBimageSetImageType(image, p, n);
  }
  DCODcopyDate(ds, 0x00080022, image, 0xE008);
  DCODcopyDate(ds, 0x00080023, image, 0xE003);
  DCODcopyTime(ds, 0x00080032, image, 0xE009);
  DCODcopyTime(ds, 0x00080033, image, 0xE004);
  DCODcopyString(ds, 0x00200012, image, 0xE007);
  DCODcopyInt(ds, 0x00200013, image, 0xE000, 1);
  DCODcopyString(ds, 0x00201002, image, 0xE00A);
  DCODcopyString(ds, 0x00280004, image, 0xE02D);
  DCODcopyInt(ds, 0x00280006, image, 0xE031, 0);
  DCODcopyInt(ds, 0x00280010, image, 0xE02E, 0);
  DCODcopyInt(ds, 0x00280011, image, 0xE02F, 0);
  DCODcopyInt(ds, 0x00280002, image, 0xE02C, 1);
  DCODcopyDoubleAt(ds, 0x00280030, 0, image, 0xE00C, 0);
  DCODcopyDoubleAt(ds, 0x00280030, 1, image, 0xE00D, 0);
  DCODcopyIntAt(ds, 0x00280034, 0, image, 0xE032, 1);
  DCODcopyIntAt(ds, 0x00280034, 1, image, 0xE033, 1);
  for (int i = 0; i < 6; ++i) DCODcopyDoubleAt(ds, 0x00200037, i, image, 0xE00E + i, 0);
  for (int i = 0; i < 3; ++i) DCODcopyDoubleAt(ds, 0x00200032, i, image, 0xE014 + i, 0);
  DCODcopyDouble(ds, 0x00201041, image, 0xE018, 0);
  DCODcopyDouble(ds, 0x00180050, image, 0xE017, 0);
  DCODcopyInt(ds, 0x00280008, image, 0xE02A, 1);
  DCODcopyInt(ds, 0x00280100, image, 0xB008, 16);
  // Bits Stored defaults to Bits Allocated, High Bit to Bits Stored - 1.
  DCODcopyInt(ds, 0x00280101, image, 0xE030, readInt(image, 0xB008));
  DCODcopyInt(ds, 0x00280102, image, 0xE036, readInt(image, 0xE030) - 1);
  DCODcopyInt(ds, 0x00280103, image, 0xB00B, 0);
  DCODcopyInt(ds, 0x00280106, image, 0xE034, 0);
  DCODcopyInt(ds, 0x00280107, image, 0xE035, 0);
  DCODcopyString(ds, 0x00080018, image, 0x2000);
  pixelPosition(ds, image);
  DCODcopyString(ds, 0x00180010, image, 0xE019);
  DCODcopyString(ds, 0x00204000, image, 0xE03F);
  DCelement* po = top(ds, 0x00200020);
  if (po && DCvalueCount(po) == 2) {
    std::string r = text(po, 0), c = text(po, 1);
    OBimageVaSet(image, 0xE001, r.c_str(), 0xE002, c.c_str(), 0);
  }
  DCODfixSamplesPerPixel(image);
  DCODdecodeVoiLut(ds, image);
  DCODdecodeModalityLut(ds, image);
  return 0;
}

int DCODfixSamplesPerPixel(_imageOB* image) {
  if (!image) return -1;
  int32_t s = readInt(image, 0xE02C);
  if (s >= 1 && s <= 4) return 0;
  int code = DCphotometricCode(readText(image, 0xE02D).c_str());
  int fixed = (code == 6 || code == 7) ? 4 : (code == 4 || code == 5 || (code >= 8 && code <= 10)) ? 3 : 1;
  return DCODsetIntField(image, 0xE02C, fixed) == 0 ? 0 : -1;
}

int DCODdecodeVoiLut(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  DCelement* wc = deep(ds, 0x00281050);
  DCelement* ww = deep(ds, 0x00281051);
  auto voi = [&]() -> _voiLutOB* {
    _voiLutOB* v = image->voiLut;
    if (v) return v;
    v = DBcreateVoiLut();
    if (v && OBcreateLink(12, image, v) != 0) {
      OBobjectFree(v);
      v = nullptr;
    }
    return v;
  };
  int c = wc ? DCvalueCount(wc) : 0;
  if (c > 64) c = 64;  // the record keeps at most 64 windows
  if (c > 0 && ww && DCvalueCount(ww) >= 1) {
    std::vector<float> centres(static_cast<size_t>(c)), widths(static_cast<size_t>(c));
    for (int i = 0; i < c; ++i) {
      centres[static_cast<size_t>(i)] = static_cast<float>(DCelementDoubleAt(wc, i, 0));
      widths[static_cast<size_t>(i)] = present(ww, i) ? static_cast<float>(DCelementDoubleAt(ww, i, 0)) : 0.0f;
    }
    if (_voiLutOB* v = voi()) {
      OBvoiLutVaSet(v, 0x12001, c, 0);
      OBvoiLutVaSet(v, 0x12002, centres.data(), 0x12003, widths.data(), 0);
    }
  }
  DCelement* item = firstItem(top(ds, 0x00283010));
  if (item && DCfindElement(item, nullptr, 0x00283002, 0)) {
    if (_voiLutOB* v = voi()) OBvoiLutVaSet(v, 0x12000, 999, 0);
  }
  return 0;
}

int DCODdecodeModalityLut(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  double slope, intercept;
  const char* name = "";
  if (top(ds, 0x00281052)) {
    intercept = static_cast<float>(DCgetDouble(ds, 0x00281052, 0));
    // A missing slope is the identity, not 0.
    DCelement* s = deep(ds, 0x00281053);
    slope = present(s) ? static_cast<float>(DCelementDouble(s, 1)) : 1.0;
  } else {
    DCelement* item = firstItem(top(ds, 0x00283000));
    if (!item || !DCfindElement(item, nullptr, 0x00283002, 0)) return 0;
    slope = 1;
    intercept = 0;
    name = "JRV_LUT";
  }
  _modalityLutOB* m = image->modalityLut;
  if (!m) {
    m = DBcreateModalityLut();
    if (!m) return -1;
    if (OBcreateLink(13, image, m) != 0) {
      OBobjectFree(m);
      return -1;
    }
  }
  OBmodalityLutVaSet(m, 0xB00F, slope, 0xB00E, intercept, 0x12800, name, 0);
  return 0;
}

int DCODdecodePalette(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  if (text(deep(ds, 0x00280004)) != "PALETTE COLOR") return 0;
  _lutOB* lut = image->lut;
  if (!lut) {
    lut = DBcreateLut();
    if (!lut) return -1;
    if (OBcreateLink(23, lut, image) != 0) {
      OBobjectFree(lut);
      return -1;
    }
  }
  uint32_t descBase = 0x00281101, dataBase = 0x00281201;
  if (!deep(ds, descBase)) {
    descBase = 0x00281111;
    dataBase = 0x00281211;
  }
  bool segmented = !deep(ds, dataBase);
  if (segmented) {
    dataBase = 0x00281221;
    OBcopyText(lut->explanation, sizeof lut->explanation, "SEGMENTED DATA");
  }
  OBlutColour* colours[3] = {&lut->red, &lut->green, &lut->blue};
  int result = 0;
  for (uint32_t k = 0; k < 3; ++k) {
    OBlutColour* c = colours[k];
    DCelement* desc = deep(ds, descBase + k);
    DCelement* data = deep(ds, dataBase + k);
    if (desc) {
      // US or SS descriptors: the entry count is unsigned, 0 meaning 65536.
      int32_t n = DCelementIntAt(desc, 0, 0) & 0xFFFF;
      c->entries = n == 0 ? 65536 : n;
      c->firstMapped = DCelementIntAt(desc, 1, 0) & 0xFFFF;
      c->bitsPerEntry = DCelementIntAt(desc, 2, 0) & 0xFFFF;
    }
    if (data) {
      c->dataOffset = DCelementOffset(data);
      // Plain tables hold at most two bytes per entry; 8-bit tables may pack one byte per entry, so
      // the value's own length bounds what is read.
      int64_t length = DCelementLength(data);
      c->byteCount = segmented ? length : std::min<int64_t>(length, int64_t{c->entries} * 2);
    }
    if (k == 0 && (!desc || !data)) result = -1;
  }
  return result;
}

int DCODdecodeOverlays(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  _overlayOB* last = image->overlays;
  int number = 0;
  while (last && last->header.next) last = reinterpret_cast<_overlayOB*>(last->header.next);
  for (uint32_t g = 0x6000; g <= 0x601E; g += 2) {
    uint32_t G = g << 16;
    DCelement* rowsE = top(ds, G | 0x0010);
    int32_t rows = present(rowsE) ? DCelementInt(rowsE, 0) : 0;
    if (rows == 0) return 0;
    _overlayOB* ov = DBcreateOverlayMultiple();
    if (!ov) return -1;
    if (OBcreateLink(11, image, ov) != 0) {
      OBobjectFree(ov);
      return -1;
    }
    ov->number = ++number;
    ov->rows = rows;
    ov->columns = DCgetTopInt(ds, G | 0x0011, 0);
    OBcopyText(ov->overlayType, sizeof ov->overlayType, text(top(ds, G | 0x0040)).c_str());
    ov->originRow = DCgetTopIntAt(ds, G | 0x0050, 0, 0);
    ov->originColumn = DCgetTopIntAt(ds, G | 0x0050, 1, 0);
    ov->bitsAllocated = DCgetTopInt(ds, G | 0x0100, 0);
    ov->bitPosition = DCgetTopInt(ds, G | 0x0102, 0);
    OBcopyText(ov->label, sizeof ov->label, text(top(ds, G | 0x1500)).c_str());
    // Multi-frame overlays: how many frames they cover and the first image frame they belong to.
    ov->frames = DCgetTopInt(ds, G | 0x0015, 0);
    ov->frameOrigin = DCgetTopInt(ds, G | 0x0051, 0);
    DCelement* data;
    if (ov->bitsAllocated == 1 && ov->bitPosition == 0) {
      data = top(ds, G | 0x3000);
      if (!data || !DCnthValue(data, 0)) return -1;
      ov->dataOffset = DCelementOffset(data);
      ov->dataLength = DCelementLength(data);
    } else {
      data = top(ds, DC_TAG_PIXEL_DATA);
      if (!data) return -1;
      std::string ts = text(deep(ds, 0x00020010));
      bool encapsulated = !ts.empty() && ts != "1.2.840.10008.1.2" && ts != "1.2.840.10008.1.2.1" &&
                          ts != "1.2.840.10008.1.2.2";
      int64_t offset;
      if (encapsulated) {
        offset = data->fileOffset + 12;
      } else {
        if (!DCnthValue(data, 0)) return -1;
        offset = DCelementOffset(data);
      }
      int64_t size = streamSizeOf(ds, data);
      ov->dataOffset = offset;
      ov->dataLength = size > offset ? size - offset : 0;
    }
    OBcopyText(ov->vr, sizeof ov->vr, DCelementVr(data) == DC_VR_OB ? "OB" : "OW");
  }
  return 0;
}

int DCODdecodeImportInfo(DCrecord* ds, _imageOB* image) {
  if (!ds || !image || !image->importInfo) return -1;
  _importInfoOB* info = image->importInfo;
  int r = 0;
  r |= DCODcopyString(ds, 0x00080016, info, 0x13002);
  r |= DCODcopyString(ds, 0x00020010, info, 0x13003, 1);
  DCcontext* root = DCrootContext(ds);
  bool big = root && root->byteOrder == DC_BYTE_ORDER_BIG;
  r |= DCODsetField(info, 0x13000, "DICOM");
  r |= DCODsetField(info, 0x13001, big ? "BIG_ENDIAN" : "LITTLE_ENDIAN");
  return r == 0 ? 0 : -1;
}

// ---------------------------------------------------------------- series, study, patient

int DCODdecodeSeries(DCrecord* ds, _seriesOB* series) {
  if (!ds || !series) return -1;
  DCODcopyDate(ds, 0x00080021, series, 0xB020);
  DCODcopyTime(ds, 0x00080031, series, 0xB021);
  DCODcopyString(ds, 0x00080060, series, 0xB000);
  DCODcopyString(ds, 0x0008103E, series, 0xB027);
  DCODcopyString(ds, 0x00181030, series, 0xB026);
  DCODcopyString(ds, 0x00185100, series, 0xB023);
  DCODcopyString(ds, 0x0020000E, series, 0xB01D);
  DCODcopyInt(ds, 0x00200011, series, 0xB01E, 1);
  DCODcopyString(ds, 0x00200060, series, 0xB01F);
  DCODcopyString(ds, 0x00180015, series, 0xB022);
  DCODcopyCount(ds, 0x00081070, series, 0xB028);
  DCODcopyString(ds, 0x00081070, series, 0xB029);
  DCODcopyString(ds, 0x00180020, series, 0xB001);
  DCODcopyString(ds, 0x00200052, series, 0xD000, 1);
  DCODdecodeLocalizers(ds, series);
  return 0;
}

int DCODdecodeLocalizers(DCrecord* ds, _seriesOB* series) {
  if (!ds || !series) return -1;
  DCelement* seq = top(ds, 0x00081140);
  if (!seq) return 0;
  int number = 0;
  for (DCrecord* r = seq->children.first; r; r = r->next) {
    auto* item = static_cast<DCelement*>(static_cast<void*>(r));
    if (item->tag != DC_TAG_ITEM) continue;
    std::string uid = text(DCfindElement(item, nullptr, 0x00081155, 0));
    if (uid.empty()) continue;
    int32_t frame = DCgetTopInt(item, 0x00081160, 0);
    bool known = false;
    for (_seriesLocalizerOB* l = series->localizers; l; l = reinterpret_cast<_seriesLocalizerOB*>(l->header.next))
      if (uid == l->uid && frame == l->frameNumber) known = true;
    if (known) continue;
    _seriesLocalizerOB* loc = DBcreateSeriesLocalizer();
    if (!loc) return -1;
    if (OBcreateLink(45, series, loc) != 0) {
      OBobjectFree(loc);
      return -1;
    }
    loc->number = ++number;
    OBcopyText(loc->uid, sizeof loc->uid, uid.c_str());
    loc->frameNumber = frame;
  }
  return 0;
}

int DCODdecodeEquipment(DCrecord* ds, _seriesOB* series) {
  if (!ds || !series) return -1;
  static const struct { uint32_t tag; int32_t id; } rows[] = {
      {0x00080070, 0xC000}, {0x00080080, 0xC001}, {0x00080081, 0xC002}, {0x00081010, 0xC003},
      {0x00081090, 0xC005}, {0x00181000, 0xC006}, {0x00181020, 0xC00A}};
  for (const auto& r : rows) DCODcopyString(ds, r.tag, series, r.id);
  DCODcopyDouble(ds, 0x00181050, series, 0xC007, 0);
  return 0;
}

int DCODdecodeStudy(DCrecord* ds, _studyOB* study) {
  if (!ds || !study) return -1;
  DCODcopyDate(ds, 0x00080020, study, 0xA801);
  DCODcopyTime(ds, 0x00080030, study, 0xA802);
  static const struct { uint32_t tag; int32_t id; } rows[] = {
      {0x00080050, 0xA830}, {0x00080090, 0xA822}, {0x00081030, 0xA827}, {0x00081060, 0xA82A},
      {0x00102180, 0xA807}, {0x00200010, 0xA803}, {0x00081040, 0xA828}, {0x00081050, 0xA829},
      {0x00321032, 0xA810}, {0x00321033, 0xA811}};
  for (const auto& r : rows) DCODcopyString(ds, r.tag, study, r.id);
  DCODcopyDouble(ds, 0x00101020, study, 0xA836, study->sizeM);
  DCODcopyDouble(ds, 0x00101030, study, 0xA835, study->weightKg);
  int r = DCODcopyString(ds, 0x0020000D, study, 0xA800);
  r |= DCODcopyString(ds, 0x0020000D, study, 0x2000);
  return r == 0 ? 0 : -1;
}

int DCODdecodePatient(DCrecord* ds, _patientOB* patient) {
  if (!ds || !patient) return -1;
  int result = 0;
  const char* name = DCgetText(ds, 0x00100010);
  if (name && OBpatientFullNameSet(patient, name, "%FAM^%FIR^%MID^%PRE^%SUF") != 0) result = -1;
  if (DCODcopyString(ds, 0x00100020, patient, 0xA000) != 0) result = -1;
  DCODcopyDate(ds, 0x00100030, patient, 0xA007);
  DCODcopyString(ds, 0x00100040, patient, 0xA009);
  return result;
}

// ---------------------------------------------------------------- modalities

int DCODdecodeMR(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  DCODcopyDouble(ds, 0x00180080, image, 0xF801, 0);
  DCODcopyDouble(ds, 0x00180081, image, 0xF802, 0);
  DCODcopyDouble(ds, 0x00181314, image, 0xF822, 0);
  DCODcopyInt(ds, 0x00180091, image, 0xF803, 0);
  DCODcopyDouble(ds, 0x00180088, image, 0xF80C, 0);
  DCODcopyDouble(ds, 0x00180087, image, 0xF80B, 0);
  DCODcopyString(ds, 0x00180023, image, 0xF800);
  DCODcopyString(ds, 0x00180024, image, 0xF806);
  DCODcopyDouble(ds, 0x00180083, image, 0xF808, 0);
  DCODcopyDouble(ds, 0x00181100, image, 0xF81C, 0);
  DCODcopyString(ds, 0x00181312, image, 0xF821);
  DCODcopyDouble(ds, 0x00180082, image, 0xF804, 0);
  DCODcopyString(ds, 0x00180021, image, 0xF82A);
  DCelement* m = top(ds, 0x00181310);
  if (m && DCvalueCount(m) == 4) {
    int32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = DCelementIntAt(m, i, 0);
    OBimageVaSet(image, 0xF81F, v, 0);
  }
  return 0;
}

int DCODdecodeCT(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  DCODcopyDouble(ds, 0x00180060, image, 0xE800, 0);
  DCODcopyInt(ds, 0x00181151, image, 0xE805, 0);
  DCODcopyInt(ds, 0x00181152, image, 0xE806, 0);
  DCODcopyDouble(ds, 0x00181120, image, 0xF001, 0);
  DCODcopyDouble(ds, 0x00181100, image, 0xF81C, 0);
  return 0;
}

int DCODdecodeRadiopharmaceutical(DCrecord* ds, _imageOB* image) {
  if (!ds || !image) return -1;
  DCelement* item = firstItem(top(ds, 0x00540016));
  if (!item) return 0;
  DCODcopyString(item, 0x00180031, image, 0xE037);
  DCODcopyDouble(item, 0x00181071, image, 0xE03B, 0);
  DCODcopyTime(item, 0x00181072, image, 0xE03C);
  DCODcopyTime(item, 0x00181073, image, 0xE03D);
  DCODcopyDouble(item, 0x00181074, image, 0xE03E, 0);
  DCelement* hl = DCfindElement(item, nullptr, 0x00181075, 0);
  if (present(hl)) DCODsetIntField(image, 0xE038, DCdoubleToInt32(DCelementDouble(hl, 0)));
  return 0;
}

int DCODdecodeNM(DCrecord* ds, _imageOB* image) {
  if (!ds || !image || !image->series) return -1;
  _seriesOB* series = image->series;
  DCODdecodeRadiopharmaceutical(ds, image);
  std::string third = text(deep(ds, 0x00080008), 2);
  int code = DCODnmImageTypeCode(third.c_str());
  if (code) OBseriesVaSet(series, 0x14802, code, 0);
  DCODcopyInt(ds, 0x00540021, image, 0x15803, 0);
  if (readInt(image, 0x15803) == 1 && (third == "TOMO" || third == "RECON TOMO")) {
    DCelement* det = firstItem(top(ds, 0x00540022));
    if (det) {
      for (int i = 0; i < 3; ++i) DCODcopyDoubleAt(det, 0x00200032, i, image, 0xE014 + i, 0);
      for (int i = 0; i < 6; ++i) DCODcopyDoubleAt(det, 0x00200037, i, image, 0xE00E + i, 0);
    }
  }
  DCODcopyInt(ds, 0x00540071, series, 0x14817, 0);
  DCODcopyInt(ds, 0x00540031, series, 0x1481E, 0);
  bool gated = code == 1003 || code == 1005 || code == 1008;
  if (gated) {
    DCODcopyInt(ds, 0x00280008, series, 0x1482B, 0);
    OBseriesVaSet(series, 0x14825, 0, 0);
  }
  DCelement* windows = deep(ds, 0x00540011);
  int nWindows = present(windows) ? DCelementInt(windows, 0) : 0;
  OBseriesVaSet(series, 0x14808, nWindows, 0);
  if (nWindows > 32) nWindows = 32;
  DCelement* lower = deep(ds, 0x00540014);
  DCelement* upper = deep(ds, 0x00540015);
  for (int i = 0; i < nWindows; ++i) {
    float lo = present(lower) ? static_cast<float>(DCelementDouble(lower, 0)) : 0.0f;
    float up = present(upper) ? static_cast<float>(DCelementDouble(upper, 0)) : 0.0f;
    if (lo != 0) OBseriesVaSet(series, 0x14823, i, 0x14828, DCdoubleToInt32(lo), 0);
    if (up != 0) OBseriesVaSet(series, 0x14823, i, 0x14827, DCdoubleToInt32(up), 0);
  }
  DCelement* ft = deep(ds, 0x00181063);
  if (present(ft)) {
    int32_t v = DCdoubleToInt32(DCelementDouble(ft, 0));
    OBseriesVaSet(series, 0x14837, v, 0);
    if (gated) OBseriesVaSet(series, 0x14825, 0, 0x1482A, v, 0);
  }
  auto perPhase = [&](uint32_t tag, auto&& set) {
    DCelement* e = deep(ds, tag);
    if (!e) return;
    int n = DCvalueCount(e);
    if (n > 64) n = 64;
    for (int i = 0; i < n; ++i) {
      int32_t v = DCdoubleToInt32(DCelementDoubleAt(e, i, 0));
      if (v == 0) break;
      set(i, v);
    }
  };
  perPhase(0x00540033, [&](int i, int32_t v) { OBseriesVaSet(series, 0x14825, i, 0x1482B, v, 0xB030, i, 0xB031, v, 0); });
  perPhase(0x00181242, [&](int i, int32_t v) { OBseriesVaSet(series, 0x14825, i, 0x1482A, v, 0x14837, v, 0); });
  perPhase(0x00540036, [&](int i, int32_t v) { OBseriesVaSet(series, 0x14825, i, 0x1482D, v, 0); });
  perPhase(0x00540038, [&](int i, int32_t v) { OBseriesVaSet(series, 0x14825, i, 0x1482C, v, 0); });
  return 0;
}

int DCODdecodePT(DCrecord* ds, _imageOB* image) {
  if (!ds || !image || !image->series) return -1;
  DCODdecodeRadiopharmaceutical(ds, image);
  std::string counts = text(deep(ds, 0x00541002));
  DCelement* st = deep(ds, 0x00541000);
  std::string v1 = text(st, 0), v2 = text(st, 1);
  int code = DCODpetSeriesTypeCode(counts.c_str(), v1.c_str(), v2.c_str());
  if (code) OBseriesVaSet(image->series, 0x14802, code, 0);
  DCODcopyString(ds, 0x00541001, image, 0xE039);
  DCelement* ft = deep(ds, 0x00181063);
  if (present(ft)) DCODsetDoubleField(image, 0xE021, static_cast<float>(DCelementDouble(ft, 0)));
  DCelement* afd = deep(ds, 0x00181242);
  if (present(afd)) DCODsetIntField(image, 0xE028, DCdoubleToInt32(DCelementDouble(afd, 0)));
  return 0;
}

// ---------------------------------------------------------------- interpretation and data lists

int DCODdecodeInterpretationObject(DCrecord* ds, _textOB* textRec) {
  if (!ds || !textRec) return -1;
  _interpretationOB* interp = textRec->interpretation;
  _resultsOB* results = interp ? interp->results : nullptr;
  _studyOB* study = textRec->study;
  _patientOB* patient = study ? study->patient : nullptr;
  if (!interp || !results || !study || !patient) return -1;
  int r = DCODcopyString(ds, 0x40091040, textRec, 0x2000);
  DCODcopyString(ds, 0x40091010, textRec, 0x18801);
  DCODcopyString(ds, 0x40080212, textRec, 0x18005);
  DCODcopyString(ds, 0x40091030, textRec, 0x18800);
  if (r != 0) return r;
  if (_privateDataOB* priv = textRec->privateData) {
    DCelement* kw = deep(ds, 0x40091020);
    int n = kw ? DCvalueCount(kw) : 0;
    for (int i = 0; i < n && i < 10; ++i) {
      std::string k = text(kw, i);
      if (k.size() > 80) k.resize(80);
      OBcopyText(priv->keywords[i], sizeof priv->keywords[i], k.c_str());
    }
  }
  r = DCODcopyString(ds, 0x00080018, interp, 0x2000);
  DCODcopyString(ds, 0x40080210, interp, 0x18004);
  DCODcopyString(ds, 0x40080212, interp, 0x18005);
  DCODcopyDate(ds, 0x40080100, interp, 0x18006);
  DCODcopyTime(ds, 0x40080101, interp, 0x18007);
  DCODcopyDate(ds, 0x40080108, interp, 0x1800A);
  DCODcopyTime(ds, 0x40080109, interp, 0x1800B);
  if (r != 0) return r;
  r = DCODcopyString(ds, 0x40091005, results, 0x2000);
  if (r != 0) return r;
  r = DCODdecodeStudy(ds, study);
  if (r != 0) return r;
  r = DCODdecodePatient(ds, patient);
  if (r != 0) return r;
  std::string type = readText(interp, 0x18004), status = readText(interp, 0x18005);
  std::string date, time;
  auto upper = [](std::string s) {
    for (char& c : s) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  if (upper(status) == "RECORDED") {
    date = readText(interp, 0x18006);
    time = readText(interp, 0x18007);
  } else if (upper(status) == "TRANSCRIBED") {
    date = readText(interp, 0x1800A);
    time = readText(interp, 0x1800B);
  }
  OBtextVaSet(textRec, 0x18004, type.c_str(), 0x18005, status.c_str(), 0);
  // The record setters refuse an empty date or time text in some kinds: write them one by one.
  OBtextVaSet(textRec, 0x18000, date.c_str(), 0);
  OBtextVaSet(textRec, 0x18001, time.c_str(), 0);
  return 0;
}

int DCODdecodeDatalist(DCrecord* ds, _datalistOB* list) {
  if (!ds || !list || !list->study || !list->study->patient) return -1;
  auto copy = [&](uint32_t tag, int32_t id) {
    std::string t = text(top(ds, tag));
    if (!top(ds, tag)) return 0;
    return OBdatalistVaSet(list, id, t.c_str(), 0) == 0 ? 0 : -1;
  };
  int r = copy(0x00194000, 0x1B800);
  r |= copy(0x00194010, 0x1B801);
  r |= copy(0x00194040, 0x1B802);
  r |= copy(0x00080018, 0x2000);
  DCelement* tags = top(ds, 0x00194020);
  DCelement* values = top(ds, 0x00194030);
  for (int i = 0; i < 10; ++i) {
    if (present(tags, i)) {
      std::string t = text(tags, i);
      if (t.size() > 32) t.resize(32);
      OBcopyText(list->tags[i], sizeof list->tags[i], t.c_str());
    }
    if (present(values, i)) {
      std::string t = text(values, i);
      if (t.size() > 128) t.resize(128);
      OBcopyText(list->tagValues[i], sizeof list->tagValues[i], t.c_str());
    }
  }
  r |= DCODdecodeStudy(ds, list->study);
  r |= DCODdecodePatient(ds, list->study->patient);
  return r == 0 ? 0 : -1;
}
