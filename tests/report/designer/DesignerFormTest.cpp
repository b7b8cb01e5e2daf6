// The designer window on a real report with Cyrillic texts: page tabs,
// modification and undo, edit and alignment commands, file commands, the
// close question and the designer opened by the report itself.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/IniFiles.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Docking.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnEditors.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxEditDataBand.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxRuler.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/designer/ktxUndoBuffer.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxDock.h"
#include "tests/app/ModalWatcher.h"

namespace {

// The text stands for what the user enters or picks, such as the file name a save dialog hands
// back. A plain question needs just the button, so the text may stay empty.
TDialogAnswer Answer(TModalResult result, const AnsiString& text = "") {
  TDialogAnswer answer;
  answer.Result = result;
  answer.Text = text;
  return answer;
}

// A memo's text without the line break its lines end with.
std::u16string TextOf(TktxMemoView* memo) {
  std::u16string text = memo->Text();
  // Both halves of a CR LF pair are dropped from the end, and line breaks inside the text stay.
  // The empty check comes first because back() on an empty string is undefined.
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r'))
    text.pop_back();
  return text;
}

// Writes the whole report into memory in its stored form, so that two reports can be compared as
// one string instead of object by object.
AnsiString TemplateText(TktxReport* report) {
  TMemoryStream stream;
  report->SaveToStream(&stream);
  return AnsiString(stream.Bytes());
}

// Each test gets a fresh report and a settings folder of its own, so nothing stored by one test
// reaches the next. Tests change the objects directly and then tell the window through
// SetModified, DoModify or a reload, since it does not watch the fields.
class DesignerFormTest : public testing::Test {
 protected:
  void SetUp() override {
    ktxRegisterDesigner();
    // The queue of dialog answers belongs to the program and not to the fixture. An answer left
    // over from a failed test would otherwise be taken by the first dialog of this one.
    ClearDialogAnswers();
    BuildReport(Report);
  }
  void TearDown() override {
    // The window goes first, while Report and its pages still exist.
    Form.reset();
    ClearDialogAnswers();
  }

  // Data page, "Page1" with a page header and a master data band, each
  // holding a Cyrillic text object.
  void BuildReport(TktxReport& report) {
    // Settings go to a file of the test's own.
    report.IniFile = SettingsDir.path().toStdString() + "/orvek.ini";
    // The data page has index 0 and Page1 index 1, which is why the tests address the report page
    // as Report.Pages(1).
    report.EnsureDataPage();
    auto* page = new TktxReportPage(&report);
    page->SetName("Page1");
    page->SetDefaults();
    Header = AddBand<TktxPageHeader>(report, page, "PageHeader1", 20, 40);
    Data = AddBand<TktxMasterData>(report, page, "MasterData1", 100, 40);
    Title = AddMemo(report, Header, "Memo1", "Книга доходов и расходов", 10, 5);
    // The bracketed part is an expression of the report. The designer does not evaluate it, so the
    // tests expect the brackets back unchanged.
    Sum = AddMemo(report, Data, "Memo2", "Сумма: [Доходы]", 200, 12);
  }

  // The band is created with the report and then put on the page by SetParent; the fixture does
  // not delete it. The top given here holds until a shown page stacks its bands, so tests read
  // Top() again instead of relying on 20 or 100.
  template <class B>
  B* AddBand(TktxReport& report, TktxPage* page, const char* name, Extended top, Extended h) {
    auto* band = new B(&report);
    band->SetParent(page);
    band->SetName(name);
    band->SetBounds(0, top, 718, h);
    return band;
  }

  // Left and top count from the parent band, not from the page: Memo1 at top 5 in a header at 20
  // stands at 25 on the page. The text comes as UTF-8 from the source and is turned into UTF-16
  // for SetText.
  TktxMemoView* AddMemo(TktxReport& report, TktxComponent* parent, const char* name,
                        const char* text, Extended left, Extended top) {
    auto* memo = new TktxMemoView(&report);
    memo->SetParent(parent);
    memo->SetName(name);
    memo->SetBounds(left, top, 100, 20);
    memo->SetText(QString::fromUtf8(text).toStdU16String());
    return memo;
  }

  // Replaces the window of an earlier call. The new window is built before reset destroys the old
  // one, so both exist for a moment, and Designer is set when only the new one is left. A test
  // that wants settings carried over must call SaveState before opening again.
  TktxDesignerForm* Open(TktxReport& report, bool previewMode = false) {
    Form.reset(TCustomForm::Create<TktxDesignerForm>(nullptr, &report, previewMode));
    report.Designer = Form.get();
    Form->Show();
    return Form.get();
  }

  std::vector<AnsiString> TabTexts() const {
    std::vector<AnsiString> result;
    for (Integer i = 0; i < Form->Tabs()->Tabs()->Count(); ++i)
      result.push_back(Form->Tabs()->Tabs()->Strings(i));
    return result;
  }

