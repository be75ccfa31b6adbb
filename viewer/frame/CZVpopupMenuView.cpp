/*
 * Builds the context menu of an image view and that of the empty MDI area, and carries out the
 * choice. Build assembles popups from the open windows, presets, palettes and screens, Load turns
 * the list into a menu, and Dispatch shows it and acts on the chosen item by its type. The chosen
 * item belongs to the list, so the list must live until Dispatch returns. Navigate can expand a
 * study and then load and dispatch the same list again. The MDI area's menu shares the navigation
 * part but places windows by the clicked cell.
 */
#include "CZVpopupMenuView.h"

#include <QContextMenuEvent>
#include <QDate>
#include <QLocale>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <map>
#include <set>

#include "CPseudoColorManager.h"
#include "CQnMainFrame.h"
#include "CSeriesDoc.h"
#include "CZVoleZVviewDropTarget.h"
#include "CZVviewMosaicInput.h"
#include "DCODpresentationState.h"
#include "QnFrame.h"
#include "QnResources.h"
#include "QnUIcommandIds.h"
#include "QnUser.h"
#include "ZVdisplaySession.h"
#include "ZVdisplayTextInfos.h"
#include "ZVfacades.h"
#include "ZVframe.h"
#include "ZVirc.h"
#include "ZVregisteredMessages.h"
#include "ZVviewerItems.h"
#include "ZVmodelSettings.h"
#include "ZVwindowLevel.h"

namespace {
// How far the menu moves when it opens again after a study was expanded.
constexpr int kReopenDx = 64, kReopenDy = 32;

using MenuItem = CQnUInewMenu::MenuItem;
using ListMenuItem = CQnUInewMenu::ListMenuItem;
using ItemView = CZVpopupMenuView::MenuItemView;

MenuItem* separator() {
  auto* s = new MenuItem();
  s->SetSeparator();
  return s;
}

QString trimmed(const std::string& s) { return QString::fromStdString(s).trimmed(); }

// Takes the first text that is not blank, in the order of the list below, so a series without a
// description is named by its scanning sequence, then its time, then its date.
QString seriesText(const SeriesItem* s) {
  for (const std::string* t : {&s->description, &s->scanningSequence, &s->seriesTime, &s->seriesDate})
    if (!trimmed(*t).isEmpty()) return trimmed(*t);
  // A file-set record often names neither: its number tells the series apart.
  if (!trimmed(s->seriesNumber).isEmpty()) return trimmed(s->seriesNumber);
  return trimmed(s->name);
}

// Name components are separated by ^: "A^B^C" becomes "A, B". A name without a second component
// keeps the comma, as in "A, ".
QString patientText(const PatientItem* p) {
  const QStringList parts = trimmed(p->name).split('^');
  return QStringLiteral("%1, %2").arg(parts.value(0).trimmed(), parts.value(1).trimmed());
}

QString studyText(const StudyItem* st) {
  // A date that does not parse as yyyyMMdd is shown as it was stored.
  const QDate d = QDate::fromString(trimmed(st->studyDate), QStringLiteral("yyyyMMdd"));
  const QString date = d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : trimmed(st->studyDate);
  return QStringLiteral("%1, %2").arg(date, trimmed(st->description));
}

// The item's place among its parent's children of the same type (the tree's order).
int orderOf(const ZVitem* item) {
  // Siblings of another type are passed over without counting. An item without a parent gets 0.
  int i = 0;
  for (BAtree* c = item->Parent() ? item->Parent()->getFirstChild() : nullptr; c; c = c->getNext()) {
    if (c == item) return i;
    if (static_cast<ZVitem*>(c)->Type() == item->Type()) ++i;
  }
  return i;
}

// The previous and next item of the same type among the siblings.
std::vector<ZVitem*> neighbours(ZVitem* item) {
  // Holds at most two items, the previous one first. Siblings of another type are skipped until
  // one of the right type turns up.
  std::vector<ZVitem*> out;
  for (BAtree* c = item->getPrevious(); c; c = c->getPrevious())
    if (static_cast<ZVitem*>(c)->Type() == item->Type()) {
      out.push_back(static_cast<ZVitem*>(c));
      break;
    }
  for (BAtree* c = item->getNext(); c; c = c->getNext())
    if (static_cast<ZVitem*>(c)->Type() == item->Type()) {
      out.push_back(static_cast<ZVitem*>(c));
      break;
    }
  return out;
}

void sortNodes(CZVpopupMenuView::ObList& l) {
  std::stable_sort(l.begin(), l.end(), [](const auto& a, const auto& b) {
    // Several windows of one series have the same place in the tree, so their window number
    // decides: 1 comes before 2.
    const int oa = orderOf(a->item), ob = orderOf(b->item);
    return oa != ob ? oa < ob : a->number < b->number;
  });
  for (auto& n : l) sortNodes(n->children);
}

// Finds the node of an item or appends a new one without a frame. Nodes are allocated singly, so a
// returned pointer stays good while the list grows. The match is by item alone, so a second window
// of the same series would get the first window's node.
CZVpopupMenuView::ObNode* child(CZVpopupMenuView::ObList& l, ZVitem* item) {
  for (auto& n : l)
    if (n->item == item) return n.get();
  l.push_back(std::make_unique<CZVpopupMenuView::ObNode>());
  l.back()->item = item;
  return l.back().get();
}

MenuItem* seriesEntry(const CZVpopupMenuView::ObNode& n) {
  auto* s = static_cast<SeriesItem*>(n.item);
  auto* e = new ItemView(ItemView::Navigation, 0, n.frame);
  e->treeItem = n.item;
  QString t = seriesText(s);
  // The number is set only when a series has several windows, which then read "text :1" and "text
  // :2".
  if (n.number > 0) t += QStringLiteral(" :%1").arg(n.number);
  if (n.frame) {
    e->SetTitle(t);
    e->image = 0;
  } else {
    // Brackets and italics mark a series that has no window yet; choosing it opens one.
    e->SetTitle(QStringLiteral("[ %1 ]").arg(t));
    e->SetItalic(true);
    e->image = 1;
  }
  if (n.current) {
    e->SetBold(true);
    e->marked = true;
  }
  return e;
}

// A study that shows no series: the entry that expands it.
MenuItem* collapsedStudyEntry(StudyItem* st) {
  auto* e = new ItemView(ItemView::Navigation, 0, nullptr);
  e->treeItem = st;
  e->SetTitle(QStringLiteral("[ %1 ]").arg(studyText(st)));
  e->SetItalic(true);
  e->image = 6;
  e->greyed = !ZVselection().CanExpandStudy(st);
  return e;
}

// Whether the window of the frame is still open.
bool isOpen(QnMDIChildFrame* frame) {
  // The frame may have closed since the item was made. Its address is only compared with the open
  // windows and not dereferenced, so a stale pointer does no harm here.
  CQnMainFrame* main = CQnMainFrame::instance();
  if (!main || !frame) return false;
  const auto all = main->children();
  return std::find(all.begin(), all.end(), frame) != all.end();
}
}  // namespace

