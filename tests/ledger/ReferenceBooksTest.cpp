// The reference books as a bookkeeper uses them: picking a client for an
// income entry, keeping the clients list (status, new entries, a duplicate
// code, a code the book still uses), and the bases picker that returns the
// full text.
#include "ledger/ReferenceBooks.h"

#include "platform/runtime/CodePages.h"
#include "tests/app/UserInput.h"
#include "tests/ledger/LedgerFixture.h"

namespace {

class ReferenceBooksTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    Execute("delete from S_KLIEN where NMR >= 10000");
  }

  // Shows the list of TList with the items given; act runs on the shown
  // list; the value of item afterwards.
  template <class TList>
  Variant RunList(TList*& reference, const std::vector<std::pair<AnsiString, Variant>>& items,
                  const AnsiString& item, std::function<void(TList*)> act) {
    ModalWatcher<TList> watcher(std::move(act));
    return PickFromList(reference, items, item);
  }
};

TEST_F(ReferenceBooksTest, PickerOffersTheEntriesOfTheKindAndReturnsTheChosenOne) {
  std::vector<AnsiString> offered;
  const Variant picked = RunList<TS_KLIEN_fm>(
      S_KLIEN_fm, {{"STS_", "+"}, {"KLIEN", "ёлка"_a}}, "KLIEN", [&](TS_KLIEN_fm* list) {
        TDataSet* d = list->DataSet();
        // Positioned on the given client, whatever its case.
        EXPECT_EQ(d->FieldByName("KLIEN")->AsString(), "ЁЛКА"_a);
        for (d->First(); !d->Eof(); d->Next())
          offered.push_back(d->FieldByName("KLIEN")->AsString());
        d->First();
        EXPECT_FALSE(list->aTab->Enabled());
        list->aTab->Execute();
        list->aEnt->Execute();
      });
  EXPECT_EQ(offered, (std::vector<AnsiString>{"АЛЬФА"_a, "ЁЛКА"_a}));
  EXPECT_EQ(VarToStr(picked), "АЛЬФА"_a);
  EXPECT_EQ(Value("select STS from S_KLIEN where NMR = 1101"), "+");
  EXPECT_FALSE(Dm->qS_KLIEN->Active());

  const Variant none = RunList<TS_KLIEN_fm>(S_KLIEN_fm, {{"KLIEN", "БЕТА"_a}}, "KLIEN",
                                            [](TS_KLIEN_fm* list) { list->aEscExecute(nullptr); });
  EXPECT_TRUE(VarIsNull(none));
}

TEST_F(ReferenceBooksTest, MaintenanceListCyclesTheStatusAndCannotChoose) {
  RunList<TS_OPERA_fm>(S_OPERA_fm, {{"_spr", "true"}}, "OPERA", [](TS_OPERA_fm* list) {
    // The narrow list shows its tool bar's pictures.
    ExpectButtonsShowPictures(list->tb1);
    EXPECT_FALSE(list->aEnt->Enabled());
    EXPECT_FALSE(list->lEnt->Enabled());
    ASSERT_TRUE(list->DataSet()->Locate("OPERA", "АРЕНДА"_a, {}));
    const char* const cycle[] = {"#", "", "+", "-"};
    for (const char* expected : cycle) {
      list->aTab->Execute();
      EXPECT_EQ(list->DataSet()->FieldByName("STS")->AsString(), expected);
    }
    list->aEscExecute(nullptr);
  });
  EXPECT_EQ(Value("select STS from S_OPERA where NMR = 1203"), "-");
}

