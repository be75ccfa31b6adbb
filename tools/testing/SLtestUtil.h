// Fixtures of the selection tests: the application and its resource libraries, small DICOM files
// with pixels, file sets built from them, and dcmdump listings of DICOMDIR files.
#pragma once

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DCDdicomdir.h"
#include "DCdataset.h"
#include "DCtags.h"
#include "DCwrite.h"
#include "OB.h"
#include "OBobjects.h"
#include "QnResources.h"
#include "QnUser.h"
#include "QnzvTest.h"
#include "SLconnectionList.h"

namespace sltest {

namespace fs = std::filesystem;

// The application (offscreen) with the seven resource libraries loaded.
inline void app() {
  static bool done = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "selection_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QString error;
    QnResources::instance().clear();
    bool ok = QnResources::instance().loadAll(QString::fromStdString((qnzvtest::installTree() / "bin").string()), &error);
    if (!ok) std::fprintf(stderr, "resources: %s\n", error.toStdString().c_str());
    return ok;
  }();
  ASSERT_TRUE(done);
}

// Message boxes are counted, never shown.
struct BoxCounter {
  static int& count() {
    static int n = 0;
    return n;
  }
  static QString& last() {
    static QString t;
    return t;
  }
  BoxCounter() {
    count() = 0;
    QnSetMessageBoxHook([](const QString& text, const QString&, uint32_t) {
      ++count();
      last() = text;
      return IDOK;
    });
  }
  ~BoxCounter() { QnSetMessageBoxHook(nullptr); }
};

// Real-world folders: a missing one fails the test.
inline fs::path required(const fs::path& p) {
  if (p.empty() || !fs::exists(p)) ADD_FAILURE() << "test files missing: " << p;
  return p;
}
inline fs::path testdata(const std::string& rel) {
  fs::path root = qnzvtest::testdataDir();
  if (root.empty()) {
    ADD_FAILURE() << "../shared/testdata is missing";
    return {};
  }
  return required(root / rel);
}
inline fs::path pydicomDicomdirTests() {
  fs::path root = qnzvtest::pydicomDataDir();
  if (root.empty()) {
    ADD_FAILURE() << "pydicom's data folder is missing";
    return {};
  }
  return required(root / "test_files" / "dicomdirtests");
}

struct ImageSpec {
  std::string patientId = "P1", patientName = "DOE^JOHN", studyUid = "1.2.826.0.1.1", seriesUid = "1.2.826.0.1.1.1",
              sopUid = "1.2.826.0.1.1.1.1", studyDate = "20240115", modality = "CT";
  int instance = 1, rows = 4, columns = 4, seriesNumber = 1;
  std::string sopClass = "1.2.840.10008.5.1.4.1.1.2";
};

// A small image file (explicit VR little endian) with 16-bit pixels.
inline bool makeImage(const fs::path& path, const ImageSpec& s) {
  DCcontext* ctx = nullptr;
  if (DCnewContext(&ctx) != DC_OK) return false;
  auto text = [&](uint32_t tag, const std::string& v) { DCaddText(ctx, tag, v.c_str()); };
  text(DCtags::SOPClassUID, s.sopClass);
  text(DCtags::SOPInstanceUID, s.sopUid);
  text(DCtags::StudyDate, s.studyDate);
  text(DCtags::StudyTime, "101500");
  text(DCtags::AccessionNumber, "ACC" + s.patientId);
  text(DCtags::Modality, s.modality);
  text(DCtags::PatientName, s.patientName);
  text(DCtags::PatientID, s.patientId);
  text(DCtags::PatientBirthDate, "19700101");
  text(DCtags::PatientSex, "M");
  text(DCtags::StudyInstanceUID, s.studyUid);
  text(DCtags::SeriesInstanceUID, s.seriesUid);
  text(DCtags::StudyID, "S1");
  DCaddInt(ctx, DCtags::SeriesNumber, s.seriesNumber);
  DCaddInt(ctx, DCtags::InstanceNumber, s.instance);
  DCaddInt(ctx, DCtags::SamplesPerPixel, 1);
  text(DCtags::PhotometricInterpretation, "MONOCHROME2");
  DCaddInt(ctx, DCtags::Rows, s.rows);
  DCaddInt(ctx, DCtags::Columns, s.columns);
  DCaddInt(ctx, DCtags::BitsAllocated, 16);
  DCaddInt(ctx, DCtags::BitsStored, 12);
  DCaddInt(ctx, DCtags::HighBit, 11);
  DCaddInt(ctx, DCtags::PixelRepresentation, 0);
  std::vector<uint16_t> pixels(static_cast<size_t>(s.rows) * static_cast<size_t>(s.columns), 100);
  DCaddBytes(ctx, DC_TAG_PIXEL_DATA, pixels.data(), static_cast<int64_t>(pixels.size() * 2));
  DCsetContext(ctx, 0x20010, "1.2.840.10008.1.2.1", 0);
  int st = DCsetFileMeta(ctx);
  if (st == DC_OK) st = DCwriteFileTo(ctx, path.c_str());
  DCdeleteContext(&ctx);
  return st == DC_OK;
}

// A file set made from the files (copied in by the file-set layer, saved once).
inline bool buildSet(const fs::path& folder, const std::vector<fs::path>& files) {
  fs::create_directories(folder);
  DCDdicomdir* dd = new DCDdicomdir();
  dd->setFolder(folder.c_str());
  bool ok = dd->lock() == DCD_OK;
  for (const fs::path& f : files)
    if (ok) {
      int st = dd->addFile(f.c_str(), false, true, nullptr, nullptr);
      ok = st == DCD_OK || st == DCD_EXISTS;
    }
  if (ok) ok = dd->save() == DCD_OK;
  dd->unlock();
  dd->close();
  dd->release();
  return ok;
}

// The directory records of a dcmdump listing, in file order.
struct DumpRecord {
  std::string type;
  std::map<std::string, std::string> values;  // "0010,0020" -> value
};
inline std::vector<DumpRecord> dumpRecords(const fs::path& dicomdir) {
  std::vector<DumpRecord> out;
  std::string listing = qnzvtest::runCommand("dcmdump +L '" + dicomdir.string() + "' 2>/dev/null");
  std::istringstream in(listing);
  std::string line;
  std::regex type(R"re(\(0004,1430\) CS \[([A-Z ]+?)\s*\])re");
  std::regex value(R"re(\(([0-9a-f]{4},[0-9a-f]{4})\) [A-Z]{2} \[([^\]]*)\])re");
  std::regex uid(R"re(\(([0-9a-f]{4},[0-9a-f]{4})\) UI [=\[]([^\] ]*))re");
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_search(line, m, type)) {
      out.push_back({m[1].str(), {}});
    } else if (!out.empty() && std::regex_search(line, m, value)) {
      out.back().values[m[1].str()] = m[2].str();
    } else if (!out.empty() && std::regex_search(line, m, uid)) {
      out.back().values[m[1].str()] = m[2].str();
    }
  }
  return out;
}

// Free the chain of a query of patients.
inline void freeChain(void* chain) { DBfreeList(chain); }

// The process's connection list, held for one test: connection ids counted from the start, and the
// DICOMDIR options back at their defaults afterwards.
struct FreshList {
  SLconnectionList* list;
  FreshList() {
    app();
    DBresetConnectionIds();
    list = SLconnectionList::GetInstance();
    list->AddRef();
  }
  ~FreshList() {
    list->Release();
    SLconnectionList::SetDicomDirOptions(DCDoptions{});
  }
};

}  // namespace sltest