CZVpopupMenuView::MenuItemView::MenuItemView(int t, int32_t v, void* o) : type(t), value(v), object(o) {
  // The item holds a reference on its level or presentation state for as long as it lives. The
  // destructor releases under the same test, so type and object must not change after
  // construction.
  if (type == Preset && object) static_cast<ZVwindowLevel*>(object)->AddRef();
  if ((type == ApplyState || type == DeleteState) && object) static_cast<DCODpresentationState*>(object)->retain();
}

CZVpopupMenuView::MenuItemView::~MenuItemView() {
  if (type == Preset && object) static_cast<ZVwindowLevel*>(object)->Release();
  if ((type == ApplyState || type == DeleteState) && object) static_cast<DCODpresentationState*>(object)->release();
}

namespace {
// The menus' image list: 16-pixel images on magenta.
void loadImages(CQnUInewMenu& m) { m.LoadImageList(6414, 16, QColor(255, 0, 255)); }
}  // namespace

CZVpopupMenuView::CZVpopupMenuView(CZVviewMosaicInput* view) : CZVpopupMenu(view, view), view_(view) {
  loadImages(*this);
}

CZVpopupMenuView::CZVpopupMenuView(QnCmdTarget* owner, QWidget* widget, CZVviewMosaicInput* view)
    : CZVpopupMenu(owner, widget), view_(view) {
  loadImages(*this);
}

CZVpopupMenuView::~CZVpopupMenuView() = default;

// ---- navigation tree

CZVpopupMenuView::ObList CZVpopupMenuView::NavigationNodes(QnMDIChildFrame* own) {
  // The tree grows in passes: first a node for each open window, then the neighbours of these
  // series and studies, then the series of studies still empty. The order matters, because each
  // later pass adds only what the earlier ones left out.
  ObList patients;
  CQnMainFrame* main = CQnMainFrame::instance();
  if (!main) return patients;
  std::vector<std::pair<SeriesItem*, QnMDIChildFrame*>> open;
  // Windows are counted per series before any node is made, since the first window must already
  // know whether it needs a number.
  std::map<SeriesItem*, int> windows;
  for (QnMDIChildFrame* c : main->children())
    if (SeriesItem* s = ZVseriesOfFrame(c); s && s->Study() && s->Patient()) {
      open.emplace_back(s, c);
      ++windows[s];
    }
  std::map<SeriesItem*, int> numbered;
  std::set<ZVitem*> listed;
  // Creates the patient and study nodes on demand, so calling it for a study is enough to list
  // that study, even without series.
  auto studyNode = [&](StudyItem* st) { return child(child(patients, st->Patient())->children, st); };
  for (auto& [s, c] : open) {
    // Made directly and not through child, which would merge two windows of one series into one
    // node.
    auto n = std::make_unique<ObNode>();
    n->frame = c;
    n->item = s;
    n->current = c == own;
    if (windows[s] > 1) n->number = ++numbered[s];
    studyNode(s->Study())->children.push_back(std::move(n));
    listed.insert(s);
  }
  // The neighbours of each open series: the series before and after it in its study and the studies
  // before and after its study.
  for (auto& [s, c] : open) {
    // All open series are already in listed here, so a neighbour that is open is not added again.
    // With series 1 and 3 open, 2 is a neighbour of both but gets one node.
    for (ZVitem* nb : neighbours(s))
      if (listed.insert(nb).second) child(studyNode(s->Study())->children, nb);
    // Only the study node is made here. If it stays empty, the next pass fills it with its series;
    // a study whose series are not known stays empty and is shown as collapsed.
    for (ZVitem* st : neighbours(s->Study())) studyNode(static_cast<StudyItem*>(st));
  }
  // A study that holds no node lists its series, when it has them.
  for (auto& p : patients)
    for (auto& st : p->children)
      if (st->children.empty())
        for (SeriesItem* s : static_cast<StudyItem*>(st->item)->Series()) child(st->children, s);
  // Sorting comes last because the passes append in window order, not in tree order.
  sortNodes(patients);
  return patients;
}

