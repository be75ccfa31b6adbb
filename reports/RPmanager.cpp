/*
 * Shows stored reports, takes new documents into studies and keeps the running report generators,
 * all through one reference-counted manager. OpenReport decodes a stored report into a temporary
 * file, which showTemporary makes read-only and hands to the format's viewer or to the desktop's
 * opener. Import and the generators both lead to StoreReport, where storeInto encodes the document
 * as DICOM, adds it to the study's file set and opens a copy. When that fails, StoreReport moves a
 * temporary document to the kept folder and reports the reason left in storeProblem_. Init has to
 * run first, since it loads the configuration, clears old temporary files and fetches the kind and
 * status texts.
 */
#include "RPmanager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <dirent.h>
#include <fstream>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BApath.h"
#include "OB.h"
#include "QnDialog.h"
#include "QnShell.h"
#include "QnUser.h"
#include "RPdialogs.h"
#include "RPreportGen.h"
#include "SLconnection.h"
#include "SLconnectionDCD.h"
#include "SLconnectionList.h"
#include "SLdecoder.h"
#include "SLrecords.h"
#include "DCDdicomdir.h"
#include "SYfile.h"
#include "SYprocess.h"

namespace {

// The pointer itself counts as no reference. GetInstance fills it and Release empties it with the
// last reference, so Peek can answer null before, between and after uses.
RPmanager* g_manager = nullptr;
// A function-local static is built on first call, so a provider can be set at any point of the
// program's start. Until then the function object is empty and has to be tested before it is
// called.
RPmanager::CurrentStudyProvider& provider() {
  static RPmanager::CurrentStudyProvider p;
  return p;
}
RPmanager::StudyChangedHandler& studyChanged() {
  static RPmanager::StudyChangedHandler h;
  return h;
}

// RPreportErrorV cuts a message to one character less than this, 1023.
constexpr int kMessageSize = 1024;
// The positions match kinds_, and those of the next table match statuses_: KindText, StatusText
// and their inverses use one index for both arrays. A reordering here must be repeated in the
// resource strings that Init loads.
constexpr const char* kKindCodes[2] = {"REPORT", "AMENDMENT"};
constexpr const char* kStatusCodes[4] = {"CREATED", "RECORDED", "TRANSCRIBED", "APPROVED"};

// The words of a command: blanks separate, double quotes group (a doubled quote inside is a quote).
QStringList commandWords(const std::string& command) { return QProcess::splitCommand(QString::fromStdString(command)); }

// A null source is stored as an empty text. The size passed is that of the destination field.
void copyField(char* dst, size_t size, const char* src) { OBcopyText(dst, size, src ? src : ""); }

// Answers the local time as HH:MM:SS when asked for the time, otherwise the local date as
// OBdateFormat writes it. The fields of tm count months from 0 and years from 1900, hence the
// additions: tm_mon 0 and tm_year 125 become 1 and 2025.
std::string today(bool time) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  if (time) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
  }
  char d[16] = {0};
  OBdateFormat(tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, d);
  return d;
}

