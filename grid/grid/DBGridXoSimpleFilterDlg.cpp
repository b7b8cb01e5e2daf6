/*
 * Shows a dialog that edits a column's filter as one or two conditions joined by AND or OR, and
 * writes the result back as filter text. ShowSimpleFilterDialog reuses one form: Prepare loads the
 * column's parsed expression into the controls, and closing with OK builds the text and hands it
 * to the column's filter. Operators pass through TSimpleFilterItemXo, which splits LIKE into
 * begins, ends and contains by the place of its "%" signs; the signs are taken off for display and
 * put back when the text is built.
 */
#include "grid/grid/DBGridXoSimpleFilterDlg.h"

#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoFilterParser.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"

namespace {

// The form is kept between calls. Its OnDestroy handler resets this pointer, so a later call
// creates a new form and does not touch a destroyed one.
TDBGridXoSimpleFilterDialog* TheFilterDialog = nullptr;

struct TItemText {
  TSimpleFilterItemXo Item;
  const char* Caption;
  const char* Operator;
  bool TextOnly;
};

// ItemText uses the enum value as the index, so the rows must stay in the order of
// TSimpleFilterItemXo. Several items share "~" or "!~"; only the "%" signs added to the value tell
// them apart.
const TItemText ItemTexts[] = {
    {sfiNone, "", "", false},
    {sfiEqual, "равно", "=", false},
    {sfiNotEqual, "не равно", "<>", false},
    {sfiGreater, "больше", ">", false},
    {sfiGreaterOrEqual, "больше или равно", ">=", false},
    {sfiLess, "меньше", "<", false},
    {sfiLessOrEqual, "меньше или равно", "<=", false},
    {sfiBeginsWith, "начинается с", "~", true},
    {sfiNotBeginsWith, "не начинается с", "!~", true},
    {sfiEndsWith, "заканчивается на", "~", true},
    {sfiNotEndsWith, "не заканчивается на", "!~", true},
    {sfiContains, "содержит", "~", true},
    {sfiNotContains, "не содержит", "!~", true},
    {sfiLike, "подобно", "~", true},
    {sfiNotLike, "не подобно", "!~", true},
    {sfiInList, "в списке", "in", false},
    {sfiNotInList, "не в списке", "!in", false},
    {sfiEmpty, "пустые", "=Null", false},
    {sfiNotEmpty, "не пустые", "<>Null", false},
};

const TItemText& ItemText(TSimpleFilterItemXo item) {
  return ItemTexts[static_cast<Integer>(item)];
}

// A "%" that stands alone (not doubled) at the start or the end.
bool WildcardAtStart(const AnsiString& v) {
  return !v.empty() && v[0] == '%' && (v.size() < 2 || v[1] != '%');
}
bool WildcardAtEnd(const AnsiString& v) {
  return !v.empty() && v.back() == '%' && (v.size() < 2 || v[v.size() - 2] != '%');
}

AnsiString OperandText(const Variant& operand) {
  if (VarIsNull(operand) || VarIsEmpty(operand))
    return AnsiString();
  if (!VarIsArray(operand))
    return VarToStr(operand);
  AnsiString text;
  // List values are joined with commas, and an empty first value still keeps its place: an empty
  // value followed by "a" gives ",a".
  for (Integer i = VarArrayLowBound(operand, 1); i <= VarArrayHighBound(operand, 1); ++i)
    text += (text.empty() && i == VarArrayLowBound(operand, 1) ? "" : ",") +
            VarToStr(VarArrayGet(operand, {i}));
  return text;
}

// The item and the shown value of a LIKE or NOT LIKE condition.
std::pair<TSimpleFilterItemXo, AnsiString> LikeItem(bool negated, const AnsiString& value) {
  const bool start = WildcardAtStart(value);
  const bool end = WildcardAtEnd(value);
  // "%abc%" becomes contains with "abc". A single "%" is both start and end, and the size check
  // gives it an empty value. "a%b" has no outer wildcard and stays a plain LIKE.
  if (start && end)
    return {negated ? sfiNotContains : sfiContains,
            value.size() < 2 ? AnsiString() : value.substr(1, value.size() - 2)};
  if (start)
    return {negated ? sfiNotEndsWith : sfiEndsWith, value.substr(1)};
  if (end)
    return {negated ? sfiNotBeginsWith : sfiBeginsWith, value.substr(0, value.size() - 1)};
  return {negated ? sfiNotLike : sfiLike, value};
}

TSimpleFilterItemXo ItemOfOperator(Byte op) {
  switch (op) {
    case fopEqualXo:
      return sfiEqual;
    case fopNotEqualXo:
      return sfiNotEqual;
    case fopGreaterXo:
      return sfiGreater;
    case fopLessXo:
      return sfiLess;
    case fopGreaterOrEqualXo:
      return sfiGreaterOrEqual;
    case fopLessOrEqualXo:
      return sfiLessOrEqual;
    case fopInXo:
      return sfiInList;
    case fopNotInXo:
      return sfiNotInList;
    case fopIsNullXo:
      return sfiEmpty;
    case fopIsNotNullXo:
      return sfiNotEmpty;
    // The LIKE operators also end up here; ShowCondition handles them itself, since their item
    // depends on the value.
    default:
      return sfiNone;
  }
}

}  // namespace