CQnUInewMenu::ListMenuItem* CZVpopupMenuView::StudyEntries(ZVitem* study, const ObList& series) {
  // The caller owns the returned list. The entry after the separator opens the whole study; it
  // carries the study as its tree item and no frame.
  auto* l = new ListMenuItem();
  for (const auto& n : series) l->Add(seriesEntry(*n));
  l->Add(separator());
  auto* all = new ItemView(ItemView::OpenStudy, 0, nullptr);
  all->treeItem = study;
  all->SetTitle(QnResString(6374));
  l->Add(all);
  return l;
}

CQnUInewMenu::ListMenuItem* CZVpopupMenuView::NavigationEntries(const ObList& patients) {
  if (patients.empty()) return nullptr;
  auto* top = new ListMenuItem();
  // A level of one node is not wrapped in a popup of its own when its parent level holds one node.
  const bool onePatient = patients.size() == 1;
  for (const auto& p : patients) {
    // Three shapes result. One patient with one study puts the series straight into the top list;
    // one patient with two studies gives two study popups; two patients give a popup each, with
    // study popups inside even for a single study.
    ListMenuItem* studies = onePatient ? top : new ListMenuItem();
    const bool inline_ = onePatient && p->children.size() == 1;
    for (const auto& st : p->children) {
      auto* study = static_cast<StudyItem*>(st->item);
      if (st->children.empty()) {
        studies->Add(collapsedStudyEntry(study));
        continue;
      }
      ListMenuItem* entries = StudyEntries(study, st->children);
      if (inline_) {
        for (MenuItem* e : entries->items) studies->Add(e);
        // The entries now belong to studies, so the list is emptied before it is deleted.
        entries->items.clear();
        delete entries;
      } else {
        auto* e = new MenuItem();
        e->SetPopup(studyText(study), entries);
        e->image = 7;
        studies->Add(e);
      }
    }
    if (!onePatient) {
      auto* e = new MenuItem();
      e->SetPopup(patientText(static_cast<PatientItem*>(p->item)), studies);
      e->image = 8;
      top->Add(e);
    }
  }
  return top;
}

// ---- the other popups

CQnUInewMenu::ListMenuItem* CZVpopupMenuView::textInfos() {
  CZVdisplayTextInfosList* list = CZVdisplayTextInfosList::GetInstance();
  if (!view_) return nullptr;
  // The configuration the tiles show is the one marked.
  ZVdisplayTextInfos* shown = view_->CurrentTextInfos();
  const std::string current = shown ? shown->GetName() : std::string();
  auto* l = new ListMenuItem();
  // This entry has no configuration object, which Dispatch turns into an empty name. It is marked
  // when the tiles show no configuration or an unnamed one.
  auto* none = new ItemView(ItemView::TextInfo, 0, nullptr);
  none->SetTitle(QnResString(6058));
  none->marked = current.empty();
  l->Add(none);
  l->Add(separator());
  // Without a configuration list the popup still offers the entry above.
  for (int i = 0; list && i < list->GetCount(); ++i) {
    ZVdisplayTextInfos* c = list->GetAt(i);
    if (!c) continue;
    auto* e = new ItemView(ItemView::TextInfo, 0, c);
    e->SetTitle(QString::fromStdString(c->GetName()));
    e->marked = !current.empty() && c->GetName() == current;
    l->Add(e);
  }
  return l;
}

