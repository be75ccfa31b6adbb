/*
 * Builds the tree of patients, studies, series and images from a file set or a single file, and
 * takes a series from closed to shown and back. Opening reads the image contents, loads the
 * presentation states, joins the contents into one image model and then has the main frame make a
 * window. Closing lets the model and contents go but keeps the tree items for a later opening. The
 * model and the document refer back to the series, so they are detached before being released.
 * Changes are written through one replaceable store, between a begin and a commit or rollback.
 */
#include "ZVviewerItems.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "BGNDpixelReader.h"
#include "CQnMainFrame.h"
#include "CSeriesDoc.h"
#include "CZVaskCloseWindows.h"
#include "CZVsaveItemChange.h"
#include "QnResources.h"
#include "DCDdicomdir.h"
#include "DCDrecord.h"
#include "DCODpresentationState.h"
#include "OBrecords.h"
#include "QnFrame.h"
#include "QnGdi.h"
#include "QnOriginalImage.h"
#include "QnUser.h"
#include "ZVimageItem.h"

namespace {

int s_runDialogOr(CZVsaveItemChange& dlg);

// Images of this SOP class are never opened for display, and Open and Close leave them out of
// their displayable count.
constexpr const char* kRawDataStorage = "1.2.840.10008.5.1.4.1.1.66";
constexpr size_t kMaxUidLength = 64;

// Stops at the terminator or after max bytes, so a field filled to its end without a terminator is
// not read past it. With max 16, a text of 20 bytes gives its first 16.
std::string bounded(const char* s, size_t max) {
  if (!s) return {};
  return std::string(s, strnlen(s, max));
}

// A UID from outside: kept only when it fits a UID field.
std::string uidOrEmpty(const char* s) {
  if (!s) return {};
  // Looks one character past the limit to tell a full UID from an overlong one: 64 characters
  // pass, 65 give n = 65 and an empty result. A shortened UID would name a different object, so it
  // is dropped rather than cut.
  const size_t n = strnlen(s, kMaxUidLength + 1);
  return n <= kMaxUidLength ? std::string(s, n) : std::string();
}

// Turns the DICOM name separators into single spaces: "A^B^^" becomes "A B".
QString displayName(const std::string& dicomName) {
  QString s = QString::fromUtf8(dicomName.c_str()).trimmed();
  s.replace(QLatin1Char('^'), QLatin1Char(' '));
  s = s.simplified();
  // Empty trailing groups ("Wang^XiaoDong=王^小東=") show no lone "=".
  while (s.endsWith(QLatin1Char('='))) s = s.chopped(1).trimmed();
  return s;
}

}  // namespace

// Set in Open just around the call that makes the series window, and null again after it.
SeriesItem* SeriesItem::s_opening = nullptr;
// Called after each progress step and before Cancel is looked at, so a hook that cancels the box
// stops the opening in the same step.
std::function<void(QProgressDialog&, int64_t, int64_t)> SeriesItem::s_progressHook;
// 0 leaves the windows of other patients alone, 1 asks before closing them, and other values close
// them without asking.
int32_t PatientItem::s_patientAction = 0;
// The starting value of the option in the question; the user's answer is not stored back here.
bool PatientItem::s_removeOption = false;
// Takes the place of the question dialog when set: it may change the option through the pointer
// and returns whether to close.
std::function<bool(bool*)> PatientItem::s_ask;

// ---- ImageItem ----

ImageItem::~ImageItem() {
  // Gives back the one reference that TakeContent took over.
  if (model_) model_->Release();
}

// The cast is unchecked, so an image must be added directly under a series.
SeriesItem* ImageItem::Series() const { return static_cast<SeriesItem*>(Parent()); }

// Once the content is released, the count it last reported still answers, as ReleaseContent leaves
// frames alone.
int ImageItem::FrameCount() const { return model_ ? model_->FrameCount() : frames; }

// The reading happens inside the call, so done is set at once, on failure too. An item that
// already has content returns true without reading again, which lets LoadHeaders run repeatedly.
bool ImageItem::OpenContent(bool* done) {
  if (done) *done = true;
  if (model_) return true;
  if (IsRawData() || path.empty()) return false;
  int status = 0;
  return TakeContent(ZVimageItem::Open(path, &status));
}

