// The columns of the study tree and of the patient lists: the table of every column, the column sets
// of each level (built in, replaced by stored sets), the texts of a record's columns and the patient
// list comparator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QnUIscrolledTreeHeader;
struct OBheader;
struct _patientOB;
struct _studyOB;

struct SLcolumnHeaderDef {
  int32_t id;
  int32_t
      levels;  // 1 patient, 2 study, 4 series, 8 text, 16 image, 32 work list, 64 key image note, 128 other
  const char* name;
  int32_t titleId;
  int32_t width;
  int32_t alignment;  // 0 left, 1 right, 2 centre
};

inline constexpr int kSLcolumnCount = 68;
inline constexpr int kSLnoColumn = 68;
// The table entry of an id, null for 68 and beyond.
const SLcolumnHeaderDef* SLcolumnDef(int id);
// By table name (the first entry of that name), null when none.
const SLcolumnHeaderDef* SLcolumnDefByName(const char* name);

class SLcolumnHeader {
 public:
  SLcolumnHeader() = default;
  explicit SLcolumnHeader(const SLcolumnHeaderDef* def, int width = -100, int alignment = -101)
      : def(def), widthOverride(width), alignmentOverride(alignment) {}
  virtual ~SLcolumnHeader() = default;
  virtual void Assign(const SLcolumnHeader& o) { *this = o; }
  virtual int GetId() const { return def ? def->id : kSLnoColumn; }
  virtual int GetTitleId() const { return def ? def->titleId : 0; }
  virtual int GetWidth() const { return widthOverride != -100 ? widthOverride : def ? def->width : -100; }
  virtual void SetWidth(int w) { widthOverride = w; }
  virtual int GetAlignment() const {
    return alignmentOverride != -101 ? alignmentOverride : def ? def->alignment : -101;
  }
  virtual const char* GetName() const { return def ? def->name : "Unknown"; }

  const SLcolumnHeaderDef* def = nullptr;
  int32_t widthOverride = -100;
  int32_t alignmentOverride = -101;
};

struct SLsortingParam {
  int32_t column = kSLnoColumn;
  int32_t direction = 0;  // 0 none, 1 ascending, 2 descending
};

class SLcolumnHeaderList {
 public:
  static constexpr int kMaxColumns = 66;
  SLcolumnHeaderList() = default;
  SLcolumnHeaderList(SLsortingParam sort, std::initializer_list<int> ids);
  virtual ~SLcolumnHeaderList() = default;
  virtual void Assign(const SLcolumnHeaderList& o) {
    count = o.count;
    columns = o.columns;
    sort = o.sort;
  }
  bool Append(const SLcolumnHeader& c);
  // Reads the stored set and its sort (see the .cpp); true when a stored set replaced the columns.
  bool Load(const char* name);
  bool Save(const char* name) const;
  // Ids in display order.
  std::vector<int> Ids() const;

  int32_t count = 0;
  std::vector<SLcolumnHeader> columns;
  SLsortingParam sort;
};

// The levels of the tree sets.
enum SLtreeLevel : int {
  SLlevelPatient = 0,
  SLlevelStudy,
  SLlevelSeries,
  SLlevelImage,
  SLlevelText,
  SLlevelKin,
  SLlevelOther
};
// The set in use of a tree level, the list sets.
SLcolumnHeaderList& SLtreeColumns(int level);
SLcolumnHeaderList& SLpatientListColumns();
SLcolumnHeaderList& SLstudyListColumns();
SLcolumnHeaderList& SLworkListColumns();
SLcolumnHeaderList& SLdicomWorkListColumns();
// The stored name of a tree level's set and of its widths ("" where there is none).
const char* SLtreeSetName(int level);
const char* SLtreeWidthsName(int level);

// Reads the stored sets once per process; Reset makes the next call read them again (built-in sets
// first), for tests and after the settings changed.
void SLloadColumnSets();
void SLresetColumnSets();

// Fills a tree pane's header with a level's columns and widths.
void SLapplyColumns(int level, QnUIscrolledTreeHeader* header);
inline void SLapplyPatientColumns(QnUIscrolledTreeHeader* h) { SLapplyColumns(SLlevelPatient, h); }
inline void SLapplyStudyColumns(QnUIscrolledTreeHeader* h) { SLapplyColumns(SLlevelStudy, h); }
inline void SLapplySeriesColumns(QnUIscrolledTreeHeader* h) { SLapplyColumns(SLlevelSeries, h); }
inline void SLapplyImageColumns(QnUIscrolledTreeHeader* h) { SLapplyColumns(SLlevelImage, h); }
inline void SLapplyTextColumns(QnUIscrolledTreeHeader* h) { SLapplyColumns(SLlevelText, h); }
inline void SLapplyKinColumns(QnUIscrolledTreeHeader* h) { SLapplyColumns(SLlevelKin, h); }
inline void SLapplyOtherColumns(QnUIscrolledTreeHeader* h) { SLapplyColumns(SLlevelOther, h); }
// The column dialog of a level; true when the user changed the set (the header is rebuilt and the set
// stored). `run` replaces the dialog's modal loop (tests).
bool SLeditColumns(int level, QnUIscrolledTreeHeader* header, class QWidget* parent);

// The tree level of a record (-1 for none).
int SLlevelOfRecord(const OBheader* record);
// The text of a record's column, the index counting in the set of its level; true when the column exists.
bool SLcolumnText(const OBheader* record, int columnIndex, std::string& text);
// The text of a column id for any record kind.
bool SLcolumnTextById(const OBheader* record, int columnId, std::string& text);
// False for a record of another kind.
bool SLpatientColumnText(const _patientOB* record, std::string& text, int columnId);
bool SLstudyColumnText(const _studyOB* record, std::string& text, int columnId);
std::string SLrecordDescription(const OBheader* record, const char* separator);

// Two patients by the sorting's column.
int SLcompareByColumn(const _patientOB* left, const _patientOB* right, const SLsortingParam& sorting);
SLsortingParam SLsortFromHeader(const QnUIscrolledTreeHeader* header);