CQnUInewMenu::ListMenuItem* CZVpopupMenuView::presets() {
  CIrc* a = view_ ? view_->GetActiveIrc() : nullptr;
  CZVframe* f = a ? a->GetFrame() : nullptr;
  // Kept for Dispatch, which writes the chosen preset into this level. It is set before the early
  // return, so it does not keep a level from an earlier build.
  current_ = a ? a->GetWindowLevel() : nullptr;
  if (!displayOption_ || !f || !current_) return nullptr;
  // Presets are looked up by modality. An image without one, or a frame without an image, uses the
  // list "All", which gets no default presets added.
  std::string name = "All";
  if (CZVimage* im = f->GetImage(); im && !im->GetModality().empty()) name = im->GetModality();
  auto* list = new CZVwindowLevelList(name);
  list->LoadPresets();
  list->RemoveTailRelease();
  if (name != "All") list->AddDefaultPresetsIfNamed();
  list->AddPredef100(view_->ModelSettings()->Get());
  auto* l = new ListMenuItem();
  bool marked = false;
  auto add = [&](ZVwindowLevel* w) {
    auto* e = new MenuItemView(MenuItemView::Preset, 0, w);
    e->SetTitle(QString::fromStdString(w->GetName()));
    const bool lut = current_->GetState() == ZVwindowLevel::Preset;
    // A level in the Preset state is matched by name. Otherwise equal limits match, or both being
    // in the Default state. With current limits 0 and 80, the first entry with 0 and 80 is marked
    // and a later one with the same limits is not.
    const bool match =
        lut ? (w->GetState() == ZVwindowLevel::Preset && w->GetName() == current_->GetName())
            : ((w->GetLow() == current_->GetLow() && w->GetHigh() == current_->GetHigh()) ||
               (current_->GetState() == ZVwindowLevel::Default && w->GetState() == ZVwindowLevel::Default));
    if (match && !marked) e->marked = marked = true;
    l->Add(e);
  };
  int count = 0;
  for (int i = 0; i < list->GetCount(); ++i, ++count) add(list->GetAt(i));
  // The frame's own levels follow the presets, so when both match it is the preset that carries
  // the mark.
  if (CZVwindowLevelList* own = f->GetWindowLevelList()) {
    if (own->GetCount() > 0) l->Add(separator());
    for (int i = 0; i < own->GetCount(); ++i, ++count) add(own->GetAt(i));
  }
  // The items took their own references to the levels in their constructor, so the list can be
  // given up before the menu is shown.
  list->Release();
  // One entry is enough: a frame without stored windows offers its own default range.
  if (count < 1) {
    delete l;
    return nullptr;
  }
  return l;
}

CQnUInewMenu::ListMenuItem* CZVpopupMenuView::pseudoColours() {
  const int n = CPseudoColorManager::GetCount();
  if (!displayOption_ || n < 1) return nullptr;
  CIrc* a = view_ ? view_->GetActiveIrc() : nullptr;
  const int current = a ? a->GetPaletteIndex() : 0;
  auto* l = new ListMenuItem();
  auto* grey = new MenuItem();
  // A plain command of the owner: its check mark comes from the command update in build, while the
  // colours below are marked here.
  grey->SetCheckCommand(ID_GREY_PALETTE, 6358);
  l->Add(grey);
  l->Add(separator());
  for (int i = 0; i < n; ++i) {
    auto* e = new MenuItemView(MenuItemView::PseudoColour, i, nullptr);
    e->SetTitle(QString::fromStdString(CPseudoColorManager::GetName(i)));
    // The palette index is one above the entry's number: index 3 marks entry 2, and index 0 marks
    // no colour. Dispatch adds the 1 again when it sends the choice.
    e->marked = current == i + 1;
    l->Add(e);
  }
  return l;
}

CQnUInewMenu::ListMenuItem* CZVpopupMenuView::screens(QString* title) {
  if (screenCount_ <= 1 || !screenOption_) return nullptr;
  // Screens count from 0 inside and from 1 in the texts. With two screens and the view on screen
  // 0, other is 1 and the title shows 2.
  const int other = currentScreen_ == 0 ? 1 : 0;
  *title = screenCount_ == 2 ? QnResFormat(6077, QString::number(other + 1)) : QnResFormat(6077, QString());
  SeriesItem* s = view_ ? ZVseriesOfFrame(view_->GetParentFrame()) : nullptr;
  std::list<SeriesItem*> studyOpen;
  if (s && s->Study()) s->Study()->CollectOpenSeries(studyOpen);
  auto* l = new ListMenuItem();
  // With more than two screens the target has to be picked from a submenu; with two there is only
  // one other screen, so the entries act directly.
  if (screenCount_ > 2) {
    auto entries = [&](int type) {
      auto* sub = new ListMenuItem();
      for (int i = 0; i < screenCount_; ++i) {
        auto* e = new ItemView(type, i, nullptr);
        e->SetTitle(QString::number(i + 1));
        e->marked = i == currentScreen_;
        sub->Add(e);
      }
      return sub;
    };
    auto* move = new MenuItem();
    move->SetPopup(QnResFormat(6492, QString()), entries(ItemView::MoveToScreen));
    move->image = 19;
    l->Add(move);
    // Moving the study is offered only when it has more than one open series, as it would
    // otherwise equal moving this window.
    if (studyOpen.size() > 1) {
      auto* study = new MenuItem();
      study->SetPopup(QnResFormat(6493, QString()), entries(ItemView::StudyScreen));
      study->image = 6;
      l->Add(study);
    }
  } else {
    static const int kEntries[][3] = {{ItemView::MoveToScreen, 6492, 19}, {ItemView::StudyScreen, 6493, 6}};
    for (const auto& k : kEntries) {
      auto* e = new ItemView(k[0], other, nullptr);
      e->SetTitle(QnResFormat(k[1], QString()));
      e->image = k[2];
      l->Add(e);
    }
  }
  return l;
}

