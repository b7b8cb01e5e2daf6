// Views: everything drawn on a report page. A view has a frame (one line
// per side), a background colour or hatch, a dataset field binding, a tag
// and a URL that may hold expressions, script event names, and three
// drawing steps (device rectangle, background, frame). Also the shape view,
// the highlight and display-format records of text objects, and the base of
// views that stretch with their content and split across pages.
#pragma once

#include <memory>

#include "platform/runtime/TypInfo.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "report/engine/ktxComponent.h"
#include "report/engine/ktxDataSets.h"

class TktxReport;

RUNTIME_ENUM_TYPE(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal,
                  bsCross, bsDiagCross)

enum class TktxFrameStyle {
  fsSolid,
  fsDash,
  fsDot,
  fsDashDot,
  fsDashDotDot,
  fsDouble,
  fsAltDot,
  fsSquare
};
RUNTIME_ENUM_TYPE(TktxFrameStyle, fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble,
                  fsAltDot, fsSquare)
using enum TktxFrameStyle;

// Bits 1, 2, 4 and 8 in the order of the members.
enum class TktxFrameType { ftLeft, ftRight, ftTop, ftBottom };
RUNTIME_ENUM_TYPE(TktxFrameType, ftLeft, ftRight, ftTop, ftBottom)
using enum TktxFrameType;
using TktxFrameTypes = TSet<TktxFrameType, 8>;
RUNTIME_SET_TYPE(TktxFrameTypes, TktxFrameType)

enum class TktxAlign { baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient };
RUNTIME_ENUM_TYPE(TktxAlign, baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient)
using enum TktxAlign;

enum class TktxShiftMode { smDontShift, smAlways, smWhenOverlapped };
RUNTIME_ENUM_TYPE(TktxShiftMode, smDontShift, smAlways, smWhenOverlapped)
using enum TktxShiftMode;

enum class TktxStretchMode { smDontStretch, smActualHeight, smMaxHeight };
RUNTIME_ENUM_TYPE(TktxStretchMode, smDontStretch, smActualHeight, smMaxHeight)
using enum TktxStretchMode;

enum class TktxShapeKind {
  skRectangle,
  skRoundRectangle,
  skEllipse,
  skTriangle,
  skDiamond,
  skDiagonal1,
  skDiagonal2
};
RUNTIME_ENUM_TYPE(TktxShapeKind, skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond,
                  skDiagonal1, skDiagonal2)
using enum TktxShapeKind;

enum class TktxFormatKind { fkText, fkNumeric, fkDateTime, fkBoolean };
RUNTIME_ENUM_TYPE(TktxFormatKind, fkText, fkNumeric, fkDateTime, fkBoolean)
using enum TktxFormatKind;

class TktxFrame;

// One side of a frame; its values are stored only where they differ from
// the frame's own.
class TktxFrameLine : public TPersistent {
  RUNTIME_CLASS(TktxFrameLine, TPersistent)
 public:
  explicit TktxFrameLine(TktxFrame* frame) : FFrame(frame) {}
  void Assign(TPersistent* source) override;

  TColor Color = clBlack;
  TktxFrameStyle Style = fsSolid;
  Extended Width = 1;

  bool IsColorStored() const;
  bool IsStyleStored() const;
  bool IsWidthStored() const;

 private:
  TktxFrame* FFrame;
};

class TktxFrame : public TPersistent {
  RUNTIME_CLASS(TktxFrame, TPersistent)
 public:
  TktxFrame();
  ~TktxFrame() override;
  void Assign(TPersistent* source) override;

  // Setting the colour, style or width sets all four lines' too.
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TktxFrameStyle Style() const { return FStyle; }
  void SetStyle(TktxFrameStyle value);
  Extended Width() const { return FWidth; }
  void SetWidth(Extended value);

  bool DropShadow = false;
  TColor ShadowColor = clBlack;
  Extended ShadowWidth = 4;
  TktxFrameTypes Typ;

  TktxFrameLine* LeftLine() const { return &FLeftLine; }
  TktxFrameLine* TopLine() const { return &FTopLine; }
  TktxFrameLine* RightLine() const { return &FRightLine; }
  TktxFrameLine* BottomLine() const { return &FBottomLine; }
  void SetLeftLine(TktxFrameLine* value) { FLeftLine.Assign(value); }
  void SetTopLine(TktxFrameLine* value) { FTopLine.Assign(value); }
  void SetRightLine(TktxFrameLine* value) { FRightLine.Assign(value); }
  void SetBottomLine(TktxFrameLine* value) { FBottomLine.Assign(value); }

 private:
  TColor FColor = clBlack;
  TktxFrameStyle FStyle = fsSolid;
  Extended FWidth = 1;
  // Held in place, as the other parts of report objects: pages are
  // rebuilt from thousands of objects.
  mutable TktxFrameLine FLeftLine{this}, FTopLine{this}, FRightLine{this}, FBottomLine{this};
};

// A conditional colour and font of a text object.
class TktxHighlight : public TPersistent {
  RUNTIME_CLASS(TktxHighlight, TPersistent)
 public:
  TktxHighlight();
  ~TktxHighlight() override;
  // Copies Font, Color and Condition; Active is the text object's to set.
  void Assign(TPersistent* source) override;

  bool Active = false;
  TColor Color = clNone;
  AnsiString Condition;
  TFont* Font() const { return &FFont; }
  void SetFont(TFont* value) { FFont.Assign(value); }

 private:
  mutable TFont FFont;
};

