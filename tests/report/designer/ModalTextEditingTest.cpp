// Text typed on the page of the designer shown modally: the in-place editor
// as the user sees it while typing, the designer's edit keys inside it,
// text the code page lacks in the system-text editor and on the page, and
// a field dropped from the data tree.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/MathUtils.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DrawText.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditExpr.h"
#include "report/designer/ktxEditMemo.h"
#include "report/designer/ktxEditSysMemo.h"
#include "report/designer/ktxSelectors.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"
#include "tests/support/OnScreen.h"

namespace {

class TextEditingTest : public ModalDesignerFixture {
 protected:
  // The text tool chosen on the palette.
  static void ChooseTextTool(TktxDesignerForm* form) {
    UserClick(PaletteButton(form, "Редактор текста"_a));
    ASSERT_EQ(form->CurrentTool(), dtText);
  }
  // The in-place editor opened by the text tool on the memo, all its text
  // selected.
  static TInplaceMemo* EditInPlace(TktxDesignerForm* form, TktxComponent* memo) {
    ClickOn(form->Workspace(), memo, 20, 10);
    TInplaceMemo* inplace = form->Workspace()->InplaceMemo();
    EXPECT_TRUE(ShownOnScreen(inplace, "the in-place editor"));
    EXPECT_EQ(inplace->EditedMemo(), memo);
    return inplace;
  }
  // A click on the page below the band, which ends the editing.
  void ClickBelowTheBand(TktxDesignerForm* form) {
    TktxComponent* band = Sum->Parent();
    UserClick(form->Workspace(), 30, Integer(band->AbsTop() + band->Height()) + 40);
  }
};

// A drag through the points between, as a hand does.
void UserDrag(TControl* control, Integer x1, Integer y1, Integer x2, Integer y2) {
  UserMouse(control, QEvent::MouseMove, x1, y1);
  UserMouse(control, QEvent::MouseButtonPress, x1, y1);
  const Integer steps = 4;
  for (Integer i = 1; i <= steps; ++i)
    UserMouse(control, QEvent::MouseMove, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
  UserMouse(control, QEvent::MouseButtonRelease, x2, y2);
  Application->ProcessMessages();
}

// The control as its window shows it.
QImage Shown(TWinControl* control) {
  return control->Handle()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The dark pixels of the image right of x.
Integer DarkPixelsRightOf(const QImage& image, Integer x) {
  Integer count = 0;
  for (int py = 0; py < image.height(); ++py)
    for (int px = x; px < image.width(); ++px)
      if (qGray(image.pixel(px, py)) < 128)
        ++count;
  return count;
}

// Where the image is dark (text), whatever the light grid behind it.
std::vector<bool> DarkMask(const QImage& image) {
  std::vector<bool> mask;
  for (int py = 0; py < image.height(); ++py)
    for (int px = 0; px < image.width(); ++px)
      mask.push_back(qGray(image.pixel(px, py)) < 128);
  return mask;
}

// After the text tool has made and edited a memo of 11 × 11 pixels, the
// editor over a large memo still shows the whole text being typed.
TEST_F(TextEditingTest, TheInplaceEditorShowsItsWholeTextAfterASmallMemo) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ChooseTextTool(form);
    TktxComponent* band = Sum->Parent();
    const Integer top = Integer(band->AbsTop()) + 4;
    {
      // The new memo is offered to the memo editor first.
      ModalWatcher<TktxMemoEditorForm> editor([](TktxMemoEditorForm* f) { UserClick(f->CancelB); });
      UserDrag(surface, 20, top, 31, top + 11);
      EXPECT_EQ(editor.Count(), 1);
    }
    TInplaceMemo* inplace = surface->InplaceMemo();
    ASSERT_TRUE(ShownOnScreen(inplace, "the in-place editor"));
    ASSERT_LE(inplace->Width(), 13);
    UserType("A");
    ClickBelowTheBand(form);
    ASSERT_FALSE(inplace->Visible());

    EditInPlace(form, Report.FindObject("Memo2"));
    UserType("Итого за месяц"_a);
    const QImage shown = Shown(inplace);
    ASSERT_GE(shown.width(), 60);
    EXPECT_GT(DarkPixelsRightOf(shown, 20), 40) << "the text shows only at the editor's left edge";
    UserKey(Qt::Key_Escape);
  });
}