CQnUInewMenu::ListMenuItem* CZVpopupMenuView::closeEntries() {
  auto* l = new ListMenuItem();
  auto* c = new MenuItem();
  c->SetCommand(ID_CLOSE_FRAME, 6425);
  c->image = 19;
  l->Add(c);
  SeriesItem* s = view_ ? ZVseriesOfFrame(view_->GetParentFrame()) : nullptr;
  StudyItem* study = s ? s->Study() : nullptr;
  PatientItem* patient = s ? s->Patient() : nullptr;
  CQnMainFrame* main = CQnMainFrame::instance();
  // Without a series, its study and patient, or in a menu that belongs to no view, closing the one
  // window is all that is offered.
  if (!seriesView_ || !study || !patient || !main) return l;
  bool otherPatients = false, siblingStudies = false;
  // Counts this view's own window too, so 2 means one more window of the same study.
  int inStudy = 0;
  for (QnMDIChildFrame* f : main->children())
    if (SeriesItem* o = ZVseriesOfFrame(f)) {
      if (o->Patient() != patient)
        otherPatients = true;
      else if (o->Study() != study)
        siblingStudies = true;
      else
        ++inStudy;
    }
  // The widest spread of open windows decides. A window of another patient brings all five
  // entries, one of another study of this patient 10, 12 and 13, and a second window of this study
  // 10 and 12. The numbers become item types, so they must match the types that Dispatch handles.
  std::vector<int> types;
  if (otherPatients)
    types = {10, 11, 12, 13, 14};
  else if (siblingStudies)
    types = {10, 12, 13};
  else if (inStudy >= 2)
    types = {10, 12};
  // Each type used above needs a row here, because at throws on a missing key.
  static const std::map<int, std::pair<int32_t, int>> kText = {
      {10, {6486, 6}}, {11, {6487, 8}}, {12, {6488, 0}}, {13, {6489, 6}}, {14, {6490, 8}}};
  for (int t : types) {
    auto* e = new ItemView(t, 0, nullptr);
    e->SetTitle(QnResString(kText.at(t).first));
    e->image = kText.at(t).second;
    l->Add(e);
  }
  return l;
}

bool CZVpopupMenuView::Build() {
  // This items_ is the list of menu items and hides the base class's map of the same name, which
  // FindItem reads.
  items_ = std::make_unique<ListMenuItem>();
  // Takes over sub in every case: null adds nothing, an empty list is deleted, any other goes into
  // the new item. The helpers can thus return null when they have nothing to offer.
  auto popup = [this](int32_t text, ListMenuItem* sub, int image) {
    if (!sub) return;
    if (sub->GetCount() == 0) {
      delete sub;
      return;
    }
    auto* p = new MenuItem();
    p->SetPopupId(text, sub);
    p->image = image;
    items_->Add(p);
  };
  CIrc* active = view_ ? view_->GetActiveIrc() : nullptr;
  // The display options need the view's display-options object, which this view does not keep.
  popup(6351, textInfos(), -1);
  auto* interpolation = new MenuItem();
  interpolation->SetCommand(ID_INTERPOLATION, 6352);
  items_->Add(interpolation);
  popup(6372, NavigationEntries(NavigationNodes(view_ ? view_->GetParentFrame() : nullptr)), 2);
  items_->Add(separator());
  popup(6514, presentationStates(), -1);
  popup(6373, presets(), -1);
  popup(6353, pseudoColours(), 5);
  if (displayOption_ && active) {
    auto* params = new MenuItem();
    params->SetCheckCommand(ID_COLOUR_BAR, 6527);
    items_->Add(params);
    items_->Add(separator());
  }
  auto* copy = new MenuItem();
  copy->SetCommand(ID_EDIT_COPY, 6357);
  copy->image = 4;
  items_->Add(copy);
  items_->Add(separator());
  QString screensTitle;
  if (ListMenuItem* sc = screens(&screensTitle)) {
    auto* p = new MenuItem();
    p->SetPopup(screensTitle, sc);
    items_->Add(p);
  }
  popup(6491, closeEntries(), -1);
  items_->RemoveExtraSeparators();
  return true;
}

uint32_t CZVpopupMenuView::Show(int x, int y) {
  click_ = QPoint(x, y);
  {
    // The wait cursor ends with this block, before the menu waits for the user.
    QnWaitCursor wait;
    if (!Build() || items_->GetCount() == 0 || !Load(items_.get())) {
      items_.reset();
      return 0;
    }
  }
  const uint32_t id = Dispatch(x, y);
  // Dropped only now, since Dispatch works on an item of this list and may load the list again.
  items_.reset();
  return id;
}

// ---- actions

