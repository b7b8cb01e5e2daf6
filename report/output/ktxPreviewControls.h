// Small controls of the preview: a window with scroll bars whose positions
// stay within their ranges, and the colour mixing of flat controls.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"

// P percent of c1 over c2 (P from 100 on: per mille); system colours are
// resolved first.
TColor MixColors(TColor c1, TColor c2, Integer p);

class TktxScrollWin : public TCustomControl {
  RUNTIME_CLASS(TktxScrollWin, TCustomControl)
 public:
  explicit TktxScrollWin(TComponent* owner);

  Integer HorzRange() const { return FHorzRange; }
  Integer VertRange() const { return FVertRange; }
  Integer HorzPage() const { return FHorzPage; }
  Integer VertPage() const { return FVertPage; }
  Integer HorzPosition() const { return FHorzPosition; }
  Integer VertPosition() const { return FVertPosition; }
  void SetHorzRange(Integer value);
  void SetVertRange(Integer value);
  void SetHorzPage(Integer value);
  void SetVertPage(Integer value);
  // Kept within 0..Range - Page; a change calls the matching hook.
  void SetHorzPosition(Integer value);
  void SetVertPosition(Integer value);

  Integer SmallChange = 1;
  Integer LargeChange = 10;
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);

 protected:
  virtual void HorzPositionChanged() {}
  virtual void VertPositionChanged() {}
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void WndProc(TMessage& message) override;
  void Paint() override;

 private:
  void UpdateBar(Integer bar);
  void ScrollMessage(TMessage& message, Integer bar);

  Integer FHorzRange = 0, FVertRange = 0;
  Integer FHorzPage = 0, FVertPage = 0;
  Integer FHorzPosition = 0, FVertPosition = 0;
  TBorderStyle FBorderStyle = bsSingle;
};
