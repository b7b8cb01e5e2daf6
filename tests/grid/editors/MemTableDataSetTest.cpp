// The in-memory table as a dataset: one long script of navigation, edits,
// posts, cancels, deletes and bookmark jumps runs on it and on the dataset
// model's reference dataset, and both must be seen alike through data links
// of several buffer counts; then what only the table does (unique indexes,
// cached updates, the container behind it).
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "grid/editors/MemTableDataSet.h"
#include "tests/platform/data/DataTestSupport.h"

namespace {

// ID, NAME, AMOUNT as the reference dataset has them, rows 1..count.
std::unique_ptr<TMemTableXo> MakeNumberedTable(Integer count) {
  // AppendRecord leaves the cursor on the last row, so the closing First puts it back on row 1.
  // The scripted comparison relies on this, because its first trace already includes the record
  // number, bof and eof. With count 0 the loop adds nothing and the table comes back open and
  // empty.
  auto table = std::make_unique<TMemTableXo>();
  table->FieldDefs()->Add("ID", ftInteger);
  table->FieldDefs()->Add("NAME", ftString, 20);
  table->FieldDefs()->Add("AMOUNT", ftFloat);
  table->Open();
  table->DisableControls();
  // Row i holds i, "Row i" and i * 1.5, so row 4 is 4, "Row 4", 6. Tests below compare against
  // these names and ids literally.
  for (Integer i = 1; i <= count; ++i)
    table->AppendRecord({i, AnsiString("Row ") + IntToStr(i), i * 1.5});
  table->EnableControls();
  table->First();
  return table;
}

// One dataset under test with its links.
struct Probe {
  // Not owned: the dataset has to outlive the probe, so tests create the datasets first.
  TDataSet* dataSet;
  // Declared before the links, so it is destroyed after them and no link is left attached to a
  // dead source.
  TDataSource source;
  std::vector<std::unique_ptr<TRecordingLink>> links;
  // Filled by the script's "mark" steps and never pruned, so it also holds bookmarks whose rows
  // have since been deleted.
  std::vector<TBookmark> marks;

  explicit Probe(TDataSet* ds) : dataSet(ds) {
    source.SetDataSet(ds);
    // One link shows a single row, the other two show 7 and 20 of the 40 starting rows. Moves
    // therefore scroll each window at a different moment, and an error in the scrolling or in the
    // active row shows up in at least one of them.
    for (Integer n : {1, 7, 20}) {
      links.push_back(std::make_unique<TRecordingLink>());
      // The window size is set before the link is attached, so whatever the link records on
      // attaching already belongs to that size and goes into the first trace.
      links.back()->SetBufferCount(n);
      links.back()->SetDataSource(&source);
    }
  }

  std::string Field(const char* name) const { return dataSet->FieldByName(name)->AsString(); }

