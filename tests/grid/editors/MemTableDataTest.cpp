// The in-memory table without a dataset: fields and structure, records and
// the change log, indexes, restructuring and streaming.
#include <gtest/gtest.h>

#include <set>

#include "grid/editors/MemTableIndexes.h"
#include "grid/editors/ToolCtrlsXo.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"

namespace {

// ID (integer), NAME (string 10), SUMMA (currency), DAT (date).
struct Table {
  // The members are initialised in this order: data must stand before list, because list is
  // fetched from it. The list belongs to data, so the pointer holds only as long as this Table
  // does.
  TMemTableDataXo data;
  TRecordsListXo* list = data.RecordsList();

  // The order of the CreateField calls fixes the positions the tests use for access by index: 0 is
  // ID, 1 is NAME, 2 is SUMMA, 3 is DAT. A field put in between would shift them all.
  Table() {
    TMTDataStructXo* s = data.DataStruct();
    s->CreateField<TMTNumericDataFieldXo>()->SetFieldName("ID");
    auto* name = s->CreateField<TMTStringDataFieldXo>();
    name->SetFieldName("NAME");
    name->SetSize(10);
    auto* summa = s->CreateField<TMTNumericDataFieldXo>();
    summa->SetNumericDataType(TMTNumericDataTypeXo::fdtCurrencyXo);
    summa->SetFieldName("SUMMA");
    auto* dat = s->CreateField<TMTDateTimeDataFieldXo>();
    dat->SetDateTimeDataType(TMTDateTimeDataTypeXo::fdtDateXo);
    dat->SetFieldName("DAT");
  }

  // Appends a record and returns a pointer to it that does not own it. The day is id % 28 + 1, so
  // an id from 0 up gives a day from 1 to 28: id 0 gives 1 January, id 5 the 6th and id 28 the 1st
  // again.
  TMemoryRecordXo* Add(Integer id, const AnsiString& name, double summa = 0) {
    std::unique_ptr<TMemoryRecordXo> record = list->NewRecord();
    record->SetDataValue(0, ivCurrent, id);
    record->SetDataValue(1, ivCurrent, name);
    record->SetDataValue(2, ivCurrent, summa);
    record->SetDataValue(3, ivCurrent, VarFromDateTime(EncodeDate(2026, 1, id % 28 + 1)));
    // The plain pointer is taken before the call, since AddRecord gets the unique_ptr itself and
    // the list keeps the record from then on.
    TMemoryRecordXo* added = record.get();
    list->AddRecord(record);
    return added;
  }

  TMTIndexXo* AddIndex(const AnsiString& keys, bool unique) {
    TMTIndexXo* index = list->Indexes()->Add();
    index->SetKeyFieldNames(keys);
    index->SetUnique(unique);
    // Fills the index from the records already in the list, so the helper also works on a table
    // that is not empty.
    index->Rebuild();
    return index;
  }