// A stand-alone report family over copies of the study's identification, for the report codec. The
// report is recorded now, so that the study lists it with its title and date.
_textOB* newReportFamily(_studyOB* study, const char* formatName, const std::string& title) {
  _patientOB* from = study->patient;
  auto* patient = DBallocPatient();
  auto* st = DBallocStudy();
  auto* results = DBallocResults();
  auto* interp = DBallocInterpretation();
  auto* text = DBallocText();
  // Nothing is linked yet at this point, so after a failed allocation each record that was
  // obtained must be freed by itself.
  if (!patient || !st || !results || !interp || !text) {
    for (void* r : {static_cast<void*>(patient), static_cast<void*>(st), static_cast<void*>(results),
                    static_cast<void*>(interp), static_cast<void*>(text)})
      if (r) OBobjectFree(r);
    return nullptr;
  }
  // Without a patient record the identification fields stay as DBallocPatient left them, and the
  // family is still built.
  if (from) {
    copyField(patient->patientId, sizeof patient->patientId, from->patientId);
    copyField(patient->familyName, sizeof patient->familyName, from->familyName);
    copyField(patient->firstName, sizeof patient->firstName, from->firstName);
    copyField(patient->middleName, sizeof patient->middleName, from->middleName);
    copyField(patient->prefixName, sizeof patient->prefixName, from->prefixName);
    copyField(patient->suffixName, sizeof patient->suffixName, from->suffixName);
    copyField(patient->birthDate, sizeof patient->birthDate, from->birthDate);
    copyField(patient->sex, sizeof patient->sex, from->sex);
  }
  copyField(st->studyInstanceUid, sizeof st->studyInstanceUid, study->studyInstanceUid);
  copyField(st->studyDate, sizeof st->studyDate, study->studyDate);
  copyField(st->studyTime, sizeof st->studyTime, study->studyTime);
  copyField(st->studyId, sizeof st->studyId, study->studyId);
  copyField(st->accessionNumber, sizeof st->accessionNumber, study->accessionNumber);
  copyField(st->referringPhysician, sizeof st->referringPhysician, study->referringPhysician);
  const std::string date = today(false), time = today(true);
  std::string uid = DBcreateUID();
  copyField(results->instanceUid, sizeof results->instanceUid, uid.c_str());
  // The second identifier is shared by the interpretation and its text, while the results record
  // keeps the first one.
  uid = DBcreateUID();
  copyField(interp->instanceUid, sizeof interp->instanceUid, uid.c_str());
  copyField(interp->typeId, sizeof interp->typeId, "REPORT");
  copyField(interp->statusId, sizeof interp->statusId, "RECORDED");
  copyField(interp->recordedDate, sizeof interp->recordedDate, date.c_str());
  copyField(interp->recordedTime, sizeof interp->recordedTime, time.c_str());
  copyField(interp->transcriptionDate, sizeof interp->transcriptionDate, date.c_str());
  copyField(interp->transcriptionTime, sizeof interp->transcriptionTime, time.c_str());
  copyField(text->instanceUid, sizeof text->instanceUid, uid.c_str());
  copyField(text->typeId, sizeof text->typeId, "REPORT");
  copyField(text->statusId, sizeof text->statusId, "RECORDED");
  copyField(text->description, sizeof text->description, title.c_str());
  copyField(text->formatName, sizeof text->formatName, formatName);
  copyField(text->date, sizeof text->date, date.c_str());
  copyField(text->time, sizeof text->time, time.c_str());
  // The links chain patient, study, results, interpretation and text, and also tie the text
  // directly to the study. From here on storeInto frees the whole family through the text it gets
  // back, so a record left out here would not be reached.
  OBcreateLink(2, patient, st);
  OBcreateLink(30, st, results);
  OBcreateLink(31, results, interp);
  OBcreateLink(32, interp, text);
  OBcreateLink(24, st, text);
  return text;
}

// With a string shorter than the prefix, compare sees just the shorter part and answers unequal,
// so no length test is needed.
bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

// ---------------------------------------------------------------- messages
int RPerrorResourceId(int code) {
  // Codes -6 to -10 map to consecutive strings: -6 gives 11021, -8 gives 11023 and -10 gives
  // 11025. Code -11 breaks the row with 11027, so it has its own case.
  switch (code) {
    case -1: return 11003;
    case -2: return 11005;
    case -3: return 11006;
    case -4: return 11007;
    case -5: return 11008;
    case -6: case -7: case -8: case -9: case -10: return 11021 + (-6 - code);
    case -11: return 11027;
    default: return 11003;
  }
}

// Handing the code back lets callers report and return in one statement. Without a window nothing
// is shown and the code is the sole trace of the failure.
int RPreportErrorV(QWidget* window, int code, const std::vector<QnFmtArg>& args) {
  QString text = QnFormatV(QnResString(RPerrorResourceId(code)), args);
  if (text.size() > kMessageSize - 1) text.truncate(kMessageSize - 1);
  if (window) QnMessageBox(window, text, QnResString(11004), MB_OK | MB_ICONERROR | MB_TASKMODAL);
  return code;
}

