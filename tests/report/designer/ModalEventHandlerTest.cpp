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

}  // namespace
