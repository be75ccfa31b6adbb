/*
 * Hands out the manager, or a second object, as the payload of a drag, and lets the drop side get
 * the manager back from the data.
 */
#include "SLdragSource.h"

bool CSLoleDataSource::OnRenderData(uint32_t format, QByteArray& out) {
  if (format >= kFormatFirst && format <= kFormatDrag) {
    out = ObjectPayload(manager_, kManagerKind);
    return true;
  }
  if (format == kFormatSecond) {
    // Without a second object the format is still answered, with empty bytes.
    out = second_ ? ObjectPayload(second_, kManagerKind) : QByteArray();
    return true;
  }
  return false;
}

SLdesktopHost* CSLoleDataSource::ManagerOf(const QnDataObject& data) {
  return static_cast<SLdesktopHost*>(data.GetObject(kFormatDrag, kManagerKind));
}