  // What an observer of the dataset sees after a step.
  std::string Trace(const std::string& outcome) {
    // Everything compared goes into one string, so a single equality check covers the state, the
    // position, the current row and each link, and a failure prints both sides whole.
    std::ostringstream out;
    out << outcome << " state " << static_cast<int>(dataSet->State()) << " recno "
        << dataSet->RecNo() << " count " << dataSet->RecordCount() << " bof " << dataSet->Bof()
        << " eof " << dataSet->Eof() << " id " << Field("ID") << " name " << Field("NAME")
        << " amount " << Field("AMOUNT");
    for (auto& link : links) {
      // For each link: its active row within the window, the number of rows in it, then its events
      // in the order they came.
      out << " | " << link->ActiveRecord() << "/" << link->RecordCount();
      for (const std::string& event : link->Events)
        out << " " << event;
      // Emptying the list makes the next trace carry only the events of the next step. It also
      // means that Trace changes the probe: call it once per step, since a second call would show
      // no events.
      link->Events.clear();
    }
    return out.str();
  }
};

using Step = std::function<void(Probe&)>;

std::vector<std::pair<std::string, Step>> Script() {
  std::vector<std::pair<std::string, Step>> steps;
  // The steps capture their numbers by value and take the probe as an argument, so one script can
  // be run on several datasets with identical input.
  auto add = [&](std::string name, Step step) { steps.emplace_back(std::move(name), step); };
  // A fixed seed gives the same 300 steps on every run, so the step number in a failure can be
  // reproduced. Changing the seed, the bands below or the order of the calculations changes the
  // whole script.
  unsigned seed = 2026;
  Integer nextId = 1000;
  for (int i = 0; i < 300; ++i) {
    // Unsigned arithmetic wraps, which this generator relies on. From 2026 the first value is
    // 2338904795: shifted by 16 it is 35688, so r is 88; shifted by 8 and taken modulo 31 it is
    // 26, so d is 11. Step 0 is therefore a "goto" made before any bookmark exists, which moves
    // nothing.
    seed = seed * 1103515245u + 12345u;
    unsigned r = (seed >> 16) % 100;
    // Ranges from -15 to 15, so moves go both ways, may be zero and can run past either end of the
    // table.
    Integer d = static_cast<Integer>((seed >> 8) % 31) - 15;
    // An id is used up on each pass, whatever the step turns out to be. The ids run from 1000 to
    // 1299 and never meet the starting rows 1 to 40.
    Integer id = nextId++;
    if (r < 5) {
      add("first", [](Probe& p) { p.dataSet->First(); });
    } else if (r < 10) {
      add("last", [](Probe& p) { p.dataSet->Last(); });
    } else if (r < 30) {
      add("moveby", [d](Probe& p) { p.dataSet->MoveBy(d); });
    } else if (r < 40) {
      // AMOUNT is left unset here, while the append step leaves NAME unset, so empty fields of
      // both kinds are compared too.
      add("insert", [id](Probe& p) {
        p.dataSet->Insert();
        p.dataSet->FieldByName("ID")->SetAsInteger(id);
        p.dataSet->FieldByName("NAME")->SetAsString("Вставка"_a);
        p.dataSet->Post();
      });
    } else if (r < 45) {
      add("append", [id](Probe& p) {
        p.dataSet->Append();
        p.dataSet->FieldByName("ID")->SetAsInteger(id);
        // The text has a decimal comma, so this step also takes the conversion from text to number
        // through the current separator.
        p.dataSet->FieldByName("AMOUNT")->SetAsString("12,5");
        p.dataSet->Post();
      });
    } else if (r < 60) {
      // The name carries d, which has only 31 values, so several rows can end up with the same
      // name and "locate" has to pick the same one of them on both datasets.
      add("edit", [d](Probe& p) {
        p.dataSet->Edit();
        p.dataSet->FieldByName("NAME")->SetAsString("Правка "_a + IntToStr(d));
        p.dataSet->FieldByName("AMOUNT")->Clear();
        p.dataSet->Post();
      });
    } else if (r < 65) {
      add("edit-cancel", [](Probe& p) {
        p.dataSet->Edit();
        p.dataSet->FieldByName("NAME")->SetAsString("lost");
        p.dataSet->Cancel();
      });
    } else if (r < 70) {
      add("insert-cancel", [](Probe& p) {
        p.dataSet->Insert();
        p.dataSet->FieldByName("NAME")->SetAsString("lost");
        p.dataSet->Cancel();
      });
    } else if (r < 80) {
      // The check is made when the step runs and on the probe's own dataset, because only then is
      // it known whether earlier deletes have left a row.
      add("delete", [](Probe& p) {
        if (!p.dataSet->IsEmpty())
          p.dataSet->Delete();
      });
    } else if (r < 88) {
      add("mark", [](Probe& p) { p.marks.push_back(p.dataSet->Bookmark()); });
    } else if (r < 96) {
      // Walks from the newest bookmark to the oldest and jumps to the first one whose row still
      // exists. If none does, the cursor stays where it is.
      add("goto", [](Probe& p) {
        for (auto it = p.marks.rbegin(); it != p.marks.rend(); ++it)
          if (p.dataSet->BookmarkValid(*it)) {
            p.dataSet->GotoBookmark(*it);
            return;
          }
      });
    } else {
      // The search text starts with a small letter and the edit step writes a capital one, so a
      // row is found only if case is ignored for Cyrillic letters as well. Often no row has that
      // d, and then both datasets must react alike to the miss.
      add("locate", [d](Probe& p) {
        p.dataSet->Locate("NAME", "правка "_a + IntToStr(d), {loCaseInsensitive});
      });
    }
  }
  return steps;
}

}  // namespace

