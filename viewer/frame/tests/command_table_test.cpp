// Every command the program offers (main menu, toolbars, the view's popup, accelerators) reaches a
// handler when routed from the main frame with a series window open, as the menus and toolbars route
// it; the few that nothing may handle are listed with the reason.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "QnResources.h"
#include "SeriesFixture.h"
#include "ZVtoolbarTable.h"

using namespace seriestest;

namespace {

void collectMenu(const std::vector<QnMenuTemplateItem>& items, const std::string& where, std::map<uint32_t, std::string>* out) {
  for (const auto& i : items) {
    if (i.kind == QnMenuTemplateItem::Popup) collectMenu(i.children, where + ">" + i.text.toStdString(), out);
    else if (i.kind == QnMenuTemplateItem::Command && i.id) out->emplace(i.id, where + ">" + i.text.toStdString());
  }
}

// Commands with no handler on purpose, and why.
const std::map<uint32_t, const char*>& withoutHandler() {
  static const std::map<uint32_t, const char*> m = {
      // The advanced toolbar: the orthogonal, MPR/MIP, fusion and subtraction views are separate
      // viewers this program does not contain; their buttons stay disabled.
      {38127, "orthogonal views: not part of this program"},
      {38070, "MPR/MIP: not part of this program"},
      {38190, "fusion: not part of this program"},
      {38203, "subtraction: not part of this program"},
      // Image processing of the processing toolbar that has no implementation to run.
      {38141, "contrast ROI: no implementation"},
      {38117, "reload: no implementation"},
      {38115, "convolution filter: no implementation"},
      {38124, "edge enhancement: no implementation"},
      {38116, "histogram equalisation: no implementation"},
      {38126, "histogram measurement: no implementation"},
      {38148, "time-activity curve: no implementation"},
      {38092, "profile measurement: no implementation"},
      // Frame features outside the viewer.
      {38069, "export to the archive: no network archive in this program"},
      {38157, "send: no network in this program"},
      {38088, "console bar: no DICOM network console"},
      {38181, "network bar: no network in this program"},
      {38151, "workspace: no workspace dialog"},
      {38147, "page composer: not part of this program"},
      {38053, "spread and synchronise: multi-screen layouts only"},
      {38150, "full screen: multi-screen layouts only"},
      {38136, "reset view: multi-screen layouts only"},
      {38205, "saving a presentation state: the program writes no presentation states"},
  };
  return m;
}

class CommandTableTest : public SeriesFixture {};

TEST_F(CommandTableTest, EveryOfferedCommandHasAHandlerWithASeriesOpen) {
  CQnWinView* view = openLoaded("CT2");
  ASSERT_NE(view, nullptr);
  pump(30);

  std::map<uint32_t, std::string> ids;
  const QnMenuTemplate* menu = QnResources::instance().menu(128);
  ASSERT_NE(menu, nullptr);
  collectMenu(menu->items, "menu", &ids);
  const ZVtoolbarRow* rows = ZVtoolbarTable();
  for (int r = 0; r < ZV_TOOLBAR_COUNT; ++r)
    for (int i = 0; i < rows[r].commandCount; ++i)
      ids.emplace(rows[r].commands[i].id, std::string("toolbar ") + rows[r].name + ">" + rows[r].commands[i].name);
  for (const QString& lib : {QStringLiteral("QnZVres"), QStringLiteral("ZVres"), QStringLiteral("ZVres2")})
    if (const QnResLibrary* l = QnResources::instance().library(lib))
      for (const auto& [id, table] : l->accelerators())
        for (const auto& k : table.keys) ids.emplace(k.command, "accelerator " + k.key.toString().toStdString());
  // The view popup's own commands (its other entries carry their action with them).
  for (uint32_t id : {57634u, 38027u, 6440u, 38137u, 38035u, 38205u}) ids.emplace(id, "view popup");
  ASSERT_GT(ids.size(), 130u);

  std::set<uint32_t> dead;
  for (const auto& [id, where] : ids) {
    if (id >= 39001 && id <= 39128) continue;  // the debug menu's empty handlers
    // Buttons that only show a switch's state: an update handler and no command.
    if (id == 38165 || id == 38169) {
      QnCmdUI ui(id);
      EXPECT_TRUE(frame_->OnCmdMsg(id, QnCmdCode::Update, &ui)) << id;
      continue;
    }
    const bool handled = frame_->OnCmdMsg(id, QnCmdCode::Probe, nullptr);
    const bool excused = withoutHandler().count(id) != 0;
    if (!handled && !excused) ADD_FAILURE() << "no handler for " << id << " (" << where << ")";
    if (handled && excused) ADD_FAILURE() << id << " is listed as unhandled but has a handler";
    if (!handled) dead.insert(id);
  }
  for (const auto& [id, why] : withoutHandler()) EXPECT_TRUE(ids.count(id)) << id << " is offered nowhere: " << why;
}

// The Image menu's window-level entries follow their update handlers: enabled with a grey frame.
TEST_F(CommandTableTest, ImageMenuItemsHaveUpdateHandlers) {
  CQnWinView* view = openLoaded("CT2");
  ASSERT_NE(view, nullptr);
  for (uint32_t id : {38003u, 38005u, 38050u}) {
    QnCmdUI ui(id);
    EXPECT_TRUE(frame_->OnCmdMsg(id, QnCmdCode::Update, &ui)) << id;
  }
}

// Masking is an empty hook: its buttons are greyed, not live buttons that do nothing.
TEST_F(CommandTableTest, TheMaskingButtonsAreGreyed) {
  CQnWinView* view = openLoaded("CT2");
  ASSERT_NE(view, nullptr);
  for (uint32_t id : {ID_MASKING_AND, ID_MASKING_NAND}) {
    const frametest::CmdState ui = frametest::cmdState(frame_, id);
    EXPECT_TRUE(ui.handled) << id;
    EXPECT_FALSE(ui.enabled) << id;
  }
}

}  // namespace
