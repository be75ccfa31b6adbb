#!/usr/bin/python3
"""Test helper: writes the pixel description and the frames of a DICOM file into a folder.

meta.txt holds key=value lines. For an encapsulated file, fN.bin is frame N's compressed bytes (its
fragments joined); for a native file, fN.bin is frame N's pixels, samples interleaved, little endian.
"""
import os
import sys

import numpy as np
import pydicom
from pydicom import encaps


def main(path, out):
    ds = pydicom.dcmread(path)
    ts = str(ds.file_meta.TransferSyntaxUID)
    frames = int(getattr(ds, "NumberOfFrames", 1) or 1)
    meta = {
        "rows": int(ds.Rows),
        "cols": int(ds.Columns),
        "samples": int(getattr(ds, "SamplesPerPixel", 1)),
        "bitsAllocated": int(ds.BitsAllocated),
        "bitsStored": int(getattr(ds, "BitsStored", ds.BitsAllocated)),
        "pixrep": int(getattr(ds, "PixelRepresentation", 0)),
        "planar": int(getattr(ds, "PlanarConfiguration", 0)),
        "frames": frames,
        "photometric": str(getattr(ds, "PhotometricInterpretation", "")),
        "ts": ts,
        "encapsulated": 1 if ds.file_meta.TransferSyntaxUID.is_compressed else 0,
    }
    os.makedirs(out, exist_ok=True)
    if meta["encapsulated"]:
        for i, frame in enumerate(encaps.generate_pixel_data_frame(ds.PixelData, frames)):
            with open(os.path.join(out, "f%d.bin" % i), "wb") as f:
                f.write(frame)
    else:
        arr = ds.pixel_array
        if frames == 1:
            arr = arr[np.newaxis, ...]
        arr = arr.astype(arr.dtype.newbyteorder("<"))
        for i in range(frames):
            with open(os.path.join(out, "f%d.bin" % i), "wb") as f:
                f.write(arr[i].tobytes())
    with open(os.path.join(out, "meta.txt"), "w") as f:
        for k, v in meta.items():
            f.write("%s=%s\n" % (k, v))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
