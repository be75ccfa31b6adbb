// The display order of a series view: the rendering contexts of its frames cut into lists (one per
// group of frames, e.g. per acquisition), each list sorted, and the position of the frame shown in the
// first tile.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class CIrc;
class CZVlistIrc;
struct ZVircExtraParamDisp;
class ZVwindowLevel;

class CSdc {
 public:
  enum Flags : uint8_t { ShareDisplayFlag = 1, ShareWindowLevelFlag = 2 };

  CSdc();
  ~CSdc();
  CSdc(const CSdc&) = delete;
  CSdc& operator=(const CSdc&) = delete;

  int GetListCount() const { return static_cast<int>(lists_.size()); }
  CZVlistIrc* GetList(int i) const;
  // Appends an empty list; the new list.
  CZVlistIrc* AddList();
  int TotalCount() const;
  CIrc* At(int list, int element) const;
  // Every context in order.
  void ForEach(const std::function<void(CIrc*)>& fn) const;
  // The list and element index of a context; false when it is not in the order.
  bool Find(const CIrc* irc, int* list, int* element) const;
  bool Contains(const CIrc* irc) const { return Find(irc, nullptr, nullptr); }
  // The contexts from (list, element) on, crossing into the following lists, at most `count`.
  std::vector<CIrc*> Window(int list, int element, int count) const;

  int GetPrimaryKey() const { return primary_; }
  int GetSecondaryKey() const { return secondary_; }
  // Stores the keys; when they changed the order is rebuilt (sorted, cut into groups, renumbered).
  void SetSortKeys(int primary, int secondary);
  // Inserts one context in order; false when its frame is already present. The indices of its place.
  bool Insert(CIrc* irc, int* list, int* element);

  int GetListIndex() const { return listIndex_; }
  int GetElementIndex() const { return elementIndex_; }
  CZVlistIrc* GetCurrentList() const { return GetList(listIndex_); }
  // Moves the position; false (unchanged) when the indices run off the lists.
  bool SetPosition(int list, int element);
  // Frame numbers shown in the tiles after a rebuild.
  void Renumber();
  // Makes the frames' own numbers their position in their list when all lists are equally long; false
  // (keys restored) otherwise.
  bool RenumberFrames();

  uint8_t Flags() const { return flags_; }
  void ShareDisplay(bool on, ZVircExtraParamDisp* disp);
  void ShareWindowLevel(bool on, ZVwindowLevel* level);

  void Clear();

 private:
  void rebuild();

  std::vector<CZVlistIrc*> lists_;
  int primary_ = 0, secondary_ = -1;
  int listIndex_ = -1, elementIndex_ = -1;
  uint8_t flags_ = 0;
};