// Each step runs on the reference first and then on the table, and the two traces must be equal as
// text. The expected values are thus never written down here: a new kind of step needs only an
// entry in the script.
TEST(MemTableDataSetTest, BehavesAsTheReferenceDataSetThroughAScript) {
  auto reference = MakeNumberedDataSet(40);
  auto table = MakeNumberedTable(40);
  Probe expected(reference.get());
  Probe actual(table.get());
  EXPECT_EQ(actual.Trace("open"), expected.Trace("open"));
  for (std::size_t s = 0; const auto& [name, step] : Script()) {
    SCOPED_TRACE("step " + std::to_string(s++) + " " + name);
    step(expected);
    step(actual);
    // This stops at the first difference, since after it the two datasets hold different rows or
    // positions and every later mismatch would be noise.
    ASSERT_EQ(actual.Trace(name), expected.Trace(name));
    // Each "mark" step adds one bookmark to both probes, so equal indexes name the same row. All
    // of them are checked again after each step, because any delete may turn an old one invalid.
    for (std::size_t m = 0; m < expected.marks.size(); ++m)
      ASSERT_EQ(table->BookmarkValid(actual.marks[m]), reference->BookmarkValid(expected.marks[m]));
  }
  // Bookmarks order as the rows do.
  table->First();
  TBookmark first = table->Bookmark();
  table->Last();
  EXPECT_EQ(table->CompareBookmarks(first, table->Bookmark()), -1);
  // An empty bookmark on the left of a real one compares as 1, not as equal or as an error.
  EXPECT_EQ(table->CompareBookmarks(TBookmark(), first), 1);
}

TEST(MemTableDataSetTest, UniqueIndexViolationLeavesTheTableAsItWas) {
  auto table = MakeNumberedTable(5);
  TMTIndexXo* index = table->Indexes()->Add();
  index->SetKeyFieldNames("ID");
  index->SetUnique(true);
  // The rows were there before the index, so Rebuild has to bring them in; without it a duplicate
  // of an old row would have nothing to collide with.
  index->Rebuild();
  // Reads the records directly instead of moving the dataset, so it shows a leftover row even if
  // the dataset would hide it. Column 0 is ID.
  auto ids = [&] {
    std::string text;
    for (Integer i = 0; i < table->RecordsList()->Count(); ++i)
      text += VarToStr(table->RecordsList()->GetRecord(i)->GetDataValue(0, ivCurrent)) + " ";
    return text;
  };

  table->Insert();
  table->FieldByName("ID")->SetAsInteger(3);
  try {
    table->Post();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unical key violation 3");
  }
  // A refused Post keeps the dataset in insert state, so the user could correct the key; Cancel is
  // what drops the row.
  EXPECT_EQ(table->State(), dsInsert);
  table->Cancel();
  EXPECT_EQ(ids(), "1 2 3 4 5 ");

  table->Locate("ID", 4, {});
  // Both the key and the name are changed, so the checks after Cancel can tell a full rollback
  // from one that restores only the indexed field.
  table->Edit();
  table->FieldByName("ID")->SetAsInteger(2);
  table->FieldByName("NAME")->SetAsString("changed");
  EXPECT_THROW(table->Post(), Exception);
  table->Cancel();
  EXPECT_EQ(ids(), "1 2 3 4 5 ");
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "Row 4");
  // The dataset's field has just been checked; now the stored record itself must hold the old name
  // and be out of its editing state.
  TMemoryRecordXo* record = table->CurrentRecord();
  EXPECT_EQ(record->State(), rsBrowse);
  EXPECT_EQ(VarToStr(record->GetDataValue(1, ivCurrent)), "Row 4");

  Integer position;
  EXPECT_TRUE(index->FindKeyValueIndex(4, position));
  // RecNo in an index entry counts from 0, so the row with ID 4 is at 3.
  EXPECT_EQ(index->Items(position).RecNo, 3);
  table->Edit();
  table->FieldByName("ID")->SetAsInteger(4);  // its own key passes
  table->Post();
  // Posting an unchanged key must neither add a second entry nor lose the first.
  EXPECT_EQ(index->Count(), 5);
}

