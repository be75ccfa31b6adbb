/*
 * Builds dialogs from templates at run time and gives them a numeric control interface on top of
 * Qt widgets. build creates the widgets, scales them from dialog units and files them by id; wire
 * turns their signals into id and code pairs, which Notify sends to a registered handler, then to
 * the virtual hook, then to the OK and Cancel defaults. The silent_ counter holds back
 * notifications while methods change controls themselves. UpdateData moves values between controls
 * and variables through the DDX functions. A property sheet hosts such dialogs as pages and asks
 * them before it switches, applies or closes.
 */
#include "QnDialog.h"

#include "QnGdi.h"
#include "QnUser.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEventLoop>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <charconv>

namespace {

constexpr const char* kIdProperty = "qnCtrlId";

// A date/time picker; with "shownone" a check box in front of it stands for "a date is set".
class DateTimePicker : public QWidget {
 public:
  DateTimePicker(bool allowNone, QWidget* parent) : QWidget(parent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    if (allowNone) {
      check = new QCheckBox(this);
      check->setChecked(true);
      l->addWidget(check);
    }
    edit = new QDateTimeEdit(QDateTime::currentDateTime(), this);
    edit->setCalendarPopup(true);
    l->addWidget(edit, 1);
    // The check box greys the editor when no date is set. The toggled signal also fires for
    // setChecked in setValue, so both ways keep the two in step.
    if (check) QObject::connect(check, &QCheckBox::toggled, edit, &QWidget::setEnabled);
    // Focus given to the picker lands in the editor. That is why wire installs the event filter on
    // the editor as well.
    setFocusProxy(edit);
  }
  std::optional<QDateTime> value() const {
    if (check && !check->isChecked()) return std::nullopt;
    return edit->dateTime();
  }
  // No date only clears the check box and leaves the editor's date, which shows again when the box
  // is ticked. A picker without a check box cannot be empty and ignores the request.
  void setValue(const std::optional<QDateTime>& t) {
    if (!t) {
      if (check) check->setChecked(false);
      return;
    }
    if (check) check->setChecked(true);
    edit->setDateTime(*t);
  }
  QCheckBox* check = nullptr;
  QDateTimeEdit* edit = nullptr;
};

int scrollCode(int action, bool released) {
  if (released) return SB_THUMBPOSITION;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    default: return SB_ENDSCROLL;
  }
}

