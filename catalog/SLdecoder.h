// DICOM files into object records and back: SLdecoderDCM decodes one image file into an image with
// its series, study and patient (or over records that exist); SLcodecReport stores a report document
// inside a DICOM object, in two private elements of group 4009, and takes it out again.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "QnResources.h"

class QWidget;
struct BAstream;
struct DCcontext;
struct _imageOB;
struct _patientOB;
struct _textOB;

class SLdecoderBase {
 public:
  SLdecoderBase();
  virtual ~SLdecoderBase() = default;
  // Formats the code's message, keeps code and text, shows it over a window; answers the code.
  int ReportErrorV(QWidget* window, int code, const std::vector<QnFmtArg>& args);
  template <class... A>
  int ReportError(QWidget* window, int code, const A&... args) {
    return ReportErrorV(window, code, std::vector<QnFmtArg>{qnArg(args)...});
  }
  int GetLastResult() const { return lastResult_; }
  const QString& GetMessage() const { return message_; }

 protected:
  int lastResult_ = 0;
  QString message_;
  std::string currentPath_;
};

class SLdecoder : public SLdecoderBase {
 public:
  // *record: null for new records, or an image whose records are filled from the file.
  virtual int DecodeStream(BAstream* stream, _imageOB** record, QWidget* window);
  virtual int DecodeFile(const char* path, _imageOB** record, QWidget* window);
  virtual int DecodeStreamToPatient(BAstream* stream, _patientOB** patient, QWidget* window);
  virtual int DecodeFileToPatient(const char* path, _patientOB** patient, QWidget* window);
};

class SLdecoderDCM : public SLdecoder {
 public:
  SLdecoderDCM();
  ~SLdecoderDCM() override;
  int DecodeStream(BAstream* stream, _imageOB** record, QWidget* window) override;
  int DecodeFile(const char* path, _imageOB** record, QWidget* window) override;
  int DecodeStreamToPatient(BAstream* stream, _patientOB** patient, QWidget* window) override;
  int DecodeFileToPatient(const char* path, _patientOB** patient, QWidget* window) override;
  // The dataset of the last successful decode (Pixel Data left in the file), owned by the decoder.
  virtual DCcontext* GetHeader() const { return header_; }
  // Gives up the dataset without freeing it.
  virtual void ForgetHeader() { header_ = nullptr; }
  virtual void FreeHeader();
  // DecodeFile that also makes, from the same read, a second family of records for an image model:
  // *model the new image (its patient owns the family) and *dataset the read's dataset with its file
  // still open, both the caller's; the decoder keeps no header then. Without them (a failure after
  // the record was decoded) both stay null and the answer is still the record's.
  int DecodeFileForModel(const char* path, _imageOB** record, _imageOB** model, DCcontext** dataset, QWidget* window);

 private:
  int decode(BAstream* stream, _imageOB** record, _imageOB** model, DCcontext** dataset, QWidget* window);
  DCcontext* header_ = nullptr;
};

class SLcodecReport : public SLdecoderBase {
 public:
  // The text record's attributes with the report's bytes in (4009,1050) and their count in
  // (4009,104F), written as a DICOM file with its meta group, in explicit VR little endian. An empty report is refused
  // (-69) before anything is written.
  virtual int EncodeStreams(_textOB* text, BAstream* report, BAstream* dicom, QWidget* window);
  // The file form writes the target completely or not at all.
  virtual int EncodeFiles(_textOB* text, const char* reportPath, const char* dicomPath, QWidget* window);
  virtual int DecodeStream(BAstream* stream, _textOB** text, QWidget* window);
  virtual int DecodeFile(const char* path, _textOB** text, QWidget* window);
  // The report's bytes out of a DICOM object (or a plain file of a database or batch connection).
  virtual int ExtractStreams(_textOB* text, BAstream* dicom, BAstream* report, QWidget* window);
  virtual int ExtractFiles(_textOB* text, const char* dicomPath, const char* reportPath, QWidget* window);
  virtual int CopyPlainFile(_textOB* ignored, BAstream* input, BAstream* ignored2, QWidget* window);

 private:
  int encode(_textOB* text, BAstream* report, DCcontext** out, QWidget* window);
  std::string outputPath_;
};

// Takes a stored report out of a DICOM file into a report file; the report manager's entry.
int SLreportCodec(_textOB* text, const char* dicomPath, const char* reportPath, QWidget* window);
// The config folder and the SOP dictionary path of the decoders, computed once.
const std::string& SLconfigFolder();
const std::string& SLsopDictionaryPath();