TEST(MemTableDataSetTest, CachedUpdatesHideDeletedRowsAndKeepOldValues) {
  auto table = MakeNumberedTable(4);
  table->SetCachedUpdates(true);
  table->Locate("ID", 2, {});
  table->Edit();
  table->FieldByName("NAME")->SetAsString("Изменено"_a);
  table->Post();
  EXPECT_EQ(table->UpdateStatus(), usModified);
  EXPECT_EQ(table->FieldByName("NAME")->OldValue(), Variant("Row 2"));
  table->Next();
  table->Delete();
  // The dataset counts only the rows it shows, 1, 2 and 4, so row 4 becomes current as number 3.
  // The record list still counts 4, because the deleted record stays in it until its change is
  // settled.
  EXPECT_EQ(table->RecordCount(), 3);
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 4);
  EXPECT_EQ(table->RecNo(), 3);
  EXPECT_EQ(table->RecordsList()->Count(), 4);
  table->First();
  std::string ids;
  for (; !table->Eof(); table->Next())
    ids += table->FieldByName("ID")->AsString() + " ";
  EXPECT_EQ(ids, "1 2 4 ");
}

TEST(MemTableDataSetTest, TypedValuesAndAutoIncrementThroughFields) {
  TMemTableXo table;
  TMTDataStructXo* s = table.MemTableData()->DataStruct();
  auto* id = s->CreateField<TMTNumericDataFieldXo>();
  id->SetFieldName("ID");
  // No value is given for this field below; the first appended row receives -1 from the table on
  // its own.
  id->SetNumericDataType(TMTNumericDataTypeXo::fdtAutoIncXo);
  auto* dat = s->CreateField<TMTDateTimeDataFieldXo>();
  dat->SetFieldName("DAT");
  dat->SetDateTimeDataType(TMTDateTimeDataTypeXo::fdtDateXo);
  auto* summa = s->CreateField<TMTNumericDataFieldXo>();
  summa->SetFieldName("SUMMA");
  summa->SetNumericDataType(TMTNumericDataTypeXo::fdtBCDXo);
  summa->SetSize(2);
  auto* flag = s->CreateField<TMTBooleanDataFieldXo>();
  flag->SetFieldName("FLAG");
  auto* memo = s->CreateField<TMTBlobDataFieldXo>();
  memo->SetFieldName("NOTE");
  memo->SetBlobType(ftMemo);
  table.Open();
  table.Append();
  table.FieldByName("DAT")->SetAsString("31.12.2026");
  table.FieldByName("SUMMA")->SetAsString("1234,56");
  table.FieldByName("FLAG")->SetAsBoolean(true);
  table.FieldByName("NOTE")->SetAsString("Примечание"_a);
  table.Post();
  EXPECT_EQ(table.FieldByName("ID")->AsInteger(), -1);
  EXPECT_EQ(table.FieldByName("DAT")->AsString(), "31.12.2026");
  // Currency keeps its value as an integer scaled by 10000, so 1234.56 is 12345600.
  EXPECT_EQ(table.FieldByName("SUMMA")->AsCurrency().Val, 12345600);
  EXPECT_TRUE(table.FieldByName("FLAG")->AsBoolean());
  EXPECT_EQ(table.FieldByName("NOTE")->AsString(), "Примечание"_a);
  TMemoryRecordXo* record = table.CurrentRecord();
  // The fields read correctly above even if the table stored text, so the types of the stored
  // values are checked separately. The columns are numbered in the order of creation: 1 is DAT, 2
  // is SUMMA.
  EXPECT_EQ(VarType(record->GetDataValue(1, ivCurrent)), varDate);
  EXPECT_EQ(VarType(record->GetDataValue(2, ivCurrent)), varCurrency);
  // Several result fields come back as one array in the order they are named, here SUMMA at 0 and
  // FLAG at 1.
  Variant found = table.Lookup("ID", -1, "SUMMA;FLAG");
  ASSERT_TRUE(VarIsArray(found));
  EXPECT_EQ(Currency(VarArrayGet(found, {0})).Val, 12345600);
  EXPECT_TRUE(bool(VarArrayGet(found, {1})));
}