  // Declared first and so destroyed last: the folder with the settings file outlives the report
  // and the window.
  QTemporaryDir SettingsDir;
  TktxReport Report{nullptr};
  // These four point into the report built last. After BuildReport on another report they belong
  // to that one, and after an undo, a redo or a new report the objects are different ones, so
  // tests then search by name.
  TktxPageHeader* Header = nullptr;
  TktxMasterData* Data = nullptr;
  TktxMemoView* Title = nullptr;
  TktxMemoView* Sum = nullptr;
  std::unique_ptr<TktxDesignerForm> Form;
};

// ---------------------------------------------------------------------------
// Pages and tabs

TEST_F(DesignerFormTest, TabsNameThePagesAndTheFirstReportPageIsShown) {
  // Tab 0 is the code and the page with index i has tab i + 1. This page has index 2, gets tab 3
  // and, having no name, is titled by its number counted from one: 2 + 1 gives "Стр.3".
  new TktxReportPage(&Report);  // unnamed, third page
  Open(Report);
  EXPECT_EQ((std::vector<AnsiString>{"Код"_a, "Данные"_a, "Page1", "Стр.3"_a}), TabTexts());
  EXPECT_EQ(Report.Pages(1), Form->Page);
  EXPECT_EQ(2, Form->Tabs()->TabIndex());
  EXPECT_TRUE(Form->ScrollBoxPanel()->Visible());
  EXPECT_FALSE(Form->CodePanel()->Visible());
  // The objects of the page, then the report and the page; the page alone
  // is selected.
  ASSERT_GE(Form->Objects.size(), 2u);
  EXPECT_EQ(&Report, Form->Objects[Form->Objects.size() - 2]);
  EXPECT_EQ(Form->Page, Form->Objects.back());
  EXPECT_EQ(std::vector<TktxComponent*>{Form->Page}, Form->SelectionList);

  // There are three pages, so 7 is out of range and the window falls back to the page with index
  // 0, the data page.
  Form->ReloadPages(7);
  EXPECT_EQ(Report.Pages(0), Form->Page);
  // The code tab has no page behind it, so Page becomes null and code using Page must expect that.
  Form->Tabs()->SetTabIndex(0);
  EXPECT_EQ(nullptr, Form->Page);
  EXPECT_TRUE(Form->CodePanel()->Visible());
  EXPECT_FALSE(Form->ScrollBoxPanel()->Visible());
}

TEST_F(DesignerFormTest, APageRenamedInTheInspectorRetitlesItsTab) {
  Open(Report);
  Form->Page->SetName("Book");
  // The name was set behind the window's back. Naming the inspector as the source of the change
  // makes the window take the page's name into its tab, and the selected tab stays the same.
  Form->DoModify(Form->Inspector());
  EXPECT_EQ("Book", Form->Tabs()->Tabs()->Strings(2));
  EXPECT_EQ(2, Form->Tabs()->TabIndex());
}

TEST_F(DesignerFormTest, EmptyReportGetsADataPageAndPage1) {
  TktxReport empty(nullptr);
  // A report made inside a test needs the same settings file, or its window would read settings
  // from outside the test's folder.
  empty.IniFile = Report.IniFile;
  Open(empty);
  ASSERT_EQ(2, empty.PagesCount());
  EXPECT_TRUE(dynamic_cast<TktxDataPage*>(empty.Pages(0)));
  EXPECT_EQ("Page1", empty.Pages(1)->Name());
  EXPECT_EQ(empty.Pages(1), Form->Page);
  // The pages added to an empty report are part of opening it and do not count as a change by the
  // user.
  EXPECT_FALSE(Form->Modified);
}

TEST_F(DesignerFormTest, DraggingATabMovesItsPageAndDataAndCodeTabsStay) {
  auto* second = new TktxReportPage(&Report);
  second->SetName("Page2");
  auto* third = new TktxReportPage(&Report);
  third->SetName("Page3");
  Open(Report);
  // The arguments are tab numbers, one above the page index: moving tab 4 to 3 takes the page with
  // index 3 to index 2, so third now comes before second.
  Form->MoveTab(4, 3);
  EXPECT_EQ(third, Report.Pages(2));
  EXPECT_EQ(second, Report.Pages(3));
  EXPECT_TRUE(Form->Modified);
  EXPECT_EQ((std::vector<AnsiString>{"Код"_a, "Данные"_a, "Page1", "Page3", "Page2"}), TabTexts());
  // Tab 1 is the data page. It is refused first as a target and then as the tab being dragged, so
  // Page3 is still at index 2 after both calls.
  Form->MoveTab(3, 1);
  Form->MoveTab(1, 3);
  EXPECT_EQ(third, Report.Pages(2));
}

TEST_F(DesignerFormTest, DeletedPageLeavesTheFirstReportPageAndNewPagesGetUniqueNames) {
  Open(Report);
  Form->NewPageCmdExecute(Form->NewPageCmd);
  ASSERT_EQ(3, Report.PagesCount());
  EXPECT_EQ(Report.Pages(2), Form->Page);
  EXPECT_NE("Page1", Report.Pages(2)->Name());
  // Deleting is allowed while two report pages exist. Once one is left the command is disabled,
  // and the data page does not count.
  EXPECT_TRUE(Form->DeletePageCmd->Enabled());
  Form->DeletePageCmdExecute(Form->DeletePageCmd);
  EXPECT_EQ(2, Report.PagesCount());
  EXPECT_EQ(Report.Pages(1), Form->Page);
  EXPECT_FALSE(Form->DeletePageCmd->Enabled());
}

// ---------------------------------------------------------------------------
// Modification and undo

TEST_F(DesignerFormTest, UndoAndRedoWalkThroughTheRecordedChanges) {
  Open(Report);
  EXPECT_FALSE(Form->UndoCmd->Enabled());
  // The state at opening is already recorded as the first snapshot. Undo needs a second one to
  // step back from, so the command is disabled although the count is 1.
  EXPECT_EQ(1, Form->UndoBuffer()->UndoCount());

  Sum->SetLeft(300);
  // The object is changed first and SetModified records the result, giving the snapshots 200, 300
  // and 400. In the opposite order each snapshot would hold the position before its change.
  Form->SetModified(true);
  EXPECT_TRUE(Form->UndoCmd->Enabled());
  EXPECT_TRUE(Form->SaveCmd->Enabled());
  Sum->SetLeft(400);
  Form->SetModified(true);

  Form->UndoCmdExecute(Form->UndoCmd);
  // The first undo goes from 400 to 300, the second from 300 to 200, the opening state. That
  // leaves nothing to undo and two steps to redo.
  Form->UndoCmdExecute(Form->UndoCmd);
  // The objects were rebuilt from the snapshot: look them up again.
  auto* sum = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo2"));
  ASSERT_TRUE(sum);
  EXPECT_DOUBLE_EQ(200, sum->Left());
  EXPECT_EQ(QString::fromUtf8("Сумма: [Доходы]").toStdU16String(), TextOf(sum));
  EXPECT_FALSE(Form->UndoCmd->Enabled());
  EXPECT_TRUE(Form->RedoCmd->Enabled());
  EXPECT_EQ("Page1", Form->Page->Name());

  Form->RedoCmdExecute(Form->RedoCmd);
  Form->RedoCmdExecute(Form->RedoCmd);
  sum = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo2"));
  ASSERT_TRUE(sum);
  EXPECT_DOUBLE_EQ(400, sum->Left());
  EXPECT_FALSE(Form->RedoCmd->Enabled());
}

TEST_F(DesignerFormTest, PreparedPageModeUndoReplacesThePageAndKeepsItsPlace) {
  Open(Report, true);
  // CheckOp is static, so these restrictions hold for the program as a whole while this window
  // lives. Saving stays allowed, because the edited page has to be handed back.
  EXPECT_FALSE(TktxDesignerForm::CheckOp(drDontDeletePage));
  EXPECT_FALSE(TktxDesignerForm::CheckOp(drDontPreviewReport));
  EXPECT_TRUE(TktxDesignerForm::CheckOp(drDontSaveReport));
  // Kept for comparing addresses and not to be dereferenced after the undo, which puts a different
  // page object in this place.
  TktxPage* before = Form->Page;
  Sum->SetTop(25);
  Form->SetModified(true);
  Form->UndoCmdExecute(Form->UndoCmd);
  EXPECT_NE(before, Form->Page);
  EXPECT_EQ(Report.Pages(1), Form->Page);
  EXPECT_EQ(2, Report.PagesCount());
  auto* sum = dynamic_cast<TktxMemoView*>(Form->Page->FindObject("Memo2"));
  ASSERT_TRUE(sum);
  // The undo takes the top from 25 back to the 12 that BuildReport gave it.
  EXPECT_DOUBLE_EQ(12, sum->Top());
  // Destroyed here and not in TearDown, so that the check below sees the program without the
  // window.
  Form.reset();
  // The temporary restrictions die with the window.
  EXPECT_TRUE(TktxDesignerForm::CheckOp(drDontDeletePage));
}

// ---------------------------------------------------------------------------
// Edit and alignment commands

struct TAlignCase {
  // Besides naming the round in a failure message, the word "across" in it makes the test correct
  // the expected top for the real band positions. A new case that compares tops on the page needs
  // that word.
  const char* name;
  void (TktxDesignerForm::*command)(TObject*);
  Extended left, top, width, height;  // Memo2 afterwards
};

// The expected values follow from Memo1. Centres: 10 + 100/2 - 60/2 = 30. Rights: 10 + 100 - 60 =
// 50. Tops on the page: 20 + 5 - 100 = -75. Bottoms: 20 + 5 + 20 - 100 - 30 = -85. Vertical
// centres are taken within each object's own band, without the band tops: 5 + 20/2 - 30/2 = 0.
TEST_F(DesignerFormTest, AlignmentCommandsMoveTheOthersToTheFirst) {
  // Memo1 at (10, 5) 100x20 in the page header (top 20); Memo2 at
  // (200, 12) in the master data band (top 100), made 60x30.
  const TAlignCase cases[] = {
      {"lefts", &TktxDesignerForm::AlignLeftsBClick, 10, 12, 60, 30},
      {"horizontal centres", &TktxDesignerForm::AlignHorzCentersBClick, 30, 12, 60, 30},
      {"rights", &TktxDesignerForm::AlignRightsBClick, 50, 12, 60, 30},
      {"tops across bands", &TktxDesignerForm::AlignTopsBClick, 200, -75, 60, 30},
      {"bottoms across bands", &TktxDesignerForm::AlignBottomsBClick, 200, -85, 60, 30},
      {"vertical centres", &TktxDesignerForm::AlignVertCentersBClick, 200, 0, 60, 30},
      {"same width", &TktxDesignerForm::SameWidthBClick, 200, 12, 100, 30},
      {"same height", &TktxDesignerForm::SameHeightBClick, 200, 12, 60, 20},
  };
  Open(Report);
  for (const TAlignCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous round moved or resized Memo2, so each round starts from the same bounds. Memo1
    // needs no reset because the first object stays where it is.
    Sum->SetBounds(200, 12, 60, 30);
    // The order matters: the first object selected is the one the others are aligned to.
    Form->SelectObjects({Title, Sum});
    (Form.get()->*c.command)(nullptr);
    // The tops across bands are those of bands at 20 and 100; shown, the
    // page has stacked its bands elsewhere.
    const bool across = std::string(c.name).find("across") != std::string::npos;
    // Corrects the table for where the bands really are. With the header at 30 and the data band
    // at 150 the shift is (30 - 20) - (150 - 100) = -40, and the expected top is -75 - 40 = -115,
    // the same as 30 + 5 - 150.
    const Extended shift =
        across ? (Title->Parent()->Top() - 20) - (Sum->Parent()->Top() - 100) : 0;
    EXPECT_DOUBLE_EQ(c.left, Sum->Left());
    EXPECT_NEAR(c.top + shift, Sum->Top(), 1e-9);
    EXPECT_DOUBLE_EQ(c.width, Sum->Width());
    EXPECT_DOUBLE_EQ(c.height, Sum->Height());
    EXPECT_DOUBLE_EQ(10, Title->Left());
  }
}

TEST_F(DesignerFormTest, AlignmentNeedsEnoughObjectsAndSkipsFixedOnes) {
  Open(Report);
  // With one object there is nothing to align to. The command then does nothing at all and does
  // not even set the modified flag.
  Form->SelectObjects({Sum});
  Form->AlignLeftsBClick(nullptr);
  EXPECT_DOUBLE_EQ(200, Sum->Left());
  EXPECT_FALSE(Form->Modified);

  Sum->Restrictions.Include(rfDontMove);
  Form->SelectObjects({Title, Sum});
  Form->AlignLeftsBClick(nullptr);
  EXPECT_DOUBLE_EQ(200, Sum->Left());
  EXPECT_TRUE(Form->Modified);  // the command ran, though nothing moved
}

TEST_F(DesignerFormTest, EvenSpacingSortsPositionsAsText) {
  Open(Report);
  auto* third = AddMemo(Report, Header, "Memo3", "Итого", 100, 0);
  Title->SetLeft(0);
  Sum->SetLeft(10);
  // Puts the three texts into one band. The parent change and Memo3 both came after the window had
  // listed the objects, hence the reload before selecting.
  Sum->SetParent(Header);
  Form->ReloadObjects();
  Form->SelectObjects({Title, Sum, third});
  Form->SpaceHorzBClick(nullptr);
  // The outer two stay and the middle one goes halfway between them: 0 + (100 - 0) / 2 = 50. Here
  // the order as text, "0", "10", "100", is also the order as numbers.
  EXPECT_DOUBLE_EQ(50, Sum->Left());

  // 10000 sorts before 9999: the first is 10000, the last 9999.
  Title->SetLeft(9999);
  Sum->SetLeft(10000);
  third->SetLeft(5000);
  Form->SelectObjects({Title, Sum, third});
  Form->SpaceHorzBClick(nullptr);
  EXPECT_DOUBLE_EQ(10000, Sum->Left());
  // As text the order is "10000", "5000", "9999". The span is therefore -1, and the middle object
  // lands at 9999.5, almost on top of both others.
  EXPECT_DOUBLE_EQ(10000 + (9999 - 10000) / 2.0, third->Left());
  EXPECT_DOUBLE_EQ(9999, Title->Left());
}

TEST_F(DesignerFormTest, SelectAllOnABandSelectsItsObjects) {
  AddMemo(Report, Data, "Memo3", "Итого", 400, 12);
  Open(Report);
  Form->SelectObjects({Data});
  Form->SelectAllCmdExecute(nullptr);
  ASSERT_EQ(2u, Form->SelectionList.size());
  EXPECT_EQ(Sum, Form->SelectionList[0]);

  // With nothing selected the command takes the objects lying directly on the page. These are the
  // two bands; the texts inside them are not included.
  Form->SelectObjects({});
  Form->SelectAllCmdExecute(nullptr);
  EXPECT_EQ((std::vector<TktxComponent*>{Header, Data}), Form->SelectionList);
}

TEST_F(DesignerFormTest, BringToFrontSkipsFixedObjectsButMarksTheChange) {
  auto* third = AddMemo(Report, Data, "Memo3", "Итого", 400, 12);
  Open(Report);
  Form->SelectObjects({Sum});
  Form->BringToFrontCmdExecute(nullptr);
  // Front means the end of the band's object list and back means its start. Memo2 was added first,
  // so bringing it forward swaps the two.
  EXPECT_EQ((std::vector<TktxComponent*>{third, Sum}), Data->Objects());
  Form->SelectObjects({Sum});
  Form->SendToBackCmdExecute(nullptr);
  EXPECT_EQ((std::vector<TktxComponent*>{Sum, third}), Data->Objects());

  // Clears the flag the earlier commands left, so that the last check can be explained by the
  // command on the fixed object alone.
  Form->SetModified(false);
  Sum->Restrictions.Include(rfDontMove);
  Form->SelectObjects({Sum});
  Form->BringToFrontCmdExecute(nullptr);
  EXPECT_EQ((std::vector<TktxComponent*>{Sum, third}), Data->Objects());
  EXPECT_TRUE(Form->Modified);
}

TEST_F(DesignerFormTest, CopyAndPasteOnAPageAndTextOnTheCodePage) {
  Open(Report);
  Form->SelectObjects({Sum});
  Form->CopyCmdExecute(Form->CopyCmd);
  EXPECT_TRUE(Form->PasteCmd->Enabled());
  Form->PasteCmdExecute(Form->PasteCmd);
  ASSERT_EQ(1u, Form->SelectionList.size());
  // The pasted object becomes the selection, which is how the test gets hold of it. It is a new
  // object with the same text, not the copied one again.
  auto* pasted = dynamic_cast<TktxMemoView*>(Form->SelectionList[0]);
  ASSERT_TRUE(pasted);
  EXPECT_NE(Sum, pasted);
  EXPECT_EQ(Sum->Text(), pasted->Text());

  // On the code tab the same commands work on the editor's text instead of report objects.
  Form->Tabs()->SetTabIndex(0);
  Form->CodeWindow()->Lines()->SetText("begin end.");
  Form->CodeWindow()->SelectAll();
  Form->CopyCmdExecute(Form->CopyCmd);
  // The editor is emptied before pasting, so the text found afterwards can have come from the
  // clipboard alone.
  Form->CodeWindow()->Lines()->Clear();
  Form->PasteCmdExecute(Form->PasteCmd);
  EXPECT_EQ("begin end.", Form->CodeWindow()->Lines()->Strings(0));
}

// ---------------------------------------------------------------------------
// Palette, insertion and bands

// Palette entries of the tests' own, told apart from the program's by
// their flags; registered once for the whole run.
class TRegisteredObjects {
 public:
  // The registry outlives the tests, so a later construction finds the entries and registers
  // nothing. The order of registration matters: the empty category comes right after the line, and
  // its index is worked out as LineIndex + 1.
  TRegisteredObjects() {
    TktxObjectCollection* r = ktxGetObjectRegistry();
    MemoIndex = Find(TktxMemoView::StaticClass(), 77);
    if (MemoIndex < 0) {
      r->RegisterObject<TktxMemoView>(nullptr, "", "", 77, 0, {pkReportPage, pkDMPPage});
      r->RegisterObject<TktxLineView>(nullptr, "", "", 5, 1, {pkReportPage});
      r->AddCategory("Пустая"_a, nullptr, "", 2);
      MemoIndex = Find(TktxMemoView::StaticClass(), 77);
    }
    LineIndex = Find(TktxLineView::StaticClass(), 5);
    EmptyCategoryIndex = LineIndex + 1;
  }
  // Both class and flags must match, since the class alone could find an entry of the program.
  // Returns the first match, or -1 when there is none, which is how the constructor knows it has
  // to register.
  static Integer Find(TClass cls, Word flags) {
    TktxObjectCollection* r = ktxGetObjectRegistry();
    for (Integer i = 0; i < r->Count(); ++i)
      if (r->GetItems(i)->ClassRef == cls && r->GetItems(i)->Flags == flags)
        return i;
    return -1;
  }
  Integer MemoIndex = 0, LineIndex = 0, EmptyCategoryIndex = 0;
};

TEST_F(DesignerFormTest, AnObjectChosenOnThePaletteIsPlacedByAClick) {
  TRegisteredObjects registered;
  Open(Report);
  Form->EditAfterInsert = false;  // no text editor after each insertion
  EXPECT_TRUE(Form->PaletteEntryVisible(registered.MemoIndex));
  // A category without any objects in it is not shown on the palette.
  EXPECT_FALSE(Form->PaletteEntryVisible(registered.EmptyCategoryIndex));
  const size_t before = Form->Objects.size();
  Form->ObjectsButtonClick(registered.MemoIndex);
  TDesignerWorkspace* ws = Form->Workspace();
  ws->Perform(WM_MOUSEMOVE, 0, MakeLParam(300, 400));
  // Press and release happen at the point the mouse was moved to, so no rectangle is drawn and the
  // object gets its default size.
  ws->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(300, 400));
  ws->Perform(WM_LBUTTONUP, 0, MakeLParam(300, 400));
  ASSERT_EQ(before + 1, Form->Objects.size());
  // Memo1 and Memo2 are taken, so the new object gets the next free number.
  auto* memo = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo3"));
  ASSERT_TRUE(memo);
  EXPECT_EQ(Form->Page, memo->Page());
  // Text objects have no size of their own: 2.5 cm by 0.5 cm.
  EXPECT_NEAR(94.488, memo->Width(), 1e-3);
  // At 96 pixels to the inch, 2.5 cm are 2.5 / 2.54 * 96 = 94.488 and 0.5 cm are 18.898.
  EXPECT_NEAR(18.898, memo->Height(), 1e-3);
  EXPECT_TRUE(Form->Modified);
  // A placed text object ends the insertion, unlike a line, which keeps its tool.
  EXPECT_EQ(isNone, ws->InsertionState);
  EXPECT_TRUE(Form->UndoCmd->Enabled());
  Form->UndoCmdExecute(Form->UndoCmd);
  // The insertion was recorded as one step, so a single undo removes the object.
  EXPECT_EQ(before, Form->Objects.size());
}

