// A small office: the program works on a database served by a real server
// process, while a second program edits the same rows through a connection
// of its own, and the server may be killed under an open card.
#include "db/client/TRMQuery.h"
#include "ledger/ORVEKFrame.h"
#include "ledger/ORVEK_bk.h"
#include "ledger/S_GOD.h"
#include "tests/app/UserInput.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/support/ConnectedFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

// The other program: its own connection through the server and a write
// transaction (read committed, no wait, as the program's are) that it
// commits or rolls back when the test says.
struct TOtherUser {
  explicit TOtherUser(const AnsiString& connection) {
    db.SetLibraryName("fbclient.dll");
    SetTestLogin(db);
    db.SetDBName(connection);
    db.Open();
    tr.SetDefaultDatabase(&db);
    tr.TRParams()->SetText("write\nnowait\nread_committed\nrec_version");
    tr.StartTransaction();
  }
  ~TOtherUser() {
    if (tr.Active())
      tr.RollBack();
    db.Close();
  }
  void Exec(const AnsiString& sql) {
    TTRMQuery statement;
    statement.SetDatabase(&db);
    statement.SetTransaction(&tr);
    statement.SetSQLText(sql);
    statement.ExecQuery();
  }
  void Commit() {
    tr.Commit();
    tr.StartTransaction();
  }

  TTRMDatabase db;
  TTRMTransaction tr;
};

// The fixture ledger served by the tests' server, the program connected to
// it as an office installation is (the ini names the server and port), and
// the book section open.
class OfficeTest : public LedgerTest {
 protected:
  static void SetUpTestSuite() {
    server = TestServer::Shared();
    if (server)
      SetUpLedger("[db]\nmode=\nserver=127.0.0.1\nport=" + IntToStr(server->Port()) + "\n");
  }
  void SetUp() override {
    ASSERT_NE(server, nullptr) << TestServer::SkipReason();
    LedgerTest::SetUp();
    saved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
    frame = std::make_unique<TORVEKFrame>(nullptr);
    frame->OpenSection();
  }
  void TearDown() override {
    frame->CloseSection();
    frame.reset();
    if (!server->Running()) {
      ASSERT_TRUE(server->Start());
    }
    if (!QZDm->db->Connected())
      QZDm->db->Open();
    FormatSettings = saved;
    LedgerTest::TearDown();
  }

  static AnsiString Connection() { return QZDm->db->DBName(); }
  void OpenCard(Integer nmr, std::function<void(TORVEK_bk*)> act) {
    ASSERT_TRUE(frame->DataSet()->Locate("NMR", nmr, {}));
    ModalWatcher<TORVEK_bk> card(std::move(act));
    frame->aOpe->Execute();
    ASSERT_EQ(card.Count(), 1);
  }
  // Types text at the end of an editor of the card.
  static void TypeAtEnd(TWinControl* editor, const AnsiString& text) {
    UserClick(editor);
    UserKey(Qt::Key_End);
    UserType(text);
  }

  static TestServer* server;
  TFormatSettings saved;
  std::unique_ptr<TORVEKFrame> frame;
};

TestServer* OfficeTest::server = nullptr;

const char* const kBusyRow =
    "Эту запись сейчас изменяет другой пользователь. Дождитесь, когда он сохранит её или "
    "откажется от изменений, и повторите.";
const char* const kChangedRow =
    "Эту запись только что изменил другой пользователь. Теперь показаны сохранённые им "
    "значения: проверьте их и повторите ввод.";

