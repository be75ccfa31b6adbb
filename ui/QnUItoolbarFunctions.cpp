/*
 * Searches and merges menu trees, and deletes or copies saved toolbar state between settings
 * stores. Both menu functions recurse into sub-menus; a popup that QnUImergeMenu cannot match is
 * duplicated by copyMenu, so the destination shares no sub-menu with the source. Saved state is a
 * run of numbered bar keys plus a summary, and copying it deletes the destination's old keys first
 * so that no surplus bars remain.
 */
#include "QnUItoolbarFunctions.h"

#include "QnUIconfig.h"

using QnUIconfig::Factory;
using QnUIconfig::Registry;
using QnUIconfig::RegistryRef;

namespace {
constexpr int kMaxBarKeys = 999;

std::unique_ptr<QnMenu> copyMenu(const QnMenu& src) {
  auto m = std::make_unique<QnMenu>();
  for (const QnMenuItem& it : src.items()) {
    if (it.isSeparator())
      m->AppendMenu(MF_SEPARATOR, 0, {});
    else
      m->AppendMenu(it.flags & ~MF_POPUP, it.id, it.text, it.sub ? copyMenu(*it.sub) : nullptr);
    // Icon and data are not part of the AppendMenu call, so they are set on the entry just added,
    // at the last position.
    if (QnMenuItem* last = m->FindItem(uint32_t(m->GetMenuItemCount() - 1), MF_BYPOSITION)) {
      last->icon = it.icon;
      last->data = it.data;
    }
  }
  return m;
}

QString withoutAmpersands(QString s) { return s.remove('&'); }
}  // namespace

bool QnUIfindMenuItem(QnMenu* menu, uint32_t command, QnMenu** foundMenu, int* foundPosition) {
  if (foundMenu) *foundMenu = nullptr;
  if (foundPosition) *foundPosition = -1;
  if (!menu) return false;
  for (int pos = menu->GetMenuItemCount() - 1; pos >= 0; --pos) {
    QnMenu* sub = menu->GetSubMenu(pos);
    if (sub) {
      // A failed search below resets the outputs again, which loses nothing because they are set
      // only on success. The popup's own ID is never compared.
      if (QnUIfindMenuItem(sub, command, foundMenu, foundPosition)) return true;
      continue;
    }
    if (menu->GetMenuItemID(pos) == command) {
      if (foundMenu) *foundMenu = menu;
      if (foundPosition) *foundPosition = pos;
      return true;
    }
  }
  return false;
}

void QnUImergeMenu(QnMenu* dst, const QnMenu* src, bool merge) {
  if (!dst || !src) return;
  if (!merge && dst->GetMenuItemCount() > 0) dst->AppendMenu(MF_SEPARATOR, 0, {});
  for (const QnMenuItem& it : src->items()) {
    if (it.sub && merge) {
      QnMenu* target = nullptr;
      for (int i = 0; i < dst->GetMenuItemCount(); ++i) {
        const QnMenuItem& d = dst->items()[size_t(i)];
        // "&View" and "Vie&w" count as the same popup; the first match in the destination wins.
        if (d.sub && withoutAmpersands(d.text) == withoutAmpersands(it.text)) {
          target = d.sub.get();
          break;
        }
      }
      if (target) {
        QnUImergeMenu(target, it.sub.get(), true);
        continue;
      }
    }
    if (it.isSeparator())
      dst->AppendMenu(MF_SEPARATOR, 0, {});
    else
      dst->AppendMenu(it.flags & ~MF_POPUP, it.id, it.text, it.sub ? copyMenu(*it.sub) : nullptr);
  }
}

std::string QnUItoolbarStateBarKey(const std::string& key, int n) { return key + "\\tbs-Bar" + std::to_string(n); }
std::string QnUItoolbarStateSummaryKey(const std::string& key) { return key + "\\tbs-Summary"; }

void QnUIdeleteToolbarState(const std::string& key, Registry* store) {
  if (!store) return;
  for (int n = 0; n < kMaxBarKeys; ++n) {
    const std::string k = QnUItoolbarStateBarKey(key, n);
    // Numbering has to be gapless: with bars 0, 1 and 3 stored, the walk stops at 2.
    if (!store->KeyExists(k)) break;
    store->DeleteKey(k);
  }
  store->DeleteKey(QnUItoolbarStateSummaryKey(key));
}

void QnUIcopyToolbarState(const std::string& key, Registry* dst, Registry* src) {
  // This test precedes the deletion, so a refused copy leaves the destination's keys alone.
  if (!dst || !src || Factory::Instance().GetType() == Factory::RegistryStore) return;
  QnUIdeleteToolbarState(key, dst);
  for (int n = 0; n < kMaxBarKeys; ++n) {
    const std::string k = QnUItoolbarStateBarKey(key, n);
    if (!src->KeyExists(k)) break;
    dst->CopyKey(*src, k);
  }
  const std::string summary = QnUItoolbarStateSummaryKey(key);
  if (src->KeyExists(summary)) dst->CopyKey(*src, summary);
}

void QnUIcopyDefaultToolbarState(const std::string& key) {
  RegistryRef dst(Factory::Instance().GetRegistry());
  RegistryRef src(Factory::Instance().GetCurrentUserRegistry());
  QnUIcopyToolbarState(key, dst.get(), src.get());
}
