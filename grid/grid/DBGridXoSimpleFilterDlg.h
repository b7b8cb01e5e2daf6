// The "Пользовательский фильтр" dialog of a column's title filter: at most
// two conditions joined by "И" or "Или", each an operator word ("равно",
// "начинается с", "в списке", ...) and a value from the column's distinct
// values; on OK the result becomes the column's filter expression text.
#pragma once

#include <vector>

#include "grid/editors/DBComboBoxXo.h"
#include "grid/grid/DBGridXo.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

// The dialog's operator items (0 empty ... 18 not empty).
enum class TSimpleFilterItemXo : Integer {
  sfiNone,
  sfiEqual,
  sfiNotEqual,
  sfiGreater,
  sfiGreaterOrEqual,
  sfiLess,
  sfiLessOrEqual,
  sfiBeginsWith,
  sfiNotBeginsWith,
  sfiEndsWith,
  sfiNotEndsWith,
  sfiContains,
  sfiNotContains,
  sfiLike,
  sfiNotLike,
  sfiInList,
  sfiNotInList,
  sfiEmpty,
  sfiNotEmpty
};
using enum TSimpleFilterItemXo;

class TDBGridXoSimpleFilterDialog : public TForm {
  RUNTIME_CLASS(TDBGridXoSimpleFilterDialog, TForm)
 public:
  explicit TDBGridXoSimpleFilterDialog(TComponent* owner);

  // Shows the column's filter in the controls.
  void Prepare(TColumnXo* column);
  // The expression text the controls make.
  AnsiString BuildExpressionText() const;
  // The item the operator list shows (sfiNone without a selection).
  TSimpleFilterItemXo SelectedItem(const TComboBox* list) const;
  void SelectItem(TComboBox* list, TSimpleFilterItemXo item);

  TLabel* Label1;
  TBevel* Bevel1;
  TComboBox* ComboBox1;
  TEdit* Edit1;
  TRadioButton* rbAnd;
  TRadioButton* rbOr;
  TComboBox* ComboBox2;
  TEdit* Edit2;
  TLabel* Label2;
  TLabel* Label3;
  TButton* bOk;
  TButton* bCancel;
  TDBComboBoxXo* DBComboBoxXo1;
  TDBComboBoxXo* DBComboBoxXo2;

  void FormCloseQuery(TObject* sender, bool& canClose);

 private:
  void FillOperators(TComboBox* list, bool textKind);
  void ShowCondition(TComboBox* list, TDBComboBoxXo* valueBox, Byte op, const Variant& operand);
  AnsiString ConditionText(const TComboBox* list, const TDBComboBoxXo* valueBox) const;
  TLabel* MakeLabel(Integer top, const AnsiString& caption);
  TComboBox* MakeOperatorList(Integer top);
  TEdit* MakeMarker(Integer top);
  TDBComboBoxXo* MakeValueBox();

  TColumnXo* FColumn = nullptr;
  TSTFilterValueKindXo FValueKind = fvkUnknownXo;
  // The item of each entry of the two operator lists.
  std::vector<TSimpleFilterItemXo> FItems1;
  std::vector<TSimpleFilterItemXo> FItems2;
};

// Creates the dialog on first use, shows the column's filter and, on OK,
// makes the conditions the column's filter; true when closed with OK.
bool ShowSimpleFilterDialog(TColumnXo* column);
