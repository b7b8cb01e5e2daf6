// The memo editor: the whole text of a text object, with buttons that
// insert an expression, an aggregate call or a display-format tag, and the
// display-format and highlight editors on tabs of their own.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"
#include "report/designer/ktxUnicodeCtrls.h"

class TktxCustomMemoView;
class TktxFormat;
class TktxFormatEditorForm;
class TktxHighlightEditorForm;

// The memo editor's font: the object's own, or the one set in the
// designer's options.
struct TktxMemoEditorFont {
  bool UseObjectFont = false;
  AnsiString Name = "Courier New";
  Integer Size = 10;
};
TktxMemoEditorFont& ktxMemoEditorFont();

// The text a format inserts after an expression: " #n%2,2n", " #dyyyy",
// " #b0,1"; empty for the text kind.
AnsiString ktxFormatTag(const TktxFormat& format);
// The expression between the object's delimiters ("[,]" by default); a
// single "<name>" loses its angle brackets.
AnsiString ktxDelimitExpression(const AnsiString& expr, const AnsiString& delimiters);

class TktxMemoEditorForm : public TForm {
  RUNTIME_CLASS(TktxMemoEditorForm, TForm)
 public:
  // owner is the designer form.
  explicit TktxMemoEditorForm(TComponent* owner);
  ~TktxMemoEditorForm() override;

  void FormShow(TObject* sender);
  void FormHide(TObject* sender);
  void MemoKeyDown(TObject* sender, Word& key, TShiftState shift);
  void ExprBClick(TObject* sender);
  void AggregateBClick(TObject* sender);
  void LocalFormatBClick(TObject* sender);
  void WordWrapBClick(TObject* sender);

  // The edited object, set before showing.
  TktxCustomMemoView* Memo = nullptr;
  // The text after hiding; the caller gives it to the object after OK.
  WideString ResultText;

  TToolBar* ToolBar = nullptr;
  TToolButton* ExprB = nullptr;
  TToolButton* AggregateB = nullptr;
  TToolButton* LocalFormatB = nullptr;
  TToolButton* WordWrapB = nullptr;
  TPageControl* PageControl = nullptr;
  TTabSheet* TextTS = nullptr;
  TTabSheet* FormatTS = nullptr;
  TTabSheet* HighlightTS = nullptr;
  TUnicodeMemo* MemoEdit = nullptr;
  TButton* OkB = nullptr;
  TButton* CancelB = nullptr;
  TktxFormatEditorForm* FormatEditor = nullptr;
  TktxHighlightEditorForm* HighlightEditor = nullptr;

 private:
  void CreateControls();
  void CreateEditControl();
  void LayoutButtons();
  AnsiString SectionName() const;
};
