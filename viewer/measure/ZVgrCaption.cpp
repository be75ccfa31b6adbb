/*
 * Ties a text object to an annotation so that the two move, change colour and disappear together.
 * OnCreate places the text at the annotation's anchor and registers this object as the text's
 * listener. Later changes of the annotation's offset or geometry lead to moveToAnchor, and the
 * destruction of either partner removes the other.
 */
#include "ZVgrCaption.h"

#include "GRframe.h"
#include "GRmanager.h"
#include "GRshapes.h"

void ZVgrCaption::OnCreate(CGRcore* core) {
  object_ = core;
  if (!core) return;
  if (!manager_) manager_ = core->GetManager();
  GRpt at;
  if (!manager_ || !core->GetAnchor(&at)) return;
  GRframeIndexList keys;
  core->GetFrameKeys(&keys);
  if (keys.empty()) keys.push_back(core->GetKey());
  caption_ = dynamic_cast<CGRcoreText*>(manager_->CreateObject(GR_TEXT, keys, false, false, at.x, at.y));
  if (!caption_) return;
  // Clears bit 4 and sets bit 1, leaving the other flags alone: 6 becomes 3.
  caption_->Data().textFlags = static_cast<uint8_t>((caption_->Data().textFlags & ~4) | 1);
  caption_->SetListener(this);
}

void ZVgrCaption::moveToAnchor() {
  GRpt at;
  if (!caption_ || !object_ || !object_->GetAnchor(&at)) return;
  caption_->SetPoint(0, at);
  caption_->Data().textFlags |= 2;
  caption_->RefreshOtherUis(nullptr);
}

void ZVgrCaption::OnChange(CGRcore* core, int code) {
  if (core == object_ && (code == GR_NOTIFY_OFFSET || code == GR_NOTIFY_GEOMETRY)) moveToAnchor();
}

void ZVgrCaption::OnDestroy(CGRcore* core) {
  CGRcore* other = nullptr;
  if (core == object_ && caption_) other = caption_;
  else if (core == caption_ && object_) other = object_;
  object_ = nullptr;
  caption_ = nullptr;
  if (other) {
    // Detached before RemoveObject, so that removing the partner does not call back into this
    // object.
    other->ClearListener();
    CGRmanager* m = other->GetManager() ? other->GetManager() : manager_;
    if (m) {
      CGRframe* f = m->GetActiveFrame();
      const bool creating = f && f->State() == GR_CREATING;
      // A frame in the creating state is set to idle just for the removal and gets its state back
      // afterwards.
      if (creating) f->SetStateDirect(GR_IDLE);
      m->RemoveObject(other);
      if (creating) f->SetStateDirect(GR_CREATING);
    }
  }
  // The object frees itself, so it must come from new, and callers must not touch it after this
  // call.
  delete this;
}

void ZVgrCaption::SetText(const std::string& text) {
  if (!caption_) return;
  caption_->SetText(text);
  moveToAnchor();
}

void ZVgrCaption::SetColour(GRcolor c) {
  if (object_) object_->SetColor(c);
  if (caption_) caption_->SetColor(c);
}

void ZVgrCaption::Resync() {
  if (!caption_ || !object_ || !manager_) return;
  GRframeIndexList keys;
  object_->GetFrameKeys(&keys);
  caption_->SyncFrames(keys, true);
  caption_->DeleteAllUis(false);
  manager_->AddToAllFrames(caption_, nullptr);
  caption_->InvalidateUis();
  caption_->SetColor(object_->GetColor());
}

void ZVgrCaption::BringCaptionForward() {
  if (!caption_ || !manager_) return;
  for (const auto& [key, f] : manager_->Frames()) f->BringToFront({caption_});
}
