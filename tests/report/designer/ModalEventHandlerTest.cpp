// A handler written from the object inspector in each script language, as
// the author writes it in the designer shown modally: a double click on the
// memo's OnBeforePrint row writes the empty handler and puts the caret in
// its body, the body is typed there, and the report runs it.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "report/designer/ktxCodeUtils.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class EventHandlerTest : public ModalDesignerFixture {};

struct TLanguageCase {
  const char* language;
  const char* script;  // globals and the main program, UTF-8
  const char* body;    // the line typed into the handler, UTF-8
};

// The texts of the memos on the first prepared page.
std::vector<WideString> PreparedMemoTexts(TktxReport& report) {
  std::vector<WideString> texts;
  TktxReportPage* page = report.PreviewPages()->GetPage(0);
  if (!page)
    return texts;
  for (TktxComponent* object : page->AllObjects())
    if (auto* memo = dynamic_cast<TktxCustomMemoView*>(object))
      texts.push_back(memo->MemoText());
  return texts;
}

TEST_F(EventHandlerTest, TheHandlerWrittenFromTheInspectorRunsInEachLanguage) {
  const TLanguageCase cases[] = {
      {"PascalScript", "var Пометка: String;\nbegin\n  Пометка := '';\nend.", "Пометка := 'есть';"},
      {"C++Script", "string Пометка;\n{\n  Пометка = \"\";\n}", "Пометка = \"есть\";"},
      {"BasicScript", "Dim Пометка As String\nПометка = \"\"", "Пометка = \"есть\""},
      {"JScript", "var Пометка = \"\";\nПометка = \"\";", "Пометка = \"есть\";"},
  };
  Clients->RangeEnd = reCount;
  Clients->RangeEndCount = 1;
  Sum->SetText(u"[Пометка]");
  for (const TLanguageCase& c : cases) {
    if (HasFailure())
      break;
    SCOPED_TRACE(c.language);
    // A run reloads the report from its template: the objects are new ones.
    Sum = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo1"));
    ASSERT_NE(Sum, nullptr);
    Report.ScriptLanguage = c.language;
    Report.ScriptText()->SetText(Utf8ToAnsi(c.script));
    Sum->OnBeforePrint.clear();
    Design([&](TktxDesignerForm* form) {
      TktxObjectInspector* inspector = form->Inspector();
      const TRect tab = inspector->Tabs->ItemRect(1);
      UserClick(inspector->Tabs, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
      // A double click on the row's value: the first press picks the row
      // and puts its edit there, the second lands on the edit.
      Integer row = -1;
      for (Integer i = 0; i < inspector->RowCount() && row < 0; ++i)
        if (inspector->RowName(i) == "OnBeforePrint")
          row = i;
      ASSERT_GE(row, 0);
      const Integer x = inspector->SplitterPos() + 20, y = row * inspector->RowHeight() + 4;
      UserMouse(inspector->PB, QEvent::MouseMove, x, y);
      UserDoubleClickPress(inspector->PB, x, y);
      UserMouse(inspector->PB, QEvent::MouseButtonRelease, x, y);
      ASSERT_EQ(form->Page, nullptr) << "the code page was not shown";
      TktxSyntaxMemo* code = form->CodeWindow();
      const Integer header = ktxFindEventHandler(code->Lines(), c.language, "Memo1OnBeforePrint");
      ASSERT_GE(header, 0) << "no handler was written";
      EXPECT_EQ(code->GetPos().Y, header + 3);
      EXPECT_EQ(code->GetPos().X, 3);
      UserType(Utf8ToAnsi(c.body));
    });
    EXPECT_EQ(Sum->OnBeforePrint, "Memo1OnBeforePrint");
    ASSERT_TRUE(Report.PrepareReport()) << AnsiToUtf8(Report.Errors->Text()) << "\n"
                                        << AnsiToUtf8(Report.ScriptText()->Text());
    const std::vector<WideString> texts = PreparedMemoTexts(Report);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const WideString& text) { return text.starts_with(u"есть"); }))
        << "the handler did not run: " << AnsiToUtf8(Report.ScriptText()->Text()) << "\n"
        << texts.size() << " texts, first: "
        << (texts.empty() ? std::string() : QString::fromStdU16String(texts[0]).toStdString());
  }
}

// A page's events are on the inspector's Events tab, not among its
// properties, and a double click there writes the handler of the event's
// kind: a report page's notice, a dialog page's close question and key.
TEST_F(EventHandlerTest, APagesEventsAreOnTheEventsTabAndWriteHandlersOfTheirKind) {
  auto* dialog = new TktxDialogPage(&Report);
  dialog->SetName("Dialog1");
  dialog->SetBounds(265, 150, 300, 200);
  const struct {
    const char* page;
    const char* event;
    const char* header;
  } cases[] = {
      {"Page1", "OnBeforePrint", "procedure Page1OnBeforePrint(Sender: TktxComponent);"},
      {"Dialog1", "OnCloseQuery",
       "procedure Dialog1OnCloseQuery(Sender: TktxComponent; var CanClose: Boolean);"},
      {"Dialog1", "OnKeyDown",
       "procedure Dialog1OnKeyDown(Sender: TktxComponent; var Key: Word; Shift: Integer);"},
      {"Dialog1", "OnKeyPress",
       "procedure Dialog1OnKeyPress(Sender: TktxComponent; var Key: Char);"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + "." + c.event);
    Report.ScriptLanguage = "PascalScript";
    Report.ScriptText()->SetText("begin\r\nend.");
    Design([&](TktxDesignerForm* form) {
      const Integer index = form->Tabs()->Tabs()->IndexOf(c.page);
      ASSERT_GE(index, 0);
      ClickTab(form, index);
      // An empty place of the page: below the band, inside the dialog.
      const bool reportPage = dynamic_cast<TktxReportPage*>(Report.FindObject(c.page));
      UserClick(form->Workspace(), 150, reportPage ? 300 : 100);
      ASSERT_EQ(form->Page, Report.FindObject(c.page));
      TktxObjectInspector* inspector = form->Inspector();
      auto rowOf = [inspector](const char* name) {
        for (Integer i = 0; i < inspector->RowCount(); ++i)
          if (inspector->RowName(i) == name)
            return i;
        return -1;
      };
      ASSERT_GE(rowOf("Name"), 0) << "the page's properties are not shown";
      EXPECT_LT(rowOf(c.event), 0) << "the event is among the properties";
      const TRect tab = inspector->Tabs->ItemRect(1);
      UserClick(inspector->Tabs, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
      const Integer row = rowOf(c.event);
      ASSERT_GE(row, 0) << "the event is not on the Events tab";
      const Integer x = inspector->SplitterPos() + 20, y = row * inspector->RowHeight() + 4;
      UserMouse(inspector->PB, QEvent::MouseMove, x, y);
      UserDoubleClickPress(inspector->PB, x, y);
      UserMouse(inspector->PB, QEvent::MouseButtonRelease, x, y);
      TktxSyntaxMemo* code = form->CodeWindow();
      const AnsiString handler = AnsiString(c.page) + c.event;
      const Integer header = ktxFindEventHandler(code->Lines(), "PascalScript", handler);
      ASSERT_GE(header, 0) << "no handler was written";
      EXPECT_EQ(c.header, code->Lines()->Strings(header));
    });
    EXPECT_NE(AnsiString::npos, Report.ScriptText()->Text().find(c.header))
        << AnsiToUtf8(Report.ScriptText()->Text());
  }
}

}  // namespace