// A memo drawn with the text tool inside a band belongs to that band at
// once, as one drawn with the palette's text object does: saved straight
// away it prints in that band.
TEST_F(TextEditingTest, AMemoDrawnWithTheTextToolBelongsToTheBandUnderIt) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ChooseTextTool(form);
    TktxComponent* band = Sum->Parent();
    const Integer top = Integer(band->AbsTop()) + 4;
    {
      ModalWatcher<TktxMemoEditorForm> editor([](TktxMemoEditorForm* f) { UserClick(f->CancelB); });
      UserDrag(surface, 520, top, 600, top + 20);
      ASSERT_EQ(editor.Count(), 1);
    }
    TInplaceMemo* inplace = surface->InplaceMemo();
    ASSERT_TRUE(inplace->Visible());
    TktxCustomMemoView* drawn = inplace->EditedMemo();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->Parent(), band) << "the new memo stays on the page outside every band";
    UserType("Итог"_a);
    UserKey(Qt::Key_Escape);
    EXPECT_EQ(drawn->Parent(), band);
    EXPECT_GE(double(drawn->Top()), 0.0);
  });
}

// Typing widens the editor to the width of the typed text, every character
// measured: ten "Ŵ" (outside the code page) as much as ten "W".
TEST_F(TextEditingTest, TheInplaceEditorWidensByTheTypedCharacters) {
  for (const QString& typed : {QString(10, QChar(u'W')), QString(10, QChar(u'Ŵ'))}) {
    if (HasFailure())
      break;
    SCOPED_TRACE(typed.toStdString());
    Report.FindObject("Memo2")->SetWidth(100);
    Design([&](TktxDesignerForm* form) {
      ChooseTextTool(form);
      TInplaceMemo* inplace = EditInPlace(form, Report.FindObject("Memo2"));
      UserTypeText(typed);
      ASSERT_EQ(GetWideText(inplace), typed.toStdU16String());
      TBitmap measure(1, 1);
      measure.Canvas()->Font()->Assign(inplace->Font());
      TSize size{};
      GetTextExtentPoint32W(measure.Canvas(), typed.toStdU16String(), Integer(typed.size()), &size);
      ASSERT_GT(size.cx, 100);
      EXPECT_GE(inplace->Width(), size.cx + 6);
      ClickBelowTheBand(form);
      EXPECT_GE(double(Report.FindObject("Memo2")->Width()), double(size.cx + 6));
    });
  }
}

