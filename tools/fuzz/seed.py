#!/usr/bin/python3
"""Writes seed corpora for the codec fuzz targets from the compressed frames of the test files.

    tools/fuzz/seed.py [output folder]      (default: build/fuzz)
"""
import glob
import os
import sys

import pydicom
from pydicom import encaps

JPEG = {"1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.4.51", "1.2.840.10008.1.2.4.57", "1.2.840.10008.1.2.4.70"}
JLS = {"1.2.840.10008.1.2.4.80", "1.2.840.10008.1.2.4.81"}
RLE = {"1.2.840.10008.1.2.5"}


def main(out):
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    files = glob.glob(os.path.join(root, "..", "shared", "testdata", "**", "*"), recursive=True)
    files += glob.glob("/usr/lib/python3/dist-packages/pydicom/data/test_files/*.dcm")
    for kind in ("jpeg", "jpegls", "rle"):
        os.makedirs(os.path.join(out, "corpus_" + kind), exist_ok=True)
    n = 0
    for path in files:
        if not os.path.isfile(path):
            continue
        try:
            ds = pydicom.dcmread(path)
            ts = str(ds.file_meta.TransferSyntaxUID)
            frames = int(getattr(ds, "NumberOfFrames", 1) or 1)
            frame = next(encaps.generate_pixel_data_frame(ds.PixelData, frames))
        except Exception:
            continue
        if ts in JPEG:
            pick = (1 if ds.BitsAllocated > 8 else 0) | (4 if ds.SamplesPerPixel == 3 else 0)
            pick |= 0x80 if ts in ("1.2.840.10008.1.2.4.57", "1.2.840.10008.1.2.4.70") else 0
            data, kind = bytes([pick]) + frame, "jpeg"
        elif ts in JLS:
            data, kind = frame, "jpegls"
        elif ts in RLE:
            if ds.Rows > 256 or ds.Columns > 256:
                continue
            layouts = {(1, 8): 0, (3, 8): 1, (1, 16): 2, (3, 16): 3, (1, 32): 6}
            k = layouts.get((ds.SamplesPerPixel, ds.BitsAllocated))
            if k is None:
                continue
            data, kind = bytes([ds.Columns - 1, ds.Rows - 1, k]) + frame, "rle"
        else:
            continue
        n += 1
        with open(os.path.join(out, "corpus_" + kind, "seed%03d" % n), "wb") as f:
            f.write(data)
    print("%d seeds in %s" % (n, out))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "build", "fuzz"))
