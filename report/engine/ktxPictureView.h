// The picture object: a stored picture, a picture file named by a possibly
// computed path, or a picture read from a dataset blob, its format told by
// its first bytes.
#pragma once

#include <memory>

#include "platform/runtime/OleAuto.h"
#include "report/engine/ktxView.h"

// An empty graphic of the class the picture at the stream's position is in,
// told by its first bytes; nullptr for bytes of no picture format known.
std::unique_ptr<TGraphic> NewPictureGraphic(TStream* stream);

class TktxPictureView : public TktxView {
  RUNTIME_CLASS(TktxPictureView, TktxView)
 public:
  explicit TktxPictureView(TComponent* owner);
  ~TktxPictureView() override;

  bool AutoSize() const { return FAutoSize; }
  // With a picture loaded, the object takes the picture's size.
  void SetAutoSize(bool value);
  bool Center = false;
  // A file name that may hold bracketed expressions.
  AnsiString FileLink;
  // The picture's index in the prepared pages' picture cache.
  Integer ImageIndex = 0;
  bool KeepAspectRatio = true;
  bool Stretched = true;
  // Halftone stretching (the name is the template's).
  bool HightQuality = false;
  bool Transparent() const { return FTransparent; }
  // Also clears the background (clNone), or makes it white again.
  void SetTransparent(bool value);
  TColor TransparentColor = clWhite;
  TPicture* Picture() const { return FPicture.get(); }
  void SetPicture(TPicture* value) { FPicture->Assign(value); }
  // Set whenever the picture changes; cleared once the prepared pages hold
  // it.
  bool PictureChangedFlag = false;
  // The designer's snapshots and clipboard carry the picture's cache
  // number instead of its data: they clear StorePicture for the time of a
  // write.
  bool StorePicture = true;
  bool StoreImageIndex = false;
  bool IsPictureStored() const { return StorePicture; }

  // Recognises the format by the first bytes (after an optional 8-byte
  // length prefix) and loads it: S_OK, or E_INVALIDARG with the picture
  // cleared.
  HRESULT LoadPictureFromStream(TStream* stream, bool fromStart);

  AnsiString GetDescription() const override;
  AnsiString Diff(TktxComponent* source) override;
  void Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
            Extended offsetY) override;
  void GetData() override;

 private:
  void PictureChanged();
  TRect PlacedRect() const;

  bool FAutoSize = false;
  bool FTransparent = false;
  std::unique_ptr<TPicture> FPicture;
};