// Takes over the caller's reference in every case: the model is kept, or released here when the
// item already has content, is raw data, or the model has no type letter. The result tells whether
// the item has content afterwards, so a second model offered to a filled item is dropped and still
// gives true.
bool ImageItem::TakeContent(ZVimageItem* model) {
  if (model_ || IsRawData()) {
    if (model) model->Release();
    return model_ != nullptr;
  }
  model_ = model;
  if (model_ && !model_->TypeLetter()) {
    // A file the import refuses for a reason of its own says so where it does not stop the user.
    if (!model_->ImportMessage().empty())
      if (CQnMainFrame* f = CQnMainFrame::instance())
        f->SetMessageText(QStringLiteral("%1: %2").arg(QString::fromStdString(path),
                                                       QString::fromStdString(model_->ImportMessage())));
    model_->Release();
    model_ = nullptr;
  }
  if (!model_) return false;
  frames = model_->FrameCount();
  if (const _imageOB* im = model_->Record()) {
    // A UID from the directory record wins; the file's own fills in where none is known, as for an
    // item made from a single file.
    if (uid.empty()) uid = uidOrEmpty(im->instanceUid);
  }
  return true;
}

void ImageItem::ReleaseContent() {
  if (model_) model_->Release();
  model_ = nullptr;
  SetBit(PixelsLoaded, false);
}

// ---- SeriesItem ----

SeriesItem::SeriesItem() : ZVitem(TypeSeries) {}

SeriesItem::~SeriesItem() {
  // Posted rather than direct, so the window's close handling runs after this destructor has
  // returned and not while the item is half destroyed.
  if (childFrame) ZVpostClose(childFrame);
  if (document) document->UnbindSeriesItem();
  document = nullptr;
  if (originalImage) {
    // Other holders may keep the model alive, but the index it points to dies with this item, so
    // the pointer is taken back first.
    originalImage->SetPresentationStateIndex(nullptr);
    originalImage->Release();
  }
  originalImage = nullptr;
}

StudyItem* SeriesItem::Study() const { return static_cast<StudyItem*>(Parent()); }

// Null when the series has no study or the study hangs under something other than a patient.
PatientItem* SeriesItem::Patient() const {
  StudyItem* s = Study();
  return s && s->Parent() && s->Parent()->Type() == TypePatient ? static_cast<PatientItem*>(s->Parent()) : nullptr;
}

QString SeriesItem::GetWindowTitle() const {
  const PatientItem* p = Patient();
  const QString patient = displayName(p ? p->name : std::string());
  const QString text = QString::fromUtf8(description.c_str()).trimmed();
  return text.isEmpty() ? patient : QStringLiteral("%1, %2").arg(patient, text);
}

int SeriesItem::CountFrames() const {
  int n = 0;
  for (ImageItem* i : Images()) n += i->FrameCount();
  return n;
}

// On an image the HasChildren bit serves as the mark that is counted here.
int SeriesItem::CountFramesOfMarkedImages() const {
  int n = 0;
  for (ImageItem* i : Images())
    if (i->HasBit(HasChildren)) n += i->FrameCount();
  return n;
}

int SeriesItem::CountMarkedImages() const {
  int n = 0;
  for (ImageItem* i : Images()) n += i->HasBit(HasChildren) ? 1 : 0;
  return n;
}

bool SeriesItem::LoadHeaders() {
  bool any = false;
  // OpenContent stands left of the || so that each image is read; the other way round, reading
  // would stop at the first success.
  for (ImageItem* i : Images()) any = i->OpenContent() || any;
  return any;
}