// While text is being typed in the in-place editor, the designer's edit
// keys act on that text: the memo under it stays where it is.
TEST_F(TextEditingTest, TheEditKeysActOnTheTextBeingTyped) {
  struct TCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    WideString text;       // the editor's text afterwards
    WideString clipboard;  // the clipboard's text afterwards
  };
  const WideString typed = u"Итого за месяц", other = u"Сумма";
  const TCase cases[] = {
      {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, u"", typed},
      {"Shift+Del", Qt::Key_Delete, Qt::ShiftModifier, u"", typed},
      {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, typed, typed},
      {"Ctrl+Ins", Qt::Key_Insert, Qt::ControlModifier, typed, typed},
      {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, other, other},
      {"Shift+Ins", Qt::Key_Insert, Qt::ShiftModifier, other, other},
  };
  Design([&](TktxDesignerForm* form) {
    TktxComponent* memo2 = Report.FindObject("Memo2");
    ClickOn(form->Workspace(), memo2, 20, 10);
    // Objects on the clipboard make Paste available on the page.
    UserKey(Qt::Key_C, Qt::ControlModifier);
    ChooseTextTool(form);
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.name);
      TInplaceMemo* inplace = EditInPlace(form, memo2);
      UserTypeText(QString::fromStdU16String(typed));
      UserKey(Qt::Key_A, Qt::ControlModifier);
      ASSERT_EQ(inplace->SelLength(), Integer(typed.size()));
      Clipboard()->SetAsWideText(other);
      UserKey(c.key, c.modifiers);
      EXPECT_TRUE(inplace->Visible());
      EXPECT_EQ(GetWideText(inplace), c.text);
      if (c.clipboard != other) {
        EXPECT_EQ(Clipboard()->AsWideText(), c.clipboard);
      }
      EXPECT_EQ(Report.FindObject("Memo2"), memo2);
      EXPECT_EQ(form->SelectionList, std::vector<TktxComponent*>{memo2});
      EXPECT_EQ(form->Workspace()->Mode, dmIdle) << "pasted objects hang at the mouse";
      UserKey(Qt::Key_Escape);
      ASSERT_FALSE(inplace->Visible());
    }
  });
}

// While text is being typed, Ctrl+Z and Ctrl+Y leave the page's history
// alone: the memo under the editor is not moved back or forth.
TEST_F(TextEditingTest, UndoAndRedoKeysLeaveThePageAloneWhileTyping) {
  Design([&](TktxDesignerForm* form) {
    ClickOn(form->Workspace(), Report.FindObject("Memo2"), 20, 10);
    UserKey(Qt::Key_Right, Qt::ControlModifier);
    UserKey(Qt::Key_Right, Qt::ControlModifier);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(form->UndoCmd->Enabled());
    ASSERT_TRUE(form->RedoCmd->Enabled());
    TktxComponent* memo2 = Report.FindObject("Memo2");
    ASSERT_NE(memo2, nullptr);
    const Extended left = memo2->Left();
    ChooseTextTool(form);
    TInplaceMemo* inplace = EditInPlace(form, memo2);
    UserType("Итог"_a);
    for (const int key : {Qt::Key_Y, Qt::Key_Z}) {
      UserKey(key, Qt::ControlModifier);
      EXPECT_TRUE(inplace->Visible());
      TktxComponent* now = Report.FindObject("Memo2");
      EXPECT_EQ(now, memo2) << "the page was reloaded from its history";
      ASSERT_NE(now, nullptr);
      EXPECT_DOUBLE_EQ(double(now->Left()), double(left));
    }
    EXPECT_TRUE(form->RedoCmd->Enabled());
    UserKey(Qt::Key_Escape);
  });
}

// The system-text editor keeps a text the code page lacks, left as it is
// and typed into; the page shows such a text whole whatever the font's
// character set.
TEST_F(TextEditingTest, TextTheCodePageLacksSurvivesTheSystemTextEditor) {
  auto* sys = new TktxSysMemoView(&Report);
  sys->SetParent(Sum->Parent());
  sys->SetName("SysMemo1");
  sys->SetBounds(20, 12, 150, 20);
  sys->Font()->SetCharset(RUSSIAN_CHARSET);
  sys->SetText(u"Müller Łódź\r\n");
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    const Integer x = Integer(sys->AbsLeft()) + 20, y = Integer(sys->AbsTop()) + 10;
    for (const bool typing : {false, true}) {
      SCOPED_TRACE(typing ? "typed" : "unchanged");
      ModalWatcher<TktxSysMemoEditorForm> editor([&](TktxSysMemoEditorForm* f) {
        EXPECT_TRUE(f->TextRB->Checked());
        EXPECT_EQ(f->TextE->WideText(), u"Müller Łódź");
        if (typing) {
          UserKey(Qt::Key_End);
          UserTypeText(QStringLiteral(" Straße"));
        }
        UserClick(f->OkB);
      });
      UserClick(surface, x, y);
      UserDoubleClickPress(surface, x, y);
      EXPECT_EQ(editor.Count(), 1);
      UserMouse(surface, QEvent::MouseButtonRelease, x, y);
    }
    EXPECT_EQ(sys->Text(), u"Müller Łódź Straße\r\n");
  });
}

