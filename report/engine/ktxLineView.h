// The line object: horizontal, vertical or diagonal, drawn as a frame side
// or a thick line, with optional arrow heads.
#pragma once

#include "report/engine/ktxView.h"

class TktxCustomLineView : public TktxStretcheable {
  RUNTIME_CLASS(TktxCustomLineView, TktxStretcheable)
 public:
  explicit TktxCustomLineView(TComponent* owner);
  // Flags: 0 axis-parallel, else diagonal; 2 arrow at the end, 3 at the
  // start, 4 at both.
  static TktxCustomLineView* CreateForDesigner(TComponent* owner, Integer flags);

  bool ArrowEnd = false;
  Integer ArrowLength = 20;
  bool ArrowSolid = false;
  bool ArrowStart = false;
  // Half the width of an arrow head.
  Integer ArrowWidth = 5;
  bool Diagonal = false;

  AnsiString GetDescription() const override;
  void GetData() override;
  void Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
            Extended offsetY) override;

 private:
  // Width 0 for a line as high as wide or higher, else height 0.
  void MakeAxisParallel();
  void DrawDiagonal();
  void DrawArrows();
  // The head lies at (x2, y2).
  void DrawArrow(Integer x1, Integer y1, Integer x2, Integer y2);
};

class TktxLineView : public TktxCustomLineView {
  RUNTIME_CLASS(TktxLineView, TktxCustomLineView)
 public:
  using TktxCustomLineView::TktxCustomLineView;
};