// Made once, from the images whose content is open, so LoadHeaders has to run first. Stopping it
// returns null with openingCancelled_ set and leaves originalImage null, so the next call starts
// afresh.
CQnOriginalImage* SeriesItem::ImageModel() {
  if (originalImage) return originalImage;
  std::vector<ZVimageItem*> items;
  int64_t frames = 0;
  for (ImageItem* i : Images())
    if (i->Model()) {
      items.push_back(i->Model());
      frames += i->Model()->FrameCount();
    }
  if (items.empty()) return nullptr;
  openingCancelled_ = false;
  CQnImageBuild build;
  std::unique_ptr<QProgressDialog> box;
  if (frames >= kFramesWithProgress) {
    // A modal box: its loop takes the user's Cancel and the repaints, while the hand-over and the
    // other windows wait for it.
    box = std::make_unique<QProgressDialog>(
        QStringLiteral("Opening %1 (%2 frames)...").arg(GetWindowTitle()).arg(frames), QStringLiteral("Cancel"), 0,
        1000, CQnMainFrame::instance());
    box->setObjectName(QStringLiteral("QnSeriesOpening"));
    box->setWindowModality(Qt::ApplicationModal);
    box->setMinimumDuration(300);
    // Without these two settings Qt would reset and hide the box by itself on reaching 1000.
    box->setAutoClose(false);
    box->setAutoReset(false);
    box->setValue(0);
    build.progress = [&box](int64_t made, int64_t total) {
      // Scaled to the box's 1000 steps because the counts are 64-bit and setValue takes an int:
      // 250 of 2000 gives 125. The max keeps a total of 0 from dividing by zero.
      box->setValue(static_cast<int>(made * 1000 / std::max<int64_t>(total, 1)));
      if (s_progressHook) s_progressHook(*box, made, total);
      return !box->wasCanceled();
    };
  }
  auto* image = new CQnOriginalImage(items, build);
  box.reset();
  if (!image->IsComplete()) {
    image->Release();
    openingCancelled_ = true;
    return nullptr;
  }
  for (ImageItem* i : Images())
    if (i->Model()) i->SetBit(PixelsLoaded);
  originalImage = image;
  // A plain pointer into this item, null when no states were loaded; whoever replaces pstateMap
  // must set it again, as LoadPresentationStates does.
  originalImage->SetPresentationStateIndex(pstateMap.get());
  return originalImage;
}

// An item without StateBit14 counts as opened with nothing done. A series that already has its
// window skips the loading and goes straight to the tiling.
bool SeriesItem::Open() {
  if (!HasBit(StateBit14)) return true;
  CQnMainFrame* frame = CQnMainFrame::instance();
  if (!frame) return false;
  if (PatientItem* p = Patient())
    if (!p->Open()) return false;
  bool result = true;
  if (!childFrame && !document) {
    // The order matters: ImageModel takes only images whose content is open, and it hands the
    // loaded state index to the new model.
    LoadHeaders();
    LoadPresentationStates();
    // The frames are made before the window, so that a stopped making leaves no window behind.
    if (!ImageModel() && openingCancelled_) {
      CloseAndRelease();
      frame->SetMessageText(QStringLiteral("Opening %1 cancelled.").arg(GetWindowTitle()));
      return false;
    }
    // Images none of which could be read would open as a black window that says nothing.
    int displayable = 0;
    for (ImageItem* i : Images()) displayable += i->sopClass != kRawDataStorage ? 1 : 0;
    // A series of raw data alone has displayable 0 and passes on without this message.
    if (!ImageModel() && displayable > 0) {
      const QString title = GetWindowTitle();
      CloseAndRelease();
      QnMessageBox(frame,
                   QStringLiteral("%1: none of its %2 images could be read (a file without pixel data, a missing "
                                  "file, or a format the viewer cannot decode).")
                       .arg(title)
                       .arg(displayable),
                   QStringLiteral("Opening a series"), MB_OK | MB_ICONWARNING);
      return false;
    }
    s_opening = this;
    QnMDIChildFrame* c = frame->OpenSeriesWindow();
    s_opening = nullptr;
    if (!c) {
      result = false;
    } else {
      childFrame = c;
      c->setWindowTitle(GetWindowTitle());
      // Close activates the new window here; for a series with nothing displayable it posts the
      // window's closing instead.
      Close();
    }
  }
  if (childFrame) frame->TileWindows(ScreenIndex, WindowIndex);
  return result;
}

