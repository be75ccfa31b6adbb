# Writes small 1 x 1 pixel files that declare far more frames than their pixel data holds:
#   declared_frames.py FOLDER
# native-<count>.dcm hold one 16-bit pixel (2 bytes), jpegls-<count>.dcm one JPEG-LS fragment;
# native-3-of-3.dcm holds the 3 frames it declares, native-2-of-3.dcm two of them.
import sys
from pydicom.encaps import encapsulate
from one_pixel import one_pixel_dataset

folder = sys.argv[1]
# A stand-in for a frame: the count is refused before anything is decoded.
fragment = b"\xff\xd8\xff\xf7\x00\x0b\x10\x00\x01\x00\x01\x01\x01\x11\x00\xff\xd9"
cases = [(count, kind, syntax, 1) for count in (2147483647, 1000000, 100000)
         for kind, syntax in (("native", "1.2.840.10008.1.2.1"), ("jpegls", "1.2.840.10008.1.2.4.80"))]
cases += [(3, "native", "1.2.840.10008.1.2.1", 3), (3, "native", "1.2.840.10008.1.2.1", 2)]
for count, kind, syntax, held in cases:
    uid = "1.2.999.54.%d.%d.%d" % (count, len(kind), held)
    ds = one_pixel_dataset(uid, "FRAMES^DECLARED", "F54", syntax, 16, count)
    if kind == "native":
        ds.PixelData = b"\x01\x00" * held
    else:
        ds.PixelData = encapsulate([fragment])
        ds["PixelData"].is_undefined_length = True
    name = "%s-%d" % (kind, count) if count > 3 else "%s-%d-of-%d" % (kind, held, count)
    ds.save_as("%s/%s.dcm" % (folder, name), write_like_original=False)
