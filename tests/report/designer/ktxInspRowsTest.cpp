// Rows of the object inspector of the designer shown modally that take
// their values from lists and dialogs, used as the report's author uses
// them: the handlers offered for an event, a handler asked for where the
// script has no main block, the members of the font's style, the cursor
// picked from its list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Dialogs.h"
#include "report/designer/ktxCodeUtils.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class InspectorRowsTest : public ModalDesignerFixture {
 protected:
  static Integer Row(TktxObjectInspector* inspector, const AnsiString& name) {
    for (Integer i = 0; i < inspector->RowCount(); ++i)
      if (inspector->RowName(i) == name)
        return i;
    return -1;
  }
  static void ShowEvents(TktxObjectInspector* inspector) {
    const TRect tab = inspector->Tabs->ItemRect(1);
    UserClick(inspector->Tabs, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
  }
  // A double click on the row's value: the first press picks the row and
  // puts its edit there, the second lands on the edit.
  static void DoubleClickValue(TktxObjectInspector* inspector, const AnsiString& name) {
    const Integer row = Row(inspector, name);
    ASSERT_GE(row, 0) << name;
    // The inspector turned with the wheel until the row is in sight.
    TControlScrollBar* bar = inspector->Box->VertScrollBar();
    const Integer h = inspector->RowHeight();
    for (Integer turn = 0; turn < 20; ++turn) {
      const Integer below = (row + 1) * h - bar->Position() - inspector->Box->ClientHeight();
      const Integer above = bar->Position() - row * h;
      if (below <= 0 && above <= 0)
        break;
      SystemWheel(inspector->Box->Handle(), QPoint(20, 20), below > 0 ? -1 : 1);
      Application->ProcessMessages();
    }
    ASSERT_LE((row + 1) * h - bar->Position(), inspector->Box->ClientHeight()) << name;
    ASSERT_GE(row * h, bar->Position()) << name;
    const Integer x = inspector->SplitterPos() + 20, y = row * h + 4;
    UserMouse(inspector->PB, QEvent::MouseMove, x, y);
    UserDoubleClickPress(inspector->PB, x, y);
    UserMouse(inspector->PB, QEvent::MouseButtonRelease, x, y);
    Application->ProcessMessages();
  }
  // The report picked from the inspector's object list with the keys.
  void PickReport(TktxObjectInspector* inspector) {
    UserClick(inspector->ObjectsCB);
    ASSERT_TRUE(inspector->ObjectsCB->DroppedDown());
    const Integer report =
        inspector->ObjectsCB->Items()->IndexOfObject(static_cast<TObject*>(&Report));
    ASSERT_GE(report, 0) << "the report is not in the object list";
    UserKey(Qt::Key_Home);
    for (Integer i = 0; i < report; ++i)
      UserKey(Qt::Key_Down);
    UserKey(Qt::Key_Return);
    Application->ProcessMessages();
  }
  static std::vector<AnsiString> Entries(TListBox* list) {
    std::vector<AnsiString> entries;
    for (Integer i = 0; i < list->Items()->Count(); ++i)
      entries.push_back(list->Items()->Strings(i));
    return entries;
  }
};

// The messages of the exceptions the application is handed while it lives.
class TInspectorToldErrors {
 public:
  TInspectorToldErrors() : FSaved(Application->OnException) {
    Application->OnException = [this](TObject*, Exception* e) {
      Told.push_back(AnsiToUtf8(e->Message()));
    };
  }
  ~TInspectorToldErrors() { Application->OnException = FSaved; }
  TInspectorToldErrors(const TInspectorToldErrors&) = delete;
  TInspectorToldErrors& operator=(const TInspectorToldErrors&) = delete;
  std::vector<std::string> Told;

 private:
  TExceptionEvent FSaved;
};

