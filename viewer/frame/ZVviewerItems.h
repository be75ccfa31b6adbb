// The viewer's items of the patient > study > series > image tree: what the viewer keeps per series
// (its window, document, image model and presentation states), the patient's close-other-patients
// decision, and opening a series. The items are built by ItemFactory, or from a DICOMDIR folder when
// no selection window holds them.
#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "DCDoptions.h"
#include "QnFrame.h"
#include "QnUIscrolledTree.h"

class CQnOriginalImage;
class DCDdicomdir;
class CSeriesDocument;
class QProgressDialog;
class DCODpresentationStateList;
class DCODpresentationStateListMap;
class QnMDIChildFrame;
class ZVimageItem;
class ImageItem;
class SeriesItem;
class StudyItem;
class PatientItem;

// The generic item of the viewer's tree: record type, placement keys and state bits (the state bits
// keep the values of the selection window's items).
class ZVitem : public CQnUIscrolledTreeItem {
 public:
  enum StateBits : uint32_t {
    HasChildren = 0x8,  // image selected for display
    Changed = 0x80,
    PixelsLoaded = 0x400,
    Saved1 = 0x800,
    Saved2 = 0x1000,
    StateBit14 = 0x4000,  // windows may be opened
  };
  enum Type : int32_t { TypeSeries = 5, TypeText = 7, TypePatient = 8, TypeStudy = 9, TypeImage = 48 };

  explicit ZVitem(int32_t type) : type_(type) {}
  int32_t Type() const { return type_; }
  uint32_t Bits() const { return bits_; }
  bool HasBit(uint32_t b) const { return (bits_ & b) != 0; }
  void SetBit(uint32_t b, bool on = true) { bits_ = on ? (bits_ | b) : (bits_ & ~b); }
  int ScreenIndex = -1, WindowIndex = -1;
  // Texts of the record (patient name, UIDs, descriptions).
  std::string name, uid, description;
  // Connection kind: 2 for a DICOMDIR file set.
  int connectionType = 2;

  ZVitem* Parent() const { return static_cast<ZVitem*>(getParent()); }
  template <class T>
  std::vector<T*> ChildrenOfType(int32_t type) const {
    std::vector<T*> out;
    for (BAtree* c = getFirstChild(); c; c = c->getNext())
      if (auto* s = static_cast<ZVitem*>(c); s->Type() == type) out.push_back(static_cast<T*>(s));
    return out;
  }
  // Adds a child item (the tree owns its children).
  template <class T>
  T* Add(T* child) {
    appendChild(child, true);
    return child;
  }

 private:
  int32_t type_;
  uint32_t bits_ = StateBit14;
};

class ImageItem : public ZVitem {
 public:
  ImageItem() : ZVitem(TypeImage) {}
  ~ImageItem() override;
  SeriesItem* Series() const;
  // Builds the image's frames from its header; false when the file is not an image.
  bool OpenContent(bool* done = nullptr);
  // The content from a file decoded already (the catalog's read): false, and the model released,
  // when it is not an image the viewer shows; the one of an earlier opening is kept.
  bool TakeContent(ZVimageItem* model);
  ZVimageItem* Model() const { return model_; }
  // Drops the image file and its frame store.
  void ReleaseContent();
  int FrameCount() const;
  bool IsRawData() const { return sopClass == "1.2.840.10008.5.1.4.1.1.66"; }
  std::string path;
  std::string sopClass;
  int frames = 1;
  // The image's tag: whether it is tagged, its two values, and whether a frame of it carries a tag.
  bool tagged = false, taggedFrame = false;
  float tagValue = -1.0f;
  int32_t tagExtra = 0;

 private:
  ZVimageItem* model_ = nullptr;
};

class SeriesItem : public ZVitem {
 public:
  SeriesItem();
  ~SeriesItem() override;

  StudyItem* Study() const;
  PatientItem* Patient() const;
  std::vector<ImageItem*> Images() const { return ChildrenOfType<ImageItem>(TypeImage); }

  bool Open();
  // After the series' headers were loaded: false (and the window closed) when nothing is displayable.
  bool Close();
  QString GetWindowTitle() const;
  std::string GetSeriesUID() const { return uid; }
  int CountFrames() const;
  int CountFramesOfMarkedImages() const;
  int CountMarkedImages() const;
  bool IsOpen() const { return childFrame || document; }
  void CloseDocument();
  void CloseAndRelease();
  void CloseOtherSeries();
  // The pending changes of the series (or of its whole study with the per-study option): 0 without a
  // study.
  int SaveItemChanges();
  static bool s_savePerStudy;
  void TakeOverWindow(SeriesItem* other);
  // Loads the headers of the images, then the image model: false when no image could be read.
  bool LoadHeaders();
  // The image model of the series, made on first use from the loaded headers (null without images,
  // or when the user stopped its making). A series of many frames shows how far the making got in a
  // progress box whose Cancel stops it.
  CQnOriginalImage* ImageModel();
  // Frames from which the making of the image model shows its progress.
  static constexpr int64_t kFramesWithProgress = 20000;
  // Tests: called at each progress report with the box, the frames made and their total.
  static std::function<void(QProgressDialog&, int64_t made, int64_t total)> s_progressHook;
  // Whether the last making of the image model was stopped by the user.
  bool OpeningCancelled() const { return openingCancelled_; }
  // Presentation states: files of the series' records (inside the file set) filed by referenced image.
  int LoadPresentationStates();
  DCODpresentationStateList* FindPresentationStates(const char* imageUid, int32_t frame) const;
  DCODpresentationStateListMap* PresentationStates() const { return pstateMap.get(); }
  void RefreshDocument();
  // The series' frames still queued are read next, in their former order (when its window activates).
  void ReprioritizeReading();
  void OnFrameArrived(int frameIndex, bool done);
  void BindDocument(CSeriesDocument* doc) { document = doc; }
  void ForgetDocument(CSeriesDocument* doc);

