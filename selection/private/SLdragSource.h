// The data of a drag of study-desktop rows: the selection window's identity as an in-process object
// payload. The drop target asks that window to open the dragged level's selected items, so no record
// travels with the drag, and a drag from another process gives nothing.
#pragma once

#include <QWidget>

#include "QnDataTransfer.h"

class SLdesktopHost;

class CSLoleDataSource : public QnDataSource {
 public:
  // The object kind of the payloads ("SLmg").
  static constexpr uint32_t kManagerKind = 0x534C6D67;
  static constexpr uint32_t kFormatFirst = CF_PRIVATE_FIRST + 11;   // 523
  static constexpr uint32_t kFormatDrag = CF_PRIVATE_FIRST + 13;    // 525, the one a drag offers
  static constexpr uint32_t kFormatSecond = CF_PRIVATE_FIRST + 14;  // 526

  explicit CSLoleDataSource(SLdesktopHost* manager) : manager_(manager) {}
  bool OnRenderData(uint32_t format, QByteArray& out) override;
  SLdesktopHost* Manager() const { return manager_; }

  // The selection window a drop carries, null for anything else.
  static SLdesktopHost* ManagerOf(const QnDataObject& data);

 private:
  SLdesktopHost* manager_;
  SLdesktopHost* second_ = nullptr;
};
