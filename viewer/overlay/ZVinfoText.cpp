/*
 * Turns stored text into display text: ISO 2022 decoding on a Japanese code page, choice of one
 * name group, and ages worded in days, weeks, months or years. The name functions end in
 * ZVtextToDisplay, so the chosen group is decoded last.
 */
#include "ZVinfoText.h"

#include <QDate>

#include <vector>

#include "BAcodepage.h"
#include "DCiso2022.h"
#include "QnResources.h"
#include "QnUIappConfig.h"

namespace {

// The unit texts of the age are the resource strings (3539-3542 plural, 3543-3546 singular).
std::string unit(int id) { return QnResString(id).toUtf8().toStdString(); }

// Both 0 and 1 take the singular unit.
std::string count(int n, int singularId, int pluralId) {
  return std::to_string(n) + " " + unit(n < 2 ? singularId : pluralId);
}

}  // namespace

std::string ZVtextToDisplay(const std::string& text) {
  if (BAlocaleCodePage() != 932 || text.find('\x1b') == std::string::npos) return text;
  std::vector<char> out(text.size() + 1);
  DCdecodeIso2022(text.c_str(), out.data(), 932);
  return std::string(out.data());
}

std::string ZVpersonNameToDisplay(const std::string& text) {
  QnUIappConfig& c = QnUIappConfig::Instance();
  return ZVpersonNameToDisplay(text, c.GetInt(APP_DISPLAYED_GROUP_NAME, 0), c.GetInt(APP_DISPLAYED_GROUP_NAME2, 1));
}

std::string ZVpersonNameToDisplay(const std::string& text, int group, int groupWhenEmpty) {
  std::vector<std::string> groups;
  size_t start = 0;
  for (;;) {
    const size_t p = text.find('=', start);
    groups.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  // A group index outside the name reads as empty, which triggers the fallback: "A=B" with group 2
  // and fallback 1 shows "B".
  auto at = [&](int g) { return g >= 0 && g < static_cast<int>(groups.size()) ? groups[static_cast<size_t>(g)] : std::string(); };
  std::string shown = at(group);
  if (shown.empty()) shown = at(groupWhenEmpty);
  return ZVtextToDisplay(shown);
}

std::string ZVageText(int ry, int rm, int rd, int by, int bm, int bd, bool detail) {
  const QDate ref(ry, rm, rd), birth(by, bm, bd);
  if (!ref.isValid() || !birth.isValid() || birth > ref) return std::string();
  const int days = static_cast<int>(birth.daysTo(ref));
  int months = 12 * (ry - by);
  if (months > 3) {
    if (rm < bm) {
      months += rm - bm;
      if (rd < bd) --months;
    } else if (rm == bm && rd < bd) {
      --months;
    }
  }
  if (rm > bm) months += (rm - bm) - (rd < bd ? 1 : 0);
  std::string text;
  int rest = -1;
  // 45 days (1 January to 15 February) are past 28 but within 5 months, so they become 6 weeks,
  // rest 3.
  if (days <= 28) {
    text = count(days, 3543, 3539);
  } else if (months <= 5) {
    text = count(days / 7, 3544, 3540);
    rest = days % 7;
  } else if (months > 23) {
    text = count(months / 12, 3546, 3542);
  } else {
    text = count(months, 3545, 3541);
    rest = rd - bd;
    // Borrows the days of the month before rm: born 20 January 2020, seen 5 March 2021, gives 13
    // months and 5 - 20 + 28 = 13 days.
    if (rest < 0) rest += rm == 3 ? 28 : ((rm == 5 || rm == 7 || rm == 10 || rm == 12) ? 30 : 31);
  }
  if (detail && rest >= 0) text += " " + count(rest, 3543, 3539);
  return text;
}
