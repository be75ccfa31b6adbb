// Helpers of menus and toolbars: a search of a menu tree by command, the copy of one menu into
// another, and the deletion and copy of the saved bar state keys.
#pragma once

#include "QnMenu.h"

#include <QString>

#include <string>

namespace QnUIconfig {
class Registry;
}

// Searches from the last entry to the first, descending into sub-menus. True with the menu holding
// the entry and its position; false when there is no such entry, or no menu.
bool QnUIfindMenuItem(QnMenu* menu, uint32_t command, QnMenu** foundMenu, int* foundPosition);
// Appends copies of the source's entries. Without `merge` a separator comes first when the destination
// is not empty; with it a popup whose text ("&" removed) equals one of the destination's is merged
// into that popup.
void QnUImergeMenu(QnMenu* destination, const QnMenu* source, bool merge);
// The keys "<key>\tbs-Bar<n>" (n from 0 while they exist, at most 999) and "<key>\tbs-Summary".
std::string QnUItoolbarStateBarKey(const std::string& key, int n);
std::string QnUItoolbarStateSummaryKey(const std::string& key);
void QnUIdeleteToolbarState(const std::string& key, QnUIconfig::Registry* store);
// Only when the configured store is not the registry store: the destination's keys are replaced by
// the source's.
void QnUIcopyToolbarState(const std::string& key, QnUIconfig::Registry* destination, QnUIconfig::Registry* source);
// The copy from the current user's registry into the configured store.
void QnUIcopyDefaultToolbarState(const std::string& key);