// Accepts a text only if the whole of it, apart from outer blanks, is a number in range; `out` is
// untouched on failure. "12a" fails because parsing stops before the end.
bool parseWhole(const QString& s, bool isSigned, int& out) {
  const QByteArray b = s.trimmed().toLatin1();
  if (b.isEmpty()) return false;
  const char* p = b.constData();
  const char* end = p + b.size();
  // std::from_chars does not take a leading plus sign, so it is skipped here.
  if (*p == '+') ++p;
  if (!isSigned && *p == '-') return false;
  long long v = 0;
  auto r = std::from_chars(p, end, v);
  if (r.ec != std::errc() || r.ptr != end) return false;
  if (isSigned ? (v < INT32_MIN || v > INT32_MAX) : (v < 0 || v > UINT32_MAX)) return false;
  // Unsigned values keep their 32 bits in the int: "4294967295" comes out as -1. SetDlgItemInt
  // with isSigned false turns that back into the same text.
  out = int(v);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- data exchange

void QnDataExchange::fail(int id, const QString& message) {
  // The first failure wins, because UpdateData shows one message and moves the focus to one
  // control. The DDX functions also return at once after a failure, so later variables keep their
  // values.
  if (failed_) return;
  failed_ = true;
  failedId_ = id;
  message_ = message;
}

void DDX_Text(QnDataExchange& dx, int id, QString& value) {
  if (dx.failed()) return;
  if (dx.save())
    value = dx.dialog()->GetDlgItemText(id);
  else
    dx.dialog()->SetDlgItemText(id, value);
}

void DDX_Text(QnDataExchange& dx, int id, int& value) {
  if (dx.failed()) return;
  if (!dx.save()) {
    dx.dialog()->SetDlgItemInt(id, value);
    return;
  }
  bool ok = false;
  int v = dx.dialog()->GetDlgItemInt(id, &ok);
  // The variable is written only after a successful parse, so a bad entry leaves the old value in
  // place.
  if (!ok) return dx.fail(id, QStringLiteral("Please enter an integer."));
  value = v;
}

void DDX_Text(QnDataExchange& dx, int id, double& value) {
  if (dx.failed()) return;
  if (!dx.save()) {
    // Fifteen significant digits are what a double holds reliably in decimal, so 0.1 shows as 0.1
    // and not with a tail of digits.
    dx.dialog()->SetDlgItemText(id, QString::number(value, 'g', 15));
    return;
  }
  bool ok = false;
  double v = dx.dialog()->GetDlgItemText(id).trimmed().toDouble(&ok);
  if (!ok) return dx.fail(id, QStringLiteral("Please enter a number."));
  value = v;
}

void DDX_Check(QnDataExchange& dx, int id, int& value) {
  if (dx.failed()) return;
  if (dx.save())
    value = dx.dialog()->IsDlgButtonChecked(id);
  else
    dx.dialog()->CheckDlgButton(id, value);
}

// The value is the position of the checked button within its group, not an id: with the third
// button checked it is 2, with none it is -1. The group is the one build made, reached through its
// first button.
void DDX_Radio(QnDataExchange& dx, int firstId, int& value) {
  if (dx.failed()) return;
  auto* first = dx.dialog()->item<QRadioButton>(firstId);
  if (!first) return;
  QButtonGroup* g = first->group();
  QList<QAbstractButton*> buttons = g ? g->buttons() : QList<QAbstractButton*>{first};
  if (dx.save()) {
    value = -1;
    for (int i = 0; i < buttons.size(); ++i)
      if (buttons[i]->isChecked()) value = i;
  } else {
    for (int i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(i == value);
  }
}

void DDX_CBIndex(QnDataExchange& dx, int id, int& index) {
  if (dx.failed()) return;
  if (dx.save())
    index = dx.dialog()->GetCurSel(id);
  else
    dx.dialog()->SetCurSel(id, index);
}

// GetCurSel and SetCurSel look at the widget's real type, so the combo box version serves list
// boxes unchanged.
void DDX_LBIndex(QnDataExchange& dx, int id, int& index) { DDX_CBIndex(dx, id, index); }

void DDV_MinMaxInt(QnDataExchange& dx, int id, int value, int minValue, int maxValue) {
  // Ranges are checked only while saving. Placed after the DDX_Text of the same control, this sees
  // the freshly read value and is skipped if that read failed.
  if (!dx.save() || dx.failed()) return;
  if (value < minValue || value > maxValue)
    dx.fail(id, QStringLiteral("Please enter an integer between %1 and %2.").arg(minValue).arg(maxValue));
}

// ---------------------------------------------------------------- dialog

QnDialog::QnDialog(int32_t templateId, QWidget* parent) : QDialog(parent), QnWnd(this), templateId_(templateId) {
  // An unknown template id leaves the dialog unbuilt; init then refuses, so DoModal gives -1 and
  // CreateModeless gives false.
  if (const QnDialogTemplate* t = QnResources::instance().dialog(templateId)) build(*t);
}

QnDialog::QnDialog(const QnDialogTemplate& t, QWidget* parent) : QDialog(parent), QnWnd(this), templateId_(t.id) {
  build(t);
}

QnDialog::~QnDialog() = default;

// Converts dialog units to pixels, rounding to the nearest. With baseX_ 7 a width of 50 gives (350
// + 2) / 4 = 88. Negative values subtract the half instead, because integer division cuts towards
// zero.
QRect QnDialog::MapDialogRect(const QRect& du) const {
  auto mx = [this](int v) { return (v * baseX_ + (v >= 0 ? 2 : -2)) / 4; };
  auto my = [this](int v) { return (v * baseY_ + (v >= 0 ? 4 : -4)) / 8; };
  return QRect(mx(du.x()), my(du.y()), mx(du.width()), my(du.height()));
}

void QnDialog::build(const QnDialogTemplate& t) {
  setWindowTitle(t.caption);
  // The dialog font sets the dialog units: a quarter of the mean character width and an eighth of its height.
  const int px = std::max(1, (t.fontSize * 96 + 36) / 72);
  QnFont qf(t.font, -px);
  QFont font = qf.toQFont();
  font.setStyleStrategy(QFont::PreferDefault);
  setFont(font);
  QFontMetrics fm(font);
  // The mean width of the 52 letters, rounded up at the half: an advance of 338 gives 338 / 26 =
  // 13, and (13 + 1) / 2 = 7. Both base values must be set before the first MapDialogRect.
  baseX_ = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
  baseY_ = fm.height();
  const QRect size = MapDialogRect(QRect(0, 0, t.width, t.height));
  setFixedSize(size.width(), size.height());

  QButtonGroup* radios = nullptr;
  QLabel* pendingLabel = nullptr;
  std::vector<QWidget*> frames;
  for (const QnControlTemplate& c : t.controls) {
    QWidget* w = nullptr;
    const QString& k = c.kind;
    if (k == "static") {
      auto* l = new QLabel(c.text, this);
      l->setTextFormat(Qt::PlainText);
      l->setWordWrap(!c.hasStyle("simple") && !c.hasStyle("noprefix"));
      if (c.hasStyle("center")) l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      if (c.hasStyle("right")) l->setAlignment(Qt::AlignRight | Qt::AlignTop);
      if (c.hasStyle("sunken")) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      // A mnemonic of a label moves the focus to the control that follows it.
      if (c.text.contains('&') && !c.hasStyle("noprefix")) {
        l->setTextFormat(Qt::AutoText);
        // Remembered until a control other than a static or a group box follows. A second such
        // label before that takes its place.
        pendingLabel = l;
      }
      w = l;
    } else if (k == "picture") {
      auto* l = new QLabel(this);
      bool ok = false;
      int32_t img = c.text.toInt(&ok);
      if (ok) l->setPixmap(QPixmap::fromImage(QnResources::instance().bitmap(img)));
      if (c.hasStyle("frame")) l->setFrameStyle(QFrame::Box | QFrame::Plain);
      w = l;
    } else if (k == "edit") {
      if (c.hasStyle("multiline")) {
        auto* e = new QPlainTextEdit(c.text, this);
        e->setReadOnly(c.hasStyle("readonly"));
        e->setTabChangesFocus(!c.hasStyle("wanttab"));
        w = e;
      } else {
        auto* e = new QLineEdit(c.text, this);
        e->setReadOnly(c.hasStyle("readonly"));
        if (c.hasStyle("password")) e->setEchoMode(QLineEdit::Password);
        if (c.hasStyle("number")) e->setValidator(new QIntValidator(0, INT32_MAX, e));
        if (c.hasStyle("right")) e->setAlignment(Qt::AlignRight);
        if (c.limit > 0) e->setMaxLength(c.limit);
        w = e;
      }
    } else if (k == "button") {
      auto* b = new QPushButton(c.text, this);
      b->setAutoDefault(false);
      if (c.hasStyle("default")) b->setDefault(true);
      w = b;
    } else if (k == "check") {
      auto* b = new QCheckBox(c.text, this);
      b->setTristate(c.hasStyle("3state"));
      w = b;
    } else if (k == "radio") {
      auto* b = new QRadioButton(c.text, this);
      // Auto-exclusion would tie together all radio buttons with the same parent, which here is
      // the whole dialog. The button groups do the work instead, so several independent groups can
      // share one dialog.
      b->setAutoExclusive(false);
      // A group starts at the "group" style or at the first radio button after another kind of
      // control has closed the previous group.
      if (!radios || c.hasStyle("group")) {
        radios = new QButtonGroup(this);
        radios->setExclusive(true);
      }
      radios->addButton(b);
      w = b;
    } else if (k == "groupbox") {
      w = new QGroupBox(c.text, this);
      frames.push_back(w);
    } else if (k == "combo") {
      auto* cb = new QComboBox(this);
      cb->setEditable(c.hasStyle("dropdown"));
      if (c.hasStyle("sort")) cb->setInsertPolicy(QComboBox::InsertAlphabetically);
      w = cb;
    } else if (k == "list" || k == "checklist") {
      auto* l = new QListWidget(this);
      l->setSelectionMode(c.hasStyle("multiple") || c.hasStyle("extended") ? QAbstractItemView::ExtendedSelection
                                                                           : QAbstractItemView::SingleSelection);
      l->setSortingEnabled(c.hasStyle("sort"));
      // AddString reads this property later to give new rows a check box.
      l->setProperty("qnCheckList", k == "checklist");
      w = l;
    } else if (k == "listview") {
      auto* tv = new QTreeWidget(this);
      tv->setRootIsDecorated(false);
      tv->setUniformRowHeights(true);
      tv->setAllColumnsShowFocus(true);
      tv->setSelectionBehavior(QAbstractItemView::SelectRows);
      tv->setSelectionMode(c.hasStyle("single") ? QAbstractItemView::SingleSelection
                                                : QAbstractItemView::ExtendedSelection);
      if (c.hasStyle("noheader")) tv->setHeaderHidden(true);
      const QStringList cols = c.text.split('|', Qt::SkipEmptyParts);
      tv->setColumnCount(std::max<int>(1, int(cols.size())));
      if (!cols.isEmpty()) tv->setHeaderLabels(cols);
      w = tv;
    } else if (k == "scrollbar" || k == "slider") {
      const Qt::Orientation o = c.hasStyle("vertical") ? Qt::Vertical : Qt::Horizontal;
      QAbstractSlider* s;
      if (k == "scrollbar")
        s = new QScrollBar(o, this);
      else
        s = new QSlider(o, this);
      // A starting range; SetRange sets the real one.
      s->setRange(0, 100);
      w = s;
    } else if (k == "spin") {
      auto* s = new QSpinBox(this);
      s->setRange(0, 100);
      s->setWrapping(c.hasStyle("wrap"));
      w = s;
    } else if (k == "progress") {
      auto* p = new QProgressBar(this);
      p->setRange(0, 100);
      p->setValue(0);
      p->setTextVisible(false);
      w = p;
    } else if (k == "datetime") {
      w = new DateTimePicker(c.hasStyle("shownone"), this);
    } else if (k == "tab") {
      auto* tb = new QTabBar(this);
      for (const QString& s : c.text.split('|', Qt::SkipEmptyParts)) tb->addTab(s);
      w = tb;
    }
    // A kind not known above creates nothing and is skipped.
    if (!w) continue;
    QRect geo = MapDialogRect(QRect(c.x, c.y, c.width, c.height));
    if (auto* cb = qobject_cast<QComboBox*>(w)) {
      // A combo box's template height includes its drop-down list.
      const int closed = std::max(cb->sizeHint().height(), MapDialogRect(QRect(0, 0, 0, 12)).height());
      // The height beyond the closed box becomes the number of rows in the list. With baseY_ and
      // the font height 16, a template height of 80 maps to 160 pixels and 12 units to 24; if the
      // size hint is no larger, (160 - 24) / 16 = 8 rows show and the box itself gets 24 pixels.
      cb->setMaxVisibleItems(std::max(3, (geo.height() - closed) / std::max(1, fm.height())));
      geo.setHeight(std::min(geo.height(), closed));
    }
    w->setGeometry(geo);
    if (c.hasStyle("disabled")) w->setEnabled(false);
    if (c.hasStyle("hidden")) w->setVisible(false);
    w->setProperty(kIdProperty, c.id);
    // Labels and group boxes may stand between the radio buttons of one group; any other control
    // ends it.
    if (k != "radio") radios = k == "static" || k == "groupbox" ? radios : nullptr;
    if (pendingLabel && k != "static" && k != "groupbox") {
      pendingLabel->setBuddy(w);
      pendingLabel = nullptr;
    }
    // Controls with id -1 are not filed, and of several with the same id the first keeps the
    // entry. They are all still wired.
    if (c.id != -1 && !items_.count(c.id)) items_[c.id] = w;
    wire(w, c.id, c);
  }
  // Group boxes are frames behind the controls they surround.
  for (QWidget* f : frames) f->lower();
  built_ = true;
}

// Connects one control according to its widget type. ReplaceDlgItem calls it again for a
// substitute, which is how handlers registered by id go on working.
void QnDialog::wire(QWidget* w, int id, const QnControlTemplate& c) {
  // Makes a slot for one code. silent_ is read when the signal arrives, not when it is connected,
  // so a method can mute its own changes for a moment.
  auto notify = [this, id](int code) {
    return [this, id, code] {
      if (!silent_) Notify(id, code);
    };
  };
  if (auto* b = qobject_cast<QPushButton*>(w)) {
    connect(b, &QPushButton::clicked, this, notify(BN_CLICKED));
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    connect(b, &QAbstractButton::clicked, this, notify(BN_CLICKED));
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    connect(e, &QLineEdit::textChanged, this, notify(EN_CHANGE));
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
    connect(e, &QPlainTextEdit::textChanged, this, notify(EN_CHANGE));
    if (c.limit > 0) {
      // setPlainText emits textChanged again, but by then the text fits and the recursion stops.
      // The notification was connected first, so a handler sees the overlong text and then, in the
      // nested signal, the cut one.
      connect(e, &QPlainTextEdit::textChanged, this, [e, limit = c.limit] {
        const QString t = e->toPlainText();
        if (t.size() > limit) {
          e->setPlainText(t.left(limit));
          e->moveCursor(QTextCursor::End);
        }
      });
    }
  } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
    // activated fires only for a choice by the user, so selecting from code sends no
    // CBN_SELCHANGE.
    connect(cb, &QComboBox::activated, this, notify(CBN_SELCHANGE));
    if (cb->isEditable()) connect(cb, &QComboBox::editTextChanged, this, notify(CBN_EDITCHANGE));
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    connect(l, &QListWidget::itemSelectionChanged, this, notify(LBN_SELCHANGE));
    connect(l, &QListWidget::itemDoubleClicked, this, notify(LBN_DBLCLK));
    if (c.kind == "checklist")
      connect(l, &QListWidget::itemChanged, this, notify(CLBN_CHKCHANGE));
  } else if (auto* tv = qobject_cast<QTreeWidget*>(w)) {
    connect(tv, &QTreeWidget::itemSelectionChanged, this, notify(LVN_ITEMCHANGED));
    connect(tv, &QTreeWidget::itemDoubleClicked, this, notify(NM_DBLCLK));
    connect(tv, &QTreeWidget::itemClicked, this, notify(NM_CLICK));
  } else if (auto* sp = qobject_cast<QSpinBox*>(w)) {
    connect(sp, &QSpinBox::valueChanged, this, notify(EN_CHANGE));
  } else if (auto* s = qobject_cast<QAbstractSlider*>(w)) {
    connect(s, &QAbstractSlider::actionTriggered, this, [this, id, s](int action) {
      auto it = scrollHandlers_.find(id);
      if (it == scrollHandlers_.end() || silent_) return;
      // The position the action leads to.
      auto fn = it->second;
      // At this signal Qt has moved the slider position but not yet the value, so value() would
      // still give the old place. The handler is copied beforehand because it may register another
      // one for the same id.
      fn(scrollCode(action, false), s->sliderPosition());
    });
    connect(s, &QAbstractSlider::sliderReleased, this, [this, id, s] {
      auto it = scrollHandlers_.find(id);
      if (it == scrollHandlers_.end()) return;
      auto fn = it->second;
      // Letting go of the thumb reports the final position first and then the end of the
      // scrolling.
      fn(SB_THUMBPOSITION, s->value());
      fn(SB_ENDSCROLL, s->value());
    });
  } else if (auto* tb = qobject_cast<QTabBar*>(w)) {
    connect(tb, &QTabBar::currentChanged, this, notify(TCN_SELCHANGE));
  } else if (auto* dt = dynamic_cast<DateTimePicker*>(w)) {
    connect(dt->edit, &QDateTimeEdit::dateTimeChanged, this, notify(DTN_DATETIMECHANGE));
    if (dt->check) connect(dt->check, &QCheckBox::toggled, this, notify(DTN_DATETIMECHANGE));
  }
  // Leaving a control is a notification of its own.
  w->installEventFilter(this);
  if (auto* dt = dynamic_cast<DateTimePicker*>(w)) dt->edit->installEventFilter(this);
}

bool QnDialog::eventFilter(QObject* o, QEvent* e) {
  // Reports the loss of focus with the code that fits the control. The event is passed on
  // afterwards, so the control still handles it.
  if (e->type() == QEvent::FocusOut && !silent_) {
    QWidget* w = qobject_cast<QWidget*>(o);
    while (w && !w->property(kIdProperty).isValid()) w = w->parentWidget();
    if (w && w != this) {
      const int id = w->property(kIdProperty).toInt();
      int code = NM_KILLFOCUS;
      if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QSpinBox*>(w))
        code = EN_KILLFOCUS;
      else if (qobject_cast<QComboBox*>(w))
        code = CBN_KILLFOCUS;
      else if (qobject_cast<QListWidget*>(w))
        code = LBN_KILLFOCUS;
      else if (qobject_cast<QAbstractButton*>(w))
        code = BN_KILLFOCUS;
      Notify(id, code);
    }
  }
  return QDialog::eventFilter(o, e);
}