  // Joins the NAME values in list order with a space after each one, the last included. An empty
  // name therefore still shows as a lone space, which keeps the number of records visible in the
  // text.
  std::string Names() const {
    std::string text;
    for (Integer i = 0; i < list->Count(); ++i)
      text += VarToStr(list->GetRecord(i)->GetDataValue(1, ivCurrent)) + " ";
    return text;
  }
};

// Runs body and returns the message of the Exception it throws, or an empty string if it throws
// none. Comparing the result with a message thus checks both that the call failed and why.
// Exceptions of other types pass through and fail the test.
template <typename Body>
std::string ErrorOf(Body body) {
  try {
    body();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

// Every entry of index points at a record with its key, in key order.
void ExpectIndexExact(const TMTIndexXo* index, const TRecordsListXo* list, Integer expectedCount) {
  // A failed ASSERT leaves only this helper, not the test that called it. The size comes first, so
  // that missing entries are reported even when those present are right.
  ASSERT_EQ(index->Count(), expectedCount);
  for (Integer i = 0; i < index->Count(); ++i) {
    const TIndexItemXo& item = index->Items(i);
    // RecNo is a position in the list and is used as one just below, so its range has to be
    // settled first.
    ASSERT_GE(item.RecNo, 0);
    ASSERT_LT(item.RecNo, list->Count());
    EXPECT_TRUE(
        VariantsEqual(list->GetRecord(item.RecNo)->GetDataValues(index->KeyFieldNames(), ivCurrent),
                      item.KeyValue))
        << "entry " << i;
    // Neighbours may be equal, since an index that is not unique holds duplicates; only a step
    // downwards breaks the order.
    if (i > 0) {
      EXPECT_NE(CompareVariants(index->Items(i - 1).KeyValue, item.KeyValue), vrGreaterThan);
    }
  }
}

}  // namespace

TEST(MemTableFieldsTest, DefaultsSizesAndNames) {
  TMemTableDataXo data;
  TMTDataStructXo* s = data.DataStruct();
  auto* text = s->CreateField<TMTStringDataFieldXo>();
  EXPECT_EQ(text->Size(), 20);
  EXPECT_EQ(text->DisplayWidth(), 20);
  // The display width follows the size only up to a limit: size 20 gives width 20, but size 500
  // gives 100.
  text->SetSize(500);
  EXPECT_EQ(text->DisplayWidth(), 100);
  EXPECT_EQ(text->VarType(), varString);

  auto* number = s->CreateField<TMTNumericDataFieldXo>();
  EXPECT_EQ(number->Alignment(), taRightJustify);
  number->SetNumericDataType(TMTNumericDataTypeXo::fdtLargeintXo);
  EXPECT_EQ(number->DisplayWidth(), 15);
  EXPECT_EQ(number->VarType(), varInt64);
  // The size is refused while the type is a large integer, yet the same field takes one after it
  // becomes BCD below. What SetSize allows depends on the current data type, so the type has to be
  // set first.
  EXPECT_EQ(ErrorOf([&] { number->SetSize(4); }), "Invalid field size");
  number->AssignDataType(ftBCD);
  number->SetSize(2);
  EXPECT_EQ(number->DisplayWidth(), 16);

  auto* date = s->CreateField<TMTDateTimeDataFieldXo>();
  EXPECT_EQ(ErrorOf([&] { date->SetSize(8); }), "Invalid field size");
  EXPECT_EQ(ErrorOf([&] { date->AssignDataType(ftString); }), "Can not assign DataType from Field");
  EXPECT_EQ(ErrorOf([&] { TMTDataFieldXo().AssignDataType(ftString); }),
            "Can't assign DataType from Field");
  EXPECT_EQ(s->CreateField<TMTBooleanDataFieldXo>()->DisplayWidth(), 5);

  // The component name is the class name without its T, plus the characters of the field name that
  // fit an identifier. The Cyrillic names add nothing, while "1st" is kept whole because its digit
  // does not come first in the result.
  text->SetFieldName("Сумма прописью"_a);
  number->SetFieldName("1st");
  date->SetFieldName("Дата"_a);
  EXPECT_EQ(text->Name(), "MTStringDataFieldXo");
  EXPECT_EQ(number->Name(), "MTNumericDataFieldXo1st");
  EXPECT_EQ(date->Name(), "MTDateTimeDataFieldXo");
  // The duplicate check ignores case for Cyrillic letters too, and the message quotes the name as
  // it was asked for, not as the other field spells it.
  EXPECT_EQ(ErrorOf([&] { date->SetFieldName("сумма прописью"_a); }),
            "Duplicate field name '"_a + "сумма прописью"_a + "'");
  EXPECT_EQ(ErrorOf([&] { date->SetFieldName(""); }), "SFieldNameMissing");
  // The field must not count as its own duplicate, or a change of case alone would be refused.
  date->SetFieldName("ДАТА"_a);  // the same name in other letters
  EXPECT_EQ(s->FieldByName("дата"_a), date);
  EXPECT_EQ(ErrorOf([&] { s->FieldByName("X"); }), "Field 'X' not found");
}

TEST(MemTableFieldsTest, PropertiesGoToAndFromRuntimeFields) {
  TBCDField source(nullptr);
  source.SetSize(2);
  source.SetPrecision(12);
  source.SetMinValue(Currency(-5.5));
  source.SetMaxValue(Currency(1000000.25));
  source.SetDisplayLabel("Сумма"_a);
  source.SetRequired(true);
  source.SetDisplayFormat("#,##0.00");
  TMemTableDataXo data;
  auto* field = data.DataStruct()->CreateField<TMTNumericDataFieldXo>();
  field->AssignDataType(ftBCD);
  // The limits make the round trip from Currency to the field's own numbers and back. Both have
  // fractions that a binary double holds exactly, so they can be compared for equality.
  field->AssignPropsFromField(&source);
  EXPECT_EQ(field->Scale(), 2);
  EXPECT_EQ(field->Precision(), 12);
  EXPECT_EQ(field->MinValue(), -5.5);
  EXPECT_EQ(field->MaxValue(), 1000000.25);
  EXPECT_EQ(field->DisplayLabel(), "Сумма"_a);
  EXPECT_TRUE(field->Required());
  TBCDField target(nullptr);
  field->AssignPropsToField(&target);
  EXPECT_EQ(target.MinValue(), Currency(-5.5));
  EXPECT_EQ(target.MaxValue(), Currency(1000000.25));
  EXPECT_EQ(target.Precision(), 12);
  EXPECT_EQ(target.DisplayFormat(), "#,##0.00");
  EXPECT_EQ(target.DisplayLabel(), "Сумма"_a);

  // A copy of the field takes its definition but is a field of its own.
  auto* copy = data.DataStruct()->CreateField<TMTNumericDataFieldXo>();
  copy->Assign(field);
  EXPECT_EQ(copy->GetDataType(), ftBCD);
  EXPECT_EQ(copy->MaxValue(), 1000000.25);
  // Restructuring matches fields by identity, so a copy made with Assign must not share the
  // identity of its source.
  EXPECT_NE(copy->Identity(), field->Identity());
}

TEST(MemTableRecordsTest, FieldsAddedLaterAndMarkedDeletedRecords) {
  Table t;
  TMTIndexXo* byId = t.AddIndex("ID", true);
  t.Add(1, "a");
  t.Add(2, "b");
  auto* extra = t.data.DataStruct()->CreateField<TMTStringDataFieldXo>();
  extra->SetFieldName("EXTRA");
  TMemoryRecordXo* first = t.list->GetRecord(0);
  // The record was made when the table had four fields. Position 4 reads as Null for it rather
  // than as an index error, and it can be written right away.
  EXPECT_TRUE(VarIsNull(first->GetDataValue(4, ivCurrent)));
  first->SetDataValue(4, ivCurrent, "x");
  EXPECT_EQ(VarToStr(first->GetDataValue(4, ivCurrent)), "x");

  // A record marked deleted keeps out of the index, also when it is rebuilt,
  // so that its key can be used again.
  t.list->SetCachedUpdates(true);
  t.list->DeleteRecord(0);
  // The body is empty on purpose: only the work done at the end of the update bracket matters
  // here. The deleted record must not come back into the index through it.
  WithUpdate(*t.list, [] {});
  EXPECT_EQ(byId->Count(), 1);
  // The index on ID is unique, so this passes only because the record marked deleted gave up key
  // 1. The index then holds two entries, while the list holds three records.
  t.Add(1, "again");
  EXPECT_EQ(byId->Count(), 2);

  // "Data" read from a cut stream leaves the records as they were.
  TMemoryStream stream;
  t.list->WriteData(&stream);
  // The lengths stand for an empty stream, one cut near its start and one that lacks only its last
  // byte. The last shows that a failure at the very end still leaves the three records alone.
  for (Int64 length : {Int64(0), Int64(3), stream.Size() - 1}) {
    TMemoryStream cut;
    cut.WriteBuffer(stream.Memory(), static_cast<LongInt>(length));
    cut.SetPosition(0);
    EXPECT_THROW(t.list->ReadData(&cut), EReadError);
    EXPECT_EQ(t.list->Count(), 3);
  }
  stream.SetPosition(0);
  // Reading replaces the records instead of adding to them: three names come back, not six. The
  // record marked deleted was written as well, and it returns as unmodified, so the change status
  // does not travel with the data.
  t.list->ReadData(&stream);
  EXPECT_EQ(t.Names(), "a b again ");
  EXPECT_EQ(t.list->GetRecord(0)->UpdateStatus(), usUnmodified);
}

TEST(MemTableFieldsTest, GeneratorFillsAutoIncrementFields) {
  Table t;
  t.data.DataStruct()->Fields(0)->SetAutoIncrement(true);
  t.Add(0, "a");
  t.Add(0, "b");
  // The generator replaces the 0 given by Add when the record enters the list. It counts downwards
  // from -1, and CurValue is the value the next record will get: after -1 and -2 it stands at -3.
  EXPECT_EQ(Integer(t.list->GetRecord(0)->GetDataValue(0, ivCurrent)), -1);
  EXPECT_EQ(Integer(t.list->GetRecord(1)->GetDataValue(0, ivCurrent)), -2);
  EXPECT_EQ(t.data.AutoIncrement()->CurValue(), -3);
}

TEST(MemTableRecordsTest, ImagesAndValueErrors) {
  Table t;
  TMemoryRecordXo* r = t.Add(1, "Иванов"_a, 10);
  EXPECT_EQ(ErrorOf([&] { r->GetDataValue(0, ivOld); }),
            "TMemoryRecordXo.GetDataValues: Old values is not accessible.");
  EXPECT_EQ(ErrorOf([&] { r->GetDataValue(0, ivEditing); }),
            "TMemoryRecordXo.GetDataValues: Edit values is not accessible.");
  EXPECT_EQ(ErrorOf([&] { r->GetDataValue(4, ivCurrent); }), "List index out of bounds (4)");
  EXPECT_EQ(ErrorOf([&] { r->Post(); }), "Dataset not in edit or insert mode");
  // There is no old image yet, so this kind of read falls back to the current value, where a plain
  // ivOld read fails as above.
  EXPECT_EQ(Integer(r->GetDataValue(0, ivOldOrCurrent)), 1);
  // Values take the field's type: a text into the integer field.
  r->Edit();
  // During an edit, a write to ivCurrent goes to the edited image. It can be read through
  // ivEditing, while ivBeforeEdit still gives the 1 that was there before.
  r->SetDataValue(0, ivCurrent, "7");
  EXPECT_EQ(VarType(r->GetDataValue(0, ivEditing)), varInteger);
  EXPECT_EQ(Integer(r->GetDataValue(0, ivBeforeEdit)), 1);
  r->Post();
  // Several field names separated by semicolons give an array with one value per field, counted
  // from 0, so two fields have a high bound of 1.
  Variant both = r->GetDataValues("ID;NAME", ivCurrent);
  ASSERT_TRUE(VarIsArray(both));
  EXPECT_EQ(VarArrayHighBound(both, 1), 1);
  EXPECT_EQ(Integer(VarArrayGet(both, {0})), 7);
  EXPECT_EQ(VarToStr(VarArrayGet(both, {1})), "Иванов"_a);
  EXPECT_EQ(ErrorOf([&] { r->GetDataValues("NOPE", ivCurrent); }), "List index out of bounds (-1)");

  // This record comes from the list of another Table. AddRecord compares the lists and refuses it,
  // although its fields are defined alike.
  std::unique_ptr<TMemoryRecordXo> stray = Table().list->NewRecord();
  EXPECT_EQ(ErrorOf([&] { t.list->AddRecord(stray); }), "Record.RecordsList is not the same.");
}

TEST(MemTableRecordsTest, CachedUpdatesKeepTheFirstOldImage) {
  Table t;
  TMemoryRecordXo* a = t.Add(1, "a");
  t.Add(2, "b");
  t.list->SetCachedUpdates(true);
  // Two edits in a row must leave one entry in the change log, and the old image must stay at "a"
  // rather than move on to "a1".
  for (const char* name : {"a1", "a2"}) {
    a->Edit();
    a->SetDataValue(1, ivCurrent, name);
    a->Post();
  }
  EXPECT_EQ(a->UpdateStatus(), usModified);
  EXPECT_EQ(VarToStr(a->GetDataValue(1, ivOld)), "a");
  EXPECT_EQ(VarToStr(a->GetDataValue(1, ivCurrent)), "a2");

  TMemoryRecordXo* c = t.Add(3, "c");
  EXPECT_EQ(c->UpdateStatus(), usInserted);
  // One entry belongs to a, edited twice, and one to the inserted c.
  EXPECT_EQ(t.list->ChangeLog().size(), 2u);
  t.list->DeleteRecord(2);  // inserted and not merged: gone for good
  EXPECT_EQ(t.list->Count(), 2);
  // The slot of the removed record is emptied, not erased, so the entries of other records keep
  // their positions. Code that walks the log has to expect null.
  EXPECT_EQ(t.list->ChangeLog()[1], nullptr);

  // This record existed before cached updates were turned on, so it is only marked. It leaves the
  // list when the change is merged.
  t.list->DeleteRecord(1);
  EXPECT_EQ(t.list->GetRecord(1)->UpdateStatus(), usDeleted);
  EXPECT_EQ(ErrorOf([&] { t.list->DeleteRecord(1); }), "Can't MarkDel the Deleted record");
  t.list->GetRecord(1)->MergeChange();
  EXPECT_EQ(t.list->Count(), 1);
  EXPECT_EQ(t.list->DeletedCount(), 1);
  a->MergeChange();
  EXPECT_FALSE(a->HasOldValues());
  EXPECT_EQ(a->UpdateStatus(), usUnmodified);
}

TEST(MemTableIndexesTest, MergingACachedDeleteKeepsTheEntriesOfEqualKeys) {
  Table t;
  TMTIndexXo* byName = t.AddIndex("NAME", false);
  t.Add(1, "same");
  t.Add(2, "same");
  t.Add(3, "other");
  t.list->SetCachedUpdates(true);
  t.list->DeleteRecord(0);
  // The merge takes the record out of the list, and the two behind it move down from positions 1
  // and 2 to 0 and 1. Its entry left the index when it was marked, so removing one by the key
  // "same" now would hit the other record's.
  t.list->GetRecord(0)->MergeChange();
  ASSERT_EQ(t.list->Count(), 2);
  ExpectIndexExact(byName, t.list, 2);
  Integer position = -1;
  EXPECT_TRUE(byName->FindKeyValueIndex(AnsiString("same"), position))
      << "the record left under the key lost its entry";
}

// A data owner that stands for a server: it writes each change and gives
// inserted records the key the server made.
class TServerOwner : public IMemTableDataOwnerXo {
 public:
  std::vector<std::string> Log;
  Integer NextKey = 100;

  // Each call brings a small table whose record 0 is the change. The key written into an inserted
  // record there is carried back to the record in the real table.
  void ApplyDelta(TMemTableDataXo* delta) override {
    TMemoryRecordXo* r = delta->RecordsList()->GetRecord(0);
    std::string status = r->UpdateStatus() == usInserted   ? "insert"
                         : r->UpdateStatus() == usModified ? "update"
                                                           : "delete";
    // Old values are logged only if the delta has them. In the test below the update has an old
    // image and the delete does not.
    std::string old = r->HasOldValues() ? " old " + VarToStr(r->GetDataValue(1, ivOld)) : "";
    Log.push_back(status + " " + VarToStr(r->GetDataValue(1, ivCurrent)) + old);
    if (r->UpdateStatus() == usInserted)
      r->SetDataValue(0, ivCurrent, NextKey++);
  }
  void RecordsListChanged(TMemoryRecordXo*, Integer, TRecordsListNotifyXo) override {}
  void RecordMoved(Integer, Integer, Integer) override {}
  void DataStructChanged() override {}
  Integer QueryOwner(Integer) override { return 0; }
  void DetachMemTableData() override {}
};

TEST(MemTableRecordsTest, OwnersApplyEachChangeAndTheirValuesComeBack) {
  Table t;
  TServerOwner server;
  t.data.AddDataOwner(&server);
  TMemoryRecordXo* a = t.Add(0, "a");
  EXPECT_EQ(Integer(a->GetDataValue(0, ivCurrent)), 100);
  a->Edit();
  a->SetDataValue(1, ivCurrent, "b");
  a->Post();
  t.list->DeleteRecord(0);
  EXPECT_EQ(server.Log, (std::vector<std::string>{"insert a", "update b old a", "delete b"}));
  // The server was declared after the table and is destroyed first. It has to be unregistered
  // here, because a table tells its owners when it goes away.
  t.data.RemoveDataOwner(&server);
}

TEST(MemTableIndexesTest, UniqueIndexRefusesAndFollowsEveryChange) {
  Table t;
  TMTIndexXo* byId = t.AddIndex("ID", true);
  TMTIndexXo* byName = t.AddIndex("NAME;ID", false);
  // An index without key fields keeps no entries. Although it is marked unique, it must not treat
  // the records as duplicates of each other.
  TMTIndexXo* inert = t.AddIndex("", true);
  unsigned seed = 99;
  for (Integer i = 0; i < 60; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The generator has a fixed seed, so each run is the same. The first seed becomes 1873839200,
    // its upper half is 28592, and the id is 592 with the name "c".
    Integer id = static_cast<Integer>((seed >> 16) % 1000);
    std::unique_ptr<TMemoryRecordXo> r = t.list->NewRecord();
    r->SetDataValue(0, ivCurrent, id);
    r->SetDataValue(1, ivCurrent, AnsiString(1, static_cast<char>('a' + id % 5)));
    Integer before = t.list->Count();
    Integer position;
    // The search runs before the insert and predicts its outcome: a key already found must be
    // refused, any other accepted.
    bool duplicate = byId->FindKeyValueIndex(id, position);
    try {
      // Inserting at the front or in the middle moves the records behind, so the RecNo in the
      // existing entries must be shifted each time. Appending alone would not test that.
      t.list->InsertRecord(r, static_cast<Integer>(seed % 3 == 0 ? 0 : before / 2), false, false);
      EXPECT_FALSE(duplicate);
    } catch (const Exception& e) {
      EXPECT_TRUE(duplicate);
      EXPECT_EQ(e.Message(), "Unical key violation " + IntToStr(id));
      EXPECT_EQ(t.list->Count(), before);
    }
  }
  Integer count = t.list->Count();
  ExpectIndexExact(byId, t.list, count);
  ExpectIndexExact(byName, t.list, count);
  EXPECT_EQ(inert->Count(), 0);

  // Edits: the same key passes, another record's key is refused.
  TMemoryRecordXo* r = t.list->GetRecord(3);
  Variant taken = t.list->GetRecord(4)->GetDataValue(0, ivCurrent);
  r->Edit();
  r->SetDataValue(1, ivCurrent, "z");
  // ID is unchanged here, so the record meets its own entry in the unique index, and this must not
  // count as a violation.
  r->Post();
  r->Edit();
  r->SetDataValue(0, ivCurrent, taken);
  EXPECT_EQ(ErrorOf([&] { r->Post(); }), "Unical key violation " + VarToStr(taken));
  // The refused key has to be dropped before the next edit can start from the posted values.
  r->Cancel();
  r->Edit();
  // The random ids are all below 1000, so 5000 is the largest key and must be the last entry when
  // it is looked up below.
  r->SetDataValue(0, ivCurrent, 5000);
  r->Post();
  for (Integer i = 0; i < 10; ++i)
    t.list->DeleteRecord((i * 7) % t.list->Count());
  t.list->SetCachedUpdates(true);
  t.list->DeleteRecord(0);
  // Ten records are gone and the eleventh is only marked. The index holds count - 11 entries,
  // while the list still has count - 10 records.
  ExpectIndexExact(byId, t.list, count - 11);
  ExpectIndexExact(byName, t.list, count - 11);
  Integer position;
  EXPECT_TRUE(byId->FindKeyValueIndex(5000, position));
  EXPECT_EQ(position, byId->Count() - 1);

  // The key has one field, so an array of two values cannot be compared with it.
  Variant mixed = VarArrayOf({1, 2});
  EXPECT_EQ(ErrorOf([&] { byId->FindKeyValueIndex(mixed, position); }),
            "TMTIndexXo.FindKeyValueIndex: values is not comparable.");
}

TEST(MemTableStructTest, RestructureConvertsTheRecords) {
  Table t;
  t.Add(1, "ПЕРВАЯ ЗАП"_a, 12.5);
  t.Add(2, "вторая"_a, 3);
  TMTDataStructXo* copy = t.data.BeginRestruct();
  EXPECT_EQ(ErrorOf([&] { t.data.BeginRestruct(); }), "MemTableData already in RestructMode.");
  copy->FieldByName("NAME")->SetSize(5);
  copy->RemoveField(copy->FieldByName("DAT"));
  auto* note = copy->CreateField<TMTStringDataFieldXo>();
  note->SetFieldName("NOTE");
  copy->RemoveField(copy->FieldByName("SUMMA"));
  // The copy is only a draft; the records are converted when it is assigned to the live structure.
  // The edits before this line leave the table as it was.
  t.data.DataStruct()->Assign(copy);
  t.data.EndRestruct();

  TMTDataStructXo* s = t.data.DataStruct();
  ASSERT_EQ(s->Count(), 3);
  EXPECT_EQ(s->FieldIndex("NOTE"), 2);
  TMemoryRecordXo* first = t.list->GetRecord(0);
  EXPECT_EQ(VarToStr(first->GetDataValue(1, ivCurrent)), "ПЕРВА"_a);
  // NOTE now has position 2, where SUMMA held 12.5. Null shows that values are carried over by the
  // identity of the field and not by its position.
  EXPECT_TRUE(VarIsNull(first->GetDataValue(2, ivCurrent)));
  EXPECT_EQ(Integer(t.list->GetRecord(1)->GetDataValue(0, ivCurrent)), 2);

  // A second restructure still finds the fields by their identities.
  copy = t.data.BeginRestruct();
  copy->FieldByName("ID")->SetFieldName("KOD");
  t.data.DataStruct()->Assign(copy);
  // CancelRestruct only leaves the mode. The structure assigned on the line above stays, and the
  // renamed field keeps its values.
  t.data.CancelRestruct();
  EXPECT_EQ(Integer(t.list->GetRecord(1)->GetDataValue(0, ivCurrent)), 2);
  EXPECT_EQ(s->Fields(0)->FieldName(), "KOD");
}

TEST(MemTableStreamTest, RoundTripAndDamagedStreams) {
  Table t;
  t.data.DataStruct()->Fields(0)->SetAutoIncrement(true);
  t.Add(0, "Кассовая"_a, 1234.56);
  t.Add(0, "", -0.01);
  t.list->GetRecord(1)->Edit();
  t.list->GetRecord(1)->SetDataValue(3, ivCurrent, Null());
  t.list->GetRecord(1)->Post();
  TMemoryStream stream;
  t.data.SaveToStream(&stream);

  Table copy;
  copy.Add(5, "old");
  stream.SetPosition(0);
  copy.data.LoadFromStream(&stream);
  EXPECT_EQ(copy.Names(), "Кассовая "_a + " ");
  TMemoryRecordXo* first = copy.list->GetRecord(0);
  EXPECT_EQ(Integer(first->GetDataValue(0, ivCurrent)), -1);
  // Currency counts in ten-thousandths, so 1234.56 is stored as 12345600.
  EXPECT_EQ(Currency(first->GetDataValue(2, ivCurrent)).Val, 12345600);
  // Add worked out the day from the id 0 it was given, before the generator replaced that id with
  // -1, hence 1 January.
  EXPECT_EQ(VarToDateTime(first->GetDataValue(3, ivCurrent)), EncodeDate(2026, 1, 1));
  EXPECT_TRUE(VarIsNull(copy.list->GetRecord(1)->GetDataValue(3, ivCurrent)));
  EXPECT_EQ(copy.data.AutoIncrement()->CurValue(), -3);
  EXPECT_TRUE(copy.data.DataStruct()->Fields(0)->AutoIncrement());

  // Every cut-off and a damaged byte anywhere: an error, and the table
  // keeps what it had.
  AnsiString bytes(static_cast<const char*>(stream.Memory()),
                   static_cast<std::size_t>(stream.Size()));
  // Each position is tried twice: once with the stream cut there, and once with the whole stream
  // and that one byte changed. The XOR mask is not zero, so the byte does change.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    for (bool damage : {false, true}) {
      AnsiString broken = bytes.substr(0, length);
      if (damage) {
        broken = bytes;
        broken[length] = static_cast<char>(broken[length] ^ 0x5A);
      }
      Table target;
      target.Add(9, "keep");
      TMemoryStream input;
      input.WriteBuffer(broken.data(), static_cast<LongInt>(broken.size()));
      input.SetPosition(0);
      try {
        target.data.LoadFromStream(&input);
        // A changed byte inside a text or a number can still be a valid table.
        EXPECT_TRUE(damage) << length;
      } catch (const Exception&) {
        EXPECT_EQ(target.Names(), "keep ") << length;
        EXPECT_EQ(target.data.DataStruct()->Count(), 4) << length;
      }
    }
  }
}