// The event row's list offers the handlers whose parameters fit the event
// (a Cyrillic name among them), not one for another kind of sender; the one
// picked names the event; a double click then goes to its body without
// writing anything.
TEST_F(InspectorRowsTest, AnEventsListOffersTheFittingHandlersAndGoesToThePickedOne) {
  Report.ScriptLanguage = "PascalScript";
  const AnsiString script = Utf8ToAnsi(
      "procedure Итоги(Sender: TktxComponent);\n"
      "begin\n"
      "  Sender.Visible := True;\n"
      "end;\n"
      "\n"
      "procedure Щелчок(Sender: TktxView; Button: TMouseButton; Shift: Integer; var Modified: "
      "Boolean);\n"
      "begin\n"
      "end;\n"
      "\n"
      "begin\n"
      "end.");
  Report.ScriptText()->SetText(script);
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    ShowEvents(inspector);
    form->SetModified(false);
    ClickValue(inspector, "OnBeforePrint");
    ASSERT_TRUE(inspector->ComboBtn->Visible()) << "the event row has no list button";
    UserClick(inspector->ComboBtn);
    TListBox* list = OpenPopup<TListBox>();
    ASSERT_NE(list, nullptr) << "no list came up";
    EXPECT_EQ(Entries(list), std::vector<AnsiString>{"Итоги"_a});
    ClickEntry(list, 0);
    Application->ProcessMessages();
    EXPECT_EQ(Sum->OnBeforePrint, "Итоги"_a);
    EXPECT_TRUE(form->Modified);

    const AnsiString before = form->GetCode()->Text();
    form->SetModified(false);
    DoubleClickValue(inspector, "OnBeforePrint");
    ASSERT_EQ(form->Page, nullptr) << "the code page was not shown";
    TktxSyntaxMemo* code = form->CodeWindow();
    EXPECT_EQ(code->GetPos().Y, 3) << "the caret is not on the handler's first body line";
    EXPECT_EQ(code->GetPos().X, 1);
    EXPECT_EQ(code->Lines()->Text(), before) << "the code was written to";
    EXPECT_FALSE(form->Modified);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A script that never ends its main program has no place for a handler:
// the double click tells so, leaves the event unnamed and the code as it
// was.
TEST_F(InspectorRowsTest, AHandlerAskedForWhereTheScriptHasNoMainBlockIsRefused) {
  Report.ScriptLanguage = "PascalScript";
  Report.ScriptText()->SetText(Utf8ToAnsi("begin\n  ShowMessage('Отчёт');\n"));
  Sum->OnBeforePrint.clear();
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    ShowEvents(inspector);
    const AnsiString before = form->GetCode()->Text();
    TInspectorToldErrors errors;
    DoubleClickValue(inspector, "OnBeforePrint");
    EXPECT_EQ(errors.Told, std::vector<std::string>{"Не удалось найти главную процедуру"});
    EXPECT_EQ(Sum->OnBeforePrint, "");
    EXPECT_EQ(inspector->RowValue(Row(inspector, "OnBeforePrint")), "");
    EXPECT_EQ(form->GetCode()->Text(), before);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The font's style opened under its row: each member's value double
// clicked turns the member on and, the second time, off; the style row
// shows the members that are on.
TEST_F(InspectorRowsTest, TheFontStylesMembersAreTurnedOnAndOffByDoubleClicks) {
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    form->SetModified(false);
    for (const char* name : {"Font", "Style"}) {
      GoToRow(inspector, name);
      const Integer row = inspector->SelectedRow();
      const Integer boxX = (name == AnsiString("Font") ? 0 : 1) * 12 + 5;
      UserClick(inspector->PB, boxX, row * inspector->RowHeight() + 4);
      ASSERT_GT(Row(inspector, name == AnsiString("Font") ? "Style" : "fsBold"), row)
          << name << " did not open";
    }
    ASSERT_FALSE(Sum->Font()->Style().Contains(fsBold));
    ASSERT_FALSE(Sum->Font()->Style().Contains(fsItalic));
    DoubleClickValue(inspector, "fsItalic");
    EXPECT_TRUE(Sum->Font()->Style().Contains(fsItalic));
    EXPECT_EQ(inspector->RowValue(Row(inspector, "fsItalic")), "True");
    EXPECT_EQ(inspector->RowValue(Row(inspector, "Style")), "[fsItalic]");
    EXPECT_TRUE(form->Modified);
    DoubleClickValue(inspector, "fsBold");
    EXPECT_EQ(inspector->RowValue(Row(inspector, "Style")), "[fsBold,fsItalic]");
    DoubleClickValue(inspector, "fsItalic");
    DoubleClickValue(inspector, "fsBold");
    EXPECT_FALSE(Sum->Font()->Style().Contains(fsItalic));
    EXPECT_FALSE(Sum->Font()->Style().Contains(fsBold));
    EXPECT_EQ(inspector->RowValue(Row(inspector, "Style")), "[]");
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The cursor's list is sorted; the entry clicked is taken, and a name typed
// in any letter case too.
TEST_F(InspectorRowsTest, TheCursorIsPickedFromItsSortedListOrTyped) {
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    GoToRow(inspector, "Cursor");
    EXPECT_EQ(inspector->Edit1->Text(), "crDefault");
    UserClick(inspector->ComboBtn);
    TListBox* list = OpenPopup<TListBox>();
    ASSERT_NE(list, nullptr);
    std::vector<AnsiString> entries = Entries(list);
    EXPECT_TRUE(std::is_sorted(
        entries.begin(), entries.end(),
        [](const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b) < 0; }));
    const auto hand = std::find(entries.begin(), entries.end(), "crHandPoint");
    ASSERT_NE(hand, entries.end());
    ClickEntry(list, Integer(hand - entries.begin()));
    Application->ProcessMessages();
    EXPECT_EQ(Sum->Cursor, crHandPoint);
    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType("CRIBEAM");
    UserKey(Qt::Key_Return);
    EXPECT_EQ(Sum->Cursor, crIBeam);
    EXPECT_EQ(inspector->RowValue(Row(inspector, "Cursor")), "crIBeam");
    EXPECT_EQ(inspector->Edit1->Text(), "crIBeam") << "the box kept the typed letters";
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The band's child is picked by name: its list offers the page's child
// bands only; a name typed in another letter case is found; a name of no
// child band is refused with the message and the child kept; an empty text
// takes the child away.
TEST_F(InspectorRowsTest, ABandsChildIsPickedByNameFromThePage) {
  auto* band = dynamic_cast<TktxBand*>(Sum->Parent());
  ASSERT_NE(band, nullptr);
  auto* child = new TktxChild(&Report);
  child->SetParent(band->Parent());
  child->SetName("Child1");
  child->SetBounds(0, 200, 718, 30);
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    ClickOn(form->Workspace(), band, 650, 30);
    ASSERT_EQ(form->FirstSelected(), band);
    GoToRow(inspector, "Child");
    UserClick(inspector->ComboBtn);
    TListBox* list = OpenPopup<TListBox>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Entries(list), std::vector<AnsiString>{"Child1"});
    ClickEntry(list, 0);
    Application->ProcessMessages();
    EXPECT_EQ(band->Child(), child);

    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType("");
    UserKey(Qt::Key_Delete);
    UserKey(Qt::Key_Return);
    EXPECT_EQ(band->Child(), nullptr);

    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType("CHILD1");
    UserKey(Qt::Key_Return);
    EXPECT_EQ(band->Child(), child);
    EXPECT_EQ(inspector->Edit1->Text(), "Child1") << "the box kept the typed letters";

    TDialogAnswer ok;
    AnswerNextDialog(ok);
    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType("Memo1");
    UserKey(Qt::Key_Return);
    EXPECT_EQ(PendingDialogAnswers(), 0);
    EXPECT_EQ(LastShownDialog().Text, "Неверное значение свойства"_a);
    EXPECT_EQ(band->Child(), child);
    EXPECT_EQ(inspector->Edit1->Text(), "Child1");
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// Two memos picked with a click and a Shift+click: the font dialog of the
// Font row cancelled changes neither; confirmed, its font goes to both, and
// so does a size typed under the opened row.
TEST_F(InspectorRowsTest, TheFontDialogForTwoPickedMemosWritesBoth) {
  auto* other = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo2"));
  other->Font()->SetSize(8);
  Sum->Font()->SetSize(12);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);
    Integer x = Integer(other->AbsLeft()) + 20, y = Integer(other->AbsTop()) + 10;
    UserMouse(surface, QEvent::MouseMove, x - 5, y);
    HWND handle = UserWindowPoint(surface, x, y);
    SystemClick(handle, handle->ClientRectInWidget().topLeft() + QPoint(x, y), Qt::LeftButton,
                Qt::ShiftModifier);
    Application->ProcessMessages();
    ASSERT_EQ(form->SelectedCount(), 2);
    TktxObjectInspector* inspector = form->Inspector();
    GoToRow(inspector, "Font");
    ASSERT_TRUE(inspector->EditBtn->Visible()) << "the font row has no dialog button";
    form->SetModified(false);
    TDialogAnswer cancel;
    cancel.Result = mrCancel;
    cancel.FontSize = 20;
    AnswerNextDialog(cancel);
    UserClick(inspector->EditBtn);
    Application->ProcessMessages();
    EXPECT_EQ(PendingDialogAnswers(), 0) << "no font dialog came up";
    EXPECT_EQ(Sum->Font()->Size(), 12);
    EXPECT_EQ(other->Font()->Size(), 8);
    EXPECT_FALSE(form->Modified);

    TDialogAnswer ok;
    ok.FontSize = 15;
    AnswerNextDialog(ok);
    UserClick(inspector->EditBtn);
    Application->ProcessMessages();
    EXPECT_EQ(PendingDialogAnswers(), 0) << "no font dialog came up";
    EXPECT_EQ(Sum->Font()->Size(), 15);
    EXPECT_EQ(other->Font()->Size(), 15) << "the second memo kept its font";
    EXPECT_NE(Sum->Font(), other->Font());
    EXPECT_TRUE(form->Modified);

    // The font's size typed under its opened row goes to both as well.
    const Integer font = inspector->SelectedRow();
    UserClick(inspector->PB, 5, font * inspector->RowHeight() + 4);
    GoToRow(inspector, "Size");
    UserType("9");
    UserKey(Qt::Key_Return);
    EXPECT_EQ(Sum->Font()->Size(), 9);
    EXPECT_EQ(other->Font()->Size(), 9) << "the second memo's font size was not written";
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The colour row double clicked opens the colour dialog: cancelled, the
// colour stays; confirmed, the colour chosen is taken and shown by name.
TEST_F(InspectorRowsTest, TheColourDialogFromADoubleClickOnTheColourRow) {
  Sum->Color = clNone;
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    GoToRow(inspector, "Color");
    form->SetModified(false);
    TDialogAnswer cancel;
    cancel.Result = mrCancel;
    cancel.Color = clRed;
    AnswerNextDialog(cancel);
    DoubleClickValue(inspector, "Color");
    EXPECT_EQ(PendingDialogAnswers(), 0) << "no colour dialog came up";
    EXPECT_EQ(Sum->Color, clNone);
    EXPECT_FALSE(form->Modified);

    TDialogAnswer ok;
    ok.Color = clRed;
    AnswerNextDialog(ok);
    DoubleClickValue(inspector, "Color");
    EXPECT_EQ(PendingDialogAnswers(), 0) << "no colour dialog came up";
    EXPECT_EQ(Sum->Color, clRed);
    EXPECT_EQ(inspector->RowValue(Row(inspector, "Color")), "clRed");
    EXPECT_TRUE(form->Modified);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The page's paper is picked by name from the printer's papers; the page
// takes the paper's size, which its width row shows in the designer's unit.
TEST_F(InspectorRowsTest, ThePagesPaperIsPickedFromThePrintersList) {
  auto* page = dynamic_cast<TktxReportPage*>(Report.Pages(1));
  ASSERT_NE(page, nullptr);
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    ClickOn(form->Workspace(), page, 300, 400);
    ASSERT_EQ(form->FirstSelected(), page);
    GoToRow(inspector, "PaperSize");
    UserClick(inspector->ComboBtn);
    TListBox* list = OpenPopup<TListBox>();
    ASSERT_NE(list, nullptr) << "the paper row has no list";
    const std::vector<AnsiString> entries = Entries(list);
    const auto a5 = std::find_if(entries.begin(), entries.end(),
                                 [](const AnsiString& name) { return name.starts_with("A5"); });
    ASSERT_NE(a5, entries.end()) << "no A5 among " << entries.size() << " papers";
    ClickEntry(list, Integer(a5 - entries.begin()));
    Application->ProcessMessages();
    EXPECT_EQ(page->PaperSize, 11);
    EXPECT_NEAR(page->PaperWidth, 148, 0.5);
    EXPECT_EQ(inspector->Edit1->Text(), *a5);
    EXPECT_TRUE(form->Modified);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The report picked from the object list: its events are on the Events tab
// with the handlers they take; a double click on the dialogs event writes
// a handler with the variable result.
TEST_F(InspectorRowsTest, TheReportsEventsWriteHandlersOfTheirKind) {
  Report.ScriptLanguage = "PascalScript";
  Report.ScriptText()->SetText("begin\nend.");
  Report.OnRunDialogs.clear();
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    PickReport(inspector);
    ShowEvents(inspector);
    for (const char* event : {"OnRunDialogs", "OnStartReport", "OnStopReport"})
      EXPECT_GE(Row(inspector, event), 0) << event << " is not among the events";
    if (Row(inspector, "OnRunDialogs") < 0)
      return;
    DoubleClickValue(inspector, "OnRunDialogs");
    ASSERT_FALSE(Report.OnRunDialogs.empty()) << "no handler was named";
    const Integer header =
        ktxFindEventHandler(form->GetCode(), "PascalScript", Report.OnRunDialogs);
    ASSERT_GE(header, 0) << "no handler was written";
    EXPECT_TRUE(form->GetCode()->Strings(header).ends_with("(var Result: Boolean);"))
        << form->GetCode()->Strings(header);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

}  // namespace