void RPreleaseStudy(_studyOB* study) {
  if (!study) return;
  // The patient pointer is read before the study is released, because the study record may be gone
  // afterwards.
  _patientOB* patient = study->patient;
  OBobjectFree(study);
  if (patient) OBobjectFree(patient);
}

// One null answer covers four cases: no study, no connection list, an unknown connection id, and a
// connection that is not a DICOM file set, for which dynamic_cast gives null.
SLconnectionDCD* RPfileSetOfStudy(const _studyOB* study) {
  SLconnectionList* list = SLconnectionList::Peek();
  SLconnection* c =
      study && list ? list->FindById(static_cast<int16_t>(study->header.connectionId)) : nullptr;
  return dynamic_cast<SLconnectionDCD*>(c);
}

// ---------------------------------------------------------------- life
RPmanager* RPmanager::GetInstance() {
  // A new manager starts with a count of 0, and AddRef below brings it to 1 for the first caller.
  // A failed allocation answers null, which RPreportGen::Generate checks.
  if (!g_manager) {
    g_manager = new (std::nothrow) RPmanager();
    if (!g_manager) return nullptr;
  }
  g_manager->AddRef();
  return g_manager;
}

RPmanager* RPmanager::Peek() { return g_manager; }

void RPmanager::SetCurrentStudyProvider(CurrentStudyProvider p) { provider() = std::move(p); }
void RPmanager::SetStudyChangedHandler(StudyChangedHandler h) { studyChanged() = std::move(h); }

void RPmanager::AddRef() { ++refs_; }

// The global pointer is cleared before the deletion, so Peek finds no half-destroyed manager. A
// generator started by Generate holds a reference of its own, which keeps the manager alive while
// a report server works, even if the other users have released theirs.
void RPmanager::Release() {
  if (--refs_ > 0) return;
  if (g_manager == this) g_manager = nullptr;
  delete this;
}

RPmanager::~RPmanager() {
  DeleteAllGenerators();
  DeleteTempFiles();
}

int RPmanager::Init(void* selection, QWidget* mainWindow) {
  selection_ = selection;
  mainWindow_ = mainWindow;
  config_.Load();
  const std::string folder = config_.GetTmpFolder();
  // Problems with the folder are gathered into one message. They do not stop the start: Init
  // answers 1 in either case, and later calls of MakeTempName report their own failures.
  QString warning;
  // The folder is first requested with access for the owner alone, because temporary reports carry
  // patient data. The result of this call is not looked at; the answer of BAmakeDirectories
  // decides about the warning.
  sys::makeFolders(folder, 0700);
  if (!BAmakeDirectories(folder.c_str())) {
    warning = QnFormatV(QnResString(11000), {qnArg(folder.c_str())}) + "\n";
  } else {
    // Files left by an earlier run go before this run makes its own. Later in the run this would
    // also remove documents that are still in use.
    DeleteTempFiles();
    int cls = BAgetDiskSpace(folder.c_str(), nullptr, nullptr);
    if (cls == 2 || cls == 3 || cls == -1) warning = QnResString(11001) + "\n";
  }
  if (!warning.isEmpty()) {
    QApplication::beep();
    QnMessageBox(mainWindow_, warning, QnResString(11002), MB_OK | MB_ICONERROR | MB_TASKMODAL);
  }
  // The resource numbers follow the code tables: 11015 and 11016 for the kinds, 11017 to 11020 for
  // the statuses. Before this loop the texts are empty, and KindCode and StatusCode cannot match a
  // displayed text.
  for (int i = 0; i < 2; ++i) kinds_[i] = QnResString(11015 + i);
  for (int i = 0; i < 4; ++i) statuses_[i] = QnResString(11017 + i);
  return 1;
}

// ---------------------------------------------------------------- formats and codes
const char* RPmanager::FormatName(int index) const {
  // An empty slot answers null, which storeInto uses as its test for whether an index names a
  // format.
  RPdocumentFormat* f = config_.GetFormat(index);
  return f ? f->GetName().c_str() : nullptr;
}