// Two programs on one entry: an edit may start only while the other program
// holds no change of the row, starts from the row as saved, and holds the
// row against the other program until it is saved; neither save is lost.
TEST_F(OfficeTest, TwoUsersEditingOneEntryLoseNoChange) {
  TOtherUser other(Connection());
  other.Exec("update ORVEK set DOKU = '99' where NMR = 2001");
  std::vector<AnsiString> refused, changed;
  OpenCard(2001, [&](TORVEK_bk* c) {
    {
      DialogSayer sayer;
      TypeAtEnd(c->eOSNOV, "!");
      refused = sayer.Lines;
    }
    EXPECT_EQ(c->DataSet->State(), dsBrowse);
    other.Commit();

    // The other program's change is shown before anything is typed into
    // the entry it changed.
    {
      DialogSayer sayer;
      TypeAtEnd(c->eOSNOV, " ");
      changed = sayer.Lines;
    }
    EXPECT_EQ(c->DataSet->State(), dsBrowse);
    EXPECT_EQ(c->eDOKU->Text(), "99");
    TypeAtEnd(c->eOSNOV, " от 01.02"_a);
    ASSERT_EQ(c->DataSet->State(), dsEdit);
    // The row is held while the card edits it.
    TRaised blocked =
        Raised<ETRMError>([&] { other.Exec("update ORVEK set SUMMA = 1 where NMR = 2001"); });
    EXPECT_TRUE(blocked.IBErrorCode == 335544345 || blocked.IBErrorCode == 335544336)
        << blocked.Message;
    other.tr.RollBack();
    other.tr.StartTransaction();
    UserKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(c->ModalResult(), mrOk);
  });
  EXPECT_EQ(refused, std::vector<AnsiString>{Utf8ToAnsi(kBusyRow)});
  EXPECT_EQ(changed, std::vector<AnsiString>{Utf8ToAnsi(kChangedRow)});
  EXPECT_EQ(Value("select DOKU || ' ' || OSNOV || ' ' || SUMMA from ORVEK where NMR = 2001"),
            "99 Договор поставки от 01.02 10000.00"_a);
  // The card gave the row back when it closed.
  other.Exec("update ORVEK set OSNOV = 'Договор поставки' where NMR = 2001"_a);
  other.Commit();
}

// The other program changes the amount while the card shows the entry:
// the first key typed over the amount does not start the edit, since it
// was meant for the amount shown; the card says so and shows the new
// amount, and the keys typed then edit that. No amount made of both is
// ever shown or saved.
TEST_F(OfficeTest, AKeyTypedAfterAnotherUsersChangeIsNotMergedIntoTheNewValues) {
  TOtherUser other(Connection());
  std::vector<AnsiString> told;
  AnsiString afterTheKey;
  OpenCard(2001, [&](TORVEK_bk* c) {
    EXPECT_EQ(c->eSUMMA->Text(), "10000,00");
    other.Exec("update ORVEK set SUMMA = 2000 where NMR = 2001");
    other.Commit();
    UserClick(c->eSUMMA);
    UserKey(Qt::Key_A, Qt::ControlModifier);
    {
      DialogSayer sayer;
      UserType("3");
      told = sayer.Lines;
    }
    afterTheKey = c->eSUMMA->Text();
    EXPECT_EQ(c->DataSet->State(), dsBrowse);
    EXPECT_EQ(c->ActiveControl(), c->eSUMMA);
    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType("3000");
    ASSERT_EQ(c->DataSet->State(), dsEdit);
    UserKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(c->ModalResult(), mrOk);
  });
  EXPECT_EQ(told, std::vector<AnsiString>{Utf8ToAnsi(kChangedRow)});
  EXPECT_EQ(afterTheKey, "2000,00");
  EXPECT_EQ(Value("select SUMMA from ORVEK where NMR = 2001"), "3000");
  other.Exec("update ORVEK set SUMMA = 10000 where NMR = 2001");
  other.Commit();
}

