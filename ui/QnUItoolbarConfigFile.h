// The toolbar layout file "toolbars.xml": per toolbar its visibility, whether the user may customise
// it, whether its state is kept, and its buttons by command name; and the docking order of the bars.
//
//   <toolbars>
//     <toolbar name="Main" visible="on" customizable="1" state="true">
//       <button id="ID_FILE_OPEN"/><separator/><button id="ID_VIEW_ZOOM"/>
//     </toolbar>
//     <order><toolbar name="DOCKBAR_TOP"/><toolbar name="Main"/><toolbar name="Tools"/></order>
//   </toolbars>
#pragma once

#include "BAexpat.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QnMDIFrame;
class CCustomToolBar;

constexpr uint32_t WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000;

class QnUItoolbarConfigFile : public BAexpat {
 public:
  // The button list's mark of a separator; no command name can be empty.
  static const std::string kSeparator;

  struct ToolbarDesc_t {
    int customizable = 1;
    int stateKept = 1;
    uint32_t style = WS_CHILD | 0x21;  // CBRS_FLYBY | CBRS_FLOATING; WS_VISIBLE when visible
    std::vector<std::string> buttons;  // command names in display order, kSeparator for separators
    bool visible() const { return style & WS_VISIBLE; }
  };

  QnUItoolbarConfigFile() = default;
  ~QnUItoolbarConfigFile() override;

  // Finds "toolbars.xml" in the config folder, else the etc folder, and parses it; false when it is
  // absent, unreadable or malformed (descriptions read before an error stay).
  bool Load();
  bool LoadFile(const std::string& path);
  ToolbarDesc_t* FindToolbar(const std::string& name) const;
  // The toolbars in the order of their names.
  std::vector<std::string> ToolbarNames() const;
  const std::vector<std::string>& DockOrder() const { return order_; }
  // Docks the bars in the order list: a dock-bar name ("DOCKBAR_TOP", "DOCKBAR_BOTTOM", "DOCKBAR_LEFT",
  // "DOCKBAR_RIGHT") starts a new row there; a bar that follows a bar goes beside it.
  void DockToolbars(QnMDIFrame* frame, const std::map<std::string, CCustomToolBar*>& bars) const;
  void RemoveAllToolbars();

  // "true" and "on" (any case) and "1" are true, as is an absent attribute; anything else is false.
  static int ParseBool(const char* value);

 protected:
  void startElement(const char* name, const char** attributes) override;
  void endElement(const char* name) override;

 private:
  std::map<std::string, std::unique_ptr<ToolbarDesc_t>> bars_;
  std::vector<std::string> order_;
  ToolbarDesc_t* current_ = nullptr;
  bool inOrder_ = false;
};
