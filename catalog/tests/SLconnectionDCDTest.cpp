// The DICOMDIR connection over real and generated file sets, compared with dcmdump's listing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "SLconnection.h"
#include "SLconnectionDCD.h"
#include "SLconnectionList.h"
#include "SLerrors.h"
#include "SLquery.h"
#include "SLtestUtil.h"

namespace fs = std::filesystem;
using sltest::ImageSpec;

namespace {

// The list, taken for one test and released at its end.
struct ListRef {
  SLconnectionList* list;
  ListRef() {
    sltest::app();
    DBresetConnectionIds();
    list = SLconnectionList::GetInstance();
    list->AddRef();
  }
  ~ListRef() { list->Release(); }
  // The list keeps the connection, and its last release empties it, so the returned pointer must
  // not be used after this ListRef is gone.
  SLconnection* open(const fs::path& folder) { return list->CreateTemporaryDicomDir(folder.c_str()); }
};

struct Listing {
  // The counters count records while the sets hold distinct ids. A study listed twice would give 2
  // in studies but one entry in studyUids, so comparing both also finds duplicates.
  int patients = 0, studies = 0, series = 0, images = 0;
  std::set<std::string> patientIds, studyUids, seriesUids, imageUids;
  std::vector<std::string> paths;
};

Listing listAll(SLconnection* c) {
  Listing out;
  // Chain pointers start as null, so a query that fails without setting one just skips its loop.
  // Failures are reported with EXPECT because GoogleTest's ASSERT macros cannot be used in a
  // function that returns a value.
  OBheader* chain = nullptr;
  int n = 0;
  EXPECT_EQ(c->QueryPatients(nullptr, &chain, &n, nullptr), 0);
  // The walk casts header.next straight back to the record type, which relies on the header being
  // the first member of the record.
  for (auto* p = SLrecordAs<_patientOB>(chain); p; p = reinterpret_cast<_patientOB*>(p->header.next)) {
    ++out.patients;
    out.patientIds.insert(p->patientId);
    OBheader* studies = nullptr;
    int ns = 0;
    EXPECT_EQ(c->ListStudies(p, &studies, &ns, nullptr), 0);
    for (auto* s = SLrecordAs<_studyOB>(studies); s; s = reinterpret_cast<_studyOB*>(s->header.next)) {
      ++out.studies;
      out.studyUids.insert(s->studyInstanceUid);
      // A listed study must point back to the very patient record it was listed from, not to an
      // equal copy.
      EXPECT_EQ(s->patient, p);
      OBheader* series = nullptr;
      int nse = 0;
      EXPECT_EQ(c->ListSeries(s, &series, &nse, nullptr), 0);
      for (auto* se = SLrecordAs<_seriesOB>(series); se; se = reinterpret_cast<_seriesOB*>(se->header.next)) {
        ++out.series;
        out.seriesUids.insert(se->seriesInstanceUid);
        OBheader* images = nullptr;
        int ni = 0;
        EXPECT_EQ(c->ListImages(se, &images, &ni, nullptr), 0);
        for (auto* i = SLrecordAs<_imageOB>(images); i; i = reinterpret_cast<_imageOB*>(i->header.next)) {
          ++out.images;
          out.imageUids.insert(i->instanceUid);
          char path[260];
          // Stored as a std::string, so the path outlives the buffer, which is local to this loop.
          out.paths.push_back(c->GetImageFilePath(SLheader(i), path, sizeof path));
        }
      }
    }
  }
  // Freed only after the whole walk, since the inner loops still use the patient records. The
  // listing itself holds copies of the ids.
  DBfreeList(chain);
  return out;
}

// dcmdump's records: listed series are those of image modalities, images the IMAGE records.
Listing expected(const fs::path& dicomdir) {
  Listing out;
  std::string modality;
  for (const auto& r : sltest::dumpRecords(dicomdir)) {
    // A tag that the record lacks reads as an empty string, so it shows up as a mismatch in the id
    // sets instead of stopping the test.
    auto v = [&](const char* tag) {
      auto it = r.values.find(tag);
      return it == r.values.end() ? std::string() : it->second;
    };
    // The comma joins both steps into one statement, so the counter and the set change together
    // under the if.
    if (r.type == "PATIENT") ++out.patients, out.patientIds.insert(v("0010,0020"));
    if (r.type == "STUDY") ++out.studies, out.studyUids.insert(v("0020,000d"));
    if (r.type == "SERIES") {
      std::string m = v("0008,0060");
      // A series of modality KO, PR or SR is left out of both the count and the set; one without a
      // modality is counted.
      if (m != "KO" && m != "PR" && m != "SR") ++out.series, out.seriesUids.insert(v("0020,000e"));
    }
    if (r.type == "IMAGE") ++out.images, out.imageUids.insert(v("0004,1511"));
  }
  return out;
}

void compareWithDump(const fs::path& folder) {
  SCOPED_TRACE(folder.string());
  // Declared before the connection is opened, so the reference to the list is held until the end
  // of the function.
  ListRef ref;
  SLconnection* c = ref.open(folder);
  ASSERT_NE(c, nullptr);
  Listing got = listAll(c);
  Listing want = expected(folder / "DICOMDIR");
  // Guards the dereference of imageUids.begin() below: at least one IMAGE record means that the
  // set is not empty. It also keeps an empty dump from matching an empty listing.
  ASSERT_GT(want.images, 0);
  EXPECT_EQ(got.patients, want.patients);
  EXPECT_EQ(got.studies, want.studies);
  EXPECT_EQ(got.series, want.series);
  EXPECT_EQ(got.images, want.images);
  EXPECT_EQ(got.patientIds, want.patientIds);
  EXPECT_EQ(got.studyUids, want.studyUids);
  EXPECT_EQ(got.seriesUids, want.seriesUids);
  EXPECT_EQ(got.imageUids, want.imageUids);
  for (const std::string& p : got.paths) EXPECT_TRUE(fs::is_regular_file(p)) << p;

  // A known image gives a chain of exactly one study, series and image.
  std::string uid = *want.imageUids.begin();
  // The search hands back a separate patient record, which this function frees at its end with
  // OBobjectFree.
  _patientOB* patient = nullptr;
  ASSERT_EQ(c->FindByImageUid(uid.c_str(), &patient, nullptr), 0);
  auto* p = static_cast<_patientOB*>(patient);
  ASSERT_NE(p->studies, nullptr);
  EXPECT_EQ(DBlistCount(p->studies), 1);
  ASSERT_NE(p->studies->series, nullptr);
  EXPECT_EQ(DBlistCount(p->studies->series), 1);
  ASSERT_NE(p->studies->series->images, nullptr);
  EXPECT_EQ(DBlistCount(p->studies->series->images), 1);
  EXPECT_STREQ(p->studies->series->images->instanceUid, uid.c_str());
  // Listing down from the found patient shows only the found records.
  OBheader* studies = nullptr;
  int n = 0;
  ASSERT_EQ(c->ListStudies(p, &studies, &n, nullptr), 0);
  EXPECT_EQ(n, 1);
  OBobjectFree(patient);
}

// Builds two patients with one study each, two series per study and three images per series, so 12
// files, F0000001 to F0000012. For p=1, s=0, i=2 the image UID is "1.2.826.0.1.7.1.1.3" and the
// file is F0000009.
fs::path dcmmkdirSet(const fs::path& root) {
  // Files named as File IDs, then a DICOMDIR made by the reference tool.
  fs::create_directories(root / "IMG");
  int k = 0;
  for (int p = 0; p < 2; ++p)
    for (int s = 0; s < 2; ++s)
      for (int i = 0; i < 3; ++i) {
        ImageSpec desc;
        desc.patientId = "PID" + std::to_string(p);
        desc.patientName = "NAME" + std::to_string(p) + "^X";
        desc.studyUid = "1.2.826.0.1.7." + std::to_string(p);
        desc.seriesUid = desc.studyUid + "." + std::to_string(s + 1);
        desc.sopUid = desc.seriesUid + "." + std::to_string(i + 1);
        desc.instance = i + 1;
        char name[16];
        // "F" and seven digits make eight characters, the longest component DICOM allows in a File
        // ID.
        std::snprintf(name, sizeof name, "F%07d", ++k);
        EXPECT_TRUE(sltest::makeImage(root / "IMG" / name, desc));
      }
  int status = 0;
  // Runs inside root, so that the file names written to the DICOMDIR are relative to the folder
  // that holds it.
  qnzvtest::runCommand("cd '" + root.string() + "' && dcmmkdir -q +I +r +id . +D DICOMDIR IMG 2>&1", &status);
  EXPECT_EQ(status, 0);
  return root;
}

}  // namespace

TEST(DicomDirConnection, RealFileSetsMatchDcmdump) {
  for (const fs::path& folder :
       {sltest::pydicomDicomdirTests(), sltest::testdata("dicomdir/pydicom_dicomdirtests"),
        sltest::testdata("dicomdir/clunie_charsets"), sltest::testdata("dicomdir/mixed_pr_ko_sr")}) {
    // An empty path means that the set is not available here, and it is skipped.
    if (!folder.empty()) compareWithDump(folder);
  }
  qnzvtest::TempDir dir;
  compareWithDump(dcmmkdirSet(dir.path()));
}
