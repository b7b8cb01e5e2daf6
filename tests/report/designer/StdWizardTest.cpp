// The standard report wizard driven as a bookkeeper would: the ledger's book
// (Cyrillic data) chosen in the first step, fields picked and grouped, and
// the report it builds run by the engine over the ledger database.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ComboBoxes.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxStdWizard.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDBSet.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxUtils.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/WindowSystemEvents.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/report/designer/ModalDesigner.h"
#include "tests/support/LedgerDatabase.h"

namespace {

using Strings = std::vector<std::string>;

// A database dataset whose fields have chosen display widths.
class TSizedFields : public TktxCustomDBDataSet {
 public:
  TSizedFields(TComponent* owner, const AnsiString& userName,
               std::vector<std::pair<AnsiString, Integer>> fields)
      : TktxCustomDBDataSet(owner), FFields(std::move(fields)) {
    SetUserName(userName);
  }
  void GetFieldList(TStrings* list) override {
    list->Clear();
    for (const auto& field : FFields)
      list->Add(field.first);
  }
  Integer GetDisplayWidth(const AnsiString& name) override {
    for (const auto& field : FFields)
      if (field.first == name)
        return field.second;
    return 10;
  }

 private:
  std::vector<std::pair<AnsiString, Integer>> FFields;
};

// What the wizard is told in its steps.
struct TChoices {
  AnsiString DataSet;
  bool Fit = true;
  bool Landscape = false;
  bool Columnar = false;
};

// Widths of the objects in a band, left to right as created.
std::vector<Extended> Widths(const std::vector<TktxCustomMemoView*>& memos) {
  std::vector<Extended> result;
  for (TktxCustomMemoView* memo : memos)
    result.push_back(memo->Width());
  return result;
}

Extended Sum(const std::vector<Extended>& values) {
  Extended sum = 0;
  for (Extended v : values)
    sum += v;
  return sum;
}

class StdWizardTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ledger = new LedgerDatabase; }
  static void TearDownTestSuite() {
    delete ledger;
    ledger = nullptr;
  }

  void SetUp() override {
    ledger->Connect();
    Query = std::make_unique<TpTRMDataSet>();
    Query->SetDatabase(ledger->Database());
    Query->SetTransaction(ledger->WriteTransaction());
    Query->SelectSQL()->SetText(
        "select KV, KLIEN, SUMMA, OSNOV from ORVEK where GOD_NMR = 1002 order by KV, NMR");
    // The host's data module owns the links, so emptying the report keeps them.
    Book = new TktxDBDataset(&Module);
    Book->SetName("ktxBook");
    Book->SetUserName("Книга"_a);
    Book->SetDataSet(Query.get());
    auto* user = new TktxUserDataSet(&Module);
    user->SetName("ktxUser");
    user->SetUserName("Ручной"_a);
    Report.IniFile = SettingsDir.path().toStdString() + "/orvek.ini";
    Report.EngineOptions()->NewSilentMode = simSilent;
    Report.ShowProgress = false;
    Designer.reset(TCustomForm::Create<TktxDesignerForm>(nullptr, &Report, false));
    Designer->Show();
  }

  void TearDown() override {
    Designer.reset();
    Query.reset();
    ledger->RollBackWrites();
    ledger->Disconnect();
  }

  // Runs the wizard; act drives its form once it is shown.
  bool RunWizard(TktxCustomWizard& wizard, std::function<void(TktxStdWizardForm&)> act) {
    QTimer::singleShot(0, [act] {
      for (Integer i = 0; i < Screen->FormCount(); ++i)
        if (auto* form = dynamic_cast<TktxStdWizardForm*>(Screen->Forms(i))) {
          act(*form);
          return;
        }
      ADD_FAILURE() << "no wizard form";
    });
    return wizard.Execute();
  }

  // Picks the entries as the user does: a click on the first, Ctrl+clicks
  // on the others.
  static void Select(TListBox* list, std::initializer_list<Integer> indexes) {
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    for (Integer i : indexes) {
      const TRect item = list->ItemRect(i);
      HWND handle = list->Handle();
      SystemClick(handle,
                  handle->ClientRectInWidget().topLeft() + QPoint(item.Left + 5, item.Top + 3),
                  Qt::LeftButton, modifiers);
      Application->ProcessMessages();
      modifiers = Qt::ControlModifier;
    }
    for (Integer i : indexes)
      ASSERT_TRUE(list->Selected(i)) << "entry " << i << " was not picked";
  }

  // The dataset chosen in the first step's drop-down list with the keys.
  static void ChooseDataSet(TktxStdWizardForm& f, const AnsiString& name) {
    const Integer index = f.DatasetsCB->Items()->IndexOf(name);
    ASSERT_GE(index, 0) << AnsiToUtf8(name);
    UserClick(f.DatasetsCB);
    ASSERT_TRUE(f.DatasetsCB->DroppedDown());
    UserKey(Qt::Key_Home);
    for (Integer i = 0; i < index; ++i)
      UserKey(Qt::Key_Down);
    UserKey(Qt::Key_Return);
    ASSERT_FALSE(f.DatasetsCB->DroppedDown());
    ASSERT_EQ(f.DatasetsCB->ItemIndex(), index);
    ASSERT_EQ(f.Pages->ActivePageIndex(), 0) << "Enter in the list moved the wizard on";
  }

  // A check box or radio button put into the state with a click.
  static void SetByClick(TButtonControl* box, bool checked) {
    if (box->Checked() != checked)
      UserClick(box);
    ASSERT_EQ(box->Checked(), checked);
  }

  static Strings Items(TListBox* list) {
    Strings result;
    for (Integer i = 0; i < list->Items()->Count(); ++i)
      result.push_back(AnsiToUtf8(list->Items()->Strings(i)));
    return result;
  }

  TktxReportPage* Page1() const { return dynamic_cast<TktxReportPage*>(Report.Pages(1)); }

  template <class B>
  std::vector<B*> Bands() const {
    std::vector<B*> result;
    for (TktxComponent* obj : Page1()->Objects())
      if (auto* band = dynamic_cast<B*>(obj))
        result.push_back(band);
    return result;
  }

  static std::vector<TktxCustomMemoView*> Memos(TktxComponent* band) {
    std::vector<TktxCustomMemoView*> result;
    for (TktxComponent* obj : band->Objects())
      if (auto* memo = dynamic_cast<TktxCustomMemoView*>(obj))
        result.push_back(memo);
    return result;
  }

  // The texts of every prepared page, in output order.
  Strings PreparedTexts() const {
    Strings texts;
    TktxCustomPreviewPages* pages = Report.PreviewPages();
    for (Integer i = 0; i < pages->GetCount(); ++i)
      for (TktxComponent* obj : pages->GetPage(i)->AllObjects())
        if (auto* memo = dynamic_cast<TktxCustomMemoView*>(obj))
          texts.push_back(AnsiToUtf8(TrimRight(WideToAnsi(memo->Text()))));
    return texts;
  }

  // Runs the wizard over all fields of the dataset with those choices.
  void Build(TktxCustomWizard& wizard, const TChoices& c) {
    ASSERT_TRUE(RunWizard(wizard, [&](TktxStdWizardForm& f) {
      ChooseDataSet(f, c.DataSet);
      UserClick(f.NextB);
      UserClick(f.AddAllFieldsB);
      // On to the layout step.
      for (Integer i = 0; i < 4 && f.Pages->ActivePage() != f.LayoutTab; ++i)
        UserClick(f.NextB);
      ASSERT_EQ(f.LayoutTab, f.Pages->ActivePage());
      SetByClick(f.FitWidthCB, c.Fit);
      SetByClick(c.Landscape ? f.LandscapeRB : f.PortraitRB, true);
      SetByClick(c.Columnar ? f.ColumnarRB : f.TabularRB, true);
      UserClick(f.FinishB);
    }));
  }

  std::vector<Extended> ColumnWidths(TktxCustomWizard& wizard, const TChoices& c) {
    Build(wizard, c);
    return Widths(Memos(Bands<TktxMasterData>().at(0)));
  }

  // The printable width of Page1 in report units.
  Extended PageWidth() const {
    TktxReportPage* page = Page1();
    return (page->PaperWidth - page->LeftMargin - page->RightMargin) * 96 / 25.4;
  }

  static LedgerDatabase* ledger;
  QTemporaryDir SettingsDir;
  TComponent Module{nullptr};
  std::unique_ptr<TpTRMDataSet> Query;
  TktxDBDataset* Book = nullptr;
  TktxReport Report{nullptr};
  std::unique_ptr<TktxDesignerForm> Designer;
};