TEST_F(ReferenceBooksTest, DeletingAClientTheBookUsesSaysForbidden) {
  Execute("insert into S_KLIEN (NMR, KLIEN, NAMEP, STS) values (10500, 'ДЕЛЬТА', '', '')"_a);
  DialogSayer sayer;
  RunList<TS_KLIEN_fm>(S_KLIEN_fm, {{"_spr", "true"}}, "KLIEN", [&](TS_KLIEN_fm* list) {
    ASSERT_TRUE(list->DataSet()->Locate("KLIEN", "АЛЬФА"_a, {}));
    list->aDel->Execute();
    ASSERT_TRUE(list->DataSet()->Locate("KLIEN", "ДЕЛЬТА"_a, {}));
    list->aDel->Execute();
    list->aEscExecute(nullptr);
  });
  EXPECT_EQ(sayer.Lines, (std::vector<AnsiString>{"Удалить"_a, "Запрет"_a, "Удалить"_a}));
  EXPECT_EQ(Count("S_KLIEN", "KLIEN = 'АЛЬФА'"_a), 1);
  EXPECT_EQ(Count("S_KLIEN", "KLIEN = 'ДЕЛЬТА'"_a), 0);
}

TEST_F(ReferenceBooksTest, NewClientTakesItsCodeAsNameAndADuplicateCodeSaysRepeat) {
  DialogSayer sayer;
  auto typeCode = [&](const AnsiString& code, bool expectSaved) {
    ModalWatcher<TS_KLIEN_bk> card([&](TS_KLIEN_bk* c) {
      EXPECT_EQ(c->Caption(), " Карточка клиента"_a);
      EXPECT_EQ(c->lSTS->Caption(), "доход/расход"_a);
      c->eShort->SetText(code);
      c->eShortExit(nullptr);
      c->aSave->Execute();
      EXPECT_EQ(c->ModalResult(), expectSaved ? mrOk : mrNone);
      if (!expectSaved)
        c->aCancel->Execute();
    });
    RunList<TS_KLIEN_fm>(S_KLIEN_fm, {{"_spr", "true"}}, "KLIEN", [](TS_KLIEN_fm* list) {
      list->aIns->Execute();
      EXPECT_TRUE(list->aIns->Enabled());
      list->aEscExecute(nullptr);
    });
  };

  typeCode("ГАММА"_a, true);
  EXPECT_EQ(Count("S_KLIEN", "KLIEN = 'ГАММА' and NAMEP = 'ГАММА'"_a), 1);
  EXPECT_TRUE(sayer.Lines.empty());

  typeCode("АЛЬФА"_a, false);
  EXPECT_EQ(sayer.Lines, std::vector<AnsiString>{"Повтор"_a});
  EXPECT_EQ(Count("S_KLIEN", "KLIEN = 'АЛЬФА'"_a), 1);
  EXPECT_EQ(Count("S_KLIEN", "NMR >= 10000"), 1);
}

// Typed as the user does: the short name, then Tab or Enter to the name,
// then Ctrl+Enter to save. The short name stays and fills the empty name.
TEST_F(ReferenceBooksTest, TypedShortNameStaysWhenItFillsTheName) {
  struct TCase {
    int LeaveKey;
    const char* Typed;  // UTF-8
  };
  for (const TCase& c : {TCase{Qt::Key_Tab, "ИП Иванов"}, TCase{Qt::Key_Return, "ИП Петров"}}) {
    if (HasFailure())
      break;  // the rounds after a failure meet only cancelled forms
    const AnsiString typed = Utf8ToAnsi(c.Typed);
    DialogSayer sayer;
    ModalWatcher<TS_KLIEN_bk> card([&](TS_KLIEN_bk* form) {
      UserType(typed);
      UserKey(c.LeaveKey);
      EXPECT_EQ(form->eShort->Text(), typed);
      EXPECT_EQ(form->eNAMEP->Text(), typed);
      EXPECT_EQ(form->ActiveControl(), form->eNAMEP);
      UserKey(Qt::Key_Return, Qt::ControlModifier);
      EXPECT_EQ(form->ModalResult(), mrOk);
      if (form->ModalResult() != mrOk)
        form->aCancel->Execute();
    });
    RunList<TS_KLIEN_fm>(S_KLIEN_fm, {{"_spr", "true"}}, "KLIEN", [](TS_KLIEN_fm* list) {
      UserKey(Qt::Key_Insert);
      list->aEscExecute(nullptr);
    });
    EXPECT_EQ(Count("S_KLIEN", "KLIEN = '"_a + typed + "' and NAMEP = '" + typed + "'"), 1)
        << c.Typed;
    EXPECT_TRUE(sayer.Lines.empty());
  }
}