// A text object shows the characters its font's code page lacks on the
// page: drawn in a Russian font as in a font of the default set.
TEST_F(TextEditingTest, ThePageShowsTextTheFontsCodePageLacks) {
  Sum->SetText(u"Müller Łódź\r\n");
  Sum->Font()->SetCharset(RUSSIAN_CHARSET);
  auto* plain = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo2"));
  ASSERT_NE(plain, nullptr);
  plain->SetText(u"Müller Łódź\r\n");
  ASSERT_EQ(plain->Font()->Charset(), DEFAULT_CHARSET);
  Design([&](TktxDesignerForm* form) {
    ClickBelowTheBand(form);  // nothing selected: no handles drawn
    const QImage shown = Shown(form->Workspace());
    auto textOf = [&](TktxComponent* memo) {
      return shown.copy(Integer(memo->AbsLeft()) + 4, Integer(memo->AbsTop()) + 4,
                        Integer(memo->Width()) - 8, Integer(memo->Height()) - 8);
    };
    EXPECT_GT(DarkPixelsRightOf(textOf(plain), 0), 20);
    EXPECT_TRUE(DarkMask(textOf(Sum)) == DarkMask(textOf(plain)))
        << "the Russian font's memo lost characters";
  });
}

// A field dragged from the data tree onto the page becomes a memo of the
// designer's default height in its units, formatted as the sample, and is
// announced; where the report forbids new objects nothing is dropped.
TEST_F(TextEditingTest, AFieldDroppedFromTheDataTreeIsADesignersNewObject) {
  Report.DataSets->Add(Clients);
  for (const bool forbidden : {false, true}) {
    if (HasFailure())
      break;
    SCOPED_TRACE(forbidden ? "forbidden" : "allowed");
    TktxDesigner settings(nullptr);
    if (forbidden)
      settings.Restrictions.Include(drDontInsertObject);
    std::vector<TObject*> announced;
    settings.OnInsertObject = [&](TObject* object) { announced.push_back(object); };
    Design([&](TktxDesignerForm* form) {
      // Inches, where new objects are 0.2 inch high: a double click on the
      // units panel steps cm, inches, pixels.
      for (Integer i = 0; i < 3 && form->Units != duInches; ++i) {
        UserDoubleClickPress(form->StatusBar(), 10, 5);
        UserMouse(form->StatusBar(), QEvent::MouseButtonRelease, 10, 5);
      }
      ASSERT_EQ(form->Units, duInches);
      // A fill colour picked for the memo makes the sample red.
      UserClick(form->FillColorB);
      auto* picker = OpenPopup<TktxColorSelector>();
      ASSERT_NE(picker, nullptr);
      UserClick(picker, 5 + 3 * 18 + 9, 5 + 1 * 18 + 9);
      ASSERT_EQ(Sum->Color, clRed);

      TTreeView* fields = form->DataTree()->DataTree;
      TTreeNode* name = nullptr;
      for (Integer i = 0; i < fields->Items()->Count(); ++i)
        if (fields->Items()->Item(i)->Text() == "Name")
          name = fields->Items()->Item(i);
      ASSERT_NE(name, nullptr);
      const TRect r = name->DisplayRect(true);
      const Integer x = r.Left + 5, y = (r.Top + r.Bottom) / 2;
      TktxComponent* band = Sum->Parent();
      const Integer dropX = 600, dropY = Integer(band->AbsTop()) + 14;
      const Integer before = Integer(band->Objects().size());
      UserMouse(fields, QEvent::MouseMove, x, y);
      UserMouse(fields, QEvent::MouseButtonPress, x, y);
      UserMouse(fields, QEvent::MouseMove, x + 10, y + 10);
      for (Integer step = 3; step >= 0; --step)
        UserMouse(form->Workspace(), QEvent::MouseMove, dropX - step * 40, dropY + step * 10);
      UserMouse(form->Workspace(), QEvent::MouseButtonRelease, dropX, dropY);
      Application->ProcessMessages();

      if (forbidden) {
        EXPECT_EQ(Integer(band->Objects().size()), before);
        EXPECT_TRUE(announced.empty());
        return;
      }
      ASSERT_EQ(Integer(band->Objects().size()), before + 1);
      auto* memo = dynamic_cast<TktxMemoView*>(band->Objects().back());
      ASSERT_NE(memo, nullptr);
      EXPECT_EQ(memo->DataSet(), Clients);
      EXPECT_EQ(memo->DataField, "Name");
      EXPECT_DOUBLE_EQ(double(memo->Height()), 19.2);
      EXPECT_EQ(memo->Color, clRed);
      EXPECT_EQ(announced, std::vector<TObject*>{memo});
    });
  }
}