LedgerDatabase* StdWizardTest::ledger = nullptr;

TEST_F(StdWizardTest, TheFourWizardsAreRegisteredWithTheirImages) {
  TktxWizardCollection* registry = ktxGetWizardRegistry();
  std::vector<std::pair<std::string, Integer>> entries;
  for (Integer i = 0; i < registry->Count(); ++i)
    entries.emplace_back(registry->GetItems(i)->ClassRef->Name,
                         registry->GetItems(i)->ButtonImageIndex);
  const std::vector<std::pair<std::string, Integer>> expected = {{"TktxStdWizard", 1},
                                                                 {"TktxStdEmptyWizard", 0},
                                                                 {"TktxDotMatrixWizard", 1},
                                                                 {"TktxDMPEmptyWizard", 0}};
  EXPECT_EQ(expected, entries);
  // Made from the registry's class, each tells its own description.
  const std::pair<TClass, const char*> descriptions[] = {
      {TktxStdWizard::StaticClass(), "Мастер стандартного отчета"},
      {TktxStdEmptyWizard::StaticClass(), "Пустой стандартный отчет"},
      {TktxDotMatrixWizard::StaticClass(), "Мастер матричного отчета"},
      {TktxDMPEmptyWizard::StaticClass(), "Пустой матричный отчет"}};
  for (const auto& [cls, text] : descriptions) {
    std::unique_ptr<TktxCustomWizard> made = ktxCreateWizard(cls, Designer.get());
    ASSERT_TRUE(made);
    EXPECT_EQ(Utf8ToAnsi(text), made->GetDescription());
    EXPECT_EQ(&Report, made->Report);
  }
}

