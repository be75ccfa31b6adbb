// The viewer's side of the selection window's tree: series items that open their series in a mosaic
// window. The viewer's items of a file set are made from the directory records the selection's
// connection holds (the DICOMDIR is read once), and the images' headers that the connection reads
// for the tree are the ones the image model shows (each file is read once).
#pragma once

#include "SLitem.h"

#include <map>
#include <memory>
#include <string>

class SLconnectionDCD;
class ZVitem;

class ZVtreeItemFactory : public SLitemFactory {
 public:
  ZVtreeItemFactory();
  ~ZVtreeItemFactory() override;
  SLitem* NewItem() override;

  // Opens the series of the tree's series item (of a file-set connection) with the item's placement
  // keys (screen, cell; -1 for none); false when it is not in the file set or could not be opened.
  bool OpenSeries(SLconnectionDCD& connection, SLitem* series, int firstKey = -1, int sortIndex = -1);

  static ZVtreeItemFactory* instance();

 private:
  std::map<std::string, std::unique_ptr<ZVitem>> sets_;  // folder -> the viewer's items of its file set
};