bool CZVpopupMenuView::OpenSeries(ZVitem* item) {
  auto* s = dynamic_cast<SeriesItem*>(item);
  // A null item or one that is not a series gives false, and the series is opened only after its
  // headers have loaded.
  return s && s->LoadHeaders() && s->Open();
}

// Returns 0 unless a study was expanded and the menu ran again; then it returns the id chosen
// there, whose action is already done.
uint32_t CZVpopupMenuView::Navigate(MenuItemView* item, int x, int y) {
  CQnMainFrame* main = CQnMainFrame::instance();
  if (!main) return 0;
  auto* target = static_cast<QnMDIChildFrame*>(item->object);
  QnMDIChildFrame* own = view_ ? view_->GetParentFrame() : nullptr;
  const int ownScreen = view_ ? view_->ScreenIndex() : 0;
  if (target) {
    if (!isOpen(target)) return 0;
    if (seriesView_ && own && target != own) {
      // The chosen window takes the menu view's cell; an enlarged menu view hands the enlargement on.
      const bool enlarged = own->isMaximized();
      if (target->isMinimized() || target->isMaximized()) target->showNormal();
      // The cell is taken before the tiling call, which can move the windows.
      const int cell = CZVoleZVviewDropTarget::CellOf(own, ownScreen);
      if (enlarged) own->showNormal();
      main->MDIActivate(target);
      main->TileWindows(ownScreen, cell);
      if (enlarged) target->showMaximized();
    } else if (seriesView_) {
      main->MDIActivate(target);
      target->raise();
    } else {
      // Here the menu belongs to the MDI area: the window goes back to normal size and is tiled on
      // its series' own screen, at the clicked cell or at -1 when there is none.
      if (target->isMinimized() || target->isMaximized()) target->showNormal();
      main->MDIActivate(target);
      main->TileWindows(ZVseriesOfFrame(target) ? ZVseriesOfFrame(target)->ScreenIndex : -1, placeCell_);
    }
    return 0;
  }
  ZVitem* tree = item->treeItem;
  if (!tree) return 0;
  // The place is stored on the tree item before it is opened. From a view's menu it is that view's
  // own cell; from the MDI area it is the clicked one, and without a click cell or screen the
  // stored place stays as it was.
  if (seriesView_ && own) {
    tree->ScreenIndex = ownScreen;
    tree->WindowIndex = CZVoleZVviewDropTarget::CellOf(own, ownScreen);
  } else if (placeScreen_ >= 0 || placeCell_ >= 0) {
    tree->ScreenIndex = placeScreen_;
    tree->WindowIndex = placeCell_;
  }
  if (tree->Type() == ZVitem::TypeSeries) {
    OpenSeries(tree);
    return 0;
  }
  if (tree->Type() != ZVitem::TypeStudy) return 0;
  auto* study = static_cast<StudyItem*>(tree);
  // A study that already knows its series is not expanded again. The list is read anew below,
  // after the expansion has filled it.
  if (study->Series().empty() && !ZVselection().ExpandStudy(study)) return 0;
  const auto series = study->Series();
  if (series.empty()) return 0;
  // The expanded study becomes a popup of its series and the menu opens again beside the click.
  ObList nodes;
  for (SeriesItem* s : series) {
    nodes.push_back(std::make_unique<ObNode>());
    nodes.back()->item = s;
    // Null for a series without a window, which makes seriesEntry show it in brackets.
    nodes.back()->frame = s->childFrame.data();
  }
  // The chosen item itself becomes the popup, so it keeps its place in the list when the menu is
  // rebuilt. A click at 100, 200 reopens the menu at 164, 232, and expanding another study nests
  // one more Dispatch.
  item->SetPopup(item->text, StudyEntries(study, nodes));
  item->SetItalic(false);
  item->image = 7;
  if (!Load(items_.get())) return 0;
  return Dispatch(x + kReopenDx, y + kReopenDy);
}

void CZVpopupMenuView::closeAction(int type) {
  // Closing may end the menu's own window: the windows close once the menu is gone.
  QPointer<QnMDIChildFrame> own = view_ ? view_->GetParentFrame() : nullptr;
  CQnMainFrame* main = CQnMainFrame::instance();
  if (!main || !own) return;
  // The menu object is gone when this runs, so the lambda captures only the guarded frame pointer
  // and the type, not this. If the frame has closed meanwhile, own is null and nothing happens.
  // The series, study and patient are looked up then, not now.
  QTimer::singleShot(0, main, [own, type] {
    SeriesItem* s = own ? ZVseriesOfFrame(own) : nullptr;
    StudyItem* study = s ? s->Study() : nullptr;
    PatientItem* patient = s ? s->Patient() : nullptr;
    if (!study || !patient) return;
    switch (type) {
      case ItemView::CloseStudySeries:
        study->CollectAndCloseSeries();
        break;
      case ItemView::ClosePatientWindows:
        patient->CloseWindows(false);
        break;
      case ItemView::CloseOtherSeries:
        for (SeriesItem* o : study->Series())
          if (o != s && o->IsOpen()) o->CloseDocument();
        break;
      case ItemView::CloseSiblingStudies:
        for (StudyItem* o : patient->Studies())
          if (o != study) o->CollectAndCloseSeries();
        break;
      case ItemView::CloseOtherPatients:
        patient->CloseOtherPatients(false);
        break;
      default:
        break;
    }
  });
}