TEST_F(StdWizardTest, EmptyWizardsLeaveADataPageAndOneBlankPageOfTheirKind) {
  Designer->NewReportCmdExecute(nullptr);
  Report.FileName = "/tmp/книга.kt3"_a;
  TktxDMPEmptyWizard dmp(Designer.get());
  EXPECT_TRUE(dmp.Execute());
  ASSERT_EQ(2, Report.PagesCount());
  EXPECT_TRUE(dynamic_cast<TktxDataPage*>(Report.Pages(0)));
  EXPECT_EQ("Page1", dynamic_cast<TktxDMPPage*>(Report.Pages(1))->Name());
  EXPECT_TRUE(Report.Pages(1)->Objects().empty());
  EXPECT_TRUE(Report.DotMatrixReport);
  EXPECT_TRUE(Report.FileName.empty());
  // The designer shows the new page.
  EXPECT_EQ(Report.Pages(1), Designer->Page);

  TktxStdEmptyWizard std(Designer.get());
  EXPECT_TRUE(std.Execute());
  EXPECT_FALSE(Report.DotMatrixReport);
  EXPECT_FALSE(dynamic_cast<TktxDMPPage*>(Report.Pages(1)));
}

// Next and Back clicked as the user clicks them walk the five steps; the
// window's close button ends the wizard without a report, the designer
// keeping the emptied one.
TEST_F(StdWizardTest, NextBackAndTheCloseButtonAsTheUserGivesThem) {
  TktxStdWizard wizard(Designer.get());
  const bool done = RunWizard(wizard, [&](TktxStdWizardForm& f) {
    EXPECT_EQ(0, f.Pages->ActivePageIndex());
    EXPECT_FALSE(f.BackB->Enabled());
    for (Integer step = 1; step <= 4; ++step) {
      UserClick(f.NextB);
      EXPECT_EQ(step, f.Pages->ActivePageIndex());
      EXPECT_TRUE(f.BackB->Enabled());
      EXPECT_EQ(step < 4, f.NextB->Enabled()) << "step " << step;
    }
    UserClick(f.NextB);
    EXPECT_EQ(4, f.Pages->ActivePageIndex()) << "a disabled Next moved on";
    for (Integer step = 3; step >= 0; --step) {
      UserClick(f.BackB);
      EXPECT_EQ(step, f.Pages->ActivePageIndex());
      EXPECT_TRUE(f.NextB->Enabled());
      EXPECT_EQ(step > 0, f.BackB->Enabled()) << "step " << step;
    }
    UserClick(f.BackB);
    EXPECT_EQ(0, f.Pages->ActivePageIndex()) << "a disabled Back moved back";
    // Forward again with Enter, Next being the default button.
    UserKey(Qt::Key_Return);
    EXPECT_EQ(1, f.Pages->ActivePageIndex());
    EXPECT_TRUE(f.Visible()) << "Enter finished the wizard";
    // The title bar's close button.
    SystemCloseRequest(f.Handle());
  });
  EXPECT_FALSE(done);
  ASSERT_EQ(2, Report.PagesCount());
  EXPECT_TRUE(dynamic_cast<TktxDataPage*>(Report.Pages(0)));
  EXPECT_EQ("Page1", Page1()->Name());
  EXPECT_TRUE(Page1()->Objects().empty());
}

// The layout and style previews are shown whole, without scroll bars.
TEST_F(StdWizardTest, ThePreviewsShowWhole) {
  TktxStdWizard wizard(Designer.get());
  RunWizard(wizard, [&](TktxStdWizardForm& f) {
    struct TPreviewCase {
      const char* name;
      TScrollBox* box;
      TPaintBox* preview;
      Integer width, height;
    };
    const TPreviewCase cases[] = {{"layout", f.LayoutSB, f.LayoutPB, 228, 198},
                                  {"style", f.StyleSB, f.StylePB, 267, 201}};
    for (const TPreviewCase& c : cases) {
      SCOPED_TRACE(c.name);
      while (f.Pages->ActivePage() != c.preview->Parent()->Parent() && f.NextB->Enabled())
        UserClick(f.NextB);
      EXPECT_EQ(c.preview->Width(), c.width);
      EXPECT_EQ(c.preview->Height(), c.height);
      for (const Qt::Orientation way : {Qt::Horizontal, Qt::Vertical})
        EXPECT_EQ(SystemScrollBarOf(c.box->Handle(), way), nullptr) << "a scroll bar shows";
      EXPECT_GE(c.box->ClientWidth(), c.width);
      EXPECT_GE(c.box->ClientHeight(), c.height);
    }
    SystemCloseRequest(f.Handle());
  });
}

