#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QInputMethodEvent>

#include <filesystem>

#include "platform/runtime/SysUtils.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WidgetBridge.h"
#include "report/designer/ktxPopupForm.h"
#include "report/designer/ktxSyntaxMemo.h"

namespace {

// A code editor on a shown form, with the keyboard focus.
class CodeEditor : public testing::Test {
 protected:
  void SetUp() override {
    Form.SetBounds(0, 0, 640, 400);
    Memo = new TktxSyntaxMemo(&Form);
    Memo->SetParent(&Form);
    Memo->SetBounds(0, 0, 600, 360);
    Form.Show();
    Memo->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override { ResetKeyboardState(); }

  void SetText(std::initializer_list<AnsiString> lines) {
    TStringList list;
    for (const AnsiString& line : lines)
      list.Add(line);
    Memo->SetLines(&list);
  }
  AnsiString Line(Integer y) { return Memo->Lines()->Strings(y - 1); }

  // Key down and up (with Shift and Ctrl around them) to the focused window.
  void PressKey(Word key, TShiftState shift = {}) {
    HWND target = GetFocus();
    auto post = [&](UINT msg, Word vk) {
      PostMessage(target, msg, vk, msg == WM_KEYUP ? KF_UP | 1 : 1);
    };
    if (shift.Contains(ssShift))
      post(WM_KEYDOWN, VK_SHIFT);
    if (shift.Contains(ssCtrl))
      post(WM_KEYDOWN, VK_CONTROL);
    post(WM_KEYDOWN, key);
    post(WM_KEYUP, key);
    if (shift.Contains(ssCtrl))
      post(WM_KEYUP, VK_CONTROL);
    if (shift.Contains(ssShift))
      post(WM_KEYUP, VK_SHIFT);
    Application->ProcessMessages();
  }
  // One WM_CHAR per Windows-1251 byte.
  void Type(const AnsiString& text) {
    for (char c : text)
      PostMessage(GetFocus(), WM_CHAR, static_cast<unsigned char>(c), 1);
    Application->ProcessMessages();
  }
  void Click(Integer x, Integer y) {
    SendMessage(Memo->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(x, y));
    SendMessage(Memo->Handle(), WM_LBUTTONUP, 0, MakeLParam(x, y));
  }
  QImage Render() {
    QCoreApplication::processEvents();
    Memo->Handle()->PaintNow();
    return Memo->Handle()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // Pixel y of the middle of a line's row.
  Integer RowMiddle(Integer line) {
    return (line - 1 - Memo->TopLine()) * Memo->LineHeight() + Memo->LineHeight() / 2;
  }

  TForm Form{nullptr};
  TktxSyntaxMemo* Memo = nullptr;
};

TEST_F(CodeEditor, TypingRussianAndLatinTextWithIndentAndTabs) {
  // Typing past the end of a line fills the gap with blanks.
  Memo->SetPos(5, 1);
  Type("Итог = 1;"_a);
  EXPECT_EQ(Line(1), "    Итог = 1;"_a);
  EXPECT_EQ(Memo->GetPos(), (TPoint{14, 1}));
  EXPECT_TRUE(Memo->Modified);

  struct TabCase {
    Integer from, to;
  } tabs[] = {{1, 8}, {8, 16}, {9, 16}};
  for (const TabCase& t : tabs) {
    SetText({""});
    Memo->SetPos(t.from, 1);
    PressKey(VK_TAB);
    EXPECT_EQ(Memo->GetPos().X, t.to) << t.from;
  }

  // Enter keeps the indent of the line it splits.
  SetText({"    begin"});
  Memo->SetPos(7, 1);
  PressKey(VK_RETURN);
  EXPECT_EQ(Line(1), "    be");
  EXPECT_EQ(Line(2), "    gin");
  EXPECT_EQ(Memo->GetPos(), (TPoint{5, 2}));
  // ... and one Undo takes the whole split back.
  PressKey('Z', {ssCtrl});
  EXPECT_EQ(Memo->Lines()->Count(), 1);
  EXPECT_EQ(Line(1), "    begin");
}

TEST_F(CodeEditor, BackspaceAndBlockIndent) {
  // At the indent, Backspace goes back to the indent of the line above.
  SetText({"  если"_a, "    x"});
  Memo->SetPos(5, 2);
  PressKey(VK_BACK);
  EXPECT_EQ(Line(2), "  x");
  EXPECT_EQ(Memo->GetPos(), (TPoint{3, 2}));
  // At column 1 it joins the line to the one above.
  Memo->SetPos(1, 2);
  PressKey(VK_BACK);
  EXPECT_EQ(Line(1), "  если  x"_a);
  EXPECT_EQ(Memo->GetPos(), (TPoint{7, 1}));

  SetText({" a", "    b", "", "c"});
  Memo->SetPos(1, 1);
  PressKey(VK_DOWN, {ssShift});
  PressKey(VK_DOWN, {ssShift});
  PressKey('U', {ssCtrl});
  EXPECT_EQ(Line(1), "a");
  EXPECT_EQ(Line(2), "   b");
  // The selection ended in column 1 of line 3: line 3 is not part of it.
  PressKey('I', {ssCtrl});
  EXPECT_EQ(Line(1), "  a");
  EXPECT_EQ(Line(2), "     b");
  EXPECT_EQ(Line(3), "");
}

TEST_F(CodeEditor, SelectionsWordMovesAndClipboard) {
  SetText({"Сумма := Итого + 15;"_a, "конец"_a});
  Memo->SetPos(1, 1);
  PressKey(VK_RIGHT, {ssCtrl});
  EXPECT_EQ(Memo->GetPos().X, 10);
  PressKey(VK_RIGHT, {ssCtrl, ssShift});
  EXPECT_EQ(Memo->GetPos().X, 18);
  EXPECT_EQ(Memo->GetSelText(), "Итого + "_a);
  PressKey(VK_LEFT, {ssCtrl});
  EXPECT_FALSE(Memo->HasSelection());
  EXPECT_EQ(Memo->GetPos().X, 10);

  Memo->SetPos(1, 1);
  PressKey(VK_END, {ssShift});
  EXPECT_EQ(Memo->GetSelText(), "Сумма := Итого + 15;"_a);
  PressKey('C', {ssCtrl});
  EXPECT_EQ(Clipboard()->AsText(), "Сумма := Итого + 15;"_a);
  PressKey(VK_DOWN);
  PressKey(VK_END);
  PressKey(VK_RETURN);
  PressKey('V', {ssCtrl});
  EXPECT_EQ(Line(3), "Сумма := Итого + 15;"_a);

  // A double-click selects the word under the mouse.
  const Integer y = RowMiddle(2);
  const Integer x = Memo->GutterWidth() + 2 * Memo->CharWidth() + 1;
  SendMessage(Memo->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(x, y));
  SendMessage(Memo->Handle(), WM_LBUTTONUP, 0, MakeLParam(x, y));
  SendMessage(Memo->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(x, y));
  SendMessage(Memo->Handle(), WM_LBUTTONUP, 0, MakeLParam(x, y));
  EXPECT_EQ(Memo->GetSelText(), "конец"_a);

  PressKey('X', {ssCtrl});
  EXPECT_EQ(Line(2), "");
  PressKey('A', {ssCtrl});
  EXPECT_EQ(Memo->GetSelText(), "Сумма := Итого + 15;\r\n\r\nСумма := Итого + 15;"_a);
  PressKey(VK_DELETE);
  EXPECT_EQ(Memo->Lines()->Count(), 1);
  EXPECT_EQ(Line(1), "");
}

TEST_F(CodeEditor, UndoKeepsTypedRunsAndAtMost32Steps) {
  SetText({"x := 1;"});
  Memo->SetPos(6, 1);
  Type("абв"_a);
  EXPECT_EQ(Line(1), "x := абв1;"_a);
  EXPECT_EQ(Memo->UndoCount(), 1);
  PressKey('Z', {ssCtrl});
  EXPECT_EQ(Line(1), "x := 1;");
  EXPECT_EQ(Memo->GetPos(), (TPoint{6, 1}));

  for (int i = 0; i < 33; ++i) {
    Type("a");
    PressKey(VK_LEFT);
  }
  EXPECT_EQ(Memo->UndoCount(), 32);
  // New text from outside starts a new history.
  SetText({"begin", "end."});
  EXPECT_EQ(Memo->UndoCount(), 0);
  EXPECT_EQ(Memo->GetPos(), (TPoint{1, 1}));
  Memo->Lines()->Add("// еще"_a);
  EXPECT_EQ(Memo->GetPos(), (TPoint{1, 1}));
  PressKey(VK_DOWN);
  PressKey(VK_DOWN);
  EXPECT_EQ(Memo->GetPos().Y, 3);
}

TEST_F(CodeEditor, ChangesThroughAKeptListPointerKeepTheEditorUsable) {
  TStringList* lines = Memo->Lines();
  Memo->SetPos(1, 1);
  PressKey(VK_RETURN);
  PressKey(VK_RETURN);
  Type("x");
  EXPECT_EQ(Memo->GetPos(), (TPoint{2, 3}));
  // Shown on screen (coloured) before the list changes, as the user sees it.
  Render();
  lines->Clear();
  Type("y");
  EXPECT_EQ(Memo->Lines()->Count(), 1);
  EXPECT_EQ(Line(1), "y");
}

TEST_F(CodeEditor, FindSelectsAndMovesOn) {
  Integer from = 0;
  SetText({"один два"_a});
  EXPECT_FALSE(Memo->Find("два"_a, false, from));
  SetText({"Память память"_a, "ПАМЯТЬ"_a});
  EXPECT_TRUE(Memo->Find("память"_a, false, from));
  EXPECT_EQ(Memo->SelStart(), (TPoint{1, 1}));
  EXPECT_EQ(Memo->GetSelText(), "Память"_a);
  EXPECT_TRUE(Memo->Find("память"_a, false, from));
  EXPECT_EQ(Memo->SelStart(), (TPoint{8, 1}));
  EXPECT_TRUE(Memo->Find("память"_a, false, from));
  EXPECT_EQ(Memo->SelStart(), (TPoint{1, 2}));
  EXPECT_FALSE(Memo->Find("память"_a, false, from));
  from = 0;
  EXPECT_TRUE(Memo->Find("ПАМЯТЬ"_a, true, from));
  EXPECT_EQ(Memo->SelStart(), (TPoint{1, 2}));
}

TEST_F(CodeEditor, GutterBreakpointsAndMarksFollowTheText) {
  TStringList text;
  for (int i = 1; i <= 10; ++i)
    text.Add("строка "_a + IntToStr(i));
  Memo->SetLines(&text);
  Click(5, RowMiddle(7));
  EXPECT_TRUE(Memo->IsBreakpoint(7));
  Memo->AddBookmark(6, 3);  // line 7
  Memo->AddBookmark(5, 1);  // line 6
  Memo->AddBreakpoint(6, "F4");
  Memo->SetPos(1, 7);
  PressKey(VK_RETURN);
  EXPECT_TRUE(Memo->IsBreakpoint(8));
  EXPECT_FALSE(Memo->IsBreakpoint(7));
  EXPECT_EQ(Memo->GetBookmark(7), 3);
  EXPECT_EQ(Memo->GetBookmark(5), 1);
  EXPECT_TRUE(Memo->IsBreakpoint(6));
  Memo->DeleteF4Breakpoints();
  EXPECT_FALSE(Memo->IsBreakpoint(6));

  // Ctrl+Shift+digit sets and clears a bookmark; Ctrl+digit goes there.
  Memo->SetPos(1, 2);
  PressKey('5', {ssCtrl, ssShift});
  EXPECT_EQ(Memo->GetBookmark(1), 5);
  Memo->SetPos(1, 9);
  PressKey('5', {ssCtrl});
  EXPECT_EQ(Memo->GetPos().Y, 2);
  PressKey('5', {ssCtrl, ssShift});
  EXPECT_EQ(Memo->GetBookmark(1), -1);

  // Ctrl+Y deletes the caret line and takes the marks below up.
  Memo->SetPos(1, 1);
  PressKey('Y', {ssCtrl});
  EXPECT_EQ(Line(1), "строка 2"_a);
  EXPECT_TRUE(Memo->IsBreakpoint(7));

  // Without the gutter a click at the left edge lands in column 1.
  Memo->SetShowGutter(false);
  Click(1, RowMiddle(3));
  EXPECT_EQ(Memo->GetPos(), (TPoint{1, 3}));
  EXPECT_FALSE(Memo->IsBreakpoint(3));
}

bool HasColor(const QImage& image, const QRect& rect, const QColor& color) {
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (QColor(image.pixel(x, y)) == color)
        return true;
  return false;
}

struct TColourCase {
  const char* language;
  const char* line;
  // A column and the class expected there.
  std::vector<std::pair<Integer, TktxTokenClass>> classes;
};

TEST_F(CodeEditor, EachLanguageIsColouredByItsGrammar) {
  const TColourCase cases[] = {
      {"SQL",
       "select * from ORG -- note",
       {{1, tcKeyword}, {8, tcText}, {10, tcKeyword}, {15, tcText}, {20, tcSpace}}},
      {"PascalScript",
       "begin x := 'abc' + $1F; { note } end",
       {{1, tcKeyword},
        {7, tcText},
        {13, tcString},
        {20, tcNumber},
        {27, tcSpace},
        {34, tcKeyword}}},
      {"C++Script",
       "if (x == \"s\") return 0x10; // note",
       {{1, tcKeyword},
        {5, tcText},
        {11, tcString},
        {15, tcKeyword},
        {22, tcNumber},
        {30, tcSpace}}},
      {"BasicScript",
       "dim x = \"s\" ' note",
       {{1, tcKeyword}, {5, tcText}, {10, tcString}, {15, tcSpace}}},
      {"JScript",
       "var x = 10; /* note */",
       {{1, tcKeyword}, {5, tcText}, {9, tcNumber}, {16, tcSpace}}},
  };
  for (const TColourCase& c : cases) {
    Memo->SetSyntax(c.language);
    SetText({c.line});
    for (const auto& [column, cls] : c.classes)
      EXPECT_EQ(Integer(Memo->TokenClassAt(column, 1)), Integer(cls))
          << c.language << " column " << column;
  }
}

// Basic's "&H" numbers, which its compiler reads as numbers, are coloured
// as numbers in either case, as its "0x" ones are; under Pascal, whose
// compiler reads no "&H" number, they are not.
TEST_F(CodeEditor, BasicHexNumbersAreColouredAsNumbers) {
  Memo->SetSyntax("BasicScript");
  SetText({"x = &HFF + &h1f + 0x10"});
  for (Integer column : {5, 8, 12, 15, 19, 22})
    EXPECT_EQ(Integer(Memo->TokenClassAt(column, 1)), Integer(tcNumber)) << "column " << column;

  Memo->SetSyntax("PascalScript");
  SetText({"x := &HFF + $FF"});
  EXPECT_NE(Integer(Memo->TokenClassAt(7, 1)), Integer(tcNumber));
  EXPECT_EQ(Integer(Memo->TokenClassAt(13, 1)), Integer(tcNumber));
}

TEST_F(CodeEditor, ColouringFollowsEditsAndKeepsUnnamedGrammarKeys) {
  Memo->SetSyntax("PascalScript");
  SetText({"x := 1; { начало"_a, "конец } y := 2;"_a});
  EXPECT_EQ(Memo->TokenClassAt(3, 2), tcSpace);
  EXPECT_EQ(Memo->TokenClassAt(11, 2), tcText);
  // Closing the comment earlier re-classifies the second line.
  Memo->SetPos(17, 1);
  Type("}");
  EXPECT_EQ(Memo->TokenClassAt(1, 2), tcText);
  EXPECT_EQ(Memo->TokenClassAt(17, 1), tcSpace);

  // Pascal's grammar names no second line comment: Basic's "rem" stays.
  Memo->SetSyntax("BasicScript");
  Memo->SetSyntax("PascalScript");
  SetText({"rem note", "begin"});
  EXPECT_EQ(Memo->TokenClassAt(5, 1), tcSpace);
  EXPECT_EQ(Memo->TokenClassAt(1, 2), tcKeyword);
}

TEST_F(CodeEditor, ActiveLineGutterMarksAndErrorBarArePainted) {
  SetText({"begin", "  x := 1;", "end."});
  Memo->SetActiveLine(2);
  Memo->SetRunLine(2, true);
  Memo->AddBreakpoint(3, "");
  Memo->AddBookmark(0, 4);
  Memo->SetErrorText("Ошибка в строке 2"_a);
  const QImage image = Render();
  const auto dir = std::filesystem::path(ORVEK_BINARY_DIR) / "designer-renders";
  std::filesystem::create_directories(dir);
  image.save(QString::fromStdString((dir / "code-editor.png").string()));

  const QRgb selection = ColorToQColor(Memo->SelectionColor).rgb();
  // The active line is highlighted across the whole width.
  EXPECT_EQ(image.pixel(image.width() - 30, RowMiddle(2)), selection);
  EXPECT_NE(image.pixel(image.width() - 30, RowMiddle(1)), selection);
  // The breakpoint's red disc on line 3, the executable dot on line 2, the
  // green bookmark on line 1.
  const Integer top3 = 2 * Memo->LineHeight();
  EXPECT_EQ(QColor(image.pixel(7, top3 + 9)), QColor(255, 0, 0));
  EXPECT_TRUE(HasColor(image, QRect(4, Memo->LineHeight() + 7, 5, 5), QColor(0, 0, 255)));
  EXPECT_EQ(QColor(image.pixel(20, 13)), QColor(0, 128, 0));
  // The error bar at the bottom of the text, above the horizontal scroll
  // bar, is maroon.
  EXPECT_EQ(QColor(image.pixel(image.width() / 2, Memo->ClientHeight() - 2)), QColor(128, 0, 0));

  Memo->SetShowGutter(false);
  const QImage plain = Render();
  EXPECT_NE(QColor(plain.pixel(7, top3 + 9)), QColor(255, 0, 0));
}

TEST_F(CodeEditor, CompletionNameAndInsertion) {
  struct Case {
    const char* line;
    Integer caretX;
    const char* name;
  } cases[] = {
      {"x := Memo1.Font.Na", 18, " Memo1.Font.N"},
      {"Foo(a, b).Bar", 13, "Foo.Ba"},
      {"s := 'a.b' + Obj.P", 19, " Obj.P"},
      {"x := Memo1.Fo", 14, " Memo1.Fo"},
  };
  for (const Case& c : cases) {
    SetText({c.line});
    Memo->SetPos(c.caretX, 1);
    EXPECT_EQ(Memo->CompletionName(), c.name) << c.line;
  }

  SetText({"x := Sp."});
  Memo->SetPos(9, 1);
  AnsiString asked;
  Memo->OnCodeCompletion = [&](TObject*, const AnsiString& name, TStrings* list) {
    asked = name;
    list->AddObject("Add(Item: Variant): Integer", reinterpret_cast<TObject*>(3));
    list->AddObject("Count: Integer", reinterpret_cast<TObject*>(1));
  };
  PressKey(VK_SPACE, {ssCtrl});
  EXPECT_EQ(asked, " Sp.");
  ASSERT_NE(Memo->CompletionForm(), nullptr);
  EXPECT_EQ(Memo->CompletionList()->Items()->Count(), 2);
  Memo->InsertCompletion(0);
  EXPECT_EQ(Line(1), "x := Sp.Add()");
  EXPECT_EQ(Memo->GetPos().X, 13);
  Application->ProcessMessages();
  EXPECT_EQ(Memo->CompletionForm(), nullptr);

  // The start typed before the caret, in any letter case, is completed.
  SetText({"x := Sp.cou"});
  Memo->SetPos(12, 1);
  PressKey(VK_SPACE, {ssCtrl});
  Memo->InsertCompletion(1);
  EXPECT_EQ(Line(1), "x := Sp.Count");
  EXPECT_EQ(Memo->GetPos().X, 14);
  // With the caret past the end of the line nothing typed is completed.
  Memo->SetPos(17, 1);
  PressKey(VK_SPACE, {ssCtrl});
  Memo->InsertCompletion(1);
  EXPECT_EQ(Line(1), "x := Sp.Count   Count");
}

// An input method's composition as the window system delivers it to the
// focused window: shown in place as it changes, the result typed once, and
// a dropped composition leaves the text around it alone.
TEST_F(CodeEditor, InputMethodCompositionIsShownInPlaceAndGivenOnce) {
  SetText({"a := ;"});
  Memo->SetPos(6, 1);
  auto compose = [&](const QString& preedit, const QString& commit = QString()) {
    QInputMethodEvent event(
        preedit, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(preedit.size()), 1)});
    if (!commit.isEmpty())
      event.setCommitString(commit);
    QCoreApplication::sendEvent(Form.Handle(), &event);
    Application->ProcessMessages();
  };

  compose("пр");
  EXPECT_EQ(Line(1), "a := пр;"_a);
  EXPECT_EQ(Memo->GetPos(), (TPoint{8, 1}));
  compose("при");
  EXPECT_EQ(Line(1), "a := при;"_a);
  compose("", "'Привет'");
  EXPECT_EQ(Line(1), "a := 'Привет';"_a);
  EXPECT_EQ(Memo->GetPos(), (TPoint{14, 1}));

  // A compose key gives its character without a composition.
  compose("", "ё");
  EXPECT_EQ(Line(1), "a := 'Привет'ё;"_a);
  // A composition dropped without a result takes its text back.
  compose("xy");
  EXPECT_EQ(Line(1), "a := 'Привет'ёxy;"_a);
  compose("");
  EXPECT_EQ(Line(1), "a := 'Привет'ё;"_a);
  EXPECT_EQ(Memo->GetPos(), (TPoint{15, 1}));
}

}  // namespace
