/*
 * Runs an external report server that writes a document about a study, and passes the result to
 * the manager. Generate gathers the study's values, masked if its connection anonymises, writes
 * them to a request file and starts the server with that file's path as last argument. The server
 * answers with lines on its standard output; readEvents cuts them out, and the sink turns each
 * into a call such as OnSave or OnQuit. The run finishes through end, which sets ended_ so that
 * later events are ignored, cuts off the sink and schedules the deletion. The destructor then
 * stops the process, removes the request file and gives back the study and manager.
 */
#include "RPreportGen.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BApath.h"
#include "DCanonymise.h"
#include "DCtags.h"
#include "OB.h"
#include "QnUIappConfig.h"
#include "RPconfig.h"
#include "RPmanager.h"
#include "SLconnectionDCD.h"
#include "SLdicomDirRecords.h"

namespace {

// Each row gives the name in the request, the source record (0 patient, 1 visit, 2 study), the
// field number in that record, how to read it, and the DICOM tag that decides how it is masked.
// Field numbers count within their own record: 0xA800 stands in a visit row and in a study row.
// The last row, with source -1, stops the loops over the table.
constexpr RPmergeField kFields[] = {
    {"JrvPatientName", 0, 0xA001, RP_FIELD_TEXT, DCtags::PatientName},
    {"JrvPatientFirstName", 0, 0xA002, RP_FIELD_TEXT, DCtags::PatientName},
    {"JrvPatientMiddleName", 0, 0xA003, RP_FIELD_TEXT, DCtags::PatientName},
    {"JrvPatientPrefixName", 0, 0xA004, RP_FIELD_TEXT, DCtags::PatientName},
    {"JrvPatientSuffixName", 0, 0xA005, RP_FIELD_TEXT, DCtags::PatientName},
    {"JrvPatientMaidenName", 0, 0xA006, RP_FIELD_TEXT, DCtags::PatientBirthName},
    {"JrvPatientBirthdate", 0, 0xA007, RP_FIELD_DATE, DCtags::PatientBirthDate},
    {"JrvPatientSex", 0, 0xA009, RP_FIELD_TEXT, DCtags::PatientSex},
    {"JrvPatientId", 0, 0xA000, RP_FIELD_TEXT, DCtags::PatientID},
    {"JrvPatientInsurancePlanId", 0, 0xA00A, RP_FIELD_TEXT, DCtags::InsurancePlanIdentification},
    {"JrvPatientAddress", 0, 0xA00C, RP_FIELD_TEXT, DCtags::PatientAddress},
    {"JrvPatientCountryOfResidence", 0, 0xA00D, RP_FIELD_TEXT, DCtags::CountryOfResidence},
    {"JrvPatientRegionOfResidence", 0, 0xA00E, RP_FIELD_TEXT, DCtags::RegionOfResidence},
    {"JrvPatientPregnancyStatus", 0, 0xA015, RP_FIELD_TEXT, DCtags::PregnancyStatus},
    {"JrvPatientState", 0, 0xA018, RP_FIELD_TEXT, DCtags::PatientState},
    {"JrvVisitAdmissionId", 1, 0xA800, RP_FIELD_TEXT, DCtags::AdmissionID},
    {"JrvVisitReferringPhysician", 1, 0xA822, RP_FIELD_TEXT, DCtags::ReferringPhysicianName},
    {"JrvVisitReferringPhysicianAddress", 1, 0xA805, RP_FIELD_TEXT, DCtags::ReferringPhysicianAddress},
    {"JrvStudyProcedureDesc", 2, 0xA812, RP_FIELD_TEXT, DCtags::RequestedProcedureDescription},
    {"JrvStudyDate", 2, 0xA801, RP_FIELD_DATE, DCtags::StudyDate},
    {"JrvStudyTime", 2, 0xA802, RP_FIELD_TEXT, DCtags::StudyTime},
    {"JrvStudyId", 2, 0xA803, RP_FIELD_TEXT, DCtags::StudyID},
    {"JrvStudyUID", 2, 0xA800, RP_FIELD_TEXT, DCtags::StudyInstanceUID},
    {"JrvStudyAccessionNumber", 2, 0xA830, RP_FIELD_TEXT, DCtags::AccessionNumber},
    {"JrvStudyReferringPhysician", 2, 0xA822, RP_FIELD_TEXT, DCtags::ReferringPhysicianName},
    {"JrvStudyAttendingPhysician", 2, 0xA829, RP_FIELD_TEXT, DCtags::PerformingPhysicianName},
    {"JrvStudyRadiologist", 2, 0xA82A, RP_FIELD_TEXT, DCtags::NameOfPhysiciansReadingStudy},
    {"JrvStudyOperatorId", 2, 0xA82B, RP_FIELD_TEXT, DCtags::OperatorsName},
    {"JrvStudyReasonForStudy", 2, 0xA80F, RP_FIELD_TEXT, DCtags::ReasonForStudy},
    {"JrvStudyRequestingPhysician", 2, 0xA810, RP_FIELD_TEXT, DCtags::RequestingPhysician},
    {"JrvStudyRequestingService", 2, 0xA811, RP_FIELD_TEXT, DCtags::RequestingService},
    {"JrvStudyRequestedContrastAgent", 2, 0xA813, RP_FIELD_TEXT, DCtags::RequestedContrastAgent},
    {"JrvStudyReadDate", 2, 0xA805, RP_FIELD_DATE, DCtags::StudyReadDate},
    {"JrvStudyReadTime", 2, 0xA806, RP_FIELD_TEXT, DCtags::StudyReadTime},
    {"JrvStudyPatientSize", 2, 0x1000, RP_FIELD_INT, DCtags::PatientSize},
    {"JrvStudyPatientWeight", 2, 0x1001, RP_FIELD_INT, DCtags::PatientWeight},
    {"JrvStudyOtherStudyNumber", 2, 0xA809, RP_FIELD_INT, DCtags::OtherStudyNumbers},
    {"JrvStudyStatusId", 2, 0xA823, RP_FIELD_TEXT, DCtags::StudyStatusID},
    {nullptr, -1, 0, 0, 0},
};

// A value travels on one line: line breaks become blanks.
std::string oneLine(std::string v) {
  // The request has one entry per line, so a line break inside a value would start a false entry.
  // Each character is replaced singly: a carriage return with a line feed leaves two blanks.
  for (char& c : v)
    if (c == '\n' || c == '\r') c = ' ';
  return v;
}

// A merge value: on one line, and one blank when empty.
std::string lineValue(std::string v) {
  v = oneLine(std::move(v));
  return v.empty() ? std::string(" ") : v;
}

// The file must exist already, since it is opened without O_CREAT; MakeTempName has made it with
// access for the owner alone. Old contents are cut off, and a symbolic link in its place is
// refused.
bool writeExclusive(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take fewer bytes than offered, so the loop goes on after those already written.
    // An interruption by a signal is tried again, other failures end the loop.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Some write errors show up at closing, so its result counts as well.
  return ::close(fd) == 0;
}

}  // namespace