  CSeriesDocument* document = nullptr;
  QPointer<QnMDIChildFrame> childFrame;
  CQnOriginalImage* originalImage = nullptr;
  int32_t framesPending = 0;
  std::unique_ptr<DCODpresentationStateListMap> pstateMap;
  // Presentation-state files named by the series' records, and the file set's folder that holds them.
  std::vector<std::string> pstateFiles;
  std::string fileSetFolder;

  // The item whose document the template is making (the document's attach step takes it).
  static SeriesItem* s_opening;
  bool openingCancelled_ = false;
  // Texts of the series record that name it where it has no description.
  std::string scanningSequence, seriesDate, seriesTime, seriesNumber;
};

class StudyItem : public ZVitem {
 public:
  StudyItem() : ZVitem(TypeStudy) {}
  PatientItem* Patient() const;
  std::vector<SeriesItem*> Series() const { return ChildrenOfType<SeriesItem>(TypeSeries); }
  void CollectOpenSeries(std::list<SeriesItem*>& out) const;
  void CollectAndCloseSeries();
  void CloseSiblingStudies();
  // The pending changes of the listed images through the save dialog: false when nothing was saved.
  bool SaveImageChanges(const std::vector<ImageItem*>& images);
  // Once per study: every image of the study.
  int SaveChanges();
  int32_t changesSaved = 0;
  std::string status;  // the study status (field 0xA823)
  std::string studyDate;  // YYYYMMDD
};

class CZVsaveItemChange;

// What the items' connection accepts and how it writes (a database); the default accepts nothing and
// answers -1012, as a file set does.
class ZVitemStore {
 public:
  virtual ~ZVitemStore() = default;
  // Kinds: 9 studies, 48 images.
  virtual bool AcceptsChanges(int32_t kind) { return false; }
  virtual int Begin() { return -1012; }
  virtual int WriteTag(ImageItem* image, bool tagged, float value, int32_t extra) { return -1012; }
  virtual int WriteStudyStatus(StudyItem* study, const std::string& status) { return -1012; }
  virtual void Commit() {}
  virtual void Rollback() {}
  static ZVitemStore& Current();
  static void Install(std::unique_ptr<ZVitemStore> store);
  // Runs the save dialog (tests replace it): IDOK or IDCANCEL.
  static std::function<int(CZVsaveItemChange&)> s_runDialog;
};

class PatientItem : public ZVitem {
 public:
  PatientItem() : ZVitem(TypePatient) {}
  std::vector<StudyItem*> Studies() const { return ChildrenOfType<StudyItem>(TypeStudy); }
  bool Open();
  void CloseWindows(bool removeFromTree);
  void CloseOtherPatients(bool removeFromTree);
  // 3 not decided, 0 declined, 2 accepted, else the patient action copied in.
  int32_t closeState = 3;

  // The on-open patient action (0 nothing, 1 ask, 2 close without asking) and the question's default.
  static int32_t s_patientAction;
  static bool s_removeOption;
  // The question; tests replace it. Answers OK and the check box.
  static std::function<bool(bool* removeOption)> s_ask;
};

// Makes the viewer's items by record type.
class ItemFactory {
 public:
  virtual ~ItemFactory() = default;
  virtual ZVitem* Create(int32_t type);
};

// The items of a DICOMDIR folder's file set under `root`, the file set checked with `options`; the
// count of series, or -1 when the file set cannot be loaded.
int ZVbuildItemsFromDicomDir(const std::string& folder, ZVitem* root, const DCDoptions& options, QString* why = nullptr);
// The same with the default options.
inline int ZVbuildItemsFromDicomDir(const std::string& folder, ZVitem* root, QString* why = nullptr) {
  return ZVbuildItemsFromDicomDir(folder, root, DCDoptions{}, why);
}
// The same from the records of a file set loaded already (the selection window's); the count of series.
int ZVbuildItemsFromFileSet(const DCDdicomdir& set, const std::string& folder, ZVitem* root);
// A root of a single image file (one patient, study, series and image); null when it is not an image.
ZVitem* ZVbuildItemsFromFile(const std::string& path);
// Closes a window once the current message is done (the window's document may still refuse).
void ZVpostClose(QWidget* window);
// The series window of the item that the MDI child shows, or null.
SeriesItem* ZVseriesOfFrame(const QnMDIChildFrame* frame);