// Brings the window to the front and returns true. It closes the window just when no image is
// displayable; a shown series is closed through CloseDocument.
bool SeriesItem::Close() {
  int displayable = 0;
  for (ImageItem* i : Images()) displayable += i->sopClass != kRawDataStorage ? 1 : 0;
  if (displayable == 0 && childFrame) {
    ZVpostClose(childFrame);
    return false;
  }
  if (childFrame) {
    if (QnMDIFrame* f = childFrame->GetMDIFrame()) f->MDIActivate(childFrame);
  }
  return true;
}

void SeriesItem::CloseDocument() {
  if (document) document->OnCloseDocument();
  else if (childFrame) childFrame->MDIDestroy();
}

// The pointer is cleared before the release, so CloseAndRelease does not call back into the
// document that is reporting its end. A document other than the bound one is ignored.
void SeriesItem::ForgetDocument(CSeriesDocument* doc) {
  if (document != doc) return;
  document = nullptr;
  CloseAndRelease();
}

void SeriesItem::CloseAndRelease() {
  if (document) {
    CSeriesDocument* d = document;
    // Cleared before the calls below, so that a ForgetDocument reached from OnCloseDocument finds
    // no match and returns instead of entering here a second time.
    document = nullptr;
    d->UnbindSeriesItem();
    d->OnCloseDocument();
  }
  // The frames go with the image model; the headers are read again at the next opening.
  if (originalImage) {
    // Queued reads are cancelled while the model still exists, before its reference is given back.
    originalImage->CancelReads(BGNDpixelReader::Instance());
    originalImage->SetPresentationStateIndex(nullptr);
    originalImage->Release();
    originalImage = nullptr;
  }
  for (ImageItem* i : Images()) i->ReleaseContent();
  // With the counter at 0, a frame that arrives late triggers no refresh in OnFrameArrived.
  framesPending = 0;
}

// Works outwards: the other series of this study, then the patient's other studies, then the
// windows of other patients.
void SeriesItem::CloseOtherSeries() {
  if (StudyItem* s = Study()) {
    for (SeriesItem* o : s->Series())
      if (o != this) o->CloseDocument();
    s->CloseSiblingStudies();
  }
}

// A series that already has a window or document keeps it and the other's window is closed.
// Otherwise the window changes owner.
void SeriesItem::TakeOverWindow(SeriesItem* other) {
  if (!other || other == this) return;
  if (childFrame || document) {
    if (other->childFrame) ZVpostClose(other->childFrame);
    return;
  }
  childFrame = other->childFrame;
  // Without this the other series would close the window in its destructor although it now belongs
  // here.
  other->childFrame = nullptr;
  if (childFrame) childFrame->setWindowTitle(GetWindowTitle());
}

int SeriesItem::LoadPresentationStates() {
  // The image model's frames look states up in the index: never through a freed one.
  if (originalImage) originalImage->SetPresentationStateIndex(nullptr);
  pstateMap.reset();
  for (const std::string& file : pstateFiles) {
    // Only files of the file set's own folder are read.
    std::error_code ec;
    const auto canon = std::filesystem::weakly_canonical(file, ec);
    const auto base = std::filesystem::weakly_canonical(fileSetFolder, ec);
    // The added slash keeps sibling folders apart: for base /data/set, /data/set/a matches and
    // /data/set2/a does not. Both paths are canonical by then, so ".." and links are already
    // resolved. With no folder set, no file is read.
    if (fileSetFolder.empty() || canon.string().rfind(base.string() + "/", 0) != 0) continue;
    auto* ps = new DCODpresentationState();
    // Made at the first file that passes the check, so a null map means that no file was read.
    if (!pstateMap) pstateMap = std::make_unique<DCODpresentationStateListMap>();
    ps->readFile(canon.c_str(), pstateMap.get(), uid.c_str());
    ps->release();
  }
  if (originalImage) originalImage->SetPresentationStateIndex(pstateMap.get());
  return 1;
}

DCODpresentationStateList* SeriesItem::FindPresentationStates(const char* imageUid, int32_t frame) const {
  return pstateMap && imageUid ? pstateMap->findStates(imageUid, frame) : nullptr;
}

void SeriesItem::RefreshDocument() {
  if (document) document->UpdateAllViews(nullptr, CSeriesDocument::kHintLoaded);
}

