# Writes small 1 x 1 pixel files that declare far more frames than their pixel data holds:
#   declared_frames.py FOLDER
# native-<count>.dcm hold one 16-bit pixel (2 bytes), jpegls-<count>.dcm one JPEG-LS fragment;
# native-3-of-3.dcm holds the 3 frames it declares, native-2-of-3.dcm two of them.
import sys
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.encaps import encapsulate

folder = sys.argv[1]
# A stand-in for a frame: the count is refused before anything is decoded.
fragment = b"\xff\xd8\xff\xf7\x00\x0b\x10\x00\x01\x00\x01\x01\x01\x11\x00\xff\xd9"
cases = [(count, kind, syntax, 1) for count in (2147483647, 1000000, 100000)
         for kind, syntax in (("native", "1.2.840.10008.1.2.1"), ("jpegls", "1.2.840.10008.1.2.4.80"))]
cases += [(3, "native", "1.2.840.10008.1.2.1", 3), (3, "native", "1.2.840.10008.1.2.1", 2)]
for count, kind, syntax, held in cases:
    uid = "1.2.999.54.%d.%d.%d" % (count, len(kind), held)
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    meta.MediaStorageSOPInstanceUID = uid
    meta.TransferSyntaxUID = syntax
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = uid
    ds.PatientName = "FRAMES^DECLARED"
    ds.PatientID = "F54"
    ds.StudyInstanceUID = uid + ".1"
    ds.SeriesInstanceUID = uid + ".2"
    ds.Modality = "OT"
    ds.InstanceNumber = 1
    ds.Rows = ds.Columns = 1
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.BitsAllocated = ds.BitsStored = 16
    ds.HighBit = 15
    ds.PixelRepresentation = 0
    ds.NumberOfFrames = count
    if kind == "native":
        ds.PixelData = b"\x01\x00" * held
    else:
        ds.PixelData = encapsulate([fragment])
        ds["PixelData"].is_undefined_length = True
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    name = "%s-%d" % (kind, count) if count > 3 else "%s-%d-of-%d" % (kind, held, count)
    ds.save_as("%s/%s.dcm" % (folder, name), write_like_original=False)
