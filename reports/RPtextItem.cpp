#include "RPtextItem.h"

#include "RPmanager.h"

bool RPtextItem::OpenContent(bool* done) {
  if (done) *done = false;
  void* record = GetObject();
  const std::string path = GetText(261);
  if (!record) return false;
  RPmanager* manager = RPmanager::GetInstance();
  if (!manager) return false;
  manager->OpenReport(static_cast<_textOB*>(record), path.c_str());
  manager->Release();
  return true;
}
