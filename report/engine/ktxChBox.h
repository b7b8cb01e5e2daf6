// The check-box object: a mark drawn from a Boolean field or expression.
#pragma once

#include "report/engine/ktxView.h"

enum class TktxCheckStyle { csCross, csCheck, csLineCross, csPlus };
RUNTIME_ENUM_TYPE(TktxCheckStyle, csCross, csCheck, csLineCross, csPlus)
using enum TktxCheckStyle;
enum class TktxUncheckStyle { usEmpty, usCross, usLineCross, usMinus };
RUNTIME_ENUM_TYPE(TktxUncheckStyle, usEmpty, usCross, usLineCross, usMinus)
using enum TktxUncheckStyle;

class TktxCheckBoxView : public TktxView {
  RUNTIME_CLASS(TktxCheckBoxView, TktxView)
 public:
  explicit TktxCheckBoxView(TComponent* owner);

  TColor CheckColor = clBlack;
  bool Checked = true;
  TktxCheckStyle CheckStyle = csCross;
  TktxUncheckStyle UncheckStyle = usEmpty;
  // A Boolean expression giving Checked when no field is bound.
  AnsiString Expression;

  AnsiString GetDescription() const override;
  void Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
            Extended offsetY) override;
  void GetData() override;

 private:
  enum class TMark { Cross, Check, LineCross, Plus, Minus };
  void DrawCheck(const TRect& rect);
  void DrawMark(const TRect& rect, TMark mark);
  // The cross and check glyphs of a symbol font, as strokes scaled to the
  // rectangle's height and centred in it.
  void DrawGlyphMark(const TRect& rect, TMark mark);
};