TEST_F(StdWizardTest, FieldAndGroupListsFollowTheSteps) {
  TktxStdWizard wizard(Designer.get());
  const bool done = RunWizard(wizard, [&](TktxStdWizardForm& f) {
    // Only the database dataset is offered; the report was emptied.
    ASSERT_EQ(1, f.DatasetsCB->Items()->Count());
    EXPECT_EQ("Книга"_a, f.DatasetsCB->Items()->Strings(0));
    EXPECT_EQ(2, Report.PagesCount());
    UserClick(f.NextB);
    ASSERT_EQ(f.FieldsTab, f.Pages->ActivePage());
    EXPECT_EQ((Strings{"KV", "KLIEN", "SUMMA", "OSNOV"}), Items(f.FieldsLB));

    Select(f.FieldsLB, {1, 3});
    UserClick(f.AddFieldB);
    EXPECT_EQ((Strings{"KV", "SUMMA"}), Items(f.FieldsLB));
    EXPECT_EQ((Strings{"KLIEN", "OSNOV"}), Items(f.SelectedFieldsLB));
    // The focus goes to the first moved entry's place, or the one before.
    EXPECT_EQ(1, f.FieldsLB->ItemIndex());
    Select(f.SelectedFieldsLB, {0});
    UserClick(f.RemoveFieldB);
    EXPECT_EQ((Strings{"KV", "SUMMA", "KLIEN"}), Items(f.FieldsLB));

    UserClick(f.AddAllFieldsB);
    EXPECT_EQ((Strings{"KV", "KLIEN", "SUMMA", "OSNOV"}), Items(f.SelectedFieldsLB));
    EXPECT_TRUE(Items(f.FieldsLB).empty());

    // Up on the first and Down on the last change nothing.
    Select(f.SelectedFieldsLB, {0});
    UserClick(f.FieldUpB);
    Select(f.SelectedFieldsLB, {3});
    UserClick(f.FieldDownB);
    EXPECT_EQ((Strings{"KV", "KLIEN", "SUMMA", "OSNOV"}), Items(f.SelectedFieldsLB));
    Select(f.SelectedFieldsLB, {2});
    UserClick(f.FieldDownB);
    EXPECT_EQ(3, f.SelectedFieldsLB->ItemIndex());
    UserClick(f.FieldUpB);
    EXPECT_EQ(3, f.SelectedFieldsLB->ItemIndex()) << "the focus stays where it was";
    EXPECT_EQ((Strings{"KV", "KLIEN", "SUMMA", "OSNOV"}), Items(f.SelectedFieldsLB));

    UserClick(f.NextB);
    EXPECT_EQ(f.GroupsTab, f.Pages->ActivePage());
    EXPECT_EQ(0, f.AvailableFieldsLB->ItemIndex());
    UserClick(f.AddGroupB);
    EXPECT_EQ((Strings{"KV"}), Items(f.GroupsLB));
    EXPECT_EQ((Strings{"KLIEN", "SUMMA", "OSNOV"}), Items(f.AvailableFieldsLB));
    // Changing the selected fields drops the groups.
    UserClick(f.BackB);
    ASSERT_EQ(f.FieldsTab, f.Pages->ActivePage());
    Select(f.SelectedFieldsLB, {1});
    UserClick(f.FieldDownB);
    UserClick(f.NextB);
    EXPECT_TRUE(Items(f.GroupsLB).empty());
    EXPECT_EQ((Strings{"KV", "SUMMA", "KLIEN", "OSNOV"}), Items(f.AvailableFieldsLB));

    UserClick(f.NextB);
    UserClick(f.NextB);
    EXPECT_EQ(f.StyleTab, f.Pages->ActivePage());
    EXPECT_FALSE(f.NextB->Enabled());
    EXPECT_TRUE(f.BackB->Enabled());
    EXPECT_EQ((Strings{"Ketrel", "Standard", "Soft gray", "Corporate"}), Items(f.StyleLB));
    // The style preview takes the chosen style; the layout preview always
    // the first.
    auto titleColor = [](TktxReport* sample) {
      return dynamic_cast<TktxMemoView*>(sample->FindObject("Memo1"))->Color;
    };
    EXPECT_EQ(TColor(8421504), titleColor(f.StyleSample()));
    ClickEntry(f.StyleLB, 3);
    EXPECT_EQ(TColor(0), titleColor(f.StyleSample()));
    UserClick(f.BackB);
    ASSERT_EQ(f.LayoutTab, f.Pages->ActivePage());
    SetByClick(f.ColumnarRB, true);
    EXPECT_EQ(TColor(8421504), titleColor(f.LayoutSample()));
    EXPECT_TRUE(f.LayoutSample()->FindObject("Memo17"));
    SystemCloseRequest(f.Handle());
  });
  // Closed without Finish: the emptied report stays.
  EXPECT_FALSE(done);
  ASSERT_EQ(2, Report.PagesCount());
  EXPECT_TRUE(Page1()->Objects().empty());
}