void SeriesItem::ReprioritizeReading() {
  if (!originalImage || originalImage->GetFrameCount() == 0) return;
  // The reads queued for the series' files are its frames' (the files' owner keys are theirs alone).
  std::vector<intptr_t> owners;
  for (ZVimageItem* it : originalImage->Items()) owners.push_back(it->ReaderKey());
  BGNDpixelReader::Instance().PromoteOwners(owners);
}

void SeriesItem::OnFrameArrived(int, bool done) {
  if (!done) return;
  // Refreshes once, at the last frame awaited: with 3 pending, the third finished frame brings the
  // counter to 0 and updates the views. Further calls find 0 and do not take it below.
  if (framesPending > 0 && --framesPending == 0) RefreshDocument();
}

// ---- StudyItem ----

PatientItem* StudyItem::Patient() const {
  ZVitem* p = Parent();
  return p && p->Type() == TypePatient ? static_cast<PatientItem*>(p) : nullptr;
}

void StudyItem::CollectOpenSeries(std::list<SeriesItem*>& out) const {
  for (SeriesItem* s : Series())
    if (s->IsOpen()) out.push_back(s);
}

void StudyItem::CollectAndCloseSeries() {
  // Collected first and closed afterwards, because closing changes which series count as open.
  std::list<SeriesItem*> open;
  CollectOpenSeries(open);
  for (SeriesItem* s : open) s->CloseDocument();
}

void StudyItem::CloseSiblingStudies() {
  if (PatientItem* p = Patient()) {
    for (StudyItem* s : p->Studies())
      if (s != this) s->CollectAndCloseSeries();
    p->CloseOtherPatients(false);
  }
}

// ---- saving changes ----

namespace {
// A function installed in s_runDialog answers in place of the modal dialog, with the same return
// codes.
int s_runDialogOr(CZVsaveItemChange& dlg) {
  return ZVitemStore::s_runDialog ? ZVitemStore::s_runDialog(dlg) : dlg.DoModal();
}
}  // namespace

std::function<int(CZVsaveItemChange&)> ZVitemStore::s_runDialog;

namespace {
std::unique_ptr<ZVitemStore>& storeSlot() {
  static std::unique_ptr<ZVitemStore> s = std::make_unique<ZVitemStore>();
  return s;
}
constexpr int32_t kSaveTitle = 6203, kSaveWait = 6442;
}  // namespace

ZVitemStore& ZVitemStore::Current() { return *storeSlot(); }

// Null puts a default store back, so Current has a store to return. References obtained from
// Current earlier are invalid after this call, as the old store is destroyed.
void ZVitemStore::Install(std::unique_ptr<ZVitemStore> store) {
  storeSlot() = store ? std::move(store) : std::make_unique<ZVitemStore>();
}