// Names are trimmed and compared without regard to case, and the first matching slot wins. An
// unknown or null name gives kDefaultSlot rather than an error; the generator reads that value as
// "not known", while OpenReport goes on with that slot.
int RPmanager::FormatIndexOfName(const char* name) const {
  const std::string n = RPtrim(name ? name : "");
  if (strcasecmp(n.c_str(), "VI") == 0) return 0;
  for (int i = 0; i <= RPconfig::kLastUserSlot; ++i) {
    RPdocumentFormat* f = config_.GetFormat(i);
    if (f && strcasecmp(f->GetName().c_str(), n.c_str()) == 0) return i;
  }
  return RPconfig::kDefaultSlot;
}

// An empty answer means that the slot has no format or the format no extension. OpenReport turns
// it into an error, and storeInto then opens no copy.
std::string RPmanager::FirstExtension(int index) const {
  const std::string* e = config_.GetExtension(index, 0);
  return e ? *e : std::string();
}

// Whatever is not exactly AMENDMENT, null included, reads as a report.
QString RPmanager::KindText(const char* code) const {
  return kinds_[code && std::strcmp(code, kKindCodes[1]) == 0 ? 1 : 0];
}

// A null or unknown code shows the text of CREATED, the first status.
QString RPmanager::StatusText(const char* code) const {
  for (int i = 0; i < 4; ++i)
    if (code && std::strcmp(code, kStatusCodes[i]) == 0) return statuses_[i];
  return statuses_[0];
}

// The inverse of KindText: it compares with the texts loaded by Init, so the argument must be such
// a text unchanged. Other texts fall back to REPORT.
const char* RPmanager::KindCode(const QString& text) const {
  if (text == kinds_[0]) return kKindCodes[0];
  if (text == kinds_[1]) return kKindCodes[1];
  return kKindCodes[0];
}

// The inverse of StatusText under the same condition, with CREATED as the fallback.
const char* RPmanager::StatusCode(const QString& text) const {
  for (int i = 0; i < 4; ++i)
    if (text == statuses_[i]) return kStatusCodes[i];
  return kStatusCodes[0];
}

// ---------------------------------------------------------------- temporary files
int RPmanager::MakeTempName(std::string& path, const std::string& extension) {
  const std::string folder = config_.GetTmpFolder();
  char pattern[261];
  if (!BAmakePath(folder.c_str(), kTempPrefix, sizeof pattern, pattern))
    return RPreportError(mainWindow_, RP_ERR_TEMP_NAME, folder.c_str());
  // Numbers from 0 to 9997 are tried in turn, and the first free one is taken.
  for (int n = 0; n < kTempNames; ++n) {
    std::string candidate = std::string(pattern) + std::to_string(n) + "." + extension;
    // A number with more digits only makes the path longer, so once the limit of 260 characters is
    // passed no later candidate can fit.
    if (candidate.size() > 260) break;
    // O_EXCL makes the test and the creation one step: two programs cannot both get the same name,
    // and an existing file or link is not opened.
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      // The empty file stays behind as the reservation of the name. The caller has to fill it or
      // remove it.
      path = candidate;
      return 0;
    }
    // Only a name already taken is worth another try. A missing folder or a lack of rights would
    // fail the same way for the remaining numbers.
    if (errno != EEXIST) break;
  }
  return RPreportError(mainWindow_, RP_ERR_TEMP_NAME, folder.c_str());
}

void RPmanager::DeleteTempFiles() {
  const std::string folder = config_.GetTmpFolder();
  if (folder.empty()) return;
  // Entries are examined and removed relative to this descriptor, so the work stays in the folder
  // that was opened even if its path is changed meanwhile.
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  // On success the directory stream takes over the descriptor and closedir closes both; on failure
  // it still has to be closed by hand.
  DIR* dir = fdopendir(dfd);
  if (!dir) {
    ::close(dfd);
    return;
  }
  const uid_t me = ::getuid();
  // The names are collected first and removed afterwards, so that the folder does not change while
  // readdir walks through it.
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    if (std::strncmp(e->d_name, kTempPrefix, std::strlen(kTempPrefix)) != 0) continue;
    struct stat st{};
    // The entry itself is examined, not what it points to: a symbolic link shows up as a link and
    // fails the test for a regular file below.
    if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == me) names.push_back(e->d_name);
  }
  for (const std::string& n : names) unlinkat(dfd, n.c_str(), 0);
  closedir(dir);
}