const RPmergeField* RPmergeFields() { return kFields; }

// ---------------------------------------------------------------- sink
bool CRPreportGenSink::Dispatch(const std::string& raw) {
  // A line is a command word, then its arguments. The answer is false for an unknown word, and
  // readEvents and serverFinished pass over such lines.
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  // Just the first blank splits, so later blanks stay in the argument. Without a blank, the
  // position is npos and the whole line is the word.
  const size_t sp = line.find(' ');
  const std::string word = line.substr(0, sp);
  const std::string rest = sp == std::string::npos ? std::string() : line.substr(sp + 1);
  // Takes the first word as a flag and leaves the remainder in the second argument: "1 Chest
  // report" gives 1 and "Chest report". Words other than the four listed count as 0.
  auto flagOf = [](const std::string& s, std::string& after) {
    size_t b = s.find(' ');
    std::string f = s.substr(0, b);
    after = b == std::string::npos ? std::string() : s.substr(b + 1);
    return f == "1" || f == "TRUE" || f == "true" || f == "-1" ? 1 : 0;
  };
  if (word == "Save") {
    // After the run has ended the sink has no generator; commands are then still recognised but do
    // nothing.
    if (gen_) gen_->OnSave(1, nullptr, -1);
  } else if (word == "Quit") {
    if (gen_) gen_->OnQuit();
  } else if (word == "Save2") {
    std::string text;
    int flag = flagOf(rest, text);
    if (gen_) gen_->OnSave(flag, text.c_str(), -1);
  } else if (word == "Save3") {
    std::string after;
    int flag = flagOf(rest, after);
    // The text may contain blanks, so the index is cut off from the end: "1 Chest CT 4" gives flag
    // 1, text "Chest CT" and index 4. With "1 4" the text is empty and the index is 4.
    size_t last = after.rfind(' ');
    std::string text = last == std::string::npos ? std::string() : after.substr(0, last);
    std::string number = last == std::string::npos ? after : after.substr(last + 1);
    char* end = nullptr;
    errno = 0;
    long index = std::strtol(number.c_str(), &end, 10);
    // A number that is missing, followed by other characters or out of range becomes -1, which
    // OnSave takes as keeping the present format.
    if (number.empty() || *end || errno || index < INT32_MIN || index > INT32_MAX) index = -1;
    if (gen_) gen_->OnSave(flag, text.c_str(), static_cast<int>(index));
  } else if (word == "DocumentFormat") {
    if (gen_) gen_->SetDocumentFormat(RPtrim(rest));
  } else if (word == "TemplatePath") {
    if (gen_) gen_->SetServerTemplatePath(rest);
  } else {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- generator
RPreportGen::RPreportGen(RPconfig* config) : config_(config) {}

RPreportGen::~RPreportGen() {
  // Set first, so that handlers reached during the teardown return without doing anything.
  ended_ = true;
  if (process_) {
    // Killing the process would emit its finished signal, whose handler would report a failure on
    // an object being destroyed. The connections are therefore cut before the kill.
    process_->disconnect(this);
    if (process_->state() != QProcess::NotRunning) {
      process_->kill();
      process_->waitForFinished(3000);
    }
    delete process_;
  }
  delete sink_;
  // The request holds patient values and is of no use after the run, so it goes in each case.
  if (!request_.empty()) ::unlink(request_.c_str());
  // A server that never ran leaves no empty document behind.
  if (!started_ && !target_.empty()) ::unlink(target_.c_str());
  // The study is null if the server did not start, and the release then does nothing.
  RPreleaseStudy(study_);
  if (manager_) {
    // The generator leaves the list before the reference is given back, because that Release may
    // delete the manager.
    manager_->RemoveGenerator(this);
    manager_->Release();
  }
}

std::vector<std::string> RPreportGen::ServerCommand(const std::string& commandLine) {
  QStringList words = QProcess::splitCommand(QString::fromStdString(commandLine));
  std::vector<std::string> out;
  for (const QString& w : words) out.push_back(w.toStdString());
  // A bare name is looked for in the program's own folder first. If no executable is there it
  // stays as it is, and QProcess searches the PATH; a name with a slash is used as given.
  if (!out.empty() && out[0].find('/') == std::string::npos) {
    if (char* bin = BAgetBinFolder()) {
      std::string candidate = BAjoinPathString(bin, out[0]);
      std::free(bin);
      if (::access(candidate.c_str(), X_OK) == 0) out[0] = candidate;
    }
  }
  return out;
}

void RPreportGen::SetAnonymisation(bool on, int pseudonymise) {
  // An empty list is the sign for no masking that setField tests, so switching off just means
  // leaving it empty.
  anonymTags_.clear();
  pseudonymise_ = on ? pseudonymise : 0;
  if (!on) return;
  anonymTags_.resize(DC_ANONYM_MAX_TAGS + 3);
  // The list is filled at its full size and then cut to the number of tags found plus one entry.
  // DCanonymiseText receives it without a length, so that extra entry must stay.
  anonymTags_.resize(static_cast<size_t>(DCbuildAnonymTags(anonymTags_.data(), pseudonymise_)) + 1);
}

void RPreportGen::setField(const char* name, const std::string& value, uint32_t tag) {
  std::string shown = value;
  // A blank stands for no value: nothing of the patient's to mask.
  const bool blank = value.find_first_not_of(' ') == std::string::npos;
  // A failed masking does not stop here. The flag makes FillPatient or FillStudy answer 0, and
  // Generate then gives up before a request is written.
  if (tag && !blank && !anonymTags_.empty() &&
      !DCanonymiseText(shown, tag, anonymTags_.data(), pseudonymise_, idIsPseudonym_)) {
    // Never the patient's own value in its place.
    unmaskable_ = true;
    shown.clear();
  }
  // Values pass through lineValue last, so an emptied one becomes a single blank and the field
  // still appears in the request.
  fields_.emplace_back(name, lineValue(shown));
}

void RPreportGen::setRecordField(const RPmergeField& row, const void* record) {
  char buf[512] = {0};
  switch (row.kind) {
    case RP_FIELD_DATE: {
      OBrecordGetText(record, row.fieldId, buf, sizeof buf);
      int d = 0, m = 0, y = 0;
      // Dates go out as eight digits whatever form the record has: day 5, month 3, year 2024 gives
      // 20240305. This form is made before masking, so DCanonymiseText sees it too. An empty or
      // unreadable date becomes a blank.
      if (buf[0] && OBdateParse(buf, &d, &m, &y) == 0) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d%02d%02d", y, m, d);
        setField(row.name, date, row.tag);
      } else {
        setField(row.name, " ");
      }
      return;
    }
    case RP_FIELD_INT: {
      // The variable starts at 0, so a field that leaves it unset is written as "0" and not as a
      // blank.
      int32_t v = 0;
      OBrecordGet(record, row.fieldId, &v);
      std::snprintf(buf, sizeof buf, "%d", v);
      break;
    }
    case RP_FIELD_REAL: {
      float v = 0;
      OBrecordGet(record, row.fieldId, &v);
      std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v));
      break;
    }
    default:
      OBrecordGetText(record, row.fieldId, buf, sizeof buf);
  }
  setField(row.name, buf, row.tag);
}

