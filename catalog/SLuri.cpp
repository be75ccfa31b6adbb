/*
 * Takes connection URIs apart and answers questions about the result. Parse clears the previous
 * result, picks the scheme by its prefix and hands the text after the colon to that scheme's
 * helper. Object forms are cut from the right: ParseObjectPath removes the level and value, and
 * what is left becomes a folder or a connection name. When a helper fails, Parse resets all
 * fields, so no half-read URI stays behind.
 */
#include "SLuri.h"

#include <cstring>

#include "SLquery.h"

namespace {

// Indexed by the Scheme enum, so both must keep the same order. The comparison in Parse is
// case-sensitive.
constexpr const char* kSchemes[] = {"file:", "pacs:", "wsrv:", "dicomdir:", "dcmtcp:", "cnx:", "vkt:"};
struct LevelRow {
  const char* word;
  int32_t queryKind;
  int32_t levelKind;
};
// Rows stand in the order of the Level enum. Levels may share a level kind and still query
// differently: studyUID, studyID and accNumber all have level kind 1, but query kinds 2, 5 and 6.
constexpr LevelRow kLevels[] = {{"imageUID", 4, 3}, {"seriesUID", 3, 2}, {"studyUID", 2, 1},
                                {"PID", 1, 0},      {"studyID", 5, 1},   {"accNumber", 6, 1}};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folder paths compare with either separator and without regard to case.
std::string normalised(std::string s) {
  for (char& c : s) c = c == '\\' ? '/' : lowerAscii(c);
  return s;
}

}  // namespace

int32_t SLuriParser::QueryKindOfLevel(int32_t level) {
  return level >= 0 && level < NoLevel ? kLevels[level].queryKind : 0;
}

int32_t SLuriParser::GetLevelKind() const { return level_ >= 0 && level_ < NoLevel ? kLevels[level_].levelKind : 4; }

void SLuriParser::Reset() {
  uri_.clear();
  path_.clear();
  value_.clear();
  name_.clear();
  hasPath_ = hasValue_ = hasName_ = false;
  scheme_ = NoScheme;
  level_ = NoLevel;
}

bool SLuriParser::Parse(const char* text) {
  Reset();
  if (!text) return false;
  std::string whole(text);
  int32_t scheme = NoScheme;
  for (int32_t i = 0; i < NoScheme; ++i)
    if (std::strncmp(text, kSchemes[i], std::strlen(kSchemes[i])) == 0) {
      scheme = i;
      break;
    }
  if (scheme == NoScheme) return false;
  // Only the scheme's own colon is cut off; later ones stay, so "cnx:a:b/PID/1" leaves
  // "a:b/PID/1".
  std::string rest = whole.substr(whole.find(':') + 1);
  if (rest.empty()) {
    Reset();
    return false;
  }
  uri_ = whole;
  scheme_ = scheme;
  bool ok = false;
  switch (scheme) {
    case File: ok = ParseFile(rest); break;
    case Pacs: case Wsrv: case DcmTcp: ok = ParseObject(rest); break;
    case DicomDir: ok = ParseDicomDir(rest); break;
    case Cnx: case Vkt: ok = ParseConnection(rest); break;
  }
  if (!ok) Reset();
  return ok;
}

// Shortens text in place: "/cd/studyUID/1.2/" leaves "/cd" with the value "1.2". A slash must
// stand before the level word, so "PID/7" is refused and "/PID/7" is accepted.
bool SLuriParser::ParseObjectPath(std::string& text) {
  if (text.empty()) return false;
  while (!text.empty() && (text.back() == '/' || isBlank(text.back()))) text.pop_back();
  if (text.empty()) return false;
  size_t slash = text.rfind('/');
  if (slash == std::string::npos) return false;
  std::string value = text.substr(slash + 1);
  text.resize(slash);
  slash = text.rfind('/');
  if (slash == std::string::npos) return false;
  std::string word = text.substr(slash + 1);
  text.resize(slash);
  int32_t level = NoLevel;
  for (int32_t i = 0; i < NoLevel; ++i)
    if (word == kLevels[i].word) level = i;
  if (level == NoLevel) return false;
  level_ = level;
  value_ = value;
  hasValue_ = true;
  return true;
}

bool SLuriParser::ParseFilePath(const std::string& text) {
  // Paths stay in this system's form: "/" between components, an absolute path keeps its leading
  // "/" (a run of them, as in "file:///x", counts as one).
  std::string p = text;
  size_t lead = 0;
  while (lead < p.size() && p[lead] == '/') ++lead;
  // For "///x" lead is 3, so two characters go and "/x" remains.
  if (lead > 1) p.erase(0, lead - 1);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  path_ = p;
  hasPath_ = true;
  return true;
}

bool SLuriParser::ParseFile(std::string& rest) { return ParseFilePath(rest); }
bool SLuriParser::ParseObject(std::string& rest) { return ParseObjectPath(rest); }

bool SLuriParser::ParseDicomDir(std::string& rest) {
  // ParseObjectPath may cut its argument even when it fails, so it gets a copy and the folder form
  // below still sees the whole text.
  std::string object = rest;
  if (ParseObjectPath(object)) return ParseFilePath(object);
  // A file set named by its folder alone ("dicomdir:/media/cd"): an absolute path whose last two
  // components are not a level word and a value, so a misspelt level is still refused.
  if (rest.empty() || rest.front() != '/') return false;
  std::string trimmed = rest;
  while (!trimmed.empty() && (trimmed.back() == '/' || isBlank(trimmed.back()))) trimmed.pop_back();
  if (trimmed.empty()) return false;
  const size_t last = trimmed.rfind('/');
  // In "/media/cd" last is 6 and before is 0, so "media" is tested as a level word. "/cd" has one
  // component and nothing to test.
  const size_t before = last == 0 || last == std::string::npos ? std::string::npos : trimmed.rfind('/', last - 1);
  if (before != std::string::npos) {
    const std::string word = trimmed.substr(before + 1, last - before - 1);
    for (const LevelRow& l : kLevels)
      if (normalised(word) == normalised(l.word)) return false;
  }
  return ParseFilePath(trimmed);
}

bool SLuriParser::ParseConnection(std::string& rest) {
  if (!ParseObjectPath(rest)) return false;
  size_t i = 0;
  while (i < rest.size() && rest[i] == '/') ++i;
  name_ = rest.substr(i);
  hasName_ = true;
  return true;
}

bool SLuriParser::IsSamePath(const char* folder) const {
  if (!folder || !hasPath_) return false;
  std::string f(folder);
  while (f.size() > 1 && (f.back() == '\\' || f.back() == '/')) f.pop_back();
  // path_ lost its trailing slashes in ParseFilePath, so only the folder needed trimming.
  return normalised(f) == normalised(path_);
}

void SLuriParser::FillQuery(SLquery& query) const {
  query.Reset();
  if (level_ == NoLevel) return;
  query.SetKind(kLevels[level_].queryKind);
  query.SetValue(value_.c_str());
}