// ---------------------------------------------------------------- opening
int RPmanager::OpenReport(_textOB* record, const char* sourcePath) {
  const char* formatName = record ? record->formatName : "";
  const int index = FormatIndexOfName(formatName);
  // The extension is settled before a file is made, since the viewer or the desktop may choose by
  // it. A null record has an empty format name and takes the slot that FormatIndexOfName gives for
  // it.
  const std::string ext = FirstExtension(index);
  if (ext.empty()) return RPreportError(mainWindow_, RP_ERR_NO_EXTENSION, formatName);
  std::string path;
  if (int st = MakeTempName(path, ext)) return st;
  // The codec writes into the file that MakeTempName reserved. If it fails, that file is removed
  // here, or an empty or partial report would stay in the folder.
  int st = SLreportCodec(record, sourcePath, path.c_str(), mainWindow_);
  if (st != 0) {
    ::unlink(path.c_str());
    return st;
  }
  return showTemporary(index, path);
}

// Write access is taken away before a program sees the file, because it is a copy: changes saved
// into it would not reach the study.
int RPmanager::showTemporary(int index, const std::string& path) {
  ::chmod(path.c_str(), 0444);
  const std::string viewer = config_.GetViewer(index);
  if (viewer.empty()) return OpenWithDesktop(path);
  return RunViewer(viewer, path);
}

int RPmanager::OpenWithDesktop(const std::string& path) {
  // A value of the environment variable replaces xdg-open. It is passed on whole as the program's
  // name, whereas RunViewer splits its command into words.
  const char* env = std::getenv("QNZV_OPEN_COMMAND");
  const std::string opener = env && *env ? env : "xdg-open";
  const std::string subject = opener + " (for " + path + ")";
  pid_t pid = 0;
  // A program that cannot be started is known at once, and rc is then an errno value. Failures
  // after the start are learned from the exit status below.
  if (int rc = sys::spawnProgram(opener, {path}, &pid))
    return RPreportError(mainWindow_, RP_ERR_VIEWER, (subject + ": " + std::strerror(rc)).c_str());
  // The opener hands the file to the desktop's application for its type; when it finds none it says
  // so only by its exit status, which is reported then, while this manager lives.
  std::weak_ptr<int> alive = alive_;
  QPointer<QWidget> window = mainWindow_;
  QObject* target = QCoreApplication::instance();
  // Waiting for the opener would block the window, so a detached thread does it. It works on
  // copies of what it needs and touches no member, since the manager may be gone before the opener
  // ends.
  std::thread([pid, alive, window, subject, target] {
    const int code = sys::waitProgram(pid);
    if (code == 0 || !target) return;
    // The opener's documented statuses in words.
    const char* meaning = code == 2 ? "the file was not found"
                          : code == 3 ? "no application is set up to open this kind of file"
                          : code == 4 ? "the application for this kind of file could not open it"
                                      : nullptr;
    // Status 3 is told in the words above, while status 1, for example, becomes "it ended with
    // status 1".
    const std::string cause = subject + ": " + (meaning ? std::string(meaning) : "it ended with status " + std::to_string(code));
    // A message box belongs to the thread of the user interface, so the report is queued to the
    // application object. The token is tested when the call is delivered, not when it is sent, and
    // the QPointer gives null if the window was deleted in between.
    QMetaObject::invokeMethod(target, [alive, window, cause] {
      if (!alive.expired()) RPreportError(window.data(), RP_ERR_VIEWER, cause.c_str());
    }, Qt::QueuedConnection);
  }).detach();
  return 0;
}

