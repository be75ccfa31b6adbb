/*
 * Builds a toolbar in two layers: the resource gives the full set of buttons and their texts, and
 * the layout description picks which of them appear and in what order. A saved arrangement then
 * goes over that, if it was written for the same layout version. The resource set stays in table_
 * however the bar is rearranged, and it supplies texts and drop-down styles whenever the buttons
 * are rebuilt. The customise dialog reports its changes through OnToolbarNotify, which lays the
 * bar out again or saves it. The layout version must be set before Create, because Create already
 * restores.
 */
#include "CCustomToolBar.h"

#include "CQnUIcustomizeToolbarDlg.h"
#include "QnApp.h"
#include "QnFrame.h"
#include "QnResources.h"
#include "QnUIconfig.h"
#include "QnUItoolbarFunctions.h"

#include <QContextMenuEvent>
#include <QDataStream>
#include <QKeyEvent>
#include <QToolButton>

#include <cstring>

using QnUIconfig::Factory;
using QnUIconfig::RegistryRef;

namespace {
// One record shared by all bars: which submenu of the main frame supplies extra context menu
// entries, and which range of it. The guarded pointer turns null when the frame is destroyed, so
// users of the record test it first.
struct ContextSource {
  QPointer<QnMDIFrame> main;
  int subMenu = -1, first = 0, last = 0;
  uint32_t normalCount = 0;
  bool set = false;
};
ContextSource& contextSource() {
  static ContextSource s;
  return s;
}

// First field of the saved blob; RestoreState ignores a blob that does not begin with it.
constexpr quint32 kArrangementMagic = 0x514E4354;  // "QNCT"

// The update record of one entry of a menu that is not shown yet.
class EntryUI : public QnCmdUI {
 public:
  EntryUI(QnMenu* m, int pos, uint32_t id) : QnCmdUI(id, pos), m_(m) {}
  void Enable(bool on) override {
    markEnableChanged();
    // Addressed by position because a submenu entry is updated under the id of a command inside
    // it; going by id could reach that inner command instead.
    m_->EnableMenuItem(uint32_t(index()), MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  }
  void SetCheck(int state) override {
    markHandled();
    m_->CheckMenuItem(uint32_t(index()), MF_BYPOSITION | (state ? MF_CHECKED : MF_UNCHECKED));
  }
  void SetRadio(bool on) override { SetCheck(on ? 1 : 0); }
  void SetText(const QString& t) override {
    markHandled();
    m_->ModifyMenuText(uint32_t(index()), MF_BYPOSITION, t);
  }

 private:
  QnMenu* m_;
};

// Searches depth first and gives 0 if there is no command. A submenu without commands does not end
// the search; the next entry is tried.
uint32_t firstCommand(const QnMenu& m) {
  for (int i = 0; i < m.GetMenuItemCount(); ++i) {
    if (QnMenu* s = m.GetSubMenu(i)) {
      if (uint32_t id = firstCommand(*s)) return id;
    } else if (uint32_t id = m.GetMenuItemID(i); id && id != 0xFFFFFFFFu) {
      return id;
    }
  }
  return 0;
}

// An entry that opens a submenu has no command of its own, so it takes its state from the first
// command found inside. Separators and submenus without commands are left alone.
void updateEntries(QnMenu& m, QnCmdTarget* target) {
  for (int i = 0; i < m.GetMenuItemCount(); ++i) {
    QnMenu* sub = m.GetSubMenu(i);
    const uint32_t id = sub ? firstCommand(*sub) : m.GetMenuItemID(i);
    if (sub) updateEntries(*sub, target);
    if (!id || id == 0xFFFFFFFFu) continue;
    EntryUI ui(&m, i, id);
    ui.DoUpdate(target, true);
  }
}
}  // namespace

CCustomToolBar::CCustomToolBar(QWidget* parent) : CToolBarExt(parent) {
  // Key events need focus, so a click on the bar makes Shift+F10 work there; Tab does not stop on
  // it.
  setFocusPolicy(Qt::ClickFocus);
  setContextMenuSource([this] { return BuildContextMenu(); }, [this](uint32_t id) { OnContextCommand(id); });
}

// Saving belongs in this body: the base class parts that hold the buttons are destroyed after it.
CCustomToolBar::~CCustomToolBar() { SaveState(); }

bool CCustomToolBar::Create(QnMDIFrame* parent, uint32_t controlId, uint32_t toolbarId, const QString& registryKey,
                            const QString& valueName, const QnUItoolbarConfigFile::ToolbarDesc_t* d,
                            const QnUIcommandName* table) {
  if (!parent || !d || !table) return false;
  if (!QnToolBar::Create(parent, controlId, d->style | CBRS_GRIPPER)) return false;
  // The key and value name must be set before applyDescription, since RestoreState does nothing
  // while the key is empty.
  key_ = registryKey;
  value_ = valueName;
  // No restore yet: the description's buttons go on first, and applyDescription then puts the
  // saved arrangement over them.
  if (!LoadToolBar(toolbarId, false)) return false;
  if (!(d->style & WS_VISIBLE)) parent->ShowControlBar(this, false);
  SetBarStyle(GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
  if (!applyDescription(*d, table)) return false;
  EnableDocking(CBRS_ALIGN_ANY);
  return true;
}

bool CCustomToolBar::LoadToolBar(uint32_t toolbarId, bool restore) {
  if (!QnToolBar::LoadToolBar(int32_t(toolbarId))) return false;
  table_.clear();
  for (int i = 0; i < GetCount(); ++i) {
    Button b;
    b.id = GetItemID(i);
    b.style = GetButtonStyle(i) & 0xFFFF;
    if (b.id) {
      // The part after the first line break is the button text: "Open a file\nOpen" gives "Open".
      // A string without a break is used whole.
      const QString s = QnResString(int32_t(b.id));
      const int nl = int(s.indexOf('\n'));
      b.text = nl >= 0 ? s.mid(nl + 1) : s;
    }
    table_.push_back(b);
  }
  imageSizeOwn_ = imageSize();
  // The margin around the image: a 16 x 15 image gives a 23 x 21 button.
  buttonSize_ = QSize(imageSizeOwn_.width() + 7, imageSizeOwn_.height() + 6);
  applyButtonSizes();
  if (restore) RestoreState();
  return true;
}

bool CCustomToolBar::applyDescription(const QnUItoolbarConfigFile::ToolbarDesc_t& d, const QnUIcommandName* table) {
  customizable_ = d.customizable;
  stateKept_ = d.stateKept;
  std::vector<uint32_t> ids;
  // Taken before SetButtons, while the bar still holds what the resource gave it. A described
  // command that is not among these is dropped, and so are separators if the resource has none.
  const std::vector<uint32_t> own = buttons();
  const bool hasSeparator = std::find(own.begin(), own.end(), 0u) != own.end();
  for (const std::string& name : d.buttons) {
    if (name == QnUItoolbarConfigFile::kSeparator) {
      if (hasSeparator) ids.push_back(0);
      continue;
    }
    uint32_t id = 0;
    for (const QnUIcommandName* t = table; t->name; ++t)
      if (name == t->name) {
        id = t->id;
        break;
      }
    if (id && std::find(own.begin(), own.end(), id) != own.end()) ids.push_back(id);
  }
  SetButtons(ids);
  applyButtonSizes();
  if (stateKept_) RestoreState();
  return true;
}

int CCustomToolBar::SetDropDownButton(uint32_t command) {
  // Recorded in the table too, so that applyDropDowns can set the style again after the buttons
  // have been rebuilt, even for a command that is not on the bar now.
  for (Button& b : table_)
    if (b.id == command) b.style |= TBBS_DROPDOWN;
  return CToolBarExt::SetDropDownButton(command);
}

void CCustomToolBar::applyDropDowns() {
  // Calls the base version directly, as the table already has the style; commands not on the bar
  // are skipped.
  for (const Button& b : table_)
    if (b.id && (b.style & TBBS_DROPDOWN) && CommandToIndex(b.id) >= 0) CToolBarExt::SetDropDownButton(b.id);
}

void CCustomToolBar::SetContextMenuSource(QnMDIFrame* main, int sub, int first, int last, uint32_t normal) {
  ContextSource& s = contextSource();
  s.main = main;
  s.subMenu = sub;
  s.first = first;
  s.last = last;
  s.normalCount = normal;
  s.set = true;
}

std::unique_ptr<QnMenu> CCustomToolBar::BuildContextMenu() {
  if (!customizable_) return nullptr;
  auto popup = std::make_unique<QnMenu>();
  const ContextSource& s = contextSource();
  if (s.set && s.main && s.main->GetMenu()) {
    QnMenu* bar = s.main->GetMenu();
    int index = s.subMenu;
    // With a normal count of 5 and 6 entries in the bar, submenu 2 is found at position 3.
    if (uint32_t(bar->GetMenuItemCount()) > s.normalCount) ++index;  // a maximised child's entry in front
    if (QnMenu* sub = bar->GetSubMenu(index)) {
      QnUImergeMenu(popup.get(), sub, false);
      while (popup->GetMenuItemCount() > s.last + 1) popup->RemoveMenu(uint32_t(popup->GetMenuItemCount() - 1), MF_BYPOSITION);
      // The tail was cut first, while positions still matched the source. With first 2, last 4 and
      // 7 entries, the tail shrinks to 5 entries, then two go from the front, leaving the original
      // 2 to 4.
      for (int i = 0; i < s.first && popup->GetMenuItemCount() > 0; ++i) popup->RemoveMenu(0, MF_BYPOSITION);
      // Done while the popup holds just the borrowed entries, so the bar's own commands added
      // below do not go through the frame's update.
      updateEntries(*popup, s.main);
      popup->InsertMenu(0, MF_SEPARATOR, 0, {});
    }
  }
  popup->InsertMenu(0, buttonTextShown() ? MF_CHECKED : 0, ID_TB_TEXTS, QnResString(10005));
  popup->InsertMenu(0, MF_SEPARATOR, 0, {});
  popup->InsertMenu(0, 0, ID_TB_CUSTOMIZE, QnResString(10006));
  if (!IsFloating()) {
    popup->InsertMenu(0, MF_SEPARATOR, 0, {});
    popup->InsertMenu(0, 0, ID_TB_FLOAT, QnResString(10007));
  }
  return popup;
}

void CCustomToolBar::OnContextCommand(uint32_t id) {
  switch (id) {
    case ID_TB_FLOAT:
      if (frame_) frame_->FloatControlBar(this, mapToGlobal(QPoint(0, 0)), CBRS_ALIGN_TOP);
      break;
    case ID_TB_CUSTOMIZE: Customize(); break;
    case ID_TB_TEXTS:
      if (buttonTextShown())
        HideButtonText();
      else
        ShowButtonText();
      break;
    default: {
      const ContextSource& s = contextSource();
      // Borrowed entries belong to the main frame; the bar's own frame stands in if the source is
      // unset or gone.
      QnMDIFrame* main = s.main ? s.main.data() : frame_;
      if (main) main->PostMessage(WM_COMMAND, id, 0);
    }
  }
}

void CCustomToolBar::showContextMenu(const QPoint& globalPos) {
  std::unique_ptr<QnMenu> m = BuildContextMenu();
  if (!m) return;
  OnContextCommand(m->TrackPopupMenu(globalPos, this));
}

void CCustomToolBar::contextMenuEvent(QContextMenuEvent* e) {
  e->accept();  // a bar that is not customisable shows no menu at all
  if (e->reason() == QContextMenuEvent::Keyboard)
    showContextMenu(mapToGlobal(QPoint(5, 5)));
  else
    showContextMenu(e->globalPos());
}

void CCustomToolBar::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier)) {
    e->accept();
    showContextMenu(mapToGlobal(QPoint(5, 5)));
    return;
  }
  CToolBarExt::keyPressEvent(e);
}