// True means saved or nothing to save; false means the user declined, a write failed, or a study
// with a final status has no changes. A store that accepts study changes brings up the dialog even
// when no image changed, since the status may be set there.
bool StudyItem::SaveImageChanges(const std::vector<ImageItem*>& images) {
  ZVitemStore& store = ZVitemStore::Current();
  // A change in one image raises the study's own bit, which the tests below rely on.
  for (ImageItem* i : images)
    if (i->HasBit(Changed)) SetBit(Changed);
  const bool studies = store.AcceptsChanges(TypeStudy), imagesOk = store.AcceptsChanges(TypeImage);
  if (!studies && !imagesOk) return true;
  if (!HasBit(Changed) && !studies) return true;
  CZVsaveItemChange dlg;
  if (HasBit(Changed) && imagesOk) {
    for (ImageItem* i : images) {
      if (!i->HasBit(Changed)) continue;
      dlg.SetImagesChanged();
      if (i->taggedFrame) dlg.SetTagChanged();
    }
  }
  dlg.SetPresentationStateOption(true);
  static const char* const kFinal[] = {"CLOSED", "REPORTED", "REJECTED", "CANCELLED", "READ"};
  const std::string oldStatus = status;
  bool final = false;
  for (const char* f : kFinal) final = final || oldStatus == f;
  // A study already in one of the final states is not asked about unless something changed.
  if (final) {
    if (!HasBit(Changed)) return false;
    dlg.SetSourceObject(this, QString::fromUtf8(description.c_str()));
  }
  if (studies) dlg.EnableStudyStatus();
  if (!oldStatus.empty()) dlg.SetStudyStatus(QString::fromStdString(oldStatus));
  const QString text = QString::fromUtf8(description.empty() ? uid.c_str() : description.c_str());
  dlg.title = QnResString(kSaveTitle).replace(QStringLiteral("%s"), text);
  const int answer = s_runDialogOr(dlg);
  // Declining leaves the Changed bits as they are.
  if (answer != IDOK) return false;
  QnWaitCursor wait;
  (void)kSaveWait;
  bool ok = store.Begin() >= 0;
  std::vector<ImageItem*> written;
  for (ImageItem* i : images) {
    if (!ok) break;
    if (!i->HasBit(Changed)) continue;
    // With another tag choice nothing is written for the image, but it still joins the list whose
    // marks go after the commit. The first failed write ends the loop.
    if (dlg.tagChoice == 1) ok = store.WriteTag(i, i->tagged, i->tagValue, i->tagExtra) >= 0;
    if (ok) written.push_back(i);
  }
  const std::string chosen = dlg.studyStatus.toStdString();
  if (ok && studies && chosen != oldStatus) {
    // Set before the write, so the item already holds the new value when the store receives it; a
    // failure puts the old one back.
    status = chosen;
    if (store.WriteStudyStatus(this, chosen) < 0) {
      status = oldStatus;
      ok = false;
    }
  }
  if (ok) {
    store.Commit();
    // The marks of pending changes go only once the changes are stored.
    for (ImageItem* i : written) {
      i->SetBit(Changed, false);
      i->SetBit(Saved1, false);
      i->SetBit(Saved2, false);
    }
    SetBit(Changed, false);
  } else {
    // Also reached when Begin itself failed, so a store has to accept a rollback without a started
    // transaction.
    store.Rollback();
    status = oldStatus;
  }
  return ok;
}

// Chooses whether saving from a series covers the images of its whole study or just its own.
bool SeriesItem::s_savePerStudy = false;

int SeriesItem::SaveItemChanges() {
  StudyItem* s = Study();
  if (!s) return 0;
  if (s_savePerStudy) return s->SaveChanges();
  return s->SaveImageChanges(Images()) ? 1 : 0;
}

int StudyItem::SaveChanges() {
  // Each study is asked about once, although each of its series may call this.
  if (changesSaved) return 1;
  std::vector<ImageItem*> all;
  for (SeriesItem* s : Series())
    for (ImageItem* i : s->Images()) all.push_back(i);
  const bool r = SaveImageChanges(all);
  changesSaved = 1;
  return r ? 1 : 0;
}

// ---- PatientItem ----

namespace {

// The patients shown by the series windows of the main frame.
std::vector<SeriesItem*> openSeriesOfOthers(const PatientItem* self) {
  // A separate list, so callers can close windows while walking it. Patients are compared as
  // items, not by name or ID.
  std::vector<SeriesItem*> out;
  CQnMainFrame* f = CQnMainFrame::instance();
  if (!f) return out;
  for (QnMDIChildFrame* c : f->children())
    if (SeriesItem* s = ZVseriesOfFrame(c))
      if (s->Patient() != self) out.push_back(s);
  return out;
}

}  // namespace

// Acts only from closeState 3, the state CloseWindows sets. Agreement leaves it at 2 and refusal
// at 0, so the question is not repeated until the patient is closed again. The result is true even
// after a refusal: the series opens beside the others.
bool PatientItem::Open() {
  if (s_patientAction == 0 || closeState != 3) return true;
  const std::vector<SeriesItem*> others = openSeriesOfOthers(this);
  if (others.empty()) return true;
  // Leaving state 3 before the dialog runs makes an Open arriving from the dialog's event loop
  // return at once instead of asking twice.
  closeState = s_patientAction;
  bool remove = s_removeOption;
  if (s_patientAction == 1) {
    if (CQnMainFrame* f = CQnMainFrame::instance()) f->activateWindow();
    bool ok = false;
    if (s_ask) {
      ok = s_ask(&remove);
    } else {
      CZVaskCloseWindows dlg;
      dlg.flag = remove ? 1 : 0;
      ok = dlg.DoModal() == IDOK;
      remove = dlg.flag != 0;
    }
    closeState = ok ? 2 : 0;
  }
  if (closeState != 0) CloseOtherPatients(remove);
  return true;
}

