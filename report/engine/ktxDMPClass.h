// Dot-matrix objects: a character grid of 9.6 by 17 pixels (ten characters
// per inch), objects that snap to it, a fixed font with printer
// attributes, raw printer commands, and the page they lie on.
#pragma once

#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"

enum class TktxDMPFontStyle {
  fsxBold,
  fsxItalic,
  fsxUnderline,
  fsxSuperScript,
  fsxSubScript,
  fsxCondensed,
  fsxWide,
  fsx12cpi,
  fsx15cpi
};
RUNTIME_ENUM_TYPE(TktxDMPFontStyle, fsxBold, fsxItalic, fsxUnderline, fsxSuperScript, fsxSubScript,
                  fsxCondensed, fsxWide, fsx12cpi, fsx15cpi)
using enum TktxDMPFontStyle;
using TktxDMPFontStyles = TSet<TktxDMPFontStyle, 16>;
RUNTIME_SET_TYPE(TktxDMPFontStyles, TktxDMPFontStyle)

// Pixels of one millimetre.
constexpr Extended kt1mm = 3.77953L;

class TktxDMPMemoView : public TktxCustomMemoView {
  RUNTIME_CLASS(TktxDMPMemoView, TktxCustomMemoView)
 public:
  explicit TktxDMPMemoView(TComponent* owner);

  // Kept with the template; nothing reads it yet.
  bool TruncOutboundText = false;
  TktxDMPFontStyles FontStyle() const { return FFontStyle; }
  // Also makes the font the object's own.
  void SetFontStyle(TktxDMPFontStyles value);
  bool IsFontStyleStored() const { return !ParentFont(); }
  // With True on a dot-matrix page the page's style comes along.
  void SetParentFont(bool value) override;

  void SetLeft(Extended value) override;
  void SetTop(Extended value) override;
  void SetWidth(Extended value) override;
  void SetHeight(Extended value) override;
  // Whole lines and characters, the nearest to what the text needs.
  Extended CalcHeight() override;
  Extended CalcWidth() override;
  void DrawFrame() override;
  AnsiString GetDescription() const override;
  AnsiString Diff(TktxComponent* source) override;

 private:
  void ApplyDMPFont();
  TktxDMPFontStyles FFontStyle;
};

class TktxDMPLineView : public TktxCustomLineView {
  RUNTIME_CLASS(TktxDMPLineView, TktxCustomLineView)
 public:
  explicit TktxDMPLineView(TComponent* owner);

  TktxDMPFontStyles FontStyle() const { return FFontStyle; }
  void SetFontStyle(TktxDMPFontStyles value);
  bool IsFontStyleStored() const { return !ParentFont(); }
  void SetParentFont(bool value) override;

  // Lines run through the middle of a character cell.
  void SetLeft(Extended value) override;
  void SetTop(Extended value) override;
  void SetWidth(Extended value) override;
  AnsiString GetDescription() const override;
  AnsiString Diff(TktxComponent* source) override;

 private:
  TktxDMPFontStyles FFontStyle;
};

// A raw printer command.
class TktxDMPCommand : public TktxView {
  RUNTIME_CLASS(TktxDMPCommand, TktxView)
 public:
  using TktxView::TktxView;

  AnsiString Command;

  void SetLeft(Extended value) override;
  void SetTop(Extended value) override;
  AnsiString GetDescription() const override;
};

class TktxDMPPage : public TktxReportPage {
  RUNTIME_CLASS(TktxDMPPage, TktxReportPage)
 public:
  explicit TktxDMPPage(TComponent* owner);

  // The default style of the objects on the page.
  TktxDMPFontStyles FontStyle() const { return FFontStyle; }
  // Also passes the font and style to every object that follows the page's.
  void SetFontStyle(TktxDMPFontStyles value);

  // Whole characters and lines, to the nearest.
  void SetPaperWidth(Extended value) override;
  void SetPaperHeight(Extended value) override;
  void SetPaperSize(Integer value) override;
  // One character and one line of margin; whole characters and lines,
  // truncated.
  void SetDefaults() override;

 private:
  void ApplyPageFont();
  TktxDMPFontStyles FFontStyle;
};
