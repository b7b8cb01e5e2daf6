// The organisation's cards from the main menu by keys. The organisation:
// the kind chosen by its first letter hides or shows the registration code,
// the numbers typed into their masks, Ctrl+Enter saves, a second opening
// shows what was saved. The page numbering: Space on "Нумеровать" turns
// "с титульного листа" off and unticks it, Space again gives it back
// unticked. The caption's switch clicked with the mouse turns the name off
// and on again, the focus then in the name, and the card still saves.
#include "app/QZCaption.h"
#include "ledger/PreviewNastr.h"
#include "ledger/S_OFFIC_bk.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/ledger/MainWindowFixture.h"

namespace {

class OrganisationUseTest : public MainWindowTest {};

constexpr Integer kOrganisationItem = 64;
constexpr Integer kPageNumberingItem = 55;

}  // namespace

TEST_F(OrganisationUseTest, SoleTraderTypedThenAnOrganisationAgain) {
  {
    ModalWatcher<TS_OFFIC_bk> card([](TS_OFFIC_bk* c) {
      ASSERT_TRUE(c->cLICO->Focused());
      UserType("И"_a);
      EXPECT_EQ(VarToStr(c->cLICO->Value()), "ip");
      EXPECT_FALSE(c->eKPP->Visible());
      EXPECT_EQ(c->eINN->Caption()->Caption(), "ИНН"_a);
      TabTo(c->eNAMEP);
      UserKey(Qt::Key_A, Qt::ControlModifier);
      UserType("ИП Петров П.П."_a);
      TabTo(c->eINN);
      UserKey(Qt::Key_Home);
      UserType("77x0123456789");
      EXPECT_EQ(c->eINN->Text(), "770123456789");
      UserKey(Qt::Key_Return, Qt::ControlModifier);
    });
    ChooseByKeys(kOrganisationItem);
    ASSERT_EQ(card.Count(), 1);
  }
  EXPECT_EQ(Count("S_OFFIC",
                  "LICO = 'ip' and INN = '770123456789' and "
                  "KPP = '' and NAMEP = 'ИП Петров П.П.'"_a),
            1);

  ModalWatcher<TS_OFFIC_bk> again([](TS_OFFIC_bk* c) {
    EXPECT_EQ(c->eNAMEP->Text(), "ИП Петров П.П."_a);
    EXPECT_FALSE(c->eKPP->Visible());
    UserType("Ю"_a);
    EXPECT_EQ(VarToStr(c->cLICO->Value()), "ul");
    EXPECT_TRUE(c->eKPP->Visible());
    EXPECT_EQ(c->eINN->Caption()->Caption(), "ИНН/КПП"_a);
    TabTo(c->eKPP);
    UserType("770101001");
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  ChooseByKeys(kOrganisationItem);
  ASSERT_EQ(again.Count(), 1);
  EXPECT_EQ(Count("S_OFFIC", "LICO = 'ul' and KPP = '770101001'"), 1);
}

TEST_F(OrganisationUseTest, PageNumberingTurnedOffAndOnBySpace) {
  ModalWatcher<TPreviewNastr> card([](TPreviewNastr* c) {
    ASSERT_TRUE(c->cSTR->Focused());
    ASSERT_TRUE(c->cSTR->Checked() && c->cTIT->Checked());
    UserKey(Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_FALSE(c->cSTR->Checked());
    EXPECT_FALSE(c->cTIT->Enabled());
    EXPECT_FALSE(c->cTIT->Checked());
    UserKey(Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_TRUE(c->cSTR->Checked());
    EXPECT_TRUE(c->cTIT->Enabled());
    EXPECT_FALSE(c->cTIT->Checked());
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  ChooseByKeys(kPageNumberingItem);
  ASSERT_EQ(card.Count(), 1);
  EXPECT_EQ(Count("S_OFFIC", "L_STR = '+' and L_TIT = '-'"), 1);
}

TEST_F(OrganisationUseTest, CaptionSwitchClickedOffAndOnThenTheCardSaves) {
  ModalWatcher<TS_OFFIC_bk> card([](TS_OFFIC_bk* c) {
    TQZCaption* caption = c->eNAMEP->Caption();
    TQZCheckCtrls* switchBox = caption->CheckBox();
    ASSERT_TRUE(switchBox->Visible() && switchBox->Enabled());
    ASSERT_TRUE(c->cLICO->Focused());

    UserClick(switchBox);
    EXPECT_FALSE(caption->Checked()) << "a click on the switch did not untick it";
    EXPECT_FALSE(c->eNAMEP->Enabled()) << "the unticked switch left its editor on";
    EXPECT_FALSE(caption->Enabled()) << "the unticked switch left its caption black";
    EXPECT_EQ(switchBox->Hint(), "Включить"_a);
    EXPECT_FALSE(c->eNAMEP->Focused());
    EXPECT_FALSE(switchBox->Focused()) << "the switch, no tab stop, took the focus";

    UserClick(switchBox);
    EXPECT_TRUE(caption->Checked()) << "a second click did not tick the switch";
    EXPECT_TRUE(c->eNAMEP->Enabled());
    EXPECT_TRUE(caption->Enabled());
    EXPECT_EQ(switchBox->Hint(), "Отключить"_a);
    EXPECT_TRUE(c->eNAMEP->Focused()) << "ticking the switch did not move the focus in";

    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType("ООО \"Ромашка\""_a);
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  ChooseByKeys(kOrganisationItem);
  ASSERT_EQ(card.Count(), 1);
  EXPECT_EQ(Count("S_OFFIC", "NAMEP = 'ООО \"Ромашка\"'"_a), 1);
}
