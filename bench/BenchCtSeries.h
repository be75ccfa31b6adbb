// The synthetic CT series of the loading benchmarks: a pydicom script writing `count` 512 x 512 12-bit
// images (a body with texture and noise, one slice apart) from a template file, named by a printf
// pattern taking the image index.
#pragma once

#include <string>

namespace benchseries {

inline std::string ctSeriesScript(const std::string& templateFile, int count, const std::string& namePattern) {
  return "import numpy as np, pydicom\n"
         "ds = pydicom.dcmread('" + templateFile + "')\n"
         "n = " + std::to_string(count) + "\n"
         "y, x = np.mgrid[0:512, 0:512]\n"
         "rng = np.random.default_rng(1)\n"
         "for i in range(n):\n"
         "    body = np.where(((x-256)/200.0)**2 + ((y-256)/170.0)**2 < 1, 1040 + 60*np.sin(x/9.0 + i/7.0)*np.cos(y/13.0), 24)\n"
         "    a = (body + rng.integers(-8, 8, size=body.shape)).clip(0, 4095).astype(np.uint16)\n"
         "    ds.Rows = 512; ds.Columns = 512; ds.BitsAllocated = 16; ds.BitsStored = 12; ds.HighBit = 11\n"
         "    ds.PixelRepresentation = 0\n"
         "    ds.InstanceNumber = i + 1\n"
         "    ds.ImagePositionPatient = [0, 0, float(i)]\n"
         "    ds.SOPInstanceUID = '1.2.826.0.1.3680043.8.498.%d' % (i + 1)\n"
         "    ds.PixelData = a.tobytes()\n"
         "    ds.save_as('" + namePattern + "' % i)\n";
}

}  // namespace benchseries
