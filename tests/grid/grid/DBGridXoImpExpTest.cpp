#include "grid/grid/DBGridXoImpExp.h"

#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>

#include "GridExchangeSupport.h"
#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoClipboard.h"
#include "grid/grid/DBGridXoImpExpRTF.h"
#include "grid/grid/DBGridXoSelection.h"
#include "platform/ui/Dialogs.h"
#include "tests/platform/ui/UiTestControls.h"

namespace {

struct GridExportTest : ExchangeFixture {
  template <class T>
  AnsiString Export(bool wholeData = false) {
    TMemoryStream stream;
    ExportGridToStream(&MakeGridExporter<T>, Source->Grid, &stream, wholeData);
    return AnsiString(static_cast<const char*>(stream.Memory()),
                      static_cast<std::size_t>(stream.Size()));
  }
};

TEST_F(GridExportTest, TextFormatsWriteTitlesRecordsAndFooterTotals) {
  Source->Grid->SetFooterRowCount(1);
  Source->Column(0)->GetUsedFooter(0)->SetValueType(fvtCount);
  Source->Column(1)->GetUsedFooter(0)->SetValueType(fvtSum);
  Source->Column(3)->GetUsedFooter(0)->SetValueType(fvtSum);
  Source->Column(2)->GetUsedFooter(0)->SetValueType(fvtStaticText);
  Source->Column(2)->GetUsedFooter(0)->SetValue("Итого"_a);

  const AnsiString text =
      "Клиент\tСумма\tДата\tКол-во\r\n"
      "Иванов И.И.\t1500,5\t01.03.2026\t2\r\n"
      "ООО \"Ромашка\"\t20000\t15.03.2026\t\r\n"
      "Петров\tП.\t\t\t7\r\n"
      "3\t21500,5\tИтого\t9"_a;
  EXPECT_EQ(Export<TDBGridXoExportAsText>(true), text);

  const WideString wide = AnsiToWide(text);
  EXPECT_EQ(Export<TDBGridXoExportAsUnicodeText>(true),
            AnsiString(reinterpret_cast<const char*>(wide.data()), wide.size() * 2));

  EXPECT_EQ(Export<TDBGridXoExportAsCSV>(true),
            "\"Клиент\";\"Сумма\";\"Дата\";\"Кол-во\"\r\n"
            "\"Иванов И.И.\";\"1500,5\";\"01.03.2026\";\"2\"\r\n"
            "\"ООО \"\"Ромашка\"\"\";\"20000\";\"15.03.2026\";\"\"\r\n"
            "\"Петров\tП.\";\"\";\"\";\"7\"\r\n"
            "\"3\";\"21500,5\";\"Итого\";\"9\""_a);
}

TEST_F(GridExportTest, TheSelectionDecidesWhatIsExported) {
  TExchangeGrid& g = *Source;
  // Nothing selected: the current cell alone, without a line break.
  g.Data->SetRecNo(2);
  g.Grid->SetSelectedIndex(1);
  EXPECT_EQ(Export<TDBGridXoExportAsText>(), "20000");

  // A rectangle over a hidden column exports the visible ones only.
  g.Column(1)->SetVisible(false);
  g.SelectRectangle(0, 3, 2, 2);
  EXPECT_EQ(Export<TDBGridXoExportAsText>(),
            "Клиент\tДата\r\nООО \"Ромашка\"\t15.03.2026\r\nПетров\tП.\t"_a);
  g.Column(1)->SetVisible(true);
  g.Grid->Selection()->Clear();

  // Selected rows in dataset order, whatever order they were picked in.
  g.SelectRows({3, 1});
  EXPECT_EQ(g.Grid->Selection()->SelectionType(), gstRecordBookmarks);
  g.Grid->SetOptions(g.Grid->Options() - TDBGridOptions{dgTitles});
  EXPECT_EQ(Export<TDBGridXoExportAsText>(),
            "Иванов И.И.\t1500,5\t01.03.2026\t2\r\nПетров\tП.\t\t\t7"_a);

  // Selected columns over every record.
  g.Grid->Selection()->Clear();
  g.Grid->Selection()->Columns()->Clear();
  g.Grid->Selection()->Columns()->Add(g.Column(3));
  g.Grid->Selection()->SetSelectionType(gstColumns);
  EXPECT_EQ(Export<TDBGridXoExportAsText>(), "2\r\n\r\n7");
}

TEST_F(GridExportTest, EmptySelectionsStillWriteTheirFrame) {
  TExchangeGrid& g = *Source;
  g.Grid->SetFooterRowCount(1);
  g.Column(3)->GetUsedFooter(0)->SetValueType(fvtSum);
  // A row selection whose rows are gone: titles and footers remain.
  g.SelectRows({1});
  g.Grid->SelectedRows()->SetCurrentRowSelected(false);
  g.Grid->Selection()->SetSelectionType(gstRecordBookmarks);
  EXPECT_EQ(Export<TDBGridXoExportAsText>(), "Клиент\tСумма\tДата\tКол-во\r\n\t\t\t0"_a);

  // An empty dataset with nothing selected gives no bytes at all.
  g.Grid->Selection()->Clear();
  while (!g.Data->IsEmpty())
    g.Data->Delete();
  EXPECT_EQ(Export<TDBGridXoExportAsText>(), "");
  EXPECT_EQ(Export<TDBGridXoExportAsCSV>(), "");
}

TEST_F(GridExportTest, NumericCellsAsEditTextFollowTheCentre) {
  TExchangeGrid& g = *Source;
  auto* sum = static_cast<TNumericField*>(g.Data->FieldByName("SUMMA"));
  sum->SetDisplayFormat("#,##0.00");
  sum->SetEditFormat("0.00");
  g.Grid->Selection()->Columns()->Clear();
  g.Grid->Selection()->Columns()->Add(g.Column(1));
  g.Grid->Selection()->SetSelectionType(gstColumns);
  g.Grid->SetOptions(g.Grid->Options() - TDBGridOptions{dgTitles});
  EXPECT_EQ(Export<TDBGridXoExportAsText>(),
            "1\xA0"
            "500,50\r\n20\xA0"
            "000,00\r\n");
  GridCenter()->NumericCellsAsEditText = true;
  const AnsiString edit = Export<TDBGridXoExportAsText>();
  const AnsiString csv = Export<TDBGridXoExportAsCSV>();
  GridCenter()->NumericCellsAsEditText = false;
  EXPECT_EQ(edit, "1500,50\r\n20000,00\r\n");
  // CSV always writes the display text.
  EXPECT_EQ(csv,
            "\"1\xA0"
            "500,50\"\r\n\"20\xA0"
            "000,00\"\r\n\"\"");
}

// A column's own cell handler sees the cell as the grid draws it: the image
// its key list gives the value included.
TEST_F(GridExportTest, TheColumnHandlerSeesTheCellsImageIndex) {
  TExchangeGrid& g = *Source;
  TColumnXo* count = g.Column(3);
  count->KeyList()->SetText("2\n7");
  count->SetOnGetCellParams([](TObject*, bool, TColCellParamsXo* params) {
    params->Text = IntToStr(params->ImageIndex);
  });
  g.Grid->Selection()->Columns()->Clear();
  g.Grid->Selection()->Columns()->Add(count);
  g.Grid->Selection()->SetSelectionType(gstColumns);
  g.Grid->SetOptions(g.Grid->Options() - TDBGridOptions{dgTitles});
  EXPECT_EQ(Export<TDBGridXoExportAsText>(), "0\r\n-1\r\n1");
}

TEST_F(GridExportTest, AFailingCellHandlerLeavesTheGridAsItWas) {
  TExchangeGrid& g = *Source;
  g.Data->SetRecNo(2);
  Integer calls = 0;
  g.Grid->OnGetCellParams = [&](TObject*, TColumnXo*, TFont*, TColor&, TGridDrawState) {
    if (++calls == 3)
      throw Exception("Сбой обработчика"_a);
  };
  TMemoryStream stream;
  EXPECT_THROW(ExportGridToStream(&MakeGridExporter<TDBGridXoExportAsText>, g.Grid, &stream, true),
               Exception);
  EXPECT_EQ(g.Data->RecNo(), 2);
  EXPECT_FALSE(g.Data->ControlsDisabled());
}

TEST_F(GridExportTest, ExportsToAFile) {
  TExchangeGrid& g = *Source;
  g.Data->SetRecNo(1);
  g.Grid->SetSelectedIndex(0);
  const std::string path = testing::TempDir() + "grid-export.txt";
  TDBGridXoExportAsText exporter;
  exporter.Grid = g.Grid;
  exporter.WriteGridToFile(path, false);
  TFileStream file(path, fmOpenRead);
  AnsiString bytes(static_cast<std::size_t>(file.Size()), '\0');
  file.ReadBuffer(bytes.data(), static_cast<LongInt>(bytes.size()));
  EXPECT_EQ(bytes, "Иванов И.И."_a);
}

// A file that cannot be made, and one that a file-size limit cuts short as a
// full disk would: the stream's error reaches the caller and the grid is
// left as it was.
TEST_F(GridExportTest, AFileThatCannotBeWrittenRaisesTheStreamError) {
  TExchangeGrid& g = *Source;
  g.Data->SetRecNo(2);
  TDBGridXoExportAsCSV csv;
  csv.Grid = g.Grid;
  EXPECT_THROW(csv.WriteGridToFile("/proc/grid-export.csv", true), EFCreateError);

  const QTemporaryDir folder;
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit unlimited = limit;
  limit.rlim_cur = 40;
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::vector<AnsiString> raised;
  for (TDBGridXoExport* exporter : {static_cast<TDBGridXoExport*>(&csv),
                                    static_cast<TDBGridXoExport*>(new TDBGridXoExportAsRTF)}) {
    std::unique_ptr<TDBGridXoExport> owned(exporter == &csv ? nullptr : exporter);
    exporter->Grid = g.Grid;
    try {
      exporter->WriteGridToFile(folder.path().toStdString() + "/grid-export", true);
    } catch (const EWriteError& e) {
      raised.push_back(e.Message());
    }
  }
  setrlimit(RLIMIT_FSIZE, &unlimited);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(raised, std::vector<AnsiString>(2, "Stream write error"));
  EXPECT_EQ(g.Data->RecNo(), 2);
  EXPECT_FALSE(g.Data->ControlsDisabled());
}

// --- Import -------------------------------------------------------------------

struct GridTextImportTest : ExchangeFixture {
  void Import(const AnsiString& bytes, bool unicode = false) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<LongInt>(bytes.size()));
    stream.SetPosition(0);
    if (unicode)
      ImportGridFromStream(&MakeGridImporter<TDBGridXoImportAsUnicodeText>, Source->Grid, &stream,
                           false);
    else
      ImportGridFromStream(&MakeGridImporter<TDBGridXoImportAsText>, Source->Grid, &stream, false);
  }
  static AnsiString Utf16(const AnsiString& text) {
    const WideString wide = AnsiToWide(text);
    return AnsiString(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  }
};

