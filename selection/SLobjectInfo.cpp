/*
 * Shows and edits patient and study records in modal tabbed dialogs, and formats the dates and
 * ages they display. A sheet takes a reference on its record when constructed; DoModal then builds
 * the pages, which copy record fields into controls found again by number. OK makes the pages
 * write the controls back into the record, and the sheet passes the record to its connection
 * unless told not to. Mode, settings and the save switch must be set before DoModal, because pages
 * fix their locks while being built. An optional extra page lists raw record values when the
 * settings and environment allow it.
 */
#include "SLobjectInfo.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "OB.h"
#include "OBaccess.h"
#include "OBobjects.h"
#include "OButil.h"
#include "QnResources.h"
#include "QnUIunits.h"
#include "QnUser.h"
#include "SLconnection.h"
#include "SLconnectionList.h"
#include "SLdisplayConfig.h"
#include "SLrecords.h"
#include "SLsettings.h"

namespace {

// Stands for a missing date in both directions: makeDatePicker puts it in for an invalid QDate,
// and pickedDate turns it back into one.
const QDate kNoDate(1752, 9, 14);  // the pickers' minimum, shown as "no date"

// Record text is UTF-8 on the way in and out; a null pointer is shown as empty text.
QString display(const char* text) { return QString::fromUtf8(text ? text : ""); }
std::string storage(const QString& text) { return text.toUtf8().toStdString(); }

// The buffer starts zeroed, so a field the call leaves untouched reads as an empty string. It has
// room for 511 bytes and the terminator.
std::string getText(const void* record, int32_t id) {
  char buffer[512] = {0};
  OBrecordGetText(record, id, buffer, sizeof buffer);
  return buffer;
}

// A field that cannot be read gives 0, which callers cannot tell from a stored 0.
int32_t getInt(const void* record, int32_t id) {
  int32_t v = 0;
  OBrecordGet(record, id, &v);
  return v;
}

// Null when there is no record, no connection list yet, or no connection with the record's id;
// callers must test the result.
SLconnection* connectionOf(const void* record) {
  if (!record) return nullptr;
  SLconnectionList* list = SLconnectionList::Peek();
  return list ? list->FindById(static_cast<const OBheader*>(record)->connectionId) : nullptr;
}

// Connection kind 0 is the database. The sheets set a page's limited flag from the opposite of
// this, so it decides which fields can be edited.
bool isDatabase(const void* record) {
  return record && DBconnectionKind(static_cast<const OBheader*>(record)->connectionId) == 0;
}

// Qt shows the special text in place of the minimum date, and an empty special text would switch
// that off, hence the single space.
QDateEdit* makeDatePicker(QWidget* parent, const QDate& value) {
  auto* d = new QDateEdit(parent);
  d->setMinimumDate(kNoDate);
  d->setSpecialValueText(QStringLiteral(" "));
  d->setCalendarPopup(true);
  d->setDate(value.isValid() ? value : kNoDate);
  return d;
}

// An invalid QDate means that no date was picked; a null picker gives the same.
QDate pickedDate(const QDateEdit* d) { return d && d->date() != kNoDate ? d->date() : QDate(); }

// A null entry becomes an empty string instead of being skipped, so the positions stay those of
// the record. A null list gives an empty result whatever the count says.
std::vector<std::string> textList(char** list, int32_t count) {
  std::vector<std::string> out;
  for (int32_t i = 0; list && i < count; ++i) out.push_back(list[i] ? list[i] : "");
  return out;
}

// Works for patient records only; for another type nothing is written. The pointers borrow from
// lines, which must stay alive until the call returns. An empty list is passed as count 0 with a
// null pointer.
void setTextList(void* record, int32_t countId, int32_t listId, const std::vector<std::string>& lines) {
  std::vector<const char*> ptrs;
  for (const std::string& l : lines) ptrs.push_back(l.c_str());
  const int32_t type = static_cast<OBheader*>(record)->type;
  if (type == OB_TYPE_PATIENT) OBpatientVaSet(record, countId, int(ptrs.size()), listId, ptrs.empty() ? nullptr : ptrs.data(), 0);
}

// Lines of a text box, split at line ends; empty ones dropped.
std::vector<std::string> nonEmptyLines(const QString& text) {
  std::vector<std::string> out;
  // The pattern tries the two-character line end first, so no carriage return is left on a line.
  // "A", a blank line and "B" give two entries.
  for (const QString& l : text.split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts))
    if (!l.isEmpty()) out.push_back(storage(l));
  return out;
}

}  // namespace

// ---------------------------------------------------------------- dates and ages

std::string SLtodayText() {
  // The day, month, year order of the arguments is the one OBdateParse uses in SLparseDate.
  const QDate d = QDate::currentDate();
  char out[32] = {0};
  OBdateFormat(d.day(), d.month(), d.year(), out);
  return out;
}

// Two digits a field on the 24-hour clock: five past nine and three seconds gives "09:05:03", the
// layout the study page also writes for its time.
std::string SLnowText() {
  const QTime t = QTime::currentTime();
  char out[32];
  std::snprintf(out, sizeof out, "%02d:%02d:%02d", t.isValid() ? t.hour() : -1, t.isValid() ? t.minute() : -1,
                t.isValid() ? t.second() : -1);
  return out;
}

// Null, unparsable text and impossible dates such as 31 February all come back as an invalid
// QDate, so callers need only isValid.
QDate SLparseDate(const char* text) {
  int d = 0, m = 0, y = 0;
  if (!text || OBdateParse(text, &d, &m, &y) != 0) return {};
  return QDate(y, m, d);
}

// As with dates, one invalid value covers null, unparsable and out-of-range input such as hour 25.
QTime SLparseTime(const char* text) {
  int h = 0, m = 0, s = 0;
  if (!text || OBtimeParse(text, &h, &m, &s) != 0) return {};
  return QTime(h, m, s);
}

