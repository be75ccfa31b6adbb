"""Writes the small datasets of the decoder and import tests: decoder_fixtures.py <kind> <out> [source]."""
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, ExplicitVRBigEndian

kind, out = sys.argv[1], sys.argv[2]
src = sys.argv[3] if len(sys.argv) > 3 else None


def base(rows=6, cols=8, bits=16, sop="1.2.840.10008.5.1.4.1.1.7", big=False):
    ds = Dataset()
    ds.file_meta = FileMetaDataset()
    ds.file_meta.MediaStorageSOPClassUID = sop
    ds.file_meta.MediaStorageSOPInstanceUID = "1.2.3.4.5.6.7"
    ds.file_meta.TransferSyntaxUID = ExplicitVRBigEndian if big else ExplicitVRLittleEndian
    ds.is_little_endian = not big
    ds.is_implicit_VR = False
    ds.SOPClassUID = sop
    ds.SOPInstanceUID = "1.2.3.4.5.6.7"
    ds.StudyInstanceUID = "1.2.3.4"
    ds.SeriesInstanceUID = "1.2.3.4.5"
    ds.PatientName = "Doe^Jane"
    ds.PatientID = "P1"
    ds.Modality = "OT"
    ds.Rows, ds.Columns = rows, cols
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.BitsAllocated = bits
    ds.BitsStored = bits
    ds.HighBit = bits - 1
    ds.PixelRepresentation = 0
    return ds


def overlay_bits(n, seed):
    return np.array([1 if ((i * 7 + seed) % 5) == 0 else 0 for i in range(n)], dtype=np.uint8)


def pack(bits):
    b = np.packbits(bits, bitorder="little")
    if len(b) % 2:
        b = np.append(b, 0)
    return b.tobytes()


if kind == "no-meta-class":
    ds = pydicom.dcmread(src)
    del ds.file_meta.MediaStorageSOPClassUID
    ds.save_as(out, write_like_original=True)
elif kind == "sop-dicomdir":
    ds = base()
    ds.SOPClassUID = "1.2.840.10008.1.3.10"
    ds.file_meta.MediaStorageSOPClassUID = "1.2.840.10008.1.3.10"
    ds.save_as(out, write_like_original=False)
elif kind in ("overlays", "overlays-be"):
    big = kind == "overlays-be"
    ds = base(big=big)
    n = 6 * 8
    ds.PixelData = np.arange(n, dtype=(">u2" if big else "<u2")).tobytes()
    for g, vr, seed in ((0x6000, "OW", 0), (0x6002, "OB", 2)):
        ds.add_new((g, 0x0010), "US", 6)
        ds.add_new((g, 0x0011), "US", 8)
        ds.add_new((g, 0x0040), "CS", "G")
        ds.add_new((g, 0x0050), "SS", [1, 1])
        ds.add_new((g, 0x0100), "US", 1)
        ds.add_new((g, 0x0102), "US", 0)
        ds.add_new((g, 0x1500), "LO", "label %x" % g)
        data = pack(overlay_bits(n, seed))
        if vr == "OW" and big:
            # OW words are written in the file's byte order.
            data = np.frombuffer(data, dtype="<u2").astype(">u2").tobytes()
        ds.add_new((g, 0x3000), vr, data)
    # 6006 after a gap: never decoded.
    ds.add_new((0x6006, 0x0010), "US", 6)
    ds.save_as(out, write_like_original=False)
elif kind == "overlay-in-pixels":
    ds = base()
    ds.BitsStored = 12
    ds.HighBit = 11
    n = 6 * 8
    px = np.arange(n, dtype=np.uint16) * 50
    px |= (overlay_bits(n, 1).astype(np.uint16) << 15)
    ds.PixelData = px.astype("<u2").tobytes()
    ds.add_new((0x6000, 0x0010), "US", 6)
    ds.add_new((0x6000, 0x0011), "US", 8)
    ds.add_new((0x6000, 0x0050), "SS", [1, 1])
    ds.add_new((0x6000, 0x0100), "US", 16)
    ds.add_new((0x6000, 0x0102), "US", 15)
    ds.save_as(out, write_like_original=False)
elif kind == "overlay-multiframe":
    ds = base()
    ds.NumberOfFrames = 4
    n = 6 * 8
    ds.PixelData = np.zeros(4 * n, dtype="<u2").tobytes()
    g = 0x6000
    ds.add_new((g, 0x0010), "US", 6)
    ds.add_new((g, 0x0011), "US", 8)
    ds.add_new((g, 0x0015), "IS", 2)
    ds.add_new((g, 0x0050), "SS", [1, 1])
    ds.add_new((g, 0x0051), "US", 3)
    ds.add_new((g, 0x0100), "US", 1)
    ds.add_new((g, 0x0102), "US", 0)
    bits = np.concatenate([overlay_bits(n, 0), overlay_bits(n, 3)])
    ds.add_new((g, 0x3000), "OB", pack(bits))
    ds.save_as(out, write_like_original=False)