// A restructure that cannot convert a value (an amount too large for the
// new type) is refused, and the records keep their fields and values.
TEST(MemTableStructTest, ARestructureThatCannotConvertChangesNothing) {
  Table t;
  t.Add(1, "первая"_a, 12.5);
  // The first amount fits a small integer and the second does not, since its limit is 32767. One
  // record that cannot be converted must stop the change for the whole table.
  t.Add(2, "вторая"_a, 1e9);
  TMTDataStructXo* copy = t.data.BeginRestruct();
  static_cast<TMTNumericDataFieldXo*>(copy->FieldByName("SUMMA"))
      ->SetNumericDataType(TMTNumericDataTypeXo::fdtSmallintXo);
  copy->RemoveField(copy->FieldByName("ID"));
  EXPECT_THROW(t.data.DataStruct()->Assign(copy), Exception);
  // The failed Assign does not end the restructure mode, so it has to be left explicitly.
  t.data.CancelRestruct();
  ASSERT_EQ(t.data.DataStruct()->Count(), 4);
  TMemoryRecordXo* first = t.list->GetRecord(0);
  EXPECT_EQ(VarToStr(first->GetDataValue(0, ivCurrent)), "1");
  EXPECT_EQ(VarToStr(first->GetDataValue(1, ivCurrent)), "первая"_a);
  EXPECT_EQ(VarType(first->GetDataValue(2, ivCurrent)), varCurrency);
  EXPECT_EQ(VarToStr(first->GetDataValue(2, ivCurrent)), "12,5");
}

