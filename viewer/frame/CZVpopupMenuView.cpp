#include "CZVpopupMenuView.h"
#include <algorithm>

#include "CPseudoColorManager.h"
#include "CQnMainFrame.h"
#include "CSeriesDoc.h"
#include "CZVviewMosaicInput.h"
#include "DCODpresentationState.h"
#include "QnFrame.h"
#include "QnResources.h"
#include "QnUser.h"
#include "ZVframe.h"
#include "ZVirc.h"
#include "ZVregisteredMessages.h"
#include "ZVviewerItems.h"
#include "ZVwindowLevel.h"

namespace {
constexpr uint32_t ID_EDIT_COPY_CMD = 57634, ID_GREY = 38027, ID_CLOSE_WINDOW = 6440;

CQnUInewMenu::MenuItem* separator() {
  auto* s = new CQnUInewMenu::MenuItem();
  s->SetSeparator();
  return s;
}

QString seriesText(const SeriesItem* s) {
  if (!s->description.empty()) return QString::fromStdString(s->description);
  return QString::fromStdString(s->name);
}

QString patientText(const PatientItem* p) {
  const QString n = QString::fromStdString(p->name);
  const QStringList parts = n.split('^');
  if (parts.size() >= 2) return QStringLiteral("%1, %2").arg(parts[0], parts[1]);
  return n;
}
}  // namespace

CZVpopupMenuView::MenuItemView::MenuItemView(int t, int32_t v, void* o) : type(t), value(v), object(o) {
  if (type == Preset && object) static_cast<ZVwindowLevel*>(object)->AddRef();
  if ((type == ApplyState || type == DeleteState) && object) static_cast<DCODpresentationState*>(object)->retain();
}

CZVpopupMenuView::MenuItemView::~MenuItemView() {
  if (type == Preset && object) static_cast<ZVwindowLevel*>(object)->Release();
  if ((type == ApplyState || type == DeleteState) && object) static_cast<DCODpresentationState*>(object)->release();
}

CZVpopupMenuView::CZVpopupMenuView(CZVviewMosaicInput* view) : CZVpopupMenu(view, view), view_(view) {}

CZVpopupMenuView::~CZVpopupMenuView() = default;

CQnUInewMenu::ListMenuItem* CZVpopupMenuView::navigationTree() {
  CQnMainFrame* main = CQnMainFrame::instance();
  if (!main) return nullptr;
  // The open series windows, grouped under their studies and patients in the tree's order.
  std::vector<std::pair<SeriesItem*, QnMDIChildFrame*>> open;
  for (QnMDIChildFrame* c : main->children())
    if (SeriesItem* s = ZVseriesOfFrame(c)) open.emplace_back(s, c);
  if (open.empty()) return nullptr;
  std::vector<PatientItem*> patients;
  for (auto& [s, c] : open)
    if (PatientItem* p = s->Patient(); p && std::find(patients.begin(), patients.end(), p) == patients.end())
      patients.push_back(p);
  QnMDIChildFrame* own = view_->GetParentFrame();
  auto seriesList = [&](StudyItem* st) {
    auto* l = new ListMenuItem();
    for (SeriesItem* s : st->Series())
      for (auto& [os, c] : open)
        if (os == s) {
          auto* e = new MenuItemView(MenuItemView::Navigation, 0, c);
          e->SetTitle(seriesText(s));
          e->image = 0;
          if (c == own) {
            e->SetBold(true);
            e->marked = true;
          }
          l->Add(e);
        }
    return l;
  };
  auto studyList = [&](PatientItem* p) {
    auto* l = new ListMenuItem();
    std::vector<StudyItem*> studies;
    for (StudyItem* st : p->Studies())
      for (auto& [s, c] : open)
        if (s->Study() == st && std::find(studies.begin(), studies.end(), st) == studies.end()) studies.push_back(st);
    for (StudyItem* st : studies) {
      auto* e = new MenuItem();
      e->SetPopup(QString::fromStdString(st->description), seriesList(st));
      e->image = 7;
      l->Add(e);
    }
    return l;
  };
  // A level of one node is not wrapped in a popup of its own when its parent level holds one node.
  if (patients.size() == 1) {
    ListMenuItem* studies = studyList(patients[0]);
    if (studies->GetCount() == 1) {
      MenuItem* only = studies->GetAt(0);
      ListMenuItem* series = only->sub;
      only->sub = nullptr;
      delete studies;
      return series;
    }
    return studies;
  }
  auto* l = new ListMenuItem();
  for (PatientItem* p : patients) {
    auto* e = new MenuItem();
    e->SetPopup(patientText(p), studyList(p));
    e->image = 8;
    l->Add(e);
  }
  return l;
}