// Has to run before FillStudy, because the mark about the ID set here also steers the masking of
// the study's fields. Without a patient the names are still written, with blank values, so the
// server finds the same fields in each request.
int RPreportGen::FillPatient(_patientOB* patient) {
  // As in a file: a name masked already marks its ID as a pseudonym already.
  idIsPseudonym_ = patient && DCisMaskedName(SLcomposePatientName(patient).c_str());
  for (const RPmergeField* r = kFields; r->source >= 0; ++r) {
    if (r->source != 0) continue;
    if (patient)
      setRecordField(*r, patient);
    else
      setField(r->name, " ");
  }
  std::string home = " ", work = " ";
  if (patient && patient->telephones) {
    // The smaller of the two counts limits the access: with a count of 3 but an array of 1, just
    // the home number is read and the work number stays blank.
    int n = std::min(patient->telephoneCount, patient->telephonesLength);
    if (n >= 1 && patient->telephones[0]) home = patient->telephones[0];
    if (n >= 2 && patient->telephones[1]) work = patient->telephones[1];
  }
  setField("JrvPatientHomeTelephone", home, DCtags::PatientTelephoneNumbers);
  setField("JrvPatientWorkTelephone", work, DCtags::PatientTelephoneNumbers);
  // Checked once at the end, since one unmaskable value among the fields is enough to refuse the
  // request.
  return unmaskable_ ? 0 : 1;
}

