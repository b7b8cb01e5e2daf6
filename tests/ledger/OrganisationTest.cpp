// The organisation card and the page-numbering settings over the ledger's
// one organisation row: the taxpayer's kind decides the number's caption
// and whether a registration reason code is kept; the title page can
// count only while pages are numbered. The card is shown modally, as the
// program shows it, and its list takes the mouse.
#include "db/dataset/pTRMDataSet.h"
#include "ledger/PreviewNastr.h"
#include "ledger/S_OFFIC_bk.h"
#include "tests/app/UserInput.h"
#include "tests/ledger/LedgerFixture.h"

namespace {

class OrganisationTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    Execute(
        "update S_OFFIC set LICO = 'ul', NAMEP = 'ООО \"Ромашка\"', INN = '7701234567', "
        "KPP = '770101001', L_STR = '+', L_TIT = '+'"_a);
    Dm->qS_OFFIC->Close();
    Dm->qS_OFFIC->Open();
  }
  void TearDown() override {
    Dm->qS_OFFIC->Close();
    LedgerTest::TearDown();
  }
  template <class TCard>
  static void Show(TCard*& reference) {
    ShowFormNearControl(reference, TPlacement::Centre, nullptr, nullptr);
  }
};

TEST_F(OrganisationTest, SoleTraderHasNoRegistrationCode) {
  ModalWatcher<TS_OFFIC_bk> card([](TS_OFFIC_bk* c) {
    EXPECT_EQ(c->Caption(), "  Огранизация"_a);
    EXPECT_EQ(c->eINN->Caption()->Caption(), "ИНН/КПП"_a);
    EXPECT_TRUE(c->eKPP->Visible());
    EXPECT_EQ(c->eINN->EditMask(), AnsiString(12, '9'));
    EXPECT_EQ(c->eKPP->EditMask(), AnsiString(9, '9'));
    EXPECT_EQ(c->eOKPO->EditMask(), AnsiString(11, '9'));

    // The kind is picked from the list with the mouse, over the modal card.
    PickWithTheMouse(c->cLICO, 1);
    EXPECT_EQ(VarToStr(c->cLICO->Value()), "ip");
    EXPECT_EQ(c->eINN->Caption()->Caption(), "ИНН"_a);
    EXPECT_TRUE(c->eINN->Caption()->Visible());
    EXPECT_FALSE(c->eKPP->Visible());
    c->eINN->SetText("770123456789");
    c->aSave->Execute();
    EXPECT_EQ(c->ModalResult(), mrOk);
  });
  Show(S_OFFIC_bk);
  EXPECT_EQ(card.Count(), 1);
  // The dataset stores an emptied text as Null.
  EXPECT_EQ(Count("S_OFFIC", "LICO = 'ip' and INN = '770123456789' and coalesce(KPP, '') = ''"), 1);
  EXPECT_EQ(Dm->qS_OFFIC->State(), dsBrowse);
}

TEST_F(OrganisationTest, AnOrganisationOrNoKindKeepsTheCode) {
  ModalWatcher<TS_OFFIC_bk> card([](TS_OFFIC_bk* c) {
    c->cLICO->SetValue("ip");
    c->cLICO->SetValue("");
    EXPECT_EQ(c->eINN->Caption()->Caption(), "ИНН/КПП"_a);
    EXPECT_TRUE(c->eKPP->Visible());
    c->eKPP->SetText("770102002");
    c->aSave->Execute();
  });
  Show(S_OFFIC_bk);
  EXPECT_EQ(
      Count("S_OFFIC", "coalesce(LICO, '') = '' and KPP = '770102002' and INN = '7701234567'"), 1);
}

TEST_F(OrganisationTest, TitlePageCountsOnlyWhilePagesAreNumbered) {
  {
    ModalWatcher<TPreviewNastr> settings([](TPreviewNastr* c) {
      EXPECT_EQ(c->Caption(), " Нумерация страниц"_a);
      EXPECT_EQ(c->cSTR->State(), cbChecked);
      EXPECT_EQ(c->cTIT->State(), cbChecked);
      EXPECT_TRUE(c->cTIT->Enabled());
      // Unticking the numbering greys and unticks the title page.
      c->cSTR->Toggle();
      EXPECT_FALSE(c->cTIT->Enabled());
      EXPECT_EQ(c->cTIT->State(), cbUnchecked);
      // Ticking it again lets the title page be ticked, but does not tick it.
      c->cSTR->Toggle();
      EXPECT_TRUE(c->cTIT->Enabled());
      EXPECT_EQ(c->cTIT->State(), cbUnchecked);
      c->aSave->Execute();
    });
    Show(PreviewNastr);
    EXPECT_EQ(settings.Count(), 1);
    EXPECT_EQ(Value("select L_STR || L_TIT from S_OFFIC"), "+-");
  }

  // Esc keeps the row as it was: restoring the unticked numbering does not
  // start a new edit of the row.
  Execute("update S_OFFIC set L_STR = '-', L_TIT = '-'");
  Dm->qS_OFFIC->Close();
  Dm->qS_OFFIC->Open();
  ModalWatcher<TPreviewNastr> cancel([](TPreviewNastr* c) {
    EXPECT_FALSE(c->cTIT->Enabled()) << "the title page box is open while pages are not numbered";
    c->cSTR->Toggle();
    c->aCancel->Execute();
  });
  Show(PreviewNastr);
  EXPECT_EQ(cancel.Count(), 1);
  EXPECT_EQ(Dm->qS_OFFIC->State(), dsBrowse);
  EXPECT_EQ(Value("select L_STR || L_TIT from S_OFFIC"), "--");
}

// A click on the greyed title-page box (pages not numbered) ticks nothing,
// and "Сохранить" keeps the title page out of the count.
TEST_F(OrganisationTest, AClickOnTheGreyedTitlePageBoxTicksNothing) {
  Execute("update S_OFFIC set L_STR = '-', L_TIT = '-'");
  Dm->qS_OFFIC->Close();
  Dm->qS_OFFIC->Open();
  ModalWatcher<TPreviewNastr> settings([](TPreviewNastr* c) {
    ASSERT_FALSE(c->cTIT->Enabled());
    UserClick(c->cTIT, 6);
    EXPECT_EQ(c->cTIT->State(), cbUnchecked) << "the greyed box took the click";
    UserClick(c->bSave);
  });
  Show(PreviewNastr);
  EXPECT_EQ(settings.Count(), 1);
  EXPECT_EQ(Value("select L_STR || L_TIT from S_OFFIC"), "--");
}

}  // namespace