void CCustomToolBar::applyButtonSizes() {
  // Negative until LoadToolBar has set it. It is a minimum, so buttons with text can grow beyond
  // it; separators are skipped.
  if (buttonSize_.width() <= 0) return;
  for (int i = 0; i < GetCount(); ++i)
    if (QToolButton* b = buttonAt(i); b && GetItemID(i)) b->setMinimumSize(buttonSize_);
}

void CCustomToolBar::relayout() {
  applyButtonSizes();
  if (QnMiniDockFrame* f = floatingFrame()) f->adjustSize();
  adjustSize();
  updateGeometry();
}

void CCustomToolBar::ShowButtonText() {
  for (int i = 0; i < GetCount(); ++i) {
    const uint32_t id = GetItemID(i);
    if (!id) continue;
    for (const Button& b : table_)
      if (b.id == id) {
        SetButtonText(i, b.text);
        break;
      }
  }
  QnToolBar::ShowButtonText(true);
  // Measured only after the texts are on, because the size hints depend on them. Hints of 40 x 38
  // and 62 x 36 give 62 x 38.
  sizeWithText_ = QSize(-1, -1);
  for (int i = 0; i < GetCount(); ++i)
    if (QToolButton* b = buttonAt(i); b && GetItemID(i)) {
      sizeWithText_ = sizeWithText_.expandedTo(b->sizeHint());
    }
  relayout();
}

