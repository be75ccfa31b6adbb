/*
 * Keeps the host's query callback for the whole process and uses it to fill a key with its frame,
 * serial number and image size.
 */
#include "GRframeIndex.h"

namespace {
GRqueryCallback& queryCallback() {
  static GRqueryCallback callback;
  return callback;
}
}  // namespace

void GRsetApplicationQuery(GRqueryCallback callback) { queryCallback() = std::move(callback); }

bool GRhasApplicationQuery() { return static_cast<bool>(queryCallback()); }

int GRapplicationQuery(const GRframeIndex& key, std::initializer_list<std::pair<int, void*>> requests) {
  const GRqueryCallback& callback = queryCallback();
  int result = 1;
  for (const auto& [code, out] : requests) {
    if (code == 0) break;
    if (!callback || out == nullptr || !callback(key, code, out)) result = 0;
  }
  return result;
}

void GRimageContext::Set(GRframeIndex& key, CIrc* context) {
  key.context = context;
  if (context == nullptr) {
    key.serial = 0;
    return;
  }
  void* frame = nullptr;
  int32_t serial = 0;
  // Starts from the key's present size, so a size query the host leaves unanswered keeps that
  // size, while frame and serial fall back to null and 0.
  int32_t size[2] = {key.width, key.height};
  GRapplicationQuery(key, {{GR_QUERY_FRAME, &frame}, {GR_QUERY_SERIAL, &serial}, {GR_QUERY_IMAGE_SIZE, size}});
  key.frame = frame;
  key.serial = serial;
  key.width = size[0];
  key.height = size[1];
}