QWidget* QnDialog::GetDlgItem(int id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second.data();
}

// Puts `w` in the place of a control and deletes the old one, so pointers to the old widget must
// not be kept. False means the id has no control or `w` is null, and nothing has changed.
bool QnDialog::ReplaceDlgItem(int id, QWidget* w) {
  QWidget* old = GetDlgItem(id);
  if (!old || !w) return false;
  w->setParent(old->parentWidget());
  w->setGeometry(old->geometry());
  w->setEnabled(old->isEnabled());
  // isHidden tells whether the control itself was hidden. isVisible would be false for all of them
  // while the dialog is not yet shown.
  w->setVisible(!old->isHidden());
  w->setFont(old->font());
  w->setProperty(kIdProperty, id);
  if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text().isEmpty())
    if (auto* ob = qobject_cast<QAbstractButton*>(old)) b->setText(ob->text());
  w->stackUnder(old);
  items_[id] = w;
  // The old widget must go last: its parent, geometry, font, text and stacking place are all read
  // before this.
  delete old;
  wire(w, id, QnControlTemplate());
  return true;
}

int QnDialog::GetDlgCtrlID(const QWidget* w) const {
  if (!w) return 0;
  QVariant v = w->property(kIdProperty);
  return v.isValid() ? v.toInt() : 0;
}

