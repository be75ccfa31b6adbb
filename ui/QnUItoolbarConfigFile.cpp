/*
 * Turns the XML layout into toolbar descriptions keyed by name plus a docking order, and applies
 * that order to existing bars. LoadFile runs the parser, which reports tags to startElement and
 * endElement; current_ and inOrder_ carry the context from one tag to the next. A toolbar tag
 * therefore describes a bar outside the order element and merely names one inside it. DockToolbars
 * uses only the collected order, so it does nothing before a load.
 */
#include "QnUItoolbarConfigFile.h"

#include "BApath.h"
#include "CCustomToolBar.h"
#include "QnFrame.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

const std::string QnUItoolbarConfigFile::kSeparator;

QnUItoolbarConfigFile::~QnUItoolbarConfigFile() { RemoveAllToolbars(); }

void QnUItoolbarConfigFile::RemoveAllToolbars() {
  bars_.clear();
  order_.clear();
  // current_ points into bars_, so it has to go with the descriptions; pointers obtained from
  // FindToolbar end here too.
  current_ = nullptr;
  inOrder_ = false;
}

bool QnUItoolbarConfigFile::Load() {
  RemoveAllToolbars();
  const std::string path = BAfindDataFilePath("toolbars.xml");
  if (path.empty()) return false;
  return LoadFile(path);
}

bool QnUItoolbarConfigFile::LoadFile(const std::string& path) {
  RemoveAllToolbars();
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  bool ok = create() && parseFile(f);
  std::fclose(f);
  freeParser();
  // Input that breaks off inside an element would otherwise leave this context set.
  current_ = nullptr;
  inOrder_ = false;
  return ok;
}

int QnUItoolbarConfigFile::ParseBool(const char* v) {
  if (!v) return 1;
  return strcasecmp(v, "true") == 0 || strcasecmp(v, "on") == 0 || std::strcmp(v, "1") == 0 ? 1 : 0;
}

void QnUItoolbarConfigFile::startElement(const char* name, const char** attrs) {
  if (std::strcmp(name, "order") == 0) {
    inOrder_ = true;
    return;
  }
  if (std::strcmp(name, "toolbar") == 0) {
    const char* barName = BAfindAttribute("name", attrs);
    if (!barName) return;
    if (inOrder_) {
      order_.push_back(barName);
      return;
    }
    auto d = std::make_unique<ToolbarDesc_t>();
    if (ParseBool(BAfindAttribute("visible", attrs))) d->style |= WS_VISIBLE;
    d->customizable = ParseBool(BAfindAttribute("customizable", attrs));
    d->stateKept = ParseBool(BAfindAttribute("state", attrs));
    // The raw pointer stays good after the move, since only ownership passes to the map. A second
    // toolbar of the same name replaces the first.
    current_ = d.get();
    bars_[barName] = std::move(d);
    return;
  }
  if (!current_ || inOrder_) return;
  if (std::strcmp(name, "button") == 0) {
    if (const char* id = BAfindAttribute("id", attrs); id && *id) current_->buttons.push_back(id);
  } else if (std::strcmp(name, "separator") == 0) {
    current_->buttons.push_back(kSeparator);
  }
}

void QnUItoolbarConfigFile::endElement(const char* name) {
  if (std::strcmp(name, "order") == 0)
    inOrder_ = false;
  else if (std::strcmp(name, "toolbar") == 0 && !inOrder_)
    current_ = nullptr;
}

QnUItoolbarConfigFile::ToolbarDesc_t* QnUItoolbarConfigFile::FindToolbar(const std::string& name) const {
  auto it = bars_.find(name);
  return it == bars_.end() ? nullptr : it->second.get();
}

std::vector<std::string> QnUItoolbarConfigFile::ToolbarNames() const {
  std::vector<std::string> out;
  for (const auto& [n, d] : bars_) out.push_back(n);
  return out;
}

namespace {
uint32_t dockBarOf(const std::string& name) {
  if (name == "DOCKBAR_TOP") return AFX_IDW_DOCKBAR_TOP;
  if (name == "DOCKBAR_BOTTOM") return AFX_IDW_DOCKBAR_BOTTOM;
  if (name == "DOCKBAR_LEFT") return AFX_IDW_DOCKBAR_LEFT;
  if (name == "DOCKBAR_RIGHT") return AFX_IDW_DOCKBAR_RIGHT;
  return 0;
}
Qt::ToolBarArea areaOf(uint32_t dockBar) {
  switch (dockBar) {
    case AFX_IDW_DOCKBAR_TOP: return Qt::TopToolBarArea;
    case AFX_IDW_DOCKBAR_BOTTOM: return Qt::BottomToolBarArea;
    case AFX_IDW_DOCKBAR_LEFT: return Qt::LeftToolBarArea;
    case AFX_IDW_DOCKBAR_RIGHT: return Qt::RightToolBarArea;
    default: return Qt::NoToolBarArea;
  }
}
}  // namespace

void QnUItoolbarConfigFile::DockToolbars(QnMDIFrame* frame, const std::map<std::string, CCustomToolBar*>& bars) const {
  if (!frame || order_.empty()) return;
  auto lookup = [&](const std::string& n) -> CCustomToolBar* {
    auto it = bars.find(n);
    return it == bars.end() ? nullptr : it->second;
  };
  CCustomToolBar* prev = lookup(order_.front());
  std::string prevName = order_.front();
  // Each step looks at a pair. For DOCKBAR_TOP, Main, Tools: Main has no bar before it but a side
  // name, so it starts a row at the top; Tools then docks beside Main. A bar that stands first in
  // the list is not moved.
  for (size_t i = 1; i < order_.size(); ++i) {
    CCustomToolBar* bar = lookup(order_[i]);
    if (bar && prev) {
      frame->DockControlBar(bar, 0, prev);  // beside the previous bar, on its side
    } else if (bar) {
      const uint32_t dock = dockBarOf(prevName);
      if (dock) {
        // A new dock position: a row of its own when the side already holds bars.
        const Qt::ToolBarArea area = areaOf(dock);
        // The bar itself does not count, or one alone on its side would get a break ahead of it.
        bool occupied = false;
        for (QnControlBar* b : frame->controlBars())
          if (auto* tb = dynamic_cast<QnToolBar*>(b); tb && tb != bar && !tb->IsFloating() &&
                                                       frame->toolBarArea(tb) == area)
            occupied = true;
        // Taking the bar out of its area hides it: it comes back as it was.
        const bool shown = !bar->isHidden();
        // The bar leaves first so that the break lands behind the remaining bars and the bar comes
        // after it.
        if (frame->toolBarArea(bar) == area) frame->removeToolBar(bar);
        if (occupied) frame->addToolBarBreak(area);
        frame->DockControlBar(bar, dock);
        if (shown) bar->show();
      }
    }
    // An unknown name also leaves null here, and as it is no side either, the bar after it stays
    // where it is.
    prev = bar;
    prevName = order_[i];
  }
}
