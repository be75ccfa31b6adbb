# Writes a 1 x 1 pixel image whose pixel data holds every frame it declares:
#   real_frames.py FILE COUNT
# One 8-bit pixel a frame, its value the frame number modulo 251, so that frames differ.
import sys
from one_pixel import one_pixel_dataset

path, count = sys.argv[1], int(sys.argv[2])
ds = one_pixel_dataset("1.2.999.54.7.%d" % count, "FRAMES^REAL", "F54R", "1.2.840.10008.1.2.1", 8, count)
pixels = bytes(range(251)) * (count // 251 + 1)
ds.PixelData = pixels[:count] + (b"\0" if count % 2 else b"")
ds.save_as(path, write_like_original=False)