// Tries the widget types in turn. A missing control matches none, since qobject_cast of null is
// null, and gives an empty text.
QString QnDialog::GetDlgItemText(int id) const {
  QWidget* w = GetDlgItem(id);
  if (auto* x = qobject_cast<QLineEdit*>(w)) return x->text();
  if (auto* x = qobject_cast<QPlainTextEdit*>(w)) return x->toPlainText();
  if (auto* x = qobject_cast<QLabel*>(w)) return x->text();
  if (auto* x = qobject_cast<QAbstractButton*>(w)) return x->text();
  if (auto* x = qobject_cast<QGroupBox*>(w)) return x->title();
  if (auto* x = qobject_cast<QComboBox*>(w)) return x->currentText();
  if (auto* x = qobject_cast<QSpinBox*>(w)) return x->text();
  if (auto* x = qobject_cast<QListWidget*>(w)) return x->currentItem() ? x->currentItem()->text() : QString();
  return {};
}

void QnDialog::SetDlgItemText(int id, const QString& text) {
  QWidget* w = GetDlgItem(id);
  if (auto* x = qobject_cast<QLineEdit*>(w)) {
    x->setText(text);
    // With the cursor at the start, a text longer than the field shows its beginning.
    x->setCursorPosition(0);
  } else if (auto* x = qobject_cast<QPlainTextEdit*>(w)) {
    x->setPlainText(text);
  } else if (auto* x = qobject_cast<QLabel*>(w)) {
    x->setText(text);
  } else if (auto* x = qobject_cast<QAbstractButton*>(w)) {
    x->setText(text);
  } else if (auto* x = qobject_cast<QGroupBox*>(w)) {
    x->setTitle(text);
  } else if (auto* x = qobject_cast<QComboBox*>(w)) {
    if (x->isEditable())
      x->setEditText(text);
    else
      x->setCurrentIndex(x->findText(text));
  } else if (auto* x = qobject_cast<QSpinBox*>(w)) {
    int v;
    if (parseWhole(text, true, v)) x->setValue(v);
  }
}

// A spin box gives its value directly; other controls have their text parsed. On failure the
// result is 0, so a caller who must tell that from a real 0 has to pass `ok`.
int QnDialog::GetDlgItemInt(int id, bool* ok, bool isSigned) const {
  int v = 0;
  bool good;
  if (auto* sp = qobject_cast<QSpinBox*>(GetDlgItem(id))) {
    v = sp->value();
    good = true;
  } else {
    good = parseWhole(GetDlgItemText(id), isSigned, v);
  }
  if (ok) *ok = good;
  return good ? v : 0;
}

