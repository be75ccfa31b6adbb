// The "jpeg8" plug-in: libjpeg-turbo (lossy, 8-bit samples).
#include <cstddef>
#include <cstdio>

#include "IFcodecPlugin.h"

// The library's declarations live in a namespace of their own: the four libraries share their type
// names with different layouts.
namespace if_plugin_jpeg8 {
#include <jpeglib.h>
#include <jerror.h>
}  // namespace if_plugin_jpeg8

#define IF_PLUGIN_NS if_plugin_jpeg8
#define IF_PLUGIN_NAME "jpeg8"
#define IF_PLUGIN_GETTER IFgetJpeg8
#define IF_PLUGIN_LOSSLESS 0
#define IF_PLUGIN_HAS_PROCESS 0
#include "IFjpegPlugin.inc"
