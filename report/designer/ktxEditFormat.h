// The display-format editor: a category (text, number, date/time, boolean),
// a format string picked from samples or typed, and the decimal separator.
// It runs as a dialog of its own or as a tab of the memo editor.
#pragma once

#include <memory>

#include "platform/ui/Buttons.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/StdCtrls.h"

class TktxFormat;

class TktxFormatEditorForm : public TForm {
  RUNTIME_CLASS(TktxFormatEditorForm, TForm)
 public:
  explicit TktxFormatEditorForm(TComponent* owner);
  ~TktxFormatEditorForm() override;

  // Moves the group boxes onto the sheet and shows the format there.
  void EmbedInto(TWinControl* sheet);
  // Takes the controls' values into Format, as hiding the dialog does.
  void Collect();

  void FormShow(TObject* sender);
  void FormHide(TObject* sender);
  void CategoryLBClick(TObject* sender);
  void FormatLBClick(TObject* sender);
  void FormatLBDrawItem(TWinControl* control, Integer index, const TRect& rect,
                        TOwnerDrawState state);

  // The edited format: copy one in before showing and out after OK.
  std::unique_ptr<TktxFormat> Format;
  TGroupBox* CategoryL = nullptr;
  TGroupBox* FormatL = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TListBox* CategoryLB = nullptr;
  TListBox* FormatLB = nullptr;
  TLabel* FormatStrL = nullptr;
  TLabel* SeparatorL = nullptr;
  TEdit* FormatE = nullptr;
  TEdit* SeparatorE = nullptr;
  TButton* OkB = nullptr;
  TButton* CancelB = nullptr;
};