TEST_F(DesignerFormTest, LinesKeepTheirToolAndPagesShowTheirOwnEntries) {
  TRegisteredObjects registered;
  Open(Report);
  Form->EditAfterInsert = false;  // no text editor after each insertion
  Form->ObjectsButtonClick(registered.LineIndex);
  TDesignerWorkspace* ws = Form->Workspace();
  // Sets the rectangle directly and calls DoInsert, without going through the mouse. The height of
  // 0 makes a horizontal line, so DoInsert has to accept an empty rectangle.
  ws->Insertion.Left = 10;
  ws->Insertion.Top = 10;
  ws->Insertion.Width = 100;
  ws->Insertion.Height = 0;
  Form->DoInsert(ws);
  EXPECT_TRUE(dynamic_cast<TktxLineView*>(Form->FirstSelected()));
  // The line stays chosen as the class to insert, so the next one can be drawn without returning
  // to the palette.
  EXPECT_EQ(TktxLineView::StaticClass(), ws->Insertion.ComponentClass);
  EXPECT_EQ(isPalette, ws->InsertionState);

  EXPECT_TRUE(Form->FixedToolsVisible());
  Form->ReloadPages(0);  // the data page
  EXPECT_FALSE(Form->FixedToolsVisible());
  EXPECT_FALSE(Form->PaletteEntryVisible(registered.MemoIndex));
  // An index of -1 selects the code tab. The line entry was registered for report pages and is
  // hidden there.
  Form->ReloadPages(-1);
  EXPECT_FALSE(Form->PaletteEntryVisible(registered.LineIndex));
}

