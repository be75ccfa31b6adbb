// Series of image files opened through the image model, for the viewer's tests and benchmarks.
// Header only; those that include it link viewer_model themselves.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "QnOriginalImage.h"
#include "ZVimageItem.h"

namespace qnzvtest {

// The regular files of a folder (those ending in `extension` when one is given), in name order.
inline std::vector<std::string> sortedFiles(const std::filesystem::path& dir, const std::string& extension = {}) {
  std::vector<std::string> v;
  for (auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file() && (extension.empty() || e.path().extension() == extension)) v.push_back(e.path().string());
  std::sort(v.begin(), v.end());
  return v;
}

// One image over the files, opened through the image model. A file that does not open makes the
// answer null; with `unopened` it is listed there instead and the image holds the others.
inline CQnOriginalImage* openSeries(const std::vector<std::string>& files, std::vector<std::string>* unopened = nullptr) {
  std::vector<ZVimageItem*> items;
  for (const auto& f : files) {
    ZVimageItem* it = ZVimageItem::Open(f);
    if (it) {
      items.push_back(it);
    } else if (unopened) {
      unopened->push_back(f);
    } else {
      for (auto* i : items) i->Release();
      return nullptr;
    }
  }
  auto* image = new CQnOriginalImage(items);
  for (auto* it : items) it->Release();
  return image;
}

}  // namespace qnzvtest