TDBGridXoSimpleFilterDialog::TDBGridXoSimpleFilterDialog(TComponent* owner) : TForm(owner) {
  SetCaption("Пользовательский фильтр"_a);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(410);
  SetClientHeight(218);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);

  Label1 = MakeLabel(7, "Показывать только те записи, значения которых:"_a);
  Bevel1 = new TBevel(this);
  Bevel1->SetParent(this);
  Bevel1->SetBounds(4, 27, 399, 2);
  ComboBox1 = MakeOperatorList(39);
  Edit1 = MakeMarker(39);
  rbAnd = new TRadioButton(this);
  rbAnd->SetParent(this);
  rbAnd->SetBounds(38, 69, 60, 17);
  rbAnd->SetCaption("&И"_a);
  rbAnd->SetChecked(true);
  rbOr = new TRadioButton(this);
  rbOr->SetParent(this);
  rbOr->SetBounds(105, 69, 60, 17);
  rbOr->SetCaption("И&ли"_a);
  ComboBox2 = MakeOperatorList(92);
  Edit2 = MakeMarker(92);
  Label2 = MakeLabel(131, "Знак '_' обозначает один любой знак"_a);
  Label3 = MakeLabel(151, "Знак '%' обозначает последовательность любых знаков"_a);
  bOk = new TButton(this);
  bOk->SetParent(this);
  bOk->SetBounds(237, 188, 78, 25);
  bOk->SetCaption("OK");
  bOk->SetDefault(true);
  bOk->SetModalResult(mrOk);
  bCancel = new TButton(this);
  bCancel->SetParent(this);
  bCancel->SetBounds(323, 188, 78, 25);
  bCancel->SetCaption("Отмена"_a);
  bCancel->SetCancel(true);
  bCancel->SetModalResult(mrCancel);
  // The value boxes get no bounds here; Prepare places them over the hidden edits.
  DBComboBoxXo1 = MakeValueBox();
  DBComboBoxXo2 = MakeValueBox();
  OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

TLabel* TDBGridXoSimpleFilterDialog::MakeLabel(Integer top, const AnsiString& caption) {
  auto* label = new TLabel(this);
  label->SetParent(this);
  label->SetBounds(6, top, 398, 13);
  label->SetCaption(caption);
  return label;
}

TComboBox* TDBGridXoSimpleFilterDialog::MakeOperatorList(Integer top) {
  auto* list = new TComboBox(this);
  list->SetParent(this);
  list->SetBounds(8, top, 191, 21);
  // The list takes no free typing, so its ItemIndex alone identifies the chosen operator.
  list->SetStyle(TComboBoxStyle::csDropDownList);
  return list;
}

TEdit* TDBGridXoSimpleFilterDialog::MakeMarker(Integer top) {
  auto* edit = new TEdit(this);
  edit->SetParent(this);
  edit->SetBounds(207, top, 191, 21);
  // This edit is never shown; it only holds the position and size for a value box.
  edit->SetVisible(false);
  return edit;
}