TEST_F(DesignerFormTest, BandMenuKeepsSingleBandsSingleAndPlacesNewBands) {
  Open(Report);
  EXPECT_FALSE(Form->BandEntryEnabled(2));  // the page has a page header
  // Entry 0 is the report title. It is enabled while the page has none and is checked again below,
  // once one has been inserted.
  EXPECT_TRUE(Form->BandEntryEnabled(0));
  EXPECT_TRUE(Form->BandEntryEnabled(6));

  {
    // A new data band opens its dataset dialog (edit after insert).
    ModalWatcher<TktxDataBandEditorForm> dialog(
        [](TktxDataBandEditorForm*) { UserKey(Qt::Key_Escape); });
    // The call does not return until the dialog is closed, so the watcher that presses Escape has
    // to exist beforehand. Escape closes the dialog but leaves the band on the page.
    Form->InsertBandClick(106);  // vertical master data
    EXPECT_EQ(dialog.Count(), 1);
  }
  auto* vertical = dynamic_cast<TktxMasterData*>(Form->FirstSelected());
  ASSERT_TRUE(vertical);
  EXPECT_TRUE(vertical->Vertical);
  // 22.67718 pixels are 0.6 cm at 37.7953 pixels to the centimetre.
  EXPECT_NEAR(22.67718, vertical->Left(), 1e-4);
  EXPECT_NEAR(22.67718, vertical->Width(), 1e-4);

  // Free placement: below the lowest band (the bands were stacked when the
  // vertical one came) plus a caption and 4 pixels, on the grid.
  Form->FreeBands = true;
  // Asked before the insertion, because the new band would then be the lowest one itself and move
  // the result down.
  const Extended expected = Form->NextFreeBandTop();
  const Extended gridY = Form->Workspace()->GridY;
  Extended lowest = 0;
  for (TktxComponent* object : Form->Page->Objects())
    if (auto* band = dynamic_cast<TktxBand*>(object); band && !band->Vertical)
      lowest = std::max(lowest, band->Top() + band->Height());
  // Rounds to the nearest grid line. For example, a lowest edge at 150, a caption of 20 and a grid
  // step of 5 give (150 + 20 + 4) / 5 = 34.8, rounded to 35, so the band goes to 175.
  EXPECT_NEAR(std::round((lowest + Form->Workspace()->BandHeaderHeight + 4) / gridY) * gridY,
              expected, 1e-6);
  Form->InsertBandClick(0);
  auto* title = dynamic_cast<TktxReportTitle*>(Form->FirstSelected());
  ASSERT_TRUE(title);
  EXPECT_FALSE(Form->BandEntryEnabled(0));

  // A child band goes between the band and its old child.
  Form->SelectObjects({Data});
  Form->AddChildMIClick(nullptr);
  auto* first = dynamic_cast<TktxChild*>(Form->FirstSelected());
  ASSERT_TRUE(first);
  EXPECT_EQ(first, Data->Child());
  Form->SelectObjects({Data});
  Form->AddChildMIClick(nullptr);
  auto* second = dynamic_cast<TktxChild*>(Form->FirstSelected());
  ASSERT_TRUE(second);
  // The second child takes the place next to the data band and the first hangs below it: Data,
  // second, first. The old child must be handed on to the new one, or it would drop out of the
  // chain.
  EXPECT_EQ(second, Data->Child());
  EXPECT_EQ(first, second->Child());
}

// ---------------------------------------------------------------------------
// Formatting toolbars

