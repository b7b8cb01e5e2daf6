// Text objects: a rectangle of Unicode text whose lines may embed
// expressions between delimiters, or that shows a dataset field, formatted
// by a display format and highlighted by a condition.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Variants.h"
#include "report/engine/ktxView.h"
#include "report/engine/ktxWideStrings.h"

class TktxDrawText;

enum class TktxHAlign { haLeft, haRight, haCenter, haBlock };
RUNTIME_ENUM_TYPE(TktxHAlign, haLeft, haRight, haCenter, haBlock)
using enum TktxHAlign;
enum class TktxVAlign { vaTop, vaBottom, vaCenter };
RUNTIME_ENUM_TYPE(TktxVAlign, vaTop, vaBottom, vaCenter)
using enum TktxVAlign;

class TktxCustomMemoView : public TktxStretcheable, public TktxTextObject {
  RUNTIME_CLASS(TktxCustomMemoView, TktxStretcheable)
 public:
  explicit TktxCustomMemoView(TComponent* owner);
  ~TktxCustomMemoView() override;

  bool AllowExpressions = true;
  bool AllowHTMLTags = false;
  Extended CharSpacing = 0;
  bool Clipped = true;
  AnsiString ExpressionDelimiters = "[,]";
  bool FirstParaBreak = false;
  bool LastParaBreak = false;
  Extended GapX = 2;
  Extended GapY = 1;
  TktxHAlign HAlign = haLeft;
  bool HideZeros = false;
  Extended LineSpacing = 2;
  Extended ParagraphGap = 0;
  bool RTLReading = false;
  bool SuppressRepeated = false;
  bool Underlines = false;
  bool UseDefaultCharset = false;
  bool WordBreak = false;
  bool WordWrap = true;
  bool Wysiwyg = true;
  TktxVAlign VAlign = vaTop;

  // The value last computed, Null at first.
  Variant Value;
  // The text still to lay out while the object is split.
  WideString PartText;
  Extended PrintScale = 1;
  // Set by the prepared pages before drawing.
  Integer TotalPagesValue = 0;
  Integer CopyNumber = 0;

  bool AutoWidth() const override { return FAutoWidth; }
  void SetAutoWidth(bool value) { FAutoWidth = value; }
  TktxWideStrings* Memo() const { return FMemo.get(); }
  void SetMemo(TktxWideStrings* value) { FMemo->Assign(value); }
  TktxTextObject* TextObject() override { return this; }
  WideString MemoText() const override { return FMemo->Text(); }
  void SetMemoText(const WideString& value) override { FMemo->SetText(value); }
  // The whole text with CRLF between lines.
  WideString Text() const;
  void SetText(const WideString& value) { FMemo->SetText(value); }
  // The text in the code page of the font's charset.
  AnsiString AnsiText() const;
  void SetAnsiText(const AnsiString& value);
  // Made on first use: most text objects have none.
  TktxHighlight* Highlight() const;
  void SetHighlight(TktxHighlight* value) { Highlight()->Assign(value); }
  TktxFormat* DisplayFormat() const { return FDisplayFormat.get(); }
  void SetDisplayFormat(TktxFormat* value) { FDisplayFormat->Assign(value); }
  TktxCustomMemoView* FlowTo() const { return FFlowTo; }
  void SetFlowTo(TktxCustomMemoView* value);
  Integer Rotation() const { return FRotation; }
  // Keeps value mod 360 with the sign of value.
  void SetRotation(Integer value) { FRotation = value % 360; }
  const AnsiString& Style() const { return FStyle; }
  // Stores the name; in a report that has a style of the name, the text
  // object takes its colour, font and frame.
  void SetStyle(const AnsiString& value);

  bool IsFontStored() const { return !ParentFont(); }
  bool IsHighlightStored() const;

