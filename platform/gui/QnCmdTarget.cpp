/*
 * Looks up the handler for a command id and runs it, fills its update record, or just reports that
 * it exists. Handlers added at run time are tried before the class tables, and the first match
 * ends the search. Sending and updating both go through the virtual OnCmdMsg, so an override's
 * routing applies to both.
 */
#include "QnCmdTarget.h"

bool QnCmdTarget::dispatchOwn(uint32_t id, QnCmdCode code, QnCmdUI* ui) {
  for (auto& d : dyn_) {
    if (id < d.first || id > d.last) continue;
    if (code == QnCmdCode::Update) {
      // Command and update handlers of one id are separate entries, so the search goes on past the
      // wrong kind.
      if (!d.update) continue;
      if (ui) d.update(ui);
      return true;
    }
    if (!d.cmd) continue;
    if (code == QnCmdCode::Command) {
      // Adding to dyn_ can reallocate it, which would destroy the running function without this
      // copy.
      auto fn = d.cmd;  // a handler may add handlers
      fn(id);
    }
    return true;
  }
  for (auto& t : tables_)
    if (t(id, code, ui)) return true;
  return false;
}

bool QnCmdTarget::OnCmdMsg(uint32_t id, QnCmdCode code, QnCmdUI* ui) { return dispatchOwn(id, code, ui); }

namespace {
// The update record of a command about to run: only the enable state matters.
class ProbeUI : public QnCmdUI {
 public:
  explicit ProbeUI(uint32_t id) : QnCmdUI(id) {}
  void Enable(bool on) override {
    enabled = on;
    markEnableChanged();
  }
  void SetCheck(int) override { markHandled(); }
  void SetRadio(bool) override { markHandled(); }
  void SetText(const QString&) override { markHandled(); }
  bool enabled = true;
};
}  // namespace

bool QnCmdTarget::SendCommand(uint32_t id) {
  ProbeUI ui(id);
  OnCmdMsg(id, QnCmdCode::Update, &ui);
  // With no update handler enableChanged() stays false, and the command is still sent.
  if (ui.enableChanged() && !ui.enabled) return false;
  return OnCmdMsg(id, QnCmdCode::Command, nullptr);
}

void QnCmdTarget::onCommand(uint32_t id, std::function<void()> fn) {
  dyn_.push_back({id, id, [fn = std::move(fn)](uint32_t) { fn(); }, {}});
}
void QnCmdTarget::onCommandRange(uint32_t first, uint32_t last, std::function<void(uint32_t)> fn) {
  dyn_.push_back({first, last, std::move(fn), {}});
}
void QnCmdTarget::onUpdate(uint32_t id, std::function<void(QnCmdUI*)> fn) { dyn_.push_back({id, id, {}, std::move(fn)}); }

void QnCmdUI::DoUpdate(QnCmdTarget* target, bool disableIfNoHandler) {
  if (!target) return;
  handled_ = enableChanged_ = false;
  if (target->OnCmdMsg(id_, QnCmdCode::Update, this)) return;
  // Probe finds a command handler without running it.
  if (disableIfNoHandler && !enableChanged_) Enable(target->OnCmdMsg(id_, QnCmdCode::Probe, nullptr));
}