TEST_F(DesignerFormTest, FontSizeSkipsFixedObjectsAndBadTextsChangeNothing) {
  auto* third = AddMemo(Report, Data, "Memo3", "Итого", 400, 12);
  Open(Report);
  Sum->Restrictions.Include(rfDontModify);
  Form->SelectObjects({Title, Sum, third});
  Form->FontSizeCB->SetCaption("14");
  // The handler tells from the control passed in which property to set, and reads the value from
  // that control's caption. Calling it directly stands for choosing a size in the box.
  Form->ToolButtonClick(Form->FontSizeCB);
  EXPECT_EQ(14, Title->Font()->Size());
  EXPECT_EQ(14, third->Font()->Size());
  EXPECT_EQ(10, Sum->Font()->Size());
  EXPECT_TRUE(Form->Modified);

  Form->SetModified(false);
  Form->FontSizeCB->SetCaption("крупный"_a);
  // The text is no number, and the exception comes before any object is touched: the size stays 14
  // and the modified flag stays clear.
  EXPECT_THROW(Form->ToolButtonClick(Form->FontSizeCB), Exception);
  EXPECT_FALSE(Form->Modified);
  EXPECT_EQ(14, Title->Font()->Size());
}

TEST_F(DesignerFormTest, BoldClearsTheStyleEntryAndTheFrameBecomesTheSample) {
  TRegisteredObjects registered;
  Open(Report);
  Form->EditAfterInsert = false;  // no text editor after each insertion
  Title->SetStyle("Заголовок"_a);
  Form->SelectObjects({Title});
  Form->BoldB->SetDown(true);
  Form->ToolButtonClick(Form->BoldB);
  EXPECT_TRUE(Title->Font()->Style().Contains(TFontStyle::fsBold));
  // Formatting by hand cuts the link to the named style, as the object no longer looks the way the
  // style says. The style box then shows its entry for no style.
  EXPECT_EQ("", Title->Style());
  EXPECT_EQ("Нет стиля"_a, Form->StyleCB->Caption());

  Form->ToolButtonClick(Form->FrameAllB);
  // The number tells which colour was chosen: 27 sets the frame colour here, and 26 in the next
  // test sets the fill.
  Form->ColorSelected(27, clRed);
  EXPECT_EQ(4u, Title->Frame()->Typ.Count());
  EXPECT_TRUE(Form->FrameTopB->Down());  // the controls follow the new frame

  // The object formatted last serves as the sample: the text inserted next takes over its red
  // frame with four sides and its bold font.
  Form->ObjectsButtonClick(registered.MemoIndex);
  TDesignerWorkspace* ws = Form->Workspace();
  ws->Insertion.Left = 300;
  ws->Insertion.Top = 10;
  ws->Insertion.Width = 80;
  ws->Insertion.Height = 20;
  Form->DoInsert(ws);
  auto* inserted = dynamic_cast<TktxMemoView*>(Form->FirstSelected());
  ASSERT_TRUE(inserted);
  EXPECT_EQ(4u, inserted->Frame()->Typ.Count());
  EXPECT_EQ(clRed, inserted->Frame()->Color());
  EXPECT_TRUE(inserted->Font()->Style().Contains(TFontStyle::fsBold));
}

TEST_F(DesignerFormTest, SnappingToTheGridAndWhatThePageAllows) {
  Open(Report);
  Form->Workspace()->GridX = 10;
  Form->Workspace()->GridY = 10;
  // With a step of 10, left 14 rounds to 10, top 26 to 30 and height 31 to 30. The width 0.4 would
  // round to 0 and make the object vanish, so it becomes one whole step.
  Sum->SetBounds(14, 26, 0.4, 31);
  Form->SelectObjects({Sum});
  Form->ToolButtonClick(Form->SetToGridB);
  EXPECT_DOUBLE_EQ(10, Sum->Left());
  EXPECT_DOUBLE_EQ(30, Sum->Top());
  EXPECT_DOUBLE_EQ(10, Sum->Width());
  EXPECT_DOUBLE_EQ(30, Sum->Height());

  Form->SelectObjects({Form->Page});
  Form->UpdateControls();
  // A page has a fill colour but no text, so the fill button works and the alignment buttons do
  // not.
  EXPECT_TRUE(Form->FillColorB->Enabled());
  EXPECT_FALSE(Form->TextAlignLeftB->Enabled());
  Form->ColorSelected(26, clYellow);
  EXPECT_EQ(clYellow, static_cast<TktxReportPage*>(Form->Page)->Color());
}

// ---------------------------------------------------------------------------
// Zoom, units and status bar