void CCustomToolBar::HideButtonText() {
  QnToolBar::ShowButtonText(false);
  relayout();
  sizeWithText_ = QSize(-1, -1);
}

void CCustomToolBar::Customize() {
  {
    // The inner block destroys the dialog before the texts are applied to whatever buttons the bar
    // then has.
    CQnUIcustomizeToolbarDlg dlg(this);
    dlg.DoModal();
  }
  if (buttonTextShown()) ShowButtonText();
}

intptr_t CCustomToolBar::OnToolbarNotify(int code, int index, Button* out) {
  switch (code) {
    case TBN_GETBUTTONINFO:
      // Indexes run over the resource table, not over the bar, so buttons the user has removed are
      // still reported. The result 0 marks the end.
      if (index < 0 || index >= int(table_.size())) return 0;
      if (out) *out = table_[size_t(index)];
      return 1;
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE: return customizable_;
    case TBN_ENDADJUST: SaveState(); return 0;
    case TBN_RESET:
      // Goes back to the arrangement last saved, which TBN_ENDADJUST writes; TBN_TOOLBARCHANGE
      // lays out the bar without saving.
      RestoreState();
      applyDropDowns();
      relayout();
      if (frame_) frame_->OnIdleUpdateCmdUI();
      return 1;
    case TBN_TOOLBARCHANGE:
      applyDropDowns();
      relayout();
      if (frame_) frame_->OnIdleUpdateCmdUI();
      return 0;
    default: return 0;
  }
}

