// The view commands that start a measurement: the pending measurement handed to the annotation
// manager, which binds it to the annotation the user then draws.
#pragma once

#include "QnUIcommandIds.h"

class CGRmanager;
class CIrc;
class ZVmesObj;

// View command ids of the measurements.
enum : int { ZV_CMD_MES_DISTANCE = ID_MESLINE, ZV_CMD_MES_ANGLE = ID_MESANGLE, ZV_CMD_MES_POINT = ID_MESPOINT,
             ZV_CMD_MES_CALIBRATION = ID_MESCALIBRATION, ZV_CMD_MES_ADV_ANGLE = ID_MESADVANGLE,
             ZV_CMD_MES_RATE = ID_MESRATE, ZV_CMD_MES_MULTI_DISTANCE = ID_MESMULTILINE,
             ZV_CMD_MES_ROI_MAX_AVG = ID_MESROIMAXAVG };
enum : int { ZV_IDS_CALIBRATION_EXISTS = 6080 };

// The measurement type a command starts; 0 for another command.
int ZVmesTypeOfCommand(int command);
// Runs a measurement command: a pending measurement of another type is dropped; the command of the
// pending type only switches the tool off (null). A second calibration in the view is refused (null,
// message 6080 through `status` with a beep). Otherwise the new pending measurement.
ZVmesObj* ZVstartMeasurement(CGRmanager* manager, CIrc* active, int command, void (*status)(int id) = nullptr);
