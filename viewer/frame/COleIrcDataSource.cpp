/*
 * Offers a view's picture, its active context and its document as drag data. StartDrag only
 * announces the three formats; OnRenderData produces one when it is asked for, and answers false
 * when the source for it is gone.
 */
#include "COleIrcDataSource.h"

#include <QApplication>

#include "CQnMainFrame.h"
#include "CZVview.h"
#include "QnResources.h"
#include "QnUser.h"
#include "ZVirc.h"

COleIrcDataSource::COleIrcDataSource(CZVview* view) : viewObject_(view), view_(view) {}

COleIrcDataSource::~COleIrcDataSource() {
  if (irc_) irc_->Release();
  if (duplicate_) {
    // The registration is removed before the release, so that the live list does not name a
    // deleted duplicate.
    QnLiveObjects::instance().remove(duplicate_);
    duplicate_->Release();
  }
}

void COleIrcDataSource::SetIrc(CIrc* irc) {
  // Counting up first lets the same context be set again without losing its last reference in
  // between.
  if (irc) irc->AddRef();
  if (irc_) irc_->Release();
  irc_ = irc;
}

bool COleIrcDataSource::OnRenderData(uint32_t format, QByteArray& out) {
  // view_ counts only while viewObject_ is set; without it only the held context can still be
  // rendered.
  CZVview* view = viewObject_ ? view_ : nullptr;
  switch (format) {
    case CF_DIB: {
      if (!view) return false;
      std::vector<uint8_t> dib;
      {
        QnWaitCursor wait;
        QnPoint size{0, 0};
        dib = view->CaptureDib(&size, nullptr);
      }
      if (dib.empty()) {
        if (CQnMainFrame* f = CQnMainFrame::instance()) f->SetMessageText(QnResString(6011));
        QApplication::beep();
        return false;
      }
      out = QByteArray(reinterpret_cast<const char*>(dib.data()), qsizetype(dib.size()));
      return true;
    }
    case kFormatIrc: {
      // Rendered once: the held context is handed over as its duplicate.
      if (!irc_) return false;
      ZVircCopyOptions options;
      CIrc* copy = irc_->Duplicate(irc_->GetFrame(), options);
      if (!copy) return false;
      // Released only once the duplicate exists, so a failed duplication keeps the context for
      // another request.
      irc_->Release();
      irc_ = nullptr;
      if (duplicate_) duplicate_->Release();
      duplicate_ = copy;
      out = ObjectPayload(copy, kIrcKind);
      return true;
    }
    case kFormatWindow: {
      QnDocument* doc = view ? view->GetDocument() : nullptr;
      if (!doc) return false;
      out = ObjectPayload(doc, kWindowKind);
      return true;
    }
    default: return QnDataSource::OnRenderData(format, out);
  }
}

uint32_t COleIrcDataSource::StartDrag(CZVview* view) {
  if (!view) return DROPEFFECT_NONE;
  auto source = std::make_shared<COleIrcDataSource>(view);
  source->SetIrc(view->GetActiveIrc());
  source->DelayRenderData(CF_DIB);
  source->DelayRenderData(kFormatIrc);
  source->DelayRenderData(kFormatWindow);
  return source->DoDragDrop(view, DROPEFFECT_COPY | DROPEFFECT_MOVE);
}
