// Display forms of stored texts used by the overlays: the code-page form of a stored text, person
// names, and the age of a patient at a date.
#pragma once

#include <string>

// A stored text as shown: on process code page 932 a text in ISO 2022 form becomes Shift-JIS;
// elsewhere it stays as it is.
std::string ZVtextToDisplay(const std::string& text);
// The shown group of a person name ("="-separated groups, 0 alphabetic, 1 ideographic, 2 phonetic):
// the group the DISPLAY settings "DisplayedGroupName" choose, else, when that one is empty, the group
// of "DisplayedGroupName2" (-1: none); then ZVtextToDisplay.
std::string ZVpersonNameToDisplay(const std::string& text);
std::string ZVpersonNameToDisplay(const std::string& text, int group, int groupWhenEmpty);
// The age at the reference date of a patient born on the birth date: days up to 28 days, weeks up to
// five months, months up to 23 months, then years; with `detail` the remainder in days follows.
// Empty for invalid dates or a birth after the reference.
std::string ZVageText(int refYear, int refMonth, int refDay, int birthYear, int birthMonth, int birthDay,
                      bool detail);