// The display format of a text object's value.
class TktxFormat : public TPersistent {
  RUNTIME_CLASS(TktxFormat, TPersistent)
 public:
  void Assign(TPersistent* source) override;

  AnsiString DecimalSeparator;
  AnsiString ThousandSeparator;
  AnsiString FormatStr;
  TktxFormatKind Kind = fkText;
};

class TktxView : public TktxReportComponent {
  RUNTIME_CLASS(TktxView, TktxReportComponent)
 public:
  explicit TktxView(TComponent* owner);
  ~TktxView() override;

  TktxAlign Align = baNone;
  bool Printable = true;
  TktxShiftMode ShiftMode = smAlways;
  AnsiString OnAfterData, OnAfterPrint, OnBeforePrint;
  AnsiString OnPreviewClick, OnPreviewDblClick;
  AnsiString Hint;
  bool ShowHint = false;
  TBrushStyle BrushStyle = bsSolid;
  TColor Color = clNone;
  TCursor Cursor = crDefault;
  AnsiString DataField;
  AnsiString TagStr;
  AnsiString URL;

  TktxFrame* Frame() const { return &FFrame; }
  void SetFrame(TktxFrame* value) { FFrame.Assign(value); }
  TktxDataSet* DataSet() const { return FDataSetLink.DataSet(); }
  void SetDataSet(TktxDataSet* value) { FDataSetLink.SetDataSet(value); }
  AnsiString DataSetName() const { return FDataSetLink.Name(); }
  void SetDataSetName(const AnsiString& value) { FDataSetLink.SetName(value); }
  bool HasDataBinding() const;
  TktxReport* Report();

  void Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
            Extended offsetY) override;
  virtual void BeginDraw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
                         Extended offsetY);
  virtual void DrawBackground();
  virtual void DrawFrame();
  // Width one-pixel lines side by side, across the line's main direction.
  void DrawThickLine(Integer x1, Integer y1, Integer x2, Integer y2, Integer width);

  AnsiString Diff(TktxComponent* source) override;
  void BeforePrint() override;
  void GetData() override;
  void AfterPrint() override;
  // Replaces each bracketed expression of text by its value.
  void ExpandTagExpressions(AnsiString& text);

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  void SetFrameSidePen(TktxFrameLine* line);

  // The drawing state set by BeginDraw.
  TCanvas* FCanvas = nullptr;
  Extended FScaleX = 1, FScaleY = 1, FOffsetX = 0, FOffsetY = 0;
  Integer X = 0, Y = 0, X1 = 0, Y1 = 0, DX = 0, DY = 0;
  Integer FFrameWidth = 0;

 private:
  enum class TSide { Left, Top, Right, Bottom };
  void DrawFrameSide(Integer x1, Integer y1, Integer x2, Integer y2, TktxFrameLine* line,
                     TSide side, bool joinedAtStart, bool joinedAtEnd);
  void DrawDoubleSide(Integer x1, Integer y1, Integer x2, Integer y2, TktxFrameLine* line,
                      TSide side, bool joinedAtStart, bool joinedAtEnd, Integer w);
  void DrawDottedSide(Integer x1, Integer y1, Integer x2, Integer y2, TktxFrameLine* line,
                      Integer w);
  AnsiString DiffFrame(TktxFrame* source);

  mutable TktxFrame FFrame;
  TktxDataSetLink FDataSetLink{this};
  AnsiString FSavedTagStr, FSavedURL;
};

// Registration entries of view members that only some subclasses publish.
namespace ktx_published {
TPropInfo BrushStyle();
TPropInfo Color();
TPropInfo Cursor();
TPropInfo DataField();
TPropInfo DataSet();
TPropInfo DataSetName();
TPropInfo Frame();
TPropInfo TagStr();
TPropInfo URL();
}  // namespace ktx_published

class TktxShapeView : public TktxView {
  RUNTIME_CLASS(TktxShapeView, TktxView)
 public:
  explicit TktxShapeView(TComponent* owner);
  static TktxShapeView* CreateForDesigner(TComponent* owner, Integer flags);

  Integer Curve = 0;
  TktxShapeKind Shape = skRectangle;

  AnsiString GetDescription() const override;
  AnsiString Diff(TktxComponent* source) override;
  void Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
            Extended offsetY) override;

 private:
  void DrawFigure(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
                  Extended offsetY);
  void PrepareShapePen();
  void DrawShape();
};

// A view that grows with its content and splits across pages.
class TktxStretcheable : public TktxView {
  RUNTIME_CLASS(TktxStretcheable, TktxView)
 public:
  using TktxView::TktxView;

  TktxStretchMode StretchMode = smDontStretch;
  // The engine's split state: the height still to print and the top
  // before splitting.
  Extended RemainingHeight = 0;
  Extended StartingTop = 0;

  virtual Extended CalcHeight() { return Height(); }
  // Lays out what fits the current Height; the height left unused below it.
  virtual Extended DrawPart() { return 0; }
  virtual void InitPart() {}
  virtual bool HasNextDataPart() { return false; }
};

// The pen style of the same ordinal as a frame style (fsSquare has none and
// is drawn with single dots).
TPenStyle PenStyleOf(TktxFrameStyle style);
// Round to the nearest device pixel (halves to even).
Integer RoundPixel(Extended value);
// "1" or "0", the Boolean form of difference texts.
AnsiString DiffBool(bool value);
// Appends ' name="value"' to text.
void AddDiffAttr(AnsiString& text, const AnsiString& name, const AnsiString& value);