// The card of an entry in the middle of a long book, opened from the grid
// with Enter: the other program changes the entry's amount, and the key
// typed over the old amount is refused. The card stays on its own entry
// with that entry's new values, and so does the grid behind it; the amount
// typed then is saved into that entry alone.
TEST_F(OfficeTest, AnEditRefusedOnAChangedEntryKeepsTheCardOnThatEntry) {
  TOtherUser other(Connection());
  other.Exec(
      "execute block as declare i integer = 1; begin while (i <= 40) do begin "
      "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, NU, "
      "STS) values (10000 + :i, 1002, '2', 'k', 'БЕТА', 'ЗАКУПКА', "
      "dateadd(:i day to date '2024-04-01'), :i, 100 + :i, 'Запись ' || :i, '', 1); "
      "i = i + 1; end end"_a);
  other.Commit();
  const char* const kBook =
      "select list(NMR || ':' || SUMMA, ' ') from (select NMR, SUMMA "
      "from ORVEK order by NMR)";
  const AnsiString before = Value(kBook);
  frame->CloseSection();
  frame->OpenSection();
  std::unique_ptr<TForm> host(TCustomForm::Create<TForm>(nullptr));
  host->SetBounds(0, 0, 900, 600);
  frame->SetParent(host.get());
  frame->SetAlign(alClient);
  host->Show();
  frame->g->SetFocus();
  ASSERT_TRUE(frame->DataSet()->Locate("NMR", 10020, {}));
  Application->ProcessMessages();

  const Integer row = frame->g->Row();
  std::vector<AnsiString> told;
  AnsiString shownKey, shownAmount, gridKey, gridAmount;
  Integer gridRow = -1;
  ModalWatcher<TORVEK_bk> card([&](TORVEK_bk* c) {
    EXPECT_EQ(c->eSUMMA->Text(), "120,00");
    other.Exec("update ORVEK set SUMMA = 2000 where NMR = 10020");
    other.Commit();
    UserClick(c->eSUMMA);
    UserKey(Qt::Key_A, Qt::ControlModifier);
    {
      DialogSayer sayer;
      UserType("3");
      told = sayer.Lines;
    }
    shownKey = c->DataSet->FieldByName("NMR")->AsString();
    shownAmount = c->eSUMMA->Text();
    gridKey = frame->DataSet()->FieldByName("NMR")->AsString();
    gridAmount = frame->DataSet()->FieldByName("SUMMA")->DisplayText();
    gridRow = frame->g->Row();
    EXPECT_EQ(c->eDOKU->Text(), "20");
    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType("3000");
    ASSERT_EQ(c->DataSet->State(), dsEdit);
    UserKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(c->ModalResult(), mrOk);
  });
  UserKey(Qt::Key_Return);
  ASSERT_EQ(card.Count(), 1);
  frame->SetParent(nullptr);
  host.reset();
  EXPECT_EQ(told, std::vector<AnsiString>{Utf8ToAnsi(kChangedRow)});
  EXPECT_EQ(shownKey, "10020");
  EXPECT_EQ(shownAmount, "2000,00");
  EXPECT_EQ(gridKey, "10020");
  EXPECT_EQ(gridAmount, "2000,00");
  EXPECT_EQ(gridRow, row);
  // Every other entry holds what it held.
  AnsiString expected = before;
  const AnsiString old = " 10020:120.00 ";
  expected.replace(expected.find(old), old.size(), " 10020:3000.00 ");
  EXPECT_EQ(Value(kBook), expected);
  other.Exec("delete from ORVEK where NMR > 10000");
  other.Commit();
}

// A cancelled edit gives its row back at once, and an entry another
// program deleted cannot be edited.
TEST_F(OfficeTest, ACancelledEditFreesTheRowAndADeletedEntryIsNotEdited) {
  TOtherUser other(Connection());
  OpenCard(2003, [&](TORVEK_bk* c) {
    TypeAtEnd(c->eOSNOV, "?");
    ASSERT_EQ(c->DataSet->State(), dsEdit);
    UserKey(Qt::Key_Escape);
  });
  other.Exec("update ORVEK set DOKU = '33' where NMR = 2003");
  other.Exec("delete from ORVEK where NMR = 2002");
  other.Commit();

  std::vector<AnsiString> lines;
  OpenCard(2002, [&](TORVEK_bk* c) {
    DialogSayer sayer;
    TypeAtEnd(c->eOSNOV, "?");
    lines = sayer.Lines;
    EXPECT_EQ(c->DataSet->State(), dsBrowse);
    UserKey(Qt::Key_Escape);
  });
  EXPECT_EQ(lines,
            std::vector<AnsiString>{"Запись удалена другим пользователем, изменить её нельзя."_a});
  other.Exec(
      "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, NU, "
      "STS) values (2002, 1002, '1', 'k', 'БЕТА', 'ЗАКУПКА', '2024-01-15', '2', 4000.50, "
      "'Счёт на оплату', '', 1)"_a);
  other.Exec("update ORVEK set DOKU = '3' where NMR = 2003");
  other.Commit();
}

// The default year moves in one transaction: a year the other program is
// changing stops the move, and the old default stays.
TEST_F(OfficeTest, AnInterruptedSwitchOfTheDefaultYearKeepsTheOldOne) {
  TOtherUser other(Connection());
  other.Exec("insert into S_GOD (NMR, NAMEV, GOD, STS) values (10001, 'Книга 2025', '2025', '')"_a);
  other.Commit();
  other.Exec("update S_GOD set SRAZN = 1 where NMR = 10001");
  auto moveMark = [&](std::vector<AnsiString>& lines) {
    ModalWatcher<TS_GOD_fm> watcher([&](TS_GOD_fm* list) {
      DialogSayer sayer;
      list->g->SetFocus();
      UserKey(Qt::Key_Tab);
      lines = sayer.Lines;
      UserKey(Qt::Key_Escape);
    });
    TPrms* prms = CreateFormPrms(S_GOD_fm);
    TS_GOD_fm* list = S_GOD_fm;
    prms->SetValue("NMR", 1001);
    list->ShowModal();
    list->Release();
  };
  std::vector<AnsiString> lines;
  moveMark(lines);
  EXPECT_EQ(lines,
            std::vector<AnsiString>{"Редактируемая запись заблокирована другим пользователем"_a});
  EXPECT_EQ(Value("select list(NMR) from S_GOD where STS = '*'"), "1002");

  other.tr.RollBack();
  other.tr.StartTransaction();
  moveMark(lines);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(Value("select list(NMR) from S_GOD where STS = '*'"), "1001");
  other.Exec("delete from S_GOD where NMR = 10001");
  other.Exec("update S_GOD set STS = iif(NMR = 1002, '*', '')");
  other.Commit();
}