TDBComboBoxXo* TDBGridXoSimpleFilterDialog::MakeValueBox() {
  auto* box = new TDBComboBoxXo(this);
  box->SetParent(this);
  box->SetVisible(false);
  box->DropDownBox()->SetRows(17);
  box->DropDownBox()->SetSizable(true);
  return box;
}

// Fills the list together with a parallel vector of its items, because positions differ by kind of
// value: sfiInList is at 7 when the text-only operators are left out and at 15 when they are
// shown. Both must be filled in the same order.
void TDBGridXoSimpleFilterDialog::FillOperators(TComboBox* list, bool textKind) {
  std::vector<TSimpleFilterItemXo>& items = list == ComboBox1 ? FItems1 : FItems2;
  items.clear();
  list->Items()->Clear();
  for (const TItemText& text : ItemTexts) {
    if (text.TextOnly && !textKind)
      continue;
    items.push_back(text.Item);
    list->Items()->Add(Utf8ToAnsi(text.Caption));
  }
  list->SetDropDownCount(list->Items()->Count());
}

TSimpleFilterItemXo TDBGridXoSimpleFilterDialog::SelectedItem(const TComboBox* list) const {
  const std::vector<TSimpleFilterItemXo>& items = list == ComboBox1 ? FItems1 : FItems2;
  const Integer index = list->ItemIndex();
  // A list with nothing chosen has index -1 and counts as no operator.
  return index >= 0 && index < static_cast<Integer>(items.size()) ? items[index] : sfiNone;
}

void TDBGridXoSimpleFilterDialog::SelectItem(TComboBox* list, TSimpleFilterItemXo item) {
  const std::vector<TSimpleFilterItemXo>& items = list == ComboBox1 ? FItems1 : FItems2;
  // An item the list does not offer, such as a text-only one for a number column, leaves nothing
  // selected.
  Integer index = -1;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == item)
      index = static_cast<Integer>(i);
  list->SetItemIndex(index);
}

void TDBGridXoSimpleFilterDialog::ShowCondition(TComboBox* list, TDBComboBoxXo* valueBox, Byte op,
                                                const Variant& operand) {
  AnsiString value = OperandText(operand);
  TSimpleFilterItemXo item = ItemOfOperator(op);
  // For LIKE the value decides the item, and the value shown loses its outer "%" signs;
  // ConditionText adds them again.
  if (op == fopLikeXo || op == fopNotLikeXo)
    std::tie(item, value) = LikeItem(op == fopNotLikeXo, value);
  valueBox->SetText(value);
  SelectItem(list, item);
}

void TDBGridXoSimpleFilterDialog::Prepare(TColumnXo* column) {
  FColumn = column;
  TSTColumnFilterXo* filter = column->STFilter();
  // A column that shows texts for its keys stores keys: the dialog shows
  // and takes the texts.
  TSTFilterExpressionXo expression = filter->Expression;
  if (!filter->ListSource())
    filter->ConvertListValues(expression, false);
  // A column without a field has an unknown kind, which counts as text below, so it gets all the
  // operators.
  FValueKind = column->Field() ? expression.ValueKind : fvkUnknownXo;
  const bool textKind =
      FValueKind != fvkNumberXo && FValueKind != fvkDateTimeXo && FValueKind != fvkBooleanXo;
  // Both lists must be filled before ShowCondition runs, since SelectItem looks the operator up in
  // the filled items.
  FillOperators(ComboBox1, textKind);
  FillOperators(ComboBox2, textKind);

  // The values the column's filter list offers, as it shows them.
  TStringList values;
  if (TCustomDBGridXo* grid = column->Grid(); grid && grid->Center())
    grid->Center()->FillFilterValues(grid, column, &values);
  const std::pair<TDBComboBoxXo*, TEdit*> boxes[] = {{DBComboBoxXo1, Edit1},
                                                     {DBComboBoxXo2, Edit2}};
  for (const auto& [box, marker] : boxes) {
    // The form serves one column after another, so the place, the offered values and the text are
    // all set afresh for each.
    box->SetBounds(marker->Left(), marker->Top(), marker->Width(), marker->Height());
    box->SetVisible(true);
    box->Items()->Clear();
    for (Integer i = 0; i < values.Count(); ++i)
      box->Items()->Add(values.Strings(i));
    box->SetText(AnsiString());
  }

  ShowCondition(ComboBox1, DBComboBoxXo1, expression.FirstOperator, expression.FirstOperand);
  // Any junction other than OR, also when there is only one condition, shows as AND.
  rbOr->SetChecked(expression.Junction == fopOrXo);
  rbAnd->SetChecked(expression.Junction != fopOrXo);
  ShowCondition(ComboBox2, DBComboBoxXo2, expression.SecondOperator, expression.SecondOperand);
}

