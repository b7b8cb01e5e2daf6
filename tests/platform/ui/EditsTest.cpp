/*
 * Drives edits, memos and the buttons beside them through posted key and mouse messages, input
 * method events, edit messages and plain setters, then checks text, caret, selection, clipboard
 * and painted pixels. Most tests build an EditForm, which is already shown when its constructor
 * returns. Typed characters go to the window that has the focus, so a test sets the focus before
 * it types. The typing and mouse helpers empty the message queue before they return, so a check
 * may follow at once. Steps within a test build on the text and caret left by the steps before
 * them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputMethodEvent>

#include <climits>
#include <memory>

#include "RenderHelper.h"
#include "UiTestControls.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Mask.h"

namespace {

// Types text into the focused window as WM_CHAR messages.
void TypeEditText(const AnsiString& text) {
  // The cast keeps letters above 127 from turning negative: "П" is 0xCF and has to arrive as 207,
  // not as -49 widened to a WPARAM.
  for (const char c : text)
    PostMessage(GetFocus(), WM_CHAR, static_cast<unsigned char>(c), 1);
  // Posted messages only wait in the queue; without this the caller would still see the old text.
  Application->ProcessMessages();
}

// Posts one mouse message at a point in the control's client area. The keys are MK_ flags for what
// is held down, so the default of 0 suits a button release.
void Mouse(TWinControl* control, UINT msg, Integer x, Integer y, WPARAM keys = 0) {
  PostMessage(control->Handle(), msg, keys, MakeLParam(x, y));
  Application->ProcessMessages();
}

// The form owns the controls, so the raw pointers are valid only as long as Form is.
struct EditForm {
  std::unique_ptr<TForm> Form;
  TEdit* Edit;
  TMemo* Memo;
  TButton* Ok;
  TButton* Cancel;

  EditForm() : Form(TCustomForm::Create<TForm>(nullptr)) {
    Form->SetClientSize(320, 200);
    Edit = new TEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(8, 8, 200, 21);
    Memo = new TMemo(Form.get());
    Memo->SetParent(Form.get());
    Memo->SetBounds(8, 40, 200, 80);
    Ok = new TButton(Form.get());
    Ok->SetParent(Form.get());
    Ok->SetBounds(8, 160, 75, 25);
    Ok->SetCaption("OK");
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    Cancel = new TButton(Form.get());
    Cancel->SetParent(Form.get());
    Cancel->SetBounds(90, 160, 75, 25);
    Cancel->SetCaption("Отмена"_a);
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
    // Shown before any test runs its steps, since the focus can only go to a window on screen.
    Form->Show();
    Application->ProcessMessages();
  }
};

}  // namespace

TEST(EditsTest, TypingSelectingCuttingPastingAndUndo) {
  EditForm f;
  TEdit* e = f.Edit;
  int changes = 0;
  e->OnChange = [&](TObject*) { ++changes; };
  e->SetFocus();
  TypeEditText("Hello world");
  EXPECT_EQ(e->Text(), "Hello world");
  EXPECT_EQ(e->SelStart(), 11);
  // Each of the eleven typed characters reports one change.
  EXPECT_EQ(changes, 11);
  EXPECT_TRUE(e->Modified());

  // Ctrl+Left goes to the start of the word; Shift+End selects it.
  PressKey(VK_LEFT, {ssCtrl});
  EXPECT_EQ(e->SelStart(), 6);
  PressKey(VK_END, {ssShift});
  // SelStart is the lower end of the selection, so it stays at 6 while the caret moves on to 11.
  EXPECT_EQ(e->SelStart(), 6);
  EXPECT_EQ(e->SelLength(), 5);
  EXPECT_EQ(e->SelText(), "world");

  // Ctrl+X cuts to the clipboard, Ctrl+V pastes it at the start.
  PressKey('X', {ssCtrl});
  EXPECT_EQ(e->Text(), "Hello ");
  EXPECT_EQ(Clipboard()->AsText(), "world");
  // After the cut the caret is behind "Hello ", so it has to go to the start before the paste; the
  // paste then leaves it behind the five new characters.
  PressKey(VK_HOME);
  PressKey('V', {ssCtrl});
  EXPECT_EQ(e->Text(), "worldHello ");
  EXPECT_EQ(e->SelStart(), 5);

  // Typing over a selection replaces it; Backspace and Delete remove one
  // character each.
  e->SetSelStart(5);
  e->SetSelLength(5);
  TypeEditText("Привет"_a);
  EXPECT_EQ(e->Text(), "worldПривет "_a);
  // The caret is behind the typed word, so Backspace takes its "т"; after Home, Delete takes the
  // "w".
  PressKey(VK_BACK);
  PressKey(VK_HOME);
  PressKey(VK_DELETE);
  EXPECT_EQ(e->Text(), "orldПриве "_a);

  // Undo restores the text before the last edit, a second undo redoes it.
  EXPECT_TRUE(e->CanUndo());
  // Only the Delete comes back, not the Backspace before it: each key was an edit of its own.
  PressKey('Z', {ssCtrl});
  EXPECT_EQ(e->Text(), "worldПриве "_a);
  PressKey('Z', {ssCtrl});
  EXPECT_EQ(e->Text(), "orldПриве "_a);

  // Setting Text from code resets caret, Modified and undo.
  e->SetText("abc");
  EXPECT_FALSE(e->Modified());
  EXPECT_FALSE(e->CanUndo());
  EXPECT_EQ(e->SelStart(), 0);
}

// What an input method gives (a compose key's "ё", a finished composition)
// is typed into the focused control once; the composition itself is not.
TEST(EditsTest, AnInputMethodsResultIsTypedIntoTheFocusedControl) {
  EditForm f;
  f.Memo->SetFocus();
  TypeEditText("Сч"_a);
  // The event goes to the form's window, not to the memo, so the text has to find its way to the
  // focused control. The first argument is the unfinished composition, the second the finished
  // text.
  auto compose = [&](const QString& preedit, const QString& commit) {
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commit);
    QCoreApplication::sendEvent(f.Form->Handle(), &event);
    Application->ProcessMessages();
  };
  compose("е", "");
  EXPECT_EQ(f.Memo->Text(), "Сч"_a);
  compose("", "ё");
  // One commit may hold several characters, and all of them must arrive in order.
  compose("", "т «Б»");
  EXPECT_EQ(f.Memo->Text(), "Счёт «Б»"_a);
  EXPECT_TRUE(f.Edit->Text().empty());
}

TEST(EditsTest, MaxLengthReadOnlyCharCaseAndPasswordRefuseWhatTheyMust) {
  EditForm f;
  TEdit* e = f.Edit;
  e->SetFocus();
  e->SetMaxLength(5);
  TypeEditText("abcdefg");
  EXPECT_EQ(e->Text(), "abcde");
  // A paste is cut to the room left.
  Clipboard()->SetAsText("XYZ");
  // Replacing the selected "b" frees one place out of five, so only the "X" of "XYZ" goes in.
  e->SetSelStart(1);
  e->SetSelLength(1);
  PressKey(VK_INSERT, {ssShift});
  EXPECT_EQ(e->Text(), "aXcde");
  // With nothing selected the text is full, and the same paste changes nothing.
  e->SetSelLength(0);
  e->SetSelStart(0);
  PressKey(VK_INSERT, {ssShift});
  EXPECT_EQ(e->Text(), "aXcde");
  // Code is not limited.
  e->SetText("longer than five");
  EXPECT_EQ(e->Text(), "longer than five");

  // Zero lifts the limit, so the refusals below come from read-only alone.
  e->SetMaxLength(0);
  e->SetReadOnly(true);
  // With the caret at the start, Delete has a character it could remove.
  e->SetSelStart(0);
  TypeEditText("zz");
  PressKey(VK_DELETE);
  PressKey('X', {ssCtrl});
  EXPECT_EQ(e->Text(), "longer than five");
  e->SetReadOnly(false);

  // Text already in the edit is converted at once, and later typing as it arrives.
  e->SetCharCase(ecUpperCase);
  EXPECT_EQ(e->Text(), "LONGER THAN FIVE");
  e->SetFocus();
  e->SelectAll();
  // "ё" lies outside the unbroken run of Cyrillic letters in code page 1251, so a plain shift by a
  // fixed distance would miss it.
  TypeEditText("ёлка"_a);
  EXPECT_EQ(e->Text(), "ЁЛКА"_a);
  e->SetCharCase(ecNormal);

  // A password edit shows only password characters and copies nothing.
  e->SetPasswordChar('*');
  e->SetText("secret");
  // A marker: it must still be there after Ctrl+C.
  Clipboard()->SetAsText("before");
  e->SelectAll();
  PressKey('C', {ssCtrl});
  EXPECT_EQ(Clipboard()->AsText(), "before");
  const QImage shot = RenderControl(e);
  // The area starts two pixels in to leave out the frame, so the dark pixels come from the
  // password characters.
  EXPECT_GT(CountDarkPixels(shot, QRect(2, 2, 60, 15)), 10);

  e->SetPasswordChar(0);
  e->SetNumbersOnly(true);
  e->SetText("");
  e->SetFocus();
  // The letter and the minus sign are dropped, and the digits around them close up.
  TypeEditText("1a2-3");
  EXPECT_EQ(e->Text(), "123");
}

TEST(EditsTest, EditMessagesAnswerAsTheCallersExpect) {
  EditForm f;
  TEdit* e = f.Edit;
  e->SetText("0123456789");
  DWORD start = 0, end = 0;
  struct Case {
    std::intptr_t from, to;
    DWORD start, end;
  };
  // EM_SETSEL: -1 as the end selects to the end; a start of -1 deselects;
  // the largest start with -1 puts the caret at the end.
  for (const Case c : {Case{2, 5, 2, 5}, Case{5, 2, 2, 5}, Case{3, -1, 3, 10},
                       Case{INT_MAX, -1, 10, 10}, Case{-1, 0, 10, 10}}) {
    e->Perform(EM_SETSEL, static_cast<WPARAM>(c.from), c.to);
    // The message reports the selection twice: through the two pointers and packed into the
    // result, with the start in the low word.
    const LRESULT r =
        e->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, c.start) << c.from << "," << c.to;
    EXPECT_EQ(end, c.end) << c.from << "," << c.to;
    EXPECT_EQ(LoWord(r), c.start);
  }
  // Selects "23", which the next message replaces. Its first parameter of 1 makes the replacement
  // undoable, as EM_CANUNDO confirms.
  e->Perform(EM_SETSEL, 2, 4);
  e->Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>("ab"));
  EXPECT_EQ(e->Text(), "01ab456789");
  EXPECT_EQ(e->Perform(EM_GETMODIFY), 1);
  EXPECT_EQ(e->Perform(EM_CANUNDO), 1);

  // The character at a position and the position of a character agree.
  e->HandleNeeded();
  for (Integer index : {0, 3, 7}) {
    const LRESULT pos = e->Perform(EM_POSFROMCHAR, index);
    ASSERT_NE(pos, -1);
    const TPoint p = PointFromLParam(pos);
    // The small offset puts the point inside the character, not on the border with its neighbour.
    EXPECT_EQ(LoWord(e->Perform(EM_CHARFROMPOS, 0, PointToLParam(Point(p.X + 1, p.Y + 2)))), index);
  }
  // The text has ten characters, so index 10 is past the last one and has no position.
  EXPECT_EQ(e->Perform(EM_POSFROMCHAR, 10), -1);

  // The formatting rectangle moves the text.
  TRect rect = Rect(20, 2, 150, 16);
  e->Perform(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&rect));
  TRect back;
  e->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&back));
  EXPECT_EQ(back, rect);
  EXPECT_GE(PointFromLParam(e->Perform(EM_POSFROMCHAR, 0)).X, 20);
  // A point left of the formatting rectangle still answers with the nearest character, the first.
  EXPECT_EQ(LoWord(e->Perform(EM_CHARFROMPOS, 0, PointToLParam(Point(5, 5)))), 0);

  char buffer[5];
  // The size includes the terminator: five bytes hold four characters, and the result counts only
  // those four.
  EXPECT_EQ(e->Perform(WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 4);
  EXPECT_STREQ(buffer, "01ab");
  e->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("new"));
  EXPECT_EQ(e->Text(), "new");
  // Replacing the whole text by message clears the modified flag, as setting Text does.
  EXPECT_EQ(e->Perform(EM_GETMODIFY), 0);
}

TEST(EditsTest, MouseAndAutoSelectSetCaretAndSelection) {
  EditForm f;
  TEdit* e = f.Edit;
  e->SetText("alpha beta gamma");
  // Tabbing in selects everything; a click puts the caret under the mouse.
  f.Memo->SetFocus();
  e->SetFocus();
  EXPECT_EQ(e->SelLength(), 16);
  // Index 6 is the "b" of "beta"; index 11, used below, is the "g" of "gamma".
  const TPoint beta = PointFromLParam(e->Perform(EM_POSFROMCHAR, 6));
  Mouse(e, WM_LBUTTONDOWN, beta.X + 1, beta.Y + 3, MK_LBUTTON);
  Mouse(e, WM_LBUTTONUP, beta.X + 1, beta.Y + 3);
  EXPECT_EQ(e->SelStart(), 6);
  EXPECT_EQ(e->SelLength(), 0);
  // Dragging selects, Shift+click extends, a double click takes a word.
  const TPoint gamma = PointFromLParam(e->Perform(EM_POSFROMCHAR, 11));
  Mouse(e, WM_LBUTTONDOWN, beta.X + 1, beta.Y + 3, MK_LBUTTON);
  // The button flag on the move is what makes it a drag. From 6 to 11 it takes "beta" and the
  // space after it.
  Mouse(e, WM_MOUSEMOVE, gamma.X + 1, gamma.Y + 3, MK_LBUTTON);
  Mouse(e, WM_LBUTTONUP, gamma.X + 1, gamma.Y + 3);
  EXPECT_EQ(e->SelText(), "beta ");
  // Index 15 is the last character, as the end of the text itself has no position. Thirty pixels
  // further right is past the text, so the selection runs from its anchor at 6 to the end.
  const TPoint end = PointFromLParam(e->Perform(EM_POSFROMCHAR, 15));
  Mouse(e, WM_LBUTTONDOWN, end.X + 30, end.Y + 3, MK_LBUTTON | MK_SHIFT);
  Mouse(e, WM_LBUTTONUP, end.X + 30, end.Y + 3);
  EXPECT_EQ(e->SelText(), "beta gamma");
  Mouse(e, WM_LBUTTONDBLCLK, gamma.X + 3, gamma.Y + 3, MK_LBUTTON);
  Mouse(e, WM_LBUTTONUP, gamma.X + 3, gamma.Y + 3);
  EXPECT_EQ(e->SelText(), "gamma");
  // Entering with the mouse does not select everything.
  f.Memo->SetFocus();
  Mouse(e, WM_LBUTTONDOWN, beta.X + 1, beta.Y + 3, MK_LBUTTON);
  Mouse(e, WM_LBUTTONUP, beta.X + 1, beta.Y + 3);
  EXPECT_TRUE(e->Focused());
  EXPECT_EQ(e->SelLength(), 0);
}

TEST(EditsTest, EnterAndEscapeReachTheDefaultAndCancelButtons) {
  EditForm f;
  int okClicks = 0, cancelClicks = 0;
  f.Ok->OnClick = [&](TObject*) { ++okClicks; };
  f.Cancel->OnClick = [&](TObject*) { ++cancelClicks; };
  f.Edit->SetFocus();
  PressKey(VK_RETURN);
  EXPECT_EQ(okClicks, 1);
  EXPECT_EQ(f.Form->ModalResult(), mrOk);
  PressKey(VK_ESCAPE);
  EXPECT_EQ(cancelClicks, 1);
  EXPECT_EQ(f.Form->ModalResult(), mrCancel);
  // Neither key left a character in the edit.
  EXPECT_EQ(f.Edit->Text(), "");
  // A memo that wants returns keeps Enter; without it Enter goes on.
  f.Memo->SetFocus();
  PressKey(VK_RETURN);
  EXPECT_EQ(okClicks, 1);
  // The memo stores the typed return as a full "\r\n" pair.
  EXPECT_EQ(f.Memo->Text(), "\r\n");
  f.Memo->SetWantReturns(false);
  PressKey(VK_RETURN);
  EXPECT_EQ(okClicks, 2);
  EXPECT_EQ(f.Memo->Text(), "\r\n");
}

TEST(EditsTest, MemoLinesWrapAndScroll) {
  EditForm f;
  TMemo* m = f.Memo;
  m->Lines()->Add("first");
  m->Lines()->Add("second");
  m->Lines()->Insert(1, "between");
  // Lines added through the list each end in a break, the last one too, while Count does not
  // report an empty line after it.
  EXPECT_EQ(m->Text(), "first\r\nbetween\r\nsecond\r\n");
  EXPECT_EQ(m->Lines()->Count(), 3);
  m->Lines()->Delete(0);
  // After the deletion "second" has moved up to index 1, so that is the line replaced.
  m->Lines()->SetStrings(1, "last");
  EXPECT_EQ(m->Lines()->Text(), "between\r\nlast\r\n");
  // A lone "\n" or "\r" becomes "\r\n", and no break is added at the end.
  m->Lines()->SetText("a\nb\rc");
  EXPECT_EQ(m->Text(), "a\r\nb\r\nc");
  EXPECT_EQ(m->Lines()->Strings(2), "c");

  // Typing and Enter make lines; the caret reports line and column.
  m->Clear();
  m->SetFocus();
  TypeEditText("one\rtwo");
  EXPECT_EQ(m->Lines()->Count(), 2);
  // X is the column and Y the line, both counted from 0.
  EXPECT_EQ(m->CaretPos(), Point(3, 1));
  PressKey(VK_UP);
  EXPECT_EQ(m->CaretPos().Y, 0);
  PressKey(VK_END, {ssCtrl});
  PressKey(VK_HOME, {ssShift});
  EXPECT_EQ(m->SelText(), "two");
  // "one" takes three characters and its break two, so the second line starts at 5.
  EXPECT_EQ(m->Perform(EM_LINEINDEX, 1), 5);
  EXPECT_EQ(m->Perform(EM_LINEFROMCHAR, 6), 1);

  // Word wrap breaks a long paragraph into displayed lines; Lines keeps it
  // whole.
  m->SetText("the quick brown fox jumps over the lazy dog again and again");
  // EM_GETLINECOUNT counts the lines as displayed, Lines the paragraphs, so the two differ only
  // while the text wraps.
  EXPECT_GT(m->Perform(EM_GETLINECOUNT), 1);
  EXPECT_EQ(m->Lines()->Count(), 1);
  m->SetWordWrap(false);
  EXPECT_EQ(m->Perform(EM_GETLINECOUNT), 1);

  // Many lines scroll to keep the caret in view, with the vertical bar.
  m->SetScrollBars(ssVertical);
  AnsiString text;
  for (int i = 0; i < 30; ++i)
    text += "line " + IntToStr(i) + "\r\n";
  m->SetText(text);
  m->SetFocus();
  PressKey(VK_END, {ssCtrl});
  // The text has 31 lines with the empty last one, and the memo, 80 pixels high, shows only a few,
  // so the top line has to be far down.
  EXPECT_GT(m->TopLine(), 20);
  TScrollInfo info;
  // The mask tells GetScrollInfo which fields to fill, so it is set before the call.
  info.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(m->Handle(), SB_VERT, info));
  EXPECT_EQ(info.nPos, m->TopLine());
  m->Perform(WM_VSCROLL, MakeWParam(SB_TOP, 0), 0);
  EXPECT_EQ(m->TopLine(), 0);
}

TEST(EditsTest, SampleFormRendersEveryControl) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetCaption("Карточка"_a);
  form->SetClientSize(360, 250);
  form->SetColor(clBtnFace);
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(10, 10, 160, 21);
  edit->SetText("Иванов Пётр"_a);
  auto* mask = new TMaskEdit(form.get());
  mask->SetParent(form.get());
  mask->SetBounds(180, 10, 100, 21);
  // The second field of the mask keeps the dots in Text, the third is the sign shown for a blank.
  mask->SetEditMask("!99.99.9999;1;_");
  mask->SetText("15.03.2024");
  auto* memo = new TMemo(form.get());
  memo->SetParent(form.get());
  memo->SetBounds(10, 40, 200, 80);
  memo->SetScrollBars(ssVertical);
  memo->SetText("Первая строка\r\nВторая строка, длинная, переносится по словам"_a);
  auto* check = new TCheckBox(form.get());
  check->SetParent(form.get());
  check->SetBounds(220, 40, 130, 17);
  check->SetCaption("С &меткой"_a);
  check->SetChecked(true);
  auto* radio1 = new TRadioButton(form.get());
  radio1->SetParent(form.get());
  radio1->SetBounds(220, 62, 130, 17);
  radio1->SetCaption("Доход"_a);
  radio1->SetChecked(true);
  auto* radio2 = new TRadioButton(form.get());
  radio2->SetParent(form.get());
  radio2->SetBounds(220, 84, 130, 17);
  radio2->SetCaption("Расход"_a);
  auto* number = new TEdit(form.get());
  number->SetParent(form.get());
  number->SetBounds(220, 106, 60, 21);
  auto* updown = new TUpDown(form.get());
  updown->SetAssociate(number);
  updown->SetMax(1000);
  // Writes the position into the associated edit; the last check of the test looks for the "5"
  // there.
  updown->SetPosition(5);
  auto* speed = new TSpeedButton(form.get());
  speed->SetParent(form.get());
  speed->SetBounds(10, 130, 60, 24);
  speed->SetCaption("Вкл"_a);
  // A speed button stays down only as part of a group, so the group index is set before SetDown.
  speed->SetGroupIndex(1);
  speed->SetAllowAllUp(true);
  speed->SetDown(true);
  auto* glyph = new TSpeedButton(form.get());
  glyph->SetParent(form.get());
  glyph->SetBounds(76, 130, 24, 24);
  TBitmap bitmap(16, 16);
  bitmap.Canvas()->Brush()->SetColor(clFuchsia);
  bitmap.Canvas()->FillRect(Rect(0, 0, 16, 16));
  bitmap.Canvas()->Brush()->SetColor(clNavy);
  bitmap.Canvas()->FillRect(Rect(3, 3, 13, 13));
  glyph->SetGlyph(&bitmap);
  auto* bit = new TBitBtn(form.get());
  bit->SetParent(form.get());
  bit->SetBounds(110, 130, 90, 25);
  bit->SetGlyph(&bitmap);
  bit->SetCaption("Печать"_a);
  auto* ok = new TButton(form.get());
  ok->SetParent(form.get());
  ok->SetBounds(190, 215, 75, 25);
  ok->SetCaption("Сохранить"_a);
  ok->SetDefault(true);
  auto* cancel = new TButton(form.get());
  cancel->SetParent(form.get());
  cancel->SetBounds(273, 215, 75, 25);
  cancel->SetCaption("Отмена"_a);
  cancel->SetCancel(true);
  form->Show();
  edit->SetFocus();
  edit->SetSelStart(0);
  // Selects the surname, six letters, so the picture also shows a selection.
  edit->SetSelLength(6);
  Application->ProcessMessages();
  const QImage shot = RenderForm(form.get());
  ASSERT_TRUE(SavePng(shot, RenderPath("edits-sample-form.png")));
  // Every control drew something inside its bounds.
  const QImage client = RenderControl(form.get());
  for (TControl* c : std::initializer_list<TControl*>{edit, mask, memo, check, radio1, number,
                                                      updown, speed, glyph, bit, ok, cancel})
    EXPECT_GT(CountDarkPixels(client, QRect(c->Left(), c->Top(), c->Width(), c->Height()), 160), 8)
        << c->ClassName();
  EXPECT_EQ(number->Text(), "5");
}

// Over a text field the pointer is the text cursor, the I-beam, whatever
// kind of field it is; a cursor set on the control wins, and other controls
// keep the arrow.
TEST(EditsTest, ThePointerOverATextFieldIsTheIBeam) {
  EditForm f;
  auto* masked = new TMaskEdit(f.Form.get());
  masked->SetParent(f.Form.get());
  masked->SetBounds(220, 8, 90, 21);
  masked->SetEditMask("!99.99.9999;1; ");
  auto* linked = new TEdit(f.Form.get());
  linked->SetParent(f.Form.get());
  linked->SetBounds(220, 40, 90, 21);
  // The one field with a cursor of its own, which must win over the I-beam.
  linked->SetCursor(crHandPoint);
  // A read-only edit still shows the I-beam, as its text can be selected.
  f.Edit->SetReadOnly(true);
  Application->ProcessMessages();
  const struct {
    TWinControl* Control;
    Qt::CursorShape Shape;
  } cases[] = {{f.Edit, Qt::IBeamCursor},
               {f.Memo, Qt::IBeamCursor},
               {masked, Qt::IBeamCursor},
               {linked, Qt::PointingHandCursor},
               {f.Ok, Qt::ArrowCursor}};
  for (const auto& c : cases) {
    HWND window = c.Control->Handle();
    // The cursor is checked after a real mouse move over the control, six pixels inside its client
    // area and so clear of the frame.
    SystemMouse(window, QEvent::MouseMove, window->ClientRectInWidget().topLeft() + QPoint(6, 6));
    Application->ProcessMessages();
    EXPECT_EQ(window->cursor().shape(), c.Shape) << c.Control->ClassName();
  }
}