int RPmanager::RunViewer(const std::string& viewer, const std::string& path) {
  QStringList words = commandWords(viewer);
  // A command of blanks alone has no words, and takeFirst below needs at least one.
  if (words.isEmpty()) return RPreportError(mainWindow_, RP_ERR_VIEWER, viewer.c_str());
  const std::string program = words.takeFirst().toStdString();
  std::vector<std::string> args;
  for (const QString& w : words) args.push_back(w.toStdString());
  // The path is added after splitting, as an argument of its own, so blanks in it do no harm. The
  // command "/opt/my viewer/show" -r, quoted like this, runs /opt/my viewer/show with -r and the
  // path.
  args.push_back(path);
  // The viewer is not waited for, so just a failed start is reported; how it ends later stays
  // unknown.
  if (int rc = sys::spawnDetached(program, args)) {
    const std::string cause = program + " (for " + path + "): " + std::strerror(rc);
    return RPreportError(mainWindow_, RP_ERR_VIEWER, cause.c_str());
  }
  return 0;
}

// ---------------------------------------------------------------- configuration and import
void RPmanager::ConfigureDialog() {
  QnPropertySheet sheet(QnResString(11009), mainWindow_, QnPropertySheet::NoApplyButton | QnPropertySheet::NoHelpButton);
  auto* page = new CRPreportCfg();
  page->Attach(this, &config_);
  sheet.AddPage(page);
  // Apply carries the page's entries into config_, and Save then writes config_ out, so the order
  // matters. On Cancel neither runs.
  if (sheet.DoModal() == IDOK) {
    page->Apply();
    config_.Save();
  }
}

void RPmanager::Import() {
  // Each format adds a label and a pattern, both closed by a bar. A format Text with the
  // extensions txt and log gives "Text (.txt;.log)|*.txt;*.log|".
  QString filter;
  for (int s = 0; s <= RPconfig::kLastUserSlot; ++s) {
    RPdocumentFormat* f = config_.GetFormat(s);
    // Empty slots add no entry, so an entry's position in the dialog can differ from its slot
    // number. The two conversions below depend on skipping the same slots.
    if (!f) continue;
    QStringList dotted, starred;
    for (int i = 0; i < f->GetExtensionCount(); ++i) {
      dotted << "." + QString::fromStdString(*f->GetExtension(i));
      starred << "*." + QString::fromStdString(*f->GetExtension(i));
    }
    filter += QString::fromStdString(f->GetName()) + " (" + dotted.join(';') + ")|" + starred.join(';') + "|";
  }
  QnFileDialog dlg(true, {}, {}, OFN_FILEMUSTEXIST | OFN_LONGNAMES, filter, mainWindow_);
  // Positions among the existing formats 0 to 17, counted from 1.
  auto positionOf = [&](int slot) {
    // With formats in slots 0, 2 and 5, slot 5 is position 3. A slot without a format answers
    // position 1.
    int n = 0;
    for (int s = 0; s <= RPconfig::kLastUserSlot; ++s)
      if (config_.GetFormat(s)) {
        ++n;
        if (s == slot) return n;
      }
    return 1;
  };
  if (!config_.GetImpFilterFmt().empty()) dlg.filterIndex = positionOf(FormatIndexOfName(config_.GetImpFilterFmt().c_str()));
  if (!config_.GetImpFolder().empty()) dlg.initialDir = QString::fromStdString(config_.GetImpFolder());
  if (dlg.DoModal() != IDOK) return;
  int slot = -1, n = 0;
  // The way back from position to slot: n grows on existing formats alone, so with slots 0, 2 and
  // 5 in use, filter index 3 ends at slot 5. If nothing matches, slot 0 is taken.
  for (int s = 0; s <= RPconfig::kLastUserSlot && slot < 0; ++s)
    if (config_.GetFormat(s) && ++n == dlg.filterIndex) slot = s;
  if (slot < 0) slot = 0;
  config_.SetImpFilterFmt(config_.GetFormat(slot) ? config_.GetFormat(slot)->GetName() : "");
  std::string folder = dlg.GetFolderPath().toStdString();
  if (folder.size() > 260) folder.clear();
  config_.SetImpFolder(folder);
  // The filter and folder are remembered before the import is tried, so they are kept even when
  // storing fails.
  config_.SaveImport();
  // The format is chosen again from the file's extension; the filter picked in the dialog does not
  // decide it.
  CreateFromPath(dlg.GetPathName().toStdString().c_str());
}