// The line chosen from the palette's drawing menu with the keys stays the
// tool: two drags in steps draw two lines in the band.
TEST_F(TextEditingTest, LinesDrawnOneAfterAnotherKeepTheLineTool) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    TToolButton* draw = PaletteButton(form, "Рисование"_a);
    ASSERT_NE(draw, nullptr);
    WhenReady choose(MenuTracking, [] {
      UserKey(Qt::Key_Down);
      UserKey(Qt::Key_Return);
    });
    UserClick(draw);
    Application->ProcessMessages();
    TktxComponent* band = Sum->Parent();
    const auto lines = [band] {
      Integer n = 0;
      for (TktxComponent* obj : band->Objects())
        n += dynamic_cast<TktxLineView*>(obj) != nullptr;
      return n;
    };
    const Integer top = Integer(band->AbsTop()) + 6;
    UserDrag(surface, 520, top, 600, top);
    EXPECT_EQ(lines(), 1);
    UserDrag(surface, 520, top + 20, 600, top + 20);
    EXPECT_EQ(lines(), 2) << "the line tool did not stay after the first line";
  });
}

// The expression editor opened from the text editor's button: what was typed
// and then cancelled goes nowhere; the second time, OK puts the expression
// in brackets at the caret (after the text's last line break), and the memo
// keeps it.
TEST_F(TextEditingTest, TheExpressionEditorsCancelInsertsNothingAndOkInserts) {
  Sum->SetText(u"Итого ");
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    const Integer x = Integer(Sum->AbsLeft()) + 20, y = Integer(Sum->AbsTop()) + 10;
    ModalWatcher<TktxMemoEditorForm> editor([&](TktxMemoEditorForm* f) {
      UserKey(Qt::Key_End, Qt::ControlModifier);
      for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        ModalWatcher<TktxExprEditorForm> expr([&](TktxExprEditorForm* e) {
          UserType(ok ? "3*4" : "1+2");
          UserClick(ok ? e->OkB : e->CancelB);
        });
        UserClick(f->ExprB);
        EXPECT_EQ(expr.Count(), 1);
        if (!ok) {
          EXPECT_EQ(GetWideText(f->MemoEdit), u"Итого \r\n") << "the cancelled expression went in";
        }
      }
      UserClick(f->OkB);
    });
    UserClick(surface, x, y);
    UserDoubleClickPress(surface, x, y);
    EXPECT_EQ(editor.Count(), 1);
    UserMouse(surface, QEvent::MouseButtonRelease, x, y);
    EXPECT_EQ(Sum->Text(), u"Итого \r\n[3*4]\r\n");
  });
}