TEST_F(StdWizardTest, GroupedTabularReportRunsOverTheLedger) {
  TktxStdWizard wizard(Designer.get());
  const bool done = RunWizard(wizard, [&](TktxStdWizardForm& f) {
    // As the user gives it: clicks on the buttons and the list entries.
    UserClick(f.NextB);
    UserClick(f.AddAllFieldsB);
    ClickEntry(f.SelectedFieldsLB, 3);
    UserClick(f.RemoveFieldB);  // OSNOV
    UserClick(f.NextB);
    UserClick(f.AddGroupB);  // KV, focused when the step shows
    UserClick(f.NextB);
    UserClick(f.NextB);
    ClickEntry(f.StyleLB, 1);
    UserClick(f.FinishB);
  });
  ASSERT_TRUE(done);
  ASSERT_EQ(1, Report.DataSets->Count());
  EXPECT_EQ(Book, Report.DataSets->Items(0)->DataSet());

  ASSERT_EQ(1u, Bands<TktxGroupHeader>().size());
  TktxGroupHeader* group = Bands<TktxGroupHeader>()[0];
  EXPECT_EQ("Книга.\"KV\""_a, group->Condition);
  ASSERT_EQ(1u, Bands<TktxMasterData>().size());
  TktxMasterData* master = Bands<TktxMasterData>()[0];
  EXPECT_EQ(Book, master->DataSet());
  const std::vector<TktxCustomMemoView*> values = Memos(master);
  ASSERT_EQ(2u, values.size());
  EXPECT_EQ("KLIEN", values[0]->DataField);
  EXPECT_EQ("SUMMA", values[1]->DataField);
  EXPECT_DOUBLE_EQ(values[0]->Width(), values[1]->Left());
  EXPECT_DOUBLE_EQ(18.89765, master->Height());
  // The "Standard" style's group header has a bottom line.
  EXPECT_EQ("Group header", Memos(group)[0]->Style());
  EXPECT_TRUE(Memos(group)[0]->Frame()->Typ.Contains(ftBottom));
  ASSERT_EQ(1u, Bands<TktxGroupFooter>().size());
  // Put last by its place, the footer is stacked under the data once shown.
  EXPECT_GT(Bands<TktxGroupFooter>()[0]->Top(), master->Top() + master->Height());
  EXPECT_EQ(Report.Pages(1), Designer->Page);

  ASSERT_TRUE(Report.PrepareReport()) << AnsiToUtf8(Report.Errors->Text());
  const Strings texts = PreparedTexts();
  ASSERT_GE(texts.size(), 7u);
  EXPECT_EQ((Strings{"Report", "", "KLIEN", "SUMMA", "1", "АЛЬФА"}),
            Strings(texts.begin(), texts.begin() + 6));
  EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "Page 1"));
  Strings quarters, clients;
  for (const std::string& t : texts) {
    if (t.size() == 1 && t[0] >= '1' && t[0] <= '4')
      quarters.push_back(t);
    if (t == "АЛЬФА" || t == "БЕТА" || t == "ЁЛКА")
      clients.push_back(t);
  }
  EXPECT_EQ((Strings{"1", "2", "3", "4"}), quarters);
  EXPECT_EQ(9u, clients.size());
}

TEST_F(StdWizardTest, FittingShrinksOnlyColumnsWhoseDataAreWiderThanTheirCaptions) {
  new TSizedFields(&Module, "Проводки"_a,
                   {{"Сумма"_a, 60}, {"Наименование клиента"_a, 1}, {"Основание"_a, 90}});
  TktxStdWizard wizard(Designer.get());
  const std::vector<Extended> loose = ColumnWidths(wizard, {"Проводки"_a, false});
  ASSERT_GT(Sum(loose), PageWidth());
  const std::vector<Extended> fitted = ColumnWidths(wizard, {"Проводки"_a, true});
  ASSERT_EQ(3u, fitted.size());
  EXPECT_NEAR(PageWidth(), Sum(fitted), 1e-6);
  EXPECT_DOUBLE_EQ(loose[1], fitted[1]);
  EXPECT_LT(fitted[0], loose[0]);
  EXPECT_LT(fitted[2], loose[2]);
  // The two shrink by their share of the excess.
  const Extended over = Sum(loose) - PageWidth();
  EXPECT_NEAR(over, (loose[0] - fitted[0]) + (loose[2] - fitted[2]), 1e-6);
  // Every value sits on one row, each beside the last.
  const std::vector<TktxCustomMemoView*> values = Memos(Bands<TktxMasterData>()[0]);
  EXPECT_DOUBLE_EQ(fitted[0] + fitted[1], values[2]->Left());
  EXPECT_DOUBLE_EQ(18.89765, Bands<TktxMasterData>()[0]->Height());
}

