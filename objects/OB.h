// Everything of the object records: records and catalogue, accessors, record functions, helpers and
// information items.
#pragma once

#include "IOitems.h"
#include "OBaccess.h"
#include "OBfields.h"
#include "OBobjects.h"
#include "OBrecords.h"
#include "OButil.h"