// Texts of wide-string fields (a UTF8 connection gives them) that differ
// only in letters outside Windows-1251 are two keys, not one.
TEST(MemTableIndexesTest, WideKeysOutsideTheCodePageStayApart) {
  TMemTableDataXo data;
  auto* name = data.DataStruct()->CreateField<TMTStringDataFieldXo>();
  name->SetStringDataType(TMTStringDataTypeXo::fdtWideStringXo);
  name->SetFieldName("NAME");
  TRecordsListXo* list = data.RecordsList();
  TMTIndexXo* index = list->Indexes()->Add();
  index->SetKeyFieldNames("NAME");
  index->SetUnique(true);
  // Windows-1251 has neither ü nor ö. If the keys were narrowed to it, both letters would turn
  // into the same substitute and the unique index would refuse the second record.
  for (const char16_t* text : {u"Müller", u"Möller"}) {
    std::unique_ptr<TMemoryRecordXo> record = list->NewRecord();
    record->SetDataValue(0, ivCurrent, WideString(text));
    EXPECT_NO_THROW(list->AddRecord(record));
  }
  EXPECT_EQ(index->Count(), 2);
}

// A restructure that changes values (a text cut to a shorter size) leaves an
// index over them exact: the cut key is found, and posting the record moves
// its one entry.
TEST(MemTableStructTest, IndexesFollowARestructure) {
  Table t;
  TMTIndexXo* byName = t.AddIndex("NAME", false);
  t.Add(1, "ПЕРВАЯ ЗАП"_a);
  t.Add(2, "вторая"_a);
  TMTDataStructXo* copy = t.data.BeginRestruct();
  copy->FieldByName("NAME")->SetSize(5);
  t.data.DataStruct()->Assign(copy);
  t.data.EndRestruct();
  Integer position = -1;
  // The stored key must be the cut text. With the old ten-letter key in the entry, neither this
  // search nor the Post below would find it.
  EXPECT_TRUE(byName->FindKeyValueIndex("ПЕРВА"_a, position));
  TMemoryRecordXo* first = t.list->GetRecord(0);
  first->Edit();
  first->SetDataValue(1, ivCurrent, "Ы"_a);
  first->Post();
  ExpectIndexExact(byName, t.list, 2);
}