TEST_F(StdWizardTest, CaptionsWiderThanThePageAreScaledToFitIt) {
  std::vector<std::pair<AnsiString, Integer>> fields;
  for (const char* name :
       {"Первая очень длинная колонка отчета", "Вторая очень длинная колонка отчета",
        "Третья очень длинная колонка отчета", "Четвертая очень длинная колонка отчета",
        "Пятая очень длинная колонка отчета", "Шестая очень длинная колонка отчета"})
    fields.emplace_back(Utf8ToAnsi(name), 1);
  new TSizedFields(&Module, "Колонки"_a, fields);
  TktxStdWizard wizard(Designer.get());
  const std::vector<Extended> loose = ColumnWidths(wizard, {"Колонки"_a, false});
  ASSERT_GT(Sum(loose), PageWidth());
  // Without fitting the captions wrap into further 6 mm rows.
  TktxPageHeader* header = Bands<TktxPageHeader>().at(0);
  const std::vector<TktxCustomMemoView*> captions = Memos(header);
  EXPECT_EQ("Header line", captions[0]->Style());
  EXPECT_GT(captions.back()->Top(), 0);
  EXPECT_DOUBLE_EQ(captions.back()->Top() + 22.67718, header->Height());
  EXPECT_DOUBLE_EQ(header->Height(), captions[0]->Height());

  const std::vector<Extended> fitted = ColumnWidths(wizard, {"Колонки"_a, true});
  EXPECT_NEAR(PageWidth(), Sum(fitted), 1e-6);
  for (size_t i = 0; i < fitted.size(); ++i)
    EXPECT_NEAR(loose[i] * PageWidth() / Sum(loose), fitted[i], 1e-6);
}

TEST_F(StdWizardTest, LandscapeColumnarAndDotMatrixLayouts) {
  new TSizedFields(&Module, "Проводки"_a,
                   {{"Дата"_a, 10}, {"Сумма"_a, 15}, {"Клиент"_a, 20}, {"Основание"_a, 200}});
  TktxStdWizard wizard(Designer.get());
  Build(wizard, {"Проводки"_a, true, true, false});
  EXPECT_EQ(poLandscape, Page1()->Orientation());
  EXPECT_NEAR(1046.92913, PageWidth(), 1e-4);
  EXPECT_DOUBLE_EQ(PageWidth(), Memos(Bands<TktxPageHeader>().at(0))[0]->Width());

  // Columnar: captions beside values, one 5 mm row per field and one spare.
  Build(wizard, {"Проводки"_a, true, false, true});
  EXPECT_TRUE(Bands<TktxPageHeader>().empty());
  TktxMasterData* master = Bands<TktxMasterData>().at(0);
  EXPECT_NEAR(5 * 18.89765, master->Height(), 1e-9);
  const std::vector<TktxCustomMemoView*> pairs = Memos(master);
  ASSERT_EQ(8u, pairs.size());
  EXPECT_EQ(u"Основание", pairs[6]->Text().substr(0, 9));
  EXPECT_EQ("Основание"_a, pairs[7]->DataField);
  // The value keeps its data width although it passes the page edge.
  EXPECT_GT(pairs[7]->Left() + pairs[7]->Width(), PageWidth());
  EXPECT_DOUBLE_EQ(pairs[0]->Width() + 18.89765, pairs[1]->Left());

  // Dot-matrix: its own text objects, no header line, no styles applied.
  TktxDotMatrixWizard dmp(Designer.get());
  Build(dmp, {"Проводки"_a, false, false, false});
  EXPECT_TRUE(Report.DotMatrixReport);
  EXPECT_TRUE(dynamic_cast<TktxDMPPage*>(Page1()));
  const std::vector<TktxCustomMemoView*> captions = Memos(Bands<TktxPageHeader>().at(0));
  ASSERT_EQ(4u, captions.size());
  for (TktxCustomMemoView* memo : captions) {
    EXPECT_TRUE(dynamic_cast<TktxDMPMemoView*>(memo));
    EXPECT_EQ("Header", memo->Style());
  }
  EXPECT_EQ(0, Report.Styles()->Count());
}

