// Display rules that decide how a newly opened series is first shown, and the per-screen tile modes;
// both live in the per-user section "DisplaySessionConfigs".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QnUIconfig {
class Registry;
}

class DisplayConfig {
 public:
  DisplayConfig();
  int AddRef() { return ++refs_; }
  int Release();

  void CopyFrom(const DisplayConfig& other);
  // Reads the values of one rule key; a value that cannot be read keeps its default.
  void Load(QnUIconfig::Registry* reg, const std::string& key);

  // The text-information configuration; an empty name takes the first configuration of `available`.
  const std::string& GetImInformation(const std::vector<std::string>& available);

  // Whether the rule applies to a series with these values.
  bool Matches(const std::string& modality, const std::string& bodyPart, const std::string& acqType,
               const std::string& callingAE, const std::string& seriesDescription) const;

  // The three 4-bit fields of an orientation word.
  static void DecodeOrientation(uint32_t word, int fields[3]);

  // Criteria.
  std::string Modality, BodyPart, AcqType, CallingAE, SeriesDescription;
  std::string Prescale;  // window-level preset name ("Default" for the default entry)
  std::string LutCorrection;
  std::string ImInformation;
  std::string LUT;
  bool InverseVideo = false, IgnoreOverlays = false, IgnorePState = false, Clone = false, CloneSynchro = false;
  int32_t Rows = 1, Columns = 1;
  int32_t WLmode = 0;
  int32_t Interpolation = 3;
  uint32_t TransaxialOrientation = 0, SagittalOrientation = 0, CoronalOrientation = 0;

 private:
  ~DisplayConfig() = default;
  int refs_ = 1;
};

class DisplaySession {
 public:
  static constexpr const char* kSection = "Software\\TAVELIN\\QnZV\\DisplaySessionConfigs";
  static constexpr int kScreens = 8;

  DisplaySession() = default;
  ~DisplaySession();
  DisplaySession(const DisplaySession&) = delete;
  DisplaySession& operator=(const DisplaySession&) = delete;

  // Replaces the rules with those of the store ("Number", then "Config<i>" for i = 0 .. Number-1).
  void Load(QnUIconfig::Registry* reg);
  void Clear();
  size_t Count() const { return rules_.size(); }
  DisplayConfig* At(size_t i) const { return i < rules_.size() ? rules_[i] : nullptr; }
  // Takes over the caller's reference.
  void Append(DisplayConfig* rule) { rules_.push_back(rule); }

  // The first rule that matches, or null. Modality, body part, acquisition type and calling AE must
  // equal the series' values (case aside) where the rule gives them; the series description is matched
  // as a regular expression anywhere in the description.
  DisplayConfig* FindConfig(const std::string& modality, const std::string& bodyPart, const std::string& acqType,
                            const std::string& callingAE, const std::string& seriesDescription) const;

  // The process-wide tile modes of the screens.
  static void LoadTileModes(QnUIconfig::Registry* reg);
  static bool SaveTileModes(QnUIconfig::Registry* reg);
  static void GetTileMode(int screen, int32_t& rows, int32_t& columns);
  static void SetTileMode(int screen, int32_t rows, int32_t columns);
  static bool IsFullTileMode(int screen);
  static void SetFullTileMode(int screen, bool full);

 private:
  std::vector<DisplayConfig*> rules_;
};
