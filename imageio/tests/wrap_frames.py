#!/usr/bin/python3
"""Test helper: wraps compressed frames into a minimal DICOM file, so that reference tools can read them.

    wrap_frames.py out.dcm transfer-syntax rows cols samples bits-allocated bits-stored pixel-rep
                   planar photometric frame.bin [frame.bin ...]
"""
import sys

import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.encaps import encapsulate
from pydicom.uid import generate_uid


def main(argv):
    out, ts = argv[0], argv[1]
    rows, cols, samples, bits, stored, pixrep, planar = (int(v) for v in argv[2:9])
    photometric = argv[9]
    frames = [open(p, "rb").read() for p in argv[10:]]
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ts
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = "OT"
    ds.Rows, ds.Columns = rows, cols
    ds.SamplesPerPixel = samples
    ds.BitsAllocated, ds.BitsStored, ds.HighBit = bits, stored, stored - 1
    ds.PixelRepresentation = pixrep
    ds.PhotometricInterpretation = photometric
    if samples > 1:
        ds.PlanarConfiguration = planar
    if len(frames) > 1:
        ds.NumberOfFrames = len(frames)
    ds.PixelData = encapsulate(frames)
    ds["PixelData"].VR = "OB"
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.save_as(out, write_like_original=False)


if __name__ == "__main__":
    main(sys.argv[1:])