uint32_t CZVpopupMenuView::Dispatch(int x, int y) {
  const uint32_t id = Track(nullptr, x, y);
  // Only items made by this class are handled below. A plain command was already sent by Track,
  // and a cancelled menu gives id 0, which normally finds no item.
  auto* item = dynamic_cast<MenuItemView*>(FindItem(id));
  if (!item) return id;
  switch (item->type) {
    case MenuItemView::Navigation:
      // A non-zero result is the choice of the reopened menu, already carried out, and is passed
      // on as the result.
      if (const uint32_t again = Navigate(item, x, y)) return again;
      break;
    case MenuItemView::Preset: {
      auto* w = static_cast<ZVwindowLevel*>(item->object);
      if (!w || !current_ || !view_) break;
      // presets left the active level in current_. The choice is copied into that object in place,
      // and the view is told only afterwards, so that it finds the new values.
      current_->CopyFrom(w, 2);
      if (current_->GetState() == ZVwindowLevel::Default) current_->ReapplyDefault();
      QnSendMessage(view_->hwnd(), g_WM_ZVVIEWSETINFO, 1, 0);
      break;
    }
    case MenuItemView::OpenStudy: {
      auto* study = dynamic_cast<StudyItem*>(item->treeItem);
      if (!study) break;
      // Series take consecutive cells: from cell 2, three series get 2, 3 and 4. With -1 no place
      // is set and each series keeps the one it has.
      int cell = placeCell_;
      if (seriesView_ && view_ && view_->GetParentFrame())
        cell = CZVoleZVviewDropTarget::CellOf(view_->GetParentFrame(), view_->ScreenIndex());
      for (SeriesItem* s : study->Series()) {
        if (cell >= 0) {
          s->ScreenIndex = seriesView_ && view_ ? view_->ScreenIndex() : placeScreen_;
          s->WindowIndex = cell++;
        }
        OpenSeries(s);
      }
      break;
    }
    case MenuItemView::PseudoColour:
      if (view_) QnSendMessage(view_->hwnd(), g_WM_ZVVIEWSETINFO, 7, LPARAM(item->value + 1));
      break;
    case MenuItemView::MoveToScreen:
    case MenuItemView::StudyScreen: {
      SeriesItem* s = view_ ? ZVseriesOfFrame(view_->GetParentFrame()) : nullptr;
      CQnMainFrame* main = CQnMainFrame::instance();
      if (!s || !main) break;
      std::list<SeriesItem*> moved{s};
      // The whole study replaces the single series. Every series gets its new screen first, then
      // one call tiles them together.
      if (item->type == MenuItemView::StudyScreen && s->Study()) {
        moved.clear();
        s->Study()->CollectOpenSeries(moved);
      }
      for (SeriesItem* o : moved) o->ScreenIndex = item->value;
      main->TileWindows(item->value, -1);
      break;
    }
    case MenuItemView::CloseStudySeries:
    case MenuItemView::ClosePatientWindows:
    case MenuItemView::CloseOtherSeries:
    case MenuItemView::CloseSiblingStudies:
    case MenuItemView::CloseOtherPatients:
      closeAction(item->type);
      break;
    case MenuItemView::TextInfo: {
      if (!view_) break;
      auto* config = static_cast<ZVdisplayTextInfos*>(item->object);
      view_->SetTextInfoName(config ? config->GetName() : std::string());
      view_->InvalidateTiles(true);
      view_->update();
      view_->Refresh(true);
      break;
    }
    case MenuItemView::ApplyState:
      // The item holds a reference on the state until the list is dropped after Dispatch, so the
      // pointer is valid during the send. The same holds for the deletion below.
      if (view_) QnSendMessage(view_->hwnd(), g_WM_ZVVIEWSETINFO, 8, reinterpret_cast<LPARAM>(item->object));
      break;
    case MenuItemView::DeleteState:
      if (view_) QnSendMessage(view_->hwnd(), g_WM_ZV_DELETE_PS, 0, reinterpret_cast<LPARAM>(item->object));
      break;
    default:
      break;
  }
  return id;
}

// ---- the main frame's menu

CZVpopupMenuMainFrm::CZVpopupMenuMainFrm(QnCmdTarget* owner, QWidget* widget, CZVviewMosaicInput* view,
                                         int screen)
    : CZVpopupMenuView(owner, widget, nullptr), activeView_(view), screen_(screen) {
  // With this off and the base's view null, Navigate places windows by placeScreen_ and placeCell_
  // and not by the cell of a view. The active view is kept apart in activeView_.
  seriesView_ = false;
}