namespace {

// A data owner that writes down what it hears, in order.
class TListeningOwner : public IMemTableDataOwnerXo {
 public:
  std::string Heard;

  void ApplyDelta(TMemTableDataXo*) override { Heard += "apply "; }
  void RecordsListChanged(TMemoryRecordXo*, Integer index, TRecordsListNotifyXo kind) override {
    // Writes the notice as its number, an @ and the record's position. In the test below, 0 and 1
    // surround an insert, 2 and 3 an edit, 4 and 5 a removal; 9 is a deletion mark, and 7 with
    // position -1 means the whole list.
    Heard += std::to_string(static_cast<int>(kind)) + "@" + std::to_string(index) + " ";
  }
  void RecordMoved(Integer, Integer from, Integer to) override {
    Heard += "moved " + std::to_string(from) + ">" + std::to_string(to) + " ";
  }
  void DataStructChanged() override { Heard += "struct "; }
  Integer QueryOwner(Integer) override { return 0; }
  void DetachMemTableData() override { Heard += "detach "; }
};

}  // namespace

// What a data owner hears of each change, in order: the announcement
// before it, the delta to apply (without cached updates), the announcement
// after; nothing inside an update bracket but one "whole list" at its end.
TEST(MemTableRecordsTest, OwnersHearEachChangeInOrder) {
  auto t = std::make_unique<Table>();
  TListeningOwner owner;
  t->data.AddDataOwner(&owner);
  // Returns what was heard and empties the record, so each check covers only the steps since the
  // last one.
  auto heard = [&] { return std::exchange(owner.Heard, ""); };
  t->Add(1, "a");
  t->Add(2, "b");
  EXPECT_EQ(heard(), "0@0 apply 1@0 0@1 apply 1@1 ");
  TMemoryRecordXo* first = t->list->GetRecord(0);
  first->Edit();
  first->SetDataValue(1, ivCurrent, "c");
  first->Post();
  EXPECT_EQ(heard(), "2@0 apply 3@0 ");
  t->list->DeleteRecord(1);
  EXPECT_EQ(heard(), "4@1 apply 5@1 ");

  t->list->SetCachedUpdates(true);
  t->Add(3, "d");
  t->list->DeleteRecord(0);
  first->MergeChange();
  // With cached updates no "apply" is heard. The insert gives 0 and 1 at position 1, marking the
  // first record gives a single 9, and only its merge gives the pair 4 and 5 of a real removal.
  EXPECT_EQ(heard(), "0@1 1@1 9@0 4@0 5@0 ");
  t->list->BeginUpdate();
  t->list->BeginUpdate();
  t->Add(4, "e");
  t->list->EndUpdate();
  EXPECT_EQ(heard(), "");
  t->list->EndUpdate();
  // Two brackets were opened and this is the third end. Both last calls together give one notice,
  // so an end too many does not repeat it.
  t->list->EndUpdate();
  EXPECT_EQ(heard(), "7@-1 ");
  t->list->RecordMoved(0, 0, 1);
  t->data.DataStruct()->Fields(1)->SetDisplayLabel("Имя"_a);
  t->list->Clear();
  EXPECT_EQ(heard(), "moved 0>1 struct 7@-1 ");
  // Destroying the table is what makes it detach its owners, so the owner must still be alive
  // here.
  t.reset();
  EXPECT_EQ(heard(), "detach ");
}