TEST_F(StdWizardTest, DotMatrixWizardHasFourStepsAndTwoGroupsStackTheirBands) {
  new TSizedFields(&Module, "Проводки"_a, {{"Квартал"_a, 2}, {"Клиент"_a, 20}, {"Сумма"_a, 15}});
  TktxDotMatrixWizard wizard(Designer.get());
  ASSERT_TRUE(RunWizard(wizard, [&](TktxStdWizardForm& f) {
    EXPECT_EQ(4, f.Pages->PageCount());
    ChooseDataSet(f, "Проводки"_a);
    UserClick(f.NextB);
    UserClick(f.AddAllFieldsB);
    UserClick(f.NextB);
    UserClick(f.AddGroupB);
    UserClick(f.AddGroupB);
    UserClick(f.NextB);
    EXPECT_EQ(f.LayoutTab, f.Pages->ActivePage());
    EXPECT_FALSE(f.NextB->Enabled());
    // The last step stays the last.
    UserClick(f.NextB);
    EXPECT_EQ(f.LayoutTab, f.Pages->ActivePage());
    UserClick(f.FinishB);
  }));
  const std::vector<TktxGroupHeader*> groups = Bands<TktxGroupHeader>();
  ASSERT_EQ(2u, groups.size());
  EXPECT_EQ("Проводки.\"Квартал\""_a, groups[0]->Condition);
  EXPECT_EQ("Проводки.\"Клиент\""_a, groups[1]->Condition);
  // The designer stacks the bands on its character grid: the outer group
  // header above the inner one, the outer footer below the inner one.
  EXPECT_LT(groups[0]->Top(), groups[1]->Top());
  const std::vector<TktxGroupFooter*> footers = Bands<TktxGroupFooter>();
  ASSERT_EQ(2u, footers.size());
  EXPECT_GT(footers[0]->Top(), footers[1]->Top());
  ASSERT_EQ(1u, Memos(Bands<TktxMasterData>().at(0)).size());
  EXPECT_EQ("Сумма"_a, Memos(Bands<TktxMasterData>()[0])[0]->DataField);
}

