// The view commands that start a measurement: the pending measurement handed to the annotation
// manager, which binds it to the annotation the user then draws.
#pragma once

class CGRmanager;
class CIrc;
class ZVmesObj;

// View command ids of the measurements.
enum : int { ZV_CMD_MES_DISTANCE = 38085, ZV_CMD_MES_ANGLE = 38086, ZV_CMD_MES_POINT = 38087,
             ZV_CMD_MES_CALIBRATION = 38091, ZV_CMD_MES_ADV_ANGLE = 38051, ZV_CMD_MES_RATE = 38049,
             ZV_CMD_MES_MULTI_DISTANCE = 38032, ZV_CMD_MES_ROI_MAX_AVG = 38004 };
enum : int { ZV_IDS_CALIBRATION_EXISTS = 6080 };

// The measurement type a command starts; 0 for another command.
int ZVmesTypeOfCommand(int command);
// Runs a measurement command: a pending measurement of another type is dropped; the command of the
// pending type only switches the tool off (null). A second calibration in the view is refused (null,
// message 6080 through `status` with a beep). Otherwise the new pending measurement.
ZVmesObj* ZVstartMeasurement(CGRmanager* manager, CIrc* active, int command, void (*status)(int id) = nullptr);