TEST_F(GridTextImportTest, CellsGoIntoTheSelectedRectangle) {
  TExchangeGrid& g = *Source;
  g.SelectRectangle(0, 1, 1, 2);
  Import("Сидоров\t10,5\r\nКозлов\t99\0"_a);
  EXPECT_EQ(g.Text(1, "NAME"), "Сидоров"_a);
  EXPECT_EQ(g.Text(1, "SUMMA"), "10,5");
  EXPECT_EQ(g.Text(2, "NAME"), "Козлов"_a);
  EXPECT_EQ(g.Text(2, "SUMMA"), "99");
  EXPECT_EQ(g.Text(3, "KOL"), "7");
  EXPECT_EQ(g.Data->State(), dsBrowse);
}

TEST_F(GridTextImportTest, EmptyCellsAndShortLines) {
  TExchangeGrid& g = *Source;
  g.Data->SetRecNo(1);
  g.Grid->SetSelectedIndex(0);
  g.Grid->SetAllowedOperations({alopUpdateXo});
  // An empty first cell clears the text field; a number column drops the
  // empty cell's zero character as not accepted, so the value goes.
  Import("\t\t01.02.2026\r\nНовиков\0"_a);
  EXPECT_EQ(g.Text(1, "NAME"), "");
  EXPECT_TRUE(g.IsNull(1, "SUMMA"));
  EXPECT_EQ(g.Text(1, "DATA"), "01.02.2026");
  EXPECT_EQ(g.Text(1, "KOL"), "2");
  EXPECT_EQ(g.Text(2, "NAME"), "Новиков"_a);
  EXPECT_EQ(g.Text(2, "SUMMA"), "20000");
}