AnsiString TDBGridXoSimpleFilterDialog::ConditionText(const TComboBox* list,
                                                      const TDBComboBoxXo* valueBox) const {
  const TSimpleFilterItemXo item = SelectedItem(list);
  const AnsiString typed = valueBox->Text();
  const bool inList = item == sfiInList || item == sfiNotInList;
  const bool listAllowed = inList || item == sfiNone;
  // Brackets, a leading space of a text or (where no list is meant) a comma
  // would end or split an unquoted value when the filter text is read back.
  const bool quoted =
      (FValueKind == fvkTextXo && !typed.empty() && typed[0] == ' ') ||
      typed.find_first_of("()") != AnsiString::npos ||
      (!listAllowed && FValueKind != fvkNumberXo && typed.find(',') != AnsiString::npos);
  AnsiString value = typed;
  // A trailing "%" for begins and contains, a leading one for ends and contains: "abc" becomes
  // "abc%", "%abc" or "%abc%".
  if (item == sfiBeginsWith || item == sfiNotBeginsWith || item == sfiContains ||
      item == sfiNotContains)
    value += '%';
  // This range test relies on the enum order, in which the two ends items and the two contains
  // items lie side by side.
  if (item >= sfiEndsWith && item <= sfiNotContains)
    value = "%" + value;
  // The wildcards go inside the quotes: the value reads back whole.
  if (quoted)
    value = AnsiQuotedStr(value, '\'');
  if (inList)
    value = "(" + value + ")";
  AnsiString text = ItemText(item).Operator;
  // The typed text is tested, not value, because value may already hold a "%" or brackets although
  // nothing was typed. The two Null operators are complete without a value, so typed text is
  // ignored for them. With no operator chosen, the typed text stands alone.
  if (item != sfiEmpty && item != sfiNotEmpty && !valueBox->Text().empty())
    text += value;
  return text;
}

AnsiString TDBGridXoSimpleFilterDialog::BuildExpressionText() const {
  const AnsiString first = ConditionText(ComboBox1, DBComboBoxXo1);
  const AnsiString second = ConditionText(ComboBox2, DBComboBoxXo2);
  // An empty second condition drops the junction too. With both filled in, the result reads like
  // ">=10 AND <20".
  if (second.empty())
    return first;
  return first + (rbOr->Checked() ? " OR " : " AND ") + second;
}

void TDBGridXoSimpleFilterDialog::FormCloseQuery(TObject*, bool& canClose) {
  canClose = true;
  // The filter is set while the form closes, before ShowModal returns, so the caller only learns
  // whether OK was pressed. Any other way of closing leaves the column's filter as it was.
  if (ModalResult() == mrOk && FColumn)
    FColumn->STFilter()->SetFilterText(BuildExpressionText());
}

bool ShowSimpleFilterDialog(TColumnXo* column) {
  if (!TheFilterDialog) {
    TheFilterDialog = TCustomForm::Create<TDBGridXoSimpleFilterDialog>(Application);
    TheFilterDialog->OnDestroy = [](TObject*) { TheFilterDialog = nullptr; };
  }
  // Needed on every call: the form may still show the conditions of the previous column.
  TheFilterDialog->Prepare(column);
  return TheFilterDialog->ShowModal() == mrOk;
}
