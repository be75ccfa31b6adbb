// Predefined text-info configurations: read from "image_infos.xml", with groups of tokens the user
// switches on and off (elements) and three switches, the choices kept under "TextInfoPreDefCfg".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BAexpat.h"
#include "ZVinfoModel.h"

class CZVdisplayTextInfosList;
class ZVdisplayTextInfos;

class ZVinfoPredef : public BAexpat {
 public:
  struct Element {
    std::string id;
    int selected = 1;
    std::string label;
  };
  struct Token {
    std::string elementId;
    std::string text;
  };
  struct Line {
    int blank = 0;
    std::vector<Token> tokens;
  };
  struct Block {
    int32_t type = 0, hotspot = 0;
    float x = 0, y = 0;
    int32_t xUnit = 0, yUnit = 0, justification = 0;
    ZVref<ZVlocalizerInfo> localizer;
    ZVref<ZVinfoFont> font;
    std::string name;
    std::vector<Line> lines;
  };
  struct ConfigArea {
    ZVref<ZVinfoFont> font = ZVref<ZVinfoFont>::adopt(new ZVinfoFont());
    std::vector<Block> blocks;
  };
  struct Config {
    std::string name;
    int showOrientations = 1, showCalliper = 1, showLocalizer = 1;
    std::shared_ptr<ConfigArea> window, image;
    std::vector<Element> elements;
    // The element's selected flag by id: the first element of the id decides; no element, selected.
    bool IsSelected(const std::string& elementId) const;
    bool HasBlockOfType(int32_t type) const;  // in the image area
  };

  static ZVinfoPredef& Instance();

  // References the list that receives the built configurations (null: none), releasing the previous.
  void SetDisplayList(CZVdisplayTextInfosList* list);
  // Reads "image_infos.xml" (configuration folder, then etc); 0 without a display list or when the file
  // does not parse, 1 otherwise (also without a file).
  int Load();
  // The same from a given file (tests, tools).
  int LoadFile(const std::string& path);

  const std::vector<std::unique_ptr<Config>>& Configs() const { return configs_; }
  Config* Find(const std::string& name) const;
  // Rebuilds every display configuration of the Config's name and saves its overrides.
  void Replace(const Config& config);
  // Fills a display configuration's two lists from a Config; false when a line cannot be added.
  static bool Build(const Config& config, ZVdisplayTextInfos& target);
  // The store's overrides of the Config's switches and element choices.
  static void ApplyOverrides(Config& config);
  static bool SaveOverrides(const Config& config);

 protected:
  void startElement(const char* name, const char** attributes) override;
  void endElement(const char* name) override;
  void characterData(const char* text, int length) override;

 private:
  ZVinfoPredef() = default;
  std::string convertedText() const;

  std::vector<std::unique_ptr<Config>> configs_;
  CZVdisplayTextInfosList* displayList_ = nullptr;
  int state_ = 0;  // 0 outside, 1 config, 2 window/image, 3 block, 4 line, 5 token, 6 elt
  std::unique_ptr<Config> config_;
  ConfigArea* area_ = nullptr;
  Block* block_ = nullptr;
  Line* line_ = nullptr;
  Token* token_ = nullptr;
  Element* element_ = nullptr;
  std::string text_;
};
