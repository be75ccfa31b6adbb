// The background pixel reader as the main frame runs it, and the loader through which series views
// receive the frames it reads.
#pragma once

#include "CQnMainFrame.h"

#include <memory>

class ZVpixelLoader;

class ZVreaderLink : public ZVframeReader {
 public:
  ZVreaderLink();
  ~ZVreaderLink() override;
  // Starts the reader thread and the loader; busy and idle reach the frame as its registered message.
  bool Start(QnHwnd notifyWindow) override;
  // Cooperative stop; the thread is joined (or left to end on its own after the time-out).
  void Stop() override;
  void Lock() override;
  void Unlock() override;
  // Drops every queued and finished read.
  void Reset() override;

  // The loader of the running reader, or null before Start and after Stop.
  static ZVpixelLoader* Loader();

 private:
  std::unique_ptr<ZVpixelLoader> loader_;
  bool running_ = false;
};