void CCustomToolBar::SaveState() {
  if (!stateKept_ || key_.isEmpty()) return;
  RegistryRef reg(Factory::Instance().GetRegistry());
  if (!reg) return;
  const std::string key = key_.toStdString(), name = value_.toStdString();
  reg->WriteDword(key, name + "-txt", buttonTextShown() ? 1 : 0);
  reg->WriteDword(key, name + "-ver", layoutVersion_);
  QByteArray blob;
  QDataStream s(&blob, QIODevice::WriteOnly);
  // Byte order is fixed here and in RestoreState and must stay the same in both. Three buttons
  // take 24 bytes: magic, version and count, then three ids of four bytes, a separator being id 0.
  s.setByteOrder(QDataStream::LittleEndian);
  s << kArrangementMagic << quint32(layoutVersion_) << quint32(GetCount());
  for (uint32_t id : buttons()) s << quint32(id);
  reg->WriteBinary(key, name, std::vector<uint8_t>(blob.begin(), blob.end()));
}

void CCustomToolBar::RestoreState() {
  if (key_.isEmpty()) return;
  RegistryRef reg(Factory::Instance().GetRegistry());
  if (!reg) return;
  const std::string key = key_.toStdString(), name = value_.toStdString();
  uint32_t texts = 0, version = 0;
  reg->ReadDword(key, name + "-txt", texts);
  reg->ReadDword(key, name + "-ver", version);
  // A version that cannot be read counts as 0. After a rise from 2 to 3, an arrangement stored
  // under 2 is ignored and the described order stays.
  if (version == layoutVersion_) {
    std::vector<uint8_t> bytes;
    if (reg->ReadBinary(key, name, bytes)) {
      QByteArray blob(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
      QDataStream s(blob);
      s.setByteOrder(QDataStream::LittleEndian);
      quint32 magic = 0, ver = 0, n = 0;
      s >> magic >> ver >> n;
      // The limit on the count keeps damaged data from driving a huge loop.
      if (s.status() == QDataStream::Ok && magic == kArrangementMagic && ver == version && n <= 4096) {
        std::vector<uint32_t> ids;
        for (quint32 i = 0; i < n; ++i) {
          quint32 id = 0;
          s >> id;
          ids.push_back(id);
        }
        // Applied only if every id was read, so a truncated blob leaves the bar unchanged.
        if (s.status() == QDataStream::Ok) {
          SetButtons(ids);
          applyDropDowns();
          applyButtonSizes();
        }
      }
    }
  }
  // Outside the version test, so the text setting survives a change of layout version.
  if (texts) ShowButtonText();
}
