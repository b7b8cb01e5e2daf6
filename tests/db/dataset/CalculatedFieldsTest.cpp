// Calculated values of the buffered dataset: computed for every record read,
// or once per record and kept in the record cache under poCacheCalcFields;
// not computed while they are disabled; emptied before they are computed
// again for the record being edited or inserted.
#include <vector>

#include "db/dataset/pTRMDataSet.h"
#include "tests/db/dataset/DataSetFixture.h"

namespace {

class CalculatedFieldsTest : public DataSetTest {
 protected:
  // The first ten books (SUMMA 1.5 to 15), TWICE the sum and LARGE, the sum
  // only when it is above 5, computed by a handler that counts its calls;
  // a dataset that writes its changes to the server.
  void OpenBooks(TpTRMDsOptions options) {
    ds = std::make_unique<TpTRMDataSet>();
    ds->SetName("ds");
    ds->SetDatabase(db.get());
    ds->SetTransaction(tr.get());
    ds->SetOptions(options);
    ds->SelectSQL()->SetText("select NMR, SUMMA from BOOK where NMR <= 10 order by NMR");
    ds->UpdateSQL()->SetText("update BOOK set SUMMA = :SUMMA where NMR = :NMR");
    ds->InsertSQL()->SetText("insert into BOOK (NMR, SUMMA) values (:NMR, :SUMMA)");
    ds->Prepare();
    for (Integer i = 0; i < ds->FieldDefs()->Count(); ++i)
      ds->FieldDefs()->Items(i)->CreateField(ds.get());
    for (const char* name : {"TWICE", "LARGE"}) {
      auto* field = new TFloatField(ds.get());
      field->SetFieldName(name);
      field->SetFieldKind(fkCalculated);
      field->SetDataSet(ds.get());
    }
    ds->OnCalcFields = [this](TDataSet* dataSet) {
      ++calls;
      const double summa = dataSet->FieldByName("SUMMA")->AsFloat();
      dataSet->FieldByName("TWICE")->SetAsFloat(summa * 2);
      if (summa > 5)
        dataSet->FieldByName("LARGE")->SetAsFloat(summa);
    };
    ds->Open();
  }

  // TWICE of every record, walked to the end and back to the start.
  std::vector<double> WalkToTheEndAndBack() {
    std::vector<double> values;
    ds->First();
    while (!ds->Eof())
      ds->Next();
    ds->Last();
    while (!ds->Bof()) {
      values.insert(values.begin(), ds->FieldByName("TWICE")->AsFloat());
      ds->Prior();
    }
    return values;
  }

  Integer calls = 0;
};

const std::vector<double> kTwice{3, 6, 9, 12, 15, 18, 21, 24, 27, 30};

// Cached, a record's values are computed once however often it is read,
// also when read by number; a record posted is computed again, once.
TEST_F(CalculatedFieldsTest, CachedValuesAreComputedOncePerRecord) {
  OpenBooks({poTrimCharFields, poRefreshAfterPost, poStartTransaction, poCacheCalcFields});
  EXPECT_EQ(WalkToTheEndAndBack(), kTwice);
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(WalkToTheEndAndBack(), kTwice);
  EXPECT_EQ(ds->FieldValueOfRecord(ds->FieldByName("TWICE"), 7), Variant(21.0));
  EXPECT_EQ(calls, 10);

  ASSERT_TRUE(ds->Locate("NMR", 3, {}));
  ds->Edit();
  ds->FieldByName("SUMMA")->SetAsFloat(100);
  EXPECT_EQ(ds->FieldByName("TWICE")->AsFloat(), 200);
  ds->Post();
  EXPECT_EQ(ds->FieldByName("TWICE")->AsFloat(), 200);
  calls = 0;
  std::vector<double> changed = kTwice;
  changed[2] = 200;
  EXPECT_EQ(WalkToTheEndAndBack(), changed);
  EXPECT_LE(calls, 1);
}

// Without the option every read computes the values again.
TEST_F(CalculatedFieldsTest, UncachedValuesAreComputedAtEveryRead) {
  OpenBooks(DefaultDataSetOptions);
  EXPECT_EQ(WalkToTheEndAndBack(), kTwice);
  EXPECT_GE(calls, 19);
}

// Disabled, no record is computed; enabled again, the current one is.
TEST_F(CalculatedFieldsTest, DisabledValuesAreNotComputed) {
  OpenBooks(DefaultDataSetOptions);
  ds->DisableCalcFields();
  calls = 0;
  ds->Next();
  ds->Next();
  ds->Next();
  EXPECT_EQ(calls, 0);
  ds->EnableCalcFields();
  EXPECT_EQ(ds->FieldByName("NMR")->AsInteger(), 4);
  EXPECT_EQ(ds->FieldByName("TWICE")->AsFloat(), 12);
  EXPECT_GT(calls, 0);
}

// A filter sees the calculated values of the record it tests, cached or not.
TEST_F(CalculatedFieldsTest, FilterReadsTheCalculatedValuesOfEachRecord) {
  for (bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "not cached");
    OpenBooks(cached ? TpTRMDsOptions{poCacheCalcFields} : TpTRMDsOptions{});
    ds->SetOnFilterRecord([](TDataSet* dataSet, bool& accept) {
      accept = dataSet->FieldByName("LARGE")->AsFloat() > 9;
    });
    ds->SetFiltered(true);
    std::vector<Integer> shown;
    for (ds->First(); !ds->Eof(); ds->Next())
      shown.push_back(ds->FieldByName("NMR")->AsInteger());
    EXPECT_EQ(shown, (std::vector<Integer>{7, 8, 9, 10}));
  }
}

// A value that the handler no longer sets for the record being edited or
// inserted is empty, not the one computed before the change.
TEST_F(CalculatedFieldsTest, ValueNotSetAgainIsEmptyWhileEditing) {
  for (bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "not cached");
    OpenBooks(cached ? TpTRMDsOptions{poCacheCalcFields} : TpTRMDsOptions{});
    ASSERT_TRUE(ds->Locate("NMR", 6, {}));
    EXPECT_EQ(ds->FieldByName("LARGE")->AsFloat(), 9);
    ds->Edit();
    ds->FieldByName("SUMMA")->SetAsFloat(1);
    EXPECT_TRUE(ds->FieldByName("LARGE")->IsNull());
    ds->Cancel();
    EXPECT_EQ(ds->FieldByName("LARGE")->AsFloat(), 9);

    ds->Insert();
    ds->FieldByName("SUMMA")->SetAsFloat(8);
    EXPECT_EQ(ds->FieldByName("LARGE")->AsFloat(), 8);
    ds->FieldByName("SUMMA")->SetAsFloat(2);
    EXPECT_TRUE(ds->FieldByName("LARGE")->IsNull());
    ds->Cancel();
  }
}

}  // namespace
