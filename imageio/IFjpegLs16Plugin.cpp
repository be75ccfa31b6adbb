// The "jpegls16" plug-in: the IJG library built for 16-bit samples (lossless process, 2 to 16 bits).
#include <cstddef>
#include <cstdio>

#include "IFcodecPlugin.h"

// The library's declarations live in a namespace of their own: the four libraries share their type
// names with different layouts.
namespace if_plugin_jpegls16 {
extern "C" {
#include "gdcmjpeg/16/jpeglib.h"
#include "gdcmjpeg/16/jerror.h"
}
}  // namespace if_plugin_jpegls16

#define IF_PLUGIN_NS if_plugin_jpegls16
#define IF_PLUGIN_NAME "jpegls16"
#define IF_PLUGIN_GETTER IFgetJpegLs16
#define IF_PLUGIN_LOSSLESS 1
#define IF_PLUGIN_HAS_PROCESS 1
#include "IFjpegPlugin.inc"
