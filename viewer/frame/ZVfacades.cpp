/*
 * Keeps one selection and one report facade per process in function-local statics, so a default
 * exists from the first call on. Installing destroys the earlier object, and references taken
 * before then dangle.
 */
#include "ZVfacades.h"

namespace {
std::unique_ptr<ZVselectionFacade>& selection() {
  static std::unique_ptr<ZVselectionFacade> f = std::make_unique<ZVselectionFacade>();
  return f;
}
bool& installed() {
  static bool b = false;
  return b;
}
std::unique_ptr<ZVreportFacade>& reports() {
  static std::unique_ptr<ZVreportFacade> f = std::make_unique<ZVreportFacade>();
  return f;
}
}  // namespace

ZVselectionFacade& ZVselection() { return *selection(); }
ZVreportFacade& ZVreports() { return *reports(); }
void ZVinstallSelectionFacade(std::unique_ptr<ZVselectionFacade> f) {
  // Tested before the move below, which leaves f null.
  installed() = f != nullptr;
  selection() = f ? std::move(f) : std::make_unique<ZVselectionFacade>();
}
bool ZVselectionFacadeInstalled() { return installed(); }
void ZVinstallReportFacade(std::unique_ptr<ZVreportFacade> f) {
  reports() = f ? std::move(f) : std::make_unique<ZVreportFacade>();
}
