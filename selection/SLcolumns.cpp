/*
 * Holds the table of list columns, the column sets chosen from it for each list and tree level,
 * and the code that turns a record and a column into text. One shared Sets object starts with
 * built-in columns; SLloadColumnSets replaces them once with what the settings hold, and
 * SLeditColumns changes and saves the tree sets. SLapplyColumns builds a tree header from a set,
 * and SLcolumnText uses the same set to find the column behind an index, so header and cells agree
 * only while both follow the same set. Sorting reads the patient level's set back from the header
 * and compares patient records by column id.
 */
#include "SLcolumns.h"

#include <strings.h>

#include <QString>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OB.h"
#include "QnResources.h"
#include "QnUIColumnHeaderDlg.h"
#include "QnUIconfig.h"
#include "QnUIscrolledTreeHeader.h"
#include "QnUser.h"
#include "SLdisplayConfig.h"
#include "SLrecords.h"

namespace {

// Entry 66 (the observer's name) has a stored name of its own so that a set holding it round-trips;
// the old name "Kin.Time" keeps finding 64.
const SLcolumnHeaderDef kColumns[kSLcolumnCount] = {
    {0, 33, "Patient.Name", 3439, 250, 0},
    {1, 33, "Patient.LastName", 3457, 150, 0},
    {2, 33, "Patient.FirstName", 3458, 150, 0},
    {3, 33, "Patient.ID", 3441, 150, 0},
    {4, 33, "Patient.DOB", 3440, 90, 2},
    {5, 33, "Patient.Sex", 3456, 40, 2},
    {6, 33, "Patient.Age", 3550, 40, 2},
    {7, 1, "Patient.NbStudies", 3680, 40, 2},
    {8, 1, "Patient.NbSeries", 3681, 40, 2},
    {9, 1, "Patient.NbImages", 3682, 40, 2},
    {10, 1, "Patient.PatComment", 3742, 250, 0},
    {11, 2, "Study.ProcedureDesc", 3445, 150, 0},
    {12, 2, "Study.DateTime", 3442, 145, 0},
    {13, 34, "Study.AccNumber", 3443, 100, 0},
    {14, 2, "Study.ID", 3444, 100, 0},
    {15, 2, "Study.StudyStatusID", 3473, 50, 0},
    {16, 2, "Study.Date", 3459, 50, 0},
    {17, 2, "Study.Time", 3460, 50, 0},
    {18, 34, "Study.RequestingPhysician", 3461, 100, 0},
    {19, 2, "Study.RequestingService", 3462, 100, 0},
    {20, 2, "Study.ReferringPhysician", 3463, 100, 0},
    {21, 2, "Study.PerformingPhysician", 3671, 100, 0},
    {22, 2, "Study.BodyPart", 3607, 100, 0},
    {23, 2, "Study.Laterality", 3683, 40, 0},
    {24, 32, "Study..ReqProcID", 3650, 50, 0},
    {25, 32, "Study..ReqProcDesc", 3651, 150, 0},
    {26, 32, "Study..ScheProcID", 3652, 50, 0},
    {27, 32, "Study..ScheProcDesc", 3653, 150, 0},
    {28, 2, "Study.NbSeries", 3608, 40, 0},
    {29, 2, "Study.NbImages", 3609, 40, 0},
    {30, 2, "Study.Modalities", 3685, 80, 0},
    {31, 2, "Study.Size", 3739, 40, 0},
    {32, 4, "Series.Modality", 3446, 120, 0},
    {33, 4, "Series.Description", 3447, 250, 0},
    {34, 4, "Series.ScanningSequence", 3554, 250, 0},
    {35, 4, "Series.DescAndScSeq", 3555, 250, 0},
    {36, 4, "Series.Size", 3448, 110, 0},
    {37, 4, "Series.DateTime", 3449, 100, 0},
    {38, 4, "Series.Date", 3464, 50, 0},
    {39, 4, "Series.Time", 3465, 50, 0},
    {40, 4, "Series.BodyPart", 3613, 50, 0},
    {41, 4, "Series.Number", 3736, 50, 0},
    {42, 4, "Series.RepetitionTime", 3614, 50, 0},
    {43, 4, "Series.EchoTime", 3615, 50, 0},
    {44, 4, "Series.EchoTrainLength", 3616, 50, 0},
    {45, 4, "Series.NbAverages", 3617, 50, 0},
    {46, 4, "Series.ReconstructionDiameter", 3618, 50, 0},
    {47, 4, "Series.Contrast", 3610, 70, 0},
    {48, 4, "Series.ModalitySpecific", 3684, 150, 0},
    {49, 16, "Image.Number", 3450, 160, 0},
    {50, 16, "Image.Size", 3451, 120, 0},
    {51, 16, "Image.DicomUID", 3452, 180, 0},
    {52, 8, "Text.Title", 3453, 370, 0},
    {53, 8, "Text.Format", 3454, 110, 0},
    {54, 8, "Text.DateTime", 3455, 80, 0},
    {55, 8, "Text.Date", 3466, 50, 0},
    {56, 8, "Text.Time", 3467, 50, 0},
    {57, 8, "Text.StatusID", 3468, 40, 0},
    {58, 32, "Mwl.SchedStartDateTime", 3656, 145, 0},
    {59, 32, "Mwl.SchedStartDate", 3654, 80, 0},
    {60, 32, "Mwl.SchedStartTime", 3655, 50, 0},
    {61, 64, "Kin.ConceptName", 3688, 80, 0},
    {62, 64, "Kin.Description", 3689, 250, 0},
    {63, 64, "Kin.Date", 3690, 50, 0},
    {64, 64, "Kin.Time", 3691, 50, 0},
    {65, 64, "Kin.DateTime", 3692, 80, 0},
    {66, 64, "Kin.Time2", 3693, 200, 0},
    {67, 128, "Ot.Uid", 3725, 180, 0},
};

// All column sets of the process. tree is indexed by level, and loaded tells whether the settings
// have already been read over the built-in sets.
struct Sets {
  SLcolumnHeaderList patientList, studyList, workList, dicomWorkList;
  SLcolumnHeaderList tree[7];
  bool loaded = false;
  Sets() { Builtin(); }
  // Puts every set back to its default columns but leaves loaded alone; SLresetColumnSets clears
  // that itself.
  void Builtin() {
    // The pair is column id and direction, where 1 is ascending and 2 descending, so byName sorts
    // by column 0 upwards.
    SLsortingParam byName{0, 1}, none{};
    patientList = SLcolumnHeaderList(byName, {0, 3, 4, 5});
    studyList = SLcolumnHeaderList(byName, {0, 3, 4, 5, 11, 12, 13, 14});
    workList = SLcolumnHeaderList(none, {15, 0, 3, 4, 5, 11, 12, 13, 14});
    dicomWorkList = SLcolumnHeaderList(byName, {0, 3, 27, 58});
    tree[SLlevelPatient] = SLcolumnHeaderList(none, {0, 3, 4, 5});
    tree[SLlevelStudy] = SLcolumnHeaderList(none, {12, 11, 13, 14});
    tree[SLlevelSeries] = SLcolumnHeaderList(none, {32, 33, 36, 37});
    tree[SLlevelImage] = SLcolumnHeaderList(none, {49, 50, 51});
    tree[SLlevelText] = SLcolumnHeaderList(none, {52, 53, 54});
    tree[SLlevelKin] = SLcolumnHeaderList(none, {61, 66, 65});
    tree[SLlevelOther] = SLcolumnHeaderList(none, {67});
  }
};

Sets& sets() {
  static Sets s;
  return s;
}

// These three arrays and Sets::tree share one index, the level. Level 6 has no settings name,
// because its columns are neither loaded nor edited; only its widths are read.
const char* const kTreeNames[7] = {"PaCol", "StCol", "SeCol", "ImCol", "TeCol", "KinCol", ""};
const char* const kTreeWidths[7] = {"PaColW", "StColW", "SeColW", "ImColW", "TeColW", "KinColW", "OtColW"};
// The bit of each level in the second field of kColumns. Images have 16 and texts 8, so the bits
// do not rise with the level and cannot be had by shifting. A column can carry several bits: 34 is
// 2 + 32, which makes it a study column too.
const int kLevelBits[7] = {1, 2, 4, 16, 8, 64, 128};

std::string trim(std::string s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Keeps at most the first five characters, so "14:30:15" becomes "14:30". Null gives an empty
// text.
std::string timeText(const char* t) {
  return t ? std::string(t).substr(0, std::min<size_t>(5, std::strlen(t))) : std::string();
}

// The two blanks appear only between a date and a time; if one part is missing the other stands
// alone.
std::string dateTimeText(const char* date, const char* time) {
  std::string d = SLformatRecordDate(date), t = trim(timeText(time));
  if (d.empty()) return t;
  if (t.empty()) return d;
  return d + "  " + t;
}

// The format must take a double. Whole numbers go through fmtInt, since a conversion that does not
// match its argument is undefined in snprintf.
std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}
std::string fmtInt(const char* f, int v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// The first image speaks for the whole series where a series column needs image data. The result
// is null for a series without images, and callers must allow for that.
const _imageOB* representativeImage(const _seriesOB* s) { return s ? s->images : nullptr; }

// The age in whole years at today's date from a record date.
std::string ageText(const char* birth) {
  int d = 0, m = 0, y = 0;
  if (!birth || OBdateParse(birth, &d, &m, &y) != 0) return {};
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // The difference of the years is one too high until this year's birthday. Born on 15 June 1980,
  // a patient is 2024 - 1980 - 1 = 43 on 14 June 2024 and 44 a day later.
  int age = tm.tm_year + 1900 - y;
  if (tm.tm_mon + 1 < m || (tm.tm_mon + 1 == m && tm.tm_mday < d)) --age;
  // A birth date in the future shows nothing instead of a negative age.
  if (age < 0) return {};
  return fmtInt("%d", age);
}

int countChain(const void* head) { return head ? DBlistCount(head) : 0; }

// Counts the records linked below the patient in memory, walking the whole tree on each call. p
// must not be null.
void patientCounts(const _patientOB* p, int& studies, int& series, int& images) {
  studies = series = images = 0;
  for (const _studyOB* s = p->studies; s; s = reinterpret_cast<const _studyOB*>(s->header.next)) {
    ++studies;
    for (const _seriesOB* se = s->series; se; se = reinterpret_cast<const _seriesOB*>(se->header.next)) {
      ++series;
      images += countChain(se->images);
    }
  }
}

}  // namespace

// The id is used directly as the index, so each row of kColumns has to stay at the position of its
// id. Ids outside the table give null.
const SLcolumnHeaderDef* SLcolumnDef(int id) {
  return id >= 0 && id < kSLcolumnCount ? &kColumns[id] : nullptr;
}

// The comparison is exact, including case. The settings store these names, so renaming a row makes
// stored sets lose that column.
const SLcolumnHeaderDef* SLcolumnDefByName(const char* name) {
  if (!name) return nullptr;
  for (const auto& c : kColumns)
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

SLcolumnHeaderList::SLcolumnHeaderList(SLsortingParam s, std::initializer_list<int> ids) : sort(s) {
  for (int id : ids) Append(SLcolumnHeader(SLcolumnDef(id)));
}

// Keeps count equal to the number of columns, which is why additions go through here. When the
// list is full the column is left out and the result is false, which the callers in this file do
// not look at.
bool SLcolumnHeaderList::Append(const SLcolumnHeader& c) {
  if (count >= kMaxColumns) return false;
  columns.push_back(c);
  ++count;
  return true;
}

std::vector<int> SLcolumnHeaderList::Ids() const {
  std::vector<int> out;
  for (const auto& c : columns) out.push_back(c.GetId());
  return out;
}

// Reads a set from the settings: the columns under name, each as "column,letter", and the sort
// under name.OC (column) and name.OR (direction). The name must not be null. Without a registry
// nothing changes.
bool SLcolumnHeaderList::Load(const char* name) {
  QnUIconfig::Registry* reg = SLsettingsRegistry();
  if (!reg) return false;
  // Reading goes into a scratch list, so that settings without any usable column leave the present
  // columns in place. It starts with the present sort, which therefore survives when no valid one
  // is stored.
  SLcolumnHeaderList scratch;
  scratch.sort = sort;
  std::string oc, orr;
  const std::string n = name;
  if (reg->ReadString(kSLsettingsKey, n + ".OC", oc) && reg->ReadString(kSLsettingsKey, n + ".OR", orr))
    if (const SLcolumnHeaderDef* d = SLcolumnDefByName(oc.c_str())) {
      // Only the exact words ASC and DESC count; any other value keeps the sort as it was.
      if (orr == "ASC")
        scratch.sort = {d->id, 1};
      else if (orr == "DESC")
        scratch.sort = {d->id, 2};
    }
  std::vector<std::string> strings;
  reg->ReadMultiString(kSLsettingsKey, n, strings);
  reg->Release();
  for (const std::string& s : strings) {
    size_t comma = s.find(',');
    // An entry without a comma, or with nothing after it, is skipped, as is an unknown name below.
    // The other entries still count.
    if (comma == std::string::npos || comma + 1 >= s.size()) continue;
    const SLcolumnHeaderDef* d = SLcolumnDefByName(s.substr(0, comma).c_str());
    if (!d) continue;
    char a = s[comma + 1];
    // "Patient.DOB,C" becomes column 4 with alignment 2. R gives 1, and any other letter gives 0.
    scratch.Append(SLcolumnHeader(d, -100, a == 'C' ? 2 : a == 'R' ? 1 : 0));
  }
  if (scratch.count > 0) {
    Assign(scratch);
    return true;
  }
  // Without columns a stored sort still applies to the list sets.
  if (this == &sets().patientList || this == &sets().studyList || this == &sets().workList ||
      this == &sets().dicomWorkList)
    sort = scratch.sort;
  // False means that no columns were taken over. The four list sets may still have received a new
  // sort, while the tree sets keep theirs.
  return false;
}

// Writes the columns in their order with their alignment, in the form Load reads. Sort and widths
// are not written here.
bool SLcolumnHeaderList::Save(const char* name) const {
  QnUIconfig::Registry* reg = SLsettingsRegistry();
  if (!reg) return false;
  std::vector<std::string> strings;
  for (const auto& c : columns) {
    // Values other than 1 and 2, a negative one included, are written as L, which Load reads back
    // as 0.
    int a = c.GetAlignment();
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s,%c", c.GetName(), a == 1 ? 'R' : a == 2 ? 'C' : 'L');
    strings.push_back(buffer);
  }
  bool ok = reg->WriteMultiString(kSLsettingsKey, name, strings);
  reg->Release();
  return ok;
}

// Out-of-range levels are clamped to the nearest one. The result refers to the shared set, so
// changes act at once, and it holds the built-in columns until SLloadColumnSets has run.
SLcolumnHeaderList& SLtreeColumns(int level) { return sets().tree[std::clamp(level, 0, 6)]; }
SLcolumnHeaderList& SLpatientListColumns() { return sets().patientList; }
SLcolumnHeaderList& SLstudyListColumns() { return sets().studyList; }
SLcolumnHeaderList& SLworkListColumns() { return sets().workList; }
SLcolumnHeaderList& SLdicomWorkListColumns() { return sets().dicomWorkList; }
const char* SLtreeSetName(int level) { return kTreeNames[std::clamp(level, 0, 6)]; }
const char* SLtreeWidthsName(int level) { return kTreeWidths[std::clamp(level, 0, 6)]; }

void SLloadColumnSets() {
  Sets& s = sets();
  if (s.loaded) return;
  // The flag is set before reading, so a failed load is not tried again until SLresetColumnSets
  // clears it.
  s.loaded = true;
  s.patientList.Load("PaListCol");
  s.studyList.Load("StListCol");
  s.workList.Load("WoListCol");
  s.dicomWorkList.Load("DcmWkListCol");
  // Stops before level 6, whose settings name is empty.
  for (int l = 0; l < 6; ++l) s.tree[l].Load(kTreeNames[l]);
}

// Resets memory only. The settings stay, and the next SLloadColumnSets reads them again.
void SLresetColumnSets() {
  sets().Builtin();
  sets().loaded = false;
}

// Rebuilds the header from the level's set. Stored widths go by position, not by column: below the
// patient level the first belongs to the icon column, so 20, 150, 90 at study level gives the
// icons 20 and the first two set columns 150 and 90. Columns after the last stored width use their
// own.
void SLapplyColumns(int level, QnUIscrolledTreeHeader* header) {
  if (!header) return;
  SLloadColumnSets();
  level = std::clamp(level, 0, 6);
  std::vector<int> widths;
  if (QnUIconfig::Registry* reg = SLsettingsRegistry()) {
    std::vector<std::string> strings;
    reg->ReadMultiString(kSLsettingsKey, kTreeWidths[level], strings);
    for (const std::string& w : strings) widths.push_back(std::atoi(w.c_str()));
    reg->Release();
  }
  // Copying from an empty header clears the old columns, so that a repeated call does not add to
  // them.
  QnUIscrolledTreeHeader empty(header->GetPane());
  header->CopyColumnsFrom(empty);
  size_t next = 0;
  if (level != SLlevelPatient) {
    int w = widths.empty() || widths[0] == -100 ? 16 : widths[0];
    SLdisplayConfig* config = SLdisplayConfig::Peek();
    // The icon column is inserted even when no display config exists yet, because the widths and
    // the text columns rely on its place.
    header->InsertColumn(config ? config->NarrowIconsA() : nullptr, w);
    next = 1;
  }
  const SLcolumnHeaderList& set = sets().tree[level];
  for (const SLcolumnHeader& c : set.columns) {
    // -100 means that no width is stored, and so does a list that is too short; the column's own
    // width then applies.
    int w = next < widths.size() ? widths[next] : -100;
    // Moves on before the check for a missing column below, so that one failed AddColumn does not
    // shift the widths of the rest.
    ++next;
    if (w == -100) w = c.GetWidth();
    QnUIscrolledTreeHeaderColumn* col = header->AddColumn(QnResString(c.GetTitleId()), w);
    if (!col) continue;
    int a = c.GetAlignment();
    col->format = a < 0 ? 0 : a;
    // The mark is set only for a real direction, so an unsorted set does not mark the column whose
    // id happens to match.
    if ((set.sort.direction == 1 || set.sort.direction == 2) && set.sort.column == c.GetId())
      col->sortState = set.sort.direction;
  }
}

// Lets the user choose the columns of tree levels 0 to 5. Returns true only if a new set was taken
// over; cancelling or choosing no column leaves set and header as they were.
bool SLeditColumns(int level, QnUIscrolledTreeHeader* header, QWidget* parent) {
  if (level < 0 || level > 5) return false;
  SLloadColumnSets();
  SLcolumnHeaderList& set = sets().tree[level];
  CQnUIColumnHeaderDlg dlg(parent);
  std::vector<int> inSet = set.Ids();
  // The columns in use come first, in their present order and switched on. The level's remaining
  // columns follow, switched off.
  for (const SLcolumnHeader& c : set.columns)
    dlg.AddItem(c.GetId(), QnResString(c.GetTitleId()), std::max(0, c.GetAlignment()), 1);
  for (const auto& d : kColumns)
    if ((d.levels & kLevelBits[level]) && std::find(inSet.begin(), inSet.end(), d.id) == inSet.end())
      dlg.AddItem(d.id, QnResString(d.titleId), d.alignment, 0);
  if (dlg.DoModal() != IDOK) return false;
  SLcolumnHeaderList changed;
  changed.sort = set.sort;
  int32_t id = 0, format = 0;
  // Each call continues from the position the last one returned, beginning at -1, and a negative
  // result ends the loop. The new set gets its order from this walk.
  for (int pos = -1; (pos = dlg.GetItemState(pos, &id, &format)) >= 0;) {
    SLcolumnHeader c(SLcolumnDef(id), -100, format);
    // A column that was already in the set keeps its width override, since the dialog hands back
    // only id and format.
    for (const SLcolumnHeader& old : set.columns)
      if (old.GetId() == id) c.widthOverride = old.widthOverride;
    changed.Append(c);
  }
  if (changed.count == 0) return false;
  // The shared set must change before SLapplyColumns runs, because that function reads the set
  // again by level.
  set.Assign(changed);
  SLapplyColumns(level, header);
  set.Save(kTreeNames[level]);
  return true;
}

// ---------------------------------------------------------------- texts
int SLlevelOfRecord(const OBheader* record) {
  auto* h = record;
  if (!h) return -1;
  // Images have more than one type value, so they are tested before the switch.
  if (OBisImageType(h->type)) return SLlevelImage;
  switch (h->type) {
    case OB_TYPE_PATIENT:
      return SLlevelPatient;
    case OB_TYPE_STUDY:
      return SLlevelStudy;
    case OB_TYPE_SERIES:
      return SLlevelSeries;
    case OB_TYPE_TEXT:
      // A structured report is a text record but belongs to the level of other objects, whose
      // built-in set shows just its UID. SLcolumnTextById draws the same line.
      return OBtextIsSR(record) ? SLlevelOther : SLlevelText;
    case OB_TYPE_KEY_IMAGE_NOTE:
      return SLlevelKin;
    case OB_TYPE_OTHER_OBJECT:
      return SLlevelOther;
    default:
      return -1;
  }
}

// False means that the record is no patient or the id no patient column. True with an empty text
// means a known column without a value.
bool SLpatientColumnText(const _patientOB* record, std::string& text, int id) {
  text.clear();
  auto* p = record;
  if (!p || p->header.type != OB_TYPE_PATIENT) return false;
  int studies = 0, series = 0, images = 0;
  switch (id) {
    case 0: {
      // "DOE, JOHN", and "DOE," without a given name (the whole text is trimmed below); a record
      // without any name shows nothing rather than a lone comma.
      std::string family = trim(p->familyName), first = trim(p->firstName);
      text = family.empty() && first.empty() ? std::string() : family + ", " + first;
      break;
    }
    case 1:
      text = p->familyName;
      break;
    case 2:
      text = p->firstName;
      break;
    case 3:
      text = p->patientId;
      break;
    case 4:
      text = SLformatRecordDate(p->birthDate);
      break;
    case 5:
      // The value O, in either case and with blanks around it, is shown as an empty cell.
      text = strcasecmp(trim(p->sex).c_str(), "O") == 0 ? std::string() : std::string(p->sex);
      break;
    case 6:
      text = ageText(p->birthDate);
      break;
    case 7:
    case 8:
    case 9:
      patientCounts(p, studies, series, images);
      text = fmtInt("%d", id == 7 ? studies : id == 8 ? series : images);
      break;
    case 10:
      // Only the first line of the comment is shown. Without a line break find gives npos and
      // substr takes everything; a carriage return left at the end goes with the trim below.
      text = std::string(p->comment).substr(0, std::string(p->comment).find('\n'));
      break;
    default:
      return false;
  }
  text = trim(text);
  return true;
}

// Also answers the patient columns, through the study's patient, so that a study row can show
// both. The result is read as in SLpatientColumnText.
bool SLstudyColumnText(const _studyOB* record, std::string& text, int id) {
  text.clear();
  auto* s = record;
  if (!s || s->header.type != OB_TYPE_STUDY) return false;
  switch (id) {
    case 11:
      text = s->procedureDesc;
      break;
    case 12:
      text = dateTimeText(s->studyDate, s->studyTime);
      break;
    case 13:
      text = s->accessionNumber;
      break;
    case 14:
      text = s->studyId;
      break;
    case 15:
      text = s->status;
      break;
    case 16:
      text = SLformatRecordDate(s->studyDate);
      break;
    case 17:
      text = timeText(s->studyTime);
      break;
    case 18:
      text = s->requestingPhysician;
      break;
    case 19:
      text = s->requestingService;
      break;
    case 20:
      text = s->referringPhysician;
      break;
    case 21:
      text = s->performingPhysician;
      break;
    // Body part, laterality, counts, modalities and size come from a study summary, which the
    // connections of this system do not give; the patient list's columns give no text either.
    case 22:
    // These ids count as known, so the result is true with an empty text and they do not fall
    // through to the patient columns.
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 58:
    case 59:
    case 60:
      break;
    default:
      // A study without a patient ends here as well, since SLpatientColumnText answers false for
      // null. The comma expression empties the text and yields false.
      return SLpatientColumnText(s->patient, text, id) || (text.clear(), false);
  }
  text = trim(text);
  return true;
}

namespace {

// Expects a non-null record and an empty text, because some cases append or leave it untouched
// when a value is missing. Trimming is left to SLcolumnTextById.
bool seriesText(const _seriesOB* s, int id, std::string& text) {
  const _imageOB* img = representativeImage(s);
  const _imageMROB* mr = img ? img->mr : nullptr;
  switch (id) {
    case 32:
      text = s->modality;
      break;
    case 33:
      text = s->description;
      break;
    case 34:
      text = s->scanningSequence;
      break;
    case 35: {
      std::string d = trim(s->description), q = trim(s->scanningSequence);
      text = d.empty() ? q : q.empty() ? d : d + ", " + q;
      break;
    }
    case 36: {
      // Columns come before rows, then the number of images: "512x512  24". Without a known size
      // only "24" remains.
      int rows = img ? img->rows : 0, cols = img ? img->columns : 0, n = countChain(s->images);
      if (rows > 0 && cols > 0) text = fmtInt("%d", cols) + "x" + fmtInt("%d", rows);
      if (n >= 1) text += (text.empty() ? "" : "  ") + fmtInt("%d", n);
      break;
    }
    case 37:
      text = dateTimeText(s->seriesDate, s->seriesTime);
      break;
    case 38:
      text = SLformatRecordDate(s->seriesDate);
      break;
    case 39:
      text = timeText(s->seriesTime);
      break;
    case 40:
      text = s->bodyPart;
      break;
    case 41:
      text = fmtInt("%d", s->seriesNumber);
      break;
    case 42:
      // Values up to 0.01 count as not given, here and in the similar cases below, so the cell
      // stays empty instead of showing 0.0.
      if (mr && mr->repetitionTime > 0.01f) text = fmt("%.1f", mr->repetitionTime);
      break;
    case 43:
      if (mr && mr->echoTime > 0.01f) text = fmt("%.1f", mr->echoTime);
      break;
    case 44:
      if (mr && mr->echoTrainLength > 0) text = fmtInt("%d", mr->echoTrainLength);
      break;
    case 45:
      if (mr && mr->numberOfAverages > 0.01f) text = fmt("%.1f", mr->numberOfAverages);
      break;
    case 46:
      if (mr && mr->reconstructionDiameter > 0.01f) text = fmt("%.1f", mr->reconstructionDiameter);
      break;
    case 47:
      if (img) text = img->contrastAgent;
      break;
    case 48: {
      std::string m = trim(s->modality);
      // Each part starts with two blanks. Those before the first part disappear when
      // SLcolumnTextById trims the text.
      auto add = [&](int title, const std::string& v) {
        text += "  " + QnResString(title).toStdString() + ":" + v;
      };
      if (m == "MR" && mr) {
        if (mr->repetitionTime > 0.01f) add(3614, fmt("%.1f", mr->repetitionTime));
        if (mr->echoTime > 0.01f) add(3615, fmt("%.1f", mr->echoTime));
        if (mr->echoTrainLength > 0) add(3616, fmtInt("%d", mr->echoTrainLength));
        if (mr->numberOfAverages > 0.01f) add(3617, fmt("%.1f", mr->numberOfAverages));
        if (mr->reconstructionDiameter > 0.01f) add(3618, fmt("%.1f", mr->reconstructionDiameter));
      } else if (m == "CT" && mr && mr->reconstructionDiameter > 0.01f) {
        // For CT the diameter is read from the same mr block, which may be absent, and the other
        // values of that block are not shown.
        add(3618, fmt("%.1f", mr->reconstructionDiameter));
      }
      // The contrast agent is added for any modality, as long as it is not blank.
      if (img && trim(img->contrastAgent).size()) add(3610, trim(img->contrastAgent));
      break;
    }
    default:
      return false;
  }
  return true;
}

bool imageText(const _imageOB* i, int id, std::string& text) {
  switch (id) {
    case 49:
      text = "#" + fmtInt("%d", i->imageNumber);
      break;
    // Twelve bits allocated show as 16b and eight as 8b, but only for the two monochrome kinds. A
    // 512 by 512 image of 30 frames then reads "512x512 16b 30".
    case 50: {
      std::string ph = trim(i->photometric);
      text = fmtInt("%d", i->columns) + "x" + fmtInt("%d", i->rows);
      if (ph == "MONOCHROME1" || ph == "MONOCHROME2")
        text += " " + fmtInt("%d", i->bitsAllocated < 9 ? 8 : 16) + "b";
      if (i->numberOfFrames >= 1) text += " " + fmtInt("%d", i->numberOfFrames);
      break;
    }
    case 51:
      text = i->instanceUid;
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace

// Picks the text function by record type. A null record gives a visible marker and true; an id
// that does not suit the type gives false. Patients and studies return at once because their
// functions trim themselves, while the rest share the trim at the end.
bool SLcolumnTextById(const OBheader* record, int id, std::string& text) {
  text.clear();
  auto* h = record;
  if (!h) {
    text = "*** VOID ***";
    return true;
  }
  bool ok = false;
  if (h->type == OB_TYPE_PATIENT) return SLpatientColumnText(SLrecordAs<_patientOB>(record), text, id);
  if (h->type == OB_TYPE_STUDY) return SLstudyColumnText(SLrecordAs<_studyOB>(record), text, id);
  if (h->type == OB_TYPE_SERIES)
    ok = seriesText(SLrecordAs<_seriesOB>(record), id, text);
  else if (OBisImageType(h->type))
    ok = imageText(SLrecordAs<_imageOB>(record), id, text);
  else if (h->type == OB_TYPE_TEXT && !OBtextIsSR(record)) {
    auto* t = SLrecordAs<_textOB>(record);
    ok = true;
    switch (id) {
      case 52:
        text = t->description;
        break;
      case 53:
        text = t->formatName;
        break;
      case 54:
        text = dateTimeText(t->date, t->time);
        break;
      case 55:
        text = SLformatRecordDate(t->date);
        break;
      case 56:
        text = timeText(t->time);
        break;
      case 57:
        text = t->statusId;
        break;
      default:
        ok = false;
    }
  } else if (h->type == OB_TYPE_KEY_IMAGE_NOTE) {
    auto* k = SLrecordAs<_keyImageNoteOB>(record);
    ok = true;
    switch (id) {
      case 61:
        text = k->reason;
        break;
      case 62:
        text = k->description;
        break;
      case 63:
        text = SLformatRecordDate(k->observationDate);
        break;
      case 64:
        text = timeText(k->observationTime);
        break;
      case 65:
        text = dateTimeText(k->observationDate, k->observationTime);
        break;
      case 66:
        text = k->observerName;
        break;
      default:
        ok = false;
    }
  } else if (h->type == OB_TYPE_TEXT || h->type == OB_TYPE_OTHER_OBJECT) {
    if (id == 67) {
      text = h->type == OB_TYPE_TEXT ? SLrecordAs<_textOB>(record)->instanceUid
                                     : SLrecordAs<_otherObjectOB>(record)->instanceUid;
      ok = true;
    }
  }
  text = trim(text);
  return ok;
}

// Takes a position in the level's current set, not a column id. A valid position gives true even
// if the column has nothing to show for this record, so the cell is just empty.
bool SLcolumnText(const OBheader* record, int columnIndex, std::string& text) {
  text.clear();
  if (!record) {
    text = "*** VOID ***";
    return true;
  }
  int level = SLlevelOfRecord(record);
  if (level < 0) return false;
  const SLcolumnHeaderList& set = sets().tree[level];
  if (columnIndex < 0 || columnIndex >= set.count) return false;
  SLcolumnTextById(record, set.columns[size_t(columnIndex)].GetId(), text);
  return true;
}

// Joins the texts of the level's columns in set order. Empty texts keep their separators, a null
// separator joins directly, and a null record gives an empty string, not the marker of
// SLcolumnText.
std::string SLrecordDescription(const OBheader* record, const char* separator) {
  int level = SLlevelOfRecord(record);
  if (level < 0) return {};
  std::string out, t;
  for (int i = 0; i < sets().tree[level].count; ++i) {
    SLcolumnText(record, i, t);
    if (i) out += separator ? separator : "";
    out += t;
  }
  return out;
}

int SLcompareByColumn(const _patientOB* left, const _patientOB* right, const SLsortingParam& sorting) {
  auto* l = left;
  auto* r = right;
  int c = 0;
  // Birth date and age both compare by the birth date's sort key, as the displayed texts would not
  // sort by time.
  if (sorting.column == 4 || sorting.column == 6) {
    char a[16] = "", b[16] = "";
    SLdateToSortKey(l ? l->birthDate : "", a);
    SLdateToSortKey(r ? r->birthDate : "", b);
    c = std::strcmp(a, b);
  } else if (sorting.column >= 7 && sorting.column <= 9) {
    int ls[3] = {0, 0, 0}, rs[3] = {0, 0, 0};
    if (l) patientCounts(l, ls[0], ls[1], ls[2]);
    if (r) patientCounts(r, rs[0], rs[1], rs[2]);
    // Maps columns 7, 8 and 9 to studies, series and images. Comparing numbers puts 9 before 10,
    // which a text comparison would turn round.
    int k = sorting.column - 7;
    c = ls[k] < rs[k] ? -1 : ls[k] > rs[k] ? 1 : 0;
  } else {
    std::string a, b;
    SLpatientColumnText(left, a, sorting.column);
    SLpatientColumnText(right, b, sorting.column);
    // Other columns compare as shown, without regard to case. A null record has an empty text and
    // so comes first when ascending.
    c = strcasecmp(a.c_str(), b.c_str());
  }
  return sorting.direction == 2 ? -c : c;
}

// Finds the patient sort the header shows. The header must have been built from the present
// patient set, because the nth text column is taken for the nth column of that set.
SLsortingParam SLsortFromHeader(const QnUIscrolledTreeHeader* header) {
  SLloadColumnSets();
  const SLcolumnHeaderList& set = sets().tree[SLlevelPatient];
  if (!header) return set.sort;
  int text = 0;
  for (int i = 0; i < header->GetColumnCount(); ++i) {
    const QnUIscrolledTreeHeaderColumn* c = header->GetColumn(i);
    // Columns of another kind, such as icons, are passed over without being counted, which keeps
    // text in step with the set.
    if (c->type != QnUIscrolledTreeHeaderColumn::Text) continue;
    if ((c->sortState == 1 || c->sortState == 2) && text < set.count)
      return SLsortingParam{set.columns[size_t(text)].GetId(), c->sortState};
    ++text;
  }
  return set.sort;
}