TEST_F(DesignerFormTest, ZoomBoxTextsAndTheWheel) {
  Open(Report);
  struct {
    const char* typed;
    Extended scale;
    // A space before the percent sign is accepted. Typing 0 gives a scale of 1, as a scale of 0
    // could not be drawn, though the box still shows "0%". The comma is the decimal separator.
    const char* shown;
  } cases[] = {{"150 %", 1.5, "150%"}, {"0", 1, "0%"}, {"37,5", 0.375, "37,5%"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Form->ScaleCB()->SetCaption(c.typed);
    Form->ScaleCBClick(nullptr);
    EXPECT_DOUBLE_EQ(c.scale, Form->Scale());
    EXPECT_EQ(c.shown, Form->ScaleCB()->Caption());
  }
  EXPECT_DOUBLE_EQ(0.375, Form->Workspace()->Scale);
  EXPECT_DOUBLE_EQ(0.375, Form->TopRuler()->Scale()) << "the rulers' ticks follow the zoom";
  EXPECT_DOUBLE_EQ(0.375, Form->LeftRuler()->Scale());
  Form->ScaleCB()->SetCaption("сто");
  // A text that is no number throws before the scale is changed, so the last valid zoom stays.
  EXPECT_THROW(Form->ScaleCBClick(nullptr), Exception);
  EXPECT_DOUBLE_EQ(0.375, Form->Scale());

  Form->SetScale(0.32);
  // 120 is one notch of the wheel. From 32% a notch down lands on 30% and not on 27%, so the wheel
  // leaves the zoom on a multiple of 5%; the next notch up gives 35%.
  Form->FormMouseWheel(TShiftState{ssCtrl}, -120);
  EXPECT_DOUBLE_EQ(0.3, Form->Scale());
  Form->FormMouseWheel(TShiftState{ssCtrl}, 120);
  EXPECT_DOUBLE_EQ(0.35, Form->Scale());
  EXPECT_EQ("35%", Form->ScaleCB()->Caption());
}

TEST_F(DesignerFormTest, UnitsConvertAndCycleAndTheStatusShowsPositions) {
  Open(Report);
  Form->SetUnits(duInches);
  EXPECT_DOUBLE_EQ(1, Form->MmToUnits(true, 25.4));
  Form->SetUnits(duChars);
  Form->SelectObjects({Sum});
  // Character units are whole cells: 1.6 rounds to 2 lines of 17 pixels, and 34 / 96 * 25.4 =
  // 8.9958 mm.
  EXPECT_NEAR(8.9958, Form->UnitsToMm(false, 1.6), 1e-4);
  Form->DoNotifyPosition({20, 34, 96, 17});
  // In cells 9.6 pixels wide and 17 high, left 20 is 2.08 and is shown as the whole 2, and top 34
  // is 2. The size 96 by 17 gives 10 and 1.
  EXPECT_EQ("2,00; 2,00", Form->StatusPosition());
  EXPECT_EQ("10,00; 1,00", Form->StatusSize());
  // Characters are never reached by cycling, and on a character grid the
  // panel does nothing.
  Form->CycleUnits();
  EXPECT_EQ(duChars, Form->Units);

  EXPECT_EQ(ruChars, ktxDesignerUnits()) << "the inspector's editors take the designer's unit";
  Form->SetUnits(duCM);
  EXPECT_EQ(ruCM, ktxDesignerUnits());
  EXPECT_EQ("Сантиметры"_a, Form->StatusBar()->Panels()->Items(0)->Text());
  Form->CycleUnits();
  EXPECT_EQ(duInches, Form->Units);
  Form->CycleUnits();
  EXPECT_EQ(duPixels, Form->Units);
  Form->CycleUnits();
  EXPECT_EQ(duCM, Form->Units);
  // Cycling also changes the unit remembered for report pages, which is the one kept in the
  // settings.
  EXPECT_EQ(duCM, Form->ReportPageUnits);
  Form->SelectObjects({Form->Page});
  // 37.7953 pixels are one centimetre. With the page itself selected a size has no meaning, and
  // that field stays empty.
  Form->DoNotifyPosition({37.7953, 0, 0, 0});
  EXPECT_EQ("1,00; 0,00", Form->StatusPosition());
  EXPECT_EQ("", Form->StatusSize());

  Form->SelectObjects({Sum});
  Form->UpdateControls();
  // The memo's text ends with a line break, and the panel shows it as it is; elsewhere the tests
  // strip it with TextOf.
  EXPECT_EQ("Memo2: Сумма: [Доходы]\r\n"_a, Form->StatusBar()->Panels()->Items(2)->Text());
}

// ---------------------------------------------------------------------------
// File commands

TEST_F(DesignerFormTest, NewReportPlacesTheDefaultBands) {
  Open(Report);
  Form->NewReportCmdExecute(Form->NewReportCmd);
  // The same report object is emptied and filled anew, so the objects are looked up by name and
  // the fixture's pointers are not used after this.
  ASSERT_EQ(2, Report.PagesCount());
  auto* page = dynamic_cast<TktxReportPage*>(Report.Pages(1));
  ASSERT_TRUE(page);
  // Shown, the page stacks them in this order, each under a caption strip.
  Extended below = 0;
  for (const char* name : {"ReportTitle1", "MasterData1", "PageFooter1"}) {
    SCOPED_TRACE(name);
    TktxComponent* band = page->FindObject(name);
    ASSERT_TRUE(band);
    // Each band starts at least one caption strip below the end of the previous one. The first
    // starts at 18.9 or lower and ends at 41.6 or lower, so the second cannot start above 60.5.
    EXPECT_GE(band->Top(), below + 18.89765 - 1e-4);
    EXPECT_NEAR(22.67718, band->Height(), 1e-4);
    below = band->Top() + band->Height();
  }
  auto* memo = dynamic_cast<TktxMemoView*>(page->FindObject("Memo1"));
  ASSERT_TRUE(memo);
  // In centimetres the page number stands at 17 and is 2 wide, so it ends at 19 cm, about 718
  // pixels.
  EXPECT_NEAR(642.5201, memo->Left(), 1e-3);
  EXPECT_NEAR(75.5906, memo->Width(), 1e-4);
  EXPECT_EQ(haRight, memo->HAlign);
  EXPECT_EQ(u"[Page#]", TextOf(memo));
  EXPECT_EQ("PascalScript", Report.ScriptLanguage);
  EXPECT_FALSE(Form->Modified);
  EXPECT_EQ("Ketrel - Untitled.kt3", Form->Caption());
}

TEST_F(DesignerFormTest, SavedTemplateLoadsBackIdentically) {
  QTemporaryDir dir;
  const AnsiString fileName = dir.path().toStdString() + "/книга.kt3"_a;
  Open(Report);
  Sum->SetLeft(321);
  Form->SetModified(true);

  // The answer has to be queued before the call, because the file dialog is modal and would
  // otherwise wait for a user.
  AnswerNextDialog(Answer(mrOk, fileName));
  ASSERT_TRUE(Form->SaveFile(true, false));
  // Taken after the save, so it describes the state that went into the file.
  const AnsiString before = TemplateText(&Report);
  EXPECT_FALSE(Form->Modified);
  EXPECT_EQ("Ketrel - книга.kt3"_a, Form->Caption());

  TktxReport loaded(nullptr);
  loaded.IniFile = Report.IniFile;
  Open(loaded);
  Form->LoadFile(fileName, true);
  EXPECT_EQ(before, TemplateText(&loaded));
  EXPECT_EQ("Page1", Form->Page->Name());
  // Loading starts a new undo history, so nothing leads back to the report shown before.
  EXPECT_FALSE(Form->UndoCmd->Enabled());
}

TEST_F(DesignerFormTest, OpeningWhileModifiedAndCancellingKeepsTheReport) {
  Open(Report);
  Sum->SetLeft(250);
  Form->SetModified(true);
  // Set by the caller beforehand. LoadFile has to leave it as it found it even when it ends early,
  // which the checks below test.
  Report.EngineOptions()->SetSilentMode(true);
  AnswerNextDialog(Answer(mrCancel));
  Form->LoadFile("/nowhere/отчет.kt3"_a, false);
  // The same pointer is still found, so the report was not rebuilt and put back but left alone.
  EXPECT_EQ(Sum, Report.FindObject("Memo2"));
  EXPECT_DOUBLE_EQ(250, Sum->Left());
  EXPECT_TRUE(Report.EngineOptions()->SilentMode());

  // Cancelling the open dialog leaves the silent mode as it was too.
  AnswerNextDialog(Answer(mrCancel));
  Form->LoadFile("", false);
  EXPECT_TRUE(Report.EngineOptions()->SilentMode());
}

TEST_F(DesignerFormTest, AFileThatCannotBeOpenedIsReported) {
  Open(Report);
  AnswerNextDialog(Answer(mrOk));
  Form->LoadFile("/nowhere/отчет.kt3"_a, false);
  EXPECT_EQ("Не удалось открыть файл"_a, LastShownDialog().Text);
  // No answer is left over, so the message was really shown and took the one queued for it.
  EXPECT_EQ(0, PendingDialogAnswers());
  EXPECT_NE(nullptr, Form->Page);
}

TEST_F(DesignerFormTest, RecentFilesKeepTheLastEightMostRecentLast) {
  Open(Report);
  const AnsiString folder = ProgramFolder() + "отчеты/"_a;
  // Nine files are added in turn, so 1.kt3, the oldest, drops out and 2.kt3 becomes the first.
  for (int i = 1; i <= 9; ++i)
    Form->UpdateRecentFiles(folder + IntToStr(i) + ".kt3");
  ASSERT_EQ(8, Form->RecentFiles()->Count());
  EXPECT_EQ(folder + "2.kt3", Form->RecentFiles()->Strings(0));
  // A name already listed moves to the end instead of being added a second time, so the count
  // stays 8.
  Form->UpdateRecentFiles(folder + "4.kt3");
  EXPECT_EQ(8, Form->RecentFiles()->Count());
  EXPECT_EQ(folder + "4.kt3", Form->RecentFiles()->Strings(7));
}

// Every installation of the program shares the user's settings: each
// leaves out the templates of another installation's folder (one that holds
// the program file), and keeps those stored while they exist; templates
// anywhere else are listed.
TEST_F(DesignerFormTest, RecentFilesLeaveOutOtherProgramFoldersTemplates) {
  QTemporaryDir other;
  const AnsiString otherFolder = FromQPath(other.path()) + "/";
  // Creates an empty file named like the running program, which makes this folder count as another
  // installation.
  ASSERT_TRUE(
      QFile(ToQPath(otherFolder + ExtractFileName(ModuleFileName()))).open(QIODevice::WriteOnly));
  const AnsiString kept = otherFolder + "reports/книга.kt3"_a;
  ASSERT_TRUE(ForceDirectories(ExtractFilePath(kept)));
  ASSERT_TRUE(QFile(ToQPath(kept)).open(QIODevice::WriteOnly));
  // This file is not created, so its entry is dropped when the settings are saved again.
  const AnsiString gone = otherFolder + "old/касса.kt3"_a;
  // Neither this file nor the one in home is created. Both are listed all the same: whether a file
  // exists matters just for entries from another installation.
  const AnsiString own = ProgramFolder() + "reports/pr_orvek.kt3";
  const AnsiString home = FromQPath(SettingsDir.path()) + "/отчеты/склад.kt3"_a;
  {
    TStringList stored;
    for (const AnsiString& name : {kept, own, gone, home})
      stored.Add(name);
    std::unique_ptr<TCustomIniFile> ini = Report.GetIniFile();
    // A scale has to be stored too, because a zoom of 0 makes the window ignore the stored state,
    // including the list of files.
    ini->WriteFloat("Form4.TktxDesignerForm", "Scale", 1);
    ini->WriteInteger("Form4.TktxDesignerForm", "WorkspaceColor", Integer(clWindow));
    ini->WriteString("Form4.TktxDesignerForm", "RecentFiles", "\"" + stored.CommaText() + "\"");
    // Written to disk now, since the window reads the settings through an ini object of its own.
    ini->UpdateFile();
  }
  Open(Report);
  ASSERT_EQ(2, Form->RecentFiles()->Count());
  EXPECT_EQ(own, Form->RecentFiles()->Strings(0));
  EXPECT_EQ(home, Form->RecentFiles()->Strings(1));
  // A template saved into the other installation's folder is not added to this list either.
  Form->UpdateRecentFiles(otherFolder + "reports/saved.kt3");
  EXPECT_EQ(2, Form->RecentFiles()->Count());
  Form->SaveState();

  TStringList stored;
  stored.SetCommaText(Report.GetIniFile()->ReadString("Form4.TktxDesignerForm", "RecentFiles", ""));
  // The entry hidden from the list was kept aside and written back in its old place. The missing
  // file is gone, and the name refused above was not stored.
  ASSERT_EQ(3, stored.Count());
  EXPECT_EQ(kept, stored.Strings(0));
  EXPECT_EQ(own, stored.Strings(1));
  EXPECT_EQ(home, stored.Strings(2));
}

// ---------------------------------------------------------------------------
// Stored settings

TEST_F(DesignerFormTest, FirstStartUsesTheBuiltInLayout) {
  // The settings folder is still empty, so each value below is a default and not one read from the
  // file.
  Open(Report);
  EXPECT_TRUE(Form->EditAfterInsert);
  EXPECT_EQ(wsMaximized, Form->WindowState());
  EXPECT_DOUBLE_EQ(1, Form->Scale());
  EXPECT_EQ(duCM, Form->Units);
  EXPECT_TRUE(Form->ShowGuides);
  // The inspector docks at the left, the data tree at the right at its own
  // stored width.
  EXPECT_EQ(Form->LeftDockSite2, HostDockSite(Form->Inspector()));
  EXPECT_EQ(Form->RightDockSite, HostDockSite(Form->DataTree()));
  EXPECT_EQ(143, Form->RightDockSite->Width());
  EXPECT_EQ(75, Form->Inspector()->SplitterPos());
  EXPECT_EQ(65, Form->Inspector()->HintHeight());
}

TEST_F(DesignerFormTest, ToggledToolWindowsComeBackAtTheWidthTheirSiteKept) {
  Open(Report);
  TktxObjectInspector* inspector = Form->Inspector();
  ASSERT_EQ(Form->LeftDockSite2, HostDockSite(inspector));
  // The check marks of the toggle commands are brought up to date by this command. It is therefore
  // run before they are read, here and again after the text toolbar is hidden.
  Form->ToolbarsCmd->Execute();
  EXPECT_TRUE(Form->InspectorTBCmd->Checked());
  EXPECT_TRUE(Form->TextTBCmd->Checked());
  const Integer width = inspector->Width();
  Form->InspectorTBCmd->Execute();
  EXPECT_FALSE(inspector->Visible());
  EXPECT_EQ(width, Form->LeftDockSite2->PanelSize);
  // The width is spoiled while the inspector is hidden, so the old width can come back from the
  // dock site's PanelSize alone.
  inspector->SetWidth(20);
  Form->InspectorTBCmd->Execute();
  EXPECT_TRUE(inspector->Visible());
  EXPECT_EQ(width, inspector->Width());

  Form->TextTBCmd->Execute();
  Form->ToolbarsCmd->Execute();
  EXPECT_FALSE(Form->TextTBCmd->Checked());
  EXPECT_TRUE(Form->FrameTBCmd->Checked());
}

TEST_F(DesignerFormTest, DockSitesAreSavedOnlyWhileTheToolWindowsKeepTheirNames) {
  Open(Report);
  Form->SaveState();
  {
    std::unique_ptr<TCustomIniFile> ini = Report.GetIniFile();
    EXPECT_EQ("LeftDockSite2", ini->ReadString("Form4.TktxObjectInspector", "Dock4", ""));
    EXPECT_FALSE(ini->ReadString("Dock4.LeftDockSite2", "Data2005", "").empty());
    EXPECT_TRUE(ini->SectionExists("Dock4.CodeDockSite"));
  }
  // Floated and saved again, the inspector comes back floating.
  ManualFloat(Form->Inspector(), TRect{100, 100, 300, 500});
  Form->SaveState();
  Open(Report);
  EXPECT_EQ(nullptr, HostDockSite(Form->Inspector()));

  // Without the old file the dock section saved above cannot be found again, and the last check
  // speaks for this save alone.
  QFile::remove(QString::fromStdString(Report.IniFile));
  Open(Report);
  // Dock sites store their windows by name, so with a changed name no dock section is written. The
  // inspector's own section is found by its class and is still saved.
  Form->Inspector()->SetName("Inspector2");
  Form->SaveState();
  std::unique_ptr<TCustomIniFile> ini = Report.GetIniFile();
  EXPECT_TRUE(ini->SectionExists("Form4.TktxObjectInspector"));
  EXPECT_FALSE(ini->SectionExists("Dock4.LeftDockSite2"));
}

TEST_F(DesignerFormTest, SettingsComeBackInTheNextWindow) {
  Open(Report);
  Form->SetScale(1.5);
  // Sets the remembered unit and not the current one. The next window takes it over as Units when
  // it shows the report page.
  Form->ReportPageUnits = duInches;
  Form->GridSize[2] = 8;
  Form->EditAfterInsert = false;
  Form->FreeBands = true;
  Form->UpdateRecentFiles(ProgramFolder() + "отчеты/книга.kt3"_a);
  Form->UpdateRecentFiles(ProgramFolder() + "отчеты/касса.kt3"_a);
  Form->Inspector()->SetSplitterPos(90);
  Form->Inspector()->SetHintHeight(40);
  Form->SaveState();

  Open(Report);
  EXPECT_DOUBLE_EQ(1.5, Form->Scale());
  EXPECT_EQ(duInches, Form->Units);
  EXPECT_DOUBLE_EQ(8, Form->GridSize[2]);
  EXPECT_FALSE(Form->EditAfterInsert);
  EXPECT_TRUE(Form->FreeBands);
  ASSERT_EQ(2, Form->RecentFiles()->Count());
  EXPECT_EQ(ProgramFolder() + "отчеты/касса.kt3"_a, Form->RecentFiles()->Strings(1));
  EXPECT_EQ(90, Form->Inspector()->SplitterPos());
  EXPECT_EQ(40, Form->Inspector()->HintHeight());

  // A grid step stored as 0 reads as its default; a zoom stored as 0 makes
  // the whole stored state be ignored.
  // So does a splitter past the inspector's edge, or a hint too low.
  {
    std::unique_ptr<TCustomIniFile> ini = Report.GetIniFile();
    // The keys count from 1 and the array from 0, so Grid3 belongs to GridSize[2], whose default
    // is 4.
    ini->WriteFloat("Form4.TktxDesignerForm", "Grid3", 0);
    ini->WriteInteger("Form4.TktxObjectInspector", "SplitPos", 5000);
    ini->WriteInteger("Form4.TktxObjectInspector", "Split1Pos", 3);
    ini->UpdateFile();
  }
  Form->LoadState(false, false);
  EXPECT_DOUBLE_EQ(4, Form->GridSize[2]);
  // A position of 5000 lies outside the inspector and becomes half its width. The hint height of 3
  // is replaced by the default of 65.
  EXPECT_EQ(Form->Inspector()->Width() / 2, Form->Inspector()->SplitterPos());
  EXPECT_EQ(65, Form->Inspector()->HintHeight());
  EXPECT_DOUBLE_EQ(1.5, Form->Scale());
  {
    std::unique_ptr<TCustomIniFile> ini = Report.GetIniFile();
    ini->WriteFloat("Form4.TktxDesignerForm", "Scale", 0);
    ini->UpdateFile();
  }
  Form->LoadState(false, false);
  EXPECT_DOUBLE_EQ(1, Form->Scale());
  // False was stored for this setting. That it reads true shows that the zoom of 0 discards the
  // other values as well.
  EXPECT_TRUE(Form->EditAfterInsert);
}

TEST_F(DesignerFormTest, PreparedPageModeSavesNoSettings) {
  Open(Report, true);
  Form->SetScale(2);
  Form->SaveState();
  std::unique_ptr<TCustomIniFile> ini = Report.GetIniFile();
  // The default of 0 comes back because the key was not written, although the scale had been set
  // to 2.
  EXPECT_DOUBLE_EQ(0, ini->ReadFloat("Form4.TktxDesignerForm", "Scale", 0));
}

// ---------------------------------------------------------------------------
// Settings component and closing

TEST_F(DesignerFormTest, TheSettingsComponentGivesRestrictionsAndTheExtension) {
  EXPECT_TRUE(TktxDesignerForm::CheckOp(drDontSaveReport));
  struct {
    const char* ext;
    const char* expected;
  } cases[] = {{".kt3", "kt3"}, {".", "."}, {"rpt", "rpt"}};
  for (const auto& c : cases) {
    // The settings apply to the program while this object exists. It is created before the window,
    // which reads them, and is destroyed at the end of each round, so CheckOp allows saving again
    // after the loop.
    TktxDesigner comp(nullptr);
    comp.TemplatesExt = c.ext;
    comp.Restrictions.Include(drDontSaveReport);
    EXPECT_FALSE(TktxDesignerForm::CheckOp(drDontSaveReport));
    EXPECT_TRUE(TktxDesignerForm::CheckOp(drDontLoadReport));
    std::unique_ptr<TktxDesignerForm> form(
        TCustomForm::Create<TktxDesignerForm>(nullptr, &Report, false));
    // A leading dot is dropped, so ".kt3" becomes "kt3". A dot on its own stays, since nothing
    // would be left without it.
    EXPECT_EQ(c.expected, form->TemplatesExt);
  }
  EXPECT_TRUE(TktxDesignerForm::CheckOp(drDontSaveReport));
}

// One way of closing the window: the state before, the answer given and what must hold afterwards.
// The modified flag tells the report whether it was changed, so it stays set after Yes and is
// cleared by No.
struct TCloseCase {
  const char* name;
  bool previewMode;
  bool modified;
  TModalResult answer;  // mrNone: no question expected
  bool closeQuery;
  bool canClose;
  bool modifiedAfter;
};

TEST_F(DesignerFormTest, CloseQueryAsksOnlyAboutChangesAndHandsBackTheFlag) {
  QTemporaryDir dir;
  const TCloseCase cases[] = {
      {"not modified", false, false, mrNone, true, true, false},
      {"answered No", false, true, mrNo, true, true, false},
      {"answered Yes", false, true, mrYes, true, true, true},
      {"answered Cancel", false, true, mrCancel, true, false, true},
      {"no close query", false, true, mrNone, false, true, true},
      {"page answered Yes", true, true, mrYes, true, true, true},
      {"page answered No", true, true, mrNo, true, true, false},
  };
  for (const TCloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    TktxDesigner comp(nullptr);
    comp.CloseQuery = c.closeQuery;
    TktxReport report(nullptr);
    BuildReport(report);
    // A file name lets Yes save without asking where to, and the question shows its last part.
    report.FileName = dir.path().toStdString() + "/закрытие.kt3"_a;
    Open(report, c.previewMode);
    if (c.modified)
      Form->SetModified(true);
    if (c.answer != mrNone)
      AnswerNextDialog(Answer(c.answer));
    EXPECT_EQ(c.canClose, Form->CloseQuery());
    // If a question was expected but not asked, its answer would still be waiting here.
    EXPECT_EQ(0, PendingDialogAnswers());
    EXPECT_EQ(c.modifiedAfter, Form->Modified);
    if (c.answer != mrNone) {
      EXPECT_EQ(c.previewMode ? "Сохранить изменения?"_a : "Сохранить изменения в закрытие.kt3?"_a,
                LastShownDialog().Text);
    }
    // The window has to go before this round's report and settings component, which end with the
    // loop body.
    Form.reset();
    ClearDialogAnswers();
  }
}

TEST_F(DesignerFormTest, TheReportOpensItsDesignerModallyAndGetsTheFlagBack) {
  bool seen = false;
  // DesignReport does not return while the window is open. The timer fires inside its event loop,
  // which is the place from which the test can act on the window and close it.
  QTimer::singleShot(0, [&] {
    auto* form = dynamic_cast<TktxDesignerForm*>(Report.Designer);
    ASSERT_TRUE(form);
    seen = true;
    EXPECT_EQ("Page1", form->Page->Name());
    form->SetModified(true);
    AnswerNextDialog(Answer(mrNo));
    form->Close();
  });
  Report.DesignReport();
  EXPECT_TRUE(seen);
  EXPECT_EQ(nullptr, Report.Designer);
  // Answering No discards the change, so the report gets a cleared flag back although the window
  // had been modified.
  EXPECT_FALSE(Report.Modified);

  QTimer::singleShot(0, [&] {
    auto* form = dynamic_cast<TktxDesignerForm*>(Report.Designer);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->IsPreviewDesigner);
    form->SetModified(true);
    AnswerNextDialog(Answer(mrYes));
    form->Close();
  });
  // The result tells whether the page was changed, so answering Yes gives true.
  EXPECT_TRUE(Report.DesignPreviewPage());
}