// Keys of a Variant field that cannot be ordered against each other (a
// number and a text) are refused as not comparable before the table
// changes, by an index that takes duplicates too.
TEST(MemTableIndexesTest, KeysThatCannotBeOrderedAreNotComparable) {
  TMemTableDataXo data;
  data.DataStruct()->CreateField<TMTVariantDataFieldXo>()->SetFieldName("ANY");
  TRecordsListXo* list = data.RecordsList();
  TMTIndexXo* index = list->Indexes()->Add();
  index->SetKeyFieldNames("ANY");
  for (const Variant& key : {Variant(5), Variant("пять"_a)}) {
    std::unique_ptr<TMemoryRecordXo> record = list->NewRecord();
    record->SetDataValue(0, ivCurrent, key);
    if (list->Count() == 0) {
      list->AddRecord(record);
      continue;
    }
    // The index is not unique, so the refusal comes from ordering the keys and not from a
    // duplicate. It must come before the record enters the list, which still has one record
    // afterwards.
    EXPECT_EQ(ErrorOf([&] { list->AddRecord(record); }),
              "TMTIndexXo.FindKeyValueIndex: values is not comparable.");
  }
  EXPECT_EQ(list->Count(), 1);
  TMemoryRecordXo* first = list->GetRecord(0);
  first->Edit();
  first->SetDataValue(0, ivCurrent, "пять"_a);
  // The edit takes the same check: the new text is compared with the number 5 in the index and
  // refused, though this is the only record.
  EXPECT_EQ(ErrorOf([&] { first->Post(); }),
            "TMTIndexXo.FindKeyValueIndex: values is not comparable.");
  first->Cancel();
  ASSERT_EQ(index->Count(), 1);
  EXPECT_EQ(VarToStr(index->Items(0).KeyValue), "5");
}