// The match is exact, including case. Apart from "DefaultDate", each name is itself the strftime
// pattern that SLformatDate uses.
bool SLisDateFormatName(const std::string& name) {
  static const char* const kNames[] = {"DefaultDate", "%d/%m/%Y", "%m/%d/%Y", "%Y/%m/%d", "%d.%m.%Y",
                                       "%m.%d.%Y",    "%Y.%m.%d", "%d-%m-%Y", "%m-%d-%Y", "%Y-%m-%d"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

// "DefaultDate" follows the user's locale; another name is used directly as a strftime pattern. An
// invalid date gives empty text.
QString SLformatDate(const QDate& date, const std::string& formatName) {
  if (!date.isValid()) return {};
  if (formatName == "DefaultDate") return QLocale().toString(date, QLocale::ShortFormat);
  // strftime counts years from 1900 and months from 0: 5 March 2024 becomes 124, 2, 5, and
  // "%d/%m/%Y" prints "05/03/2024". Weekday and day of the year stay 0, so only patterns made of
  // day, month and year print correctly.
  std::tm tm{};
  tm.tm_year = date.year() - 1900;
  tm.tm_mon = date.month() - 1;
  tm.tm_mday = date.day();
  char out[128] = {0};
  // strftime returns 0 when the result does not fit the buffer, whose contents are then undefined,
  // so they are not used.
  if (std::strftime(out, sizeof out, formatName.c_str(), &tm) == 0) return {};
  return QString::fromUtf8(out);
}

// Empty text when the flag is set or the date is invalid. The pages rely on the second case to
// clear a date field in the record.
std::string SLformatVariantDate(const QDate& date, bool flag) {
  if (flag || !date.isValid()) return {};
  char out[32] = {0};
  OBdateFormat(date.day(), date.month(), date.year(), out);
  return out;
}

// Gives the age in the unit that suits it: days, weeks, months or years. Empty when a date is
// missing or the birth lies after the reference date. With detail set, ages in weeks or months
// also get the remaining days.
QString SLageText(const QDate& reference, const QDate& birth, bool detail) {
  if (!reference.isValid() || !birth.isValid() || birth > reference) return {};
  const qint64 days = birth.daysTo(reference);
  // Counts completed months, starting from the difference in years. Born 20 November 2023, seen 10
  // February 2024: 12 for the year, minus 9 for the months, minus 1 because day 10 comes before
  // day 20, leaves 2.
  int months = 12 * (reference.year() - birth.year());
  const bool dayBefore = reference.day() < birth.day();
  // At this point months is a multiple of 12, so the test means that the years differ. Within one
  // year the reference month cannot be the earlier one, and nothing needs taking off.
  if (months > 3) {
    if (reference.month() < birth.month()) {
      months += reference.month() - birth.month();
      if (dayBefore) months -= 1;
    } else if (reference.month() == birth.month()) {
      if (dayBefore) months -= 1;
    }
  }
  if (reference.month() > birth.month()) months += reference.month() - birth.month() - (dayBefore ? 1 : 0);

  // Counts below 2 take the singular string, so 0 does too.
  auto unit = [](qint64 n, int one, int other) {
    return QString::asprintf("%d ", int(n)) + QnResString(n < 2 ? one : other);
  };
  QString text;
  bool withDetail = false;
  qint64 rest = 0;
  // Up to 28 days are given in days, then up to 5 completed months in weeks, 6 to 23 in months,
  // and from 24 on in whole years. An age of 82 days with 2 completed months reads as 11 weeks,
  // with 5 days left over.
  if (days <= 28) {
    text = unit(days, 3543, 3539);
  } else if (months <= 5) {
    text = unit(days / 7, 3544, 3540);
    withDetail = true;
    rest = days % 7;
  } else if (months > 23) {
    text = unit(months / 12, 3546, 3542);
  } else {
    text = unit(months, 3545, 3541);
    withDetail = true;
    rest = reference.day() - birth.day();
    // A negative remainder borrows the length of the month before the reference month, with
    // February taken as 28 days. Born 20 January 2023, seen 10 May 2024: 15 months, and 10 - 20 +
    // 30 (April) = 20 days.
    if (rest < 0) {
      const int m = reference.month();
      rest += m == 3 ? 28 : (m == 5 || m == 7 || m == 10 || m == 12) ? 30 : 31;
    }
  }
  // Ages in days and in years have no remainder to add, so detail changes nothing for them.
  if (detail && withDetail)
    text += QString::asprintf(" %d ", int(rest)) + QnResString(rest < 2 ? 3543 : 3539);
  return text;
}

// Asks for no detail, so the label on the patient page shows a single unit.
QString SLageFromNow(const QDate& birth) { return SLageText(QDate::currentDate(), birth, false); }

// ---------------------------------------------------------------- the access check

bool SLcanShowDiagnostics(const SLsettings& settings) {
  // Decides whether the sheets get the diagnostic page. Either the environment variable matches
  // one of the two settings, or a recently read file named by the word lies in the current folder.
  // A variable that is set but does not match still leaves the file check to run.
  const std::string& word = settings.diagnosticWord;
  const std::string& code = settings.diagnosticCode;
  // The code counts only when it is exactly four ASCII digits: "0420" can match, "42" cannot.
  auto fourDigits = [](const std::string& s) {
    return s.size() == 4 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (const char* env = std::getenv("ZV_DISPLAY_INFO_LEVEL")) {
    if (env == word) return true;
    if (fourDigits(code) && env == code) return true;
  }
  // A marker file in the current folder opens the page for a day after it was last read.
  if (word.find('/') != std::string::npos) return false;
  // The word is used as a file name relative to the current folder; a word containing a slash was
  // turned down above, so it cannot name another folder.
  struct stat st {};
  if (::stat(word.c_str(), &st) != 0) return false;
  const time_t now = std::time(nullptr);
  // 86400 seconds are one day: a file last read 23 hours ago (82800) passes, one read 25 hours ago
  // (90000) does not.
  return now - st.st_atime < 86400;
}

// ---------------------------------------------------------------- pages

QWidget* CSLobjectInfoPage::Control(int id) const { return findChild<QWidget*>(QStringLiteral("c%1").arg(id)); }

// Text boxes become read-only rather than disabled, so their text can still be selected and
// copied. Other controls have no such state and are disabled. An id without a control is ignored.
void CSLobjectInfoPage::SetReadOnly(int id) {
  QWidget* w = Control(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(true);
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setReadOnly(true);
  else if (w) w->setEnabled(false);
}

// Does nothing for an id the page does not have.
void CSLobjectInfoPage::Disable(int id) {
  if (QWidget* w = Control(id)) w->setEnabled(false);
}

// Without a display configuration the control keeps the font it has.
void CSLobjectInfoPage::SetFieldFont(int id) {
  QWidget* w = Control(id);
  SLdisplayConfig* cfg = SLdisplayConfig::Peek();
  if (w && cfg) w->setFont(cfg->Font());
}

// The object name is what Control searches for, so a control must be tagged before it can be
// locked, given a font or saved by number. The search includes nested widgets, so the ids must be
// unique within a page.
static void tag(QWidget* w, int id) {
  w->setObjectName(QStringLiteral("c%1").arg(id));
  w->setProperty("qnCtrlId", id);
}

// A limit of 0 leaves Qt's own maximum. The limit is set before the text, so a longer value is cut
// as it goes in. The change signal is connected last, so filling the box does not mark the page
// modified.
QLineEdit* CSLobjectInfoPage::AddText(int id, const QString& label, int limit, const QString& value) {
  auto* e = new QLineEdit(this);
  tag(e, id);
  if (limit > 0) e->setMaxLength(limit);
  e->setText(value);
  QObject::connect(e, &QLineEdit::textChanged, this, [this] { MarkModified(); });
  form_->addRow(label, e);
  return e;
}

// Builds the form from the record and then locks fields by mode. The sheet must have set editable
// and limited first, as they are read only here and when saving. The busy flag covers the filling,
// and the sheet refuses to save while a page is busy.
void CSLpatientIdentification::InitPage() {
  busy = true;
  form_ = new QFormLayout(this);
  _patientOB* p = patient_;
  AddText(3082, QnResString(303701), 64, display(getText(p, 0xA001).c_str()));
  AddText(3091, QnResString(303702), 64, display(getText(p, 0xA002).c_str()));
  AddText(3092, QnResString(303703), 64, display(getText(p, 0xA003).c_str()));
  AddText(3093, QnResString(303704), 64, display(getText(p, 0xA006).c_str()));
  AddText(3094, QnResString(303705), 64, display(getText(p, 0xA004).c_str()));
  AddText(3095, QnResString(303706), 64, display(getText(p, 0xA005).c_str()));
  AddText(3096, QnResString(303707), 64, display(getText(p, 0xA000).c_str()));
  AddText(3097, QnResString(303708), 32, QString::fromLatin1(getText(p, 0xA00A).c_str()));
  birth_ = makeDatePicker(this, SLparseDate(getText(p, 0xA007).c_str()));
  tag(birth_, 3100);
  form_->addRow(QnResString(303709), birth_);
  auto* sexRow = new QWidget(this);
  auto* sexLayout = new QHBoxLayout(sexRow);
  sexLayout->setContentsMargins(0, 0, 0, 0);
  male_ = new QRadioButton(QnResString(303710), sexRow);
  female_ = new QRadioButton(QnResString(303711), sexRow);
  // Qt's automatic exclusion would not let the user clear a checked button. With it off, both can
  // be clear, which stands for a sex other than M or F, and the click handlers below keep both
  // from being on.
  male_->setAutoExclusive(false);
  female_->setAutoExclusive(false);
  tag(male_, 3102);
  tag(female_, 3103);
  const std::string sex = getText(p, 0xA009);
  male_->setChecked(sex == "M");
  female_->setChecked(sex == "F");
  QObject::connect(male_, &QRadioButton::clicked, this, [this](bool on) {
    if (on) female_->setChecked(false);
    MarkModified();
  });
  QObject::connect(female_, &QRadioButton::clicked, this, [this](bool on) {
    if (on) male_->setChecked(false);
    MarkModified();
  });
  sexLayout->addWidget(male_);
  sexLayout->addWidget(female_);
  form_->addRow(QnResString(303712), sexRow);
  AddText(3105, QnResString(303713), 96, display(getText(p, 0xA00C).c_str()));
  AddText(3107, QnResString(303714), 64, display(getText(p, 0xA00D).c_str()));
  auto* rec = p;
  // The page has boxes for the first two numbers; a missing one gives an empty box.
  const std::vector<std::string> phones = textList(rec->telephones, rec->telephoneCount);
  AddText(3109, QnResString(303715), 16, display(phones.size() > 0 ? phones[0].c_str() : ""));
  AddText(3111, QnResString(303716), 16, display(phones.size() > 1 ? phones[1].c_str() : ""));
  AddText(3555, QnResString(303717), 256, display(getText(p, 0xA028).c_str()));
  ageTemplate_ = QnResString(303718);
  age_ = new QLabel(this);
  tag(age_, 3334);
  age_->setText(ageTemplate_ + SLageFromNow(pickedDate(birth_)));
  form_->addRow(QString(), age_);
  // Connected after the picker has its value, so loading the record does not count as a change of
  // birth date.
  QObject::connect(birth_, &QDateEdit::dateChanged, this, [this] { OnBirthDateChanged(); });

  // Three degrees of locking: a view-only page locks every field, a limited one locks 3093, 3097
  // and the contact fields further down, and a full one locks nothing. Names, birth date and sex
  // therefore stay editable on a limited page, except for 3093.
  if (!editable) {
    for (int id : {3082, 3091, 3092, 3093, 3094, 3095, 3096, 3097, 3555}) SetReadOnly(id);
    for (int id : {3100, 3102, 3103}) Disable(id);
  } else if (limited) {
    for (int id : {3093, 3097}) SetReadOnly(id);
  }
  if (!editable || limited)
    for (int id : {3105, 3107, 3109, 3111}) SetReadOnly(id);
  for (int id : {3082, 3091, 3097, 3093, 3092, 3105, 3107, 3555}) SetFieldFont(id);
  busy = false;
}

// Keeps the age label in step with the picker. With no date picked, only the label's fixed text
// remains.
void CSLpatientIdentification::OnBirthDateChanged() {
  MarkModified();
  const QDate d = pickedDate(birth_);
  age_->setText(ageTemplate_ + (d.isValid() ? SLageFromNow(d) : QString()));
}

// Empty until InitPage has created the label.
QString CSLpatientIdentification::AgeLabelText() const { return age_ ? age_->text() : QString(); }

// Copies the controls into the record only; sending it to the connection is the sheet's work.
// InitPage must have run, because the controls are looked up by number and used without a null
// test.
void CSLpatientIdentification::SaveToRecord() {
  if (!editable) return;
  busy = true;
  _patientOB* p = patient_;
  auto text = [this](int id) { return static_cast<QLineEdit*>(Control(id))->text(); };
  const std::pair<int, int32_t> texts[] = {{3082, 0xA001}, {3091, 0xA002}, {3092, 0xA003}, {3093, 0xA006}, {3094, 0xA004},
                                           {3095, 0xA005}, {3096, 0xA000}, {3105, 0xA00C}, {3107, 0xA00D}, {3555, 0xA028}};
  for (const auto& [id, field] : texts) OBrecordSetText(p, field, storage(text(id)).c_str());
  // This field is Latin-1 when read in InitPage, so it is written as Latin-1 and kept out of the
  // UTF-8 table above.
  OBrecordSetText(p, 0xA00A, text(3097).toLatin1().constData());
  const QDate birth = pickedDate(birth_);
  // No picked date writes empty text, which clears the stored birth date.
  OBrecordSetText(p, 0xA007, SLformatVariantDate(birth, false).c_str());
  // Exactly one checked button gives M or F; neither or both gives "O". A record loaded with both
  // buttons clear is therefore saved as "O".
  const char* sex = male_->isChecked() && !female_->isChecked() ? "M" : female_->isChecked() && !male_->isChecked() ? "F" : "O";
  OBrecordSetText(p, 0xA009, sex);
  // Two entries are written even when one is empty, so a number typed only in the second box comes
  // back in the second box.
  setTextList(p, 0xA01B, 0xA01C, {storage(text(3109)), storage(text(3111))});
  busy = false;
}

// The sheet adds this page for database records only. Lists are shown one entry to a line.
void CSLpatientMedical::InitPage() {
  busy = true;
  form_ = new QFormLayout(this);
  auto* rec = patient_;
  auto box = [this](int id, const QString& label, const std::vector<std::string>& lines) {
    auto* e = new QPlainTextEdit(this);
    tag(e, id);
    QStringList l;
    for (const std::string& s : lines) l << display(s.c_str());
    // The text is set before the signal is connected, so loading does not mark the page modified.
    // SaveToRecord splits the box again at the line ends.
    e->setPlainText(l.join(QStringLiteral("\r\n")));
    QObject::connect(e, &QPlainTextEdit::textChanged, this, [this] { MarkModified(); });
    form_->addRow(label, e);
    return e;
  };
  allergies_ = box(3113, QnResString(303801), textList(rec->allergies, rec->allergyCount));
  AddText(3117, QnResString(303802), 64, display(getText(rec, 0xA018).c_str()));
  AddText(3115, QnResString(303803), 64, display(getText(rec, 0xA017).c_str()));
  alerts_ = box(3119, QnResString(303804), textList(rec->medicalAlerts, rec->medicalAlertCount));
  if (!editable || limited)
    for (int id : {3113, 3115, 3117, 3119}) SetReadOnly(id);
  busy = false;
}

// Blank lines are dropped from both lists, so an emptied box stores a list of no entries.
void CSLpatientMedical::SaveToRecord() {
  if (!editable) return;
  busy = true;
  OBrecordSetText(patient_, 0xA018, storage(static_cast<QLineEdit*>(Control(3117))->text()).c_str());
  OBrecordSetText(patient_, 0xA017, storage(static_cast<QLineEdit*>(Control(3115))->text()).c_str());
  setTextList(patient_, 0xA023, 0xA024, nonEmptyLines(allergies_->toPlainText()));
  setTextList(patient_, 0xA021, 0xA022, nonEmptyLines(alerts_->toPlainText()));
  busy = false;
}

// The order is that of the entries in the status box. The record stores the word and not its
// position; a new word also needs the array size and the loop count in InitPage raised.
const char* const CSLstudyIdentification::kStatusWords[11] = {"CREATED",   "SCHEDULED", "ARRIVED",  "CANCELLED",
                                                              "STARTED",   "COMPLETED", "VERIFIED", "REJECTED",
                                                              "READ",      "REPORTED",  "CLOSED"};

// Fills the study's own fields, read-only boxes for its patient, and the weight and height rows,
// then locks by mode as the patient page does. The unit handlers are connected after both rows
// exist.
void CSLstudyIdentification::InitPage() {
  busy = true;
  form_ = new QFormLayout(this);
  _studyOB* s = study_;
  AddText(3130, QnResString(303901), 64, display(getText(s, 0xA827).c_str()));
  AddText(3129, QnResString(303902), 16, display(getText(s, 0xA803).c_str()));
  AddText(3136, QnResString(303903), 66, display(getText(s, 0xA830).c_str()));
  date_ = makeDatePicker(this, SLparseDate(getText(s, 0xA801).c_str()));
  tag(date_, 3131);
  form_->addRow(QnResString(303904), date_);
  time_ = new QTimeEdit(this);
  tag(time_, 3132);
  time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  // A time picker cannot be blank, so a missing or unreadable time is shown as midnight.
  const QTime t = SLparseTime(getText(s, 0xA802).c_str());
  time_->setTime(t.isValid() ? t : QTime(0, 0));
  form_->addRow(QnResString(303905), time_);
  QObject::connect(date_, &QDateEdit::dateChanged, this, [this] { MarkModified(); });
  QObject::connect(time_, &QTimeEdit::timeChanged, this, [this] { MarkModified(); });
  AddText(3138, QnResString(303906), 64, display(getText(s, 0xA810).c_str()));
  AddText(3143, QnResString(303907), 64, display(getText(s, 0xA811).c_str()));
  status_ = new QComboBox(this);
  tag(status_, 3294);
  const std::string status = getText(s, 0xA823);
  // A status that matches none of the words leaves the first entry selected. Each word is also
  // stored as item data, which is what SaveToRecord reads.
  int selected = 0;
  for (int i = 0; i < 11; ++i) {
    status_->addItem(QString::fromLatin1(kStatusWords[i]), QString::fromLatin1(kStatusWords[i]));
    if (status == kStatusWords[i]) selected = i;
  }
  status_->setCurrentIndex(selected);
  QObject::connect(status_, &QComboBox::currentIndexChanged, this, [this] { MarkModified(); });
  form_->addRow(QnResString(303908), status_);
  // A study without a patient gives three empty boxes. These boxes only display; the patient's own
  // sheet edits the values.
  auto* pat = s->patient;
  AddText(3150, QnResString(303701), 0, display(pat ? pat->familyName : ""));
  AddText(3144, QnResString(303702), 0, display(pat ? pat->firstName : ""));
  AddText(3148, QnResString(303707), 0, display(pat ? pat->patientId : ""));
  for (int id : {3150, 3144, 3148}) SetReadOnly(id);

  // Weight (whole grams) and height (whole centimetres) in the user's units.
  weightUnitShown_ = getWeightUnit();
  heightUnitShown_ = getHeightUnit();
  // Builds one number box with its unit list. A unit's number is its position in the list, so the
  // name ids must follow the order of the unit constants. The list is handed back through box, so
  // its signal can be connected later.
  auto unitRow = [this](int editId, int boxId, const QString& label, const int* nameIds, int unit, const std::string& value,
                        QComboBox** box) {
    auto* row = new QWidget(this);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    auto* e = new QLineEdit(row);
    tag(e, editId);
    e->setText(QString::fromStdString(value));
    QObject::connect(e, &QLineEdit::textChanged, this, [this] { MarkModified(); });
    *box = new QComboBox(row);
    tag(*box, boxId);
    for (int i = 0; i < kUnitCount; ++i) (*box)->addItem(QnResString(nameIds[i]));
    (*box)->setCurrentIndex(unit);
    l->addWidget(e);
    l->addWidget(*box);
    form_->addRow(label, row);
  };
  const int32_t grams = getInt(s, 0xA834), cm = getInt(s, 0x1000);
  unitRow(3124, 3503, QnResString(303909), kWeightUnitNameIds, weightUnitShown_,
          formatWeight(weightUnitShown_, convertWeight(WEIGHT_G, weightUnitShown_, grams)), &weightUnit_);
  unitRow(3122, 3505, QnResString(303910), kHeightUnitNameIds, heightUnitShown_,
          formatHeight(heightUnitShown_, convertHeight(HEIGHT_CM, heightUnitShown_, cm)), &heightUnit_);
  // Connected only now: the handlers convert the number on show and store the user's unit, which
  // the initial selection must not do.
  QObject::connect(weightUnit_, &QComboBox::currentIndexChanged, this, [this](int u) { OnWeightUnitChanged(u); });
  QObject::connect(heightUnit_, &QComboBox::currentIndexChanged, this, [this](int u) { OnHeightUnitChanged(u); });

  auto* patientButton = new QPushButton(QnResString(303911), this);
  tag(patientButton, 3319);
  QObject::connect(patientButton, &QPushButton::clicked, this, [this] { OnPatientButton(); });
  form_->addRow(QString(), patientButton);

  if (!editable) {
    for (int id : {3130, 3129, 3136}) SetReadOnly(id);
    for (int id : {3131, 3132}) Disable(id);
  }
  // The status is shown in each mode but cannot be changed by the user here.
  Disable(3294);
  if (!editable || limited) {
    for (int id : {3138, 3143, 3122, 3124}) SetReadOnly(id);
    for (int id : {3505, 3503}) Disable(id);
  }
  for (int id : {3130, 3138, 3143, 3150, 3144}) SetFieldFont(id);
  busy = false;
}

// Text that neither locale can read counts as 0. With a decimal comma in the user's locale, "72,5"
// fails the first attempt and the second gives 72.5. "1.234" succeeds at once and means a little
// over one, even where the point groups thousands.
static double typedNumber(const QLineEdit* e) {
  // Typed in the C locale (a point before the decimals) or the user's.
  bool ok = false;
  double v = e->text().trimmed().toDouble(&ok);
  if (!ok) v = QLocale().toDouble(e->text().trimmed(), &ok);
  return ok ? v : 0.0;
}

// The number in the box is in weightUnitShown_, so it must be converted before that member takes
// the new unit. The conversion starts from the displayed text, not from the record, so an unsaved
// entry is kept. The choice is also stored as the user's unit.
void CSLstudyIdentification::OnWeightUnitChanged(int unit) {
  auto* e = static_cast<QLineEdit*>(Control(3124));
  const double v = convertWeight(weightUnitShown_, unit, typedNumber(e));
  weightUnitShown_ = unit;
  setWeightUnit(unit);
  // The text is rewritten by the program, not typed, so busy is set around it and then put back to
  // its earlier value.
  const bool was = busy;
  busy = true;
  e->setText(QString::fromStdString(formatWeight(unit, v)));
  busy = was;
}

// Same order as for the weight: convert from the old unit, then remember the new one, then rewrite
// the text with busy set.
void CSLstudyIdentification::OnHeightUnitChanged(int unit) {
  auto* e = static_cast<QLineEdit*>(Control(3122));
  const double v = convertHeight(heightUnitShown_, unit, typedNumber(e));
  heightUnitShown_ = unit;
  setHeightUnit(unit);
  const bool was = busy;
  busy = true;
  e->setText(QString::fromStdString(formatHeight(unit, v)));
  busy = was;
}

// Writes each field back into the study, including the status. Like the patient page, it does
// nothing when the page is view-only and needs InitPage to have run.
void CSLstudyIdentification::SaveToRecord() {
  if (!editable) return;
  busy = true;
  _studyOB* s = study_;
  auto text = [this](int id) { return static_cast<QLineEdit*>(Control(id))->text(); };
  const std::pair<int, int32_t> texts[] = {{3130, 0xA827}, {3129, 0xA803}, {3136, 0xA830}, {3138, 0xA810}, {3143, 0xA811}};
  for (const auto& [id, field] : texts) OBrecordSetText(s, field, storage(text(id)).c_str());
  OBrecordSetText(s, 0xA801, SLformatVariantDate(pickedDate(date_), false).c_str());
  const QTime t = time_->time();
  OBrecordSetText(s, 0xA802, t.isValid() ? QString::asprintf("%02d:%02d:%02d", t.hour(), t.minute(), t.second()).toLatin1().constData()
                                         : "00:00:00");
  OBrecordSetText(s, 0xA823, status_->currentData().toString().toLatin1().constData());
  // Whole grams and centimetres, truncated.
  const double grams = convertWeight(weightUnitShown_, WEIGHT_G, typedNumber(static_cast<QLineEdit*>(Control(3124))));
  const double cm = convertHeight(heightUnitShown_, HEIGHT_CM, typedNumber(static_cast<QLineEdit*>(Control(3122))));
  // The tiny addition, away from zero, makes up for rounding in the unit conversion:
  // 69999.9999999999 is stored as 70000 and not cut to 69999, while 69999.9 still becomes 69999.
  OBrecordSetInt(s, 0xA834, int32_t(grams + 1e-9 * (grams >= 0 ? 1 : -1)));
  OBrecordSetInt(s, 0x1000, int32_t(cm + 1e-9 * (cm >= 0 ? 1 : -1)));
  busy = false;
}

// Opens the patient's sheet on the same record the study points to. It becomes editable only when
// the connection can update patients and this study's own sheet is not in view mode.
void CSLstudyIdentification::OnPatientButton() {
  auto* st = study_;
  if (!st->patient) return;
  CSLpatientInfo sheet(st->patient, false, 0, 0, this);
  SLconnection* c = connectionOf(st);
  const int mode = sheet.GetMode();
  (void)mode;
  if (c && c->CanUpdate(OB_TYPE_PATIENT) && this->sheet && this->sheet->GetMode() != CSLobjectInfo::ModeView)
    sheet.SetMode(CSLobjectInfo::ModeUpdate);
  // OK in the nested sheet changes the shared patient record but sends nothing to the connection.
  sheet.SetSaveToConnection(0);
  if (sheet.DoModal() == IDOK) {
    // The boxes hold copies of the patient's values, so they are read again from the record the
    // nested sheet has just written.
    static_cast<QLineEdit*>(Control(3150))->setText(display(st->patient->familyName));
    static_cast<QLineEdit*>(Control(3144))->setText(display(st->patient->firstName));
    static_cast<QLineEdit*>(Control(3148))->setText(display(st->patient->patientId));
  }
}

// ---------------------------------------------------------------- the diagnostic page

namespace {

using DumpRowList = std::vector<std::pair<QString, QString>>;

// The rows that come first for each dumped record type. The names are fixed labels: "release"
// prints the header's reserved member and "nbPointer" its reference count.
void commonHeader(DumpRowList& rows, const OBheader* h, bool withObjectId) {
  rows.emplace_back(QStringLiteral("objectType"), QString::asprintf("%d", h->type));
  rows.emplace_back(QStringLiteral("connexion"), QString::asprintf("%d", int(h->connectionId)));
  rows.emplace_back(QStringLiteral("release"), QString::asprintf("%d", int(h->reserved)));
  rows.emplace_back(QStringLiteral("nbPointer"), QString::asprintf("%d", h->refCount));
  const OBkey& k = h->key;
  if (withObjectId) rows.emplace_back(QStringLiteral("objectID"), QString::asprintf("%d", int(k.counter)));
  rows.emplace_back(QStringLiteral("SystemID"), QString::fromLatin1(k.systemId));
  rows.emplace_back(QStringLiteral("CreationDate"), QString::fromLatin1(k.creationDate));
}

// A row per name: a field id fills the value; 0 names a value this kind of record does not keep.
struct DumpField {
  // The row's label, shown as it stands.
  const char* name;
  int32_t id;
};

// Reads each field by the type registered for it in this kind of record. An id of 0, or one
// unknown for the record type, still gives a row with an empty value, so a record type has the
// same rows each time.
void fieldRows(DumpRowList& rows, const void* record, const DumpField* fields, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    QString value;
    if (fields[i].id != 0) {
      const OBfieldInfo* f = OBfieldFind(static_cast<const OBheader*>(record)->type, fields[i].id);
      if (f && f->type == OBvalueType::Text) {
        value = display(getText(record, fields[i].id).c_str());
      } else if (f && (f->type == OBvalueType::Int || f->type == OBvalueType::View)) {
        value = QString::asprintf("%d", getInt(record, fields[i].id));
      } else if (f && f->type == OBvalueType::Float) {
        float v = 0;
        OBrecordGet(record, fields[i].id, &v);
        value = QString::asprintf("%f", double(v));
      }
    }
    rows.emplace_back(QString::fromLatin1(fields[i].name), value);
  }
}

// Table order is row order. The list stops at the telephone count because DumpRows puts the
// numbers themselves between this table and kPatientTail.
const DumpField kPatientFields[] = {
    {"Patient", 0}, {"StationID", 0}, {"PatientName", 0xA001}, {"PatientID", 0xA000}, {"PatientBirthdate", 0xA007},
    {"PatientSex", 0xA009}, {"PatientMaidenName", 0xA006}, {"PatientSize", 0}, {"PatientWeight", 0},
    {"PatientAdress", 0xA00C}, {"InsurancePlanID", 0xA00A}, {"ModificationDate", 0}, {"TableVersion", 0},
    {"Orphan", 0}, {"DicomInstanceUID", 0}, {"PatientNameKey", 0}, {"PatientIDKey", 0}, {"PatientMaidenNameKey", 0},
    {"PatientNameSound", 0}, {"PatientFirstName", 0xA002}, {"PatientMiddleName", 0xA003},
    {"PatientPrefixName", 0xA004}, {"PatientSuffixName", 0xA005}, {"PatientBirthTime", 0xA008},
    {"CountryOfResidence", 0xA00D}, {"RegionOfResidence", 0xA00E}, {"PatientMotherBirthName", 0},
    {"IssuerOfPatientID", 0}, {"MedicalRecordLocator", 0}, {"MilitaryRank", 0}, {"BranchOfService", 0},
    {"SmokingStatus", 0}, {"PregnancyStatus", 0}, {"LastMenstrualDate", 0}, {"SpecialNeeds", 0xA017},
    {"PatientState", 0xA018}, {"NbPatientTelephoneNumbers", 0xA01B}};
// The rows after the telephone numbers.
const DumpField kPatientTail[] = {{"NbPatientOtherNames", 0}, {"PatientOtherName[0]", 0}, {"PatientOtherName[1]", 0},
                                  {"PatientOtherName[2]", 0}, {"PatientOtherName[3]", 0}, {"NbPatientOtherIDs", 0},
                                  {"PatientOtherID[0]", 0},   {"PatientOtherID[1]", 0},   {"PatientOtherID[2]", 0},
                                  {"PatientOtherID[3]", 0},   {"NbMedicalAlerts", 0xA021}, {"NbContrastAllergies", 0xA023},
                                  {"PatientPermanentID", 0},  {"PatientComment", 0xA028}};

// Weight and size come from 0xA835 and 0xA836 here, not from 0xA834 and 0x1000, the whole-number
// fields the study page edits.
const DumpField kStudyFields[] = {
    {"Study", 0}, {"StationID", 0}, {"PatientSystemID", 0}, {"PatientCreationDate", 0}, {"Patient", 0},
    {"VisitSystemID", 0}, {"VisitCreationDate", 0}, {"Visit", 0}, {"StudyInstanceUID", 0xA800},
    {"StudyDate", 0xA801}, {"StudyTime", 0xA802}, {"StudyID", 0xA803}, {"ReadDate", 0xA805}, {"ReadTime", 0xA806},
    {"Occupation", 0xA807}, {"OtherStudyNumber", 0xA809}, {"ReasonForStudy", 0xA80F},
    {"RequestingPhysician", 0xA810}, {"RequestingService", 0xA811}, {"RequestedProcedureDescription", 0xA812},
    {"RequestedContrastAgent", 0xA813}, {"ReferringPhysician", 0xA822}, {"StudyStatus", 0xA823},
    {"ProcedureDescription", 0xA827}, {"DepartmentName", 0xA828}, {"PerformingPhysician", 0xA829},
    {"PhysicianReading", 0xA82A}, {"OperatorID", 0xA82B}, {"AccessionNumber", 0xA830}, {"PatientWeight", 0xA835},
    {"PatientSize", 0xA836}, {"StudyArrivalTime", 0xA842}, {"StudyCompletionTime", 0xA843},
    {"StudyVerifiedTime", 0xA844}, {"StudyComment", 0}};

}  // namespace

// Patients and studies get the header and their field tables, the other listed types the header
// alone. A null record or an unlisted type gives no rows.
std::vector<std::pair<QString, QString>> CSLsecret::DumpRows(const OBheader* record) {
  DumpRowList rows;
  if (!record) return rows;
  const auto* h = static_cast<const OBheader*>(record);
  switch (h->type) {
    case OB_TYPE_PATIENT: {
      commonHeader(rows, h, false);
      fieldRows(rows, record, kPatientFields, std::size(kPatientFields));
      const auto* p = SLrecordAs<_patientOB>(record);
      // Six rows appear whatever the count: a patient with two numbers has values in [0] and [1]
      // and blanks in [2] to [5].
      for (int i = 0; i < 6; ++i)
        rows.emplace_back(QStringLiteral("PatientTelephoneNumber[%1]").arg(i),
                          p->telephones && i < p->telephoneCount && p->telephones[i] ? display(p->telephones[i]) : QString());
      fieldRows(rows, record, kPatientTail, std::size(kPatientTail));
      break;
    }
    case OB_TYPE_STUDY:
      commonHeader(rows, h, false);
      fieldRows(rows, record, kStudyFields, std::size(kStudyFields));
      break;
    case OB_TYPE_SERIES:
    case OB_TYPE_TEXT:
    case OB_TYPE_IMAGE:
    case OB_TYPE_OTHER_OBJECT:
    case OB_TYPE_KEY_IMAGE_NOTE:
      commonHeader(rows, h, true);
      break;
    default: break;
  }
  return rows;
}

// The record must be set before this runs; without one the list keeps its headings and stays
// empty.
void CSLsecret::InitPage() {
  auto* layout = new QVBoxLayout(this);
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("c%1").arg(IDC_LIST));
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({QnResString(3102), QnResString(3103)});
  list_->setColumnWidth(0, 150);
  list_->setColumnWidth(1, 200);
  layout->addWidget(list_);
  if (!record_) return;
  rows_ = DumpRows(record_);
  for (const auto& [name, value] : rows_) list_->addTopLevelItem(new QTreeWidgetItem({name, value}));
  list_->resizeColumnToContents(0);
  list_->resizeColumnToContents(1);
}

// ---------------------------------------------------------------- sheets

CSLobjectInfo::CSLobjectInfo(QWidget* parent) : QDialog(parent) {
  // Only the frame is built here. Pages and button texts wait for Prepare, because a base
  // constructor cannot reach the page-building methods of the derived sheets.
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_);
  buttonRow_ = new QWidget(this);
  auto* row = new QHBoxLayout(buttonRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  ok_ = new QPushButton(buttonRow_);
  ok_->setProperty("qnCtrlId", IDOK);
  cancel_ = new QPushButton(buttonRow_);
  cancel_->setProperty("qnCtrlId", IDCANCEL);
  row->addWidget(ok_);
  row->addWidget(cancel_);
  layout->addWidget(buttonRow_);
  QObject::connect(ok_, &QPushButton::clicked, this, [this] { PressOK(); });
  QObject::connect(cancel_, &QPushButton::clicked, this, [this] { PressCancel(); });
  // Created whether or not it will be shown; it gets a Qt parent only when AddDiagnosticPage puts
  // it in a tab.
  secret_ = new CSLsecret();
}

CSLobjectInfo::~CSLobjectInfo() {
  // The pages are members of the sheets: they leave the tab widget before they go.
  while (tabs_ && tabs_->count() > 0) {
    QWidget* w = tabs_->widget(0);
    tabs_->removeTab(0);
    if (w != secret_) w->setParent(nullptr);
  }
  // The page may never have been added to a tab, so the sheet deletes it itself. If it was added,
  // its destructor takes it out of its Qt parent, which then does not delete it again.
  delete secret_;
}

// Stores the pointer without taking a reference; each derived Init does that for itself. It must
// precede BuildTitle, which finds the connection through this record.
void CSLobjectInfo::SetContext(OBheader* record, int a, int b) {
  context_ = record;
  contextA_ = a;
  contextB_ = b;
}

// The title carries the connection's display name. Without a connection the name is empty. For
// "{DicomDir Temp}" the last three characters are cut from the title made with an empty name,
// unless it has three or fewer.
QString CSLobjectInfo::BuildTitle(int stringId) const {
  QString title = QnResFormat(stringId, "");
  if (SLconnection* c = connectionOf(context_)) {
    const std::string name = c->GetDisplayName();
    if (name == "{DicomDir Temp}") {
      if (title.size() > 3) title.chop(3);
    } else {
      title = QnResFormat(stringId, name.c_str());
    }
  }
  return title;
}

// Uses the settings the sheet holds at that moment, so UseSettings has to be called before the
// pages are built.
bool CSLobjectInfo::CanShowDiagnostics() { return SLcanShowDiagnostics(settings_.Values()); }

// The sheet and the editable flag are set first because InitPage locks controls by them. The
// modified flag is cleared afterwards, so filling the page never counts as an edit. Pages in
// pages_ are the ones asked to save.
void CSLobjectInfo::AddPage(CSLobjectInfoPage* page, const QString& title) {
  page->sheet = this;
  page->editable = mode_ != ModeView;
  page->InitPage();
  page->modified = false;
  tabs_->addTab(page, title);
  pages_.push_back(page);
}

// Does not go through AddPage: the page stays out of pages_, so it takes no part in saving or in
// the modified and busy checks.
void CSLobjectInfo::AddDiagnosticPage(OBheader* record) {
  if (!CanShowDiagnostics()) return;
  secret_->SetRecord(record);
  secret_->InitPage();
  tabs_->addTab(secret_, QnResString(304001));
  secretShown_ = true;
}

// Builds the pages once; later calls return at once, so a mode set after the first success no
// longer changes the locks. It fails when the sheet has no record, because Init then left its
// pointer null.
bool CSLobjectInfo::Prepare() {
  if (prepared_) return true;
  if (!BuildPages() || tabs_->count() == 0) return false;
  cancel_->setText(QnResString(3538));
  ok_->setText(QnResString(3537));
  ok_->setVisible(mode_ != ModeView);
  // Runs after OK's visibility is settled, since extra buttons are placed relative to OK or
  // Cancel.
  AfterButtons();
  prepared_ = true;
  return true;
}

// The button goes to the left of OK, or of Cancel in view mode, where OK is hidden. The mode is
// tested as well because isVisible is false for each button until the dialog is on screen.
QPushButton* CSLobjectInfo::AddButtonLeft(int id, const QString& text) {
  auto* b = new QPushButton(text, buttonRow_);
  b->setProperty("qnCtrlId", id);
  b->setMinimumWidth(b->fontMetrics().horizontalAdvance(text) + 8);
  auto* row = static_cast<QHBoxLayout*>(buttonRow_->layout());
  row->insertWidget(row->indexOf(ok_->isVisible() || mode_ != ModeView ? ok_ : cancel_), b);
  return b;
}

// A sheet that cannot be prepared is not shown and counts as cancelled. The answer comes from
// result_, not from exec, and anything other than IDOK is reported as IDCANCEL.
int CSLobjectInfo::DoModal() {
  if (!Prepare()) return IDCANCEL;
  exec();
  return result_ == IDOK ? IDOK : IDCANCEL;
}

// True as soon as one page has been changed since AddPage cleared its flag.
bool CSLobjectInfo::AnyPageModified() const {
  for (auto* p : pages_)
    if (p->modified) return true;
  return false;
}

// True while one of the pages is filling its controls or writing its record.
bool CSLobjectInfo::AnyPageBusy() const {
  for (auto* p : pages_)
    if (p->busy) return true;
  return false;
}

// A result of 0 keeps the sheet open, so the user can try again or cancel. Any other result closes
// it with IDOK, even if nothing had to be saved.
void CSLobjectInfo::PressOK() {
  if (mode_ == ModeView) return;  // OK is hidden in view mode
  const int r = ConfirmAndSave();
  SetSaveResult(r);
  if (r != 0) {
    result_ = IDOK;
    done(QDialog::Accepted);
  }
}

// Entries in the controls are simply dropped: pages write to the record only from Save.
void CSLobjectInfo::PressCancel() {
  OnCancelled();
  result_ = IDCANCEL;
  done(QDialog::Rejected);
}

// ---- patient sheet

CSLpatientInfo::CSLpatientInfo(_patientOB* patient, bool newRecord, int a, int b, QWidget* parent)
    : CSLobjectInfo(parent), identification_(patient), medical_(patient) {
  // The result is not needed here: after a failure patient_ stays null, and Prepare then refuses
  // to show the sheet.
  Init(SLheader(patient), newRecord, a, b);
}

CSLpatientInfo::~CSLpatientInfo() {
  // Gives back the reference taken in Init; there is none when the sheet was made without a
  // patient.
  if (patient_) OBobjectFree(patient_);
}

// Sets the title, takes a reference on the record and, for a new patient, fills in a missing
// identifier. Returns -1 for a null record. The connection switch lasts until the function
// returns, so it covers the calls below it.
int CSLpatientInfo::Init(OBheader* record, bool newRecord, int a, int b) {
  SetContext(record, a, b);
  setWindowTitle(BuildTitle(3131));
  if (!record) return -1;
  DBaddRef(record);
  patient_ = SLrecordAs<_patientOB>(record);
  SLconnectionSwitch sw(record->connectionId);
  if (newRecord) {
    // An identifier that is already there is kept. Outside a database it is made from the clock: 5
    // March 2024 at 14:07:09 gives "240305-140709". Date and time come from one reading, so they
    // agree around midnight.
    if (getText(record, 0xA000).empty()) {
      if (!isDatabase(record)) {
        const QDateTime now = QDateTime::currentDateTime();
        const QDate d = now.date();
        const QTime t = now.time();
        OBrecordSetText(record, 0xA000, QString::asprintf("%02d%02d%02d-%02d%02d%02d", d.year() % 100, d.month(), d.day(),
                                                          t.hour(), t.minute(), t.second()).toLatin1().constData());
      } else {
        // When no UID can be made, the identifier stays empty.
        if (const char* uid = DBcreateUID()) OBrecordSetText(record, 0xA000, uid);
      }
    }
  } else {
    SLconnectionCall31(record);
  }
  return 0;
}

// The limited flag has to be set before AddPage, which builds the page at once. The medical page
// exists only for database records.
bool CSLpatientInfo::BuildPages() {
  if (!patient_) return false;
  const bool limited = !isDatabase(patient_);
  identification_.limited = limited;
  AddPage(&identification_, QnResString(303700));
  if (!limited) {
    medical_.limited = limited;
    AddPage(&medical_, QnResString(303800));
    medicalAdded_ = true;
  }
  AddDiagnosticPage(SLheader(patient_));
  return true;
}

// Adds the button that saves the patient and asks for a new study. It needs an editable sheet, a
// connection that can modify studies, and a caller that set allowNewStudy.
void CSLpatientInfo::AfterButtons() {
  SLconnection* c = connectionOf(patient_);
  if (mode_ != ModeView && c && c->CanModify(OB_TYPE_STUDY) && allowNewStudy) {
    QPushButton* b = AddButtonLeft(1000, QnResString(3547));
    QObject::connect(b, &QPushButton::clicked, this, [this] {
      // Cleared first so that an old result cannot be taken for this one. After PressOK, newStudy
      // is nonzero only if the save succeeded and the sheet closed.
      saveResult_ = 0;
      PressOK();
      newStudy = saveResult_;
    });
  }
}

// View mode returns 1 and a busy page 0, which keeps the sheet open. ModeModify saves without
// asking. Otherwise an unchanged sheet returns 1 at once and a changed one asks; the answer No
// also returns 1, so the sheet closes as accepted with nothing written.
int CSLpatientInfo::ConfirmAndSave() {
  if (mode_ == ModeView || AnyPageBusy()) return mode_ == ModeView;
  if (mode_ == ModeModify) return Save();
  if (!AnyPageModified()) return 1;
  const int answer = QnMessageBox(this, QnResString(3549), QnResString(3009), MB_YESNO | MB_ICONQUESTION);
  return answer == IDYES ? Save() : 1;
}

// The pages write the record first, as that is what gets sent. With saving to the connection
// switched off, the work ends there and counts as success. The return value is 1 for success and 0
// for failure.
int CSLpatientInfo::Save() {
  for (auto* p : pages_) p->SaveToRecord();
  if (!saveToConnection_) return 1;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  int r = 1;
  if (mode_ == ModeModify) r = ModifyRecord();
  else if (mode_ == ModeUpdate) r = UpdateRecord();
  QApplication::restoreOverrideCursor();
  return r;
}

// ModifyPatient returns 0 for success, which is turned into the sheet's 1. A connection that no
// longer exists gives 0, so the sheet stays open.
int CSLpatientInfo::ModifyRecord() {
  SLconnection* c = connectionOf(patient_);
  if (!c) return 0;
  SLconnectionSwitch sw(c->GetId());
  return c->ModifyPatient(patient_, this) == 0 ? 1 : 0;
}

// Same conversion of the result as in ModifyRecord.
int CSLpatientInfo::UpdateRecord() {
  SLconnection* c = connectionOf(patient_);
  if (!c) return 0;
  SLconnectionSwitch sw(c->GetId());
  return c->UpdatePatient(patient_, this) == 0 ? 1 : 0;
}

// ---- study sheet

CSLstudyInfo::CSLstudyInfo(_studyOB* study, bool newRecord, int a, int b, QWidget* parent)
    : CSLobjectInfo(parent), identification_(study) {
  Init(SLheader(study), newRecord, a, b);
}

CSLstudyInfo::~CSLstudyInfo() {
  // Init took one reference for the study and one for its patient; both are given back here.
  if (study_) OBobjectFree(study_);
  if (patient_) OBobjectFree(patient_);
}

// Needs a study with a patient; otherwise it returns -1 before taking a reference, and the sheet
// cannot be shown. The patient gets its own reference, so it lasts as long as the sheet. A new
// study has its missing date, time and identifiers filled in.
int CSLstudyInfo::Init(OBheader* record, bool newRecord, int a, int b) {
  SetContext(record, a, b);
  setWindowTitle(BuildTitle(3130));
  if (!record || !SLrecordAs<_studyOB>(record)->patient) return -1;
  DBaddRef(record);
  study_ = SLrecordAs<_studyOB>(record);
  patient_ = study_->patient;
  DBaddRef(patient_);
  SLconnectionSwitch sw(record->connectionId);
  if (newRecord) {
    std::string acc = getText(record, 0xA830), date = getText(record, 0xA801), time = getText(record, 0xA802);
    std::string uid = getText(record, 0xA800);
    // Field 0x2000 is the second source for the UID; a new one is made only when both fields are
    // empty.
    if (uid.empty()) uid = getText(record, 0x2000);
    if (date.empty()) date = SLtodayText();
    if (time.empty()) time = SLnowText();
    // At most one UID is made. It goes to uid when that is empty, and otherwise to the empty acc
    // of a database record. With both empty, uid gets it and acc stays empty.
    if (uid.empty() || (acc.empty() && isDatabase(record))) {
      if (const char* made = DBcreateUID()) {
        if (uid.empty()) uid = made;
        else acc = made;
      }
    }
    OBrecordSetText(record, 0xA830, acc.c_str());
    OBrecordSetText(record, 0xA801, date.c_str());
    OBrecordSetText(record, 0xA802, time.c_str());
    // Both fields receive the same UID, so a value found in only one of them is copied to the
    // other.
    OBrecordSetText(record, 0x2000, uid.c_str());
    OBrecordSetText(record, 0xA800, uid.c_str());
  } else {
    SLconnectionCall31(record);
  }
  return 0;
}

// As in the patient sheet, limited is set before AddPage builds the page.
bool CSLstudyInfo::BuildPages() {
  if (!study_) return false;
  identification_.limited = !isDatabase(study_);
  AddPage(&identification_, QnResString(303900));
  AddDiagnosticPage(SLheader(study_));
  return true;
}

// Saves without asking, unlike the patient sheet in update mode.
int CSLstudyInfo::ConfirmAndSave() { return Save(); }

int CSLstudyInfo::Save() {
  // What the page shows is what OK keeps.
  for (auto* p : pages_) p->SaveToRecord();
  if (!saveToConnection_ || mode_ == ModeView) return 1;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // View mode has already returned above, so a mode other than ModeModify means an update here.
  const int r = mode_ == ModeModify ? ModifyRecord() : UpdateRecord();
  QApplication::restoreOverrideCursor();
  return r;
}

// Returns 1 when the connection reports success (0), and 0 on failure or when the connection is
// gone.
int CSLstudyInfo::ModifyRecord() {
  SLconnection* c = connectionOf(study_);
  if (!c) return 0;
  SLconnectionSwitch sw(c->GetId());
  return c->ModifyStudy(study_, this) == 0 ? 1 : 0;
}

// Same return values as ModifyRecord.
int CSLstudyInfo::UpdateRecord() {
  SLconnection* c = connectionOf(study_);
  if (!c) return 0;
  SLconnectionSwitch sw(c->GetId());
  return c->UpdateStudy(study_, this) == 0 ? 1 : 0;
}

// ---------------------------------------------------------------- the tree's entries

int SLshowPatientInformation(_patientOB* patient, QWidget* parent,
                             std::shared_ptr<QnUIconfig::Settings<SLsettings>> settings) {
  // A missing patient gives -1, which callers can tell from the IDOK or IDCANCEL of a sheet that
  // ran. The settings are handed over before DoModal because building the pages reads them.
  if (!patient) return -1;
  CSLpatientInfo sheet(patient, false, 0, 0, parent);
  sheet.UseSettings(std::move(settings));
  return sheet.DoModal();
}

int SLshowStudyInformation(_studyOB* study, QWidget* parent,
                           std::shared_ptr<QnUIconfig::Settings<SLsettings>> settings) {
  // A study without a patient is turned down here, as Init would refuse it and the result would
  // look like a cancelled sheet.
  if (!study || !study->patient) return -1;
  CSLstudyInfo sheet(study, false, 0, 0, parent);
  sheet.UseSettings(std::move(settings));
  return sheet.DoModal();
}
