// A new report written by the report server: the generator starts the configured server program with
// a request file (template, folder, file name and the merge fields of the study) and follows the
// event lines the server prints ("Save", "Save2", "Save3", "Quit"); a save stores the document through
// the report manager. The server's exit, a failure to read its events, or the first save or quit ends
// the generator.
#pragma once

#include <QObject>
#include <QProcess>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class RPconfig;
class RPmanager;
class RPreportGen;
struct _patientOB;
struct _studyOB;
struct _visitOB;

// Value kinds of the merge fields.
enum RPfieldKind { RP_FIELD_TEXT = 0, RP_FIELD_DATE = 1, RP_FIELD_INT = 2, RP_FIELD_REAL = 3 };

struct RPmergeField {
  const char* name;
  int source;  // 0 patient, 1 visit, 2 study; -1 ends the table
  int32_t fieldId;
  int kind;
  uint32_t tag;  // the element whose value the field shows, which the anonymisation masks as in a file
};

// The merge-field table, ended by a row whose source is -1.
const RPmergeField* RPmergeFields();

// The event side: parses the server's lines and hands them to the generator.
class CRPreportGenSink {
 public:
  virtual ~CRPreportGenSink() = default;
  virtual void SetGenerator(RPreportGen* gen) { gen_ = gen; }
  // One line of the server; false for a line that is not an event.
  bool Dispatch(const std::string& line);

 private:
  RPreportGen* gen_ = nullptr;
};

class RPreportGen : public QObject {
 public:
  explicit RPreportGen(RPconfig* config);
  ~RPreportGen() override;

  // Starts the server for the study; 1 when it runs, 0 otherwise.
  virtual int Generate(_studyOB* study);
  virtual void OnSave(int flag, const char* text, int formatIndex);
  virtual void OnQuit();
  virtual int FillPatient(_patientOB* patient);
  virtual int FillVisit(_visitOB* visit);
  virtual int FillStudy(_studyOB* study);

  // On a connection that anonymises the files it takes (with `pseudonymise` as it does), the fields
  // carry the values the anonymisation writes into the stored report, not the patient's own.
  // Generate sets it from the study's connection.
  void SetAnonymisation(bool on, int pseudonymise);

  // The server's answers to the two properties it may report.
  void SetDocumentFormat(const std::string& name);
  void SetServerTemplatePath(const std::string& path) { serverTemplate_ = path; }

  const std::string& TargetPath() const { return target_; }
  // Why the last Generate failed, in words (the program, the file or the setting concerned).
  const std::string& Failure() const { return failure_; }
  int FormatIndex() const { return formatIndex_; }
  // The merge fields as sent: name and value, dates as YYYYMMDD.
  const std::vector<std::pair<std::string, std::string>>& Fields() const { return fields_; }

  // The program and arguments of a server command line (the first word found in the program's bin
  // folder before the search path).
  static std::vector<std::string> ServerCommand(const std::string& commandLine);

 private:
  // A value of the element `tag` is masked first when anonymising.
  void setField(const char* name, const std::string& value, uint32_t tag = 0);
  void setRecordField(const RPmergeField& row, const void* record);
  void readEvents();
  void serverFinished();
  void end();

  QProcess* process_ = nullptr;
  CRPreportGenSink* sink_ = nullptr;
  RPmanager* manager_ = nullptr;
  std::string target_;
  std::string request_;
  std::string failure_;
  _studyOB* study_ = nullptr;
  RPconfig* config_;
  int formatIndex_ = 0;
  std::string serverTemplate_;
  std::vector<std::pair<std::string, std::string>> fields_;
  // The anonymisation's tag list (empty when not anonymising), its pseudonym switch, and whether the
  // Patient ID is a pseudonym already (the patient's name is masked).
  std::vector<uint32_t> anonymTags_;
  int pseudonymise_ = 0;
  bool idIsPseudonym_ = false;
  // A value could not be masked (its pseudonym failed): no request is sent.
  bool unmaskable_ = false;
  std::string pending_;
  bool ended_ = false;
  bool started_ = false;
};