void PatientItem::CloseWindows(bool) {
  closeState = 3;
  for (StudyItem* s : Studies()) s->CollectAndCloseSeries();
}

void PatientItem::CloseOtherPatients(bool removeFromTree) {
  for (SeriesItem* s : openSeriesOfOthers(this)) {
    if (PatientItem* p = s->Patient()) {
      // Back to 3, so the next opening of that patient goes through the question again.
      if (!removeFromTree) p->closeState = 3;
    }
    s->CloseDocument();
  }
}

// ---- factory and builders ----

ZVitem* ItemFactory::Create(int32_t type) {
  // Types without a class of their own get a plain ZVitem that carries the number.
  switch (type) {
    case ZVitem::TypeSeries: return new (std::nothrow) SeriesItem();
    case ZVitem::TypePatient: return new (std::nothrow) PatientItem();
    case ZVitem::TypeStudy: return new (std::nothrow) StudyItem();
    case ZVitem::TypeImage: return new (std::nothrow) ImageItem();
    default: return new (std::nothrow) ZVitem(type);
  }
}

namespace {

// Runs on each way out of the function that holds the set, closing it before its reference is
// given back.
struct DicomDirRelease {
  void operator()(DCDdicomdir* d) const {
    if (!d) return;
    d->close();
    d->release();
  }
};

// The items' texts from the file set's records, as the file set gives them.
void fillPatient(PatientItem* patient, const DCDcore* p) {
  patient->name = bounded(p->textField(DCD_TAG_PATIENT_NAME), 128);
  // A patient ID is free text and not a UID, so an overlong one is cut to 64 bytes instead of
  // dropped.
  patient->uid = bounded(p->textField(DCD_TAG_PATIENT_ID), 64);
}

void fillStudy(StudyItem* study, const DCDcore* s) {
  study->uid = uidOrEmpty(s->textField(0x0020000D));
  study->description = bounded(s->textField(0x00081030), 128);
  study->studyDate = bounded(s->textField(0x00080020), 16);
}

// The series' texts, its images and its presentation-state files.
void fillSeries(SeriesItem* series, const DCDcore* r, const DCDdicomdir& set, const std::string& folder,
                ItemFactory& factory) {
  series->uid = uidOrEmpty(r->textField(0x0020000E));
  series->description = bounded(r->textField(0x0008103E), 128);
  series->scanningSequence = bounded(r->textField(0x00180020), 64);
  series->seriesDate = bounded(r->textField(0x00080021), 16);
  series->seriesTime = bounded(r->textField(0x00080031), 32);
  series->seriesNumber = bounded(r->textField(0x00200011), 16);
  bool numbered = false;
  const int32_t number = r->intField(0x00200011, &numbered);
  // The text form is preferred; the number steps in where the record gives no text, so 7 becomes
  // "7".
  if (series->seriesNumber.empty() && numbered) series->seriesNumber = std::to_string(number);
  series->fileSetFolder = folder;
  for (const DCDcore* i = r->firstChild(); i; i = i->next()) {
    std::string path;
    const char* id = i->textField(DCD_TAG_FILE_ID);
    // File IDs that lead out of the folder are refused by the resolver.
    if (!id || set.resolveFileId(id, path) != DCD_OK) continue;
    const std::string kind = bounded(i->textField(0x00041430), 16);
    // A prefix test that comes before the image test, so state files go to their own list and
    // never become image items.
    if (kind.rfind("PRESENTATION", 0) == 0) {
      series->pstateFiles.push_back(path);
      continue;
    }
    if (i->getType() != DCD_IMAGE) continue;
    auto* image = static_cast<ImageItem*>(series->Add(factory.Create(ZVitem::TypeImage)));
    image->path = path;
    image->sopClass = uidOrEmpty(i->textField(DCD_TAG_FILE_SOP_CLASS));
    image->uid = uidOrEmpty(i->textField(DCD_TAG_FILE_SOP_INSTANCE));
  }
}

}  // namespace