TEST_F(GridTextImportTest, LinesBeyondTheDataAreAppendedWhenAllowed) {
  TExchangeGrid& g = *Source;
  const AnsiString lines = "а\r\nб\r\nв\r\nг\r\nд"_a;
  g.Data->SetRecNo(2);
  g.Grid->SetSelectedIndex(0);
  g.Grid->SetAllowedOperations({alopUpdateXo});
  Import(lines + AnsiString(1, '\0'));
  EXPECT_EQ(g.Data->RecordCount(), 3);
  EXPECT_EQ(g.Text(2, "NAME"), "а"_a);
  EXPECT_EQ(g.Text(3, "NAME"), "б"_a);

  g.Grid->SetAllowedOperations({alopUpdateXo, alopAppendXo});
  g.Data->SetRecNo(2);
  Import(lines + AnsiString(1, '\0'));
  ASSERT_EQ(g.Data->RecordCount(), 6);
  EXPECT_EQ(g.Text(1, "NAME"), "Иванов И.И."_a);
  EXPECT_EQ(g.Text(4, "NAME"), "в"_a);
  EXPECT_EQ(g.Text(6, "NAME"), "д"_a);
}

TEST_F(GridTextImportTest, AnInsertingDatasetGetsOneNewRecordPerLine) {
  TExchangeGrid& g = *Source;
  g.Data->SetRecNo(2);
  g.Grid->SetSelectedIndex(0);
  g.Data->Insert();
  Import("Первый\t1\r\nВторой\t2\0"_a);
  g.Data->CheckBrowseMode();
  std::vector<AnsiString> names;
  for (g.Data->First(); !g.Data->Eof(); g.Data->Next())
    names.push_back(g.Data->FieldByName("NAME")->AsString());
  // The insert started before record 2 stays empty and is posted with the
  // rest; the lines go in order before the record that was current.
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(names[0], "Иванов И.И."_a);
  const auto first = std::find(names.begin(), names.end(), "Первый"_a);
  const auto second = std::find(names.begin(), names.end(), "Второй"_a);
  ASSERT_NE(first, names.end());
  ASSERT_NE(second, names.end());
  EXPECT_LT(first, second);
  EXPECT_LT(second, std::find(names.begin(), names.end(), "ООО \"Ромашка\""_a));
}