elif kind == "nine-overlays":
    ds = base()
    n = 6 * 8
    ds.PixelData = np.zeros(n, dtype="<u2").tobytes()
    for k in range(9):
        g = 0x6000 + 2 * k
        ds.add_new((g, 0x0010), "US", 6)
        ds.add_new((g, 0x0011), "US", 8)
        ds.add_new((g, 0x0050), "SS", [1, 1])
        ds.add_new((g, 0x0100), "US", 1)
        ds.add_new((g, 0x0102), "US", 0)
        ds.add_new((g, 0x3000), "OB", pack(np.ones(n, dtype=np.uint8)))
    ds.save_as(out, write_like_original=False)
elif kind == "attributes":
    ds = base(bits=16)
    del ds.BitsStored
    del ds.HighBit
    ds.Modality = "MR"
    ds.SamplesPerPixel = 0
    ds.PhotometricInterpretation = "YBR_FULL_422"
    ds.WindowCenter = [40, 50, 60]
    ds.WindowWidth = [400, 500]
    ds.RescaleIntercept = -1024
    ds.AcquisitionMatrix = [0, 256, 192, 0]
    ds.StudyDate = "20240131"
    ds.StudyTime = "101530.25"
    ds.PatientWeight = 72.5
    ds.PatientSize = 1.8
    ds.Occupation = "Baker"
    ds.PatientOrientation = ["A", "F"]
    ds.FrameOfReferenceUID = "1.2.3.9"
    refs = []
    for uid, fr in (("1.2.3.100", 0), ("1.2.3.100", 0), ("1.2.3.101", 2), ("", 0)):
        it = Dataset()
        it.ReferencedSOPClassUID = "1.2.840.10008.5.1.4.1.1.4"
        if uid:
            it.ReferencedSOPInstanceUID = uid
        if fr:
            it.ReferencedFrameNumber = fr
        refs.append(it)
    ds.ReferencedImageSequence = Sequence(refs)
    ds.PixelData = np.zeros(6 * 8, dtype="<u2").tobytes()
    ds.save_as(out, write_like_original=False)
