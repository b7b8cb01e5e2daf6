// The highlight editor: the condition under which a text object is
// highlighted, the font style and colour and the background then.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TktxCustomMemoView;

class TktxHighlightEditorForm : public TForm {
  RUNTIME_CLASS(TktxHighlightEditorForm, TForm)
 public:
  // The background value that leaves the object's own colour.
  static constexpr TColor kTransparent = TColor(0x1FFFFFFF);

  // owner is the designer form.
  explicit TktxHighlightEditorForm(TComponent* owner);

  void EmbedInto(TWinControl* sheet);
  // Stores the result as the dialog's and writes the highlight on OK.
  void Apply(TModalResult result);

  void FormShow(TObject* sender);
  void FormHide(TObject* sender);
  void FontColorBClick(TObject* sender);
  void BackColorBClick(TObject* sender);
  void TransparentRBClick(TObject* sender);
  void ConditionEButtonClick(TObject* sender);

  // The edited text object, set by the caller.
  TktxCustomMemoView* Memo = nullptr;
  TGroupBox* ConditionL = nullptr;
  TGroupBox* FontL = nullptr;
  TGroupBox* BackgroundL = nullptr;
  TEdit* ConditionE = nullptr;
  TSpeedButton* ConditionB = nullptr;
  TCheckBox* BoldCB = nullptr;
  TCheckBox* ItalicCB = nullptr;
  TCheckBox* UnderlineCB = nullptr;
  TSpeedButton* FontColorB = nullptr;
  TRadioButton* TransparentRB = nullptr;
  TRadioButton* OtherRB = nullptr;
  TSpeedButton* BackColorB = nullptr;
  TButton* OKB = nullptr;
  TButton* CancelB = nullptr;

  TColor FontColor = clBlack;
  TColor BackColor = kTransparent;

 private:
  void DrawSwatch(TSpeedButton* button, TColor color);
  void WriteHighlight(TModalResult result);
  void ApplyRadioRule();
};
