// The acceptance of the marked buffer rows into the book of the current
// year, and the card that asks the quarter and the operation for it.
#pragma once

#include "app/QZForm.h"
#include "platform/runtime/System.h"
#include "platform/runtime/Variants.h"
#include "platform/ui/Controls.h"

// Copies every buffer row marked "*" that has a date into the open book
// dataset Dm->qORVEK (the current year Dm->YearNmr, the given quarter and
// operation) and deletes it from the buffer Dm->qBUF_ORVEK. Rows without a
// date and rows the book refuses stay in the buffer with their mark; then
// one information dialog near `nearControl` says so and the result is true.
// The buffer returns to the row that was current, or to its first row when
// that row has been accepted.
bool AcceptMarkedRows(const AnsiString& quarter, const Variant& operation, TControl* nearControl);

// The acceptance card: on its first activation it asks the quarter and the
// operation for every accepted row (Esc in either picker cancels the card),
// then "Принять" accepts the marked rows.
class TBUF_ORVEK_exp : public TQZBlankForm {
  RUNTIME_CLASS(TBUF_ORVEK_exp, TQZBlankForm)
 public:
  explicit TBUF_ORVEK_exp(TComponent* owner);

  TLabel* lCaption;
  TLabel* lText;

  void DoSave() override;

 protected:
  void FormShow() override;
  void Activate() override;

 private:
  // Runs the quarter picker and the operations list; false when either
  // was left without a choice.
  bool AskChoices();
  AnsiString Quarter;
  Variant Operation = Null();
  bool Asked = false;
};

extern TBUF_ORVEK_exp* BUF_ORVEK_exp;