void QnDialog::SetDlgItemInt(int id, int value, bool isSigned) {
  if (auto* sp = qobject_cast<QSpinBox*>(GetDlgItem(id))) {
    sp->setValue(value);
    return;
  }
  SetDlgItemText(id, isSigned ? QString::number(value) : QString::number(uint32_t(value)));
}

// Answers 0 for unchecked or missing, 1 for checked and 2 for the middle state of a three-state
// box.
int QnDialog::IsDlgButtonChecked(int id) const {
  auto* b = item<QAbstractButton>(id);
  if (!b) return 0;
  if (auto* cb = qobject_cast<QCheckBox*>(b); cb && cb->isTristate())
    return cb->checkState() == Qt::Checked ? 1 : cb->checkState() == Qt::PartiallyChecked ? 2 : 0;
  return b->isChecked() ? 1 : 0;
}

void QnDialog::CheckDlgButton(int id, int state) {
  auto* b = item<QAbstractButton>(id);
  if (!b) return;
  if (auto* cb = qobject_cast<QCheckBox*>(b); cb && cb->isTristate()) {
    cb->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    return;
  }
  if (auto* rb = qobject_cast<QRadioButton*>(b); rb && rb->group() && !state) {
    // An exclusive group cannot uncheck its last button directly.
    rb->group()->setExclusive(false);
    rb->setChecked(false);
    rb->group()->setExclusive(true);
    return;
  }
  // Buttons are wired to clicked, which setChecked does not emit, so checking from code sends no
  // BN_CLICKED.
  b->setChecked(state != 0);
}

void QnDialog::CheckRadioButton(int firstId, int lastId, int checkId) {
  for (int id = firstId; id <= lastId; ++id)
    if (GetDlgItem(id)) CheckDlgButton(id, id == checkId ? 1 : 0);
  // Also checks a button whose id lies outside firstId to lastId. For one inside the range it
  // merely repeats the loop's work.
  if (GetDlgItem(checkId)) CheckDlgButton(checkId, 1);
}

int QnDialog::GetCheckedRadioButton(int firstId, int lastId) const {
  for (int id = firstId; id <= lastId; ++id)
    if (auto* b = item<QRadioButton>(id); b && b->isChecked()) return id;
  return 0;
}

