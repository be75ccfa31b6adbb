// The overlay tests' tile context: a ZVinfoContext whose answers the test sets.
#pragma once

#include <QColor>
#include <QImage>

#include <cstdint>
#include <string>

#include "ToolsTestSupport.h"
#include "ZVinfoModel.h"
#include "ZVinfoSource.h"

namespace ttest {

// A tile context with the answers a test sets.
class TestContext : public ZVinfoContext {
 public:
  CZVframe* frame = nullptr;
  ZVwindowLevel* windowLevel = nullptr;
  double zoom = 1.0;
  int imageNumber = 1, frameIndex = 0;
  bool hasCustom = false;
  std::string custom;
  BAorientation orientation;
  int tomo = 0;
  std::string title;

  CZVframe* GetFrame() const override { return frame; }
  ZVwindowLevel* GetWindowLevel() const override { return windowLevel; }
  double GetZoom() const override { return zoom; }
  int GetImageNumber() const override { return imageNumber; }
  int GetFrameIndex() const override { return frameIndex; }
  bool GetCustomText(std::string* t) const override {
    if (hasCustom) *t = custom;
    return hasCustom;
  }
  BAorientation GetDisplayOrientation() const override { return orientation; }
  int GetTomoOrientation() const override { return tomo; }
  std::string GetSeriesTitle() const override { return title; }

  // Localizer: a reference context, a thumbnail of one colour, the settings given by the painter.
  ZVinfoContext* localizer = nullptr;
  bool hasLocalizerInfo = false;
  ZVlocalizerInfo* settings = nullptr;
  QColor thumbColour = Qt::red;
  int32_t scaleW = 1, scaleH = 1;
  int thumbnailsMade = 0;
  ZVinfoContext* GetLocalizerContext() const override { return localizer; }
  bool HasLocalizerDisplayInfo() const override { return hasLocalizerInfo; }
  ZVlocalizerInfo* GetLocalizerSettings() const override { return settings; }
  void SetLocalizerSettings(ZVlocalizerInfo* s) override { settings = s; }
  void GetLocalizerScale(int32_t* w, int32_t* h) const override {
    *w = scaleW;
    *h = scaleH;
  }
  QImage GetLocalizerThumbnail(int32_t w, int32_t h) override {
    ++thumbnailsMade;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(thumbColour);
    return img;
  }
};

}  // namespace ttest