bool CZVpopupMenuMainFrm::Build() {
  items_ = std::make_unique<ListMenuItem>();
  auto* layouts = new ListMenuItem();
  // A row with 1 and 2 stands for one row of two columns. The picker row's own sizes are not used,
  // since Dispatch shows the table picker for it.
  static const struct {
    int32_t text;
    int image, rows, columns;
    bool picker;
  } kLayouts[] = {{6427, 12, 1, 1, false}, {6428, 13, 2, 1, false}, {6430, 14, 1, 2, false},
                  {6429, 15, 3, 1, false}, {6431, 16, 1, 3, false}, {6432, 17, 0, 0, true},
                  {6433, 18, 0, 0, false}};
  for (const auto& k : kLayouts) {
    auto* e = new MenuItemMainFrm(k.rows, k.columns, k.picker);
    e->SetTitle(QnResString(k.text));
    e->image = k.image;
    layouts->Add(e);
  }
  auto* p = new MenuItem();
  p->SetPopupId(6426, layouts);
  items_->Add(p);
  // The tree is offered only when an image view is active. It is built without an own frame, so no
  // entry is marked as current.
  if (activeView_)
    if (ListMenuItem* nav = NavigationEntries(NavigationNodes(nullptr))) {
      auto* n = new MenuItem();
      n->SetPopupId(6372, nav);
      n->image = 2;
      items_->Add(n);
    }
  return true;
}

uint32_t CZVpopupMenuMainFrm::Dispatch(int x, int y) {
  const uint32_t id = Track(nullptr, x, y);
  MenuItem* chosen = FindItem(id);
  CQnMainFrame* main = CQnMainFrame::instance();
  if (!chosen || !main) return id;
  // The layout entries are titles with ids above all commands, so Track has sent nothing and the
  // choice is acted on here.
  if (auto* t = dynamic_cast<MenuItemMainFrm*>(chosen)) {
    if (t->picker) {
      main->ShowTablePicker(QPoint(x, y));  // where the menu was opened
    } else {
      main->SetTileMode(t->rows, t->columns, screen_);
      main->TileWindows(screen_, -1);
    }
    return id;
  }
  auto* item = dynamic_cast<MenuItemView*>(chosen);
  if (!item) return id;
  // The tile cell under the click places a series opened from the tree.
  placeScreen_ = -1;
  // Both are cleared on each call, because Navigate can run Dispatch again on this object at
  // another point.
  placeCell_ = -1;
  if (QWidget* area = main->GetMDIClient() ? main->GetMDIClient()->viewport() : nullptr) {
    const QPoint at = area->mapFromGlobal(QPoint(x, y));
    // A click outside the viewport leaves both at -1, and the chosen series then keeps its stored
    // place.
    if (area->rect().contains(at)) {
      placeScreen_ = screen_;
      placeCell_ = CZVoleZVviewDropTarget::CellAt(at, screen_);
    }
  }
  if (item->type == MenuItemView::Navigation) {
    if (const uint32_t again = Navigate(item, x, y)) return again;
  } else if (item->type == MenuItemView::OpenStudy) {
    if (auto* study = dynamic_cast<StudyItem*>(item->treeItem)) {
      int cell = placeCell_;
      for (SeriesItem* s : study->Series()) {
        // As in a view's menu, the series fill consecutive cells from the clicked one, and without
        // a cell their places stay untouched.
        if (cell >= 0) {
          s->ScreenIndex = placeScreen_;
          s->WindowIndex = cell++;
        }
        OpenSeries(s);
      }
    }
  }
  return id;
}

namespace {
// Opens the main frame's menu on a right click into the empty MDI area. The frame is its parent
// and so deletes it.
class MdiAreaMenu : public QObject {
 public:
  explicit MdiAreaMenu(CQnMainFrame* frame) : QObject(frame), frame_(frame) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::ContextMenu) return false;
    auto* c = static_cast<QContextMenuEvent*>(e);
    // Only the empty area: a window's own menu event passes on unanswered.
    if (static_cast<QWidget*>(o)->childAt(c->pos())) return false;
    QnMDIChildFrame* active = frame_->MDIGetActive();
    // When no window is active, or the active one shows another kind of view, the menu works for
    // screen 0 and leaves out the navigation tree.
    auto* view = active ? dynamic_cast<CZVviewMosaicInput*>(active->GetActiveView()) : nullptr;
    const int screen = view ? view->ScreenIndex() : 0;
    CZVpopupMenuMainFrm menu(frame_, frame_, view, screen);
    if (menu.Build() && menu.items()->GetCount() > 0 && menu.Load(menu.items()))
      menu.Dispatch(c->globalPos().x(), c->globalPos().y());
    // The event counts as handled even when no menu could be loaded, so the viewport does not see
    // it.
    return true;
  }

 private:
  CQnMainFrame* frame_;
};
}  // namespace

void ZVinstallMdiAreaMenu(CQnMainFrame* frame) {
  // The filter needs the MDI area's viewport, so a call before that area exists installs nothing.
  if (!frame || !frame->GetMDIClient()) return;
  frame->GetMDIClient()->viewport()->installEventFilter(new MdiAreaMenu(frame));
}
