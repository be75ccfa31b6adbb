// The viewer's side of the selection window's tree: series items that open their series in a mosaic
// window. The viewer keeps its own items for each file set (built once from its DICOMDIR) and opens
// the series whose instance UID the tree item's record carries.
#pragma once

#include "SLitem.h"

#include <map>
#include <memory>
#include <string>

class ZVitem;

class ZVtreeItemFactory : public SLitemFactory {
 public:
  ZVtreeItemFactory();
  ~ZVtreeItemFactory() override;
  SLitem* NewItem() override;

  // Opens the series of that instance UID of the file set in `folder` with the tree item's placement
  // keys (screen, cell; -1 for none); false when it is not there or could not be opened.
  bool OpenSeries(const std::string& folder, const std::string& seriesUid, int firstKey = -1, int sortIndex = -1);

  static ZVtreeItemFactory* instance();

 private:
  std::map<std::string, std::unique_ptr<ZVitem>> sets_;  // folder -> the viewer's items of its file set
};