// Freeing a record the table still holds is refused with the place that
// holds it, and the table goes on working.
TEST(MemTableDataSetTest, FreeingARecordTheTableStillHoldsIsRefused) {
  auto table = MakeNumberedTable(4);
  TRecordsListXo* list = table->RecordsList();
  table->SetCachedUpdates(true);
  table->Locate("ID", 2, {});
  table->Edit();
  table->FieldByName("NAME")->SetAsString("Изменено"_a);
  table->Post();
  table->Locate("ID", 3, {});
  table->Delete();
  // The deleted row 3 still takes up its place, so index 3 is row 4. The pointer is taken before
  // the delete and the merge, after which the record is to be found in the deleted list.
  TMemoryRecordXo* merged = list->GetRecord(3);
  table->Locate("ID", 4, {});
  table->Delete();
  merged->MergeChange();
  ASSERT_EQ(list->DeletedCount(), 1);

  struct Case {
    TMemoryRecordXo* record;
    const char* error;
  };
  // One record for each place that can hold it: row 4 with its delete merged, row 3 deleted but
  // pending, row 2 edited and pending, row 1 untouched. Each Free must throw, so all four remain
  // usable for the checks after the loop.
  const Case cases[] = {
      {merged, "Can not delete Record if it present in DeletedList."},
      {list->GetRecord(2), "Can not delete Record if it present in CachedUpdate pending list."},
      {list->GetRecord(1), "Can not delete Record if it present in CachedUpdate pending list."},
      {list->GetRecord(0), "Can not delete Record if it present in active list."},
  };
  for (const Case& c : cases) {
    try {
      c.record->Free();
      ADD_FAILURE() << "freed: " << c.error;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.error);
    }
  }

  std::string rows;
  for (table->First(); !table->Eof(); table->Next())
    rows += table->FieldByName("NAME")->AsString() + ";";
  EXPECT_EQ(rows, "Row 1;Изменено;"_a);
  // Clearing takes every record out of every place before freeing it.
  table->Close();
  list->Clear();
  EXPECT_EQ(list->Count() + list->DeletedCount(), 0);
  EXPECT_TRUE(list->ChangeLog().empty());
}

// A row inserted among the rows after one marked deleted: every entry of an
// index still leads to the row that has its key.
TEST(MemTableDataSetTest, AnIndexFollowsAnInsertAfterACachedDelete) {
  auto table = MakeNumberedTable(5);
  TMTIndexXo* byId = table->Indexes()->Add();
  byId->SetKeyFieldNames("ID");
  byId->Rebuild();
  table->SetCachedUpdates(true);
  table->First();
  table->Delete();
  // With row 1 deleted but kept, a visible row's place is one less than its place in the record
  // list: row 5 is visible row 3 and list record 4, counting from 0. The insert goes in before row
  // 5, so an index shifted by the visible place would lead to the wrong records.
  table->Last();
  table->Insert();
  table->FieldByName("ID")->SetAsInteger(10);
  table->Post();
  TRecordsListXo* list = table->RecordsList();
  // Five entries again: the deleted row's entry has gone and the new row's has been added.
  ASSERT_EQ(byId->Count(), 5);
  for (Integer i = 0; i < byId->Count(); ++i) {
    const TIndexItemXo& item = byId->Items(i);
    EXPECT_EQ(VarToStr(list->GetRecord(item.RecNo)->GetDataValue(0, ivCurrent)),
              VarToStr(item.KeyValue));
  }
}

