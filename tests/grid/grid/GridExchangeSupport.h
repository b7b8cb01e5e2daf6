// A small data grid for the exchange-format tests: payments of clients in
// memory (name, amount, date, count), shown on a form, with helpers to
// select and to read the records back.
#pragma once

#include <gtest/gtest.h>

#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoSelection.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/ui/Forms.h"
#include "tests/platform/data/MemoryDataSet.h"

// Sets up a form with a grid over an in-memory dataset of three payment records, for tests that
// select cells and read fields back. The fixture creates the form first, then the dataset, data
// source and grid on it, and appends the records before the form is shown. The selecting and
// reading helpers work by moving the dataset's current record and do not put it back. The grid's
// own cell painting is left empty.
class TExchangeTestGrid : public TCustomDBGridXo {
  RUNTIME_CLASS(TExchangeTestGrid, TCustomDBGridXo)
 public:
  using TCustomDBGridXo::TCustomDBGridXo;

 protected:
  void DrawCell(Integer, Integer, const TRect&, TGridDrawState) override {}
};

// One grid over its own dataset.
struct TExchangeGrid {
  // Not deleted here: the form passed to the constructor owns all three.
  TMemoryDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  TExchangeTestGrid* Grid = nullptr;

  TExchangeGrid(TForm* form, Integer top) {
    Data = new TMemoryDataSet(form);
    Data->FieldDefs()->Add("NAME", ftString, 30);
    Data->FieldDefs()->Add("SUMMA", ftFloat);
    Data->FieldDefs()->Add("DATA", ftDate);
    Data->FieldDefs()->Add("KOL", ftInteger);
    Data->Open();
    Source = new TDataSource(form);
    Source->SetDataSet(Data);
    Grid = new TExchangeTestGrid(form);
    Grid->SetParent(form);
    Grid->SetBounds(0, top, 420, 200);
    Grid->SetDataSource(Source);
    AddColumn("NAME", "Клиент"_a);
    AddColumn("SUMMA", "Сумма"_a);
    AddColumn("DATA", "Дата"_a);
    AddColumn("KOL", "Кол-во"_a);
  }

  TColumnXo* AddColumn(const AnsiString& fieldName, const AnsiString& caption) {
    TColumnXo* column = Grid->Columns()->Add();
    column->SetFieldName(fieldName);
    column->Title()->SetCaption(caption);
    return column;
  }
  TColumnXo* Column(Integer index) const { return (*Grid->Columns())[index]; }

  void Append(const Variant& name, const Variant& sum, const Variant& date, const Variant& count) {
    // Values go by position, so their order must match the field definitions in the constructor.
    Data->AppendRecord({name, sum, date, count});
  }

  // Record recNo's field as its text ("" for null).
  AnsiString Text(Integer recNo, const AnsiString& fieldName) {
    Data->SetRecNo(recNo);
    return Data->FieldByName(fieldName)->AsString();
  }
  bool IsNull(Integer recNo, const AnsiString& fieldName) {
    Data->SetRecNo(recNo);
    return Data->FieldByName(fieldName)->IsNull();
  }

  // A rectangle from (col1, rec1) to (col2, rec2): column indexes and
  // record numbers.
  void SelectRectangle(Integer col1, Integer rec1, Integer col2, Integer rec2) {
    Data->SetRecNo(rec1);
    // The bookmark is that of the current record, so each corner needs its SetRecNo first. False
    // starts the rectangle and true extends it: (0, 1, 2, 3) spans NAME to DATA over records 1 to
    // 3.
    Grid->Selection()->Rect()->Select(col1, Data->Bookmark(), false);
    Data->SetRecNo(rec2);
    Grid->Selection()->Rect()->Select(col2, Data->Bookmark(), true);
  }
  void SelectRows(std::initializer_list<Integer> recNos) {
    for (const Integer recNo : recNos) {
      Data->SetRecNo(recNo);
      // Acts on the current record only; rows selected earlier are not cleared here.
      Grid->SelectedRows()->SetCurrentRowSelected(true);
    }
  }
};

struct ExchangeFixture : testing::Test {
  TForm* Form = nullptr;
  std::unique_ptr<TExchangeGrid> Source;

  void SetUp() override {
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(440, 420);
    // The grid takes 200 of the form's 420 pixels of height, which leaves room for a second one
    // below.
    Source = std::make_unique<TExchangeGrid>(Form, 0);
    Source->Append("Иванов И.И."_a, 1500.5, EncodeDate(2026, 3, 1), 2);
    // Quotes and a tab inside names, along with null values, cover text that delimited formats
    // must handle specially.
    Source->Append("ООО \"Ромашка\""_a, 20000.0, EncodeDate(2026, 3, 15), Variant());
    Source->Append("Петров\tП."_a, Variant(), Variant(), 7);
    Form->Show();
    // Appending moved the current record, so tests start from the first.
    Source->Data->First();
  }
  // Source outlives the form, but its destructor does not touch the pointers it holds.
  void TearDown() override { delete Form; }
};

inline AnsiString A(const char* utf8) {
  return Utf8ToAnsi(utf8);
}
