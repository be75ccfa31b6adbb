// The "jpeg12" plug-in: the IJG library built for 12-bit samples (lossy).
#include <cstddef>
#include <cstdio>

#include "IFcodecPlugin.h"

// The library's declarations live in a namespace of their own: the four libraries share their type
// names with different layouts.
namespace if_plugin_jpeg12 {
extern "C" {
#include "gdcmjpeg/12/jpeglib.h"
#include "gdcmjpeg/12/jerror.h"
}
}  // namespace if_plugin_jpeg12

#define IF_PLUGIN_NS if_plugin_jpeg12
#define IF_PLUGIN_NAME "jpeg12"
#define IF_PLUGIN_GETTER IFgetJpeg12
#define IF_PLUGIN_LOSSLESS 0
#define IF_PLUGIN_HAS_PROCESS 1
#include "IFjpegPlugin.inc"