// Random inserts at any place, edits, cached deletes and merges over keys
// with many duplicates and NULLs: after every step each entry of each index
// leads to a live record with its key, in key order, one entry per record.
TEST(MemTableIndexesTest, DuplicateAndNullKeysFollowCachedChanges) {
  Table t;
  TMTIndexXo* byName = t.AddIndex("NAME", false);
  TMTIndexXo* byNameId = t.AddIndex("NAME;ID", false);
  t.list->SetCachedUpdates(true);
  unsigned seed = 7;
  auto next = [&](unsigned range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<Integer>((seed >> 16) % range);
  };
  auto name = [&]() -> Variant {
    Integer n = next(4);
    // One draw in four gives Null and the others one of three letters, so equal keys soon pile up.
    // With this seed the first draw is 52332 % 4 = 0, and the first record has a Null name.
    return n == 0 ? Null() : Variant("ЖЗИ"_a.substr(static_cast<std::size_t>(n - 1), 1));
  };
  for (Integer step = 0; step < 400; ++step) {
    const Integer count = t.list->Count();
    // An empty table forces an insert. This also keeps some from being used while null and next
    // from dividing by a range of 0.
    const Integer what = count == 0 ? 0 : next(4);
    TMemoryRecordXo* some = count == 0 ? nullptr : t.list->GetRecord(next(count));
    if (what == 0) {
      std::unique_ptr<TMemoryRecordXo> r = t.list->NewRecord();
      r->SetDataValue(0, ivCurrent, step);
      r->SetDataValue(1, ivCurrent, name());
      // The range is count + 1, so that the place behind the last record can be drawn too.
      t.list->InsertRecord(r, next(count + 1), false, false);
    } else if (what == 1 && some->UpdateStatus() != usDeleted) {
      some->Edit();
      some->SetDataValue(1, ivCurrent, name());
      some->Post();
    } else if (what == 2 && some->UpdateStatus() != usDeleted) {
      t.list->DeleteRecord(some->Index());
    } else if (what == 3) {
      // Merging a marked record removes it and moves those behind it down; merging any other
      // record leaves it in place. Both must leave the entries right.
      some->MergeChange();
    }
    Integer live = 0;
    for (Integer i = 0; i < t.list->Count(); ++i)
      live += t.list->GetRecord(i)->UpdateStatus() != usDeleted;
    for (const TMTIndexXo* index : {byName, byNameId}) {
      ASSERT_EQ(index->Count(), live) << "step " << step;
      std::set<Integer> places;
      for (Integer i = 0; i < index->Count(); ++i) {
        const TIndexItemXo& item = index->Items(i);
        // The number of entries equals the number of live records, and no position appears twice.
        // Together with the status check below, this proves exactly one entry for each live
        // record.
        ASSERT_TRUE(places.insert(item.RecNo).second) << "step " << step;
        TMemoryRecordXo* record = t.list->GetRecord(item.RecNo);
        ASSERT_NE(record->UpdateStatus(), usDeleted) << "step " << step;
        ASSERT_TRUE(
            VariantsEqual(record->GetDataValues(index->KeyFieldNames(), ivCurrent), item.KeyValue))
            << "step " << step;
        if (i > 0) {
          ASSERT_NE(CompareVariants(index->Items(i - 1).KeyValue, item.KeyValue), vrGreaterThan);
        }
      }
    }
  }
}