  AnsiString GetDescription() const override;
  AnsiString Diff(TktxComponent* source) override;
  void Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
            Extended offsetY) override;
  void BeginDraw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
                 Extended offsetY) override;
  void BeforePrint() override;
  void GetData() override;
  void AfterPrint() override;
  AnsiString GetComponentText() override;
  void InitPart() override;
  // Keeps the lines that fit the current height as the text and the rest
  // in PartText; the height left unused below them (Height when none).
  Extended DrawPart() override;
  // The height and width the text needs, whole pixels.
  Extended CalcHeight() override;
  virtual Extended CalcWidth();
  // The text as laid out (wrapped lines joined by CRLF) or, unwrapped,
  // without its formatting tags.
  WideString GetDisplayedText(bool wrapped);
  // The report's text layout, or the shared one.
  TktxDrawText* Layout();

  // The remembered text of SuppressRepeated is forgotten.
  void ResetLastValue() { FLastValue = Variant(AnsiString()); }
  // Forgets the text last printed: the next value prints whatever it is.
  void ForgetLastValue() { FLastValue = Null(); }
  // Puts the page count and copy name into their macros.
  void ReplacePageMacros();
  // The text of one embedded expression ("Expr #format" allowed).
  WideString CalcAndFormat(const WideString& expression);
  // value as text by format; the plain text when formatting fails.
  WideString FormatValue(const Variant& value, TktxFormat* format);
  // The text rectangle in device pixels, set by BeginDraw.
  TRect TextRect() const { return FTextRect; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  bool ConvertsCharset() const;
  WideString ToWide(const AnsiString& text) const;
  AnsiString ToAnsi(const WideString& text) const;
  // One embedded expression of the text, ready to calculate: the text
  // before it since the previous one, the expression in the font's code
  // page without its " #" format suffix, and that format.
  struct TPreparedExpression {
    WideString Before;
    AnsiString Expression;
    // "[TotalPages#]" or "[CopyName#]" for a page macro, left for drawing.
    AnsiString PageMacro;
    std::unique_ptr<TktxFormat> SuffixFormat;  // null: the display format
  };
  // The text split at its expressions, kept while the text, the delimiters
  // and the code page stay the same: a data band prints it for every row.
  struct TExpressionTemplate {
    WideString Source;
    AnsiString Delimiters;
    Integer Charset = -1;     // -1: the text is not converted
    bool HasOpening = false;  // the text is set anew only when it has one
    std::vector<TPreparedExpression> Parts;
    WideString Rest;
  };
  // Held by the caller while it calculates: an expression's script may
  // print this object again with another text.
  std::shared_ptr<const TExpressionTemplate> ExpressionTemplate(const WideString& text);
  TPreparedExpression PrepareExpression(const WideString& expressionText) const;
  // report: the object's report, which the caller looks up once for all
  // the expressions of the text.
  WideString CalcPrepared(const TPreparedExpression& prepared, TktxReport* report);
  void ExpandExpressions();
  void GetBoundData();
  void FinishGetData();
  // Sets the layout up for this object: font, options, spacing, bounds and
  // lines. The caller holds the layout lock.
  void SetDrawParams(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
                     Extended offsetY);
  // Font, options and spacing of the layout.
  void SetLayoutOptions(TktxDrawText* layout);
  // Lines loaded into bounds at scale 1.
  void LoadAtScaleOne(TktxDrawText* layout, const TRect& bounds);
  Extended VerticalRoom() const;
  Extended HorizontalRoom() const;
  void DrawUnderlines(TCanvas* canvas, TktxDrawText* layout);

  bool FAutoWidth = false;
  Integer FRotation = 0;
  AnsiString FStyle;
  std::unique_ptr<TktxWideStrings> FMemo;
  mutable std::unique_ptr<TktxHighlight> FHighlight;
  std::unique_ptr<TktxFormat> FDisplayFormat;
  TktxCustomMemoView* FFlowTo = nullptr;
  // The text as the template has it, while a row's text is printed (made
  // when the object first prints).
  std::unique_ptr<TktxWideStrings> FSavedLines;
  std::shared_ptr<const TExpressionTemplate> FExpressionTemplate;
  Variant FLastValue;
  TRect FTextRect{};
  // The text rectangle at scale 1 without offset, the layout's bounds.
  TRect FLayoutRect{};
};

class TktxMemoView : public TktxCustomMemoView {
  RUNTIME_CLASS(TktxMemoView, TktxCustomMemoView)
 public:
  using TktxCustomMemoView::TktxCustomMemoView;
};

// The published subset for system texts (no binding, no expressions).
class TktxSysMemoView : public TktxCustomMemoView {
  RUNTIME_CLASS(TktxSysMemoView, TktxCustomMemoView)
 public:
  using TktxCustomMemoView::TktxCustomMemoView;
  AnsiString GetDescription() const override;
};

// Registration entries of text-object properties, for the kinds that
// publish them.
namespace ktx_memo_published {
TPropInfo Flag(const char* name, bool TktxCustomMemoView::*field, bool byDefault);
TPropInfo FloatUnless(const char* name, Extended TktxCustomMemoView::*field, Extended value);
TPropInfo AutoWidth();
TPropInfo CharSpacing();
TPropInfo DisplayFormat();
TPropInfo ExpressionDelimiters();
TPropInfo FlowTo();
TPropInfo Font();
TPropInfo GapX();
TPropInfo GapY();
TPropInfo HAlign();
TPropInfo Highlight();
TPropInfo Memo();
TPropInfo ParentFont();
TPropInfo Rotation();
TPropInfo Style();
TPropInfo VAlign();
}  // namespace ktx_memo_published
