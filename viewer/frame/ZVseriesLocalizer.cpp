#include "ZVseriesLocalizer.h"

#include <cstring>
#include <string>
#include <vector>

#include "OBrecords.h"
#include "QnOriginalImage.h"
#include "ZVimageItem.h"
#include "ZVirc.h"
#include "ZVreferenceLines.h"
#include "ZVviewerItems.h"

namespace {

constexpr int16_t kLocalizerType = 6;  // the LOCALIZER value of Image Type

const _imageOB* recordOf(ImageItem* i) { return i && i->Model() ? i->Model()->Record() : nullptr; }

std::string frameOfReference(const _imageOB* im) {
  return im && im->series && im->series->frameOfRef ? std::string(im->series->frameOfRef->frameOfReferenceUid)
                                                    : std::string();
}

bool typedLocalizer(const _imageOB* im) {
  for (int k = 0; im && k < im->imageTypeCount && k < 8; ++k)
    if (im->imageType[k] == kLocalizerType) return true;
  return false;
}

// The frame `index` of an image of another series, through that series' image model, pixels read.
CQnOriginalFrame* frameOf(ImageItem* image, int index) {
  SeriesItem* s = image ? image->Series() : nullptr;
  if (!s || !image->OpenContent()) return nullptr;
  s->LoadHeaders();
  CQnOriginalImage* model = s->ImageModel();
  CQnOriginalFrame* f = model ? model->FindFrame(image->Model(), index) : nullptr;
  if (!f) return nullptr;
  // A frame its own window is reading arrives with that read; the thumbnail shows it from then on.
  if (!f->ArePixelsLoaded() && !f->IsPixelRequestPending() && f->LoadNow() != 0) return nullptr;
  return f;
}

// Whether the plane of `f` is cut by the plane of `first` inside the image.
bool cutBy(CZVframe* f, CZVframe* first) {
  auto* a = new ZVpatientOrientation();
  auto* b = new ZVpatientOrientation();
  a->SetFromFrame(f, 1);
  b->SetFromFrame(first, 1);
  double x1, y1, x2, y2;
  const bool cut = ZVintersectPlanes(a, b, &x1, &y1, &x2, &y2) != 0;
  a->Release();
  b->Release();
  return cut;
}

CZVframe* findLocalizer(SeriesItem* series, CZVframe* first) {
  StudyItem* study = series ? series->Study() : nullptr;
  auto* of = dynamic_cast<CQnOriginalFrame*>(first);
  const _imageOB* own = of && of->GetItem() ? of->GetItem()->Record() : nullptr;
  if (!study || !own) return nullptr;
  // The images the series references, in the order of its records.
  for (const _seriesLocalizerOB* l = own->series ? own->series->localizers : nullptr; l;
       l = reinterpret_cast<const _seriesLocalizerOB*>(l->header.next)) {
    for (SeriesItem* s : study->Series())
      for (ImageItem* i : s->Images())
        if (!i->uid.empty() && i->uid == l->uid)
          if (CQnOriginalFrame* f = frameOf(i, l->frameNumber > 0 ? l->frameNumber - 1 : 0)) return f;
  }
  // Else a localizer of the same frame of reference.
  const std::string reference = frameOfReference(own);
  if (reference.empty()) return nullptr;
  for (SeriesItem* s : study->Series()) {
    const std::vector<ImageItem*> images = s->Images();
    // A series is looked into only when its first image is a localizer: other series' headers stay
    // unread.
    if (s == series || images.empty() || !images.front()->OpenContent()) continue;
    const _imageOB* head = recordOf(images.front());
    if (!typedLocalizer(head) || frameOfReference(head) != reference) continue;
    for (ImageItem* i : images) {
      if (!i->OpenContent()) continue;
      const _imageOB* im = recordOf(i);
      if (!typedLocalizer(im) || frameOfReference(im) != reference) continue;
      CQnOriginalFrame* f = frameOf(i, 0);
      if (f && cutBy(f, first)) return f;
    }
  }
  return nullptr;
}

}  // namespace

CIrc* ZVmakeLocalizerIrc(SeriesItem* series, CZVframe* first) {
  CZVframe* f = first ? findLocalizer(series, first) : nullptr;
  CIrc* irc = f ? CIrc::NewIrc(f) : nullptr;
  if (!irc) return nullptr;
  irc->CreateSeriesBlock();
  irc->CreateGeometryBlock();
  irc->CreateDisplayBlock();
  irc->InitWLBlock(nullptr);
  irc->SetZoomMode(2);
  return irc;
}