// Groups put in order with the arrows and one given back; the style chosen
// in its list with the arrow keys is shown in the preview and colours the
// report built.
TEST_F(StdWizardTest, GroupsAreOrderedAndAStyleIsChosenWithTheKeys) {
  TktxStdWizard wizard(Designer.get());
  ASSERT_TRUE(RunWizard(wizard, [&](TktxStdWizardForm& f) {
    UserClick(f.NextB);
    UserClick(f.AddAllFieldsB);
    UserClick(f.NextB);
    ASSERT_EQ(f.GroupsTab, f.Pages->ActivePage());
    UserClick(f.AddGroupB);  // KV
    UserClick(f.AddGroupB);  // KLIEN
    EXPECT_EQ((Strings{"KV", "KLIEN"}), Items(f.GroupsLB));
    ClickEntry(f.GroupsLB, 0);
    UserClick(f.GroupDownB);
    EXPECT_EQ((Strings{"KLIEN", "KV"}), Items(f.GroupsLB));
    EXPECT_EQ(1, f.GroupsLB->ItemIndex()) << "the focus goes down with the group";
    UserClick(f.GroupUpB);
    EXPECT_EQ((Strings{"KV", "KLIEN"}), Items(f.GroupsLB));
    EXPECT_EQ(1, f.GroupsLB->ItemIndex()) << "the focus stays where it was";
    UserClick(f.RemoveGroupB);  // KLIEN back at the end
    EXPECT_EQ((Strings{"KV"}), Items(f.GroupsLB));
    EXPECT_EQ((Strings{"SUMMA", "OSNOV", "KLIEN"}), Items(f.AvailableFieldsLB));
    UserClick(f.NextB);
    UserClick(f.NextB);
    ASSERT_EQ(f.StyleTab, f.Pages->ActivePage());
    ClickEntry(f.StyleLB, 0);
    UserKey(Qt::Key_Down);
    UserKey(Qt::Key_Down);
    ASSERT_EQ(2, f.StyleLB->ItemIndex());
    auto* title = dynamic_cast<TktxMemoView*>(f.StyleSample()->FindObject("Memo1"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(TColor(14211288), title->Color) << "the preview did not follow the keys";
    UserClick(f.FinishB);
  }));
  const std::vector<TktxGroupHeader*> groups = Bands<TktxGroupHeader>();
  ASSERT_EQ(1u, groups.size());
  EXPECT_EQ("Книга.\"KV\""_a, groups[0]->Condition);
  const std::vector<TktxCustomMemoView*> values = Memos(Bands<TktxMasterData>().at(0));
  ASSERT_EQ(3u, values.size());
  EXPECT_EQ("KLIEN", values[2]->DataField);
  // "Soft gray": a grey title, a light grey caption band.
  TktxCustomMemoView* title = Memos(Bands<TktxReportTitle>().at(0)).at(0);
  EXPECT_EQ(TColor(14211288), title->Color);
  EXPECT_EQ(TColor(15790320), Memos(Bands<TktxPageHeader>().at(0)).at(1)->Color);
}

// Finish on the first step, no field chosen: the title, the caption band
// with its line alone (6 mm), an empty data band of 5 mm on the book, and
// the page footer with the date and the page number.
TEST_F(StdWizardTest, FinishWithoutFieldsBuildsTheBareReport) {
  TktxStdWizard wizard(Designer.get());
  ASSERT_TRUE(RunWizard(wizard, [&](TktxStdWizardForm& f) { UserClick(f.FinishB); }));
  ASSERT_EQ(1u, Bands<TktxReportTitle>().size());
  EXPECT_EQ(u"Report", Memos(Bands<TktxReportTitle>()[0]).at(0)->Text().substr(0, 6));
  ASSERT_EQ(1u, Bands<TktxPageHeader>().size());
  const std::vector<TktxCustomMemoView*> captions = Memos(Bands<TktxPageHeader>()[0]);
  ASSERT_EQ(1u, captions.size());
  EXPECT_EQ("Header line", captions[0]->Style());
  EXPECT_DOUBLE_EQ(22.67718, Bands<TktxPageHeader>()[0]->Height());
  ASSERT_EQ(1u, Bands<TktxMasterData>().size());
  EXPECT_TRUE(Memos(Bands<TktxMasterData>()[0]).empty());
  EXPECT_DOUBLE_EQ(18.89765, Bands<TktxMasterData>()[0]->Height());
  EXPECT_EQ(Book, Bands<TktxMasterData>()[0]->DataSet());
  EXPECT_TRUE(Bands<TktxGroupHeader>().empty());
  ASSERT_EQ(1u, Bands<TktxPageFooter>().size());
  Strings footer;
  for (TktxCustomMemoView* memo : Memos(Bands<TktxPageFooter>()[0]))
    footer.push_back(AnsiToUtf8(TrimRight(WideToAnsi(memo->Text()))));
  EXPECT_EQ((Strings{"", "[Date] [Time]", "Page [Page#]"}), footer);
}

// The page footer of the report built tells the date and time of the run
// as a bookkeeper reads them.
TEST_F(StdWizardTest, TheFooterTellsTheDateAndTimeOfTheRun) {
  TktxStdWizard wizard(Designer.get());
  ASSERT_TRUE(RunWizard(wizard, [&](TktxStdWizardForm& f) { UserClick(f.FinishB); }));
  ASSERT_TRUE(Report.PrepareReport()) << AnsiToUtf8(Report.Errors->Text());
  const Strings texts = PreparedTexts();
  const std::regex dateAndTime(R"(\d\d\.\d\d\.\d{4} \d{1,2}:\d\d:\d\d)");
  EXPECT_NE(texts.end(),
            std::find_if(texts.begin(), texts.end(),
                         [&](const std::string& t) { return std::regex_match(t, dateAndTime); }))
      << testing::PrintToString(texts);
}

// A dataset wizard of the host's: it makes a dataset and puts it into the
// report's list, as "New table..." expects.
TComponent* gTableModule = nullptr;

class TktxDBTableWizard : public TktxCustomWizard {
  RUNTIME_CLASS(TktxDBTableWizard, TktxCustomWizard)
 public:
  using TktxCustomWizard::TktxCustomWizard;
  bool Execute() override {
    auto* table = new TSizedFields(gTableModule, "Новая таблица"_a, {{"Код"_a, 5}});
    Report->DataSets->Add(table);
    return true;
  }
};

TEST_F(StdWizardTest, NewTableRunsTheHostsWizardAndChoosesItsDataset) {
  RegisterClass<TktxDBTableWizard>();
  ktxGetWizardRegistry()->Register(TktxDBTableWizard::StaticClass(), 0);
  gTableModule = &Module;
  TktxStdWizard wizard(Designer.get());
  RunWizard(wizard, [&](TktxStdWizardForm& f) {
    // No "New query" wizard: that button does nothing.
    UserClick(f.NewQueryB);
    EXPECT_EQ(1, f.DatasetsCB->Items()->Count());
    UserClick(f.NewTableB);
    EXPECT_EQ("Новая таблица"_a, f.DatasetsCB->Caption());
    EXPECT_EQ((Strings{"Код"}), Items(f.FieldsLB));
    EXPECT_EQ(0, Report.DataSets->Count());
    f.Close();
  });
  ktxGetWizardRegistry()->Unregister(TktxDBTableWizard::StaticClass());
  UnRegisterClass(TktxDBTableWizard::StaticClass());
}

// The style file lies beside the test program for as long as this test runs,
// where every wizard of the program's other parts, run at the same time,
// would read it: the wizard's tests are one suite, and so one part, run one
// after another.
TEST_F(StdWizardTest, AStyleFileBesideTheProgramReplacesTheBuiltInStyles) {
  const AnsiString file = ProgramFolder() + "wizstyle.xml";
  struct TCase {
    AnsiString Xml;
    Strings Styles;
  };
  const TCase cases[] = {
      {"<stylesheet><style Name=\"Бухгалтерия\"><item Name=\"Title\" Color=\"255\"/></style>"
       "<style Name=\"Налоговая\"/></stylesheet>"_a,
       {"Бухгалтерия", "Налоговая"}},
      // A file without styles still leaves one to choose.
      {"<stylesheet/>", {"Standard"}}};
  // The sheet is in the engine's 1.0 form: texts in the Windows code page.
  for (const TCase& c : cases) {
    {
      TStringList text;
      text.SetText("<?xml version=\"1.0\"?>\r\n" + c.Xml);
      text.SaveToFile(file);
    }
    TktxStdWizard wizard(Designer.get());
    RunWizard(wizard, [&](TktxStdWizardForm& f) {
      EXPECT_EQ(c.Styles, Items(f.StyleLB));
      f.Close();
    });
    DeleteFile(file);
  }
}

}  // namespace