// Returns the number of series added, or -1 with a reason in why; on -1 the root is left
// untouched.
int ZVbuildItemsFromDicomDir(const std::string& folder, ZVitem* root, const DCDoptions& options, QString* why) {
  std::unique_ptr<DCDdicomdir, DicomDirRelease> set(new DCDdicomdir(options));
  set->setFolder(folder.c_str());
  if (!set->exists()) {
    if (why) *why = QStringLiteral("no DICOMDIR in %1").arg(QString::fromStdString(folder));
    return -1;
  }
  if (set->load() != DCD_OK) {
    if (why) *why = QStringLiteral("the DICOMDIR of %1 cannot be loaded").arg(QString::fromStdString(folder));
    return -1;
  }
  // The items keep copies of the texts and paths, so the set can be released on return.
  return ZVbuildItemsFromFileSet(*set, folder, root);
}

// Follows the patient, study, series nesting and skips a record of another type together with all
// below it. Patients and studies are added even when they hold no series; only series are counted.
int ZVbuildItemsFromFileSet(const DCDdicomdir& set, const std::string& folder, ZVitem* root) {
  ItemFactory factory;
  int seriesCount = 0;
  for (const DCDcore* p = set.firstChild(); p; p = p->next()) {
    if (p->getType() != DCD_PATIENT) continue;
    auto* patient = static_cast<PatientItem*>(root->Add(factory.Create(ZVitem::TypePatient)));
    fillPatient(patient, p);
    for (const DCDcore* s = p->firstChild(); s; s = s->next()) {
      if (s->getType() != DCD_STUDY) continue;
      auto* study = static_cast<StudyItem*>(patient->Add(factory.Create(ZVitem::TypeStudy)));
      fillStudy(study, s);
      for (const DCDcore* r = s->firstChild(); r; r = r->next()) {
        if (r->getType() != DCD_SERIES) continue;
        fillSeries(static_cast<SeriesItem*>(study->Add(factory.Create(ZVitem::TypeSeries))), r, set, folder, factory);
        ++seriesCount;
      }
    }
  }
  return seriesCount;
}

ZVitem* ZVbuildItemsFromFile(const std::string& path) {
  auto* image = new ImageItem();
  image->path = path;
  // Read before the tree is built, so a failure leaves just this one item to delete.
  if (!image->OpenContent()) {
    delete image;
    return nullptr;
  }
  ZVimageItem* m = image->Model();
  auto* root = new ZVitem(0);
  auto* patient = root->Add(new PatientItem());
  auto* study = patient->Add(new StudyItem());
  auto* series = study->Add(new SeriesItem());
  series->Add(image);
  if (const _patientOB* p = m->Patient()) {
    patient->name = bounded(p->familyName, 128);
    const std::string first = bounded(p->firstName, 128);
    // Joined in the DICOM form that displayName expects: "A" and "B" give "A^B", shown as "A B".
    if (!first.empty()) patient->name += "^" + first;
  }
  if (const _seriesOB* s = m->Series()) {
    series->uid = uidOrEmpty(s->seriesInstanceUid);
    series->description = bounded(s->description, 128);
  }
  return root;
}

// Returns before the window closes. The guarded pointer turns null if the window is destroyed
// first, and the queued call then does nothing.
void ZVpostClose(QWidget* window) {
  if (!window) return;
  QPointer<QWidget> w(window);
  QMetaObject::invokeMethod(
      window, [w] {
        if (w) w->close();
      },
      Qt::QueuedConnection);
}

// Null for a window without a document or with a document of another kind, so callers have to
// check.
SeriesItem* ZVseriesOfFrame(const QnMDIChildFrame* frame) {
  if (!frame) return nullptr;
  auto* doc = dynamic_cast<CSeriesDocument*>(frame->GetActiveDocument());
  return doc ? doc->seriesItem() : nullptr;
}