// With "field" and "caption" both ticked in the data tree, the Cyrillic
// field dragged onto the band gives the field memo and, one memo height
// above it, a caption memo with the field's name; both sit in the band and
// the drop is one undo step.
TEST_F(TextEditingTest, ADroppedFieldWithItsCaptionGivesTwoMemosOneAboveTheOther) {
  Report.DataSets->Add(Clients);
  TktxComponent* band = Sum->Parent();
  band->SetHeight(120);
  Design([&](TktxDesignerForm* form) {
    TktxDataTreeForm* tree = form->DataTree();
    for (TCheckBox* box : {tree->InsFieldCB, tree->InsCaptionCB})
      if (!box->Checked())
        UserClick(box, 8, box->Height() / 2);
    ASSERT_TRUE(tree->InsFieldCB->Checked());
    ASSERT_TRUE(tree->InsCaptionCB->Checked());
    TTreeView* fields = tree->DataTree;
    TTreeNode* inn = nullptr;
    for (Integer i = 0; i < fields->Items()->Count(); ++i)
      if (fields->Items()->Item(i)->Text() == "ИНН"_a)
        inn = fields->Items()->Item(i);
    ASSERT_NE(inn, nullptr);
    const TRect r = inn->DisplayRect(true);
    const Integer x = r.Left + 5, y = (r.Top + r.Bottom) / 2;
    const Integer dropX = 600, dropY = Integer(band->AbsTop()) + 70;
    const size_t before = band->Objects().size();
    form->SetModified(false);
    UserMouse(fields, QEvent::MouseMove, x, y);
    UserMouse(fields, QEvent::MouseButtonPress, x, y);
    UserMouse(fields, QEvent::MouseMove, x + 10, y + 10);
    for (Integer step = 3; step >= 0; --step)
      UserMouse(form->Workspace(), QEvent::MouseMove, dropX - step * 40, dropY + step * 10);
    UserMouse(form->Workspace(), QEvent::MouseButtonRelease, dropX, dropY);
    Application->ProcessMessages();

    ASSERT_EQ(band->Objects().size(), before + 2) << "the drop did not give two memos in the band";
    auto* field = dynamic_cast<TktxMemoView*>(band->Objects()[before]);
    auto* caption = dynamic_cast<TktxMemoView*>(band->Objects()[before + 1]);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(field->DataSet(), Clients);
    EXPECT_EQ(field->DataField, "ИНН"_a);
    EXPECT_EQ(caption->DataSet(), nullptr);
    EXPECT_EQ(caption->MemoText(), WideString(u"ИНН\r\n"));
    EXPECT_DOUBLE_EQ(double(caption->Left()), double(field->Left()));
    EXPECT_DOUBLE_EQ(double(caption->Top() + caption->Height()), double(field->Top()))
        << "the caption is not right above the field";
    EXPECT_NE(field->Name(), caption->Name());
    EXPECT_TRUE(form->Modified);

    UserClick(form->Workspace(), 650, Integer(band->AbsTop()) + 110);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    band = Report.FindObject("MasterData1");
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->Objects().size(), before) << "one undo did not take back the drop";
  });
}