// Two datasets show one table: a row added and a row deleted through one are
// seen through the other; when the table goes first, both close and work on
// tables of their own.
TEST(MemTableDataSetTest, TwoDataSetsOverOneTableThatGoesFirst) {
  // Held by pointer so that the test can destroy the table while both datasets are alive and open.
  auto data = std::make_unique<TMemTableDataXo>();
  TMTDataStructXo* s = data->DataStruct();
  s->CreateField<TMTNumericDataFieldXo>()->SetFieldName("ID");
  s->CreateField<TMTStringDataFieldXo>()->SetFieldName("NAME");
  TMemTableXo first;
  TMemTableXo second;
  first.SetMemTableData(data.get());
  second.SetMemTableData(data.get());
  first.Open();
  second.Open();
  first.AppendRecord({1, "Один"_a});
  first.AppendRecord({2, "Два"_a});
  second.Refresh();
  ASSERT_EQ(second.RecordCount(), 2);
  ASSERT_TRUE(second.Locate("ID", 2, {}));
  EXPECT_EQ(second.FieldByName("NAME")->AsString(), "Два"_a);
  second.Delete();
  first.Refresh();
  EXPECT_EQ(first.RecordCount(), 1);
  EXPECT_EQ(first.FieldByName("NAME")->AsString(), "Один"_a);
  // The edit is left open on purpose: the table then goes away under a dataset with an unposted
  // change, which has to close all the same.
  first.Edit();
  first.FieldByName("NAME")->SetAsString("Первый"_a);

  data.reset();
  EXPECT_FALSE(first.Active());
  EXPECT_FALSE(second.Active());
  // New field definitions replace those of the lost table, so reopening and adding a row shows
  // that the dataset no longer depends on it.
  first.FieldDefs()->Clear();
  first.FieldDefs()->Add("X", ftInteger);
  first.Open();
  first.AppendRecord({7});
  EXPECT_EQ(first.RecordCount(), 1);
}

namespace {

// A data owner that stands for a server: it refuses every change, or gives
// a new row the key it makes.
class TServerStandIn : public IMemTableDataOwnerXo {
 public:
  bool Refuse = true;
  Integer NextKey = 100;

  // The delta holds the change being posted as its record 0. Throwing refuses the change; a value
  // written into the delta's record is how a new key travels back to the table. Edits and deletes
  // pass unaltered when Refuse is off.
  void ApplyDelta(TMemTableDataXo* delta) override {
    if (Refuse)
      throw Exception("refused by the server");
    TMemoryRecordXo* record = delta->RecordsList()->GetRecord(0);
    if (record->UpdateStatus() == usInserted)
      record->SetDataValue(0, ivCurrent, NextKey++);
  }
  void RecordsListChanged(TMemoryRecordXo*, Integer, TRecordsListNotifyXo) override {}
  void RecordMoved(Integer, Integer, Integer) override {}
  void DataStructChanged() override {}
  Integer QueryOwner(Integer) override { return 0; }
  void DetachMemTableData() override {}
};

}  // namespace

// Without cached updates a change the server refuses leaves the table and
// its index as they were, whether it was an insert, an edit or a delete.
TEST(MemTableDataSetTest, ChangesTheServerRefusesLeaveTheTableAsItWas) {
  auto table = MakeNumberedTable(3);
  TMTIndexXo* byName = table->Indexes()->Add();
  // The index is on NAME because that is the field the refused edit changes: an entry left under
  // the new name would fail the final comparison.
  byName->SetKeyFieldNames("NAME");
  byName->Rebuild();
  TServerStandIn server;
  table->MemTableData()->AddDataOwner(&server);
  // This moves the cursor, so it is called only after the last Cancel.
  auto rows = [&] {
    std::string text;
    for (table->First(); !table->Eof(); table->Next())
      text += table->FieldByName("ID")->AsString() + table->FieldByName("NAME")->AsString() + ";";
    return text;
  };
  table->Locate("ID", 2, {});
  table->Edit();
  table->FieldByName("NAME")->SetAsString("Правка"_a);
  EXPECT_THROW(table->Post(), Exception);
  table->Cancel();
  // Needs no Cancel after it, unlike the two refused posts, because a delete opens no edit.
  EXPECT_THROW(table->Delete(), Exception);
  table->Append();
  table->FieldByName("ID")->SetAsInteger(4);
  EXPECT_THROW(table->Post(), Exception);
  table->Cancel();
  // The server is a local declared after the table and is destroyed before it, so it must be taken
  // off the table's owners first.
  table->MemTableData()->RemoveDataOwner(&server);
  EXPECT_EQ(rows(), "1Row 1;2Row 2;3Row 3;");
  ASSERT_EQ(byName->Count(), 3);
  for (Integer i = 0; i < byName->Count(); ++i)
    EXPECT_EQ(
        VarToStr(
            table->RecordsList()->GetRecord(byName->Items(i).RecNo)->GetDataValue(1, ivCurrent)),
        VarToStr(byName->Items(i).KeyValue));
}

