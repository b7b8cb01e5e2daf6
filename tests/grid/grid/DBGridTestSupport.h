// A data grid for the tests of the text search and the grid centre: 30
// records of clients in memory, three columns (name, sum, note), shown on a
// form.
#pragma once

#include <gtest/gtest.h>

#include "grid/grid/DBGridXo.h"
#include "platform/data/FieldTypes.h"
#include "platform/ui/Forms.h"
#include "tests/platform/data/MemoryDataSet.h"
#include "tests/platform/ui/WindowSystemInput.h"

class TTestDBGrid : public TCustomDBGridXo {
  RUNTIME_CLASS(TTestDBGrid, TCustomDBGridXo)
 public:
  using TCustomDBGridXo::TCustomDBGridXo;
  Integer IndicatorPresses = 0;
  void IndicatorTitleMouseDown(TGridCoord, TMouseButton, TShiftState, Integer, Integer) override {
    ++IndicatorPresses;
  }

 protected:
  void DrawCell(Integer, Integer, const TRect&, TGridDrawState) override {}
};

struct DBGridFixture : testing::Test {
  TForm* Form = nullptr;
  TMemoryDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  TTestDBGrid* Grid = nullptr;

  // Record i (1-based) holds "Клиент i", i * 1000 + 234.5 and no note,
  // except for the names and notes below.
  void SetUp() override {
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(440, 300);
    Data = new TMemoryDataSet(Form);
    Data->FieldDefs()->Add("NAME", ftString, 30);
    Data->FieldDefs()->Add("SUMMA", ftFloat);
    Data->FieldDefs()->Add("NOTE", ftString, 20);
    Data->Open();
    static_cast<TNumericField*>(Data->FieldByName("SUMMA"))->SetDisplayFormat("#,##0.00");
    for (Integer i = 1; i <= 30; ++i) {
      AnsiString name = "Клиент "_a + std::to_string(i);
      if (i == 7)
        name = "ООО Ромашка"_a;
      else if (i == 15)
        name = "ИП Ромашкин"_a;
      else if (i == 30)
        name = "Последний"_a;
      const Variant note = i == 22 ? Variant("ромашка"_a) : Variant();
      Data->AppendRecord({name, i * 1000 + 234.5, note});
    }
    Source = new TDataSource(Form);
    Source->SetDataSet(Data);
    Grid = new TTestDBGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 400, 260);
    Grid->SetDataSource(Source);
    Grid->DataLink()->SetBufferCount(10);
    AddColumn("NAME", "Наименование"_a);
    AddColumn("SUMMA", "Сумма"_a);
    AddColumn("NOTE", "Примечание"_a);
    Form->Show();
    Data->First();
  }
  void TearDown() override { delete Form; }

  TColumnXo* AddColumn(const AnsiString& fieldName, const AnsiString& caption) {
    TColumnXo* column = Grid->Columns()->Add();
    column->SetFieldName(fieldName);
    column->Title()->SetCaption(caption);
    return column;
  }
};