// Generate has no visit record and passes null, so the rows of source 1 go out as blanks. It does
// not touch the masking flag and answers 1.
int RPreportGen::FillVisit(_visitOB* visit) {
  if (visit) return 1;
  for (const RPmergeField* r = kFields; r->source >= 0; ++r)
    if (r->source == 1) setField(r->name, " ");
  return 1;
}

int RPreportGen::FillStudy(_studyOB* study) {
  for (const RPmergeField* r = kFields; r->source >= 0; ++r) {
    if (r->source != 2) continue;
    if (study)
      setRecordField(*r, study);
    else
      setField(r->name, " ");
  }
  // A study without series adds no institution or modality fields at all, unlike the rows above,
  // which are written blank.
  if (!study || !study->series) return 1;
  _seriesOB* first = study->series;
  char name[512] = {0}, address[512] = {0};
  // The equipment comes from the series that is first in the chain, before the sorting below.
  // Without equipment both institution fields become blanks.
  const void* equipment = first->equipment;
  if (equipment) {
    OBrecordGetText(equipment, 0xC001, name, sizeof name);
    OBrecordGetText(equipment, 0xC002, address, sizeof address);
  }
  setField("JrvVisitInstitutionName", name, DCtags::InstitutionName);
  setField("JrvVisitInstitutionAddress", address, DCtags::InstitutionAddress);
  // In the order the study shows its series (by series number), whatever order the connection
  // chained them in.
  std::vector<_seriesOB*> series;
  // Pointers are collected and sorted, so the study's own chain keeps its order. Series with equal
  // numbers stay in chain order because the sort is stable.
  for (auto* s = first; s; s = reinterpret_cast<_seriesOB*>(s->header.next)) series.push_back(s);
  std::stable_sort(series.begin(), series.end(),
                   [](const _seriesOB* a, const _seriesOB* b) { return a->seriesNumber < b->seriesNumber; });
  // At most 16 series are named, the ones with the lowest numbers. Repeats are kept: two CT series
  // and one SR give "CT CT SR".
  if (series.size() > 16) series.resize(16);
  std::string modalities;
  for (const _seriesOB* s : series) {
    if (!modalities.empty()) modalities += ' ';
    modalities += s->modality;
  }
  if (modalities.size() > 511) modalities.resize(511);
  setField("JrvStudyModalities", modalities, DCtags::ModalitiesInStudy);
  return unmaskable_ ? 0 : 1;
}

