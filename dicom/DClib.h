// The DC library: the DICOM dataset model with its dictionary and vocabularies, value classes,
// Japanese character sets, dumps, LUT sequences and utility routines.
#pragma once

#include "DCdataset.h"
#include "DCdictionary.h"
#include "DCdump.h"
#include "DCframe.h"
#include "DCiso2022.h"
#include "DClut.h"
#include "DCsyntax.h"
#include "DCvalues.h"