int RPmanager::CreateFromPath(const char* path) {
  BAwpFile file(path);
  std::string ext = file.isValid() ? file.getExtension() : std::string();
  // The leading dot goes, because the configuration is searched by the bare extension. An
  // extension that no format knows is stored under slot 0.
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  int index = config_.FormatIndexOfExtension(ext);
  if (index == RPconfig::kUnknownSlot) index = 0;
  return CreateForCurrentStudy(index, path);
}

int RPmanager::CreateForCurrentStudy(int formatIndex, const char* path) {
  _studyOB* study = GetCurrentStudy();
  // Without a current study nothing is stored, and the answer is 0 just as after a success.
  if (!study) return 0;
  int st = StoreReport(formatIndex, path, study, 1, nullptr);
  // The provider handed out a reference on the study and its patient, so they are released whether
  // or not the store succeeded.
  RPreleaseStudy(study);
  return st;
}

// Calling an empty std::function throws, hence the test.
_studyOB* RPmanager::GetCurrentStudy() { return provider() ? provider()() : nullptr; }

void RPmanager::FreeText(_textOB* record) {
  if (record) OBtextFree(record);
}

// ---------------------------------------------------------------- storing
std::string RPmanager::KeptFolder() { return BAjoinPathString(BAhomeFolder(), "TAVELIN/QnReport-unsaved"); }

int RPmanager::storeInto(int formatIndex, const char* path, _studyOB* study, const char* title) {
  // A reason left by an earlier failure must not appear in the message of this one.
  storeProblem_.clear();
  const char* formatName = FormatName(formatIndex);
  if (!formatName) formatName = FormatName(RPconfig::kDefaultSlot);
  SLconnectionDCD* dcd = RPfileSetOfStudy(study);
  if (!path || !*path) {
    storeProblem_ = "no document was written";
    return -1;
  }
  // This is checked before a record or temporary file is made, so the early returns have nothing
  // to clean up.
  if (!dcd || !dcd->CanAddFiles(OB_TYPE_TEXT)) {
    storeProblem_ = "the study's connection takes no reports";
    return -1;
  }
  std::string name = title && *title ? title : "";
  if (name.empty()) {
    // An imported document is named after its file, a generated one after its kind.
    const std::string tmp = config_.GetTmpFolder() + "/";
    BAwpFile file(path);
    name = !startsWith(path, tmp) && file.isValid() ? file.getName() : KindText("REPORT").toStdString();
  }
  // The family consists of copies, so encoding and freeing it leave the caller's study untouched.
  _textOB* family = newReportFamily(study, formatName ? formatName : "DEFAULT", name);
  char* dicom = family ? BAfileTempName(BAtempFolder().c_str(), "qnreport-store-") : nullptr;
  // A null here means either that the records could not be allocated or that no temporary name was
  // found; just the second case leaves a family to free.
  if (!dicom) {
    if (family) SLfreeDecodedFamily(SLheader(family));
    storeProblem_ = "no temporary file can be made in " + BAtempFolder();
    return -1;
  }
  const std::string uid = family->instanceUid;
  SLcodecReport codec;
  int st = codec.EncodeFiles(family, path, dicom, nullptr);
  if (st != 0) {
    storeProblem_ = codec.GetMessage().toStdString();
  } else {
    // Added as any file is added to the file set, anonymised when the connection anonymises.
    st = dcd->AddReportFile(dicom, nullptr);
    if (st != 0) storeProblem_ = dcd->GetLastErrorText().toStdString();
  }
  ::unlink(dicom);
  std::free(dicom);
  SLfreeDecodedFamily(SLheader(family));
  if (st != 0) return st;
  // The new report opens in its format's viewer, from a read-only copy as stored reports open.
  lastOpened_.clear();
  std::string shown;
  // The report is stored by now. Trouble with the copy or the viewer is reported but no longer
  // changes the result, which stays 0.
  const int index = FormatName(formatIndex) ? formatIndex : RPconfig::kDefaultSlot;
  const std::string ext = FirstExtension(index);
  if (!ext.empty() && MakeTempName(shown, ext) == 0) {
    std::ifstream in(path, std::ios::binary);
    std::ofstream out(shown, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    // Closing writes out what is still buffered, so the test below also sees a write error that
    // appears at the end. Copying an empty document sets the stream's fail bit and therefore
    // counts as a failed copy.
    out.close();
    if (!in || !out) {
      ::unlink(shown.c_str());
      RPreportError(mainWindow_, RP_ERR_VIEWER, (std::string("the copy ") + shown + " of " + path + " cannot be made").c_str());
    } else if (showTemporary(index, shown) == 0) {
      lastOpened_ = shown;
    }
  }
  // The handler is called even if no viewer could be opened, since the study has gained a report
  // either way.
  if (studyChanged()) studyChanged()(study);
  return 0;
}

int RPmanager::StoreReport(int formatIndex, const char* path, _studyOB* study, int flag, const char* text) {
  (void)flag;
  const bool stored = storeInto(formatIndex, path, study, text) == 0;
  if (stored) return 0;
  // A document of the temporary folder would go at the next start: it is moved where it stays.
  std::string shown = path ? path : "";
  const std::string tmp = config_.GetTmpFolder() + "/";
  // A document from outside the temporary folder belongs to the user and stays where it is; the
  // message then names its own path.
  if (path && startsWith(path, tmp)) {
    const std::string folder = KeptFolder();
    sys::makeFolders(folder, 0700);
    BAwpFile file(path);
    std::string ext = file.isValid() ? file.getExtension() : std::string();
    for (int n = 1; n < 10000; ++n) {
      std::string target = folder + "/report" + std::to_string(n) + ext;
      // The name is reserved exclusively before the move, so a document kept earlier is not
      // overwritten. With report1.pdf taken, the next one becomes report2.pdf; the extension
      // brings its own dot.
      int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        break;
      }
      ::close(fd);
      if (BAfileMove(path, target.c_str()) == 0) {
        ::chmod(target.c_str(), 0600);
        // The message names the new place from here on. If the move fails, the reservation is
        // removed and the message keeps the old path.
        shown = target;
        lastKept_ = target;
      } else {
        ::unlink(target.c_str());
      }
      // Just a taken number leads to another try; a failed move is not repeated under the next
      // number.
      break;
    }
  }
  // Callers get RP_ERR_STORE whatever code storeInto gave; the detailed cause is in the message
  // text.
  return RPreportError(mainWindow_, RP_ERR_STORE, storeProblem_.c_str(), shown.c_str());
}