void QnDialog::EnableDlgItem(int id, bool enable) {
  if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

void QnDialog::ShowDlgItem(int id, bool show) {
  if (QWidget* w = GetDlgItem(id)) w->setVisible(show);
}

bool QnDialog::GotoDlgCtrl(int id) {
  QWidget* w = GetDlgItem(id);
  if (!w) return false;
  w->setFocus(Qt::OtherFocusReason);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  return true;
}

int QnDialog::AddString(int id, const QString& text, uintptr_t data, const QIcon& icon) {
  QWidget* w = GetDlgItem(id);
  // A counter and not a flag, so that one muted method may run inside another without ending its
  // silence early.
  ++silent_;
  int r = -1;
  if (auto* cb = qobject_cast<QComboBox*>(w)) {
    // Adding never selects: a list without a selection keeps none.
    const bool none = cb->currentIndex() < 0;
    cb->addItem(icon, text, QVariant::fromValue<quint64>(data));
    if (none && !cb->isEditable()) cb->setCurrentIndex(-1);
    r = cb->findText(text);  // the index after sorting
    for (int i = 0; i < cb->count(); ++i)
      if (cb->itemText(i) == text && cb->itemData(i).value<quint64>() == data) r = i;
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    auto* it = new QListWidgetItem(icon, text);
    it->setData(Qt::UserRole, QVariant::fromValue<quint64>(data));
    if (l->property("qnCheckList").toBool()) {
      it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
      it->setCheckState(Qt::Unchecked);
    }
    l->addItem(it);
    // The row is looked up after the insertion because a sorted list chooses the place itself.
    r = l->row(it);
  } else if (auto* tb = qobject_cast<QTabBar*>(w)) {
    r = tb->addTab(icon, text);
  }
  --silent_;
  return r;
}

int QnDialog::InsertString(int id, int index, const QString& text, uintptr_t data) {
  QWidget* w = GetDlgItem(id);
  ++silent_;
  int r = -1;
  if (auto* cb = qobject_cast<QComboBox*>(w)) {
    if (index < 0 || index > cb->count()) index = cb->count();
    // Qt selects the first entry put into an empty fixed combo box, so a missing selection is
    // noted here and restored below.
    const bool none = cb->currentIndex() < 0;
    cb->insertItem(index, text, QVariant::fromValue<quint64>(data));
    if (none && !cb->isEditable()) cb->setCurrentIndex(-1);
    r = index;
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    if (index < 0 || index > l->count()) index = l->count();
    auto* it = new QListWidgetItem(text);
    it->setData(Qt::UserRole, QVariant::fromValue<quint64>(data));
    l->insertItem(index, it);
    r = index;
  }
  --silent_;
  return r;
}

bool QnDialog::DeleteString(int id, int index) {
  QWidget* w = GetDlgItem(id);
  ++silent_;
  bool ok = false;
  if (auto* cb = qobject_cast<QComboBox*>(w); cb && index >= 0 && index < cb->count()) {
    cb->removeItem(index);
    ok = true;
  } else if (auto* l = qobject_cast<QListWidget*>(w); l && index >= 0 && index < l->count()) {
    // takeItem hands the item to the caller, who must delete it.
    delete l->takeItem(index);
    ok = true;
  }
  --silent_;
  return ok;
}

void QnDialog::ResetContent(int id) {
  QWidget* w = GetDlgItem(id);
  ++silent_;
  if (auto* cb = qobject_cast<QComboBox*>(w)) cb->clear();
  if (auto* l = qobject_cast<QListWidget*>(w)) l->clear();
  if (auto* tv = qobject_cast<QTreeWidget*>(w)) tv->clear();
  --silent_;
}

int QnDialog::GetCount(int id) const {
  QWidget* w = GetDlgItem(id);
  if (auto* cb = qobject_cast<QComboBox*>(w)) return cb->count();
  if (auto* l = qobject_cast<QListWidget*>(w)) return l->count();
  if (auto* tv = qobject_cast<QTreeWidget*>(w)) return tv->topLevelItemCount();
  if (auto* tb = qobject_cast<QTabBar*>(w)) return tb->count();
  return -1;
}

int QnDialog::GetCurSel(int id) const {
  QWidget* w = GetDlgItem(id);
  if (auto* cb = qobject_cast<QComboBox*>(w)) return cb->currentIndex();
  if (auto* l = qobject_cast<QListWidget*>(w)) {
    // Reads the selection and not the current row, because a list can have a current row with
    // nothing selected. With several rows selected the first of Qt's list is used.
    auto sel = l->selectedItems();
    return sel.isEmpty() ? -1 : l->row(sel.first());
  }
  if (auto* tv = qobject_cast<QTreeWidget*>(w)) {
    auto sel = tv->selectedItems();
    return sel.isEmpty() ? -1 : tv->indexOfTopLevelItem(sel.first());
  }
  if (auto* tb = qobject_cast<QTabBar*>(w)) return tb->currentIndex();
  return -1;
}

// True only if an entry is now selected; -1 clears the selection and still answers false. An index
// out of range also clears combo boxes, lists and trees, while a tab bar keeps its tab.
bool QnDialog::SetCurSel(int id, int index) {
  QWidget* w = GetDlgItem(id);
  ++silent_;
  bool ok = false;
  if (auto* cb = qobject_cast<QComboBox*>(w)) {
    ok = index >= -1 && index < cb->count();
    cb->setCurrentIndex(ok ? index : -1);
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    ok = index >= -1 && index < l->count();
    l->clearSelection();
    if (ok && index >= 0) l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  } else if (auto* tv = qobject_cast<QTreeWidget*>(w)) {
    ok = index >= -1 && index < tv->topLevelItemCount();
    tv->clearSelection();
    if (ok && index >= 0) tv->setCurrentItem(tv->topLevelItem(index));
  } else if (auto* tb = qobject_cast<QTabBar*>(w)) {
    ok = index >= 0 && index < tb->count();
    if (ok) tb->setCurrentIndex(index);
  }
  --silent_;
  return ok && index >= 0;
}

QString QnDialog::GetItemText(int id, int index) const {
  QWidget* w = GetDlgItem(id);
  if (auto* cb = qobject_cast<QComboBox*>(w)) return cb->itemText(index);
  if (auto* l = qobject_cast<QListWidget*>(w)) return l->item(index) ? l->item(index)->text() : QString();
  if (auto* tb = qobject_cast<QTabBar*>(w)) return tb->tabText(index);
  return {};
}

uintptr_t QnDialog::GetItemData(int id, int index) const {
  QWidget* w = GetDlgItem(id);
  if (auto* cb = qobject_cast<QComboBox*>(w))
    return index >= 0 && index < cb->count() ? uintptr_t(cb->itemData(index).value<quint64>()) : 0;
  if (auto* l = qobject_cast<QListWidget*>(w))
    return l->item(index) ? uintptr_t(l->item(index)->data(Qt::UserRole).value<quint64>()) : 0;
  return 0;
}

bool QnDialog::SetItemData(int id, int index, uintptr_t data) {
  QWidget* w = GetDlgItem(id);
  if (auto* cb = qobject_cast<QComboBox*>(w); cb && index >= 0 && index < cb->count()) {
    cb->setItemData(index, QVariant::fromValue<quint64>(data));
    return true;
  }
  if (auto* l = qobject_cast<QListWidget*>(w); l && l->item(index)) {
    l->item(index)->setData(Qt::UserRole, QVariant::fromValue<quint64>(data));
    return true;
  }
  return false;
}

int QnDialog::FindStringExact(int id, const QString& text) const {
  QWidget* w = GetDlgItem(id);
  // MatchFixedString without the case flag ignores case, like the comparison for lists below:
  // "ABC" finds "abc".
  if (auto* cb = qobject_cast<QComboBox*>(w)) return cb->findText(text, Qt::MatchFixedString);
  if (auto* l = qobject_cast<QListWidget*>(w)) {
    for (int i = 0; i < l->count(); ++i)
      if (l->item(i)->text().compare(text, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

// Answers -1 when the control is not a list or the row does not exist, so it must not be used as a
// plain truth value.
int QnDialog::GetCheck(int id, int index) const {
  auto* l = item<QListWidget>(id);
  if (!l || !l->item(index)) return -1;
  return l->item(index)->checkState() == Qt::Checked ? 1 : 0;
}

bool QnDialog::SetCheck(int id, int index, int state) {
  auto* l = item<QListWidget>(id);
  if (!l || !l->item(index)) return false;
  ++silent_;
  // Setting the flag also gives a check box to rows added without one, for instance by
  // InsertString. Both this call and the next can emit itemChanged, hence the silence around them.
  l->item(index)->setFlags(l->item(index)->flags() | Qt::ItemIsUserCheckable);
  l->item(index)->setCheckState(state ? Qt::Checked : Qt::Unchecked);
  --silent_;
  return true;
}

void QnDialog::LimitText(int id, int maxChars) {
  QWidget* w = GetDlgItem(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setMaxLength(maxChars > 0 ? maxChars : 32767);
  if (auto* cb = qobject_cast<QComboBox*>(w); cb && cb->lineEdit()) cb->lineEdit()->setMaxLength(maxChars);
}

void QnDialog::SetRange(int id, int minValue, int maxValue) {
  QWidget* w = GetDlgItem(id);
  ++silent_;
  if (auto* s = qobject_cast<QAbstractSlider*>(w)) s->setRange(minValue, maxValue);
  // Reversed ends are swapped for a spin box, so 10 to 0 becomes 0 to 10. A new range can also
  // move the value, which would send EN_CHANGE without the silence.
  if (auto* s = qobject_cast<QSpinBox*>(w)) s->setRange(std::min(minValue, maxValue), std::max(minValue, maxValue));
  if (auto* p = qobject_cast<QProgressBar*>(w)) p->setRange(minValue, maxValue);
  --silent_;
}

void QnDialog::SetPos(int id, int pos) {
  QWidget* w = GetDlgItem(id);
  ++silent_;
  if (auto* s = qobject_cast<QAbstractSlider*>(w)) s->setValue(pos);
  if (auto* s = qobject_cast<QSpinBox*>(w)) s->setValue(pos);
  // QProgressBar ignores a value outside its range, so it is clamped first: 120 in a range of 0 to
  // 100 shows 100. Sliders and spin boxes clamp by themselves.
  if (auto* p = qobject_cast<QProgressBar*>(w)) p->setValue(std::clamp(pos, p->minimum(), p->maximum()));
  --silent_;
}

int QnDialog::GetPos(int id) const {
  QWidget* w = GetDlgItem(id);
  if (auto* s = qobject_cast<QAbstractSlider*>(w)) return s->value();
  if (auto* s = qobject_cast<QSpinBox*>(w)) return s->value();
  if (auto* p = qobject_cast<QProgressBar*>(w)) return p->value();
  return 0;
}

// An empty result means either that the id is no date picker or that its check box is off.
std::optional<QDateTime> QnDialog::GetTime(int id) const {
  auto* dt = dynamic_cast<DateTimePicker*>(GetDlgItem(id));
  return dt ? dt->value() : std::nullopt;
}

void QnDialog::SetTime(int id, const std::optional<QDateTime>& t) {
  auto* dt = dynamic_cast<DateTimePicker*>(GetDlgItem(id));
  if (!dt) return;
  ++silent_;
  dt->setValue(t);
  --silent_;
}

void QnDialog::SetOwnerDraw(int id, QnRowDrawHook hook) {
  // A view does not own its delegate; the tree as parent is what deletes it.
  if (auto* tv = item<QTreeWidget>(id)) tv->setItemDelegate(new QnOwnerDrawDelegate(std::move(hook), tv));
}

void QnDialog::OnCommand(int id, int code, std::function<void()> handler) {
  if (handler)
    handlers_[{id, code}] = std::move(handler);
  else
    handlers_.erase({id, code});
}

void QnDialog::OnScroll(int id, std::function<void(int, int)> handler) { scrollHandlers_[id] = std::move(handler); }

// A registered handler replaces all that follows. One for the click of IDOK therefore has to call
// OnOK or EndDialog itself if the dialog is to close. OnUnhandledNotify can stop the defaults by
// answering true.
void QnDialog::Notify(int id, int code) {
  auto it = handlers_.find({id, code});
  if (it != handlers_.end()) {
    auto fn = it->second;  // a handler may replace itself
    fn();
    return;
  }
  if (OnUnhandledNotify(id, code)) return;
  if (code == BN_CLICKED && id == IDOK) OnOK();
  if (code == BN_CLICKED && id == IDCANCEL) OnCancel();
}

// With `save` the controls are read into the variables, otherwise the variables fill the controls.
// After a failure the message comes first and then the focus, so the user returns to the field at
// fault. OnOK keeps the dialog open in that case.
bool QnDialog::UpdateData(bool save) {
  QnDataExchange dx(this, save);
  DoDataExchange(dx);
  if (dx.failed()) {
    QnMessageBox(this, dx.message(), windowTitle(), MB_OK | MB_ICONWARNING);
    GotoDlgCtrl(dx.failedId());
    return false;
  }
  return true;
}

void QnDialog::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(IDOK);
}

void QnDialog::OnCancel() { EndDialog(IDCANCEL); }

bool QnDialog::init() {
  if (!built_) return false;
  if (!initialised_) {
    // Set before the variables are loaded and OnInitDialog runs, so the preparation happens once
    // even if the dialog is opened again.
    initialised_ = true;
    UpdateData(false);
    if (!OnInitDialog()) return true;
  }
  return true;
}

int QnDialog::DoModal() {
  if (!init()) return -1;
  setWindowModality(Qt::ApplicationModal);
  return exec();
}

bool QnDialog::CreateModeless() {
  if (!init()) return false;
  setModal(false);
  show();
  return true;
}

// Ends whichever way the dialog was opened: in RunModalLoop the local event loop is stopped,
// otherwise QDialog::done closes it.
void QnDialog::EndDialog(int code) {
  if (loop_) {
    EndModalLoop(code);
    return;
  }
  QDialog::done(code);
}

void QnDialog::done(int r) { QDialog::done(r); }

void QnDialog::reject() {
  // Escape and the close button go through Cancel's handler.
  Notify(IDCANCEL, BN_CLICKED);
}

void QnDialog::accept() { Notify(IDOK, BN_CLICKED); }

int QnDialog::RunModalLoop() {
  // A second call while the loop runs gives -1, as does a dialog without a template.
  if (!init() || loop_) return -1;
  // The windows that own this one are blocked by its modality (disabling them would disable it too);
  // every other visible top-level window is disabled until the loop ends.
  // (isAncestorOf stops at window borders, so the owner chain is walked by hand.)
  auto owns = [](const QWidget* a, const QWidget* b) {
    for (const QWidget* p = b->parentWidget(); p; p = p->parentWidget())
      if (p == a) return true;
    return false;
  };
  std::vector<QPointer<QWidget>> disabled;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // Windows already disabled are passed over and not recorded, so the end of the loop does not
    // enable them by mistake. Windows owned by this dialog stay usable.
    if (w == this || !w->isVisible() || !w->isEnabled() || owns(w, this) || owns(this, w)) continue;
    if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
    w->setEnabled(false);
    // A QPointer turns null if the window is destroyed during the loop, which the check before
    // re-enabling relies on.
    disabled.emplace_back(w);
  }
  const Qt::WindowModality oldModality = windowModality();
  // Qt applies a new modality only when the window is shown again, so it is hidden first. The same
  // holds for the restoring at the end.
  hide();
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  QEventLoop loop;
  loop_ = &loop;
  // Stays -1 if the loop ends without EndModalLoop, for instance because the application quits.
  loopCode_ = -1;
  loop.exec(QEventLoop::DialogExec);
  loop_ = nullptr;
  for (auto& w : disabled)
    if (w) w->setEnabled(true);
  hide();
  setWindowModality(oldModality);
  setResult(loopCode_);
  return loopCode_;
}

void QnDialog::EndModalLoop(int code) {
  loopCode_ = code;
  if (loop_) loop_->exit(code);
}

// ---------------------------------------------------------------- property sheets

QnPropertyPage::QnPropertyPage(int32_t templateId) : QnDialog(templateId, nullptr) {
  // A QDialog is a window of its own by default; this flag lets the tab widget embed it as a
  // child.
  setWindowFlags(Qt::Widget);
}

QString QnPropertyPage::Caption() const { return windowTitle(); }

void QnPropertyPage::reject() {
  // Escape in a page has to close the whole sheet, not hide the page inside its tab. A page
  // without a sheet ignores it.
  if (sheet_) sheet_->PressCancel();
}

void QnPropertyPage::accept() {
  if (sheet_) sheet_->PressOK();
}

void QnPropertyPage::SetModified(bool modified) {
  modified_ = modified;
  if (sheet_) sheet_->PageChanged();
}

QnPropertySheet::QnPropertySheet(const QString& caption, QWidget* parent, uint32_t flags)
    : QDialog(parent), QnWnd(this) {
  setWindowTitle(caption);
  auto* v = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  v->addWidget(tabs_, 1);
  buttons_ = new QHBoxLayout;
  buttons_->addStretch(1);
  v->addLayout(buttons_);
  auto add = [this](int id, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setAutoDefault(false);
    buttonById_[id] = b;
    buttons_->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, id] {
      auto it = handlers_.find({id, BN_CLICKED});
      if (it != handlers_.end()) {
        // Copied before the call, since the handler may replace its own entry. A handler found
        // here also replaces the built-in action of the button.
        auto fn = it->second;
        fn();
        return;
      }
      if (id == IDOK) PressOK();
      if (id == IDCANCEL) PressCancel();
      if (id == ID_APPLY_NOW) Apply();
    });
    return b;
  };
  // Cancel comes before OK when the sheet asks for the swapped order.
  if (flags & SwapOkCancel) {
    add(IDCANCEL, QStringLiteral("Cancel"));
    add(IDOK, QStringLiteral("OK"));
  } else {
    add(IDOK, QStringLiteral("OK"));
    add(IDCANCEL, QStringLiteral("Cancel"));
  }
  QPushButton* apply = add(ID_APPLY_NOW, QStringLiteral("&Apply"));
  // Apply starts disabled; PageChanged enables it once a page reports a change.
  apply->setEnabled(false);
  if (flags & NoApplyButton) apply->hide();
  QPushButton* help = add(IDHELP, QStringLiteral("Help"));
  if (flags & NoHelpButton) help->hide();
  buttonById_[IDOK]->setDefault(true);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (switching_ || index == current_) return;
    // The page being left may refuse; the tab then goes back to it.
    if (QnPropertyPage* old = GetPage(current_); old && !old->OnKillActive()) {
      // Going back emits currentChanged once more, and switching_ keeps that from asking the pages
      // again. current_ still names the old page, as it changes only after consent.
      switching_ = true;
      tabs_->setCurrentIndex(current_);
      switching_ = false;
      return;
    }
    current_ = index;
    if (QnPropertyPage* p = GetPage(index)) p->OnSetActive();
  });
}