// A pasted text finds its record in a lookup column's book by the start of
// the shown value, in any case, and a keyed pick list stores the key of the
// shown item; a text in neither clears the key of the pick list.
TEST_F(GridTextImportTest, LookupAndKeyedPickListTakeTheirKeys) {
  auto* kinds = new TMemoryDataSet(Form);
  kinds->FieldDefs()->Add("ID", ftInteger);
  kinds->FieldDefs()->Add("TITLE", ftString, 30);
  kinds->Open();
  kinds->AppendRecord({1, "Аренда"_a});
  kinds->AppendRecord({2, "Связь"_a});
  auto* book = new TMemoryDataSet(Form);
  book->FieldDefs()->Add("KIND_ID", ftInteger);
  book->FieldDefs()->Add("STATE", ftString, 1);
  for (Integer i = 0; i < 2; ++i)
    book->FieldDefs()->Items(i)->CreateField(book);
  auto* kind = new TStringField(book);
  kind->SetFieldName("KIND");
  kind->SetSize(30);
  kind->SetFieldKind(fkLookup);
  kind->SetKeyFields("KIND_ID");
  kind->SetLookupDataSet(kinds);
  kind->SetLookupKeyFields("ID");
  kind->SetLookupResultField("TITLE");
  kind->SetDataSet(book);
  book->Open();
  book->AppendRecord({1, "N"});
  book->AppendRecord({2, "N"});
  TExchangeGrid& g = *Source;
  g.Grid->Columns()->Clear();
  g.Source->SetDataSet(book);
  g.AddColumn("KIND", "Вид"_a);
  TColumnXo* state = g.AddColumn("STATE", "Состояние"_a);
  state->PickList()->SetText("Новый\nОплачен"_a);
  state->KeyList()->SetText("N\nP");
  const auto row = [&](Integer recNo) {
    book->SetRecNo(recNo);
    return book->FieldByName("KIND_ID")->AsString() + "/" + book->FieldByName("STATE")->AsString();
  };
  for (const bool unicode : {false, true}) {
    book->SetRecNo(1);
    g.Grid->SetSelectedIndex(0);
    Import((unicode ? Utf16("сВЯ\tоплачен\r\nАр\tпотерян"_a) + AnsiString(2, '\0')
                    : "сВЯ\tоплачен\r\nАр\tпотерян"_a + AnsiString(1, '\0')),
           unicode);
    book->CheckBrowseMode();
    EXPECT_EQ(row(1), "2/P") << unicode;
    EXPECT_EQ(row(2), "1/") << unicode;
    for (const Integer recNo : {1, 2}) {
      book->SetRecNo(recNo);
      book->Edit();
      book->FieldByName("KIND_ID")->SetAsInteger(recNo);
      book->FieldByName("STATE")->SetAsString("N");
      book->Post();
    }
  }
}

