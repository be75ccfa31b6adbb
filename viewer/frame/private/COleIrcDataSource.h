// A view's image on the clipboard and in drag and drop: the DIB, a copy of a rendering context and the
// series window's identity. The private formats carry this run's object tokens, never pointers.
#pragma once

#include <QPointer>

#include "QnDataTransfer.h"

class CIrc;
class CZVview;
class QnDocument;

class COleIrcDataSource : public QnDataSource {
 public:
  static constexpr uint32_t kFormatIrc = CF_PRIVATE_FIRST + 1;     // 513: a duplicate of the context
  static constexpr uint32_t kFormatWindow = CF_PRIVATE_FIRST + 2;  // 514: the series window
  // The object kinds of the payloads.
  static constexpr uint32_t kIrcKind = 0x5A566972, kWindowKind = 0x5A567377;  // "ZVir", "ZVsw"

  explicit COleIrcDataSource(CZVview* view);
  ~COleIrcDataSource() override;
  // Takes a reference on `irc` and releases the one held.
  void SetIrc(CIrc* irc);
  CIrc* irc() const { return irc_; }
  bool OnRenderData(uint32_t format, QByteArray& out) override;

  // A drag of the view's active tile; answers the drop effect.
  static uint32_t StartDrag(CZVview* view);

 private:
  QPointer<QObject> viewObject_;
  CZVview* view_ = nullptr;
  CIrc* irc_ = nullptr;
  CIrc* duplicate_ = nullptr;  // the context handed out by format 513, kept alive with the source
};
