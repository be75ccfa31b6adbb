// A list of equally sized images drawn by index: the item icons of a tree and the images of its image
// columns.
#pragma once

#include <QPixmap>
#include <QSize>
#include <vector>

class QnUItreeImageList {
 public:
  QnUItreeImageList() = default;
  explicit QnUItreeImageList(QSize size) : size_(size) {}
  // Appends one image; answers its index.
  int Add(const QPixmap& image) {
    images_.push_back(image);
    if (size_.isEmpty()) size_ = image.size();
    return int(images_.size()) - 1;
  }
  int GetImageCount() const { return int(images_.size()); }
  QSize size() const { return size_; }
  const QPixmap* image(int index) const {
    return index >= 0 && index < int(images_.size()) ? &images_[size_t(index)] : nullptr;
  }

 private:
  QSize size_;
  std::vector<QPixmap> images_;
};