elif kind in ("palette-hotiron", "palette-winter"):
    mr = pydicom.dcmread(src)
    pal = pydicom.dcmread(sys.argv[4])
    arr = mr.pixel_array.astype(np.int32)
    arr = np.clip(arr // 4, 0, 255).astype(np.uint8)
    mr.BitsAllocated, mr.BitsStored, mr.HighBit, mr.PixelRepresentation = 8, 8, 7, 0
    mr.PhotometricInterpretation = "PALETTE COLOR"
    for tag in (0x00281050, 0x00281051, 0x00281052, 0x00281053, 0x00280106, 0x00280107):
        if tag in mr:
            del mr[tag]
    for el in pal.iterall():
        if el.tag.group == 0x0028 and (0x1101 <= el.tag.element <= 0x1103 or 0x1201 <= el.tag.element <= 0x1203 or 0x1221 <= el.tag.element <= 0x1223):
            mr.add_new(el.tag, el.VR, el.value)
    mr.PixelData = arr.tobytes()
    mr.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
    mr.is_little_endian, mr.is_implicit_VR = True, False
    mr.save_as(out, write_like_original=False)
elif kind == "palette-segmented-ramp":
    ds = base(rows=16, cols=16, bits=8)
    ds.PhotometricInterpretation = "PALETTE COLOR"
    ds.PixelData = np.arange(256, dtype=np.uint8).tobytes()
    seg = np.array([0, 1, 0, 1, 255, 255], dtype="<u2").tobytes()
    for k in range(3):
        ds.add_new((0x0028, 0x1101 + k), "US", [256, 0, 8])
        ds.add_new((0x0028, 0x1221 + k), "OW", seg)
    ds.save_as(out, write_like_original=False)
elif kind == "palette-zero-entries":
    ds = base(rows=2, cols=2, bits=16)
    ds.PhotometricInterpretation = "PALETTE COLOR"
    ds.PixelData = np.array([0, 1, 65535, 300], dtype="<u2").tobytes()
    table = np.arange(65536, dtype="<u2").tobytes()
    for k in range(3):
        ds.add_new((0x0028, 0x1101 + k), "US", [0, 0, 16])
        ds.add_new((0x0028, 0x1201 + k), "OW", table)
    ds.save_as(out, write_like_original=False)
elif kind in ("report", "report-short", "report-large"):
    ds = base()
    del ds.Rows, ds.Columns, ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation
    del ds.SamplesPerPixel, ds.PhotometricInterpretation
    ds.SOPClassUID = "1.2.999.7.41.1.5.1"
    ds.file_meta.MediaStorageSOPClassUID = "1.2.999.7.41.1.5.1"
    ds.add_new((0x4008, 0x0210), "CS", "REPORT")
    ds.add_new((0x4008, 0x0212), "CS", "RECORDED")
    ds.add_new((0x4008, 0x0100), "DA", "20230405")
    ds.add_new((0x4008, 0x0101), "TM", "081500")
    ds.add_new((0x4009, 0x0010), "LO", "JRV")
    ds.add_new((0x4009, 0x1005), "UI", "1.2.3.50")
    ds.add_new((0x4009, 0x1010), "LO", "Chest report")
    ds.add_new((0x4009, 0x1020), "LO", ["chest", "lung"])
    ds.add_new((0x4009, 0x1030), "LO", "RTF")
    ds.add_new((0x4009, 0x1040), "UI", "1.2.3.51")
    payload = bytes(range(256)) * 3 + b"{\\rtf1 end}"
    if kind == "report-large":
        payload = bytes(range(251)) * (0xA00000 // 251 + 7)
    ds.add_new((0x4009, 0x104F), "UL", len(payload) + (10 if kind == "report-short" else 0))
    ds.add_new((0x4009, 0x1050), "OB", payload + (b"\0" if len(payload) % 2 else b""))
    ds.save_as(out, write_like_original=False)
    with open(out + ".payload", "wb") as f:
        f.write(payload)
elif kind == "datalist":
    ds = base()
    del ds.Rows, ds.Columns, ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation
    del ds.SamplesPerPixel, ds.PhotometricInterpretation
    ds.SOPClassUID = "1.2.999.7.41.1.5.2"
    ds.file_meta.MediaStorageSOPClassUID = "1.2.999.7.41.1.5.2"
    ds.SOPInstanceUID = "1.2.3.77"
    ds.add_new((0x0019, 0x0010), "LO", "JRV")
    ds.add_new((0x0019, 0x4000), "LO", "MEASURES")
    ds.add_new((0x0019, 0x4010), "LO", "2")
    ds.add_new((0x0019, 0x4020), "LO", ["weight", "x" * 40])
    ds.add_new((0x0019, 0x4030), "LO", ["70", "180"])
    ds.add_new((0x0019, 0x4040), "LO", "TXT")
    ds.save_as(out, write_like_original=False)
elif kind in ("distinct-MR", "distinct-CT"):
    # Every attribute named (hex tags after the output) gets a value of its VR that no other one has,
    # as many values as its multiplicity asks; the attributes the image needs stay as they are.
    from pydicom.datadict import dictionary_VM, dictionary_VR
    modality = kind[-2:]
    sop = "1.2.840.10008.5.1.4.1.1.4" if modality == "MR" else "1.2.840.10008.5.1.4.1.1.2"
    ds = base(sop=sop)
    ds.file_meta.MediaStorageSOPClassUID = sop
    ds.BitsStored, ds.HighBit = 12, 11
    kept = {"Modality", "Rows", "Columns", "SamplesPerPixel", "PhotometricInterpretation", "BitsAllocated",
            "BitsStored", "HighBit", "PixelRepresentation", "NumberOfFrames", "PlanarConfiguration",
            "SOPClassUID", "TransferSyntaxUID"}
    for i, arg in enumerate(sys.argv[3:], start=3):
        tag = int(arg, 16)
        vr, vm = dictionary_VR(tag), dictionary_VM(tag)
        if pydicom.datadict.keyword_for_tag(tag) in kept or " or " in vr or vr == "SQ" or tag >> 16 == 2:
            continue
        # A fixed multiplicity as it stands, a range with at least two values.
        n = int(vm) if vm.isdigit() else max(2, int(vm.split("-")[0]))
        if vr == "DA":
            v = ["2001%02d%02d" % (1 + i % 12, 1 + i % 28)]
        elif vr == "TM":
            v = ["%02d%02d%02d" % (i % 24, (i * 7) % 60, (i * 13) % 60)]
        elif vr == "DS":
            v = ["%d.%d5" % (i, j + 1) for j in range(n)]
        elif vr == "IS":
            v = [str(i * 10 + j) for j in range(n)]
        elif vr in ("US", "SS", "UL", "SL"):
            v = [i * 10 + j for j in range(n)]
        elif vr in ("FL", "FD"):
            v = [i + 0.5 + j for j in range(n)]
        elif vr == "UI":
            v = ["1.2.826.0.1.%d" % i]
        elif vr == "CS":
            v = ["CS%d" % (i * 10 + j) for j in range(n)]
        elif vr == "PN":
            v = ["Family%d^Given%d" % (i, j) for j in range(n)]
        else:
            v = ["Text %d.%d" % (i, j) for j in range(n)]
        ds.add_new(tag, vr, v if len(v) > 1 else v[0])
    ds.Modality = modality
    ds.PixelData = np.zeros(6 * 8, dtype="<u2").tobytes()
    ds.save_as(out, write_like_original=False)
else:
    sys.exit("unknown kind " + kind)