// ---------------------------------------------------------------- generators
RPreportGen* RPmanager::Generate(_studyOB* study) {
  auto* gen = new RPreportGen(&config_);
  // After a successful start the generator ends its own life through deleteLater, so the pointer
  // handed back is not the caller's to delete.
  if (gen->Generate(study)) {
    AddGenerator(gen);
    return gen;
  }
  // The reason is held by the generator, so it is shown before the deletion, which also removes
  // the files of the failed attempt.
  RPreportError(mainWindow_, RP_ERR_GENERATE, gen->Failure().c_str());
  delete gen;
  return nullptr;
}

void RPmanager::AddGenerator(RPreportGen* gen) {
  if (!gen) return;
  // A generator is listed once at most, so RemoveGenerator may stop at its first match.
  for (RPreportGen* g : generators_)
    if (g == gen) return;
  generators_.push_back(gen);
}

// A generator not in the list is ignored. That is needed because both its end and its destructor
// call this.
void RPmanager::RemoveGenerator(RPreportGen* gen) {
  for (auto it = generators_.begin(); it != generators_.end(); ++it)
    if (*it == gen) {
      generators_.erase(it);
      return;
    }
}

void RPmanager::DeleteAllGenerators() {
  // The loop runs over a copy, because the destructor of a generator calls RemoveGenerator and so
  // changes generators_ while the loop is running.
  std::vector<RPreportGen*> all = generators_;
  for (RPreportGen* g : all) delete g;
  generators_.clear();
}

void RPmanager::NewReport() {
  _studyOB* study = GetCurrentStudy();
  if (!study) return;
  Generate(study);
  // The generator took its own references on the study and patient when its server started, so the
  // provider's can be given back at once.
  RPreleaseStudy(study);
}
