# Writes a 1 x 1 pixel image whose pixel data holds every frame it declares:
#   real_frames.py FILE COUNT
# One 8-bit pixel a frame, its value the frame number modulo 251, so that frames differ.
import sys
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset

path, count = sys.argv[1], int(sys.argv[2])
uid = "1.2.999.54.7.%d" % count
meta = FileMetaDataset()
meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
meta.MediaStorageSOPInstanceUID = uid
meta.TransferSyntaxUID = "1.2.840.10008.1.2.1"
ds = Dataset()
ds.file_meta = meta
ds.SOPClassUID = meta.MediaStorageSOPClassUID
ds.SOPInstanceUID = uid
ds.PatientName = "FRAMES^REAL"
ds.PatientID = "F54R"
ds.StudyInstanceUID = uid + ".1"
ds.SeriesInstanceUID = uid + ".2"
ds.Modality = "OT"
ds.InstanceNumber = 1
ds.Rows = ds.Columns = 1
ds.SamplesPerPixel = 1
ds.PhotometricInterpretation = "MONOCHROME2"
ds.BitsAllocated = ds.BitsStored = 8
ds.HighBit = 7
ds.PixelRepresentation = 0
ds.NumberOfFrames = count
pixels = bytes(range(251)) * (count // 251 + 1)
ds.PixelData = pixels[:count] + (b"\0" if count % 2 else b"")
ds.is_little_endian = True
ds.is_implicit_VR = False
ds.save_as(path, write_like_original=False)
