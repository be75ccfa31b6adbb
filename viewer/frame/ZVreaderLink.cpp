/*
 * Connects the process-wide pixel reader to a loader and publishes that loader through a global
 * pointer while the link runs. Start and Stop may be repeated, since running_ turns the extra
 * calls into no-ops.
 */
#include "ZVreaderLink.h"

#include "BGNDpixelReader.h"
#include "ZVpixelLoading.h"
#include "ZVregisteredMessages.h"

#include <chrono>

namespace {
ZVpixelLoader* g_loader = nullptr;
}

ZVreaderLink::ZVreaderLink() = default;

ZVreaderLink::~ZVreaderLink() { Stop(); }

ZVpixelLoader* ZVreaderLink::Loader() { return g_loader; }

bool ZVreaderLink::Start(QnHwnd notifyWindow) {
  if (running_) return true;
  BGNDpixelReader& reader = BGNDpixelReader::Instance();
  // Nothing has been changed yet at this point, so a failed Start can be tried again.
  if (!reader.Init()) return false;
  loader_ = std::make_unique<ZVpixelLoader>(reader);
  if (!g_WM_BGNDpixelRead_MSG_STATE) ZVregisterMessages();
  loader_->onState = [notifyWindow](bool busy) {
    QnPostMessage(notifyWindow, g_WM_BGNDpixelRead_MSG_STATE, busy ? 1 : 0, 0);
  };
  g_loader = loader_.get();
  running_ = true;
  return true;
}

void ZVreaderLink::Stop() {
  if (!running_) return;
  running_ = false;
  // The reader is stopped before the loader built on it is freed, and g_loader is cleared first so
  // that Loader() does not return a deleted object.
  BGNDpixelReader::Instance().Stop(std::chrono::seconds(5));
  g_loader = nullptr;
  loader_.reset();
}

void ZVreaderLink::Lock() { BGNDpixelReader::Instance().Lock(); }
void ZVreaderLink::Unlock() { BGNDpixelReader::Instance().Unlock(); }
void ZVreaderLink::Reset() {
  if (running_) BGNDpixelReader::Instance().ClearPending();
}