void RPreportGen::SetDocumentFormat(const std::string& name) {
  if (!manager_) return;
  int index = manager_->FormatIndexOfName(name.c_str());
  // An unknown name comes back as kDefaultSlot and is ignored, so the format chosen so far stays
  // in force.
  if (index < RPconfig::kDefaultSlot) formatIndex_ = index;
}

int RPreportGen::Generate(_studyOB* study) {
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  // Restores the cursor when the function is left, so none of the early returns below needs to do
  // it.
  struct CursorBack {
    ~CursorBack() { QApplication::restoreOverrideCursor(); }
  } back;
  // This reference is kept until the destructor. It guarantees the manager for the later events of
  // the server, long after this call has returned.
  manager_ = RPmanager::GetInstance();
  if (!manager_) return 0;
  QnUIappConfig& app = QnUIappConfig::Instance();
  const std::string formatName = app.GetString(APP_REPORT_COM_FORMAT);
  formatIndex_ = manager_->FormatIndexOfName(formatName.c_str());
  // FormatIndexOfName reports an unknown name in this way. The run stops here, because the
  // document's extension depends on the format.
  if (formatIndex_ >= RPconfig::kDefaultSlot) {
    failure_ = "the document format \"" + formatName + "\" of the setting REPORTING/COMDocumentFormat is not known";
    return 0;
  }
  const std::vector<std::string> command = ServerCommand(app.GetString(APP_REPORT_COM_PROGID));
  if (command.empty()) {
    failure_ = "no report server is named in the setting REPORTING/COMProgID";
    return 0;
  }
  sink_ = new CRPreportGenSink();
  sink_->SetGenerator(this);
  fields_.clear();
  // The values the stored report's file will carry: masked as the study's connection masks files.
  int pseudonymise = 0;
  SLconnectionDCD* set = RPfileSetOfStudy(study);
  const bool anonymise = set && set->Anonymises(&pseudonymise);
  // Must come before the fields are filled, because setField masks each value as it is added. A
  // study outside a file set has no such connection, and its values go out unchanged.
  SetAnonymisation(anonymise, pseudonymise);
  if (!FillPatient(study ? study->patient : nullptr) || !FillVisit(nullptr) || !FillStudy(study)) {
    if (unmaskable_) failure_ = "the patient's values cannot be anonymised as the connection asks";
    return 0;
  }
  const std::string ext = manager_->FirstExtension(formatIndex_);
  if (manager_->MakeTempName(target_, ext) != 0) {
    // An empty path tells the destructor that there is no file of this run to remove; the same
    // holds for the request below.
    target_.clear();
    failure_ = "no document file can be made in " + manager_->GetTmpFolder();
    return 0;
  }
  // This name carries the temporary prefix too, so DeleteTempFiles also finds a request that was
  // left behind.
  if (manager_->MakeTempName(request_, "req") != 0) {
    request_.clear();
    failure_ = "no request file can be made in " + manager_->GetTmpFolder();
    return 0;
  }
  BAwpFile target(target_.c_str());
  if (!target.isValid()) {
    failure_ = "the document path " + target_ + " is not valid";
    return 0;
  }
  // The current path is the starting value, so OnSave writes back the same one unless the server
  // sends a TemplatePath line.
  serverTemplate_ = config_->GetTemplatePath();
  std::string req;
  req += "TemplatePath=" + oneLine(config_->GetTemplatePath()) + "\n";
  req += "Folder=" + target.getDirectory() + "\n";
  req += "FileName=" + target.getName() + "\n";
  // A study date gives for example "Field JrvStudyDate=20240305". Values are on one line already,
  // so each field takes exactly one.
  for (const auto& [name, value] : fields_) req += "Field " + name + "=" + value + "\n";
  req += "DocumentFormat\n";
  if (!writeExclusive(request_, req)) {
    failure_ = "the request file " + request_ + " cannot be written: " + std::strerror(errno);
    return 0;
  }

  process_ = new QProcess();
  // The error output is kept apart from the standard output, so that messages of the server are
  // not read as commands. The last of them serves as the cause when it fails.
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  process_->setInputChannelMode(QProcess::ManagedInputChannel);
  QStringList args;
  for (size_t i = 1; i < command.size(); ++i) args << QString::fromStdString(command[i]);
  args << QString::fromStdString(request_);
  QObject::connect(process_, &QProcess::readyReadStandardOutput, this, [this] { readEvents(); });
  QObject::connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    // A server that fails before any event is reported, never ended in silence.
    if (!ended_ && (status != QProcess::NormalExit || code != 0)) {
      // Lines already printed are handled before the failure is judged. If a Save or Quit was
      // among them, the run has ended and no error is shown.
      readEvents();
      if (!ended_) {
        // What the server said about it (its last line on the error output) names the cause.
        QString said = QString::fromLocal8Bit(process_->readAllStandardError()).trimmed();
        // The text was trimmed before, so a line break at its end does not make the last line
        // empty. A server that said nothing is named by its program instead.
        if (said.contains('\n')) said = said.mid(said.lastIndexOf('\n') + 1);
        if (said.isEmpty()) said = process_->program();
        RPreportError(manager_ ? manager_->MainWindow() : nullptr, RP_ERR_SERVER_FAILED,
                      status == QProcess::NormalExit ? code : -1, said.toStdString().c_str());
        end();
      }
      return;
    }
    serverFinished();
  });
  QObject::connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    // Other errors have their own way: a failed start is seen by waitForStarted below, and a crash
    // arrives through the finished signal.
    if (e == QProcess::ReadError && !ended_) {
      RPreportError(manager_ ? manager_->MainWindow() : nullptr, RP_ERR_SERVER_EVENTS);
      end();
    }
  });
  process_->start(QString::fromStdString(command[0]), args, QIODevice::ReadOnly);
  // Waits up to ten seconds so that a failed start can be answered as 0 here. The manager then
  // reports it and deletes the generator.
  if (!process_->waitForStarted(10000)) {
    failure_ = command[0] + ": " + process_->errorString().toStdString();
    return 0;
  }
  // From now on the document may hold the server's work, so the destructor no longer removes it.
  started_ = true;
  // The caller releases its study after this returns, but OnSave needs it much later; the
  // references taken here match those RPreleaseStudy drops in the destructor. study_ is set no
  // earlier, so a failed start does not release what it never took.
  if (study) {
    study_ = study;
    DBaddRef(study);
    if (study->patient) DBaddRef(study->patient);
  }
  return 1;
}