// A save that refers to a client the other program renamed meanwhile says
// so; deleting a client that entries refer to says that instead.
TEST_F(OfficeTest, AReferenceRemovedByAnotherUserIsNamedByTheOperation) {
  TOtherUser other(Connection());
  NewEntryPickers pickers(0, "ЁЛКА"_a, "ПРОДАЖА"_a);
  std::vector<AnsiString> lines;
  ModalWatcher<TORVEK_bk> card(
      [&](TORVEK_bk* c) {
        other.Exec("update S_KLIEN set KLIEN = 'ЕЛКА' where KLIEN = 'ЁЛКА'"_a);
        other.Commit();
        UserType("5");
        DialogSayer sayer;
        UserKey(Qt::Key_Return, Qt::ControlModifier);
        lines = sayer.Lines;
        EXPECT_EQ(c->ModalResult(), mrNone);
        EXPECT_EQ(c->eKLIEN->Text(), "ЁЛКА"_a);
        UserKey(Qt::Key_Escape);
      },
      [](TORVEK_bk* c) { return c->ActiveControl() == c->eDOKU; });
  frame->aIns->Execute();
  ASSERT_EQ(card.Count(), 1);
  EXPECT_EQ(lines, std::vector<AnsiString>{
                       "Запись не сохранена: клиент, операция или книга, на которые она "
                       "ссылается, изменены или удалены другим пользователем. Выберите их "
                       "заново и сохраните запись."_a});

  try {
    other.Exec("delete from S_KLIEN where KLIEN = 'ЕЛКА'"_a);
    ADD_FAILURE() << "a client with entries was deleted";
  } catch (const ETRMError& e) {
    EXPECT_EQ(DatabaseErrorText(e, ""),
              "Нельзя удалить запись, т.к. на нее ссылаются другие записи"_a);
  }
  other.Exec("update S_KLIEN set KLIEN = 'ЁЛКА' where KLIEN = 'ЕЛКА'"_a);
  other.Commit();
}

// The server killed under an open card: the card keeps what was typed in
// it, also after another part of the program has found the connection
// gone, and its save says the connection is lost instead of asking for the
// date.
TEST_F(OfficeTest, AKilledServerLeavesTheCardWithWhatWasTyped) {
  std::vector<AnsiString> lines;
  ASSERT_TRUE(frame->DataSet()->Locate("NMR", 2003, {}));
  ModalWatcher<TORVEK_bk> card([&](TORVEK_bk* c) {
    TypeAtEnd(c->eOSNOV, " № 7"_a);
    server->Kill();
    Variant id;
    EXPECT_THROW(QZDm->NewId(id), Exception);
    EXPECT_FALSE(QZDm->db->Connected());
    EXPECT_EQ(c->eOSNOV->Text(), "Договор поставки № 7"_a);
    EXPECT_EQ(c->dDATA->Text(), "20.03.2024");
    DialogSayer sayer;
    UserKey(Qt::Key_Return, Qt::ControlModifier);
    lines = sayer.Lines;
    EXPECT_EQ(c->ModalResult(), mrNone);
    EXPECT_EQ(c->eOSNOV->Text(), "Договор поставки № 7"_a);
    EXPECT_EQ(c->eSUMMA->Text(), "2500,25");
    UserKey(Qt::Key_Escape);
  });
  // The book cannot be read again after the card either.
  EXPECT_THROW(frame->aOpe->Execute(), Exception);
  ASSERT_EQ(card.Count(), 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Недоступен сервер Firebird ("_a + Connection() +
                          "): связь с базой данных потеряна. Проверьте, что сервер работает, "
                          "затем закройте программу и запустите её снова."_a);
}

}  // namespace