// Ctrl+V, or a paste the program makes itself, on a grid that shows no data
// has nothing to write into.
TEST_F(GridTextImportTest, CtrlVOnAGridWithoutDataWritesNothing) {
  TExchangeGrid& g = *Source;
  g.Grid->SetDataSource(nullptr);
  g.Grid->SetEditActions({geaPasteXo});
  Clipboard()->SetAsText("Сидоров"_a);
  g.Grid->SetFocus();
  Application->ProcessMessages();
  PressKey('V', {ssCtrl});
  EXPECT_EQ(g.Text(1, "NAME"), "Иванов И.И."_a);
  TMemoryStream stream;
  ImportGridFromStream(&MakeGridImporter<TDBGridXoImportAsText>, g.Grid, &stream, true);
}

// Lines pasted from the current cell down leave the cursor on the record
// the user pasted on, also when the paste fails half-way.
TEST_F(GridTextImportTest, APasteOnTheCurrentCellLeavesTheCursorWhereItWas) {
  TExchangeGrid& g = *Source;
  g.Grid->SetAllowedOperations({alopUpdateXo});
  g.Data->SetRecNo(1);
  g.Grid->SetSelectedIndex(0);
  Import("Первый\r\nВторой\0"_a);
  EXPECT_EQ(g.Data->RecNo(), 1);
  EXPECT_EQ(g.Text(2, "NAME"), "Второй"_a);
  g.Data->SetRecNo(1);
  EXPECT_THROW(Import("Третий\r\nЧетвёртый\rx\0"_a), Exception);
  g.Data->CheckBrowseMode();
  EXPECT_EQ(g.Data->RecNo(), 1);
}

TEST_F(GridTextImportTest, UnicodeTextAndTheLastCharacterRule) {
  TExchangeGrid& g = *Source;
  g.Data->SetRecNo(1);
  g.Grid->SetSelectedIndex(0);
  // UTF-16 of even length keeps its last character.
  Import(Utf16("Ёлкин"_a), true);
  EXPECT_EQ(g.Text(1, "NAME"), "Ёлкин"_a);
  // An 8-bit stream without the final zero loses its last byte ...
  Import("Ёлкин"_a);
  EXPECT_EQ(g.Text(1, "NAME"), "Ёлки"_a);
  // ... but a file import keeps it.
  const std::string path = testing::TempDir() + "grid-import.txt";
  {
    TFileStream file(path, fmCreate);
    const AnsiString bytes = "Ёжиков\t7,25"_a;
    file.WriteBuffer(bytes.data(), static_cast<LongInt>(bytes.size()));
  }
  TDBGridXoImportAsText importer;
  importer.Grid = g.Grid;
  importer.ImportFromFile(path, false);
  EXPECT_EQ(g.Text(1, "NAME"), "Ёжиков"_a);
  EXPECT_EQ(g.Text(1, "SUMMA"), "7,25");
}

TEST_F(GridTextImportTest, DamagedTextAndAssignmentErrors) {
  TExchangeGrid& g = *Source;
  g.Data->SetRecNo(1);
  g.Grid->SetSelectedIndex(2);
  try {
    Import("01.01.2026\rx\0"_a);
    FAIL() << "CR without LF was accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TDBGridXoImportAsText.CheckState: Неверный формат текста"_a);
  }
  EXPECT_FALSE(g.Data->ControlsDisabled());

  // A bad date asks; All skips the questions for the rest of the paste.
  g.Data->SetRecNo(1);
  g.Data->Cancel();
  AnswerNextDialog({mrAll});
  Import("32.01.2026\r\n99.99.2026\r\n05.05.2026\0"_a);
  EXPECT_EQ(PendingDialogAnswers(), 0);
  EXPECT_NE(LastShownDialog().Text.find("Игнорировать ошибку?"_a), AnsiString::npos);
  EXPECT_EQ(g.Text(3, "DATA"), "05.05.2026");

  // No ends the paste at once, without a further message.
  g.Data->SetRecNo(1);
  AnswerNextDialog({mrNo});
  EXPECT_THROW(Import("32.01.2026\r\n06.06.2026\0"_a), EAbort);
  EXPECT_EQ(g.Text(2, "DATA"), "15.03.2026");
  ClearDialogAnswers();
}

}  // namespace