TEST_F(DesignerFormTest, SeveralDesignerWindowsKeepTheirOwnReports) {
  TktxReport other(nullptr);
  BuildReport(other);
  // Created without Open, which keeps a single window and would destroy the first when making the
  // second.
  std::unique_ptr<TktxDesignerForm> first(
      TCustomForm::Create<TktxDesignerForm>(nullptr, &Report, false));
  std::unique_ptr<TktxDesignerForm> second(
      TCustomForm::Create<TktxDesignerForm>(nullptr, &other, false));
  first->Show();
  second->Show();
  // Looked up afresh in the other report. The pointer is not used again after the deletion, and
  // the undo is checked by name.
  auto* otherSum = other.FindObject("Memo2");
  second->SelectObjects({otherSum});
  second->DeleteCmdExecute(nullptr);
  EXPECT_EQ(nullptr, other.FindObject("Memo2"));
  EXPECT_TRUE(second->Modified);
  EXPECT_FALSE(first->Modified);
  EXPECT_NE(nullptr, Report.FindObject("Memo2"));
  second->UndoCmdExecute(nullptr);
  EXPECT_NE(nullptr, other.FindObject("Memo2"));
  // Each window has its own undo history, so the steps taken in the second leave the first with
  // nothing to undo.
  EXPECT_FALSE(first->UndoCmd->Enabled());
}

}  // namespace
