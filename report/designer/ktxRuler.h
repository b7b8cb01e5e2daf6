// The rulers along the top and left of the designer's page area: a scale in
// centimetres, inches, pixels or character cells that follows the design
// surface's zoom and scrolling, with a marker line at the mouse position.
#pragma once

#include <vector>

#include "platform/ui/ExtCtrls.h"

enum class TktxRulerUnits { ruCM, ruInches, ruPixels, ruChars };
using enum TktxRulerUnits;

enum class TktxRulerMarkKind { rmLabel, rmLong, rmHalf, rmShort };
using enum TktxRulerMarkKind;

// One tick or label of a ruler, at pixel Pos along it.
struct TktxRulerMark {
  TktxRulerMarkKind Kind;
  Integer Pos;
  // Tick length in pixels; 0 for a label.
  Integer Length;
  AnsiString Label;
};

class TktxRuler : public TPanel {
  RUNTIME_CLASS(TktxRuler, TPanel)
 public:
  explicit TktxRuler(TComponent* owner);

  Integer Offset() const { return FOffset; }
  void SetOffset(Integer value);
  Extended Scale() const { return FScale; }
  void SetScale(Extended value);
  Integer Start() const { return FStart; }
  void SetStart(Integer value);
  TktxRulerUnits Units() const { return FUnits; }
  void SetUnits(TktxRulerUnits value);
  Extended Position() const { return FPosition; }
  void SetPosition(Extended value);
  Integer Size() const { return FSize; }
  void SetSize(Integer value);

  // A ruler aligned to the left runs downwards.
  bool IsVertical() const { return Align() == alLeft; }
  // The ticks and labels to draw, in order; text is measured on canvas.
  std::vector<TktxRulerMark> Marks(TCanvas* canvas) const;
  // The marker line's pixel, or -1 when it lies before Offset.
  Integer MarkerPos() const;

 protected:
  void Paint() override;
  void Dispatch(TMessage& message) override;

 private:
  // Pixels per tick.
  Extended TickStep() const;
  Integer Shift() const;
  void SetRulerFont(TCanvas* canvas) const;

  Integer FOffset = 0;
  Extended FScale = 1;
  Integer FStart = 0;
  TktxRulerUnits FUnits = ruPixels;
  Extended FPosition = 0;
  Integer FSize = 0;
};