// The display settings of the table's fields reach the dataset's fields
// (what the grid shows), and a structure made from runtime fields takes
// them: date and time-stamp formats, Boolean texts, the blob type.
TEST(MemTableDataSetTest, FieldsShowWithTheirDisplaySettings) {
  TMemTableXo table;
  TMTDataStructXo* s = table.MemTableData()->DataStruct();
  auto* dat = s->CreateField<TMTDateTimeDataFieldXo>();
  dat->SetFieldName("DAT");
  dat->SetDateTimeDataType(TMTDateTimeDataTypeXo::fdtDateXo);
  dat->SetDisplayFormat("yyyy-mm-dd");
  auto* stamp = s->CreateField<TMTSQLTimeStampDataFieldXo>();
  stamp->SetFieldName("STAMP");
  stamp->SetDisplayFormat("hh:nn");
  auto* paid = s->CreateField<TMTBooleanDataFieldXo>();
  paid->SetFieldName("PAID");
  paid->SetDisplayValues("Да;Нет"_a);
  auto* note = s->CreateField<TMTBlobDataFieldXo>();
  note->SetFieldName("NOTE");
  note->SetBlobType(ftMemo);
  table.Open();
  table.Append();
  table.FieldByName("DAT")->SetAsString("31.12.2026");
  table.FieldByName("STAMP")->SetAsString("31.12.2026 13:45:00");
  table.FieldByName("PAID")->SetAsBoolean(false);
  table.Post();
  EXPECT_EQ(table.FieldByName("DAT")->DisplayText(), "2026-12-31");
  EXPECT_EQ(table.FieldByName("STAMP")->DisplayText(), "13:45");
  // The texts stand as "true;false", so a false value shows the second one.
  EXPECT_EQ(table.FieldByName("PAID")->DisplayText(), "Нет"_a);

  // The copy gets its settings only from the dataset's fields, never from the first structure, so
  // the values checked below have made the trip through the runtime fields and back.
  TMemTableDataXo copy;
  TMTDataStructXo* c = copy.DataStruct();
  c->CreateField<TMTDateTimeDataFieldXo>()->AssignPropsFromField(table.FieldByName("DAT"));
  c->CreateField<TMTSQLTimeStampDataFieldXo>()->AssignPropsFromField(table.FieldByName("STAMP"));
  c->CreateField<TMTBooleanDataFieldXo>()->AssignPropsFromField(table.FieldByName("PAID"));
  c->CreateField<TMTBlobDataFieldXo>()->AssignPropsFromField(table.FieldByName("NOTE"));
  EXPECT_EQ(static_cast<TMTDateTimeDataFieldXo*>(c->Fields(0))->DisplayFormat(), "yyyy-mm-dd");
  EXPECT_EQ(static_cast<TMTSQLTimeStampDataFieldXo*>(c->Fields(1))->DisplayFormat(), "hh:nn");
  EXPECT_EQ(static_cast<TMTBooleanDataFieldXo*>(c->Fields(2))->DisplayValues(), "Да;Нет"_a);
  EXPECT_EQ(c->Fields(3)->GetDataType(), ftMemo);
}

// Without cached updates the key a server makes for a new row is what the
// dataset shows and what the table's unique index holds.
TEST(MemTableDataSetTest, TheKeyTheServerMakesComesBackToTheRow) {
  auto table = MakeNumberedTable(2);
  TMTIndexXo* byId = table->Indexes()->Add();
  byId->SetKeyFieldNames("ID");
  byId->SetUnique(true);
  byId->Rebuild();
  TServerStandIn server;
  server.Refuse = false;
  table->MemTableData()->AddDataOwner(&server);
  // ID is left unset, so the 100 checked below can come only from the server's first NextKey.
  table->Append();
  table->FieldByName("NAME")->SetAsString("Новая"_a);
  table->Post();
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 100);
  table->MemTableData()->RemoveDataOwner(&server);
  Integer position = -1;
  // The index must have been given the key after the server's answer; an entry made from the row
  // as typed would not be found under 100. The new row is the third, hence RecNo 2.
  ASSERT_TRUE(byId->FindKeyValueIndex(100, position));
  EXPECT_EQ(byId->Items(position).RecNo, 2);
  EXPECT_TRUE(table->Locate("ID", 100, {}));
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "Новая"_a);
}