QnPropertySheet::~QnPropertySheet() = default;

void QnPropertySheet::AddPage(QnPropertyPage* page) {
  page->sheet_ = this;
  pages_.push_back(page);
  // The first tab added becomes current and emits a signal. It is muted so that OnSetActive does
  // not run before the page is initialised; DoModal calls it later.
  switching_ = true;
  tabs_->addTab(page, page->Caption());
  switching_ = false;
  if (current_ < 0) current_ = 0;
}

QnPropertyPage* QnPropertySheet::GetPage(int i) const {
  return i >= 0 && i < int(pages_.size()) ? pages_[size_t(i)] : nullptr;
}

QnPropertyPage* QnPropertySheet::GetActivePage() const { return GetPage(current_); }
int QnPropertySheet::GetActiveIndex() const { return current_; }

bool QnPropertySheet::SetActivePage(int index) {
  if (!GetPage(index)) return false;
  tabs_->setCurrentIndex(index);
  // The signal is handled before setCurrentIndex returns, so a page that refused to be left shows
  // up here as an unchanged current_.
  return current_ == index;
}

QPushButton* QnPropertySheet::GetButton(int id) const {
  auto it = buttonById_.find(id);
  return it == buttonById_.end() ? nullptr : it->second;
}

QPushButton* QnPropertySheet::AddButton(int id, const QString& text) {
  auto* b = new QPushButton(text, this);
  b->setAutoDefault(false);
  buttonById_[id] = b;
  // Item 0 of the row is the stretch, so index 1 puts the button before OK and Cancel, and a later
  // one before the earlier ones.
  buttons_->insertWidget(1, b);
  connect(b, &QPushButton::clicked, this, [this, id] {
    auto it = handlers_.find({id, BN_CLICKED});
    if (it != handlers_.end()) {
      auto fn = it->second;
      fn();
    }
  });
  return b;
}