void RPreportGen::readEvents() {
  if (!process_ || ended_) return;
  // Output arrives in pieces that can break inside a line, so the rest waits in pending_. After
  // "Sa" and then "ve", a line feed and "Q", the command Save is dispatched and "Q" is kept.
  pending_ += process_->readAllStandardOutput().toStdString();
  size_t nl;
  // A dispatched Save or Quit ends the run, and the lines after it are left unread. The object is
  // still there for this test because its deletion is deferred.
  while (!ended_ && (nl = pending_.find('\n')) != std::string::npos) {
    std::string line = pending_.substr(0, nl);
    // The line is taken out before it is dispatched, so a call that comes here again meanwhile
    // does not handle it twice.
    pending_.erase(0, nl + 1);
    sink_->Dispatch(line);
  }
}

void RPreportGen::serverFinished() {
  if (ended_) return;
  readEvents();
  // The server's last line may lack its line feed. readEvents leaves such a line waiting, and it
  // is dispatched here once no more output can follow.
  if (!ended_ && !pending_.empty()) {
    std::string last;
    std::swap(last, pending_);
    sink_->Dispatch(last);
  }
  // A server that finishes normally without Save or Quit stores nothing, and its generator must
  // still go.
  if (!ended_) end();
}

// Takes effect once, however many events lead here. The deletion is deferred because the call
// often comes from inside the sink or a signal of process_, both of which the destructor deletes.
// A server still running is killed at that point.
void RPreportGen::end() {
  if (ended_) return;
  ended_ = true;
  if (sink_) sink_->SetGenerator(nullptr);
  if (manager_) manager_->RemoveGenerator(this);
  deleteLater();
}

void RPreportGen::OnSave(int flag, const char* text, int formatIndex) {
  if (ended_) return;
  // Puts the template path the server last named into the configuration in memory, for the next
  // report; nothing is saved to disk here.
  config_->SetTemplatePath(serverTemplate_);
  // An index from 0 to the last user slot replaces the format. Others, such as the -1 of Save and
  // Save2, leave the one set by Generate or a DocumentFormat line.
  if (formatIndex >= 0 && formatIndex <= RPconfig::kLastUserSlot) formatIndex_ = formatIndex;
  // StoreReport shows its own error and moves the document to the kept folder if it can, so its
  // answer is not needed here. The run ends either way, which makes the first Save the last one.
  if (manager_) manager_->StoreReport(formatIndex_, target_.c_str(), study_, flag, text);
  end();
}

// Nothing is stored; the document stays in the temporary folder until DeleteTempFiles removes it.
void RPreportGen::OnQuit() { end(); }
