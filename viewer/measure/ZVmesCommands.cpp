/*
 * Maps a view command to a measurement type and hands a new measurement of that type to the
 * annotation manager as its pending tool. The commands work as toggles, because the manager's
 * pending type is looked at before anything is created. A calibration also gets the image record
 * that it later writes to, and is refused while the manager already holds one.
 */
#include "ZVmesCommands.h"

#include "GRmanager.h"
#include "QnOriginalImage.h"
#include "QnUser.h"
#include "ZVirc.h"
#include "ZVimageItem.h"
#include "ZVmesAngle.h"
#include "ZVmesCalibration.h"
#include "ZVmesDistance.h"
#include "ZVmesPointValue.h"
#include "ZVmesRate.h"

int ZVmesTypeOfCommand(int command) {
  switch (command) {
    case ZV_CMD_MES_POINT: return ZV_MES_POINT_VALUE;
    case ZV_CMD_MES_ANGLE: return ZV_MES_ANGLE;
    case ZV_CMD_MES_DISTANCE: return ZV_MES_DISTANCE;
    case ZV_CMD_MES_CALIBRATION: return ZV_MES_CALIBRATION;
    case ZV_CMD_MES_ADV_ANGLE: return ZV_MES_ADV_ANGLE;
    case ZV_CMD_MES_RATE: return ZV_MES_RATE;
    case ZV_CMD_MES_MULTI_DISTANCE: return ZV_MES_MULTI_DISTANCE;
    default: return 0;
  }
}

ZVmesObj* ZVstartMeasurement(CGRmanager* manager, CIrc* active, int command, void (*status)(int id)) {
  const int type = ZVmesTypeOfCommand(command);
  if (!manager || !type) return nullptr;
  // Read before the release, since the comparison below needs the old type. With an angle pending,
  // the angle command just ends it, while the distance command ends it and goes on to create a
  // distance.
  const int pending = manager->GetPendingMeasureType();
  if (pending) manager->ReleaseMeasurement(true);
  if (pending == type) return nullptr;
  ZVmesObj* m = nullptr;
  switch (type) {
    case ZV_MES_POINT_VALUE: m = new ZVmesPointValue(active, manager); break;
    case ZV_MES_ANGLE: m = new ZVmesAngle(active, manager); break;
    case ZV_MES_DISTANCE: m = new ZVmesDistance(active, manager); break;
    case ZV_MES_ADV_ANGLE: m = new ZVmesAdvAngle(active, manager); break;
    case ZV_MES_RATE: m = new ZVmesRate(active, manager); break;
    case ZV_MES_MULTI_DISTANCE: m = new ZVmesMultiDistance(active, manager); break;
    case ZV_MES_CALIBRATION: {
      // The line and the label of a calibration share its listener: two objects per calibration.
      if (manager->CountObjectsOfMeasureType(ZV_MES_CALIBRATION) >= 2) {
        QnMessageBeep();
        if (status) status(ZV_IDS_CALIBRATION_EXISTS);
        return nullptr;
      }
      _imageOB* record = nullptr;
      // Without an active context, or with another kind of frame, the record stays null; the
      // calibration can still be drawn, but its Apply() then returns false.
      if (auto* f = dynamic_cast<CQnOriginalFrame*>(active ? active->GetFrame() : nullptr))
        record = f->GetItem() ? f->GetItem()->Record() : nullptr;
      m = new ZVmesCalibration(active, record, manager);
      break;
    }
    default: return nullptr;
  }
  manager->SetMeasurementTool(m->GetShapeType(), m, false);
  return m;
}
