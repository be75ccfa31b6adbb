// A caption: a text annotation beside an annotation object that follows it when it moves, takes its
// colour and is deleted with it (and deletes it when the caption itself is deleted).
#pragma once

#include <string>

#include "GRcore.h"

class CGRcoreText;
class CGRmanager;

class ZVgrCaption : public CGRcoreListener {
 public:
  explicit ZVgrCaption(CGRmanager* manager) : manager_(manager) {}
  int GetKind() const override { return 17; }
  void OnChange(CGRcore* core, int code) override;
  void OnDestroy(CGRcore* core) override;
  void OnCreate(CGRcore* core) override;
  void Delete() override { delete this; }
  virtual void BringCaptionForward();
  virtual void Resync();

  void SetText(const std::string& text);
  void SetColour(GRcolor c);
  CGRcore* GetObject() const { return object_; }
  CGRcoreText* GetCaption() const { return caption_; }

 private:
  void moveToAnchor();
  CGRmanager* manager_;
  CGRcore* object_ = nullptr;
  CGRcoreText* caption_ = nullptr;
};