// At 200% a yellow memo opens in an editor laid over it on yellow with the
// font doubled; three typed lines make the editor taller, a click inside
// the editor ends the editing, the memo grows by as much and one undo takes
// the text back.
TEST_F(TextEditingTest, LinesTypedAtTwiceTheSizeGrowTheMemoAndAClickInTheEditorEndsIt) {
  auto* memo2 = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo2"));
  memo2->Color = clYellow;
  memo2->SetText(u"Итого\r\n");
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    form->SetScale(2);
    Application->ProcessMessages();
    ChooseTextTool(form);
    const Integer left = Integer(Round(memo2->AbsLeft() * 2)),
                  top = Integer(Round(memo2->AbsTop() * 2));
    UserClick(surface, left + 20, top + 10);
    TInplaceMemo* inplace = surface->InplaceMemo();
    ASSERT_TRUE(inplace->Visible()) << "the text tool opened no editor";
    EXPECT_TRUE(IsWindowVisible(inplace->Handle()));
    EXPECT_EQ(GetWideText(inplace), u"Итого");
    EXPECT_EQ(inplace->Left(), left);
    EXPECT_EQ(inplace->Top(), top);
    EXPECT_EQ(inplace->Width(), 201);
    EXPECT_EQ(inplace->Height(), 41);
    EXPECT_EQ(inplace->Color(), clYellow);
    EXPECT_EQ(inplace->Font()->Height(), 2 * memo2->Font()->Height());
    EXPECT_EQ(inplace->SelLength(), 5) << "the text is not selected";

    UserTypeText(QStringLiteral("Итого"));
    UserKey(Qt::Key_Return);
    UserTypeText(QStringLiteral("за год"));
    UserKey(Qt::Key_Return);
    UserTypeText(QStringLiteral("всего"));
    ASSERT_TRUE(inplace->Visible()) << "Enter ended the editing";
    const Integer h = inplace->Font()->Height();
    const Integer height = inplace->Height();
    EXPECT_EQ(height, 3 * (3 - h) + 4);
    EXPECT_GT(height, 41) << "three lines did not make the editor taller";
    const Integer width = inplace->Width();

    UserClick(inplace, 5, 5);
    EXPECT_FALSE(inplace->Visible()) << "a click in the editor did not end the editing";
    EXPECT_EQ(memo2->Text(), u"Итого\r\nза год\r\nвсего\r\n");
    EXPECT_DOUBLE_EQ(double(memo2->Height()), (height + 5) / 2.0);
    EXPECT_DOUBLE_EQ(double(memo2->Width()), width == 201 ? 100.0 : (width + 5) / 2.0);
    EXPECT_TRUE(form->Modified);

    UserKey(Qt::Key_Z, Qt::ControlModifier);
    TktxComponent* back = Report.FindObject("Memo2");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dynamic_cast<TktxMemoView*>(back)->Text(), u"Итого\r\n") << "one undo";
    EXPECT_DOUBLE_EQ(double(back->Height()), 20);

    // Typed again and left with Escape: the memo keeps its text and size.
    ChooseTextTool(form);
    UserClick(surface, left + 20, top + 10);
    ASSERT_TRUE(inplace->Visible());
    UserTypeText(QStringLiteral("Остаток"));
    UserKey(Qt::Key_Return);
    UserTypeText(QStringLiteral("на конец месяца и года"));
    UserKey(Qt::Key_Escape);
    EXPECT_FALSE(inplace->Visible());
    EXPECT_EQ(dynamic_cast<TktxMemoView*>(back)->Text(), u"Итого\r\n");
    EXPECT_DOUBLE_EQ(double(back->Height()), 20);
    EXPECT_DOUBLE_EQ(double(back->Width()), 100);
  });
}

// Two lines typed into the editor over a one-line memo: the editor grows
// and shows both lines, the first one too.
TEST_F(TextEditingTest, TheInplaceEditorShowsTheFirstLineAfterALineBreak) {
  Design([&](TktxDesignerForm* form) {
    ChooseTextTool(form);
    TInplaceMemo* inplace = EditInPlace(form, Report.FindObject("Memo2"));
    UserTypeText(QStringLiteral("Итого"));
    UserKey(Qt::Key_Return);
    UserTypeText(QStringLiteral("за год"));
    Application->ProcessMessages();
    const QImage shown = Shown(inplace);
    const int half = shown.height() / 2;
    Integer top = 0, bottom = 0;
    for (int py = 0; py < shown.height(); ++py)
      for (int px = 0; px < shown.width(); ++px)
        if (qGray(shown.pixel(px, py)) < 128)
          ++(py < half ? top : bottom);
    EXPECT_GT(top, 20) << "nothing in the editor's upper half";
    EXPECT_GT(bottom, 20) << "the first line is scrolled out of the editor";
    UserKey(Qt::Key_Escape);
  });
}

}  // namespace