// Saving a new card with the short name left empty: the server refuses the
// row; the user reads which field to fill in, in Russian, and the card stays
// open.
TEST_F(ReferenceBooksTest, EmptyRequiredFieldIsNamedInRussian) {
  DialogSayer sayer;
  TModalResult result = mrNone;
  AnsiString shortCaption;
  ModalWatcher<TS_KLIEN_bk> card([&](TS_KLIEN_bk* form) {
    shortCaption = Trim(form->eShort->Caption()->Caption());
    UserKey(Qt::Key_Return, Qt::ControlModifier);
    result = form->ModalResult();
    form->aCancel->Execute();
  });
  RunList<TS_KLIEN_fm>(S_KLIEN_fm, {{"_spr", "true"}}, "KLIEN", [](TS_KLIEN_fm* list) {
    UserKey(Qt::Key_Insert);
    list->aEscExecute(nullptr);
  });
  EXPECT_EQ(result, mrNone);
  ASSERT_EQ(sayer.Lines.size(), 1u);
  EXPECT_EQ(sayer.Lines[0], "Не заполнено поле \""_a + shortCaption + "\"");
  EXPECT_EQ(Count("S_KLIEN", "NMR >= 10000"), 0);
}

TEST_F(ReferenceBooksTest, BasesPickerReturnsTheFullTextAndFindsItTrimmed) {
  const Variant picked = RunList<TS_OSNOV_fm>(
      S_OSNOV_fm, {{"NAMEP", "  счёт на оплату "_a}}, "NAMEP", [](TS_OSNOV_fm* list) {
        EXPECT_EQ(list->DataSet()->FieldByName("OSNOV")->AsString(), "СЧЕТ"_a);
        list->aEnt->Execute();
      });
  EXPECT_EQ(VarToStr(picked), "Счёт на оплату"_a);
}

}  // namespace

namespace {

// A 68-character full name typed into the card of a new entry of TList:
// the name editor is three lines high and breaks the name into lines at
// its blanks, the start of the name staying in view.
template <class TList, class TCard>
void LongNameWraps(TList*& list) {
  const AnsiString name =
      "Общество с ограниченной ответственностью \"Торговый дом Восток-Запад\""_a;
  ModalWatcher<TCard> card([&](TCard* c) {
    UserType("ДОМ"_a);
    UserKey(Qt::Key_Tab);
    ASSERT_EQ(c->ActiveControl(), c->eNAMEP);
    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType(name);
    EXPECT_EQ(c->eNAMEP->Text(), name);
    EXPECT_EQ(c->eNAMEP->Height(), 52);
    EXPECT_GE(c->eNAMEP->LineCount(), 2);
    EXPECT_GE(c->eNAMEP->CaretPos().Y, 1) << "the name ran on in one line";
    UserKey(Qt::Key_Escape);
  });
  ModalWatcher<TList> shown([](TList*) {
    UserKey(Qt::Key_Insert);
    UserKey(Qt::Key_Escape);
  });
  PickFromList(list, {{"_spr", "true"}}, "NAMEP");
  EXPECT_EQ(card.Count(), 1);
}

}  // namespace

TEST_F(ReferenceBooksTest, ALongFullNameWrapsInEveryCard) {
  {
    SCOPED_TRACE("clients");
    LongNameWraps<TS_KLIEN_fm, TS_KLIEN_bk>(S_KLIEN_fm);
  }
  {
    SCOPED_TRACE("operations");
    LongNameWraps<TS_OPERA_fm, TS_OPERA_bk>(S_OPERA_fm);
  }
  {
    SCOPED_TRACE("bases");
    LongNameWraps<TS_OSNOV_fm, TS_OSNOV_bk>(S_OSNOV_fm);
  }
}