void QnPropertySheet::OnCommand(int id, int code, std::function<void()> handler) {
  handlers_[{id, code}] = std::move(handler);
}

void QnPropertySheet::PageChanged() {
  bool any = false;
  for (auto* p : pages_) any = any || p->IsModified();
  // Worked out afresh from all pages: the button stays enabled as long as one still reports a
  // change.
  if (QPushButton* a = GetButton(ID_APPLY_NOW)) a->setEnabled(any);
}

bool QnPropertySheet::Apply() {
  // The active page has not been left yet, so it is asked to give up its state here. Pages in
  // other tabs were asked when the user left them.
  if (QnPropertyPage* p = GetActivePage(); p && !p->OnKillActive()) return false;
  for (auto* p : pages_) {
    // A page whose init did not run has no loaded values that could be applied.
    if (!p->initialised_) continue;
    // Stops at the first refusal. Pages before it have already applied their values, and PressOK
    // then leaves the sheet open.
    if (!p->OnApply()) return false;
  }
  PageChanged();
  return true;
}

void QnPropertySheet::PressOK() {
  if (!Apply()) return;
  for (auto* p : pages_) p->OnOK();
  QDialog::done(IDOK);
}

void QnPropertySheet::PressCancel() {
  for (auto* p : pages_) p->OnCancel();
  QDialog::done(IDCANCEL);
}

int QnPropertySheet::DoModal() {
  // Every page is initialised up front, not at its first visit, so that Apply can include pages
  // the user never opened. The active page learns of its activation only after that.
  for (auto* p : pages_) p->init();
  if (QnPropertyPage* p = GetActivePage()) p->OnSetActive();
  setWindowModality(Qt::ApplicationModal);
  return exec();
}

void QnOwnerDrawDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The hook paints the whole row once, from its first column.
  if (index.column() != 0) return;
  QRect row = option.rect;
  // option.rect covers just the cell of the first column, so the rectangle is widened to the
  // view's full width, keeping the row's top and height.
  if (auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
    row = QRect(0, option.rect.top(), view->viewport()->width(), option.rect.height());
  // The hook may change pen, font or clipping; save and restore keep that from reaching the rows
  // painted next.
  p->save();
  p->setClipRect(row);
  hook_(*p, row, index.row(), option.state & QStyle::State_Selected);
  p->restore();
}
