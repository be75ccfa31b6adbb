// The "jpegls8" plug-in: the IJG library built for 8-bit samples (lossless process).
#include <cstddef>
#include <cstdio>

#include "IFcodecPlugin.h"

// The library's declarations live in a namespace of their own: the four libraries share their type
// names with different layouts.
namespace if_plugin_jpegls8 {
extern "C" {
#include "gdcmjpeg/8/jpeglib.h"
#include "gdcmjpeg/8/jerror.h"
}
}  // namespace if_plugin_jpegls8

#define IF_PLUGIN_NS if_plugin_jpegls8
#define IF_PLUGIN_NAME "jpegls8"
#define IF_PLUGIN_GETTER IFgetJpegLs8
#define IF_PLUGIN_LOSSLESS 1
#define IF_PLUGIN_HAS_PROCESS 1
#include "IFjpegPlugin.inc"