CQnUInewMenu::ListMenuItem* CZVpopupMenuView::presets() {
  CIrc* a = view_->GetActiveIrc();
  CZVframe* f = a ? a->GetFrame() : nullptr;
  current_ = a ? a->GetWindowLevel() : nullptr;
  if (!displayOption_ || !f || !current_) return nullptr;
  std::string name = "All";
  if (CZVimage* im = f->GetImage(); im && !im->GetModality().empty()) name = im->GetModality();
  auto* list = new CZVwindowLevelList(name);
  list->LoadPresets();
  list->RemoveTailRelease();
  if (name != "All") list->AddDefaultPresetsIfNamed();
  list->AddPredef100();
  auto* l = new ListMenuItem();
  bool marked = false;
  auto add = [&](ZVwindowLevel* w) {
    auto* e = new MenuItemView(MenuItemView::Preset, 0, w);
    e->SetTitle(QString::fromStdString(w->GetName()));
    const bool lut = current_->GetState() == ZVwindowLevel::Preset;
    const bool match = lut ? (w->GetState() == ZVwindowLevel::Preset && w->GetName() == current_->GetName())
                           : ((w->GetLow() == current_->GetLow() && w->GetHigh() == current_->GetHigh()) ||
                              (current_->GetState() == ZVwindowLevel::Default && w->GetState() == ZVwindowLevel::Default));
    if (match && !marked) {
      e->marked = marked = true;
    }
    l->Add(e);
  };
  int count = 0;
  for (int i = 0; i < list->GetCount(); ++i, ++count) add(list->GetAt(i));
  if (CZVwindowLevelList* own = f->GetWindowLevelList()) {
    if (own->GetCount() > 0) l->Add(separator());
    for (int i = 0; i < own->GetCount(); ++i, ++count) add(own->GetAt(i));
  }
  list->Release();
  if (count < 2) {
    delete l;
    return nullptr;
  }
  return l;
}

CQnUInewMenu::ListMenuItem* CZVpopupMenuView::pseudoColours() {
  const int n = CPseudoColorManager::GetCount();
  if (!displayOption_ || n < 1) return nullptr;
  CIrc* a = view_->GetActiveIrc();
  const int current = a ? a->GetPaletteIndex() : 0;
  auto* l = new ListMenuItem();
  auto* grey = new MenuItem();
  grey->SetCheckCommand(ID_GREY, 6358);
  l->Add(grey);
  l->Add(separator());
  for (int i = 0; i < n; ++i) {
    auto* e = new MenuItemView(MenuItemView::PseudoColour, i, nullptr);
    e->SetTitle(QString::fromStdString(CPseudoColorManager::GetName(i)));
    e->marked = current == i + 1;
    l->Add(e);
  }
  return l;
}

bool CZVpopupMenuView::Build() {
  items_ = std::make_unique<ListMenuItem>();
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
  popup(6372, navigationTree(), 2);
  items_->Add(separator());
  popup(6514, presentationStates(), -1);
  popup(6373, presets(), -1);
  popup(6353, pseudoColours(), 5);
  auto* copy = new MenuItem();
  copy->SetCommand(ID_EDIT_COPY_CMD, 6357);
  copy->image = 4;
  items_->Add(copy);
  items_->Add(separator());
  auto* close = new ListMenuItem();
  auto* c = new MenuItem();
  c->SetCommand(ID_CLOSE_WINDOW, 6425);
  c->image = 19;
  close->Add(c);
  popup(6491, close, -1);
  items_->RemoveExtraSeparators();
  return true;
}

uint32_t CZVpopupMenuView::Show(int x, int y) {
  {
    QnWaitCursor wait;
    if (!Build() || !Load(items_.get())) {
      items_.reset();
      return 0;
    }
  }
  const uint32_t id = Dispatch(x, y);
  items_.reset();
  return id;
}

uint32_t CZVpopupMenuView::Dispatch(int x, int y) {
  const uint32_t id = Track(nullptr, x, y);
  auto* item = dynamic_cast<MenuItemView*>(FindItem(id));
  if (!item) return id;
  switch (item->type) {
    case MenuItemView::Navigation: {
      CQnMainFrame* main = CQnMainFrame::instance();
      auto* target = static_cast<QnMDIChildFrame*>(item->object);
      if (!main || !target) break;
      // Only a window that is still open is activated.
      for (QnMDIChildFrame* c : main->children())
        if (c == target) {
          if (c->isMinimized()) c->showNormal();
          main->MDIActivate(c);
        }
      break;
    }
    case MenuItemView::Preset: {
      auto* w = static_cast<ZVwindowLevel*>(item->object);
      if (!w || !current_) break;
      current_->CopyFrom(w, 2);
      if (current_->GetState() == ZVwindowLevel::Default) current_->ReapplyDefault();
      QnSendMessage(view_->hwnd(), g_WM_ZVVIEWSETINFO, 1, 0);
      break;
    }
    case MenuItemView::PseudoColour:
      QnSendMessage(view_->hwnd(), g_WM_ZVVIEWSETINFO, 7, LPARAM(item->value + 1));
      break;
    case MenuItemView::ApplyState:
      QnSendMessage(view_->hwnd(), g_WM_ZVVIEWSETINFO, 8, reinterpret_cast<LPARAM>(item->object));
      break;
    case MenuItemView::DeleteState:
      QnSendMessage(view_->hwnd(), g_WM_ZV_DELETE_PS, 0, reinterpret_cast<LPARAM>(item->object));
      break;
    default: break;
  }
  return id;
}
