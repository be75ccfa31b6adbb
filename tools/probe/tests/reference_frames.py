#!/usr/bin/python3
"""Test helper: writes the frames of a native DICOM file as the viewer's import form would hold them.

    reference_frames.py FILE OUTPREFIX

Grey samples: 8 bits -> 1 byte, otherwise 2 bytes little endian, masked to Bits Stored and
sign-extended when signed. RGB: 4 bytes per pixel, B, G, R, 0. Files OUTPREFIX-0001.raw, ...
"""
import sys

import numpy as np
import pydicom


def main(path, prefix):
    ds = pydicom.dcmread(path)
    if ds.file_meta.TransferSyntaxUID.is_compressed:
        sys.exit("not a native file: " + path)
    frames = int(getattr(ds, "NumberOfFrames", 1) or 1)
    samples = int(getattr(ds, "SamplesPerPixel", 1))
    arr = ds.pixel_array  # native pixels: masked and sign-extended as stored
    if frames == 1:
        arr = arr[np.newaxis, ...]
    for n in range(frames):
        a = arr[n]
        if samples == 3:
            if str(ds.PhotometricInterpretation) != "RGB":
                sys.exit("only RGB colour: " + path)
            out = np.zeros(a.shape[:2] + (4,), dtype=np.uint8)
            out[..., 0], out[..., 1], out[..., 2] = a[..., 2], a[..., 1], a[..., 0]
            data = out.tobytes()
        elif int(ds.BitsAllocated) <= 8:
            data = a.astype(np.int8 if int(ds.PixelRepresentation) else np.uint8).tobytes()
        else:
            data = a.astype("<i2" if int(ds.PixelRepresentation) else "<u2").tobytes()
        with open("%s-%04d.raw" % (prefix, n + 1), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
