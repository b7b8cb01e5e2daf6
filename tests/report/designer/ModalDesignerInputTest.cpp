// The designer shown modally, as the program shows it, and driven through the
// window system: values typed into the object inspector, and each kind of
// drop-down (the inspector's value lists, code completion, the field list,
// the toolbar's colour and line pickers) used with the mouse and the keys;
// the palette on a prepared page, saving and the debugger's stops from the
// keys, event rows, and the variables editor's drag from its data tree.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <vector>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "report/designer/ktxCodePage.h"
#include "report/designer/ktxCodeUtils.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxEditMemo.h"
#include "report/designer/ktxEditVar.h"
#include "report/designer/ktxEvaluateForm.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxPopupForm.h"
#include "report/designer/ktxSelectors.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/designer/ktxWatchForm.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxVariables.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class ModalDesignerTest : public ModalDesignerFixture {};

TEST_F(ModalDesignerTest, TheInspectorsValueTakesTypingEnterAppliesAndEscCancels) {
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    ClickValue(inspector, "CharSpacing");
    ASSERT_TRUE(inspector->Edit1->Focused());
    UserType("3");
    UserKey(Qt::Key_Return);
    EXPECT_EQ(Sum->CharSpacing, 3);
    EXPECT_TRUE(form->Modified);

    UserType("7");
    UserKey(Qt::Key_Escape);

    EXPECT_EQ(inspector->Edit1->Text(), "3");
    // Moving on commits nothing after Esc.
    UserKey(Qt::Key_Down);
    EXPECT_EQ(Sum->CharSpacing, 3);
    EXPECT_EQ(form->ModalResult(), mrNone);

    // Ctrl+A selects the value's text, not every object of the page.
    ClickValue(inspector, "CharSpacing");
    UserKey(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form->SelectedCount(), 1);
    UserType("12");
    UserKey(Qt::Key_Return);
    EXPECT_EQ(Sum->CharSpacing, 12);
  });
}

TEST_F(ModalDesignerTest, TheInspectorsValueListTakesTheMouseAndTheKeys) {
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    ClickValue(inspector, "HAlign");
    const Integer row = inspector->SelectedRow();
    ASSERT_TRUE(inspector->ComboPanel->Visible());
    UserClick(inspector->ComboBtn);
    TListBox* list = inspector->DropDownList();
    ASSERT_NE(list, nullptr);
    const Integer right = list->Items()->IndexOf("haRight");
    ASSERT_GE(right, 0);
    ClickEntry(list, right);
    EXPECT_EQ(Sum->HAlign, haRight);
    Application->ProcessMessages();
    EXPECT_EQ(inspector->DropDown(), nullptr);

    // The keys move in the open list, not from row to row behind it.
    UserClick(inspector->ComboBtn);
    list = inspector->DropDownList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->ItemIndex(), right);
    UserKey(Qt::Key_Up);
    UserKey(Qt::Key_Up);
    UserKey(Qt::Key_Down);
    EXPECT_EQ(list->ItemIndex(), right - 1);
    EXPECT_EQ(Sum->HAlign, haRight);
    const AnsiString above = list->Items()->Strings(right - 1);
    UserKey(Qt::Key_Return);
    Application->ProcessMessages();
    EXPECT_EQ(inspector->DropDown(), nullptr);
    EXPECT_EQ(inspector->RowValue(row), above);
    EXPECT_EQ(inspector->SelectedRow(), row);

    UserClick(inspector->ComboBtn);
    ASSERT_NE(inspector->DropDown(), nullptr);
    const AnsiString kept = inspector->RowValue(row);
    UserKey(Qt::Key_Down);
    UserKey(Qt::Key_Escape);
    Application->ProcessMessages();
    EXPECT_EQ(inspector->DropDown(), nullptr);
    EXPECT_EQ(inspector->RowValue(row), kept);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

TEST_F(ModalDesignerTest, CodeCompletionTakesTheMouseAndTheKeys) {
  Design([&](TktxDesignerForm* form) {
    UserClick(form->Workspace());
    UserKey(Qt::Key_E, Qt::ControlModifier);
    TktxSyntaxMemo* code = form->CodeWindow();
    ASSERT_TRUE(code->Focused());
    const AnsiString before = code->Lines()->Text();
    auto complete = [&] {
      UserKey(Qt::Key_Space, Qt::ControlModifier);
      return code->CompletionList();
    };

    TListBox* list = complete();
    ASSERT_NE(list, nullptr);
    const Integer memo = list->Items()->IndexOf("Memo1 : TktxMemoView");
    ASSERT_GE(memo, 0);
    const TRect item = list->ItemRect(memo);
    UserDoubleClickPress(list, item.Left + 5, item.Top + 3);
    Application->ProcessMessages();
    // The double click took the list away: the release reaches the code.
    ASSERT_EQ(code->CompletionForm(), nullptr);
    UserMouse(code, QEvent::MouseButtonRelease, 5, 5);
    EXPECT_EQ(code->CompletionForm(), nullptr);
    EXPECT_NE(code->Lines()->Text().find("Memo1"), AnsiString::npos);

    code->Lines()->SetText(before);
    list = complete();
    ASSERT_NE(list, nullptr);
    UserKey(Qt::Key_Down);
    UserKey(Qt::Key_Down);
    ASSERT_EQ(list->ItemIndex(), 1);
    const AnsiString second = list->Items()->Strings(1);
    UserKey(Qt::Key_Return);
    Application->ProcessMessages();
    EXPECT_EQ(code->CompletionForm(), nullptr);
    EXPECT_NE(code->Lines()->Text().find(second.substr(0, second.find_first_of(" :("))),
              AnsiString::npos);

    code->Lines()->SetText(before);
    ASSERT_NE(complete(), nullptr);
    UserKey(Qt::Key_Escape);
    Application->ProcessMessages();
    EXPECT_EQ(code->CompletionForm(), nullptr);
    EXPECT_EQ(code->Lines()->Text(), before);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

TEST_F(ModalDesignerTest, TheFieldListTakesTheMouseAndTheKeys) {
  struct TFieldCase {
    const char* name;
    std::function<void(TListBox*)> use;
    AnsiString field;
  };
  const TFieldCase cases[] = {
      {"click", [](TListBox* list) { ClickEntry(list, 1); }, "ИНН"_a},
      {"keys",
       [](TListBox*) {
         UserKey(Qt::Key_Down);
         UserKey(Qt::Key_Down);
         UserKey(Qt::Key_Return);
       },
       "ИНН"_a},
      {"escape", [](TListBox*) { UserKey(Qt::Key_Escape); }, ""_a},
  };
  for (const TFieldCase& c : cases) {
    if (HasFailure())
      break;  // the rounds after a failure meet only cancelled forms
    SCOPED_TRACE(c.name);
    Sum->DataField = "";
    Design([&](TktxDesignerForm* form) {
      TDesignerWorkspace* surface = form->Workspace();
      const Integer right = Integer(Sum->AbsLeft() + Sum->Width()) - 6;
      const Integer top = Integer(Sum->AbsTop()) + 6;
      UserMouse(surface, QEvent::MouseMove, right - 30, top);
      UserClick(surface, right, top);
      ASSERT_TRUE(surface->FieldListShown);
      c.use(surface->FieldList());
      Application->ProcessMessages();
      EXPECT_EQ(OpenPopup<TListBox>(), nullptr);
      EXPECT_EQ(Sum->DataField, c.field);
      EXPECT_EQ(form->SelectedCount(), 1);
      EXPECT_EQ(form->ModalResult(), mrNone);
    });
  }
}

TEST_F(ModalDesignerTest, TheToolbarPickersTakeTheMouseAndEscClosesThem) {
  Design([&](TktxDesignerForm* form) {
    struct TColourCase {
      const char* name;
      TToolButton* button;
      TColor (*read)(TktxMemoView*);
    };
    const TColourCase cases[] = {
        {"font", form->FontColorB, [](TktxMemoView* m) { return m->Font()->Color(); }},
        {"fill", form->FillColorB, [](TktxMemoView* m) { return m->Color; }},
        {"frame", form->FrameColorB, [](TktxMemoView* m) { return m->Frame()->Color(); }},
    };
    const Integer cell = 11;  // red: second row, fourth column
    for (const TColourCase& c : cases) {
      SCOPED_TRACE(c.name);
      UserClick(c.button);
      auto* picker = OpenPopup<TktxColorSelector>();
      ASSERT_NE(picker, nullptr);
      EXPECT_EQ(picker->OtherCaption, "Цвет..."_a);
      UserKey(Qt::Key_Escape);
      EXPECT_EQ(OpenPopup<TktxColorSelector>(), nullptr);
      EXPECT_EQ(form->ModalResult(), mrNone);

      UserClick(c.button);
      picker = OpenPopup<TktxColorSelector>();
      ASSERT_NE(picker, nullptr);
      const Integer x = 5 + (cell % 8) * 18 + 9, y = 5 + (cell / 8) * 18 + 9;
      UserMouse(picker, QEvent::MouseMove, x, y);
      EXPECT_EQ(picker->HighlightRect().Left, 5 + (cell % 8) * 18);
      UserClick(picker, x, y);
      EXPECT_EQ(c.read(Sum), clRed);
      EXPECT_EQ(OpenPopup<TktxColorSelector>(), nullptr);
    }

    UserClick(form->FrameStyleB);
    ASSERT_NE(OpenPopup<TktxLineSelector>(), nullptr);
    UserKey(Qt::Key_Escape);
    EXPECT_EQ(OpenPopup<TktxLineSelector>(), nullptr);
    UserClick(form->FrameStyleB);
    auto* lines = OpenPopup<TktxLineSelector>();
    ASSERT_NE(lines, nullptr);
    UserClick(lines, 20, 2 * 16 + 12);  // the third style, dotted
    EXPECT_EQ(Sum->Frame()->Style(), fsDot);
    EXPECT_EQ(OpenPopup<TktxLineSelector>(), nullptr);
  });
}

// After a click on the page its keys reach it and the undo history
// answers them, whether the change came by a key or from the menu.
TEST_F(ModalDesignerTest, ThePagesKeysAfterAClickDeleteUndoAndRedo) {
  Design([&](TktxDesignerForm* form) {
    for (const bool byMenu : {false, true}) {
      SCOPED_TRACE(byMenu ? "menu" : "key");
      ClickOn(form->Workspace(), Report.FindObject("Memo1"), 20, 10);
      ASSERT_EQ(form->FirstSelected(), Report.FindObject("Memo1"));
      if (byMenu)
        ChooseFromMenu(form, form->EditMI, form->DeleteCmd);
      else
        UserKey(Qt::Key_Delete);
      EXPECT_EQ(Report.FindObject("Memo1"), nullptr);
      EXPECT_TRUE(form->UndoCmd->Enabled());
      UserKey(Qt::Key_Z, Qt::ControlModifier);
      EXPECT_NE(Report.FindObject("Memo1"), nullptr);
      UserKey(Qt::Key_Y, Qt::ControlModifier);
      EXPECT_EQ(Report.FindObject("Memo1"), nullptr);
      UserKey(Qt::Key_Z, Qt::ControlModifier);
      ASSERT_NE(Report.FindObject("Memo1"), nullptr);
    }
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A change from a toolbar's picker or an inspector's list can be undone.
TEST_F(ModalDesignerTest, ChangesFromAPickerOrAValueListCanBeUndone) {
  Design([&](TktxDesignerForm* form) {
    UserClick(form->FillColorB);
    auto* picker = OpenPopup<TktxColorSelector>();
    ASSERT_NE(picker, nullptr);
    UserClick(picker, 5 + 3 * 18 + 9, 5 + 1 * 18 + 9);  // red
    ASSERT_EQ(Sum->Color, clRed);
    EXPECT_TRUE(form->UndoCmd->Enabled());

    TktxObjectInspector* inspector = form->Inspector();
    ClickValue(inspector, "HAlign");
    UserClick(inspector->ComboBtn);
    TListBox* list = inspector->DropDownList();
    ASSERT_NE(list, nullptr);
    ClickEntry(list, list->Items()->IndexOf("haRight"));
    ASSERT_EQ(Sum->HAlign, haRight);
    EXPECT_TRUE(form->UndoCmd->Enabled());

    ClickOn(form->Workspace(), Sum, 20, 10);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    auto* memo = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->HAlign, haLeft);
    EXPECT_EQ(memo->Color, clRed);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    memo = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_NE(memo->Color, clRed);
  });
}

// The zoom tool's right click zooms out and nothing more; with the select
// tool a right click still brings up the page's menu.
TEST_F(ModalDesignerTest, TheZoomToolsRightClickOnlyZoomsOut) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    TToolButton* zoom = PaletteButton(form, "Лупа"_a);
    ASSERT_NE(zoom, nullptr);
    UserClick(zoom);
    ASSERT_EQ(form->CurrentTool(), dtZoom);
    ASSERT_EQ(form->Scale(), 1);
    {
      MenuCatcher menus;
      UserButtonClick(surface, Integer(Sum->AbsLeft()) + 20, Integer(Sum->AbsTop()) + 10,
                      Qt::RightButton);
      EXPECT_EQ(form->Scale(), 0.75L);
      EXPECT_EQ(menus.Opened(), 0);
    }
    // The next click is the page's: the left one zooms in again.
    UserClick(surface, 30, 300);
    EXPECT_EQ(form->Scale(), 1);

    UserClick(PaletteButton(form, GetResourceString(2372)));
    ASSERT_EQ(form->CurrentTool(), dtSelect);
    MenuCatcher menus;
    UserButtonClick(surface, Integer(Sum->AbsLeft()) + 20, Integer(Sum->AbsTop()) + 10,
                    Qt::RightButton);
    EXPECT_EQ(menus.Opened(), 1);
    EXPECT_EQ(form->FirstSelected(), Sum);
    EXPECT_EQ(form->Scale(), 1);
  });
}

// A drop-down open over the page closes on a click on the page, as a
// window that loses activation.
TEST_F(ModalDesignerTest, APickerOrTheFieldListClosesOnAClickOnThePage) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);
    UserClick(form->FillColorB);
    ASSERT_NE(OpenPopup<TktxColorSelector>(), nullptr);
    TktxComponent* band = Sum->Parent();
    UserClick(surface, 30, Integer(band->AbsTop() + band->Height()) + 40);
    EXPECT_EQ(OpenPopup<TktxColorSelector>(), nullptr);
    EXPECT_EQ(form->FirstSelected(), form->Page);

    const Integer right = Integer(Sum->AbsLeft() + Sum->Width()) - 6;
    const Integer top = Integer(Sum->AbsTop()) + 6;
    UserMouse(surface, QEvent::MouseMove, right - 30, top);
    UserClick(surface, right, top);
    ASSERT_TRUE(surface->FieldListShown);
    ClickOn(surface, Report.FindObject("Memo2"), 20, 10);
    Application->ProcessMessages();
    EXPECT_FALSE(surface->FieldListShown);
    EXPECT_EQ(OpenPopup<TListBox>(), nullptr);
    EXPECT_EQ(form->FirstSelected(), Report.FindObject("Memo2"));
    EXPECT_EQ(Sum->DataField, "");
  });
}

// A text object's characters that the code page lacks survive the memo
// editor, left as they are and edited, and the in-place editor.
TEST_F(ModalDesignerTest, TextTheCodePageLacksSurvivesTheTextEditors) {
  Sum->Font()->SetCharset(RUSSIAN_CHARSET);
  Sum->SetText(u"Müller 日本\r\n");
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    const Integer x = Integer(Sum->AbsLeft()) + 20, y = Integer(Sum->AbsTop()) + 10;
    auto openEditor = [&] {
      UserClick(surface, x, y);
      UserDoubleClickPress(surface, x, y);
    };
    for (const bool typing : {false, true}) {
      SCOPED_TRACE(typing ? "typed" : "unchanged");
      ModalWatcher<TktxMemoEditorForm> editor([&](TktxMemoEditorForm* f) {
        EXPECT_EQ(GetWideText(f->MemoEdit), u"Müller 日本\r\n");
        if (typing) {
          UserKey(Qt::Key_End);
          UserTypeText(QStringLiteral(" Straße ünd 東京"));
        }
        UserClick(f->OkB);
      });
      openEditor();
      EXPECT_EQ(editor.Count(), 1);
      UserMouse(surface, QEvent::MouseButtonRelease, x, y);
    }
    EXPECT_EQ(Sum->Text(), u"Müller 日本 Straße ünd 東京\r\n");

    UserClick(PaletteButton(form, "Редактор текста"_a));
    ASSERT_EQ(form->CurrentTool(), dtText);
    UserClick(surface, x, y);
    TInplaceMemo* inplace = surface->InplaceMemo();
    ASSERT_TRUE(inplace->Visible());
    EXPECT_EQ(GetWideText(inplace), u"Müller 日本 Straße ünd 東京");
    UserKey(Qt::Key_End, Qt::ControlModifier);
    UserTypeText(QStringLiteral("ø"));
    TktxComponent* band = Sum->Parent();
    UserClick(surface, 30, Integer(band->AbsTop() + band->Height()) + 40);
    EXPECT_FALSE(inplace->Visible());
    EXPECT_EQ(Sum->Text(), u"Müller 日本 Straße ünd 東京ø\r\n");
  });
}

// A prepared page takes no new bands: the palette's band button is off
// there, while on a report it opens the band menu.
TEST_F(ModalDesignerTest, APreparedPageOffersNoBandMenu) {
  for (const bool preparedPage : {false, true}) {
    SCOPED_TRACE(preparedPage ? "prepared page" : "report");
    Design(
        [&](TktxDesignerForm* form) {
          TToolButton* bands = PaletteButton(form, "Вставить бэнд"_a);
          ASSERT_NE(bands, nullptr);
          ASSERT_TRUE(bands->Visible());
          EXPECT_EQ(bands->Enabled(), !preparedPage);
          MenuCatcher menus;
          UserClick(bands);
          EXPECT_EQ(menus.Opened(), preparedPage ? 0 : 1);
        },
        preparedPage);
  }
}

// The band menu of the palette, opened with a click and answered with the
// keys: Return on the first entry inserts a report title; opened again,
// Return on that entry (now disabled) inserts no second one, and Esc closes
// the menu inserting nothing.
TEST_F(ModalDesignerTest, TheBandMenuInsertsAReportTitleOnlyOnce) {
  Design([&](TktxDesignerForm* form) {
    TToolButton* bands = PaletteButton(form, "Вставить бэнд"_a);
    ASSERT_NE(bands, nullptr);
    TktxComponent* page = Sum->Parent()->Parent();
    const auto titles = [page] {
      Integer n = 0;
      for (TktxComponent* obj : page->Objects())
        n += dynamic_cast<TktxReportTitle*>(obj) != nullptr;
      return n;
    };
    // Opens the menu and, once it is up, presses Down and then the keys.
    const auto answer = [&](std::initializer_list<int> keys) {
      AnsiString highlighted;
      WhenReady choose(MenuTracking, [&highlighted, keys] {
        UserKey(Qt::Key_Down);
        if (TrackedMenuItem())
          highlighted = TrackedMenuItem()->Caption();
        for (int key : keys)
          UserKey(key);
      });
      UserClick(bands);
      Application->ProcessMessages();
      return highlighted;
    };
    const size_t objects = page->Objects().size();
    EXPECT_EQ(answer({Qt::Key_Return}), "Заголовок отчета"_a);
    EXPECT_EQ(titles(), 1);
    EXPECT_TRUE(dynamic_cast<TktxReportTitle*>(form->FirstSelected()));

    // Return on the disabled entry leaves the menu open; Esc closes it.
    answer({Qt::Key_Return, Qt::Key_Escape});
    EXPECT_FALSE(MenuTracking());
    EXPECT_EQ(titles(), 1) << "a second report title was inserted";
    EXPECT_EQ(page->Objects().size(), objects + 1) << "a band was inserted";
  });
}

// A value typed into the inspector and not yet entered is in the file
// that Ctrl+S writes.
TEST_F(ModalDesignerTest, SavingTakesTheValueBeingTypedInTheInspector) {
  const AnsiString file = SettingsDir.path().toStdString() + "/книга.kt3"_a;
  Report.FileName = file;
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    ClickValue(inspector, "CharSpacing");
    UserType("3");
    UserKey(Qt::Key_Return);
    ASSERT_EQ(Sum->CharSpacing, 3);
    ASSERT_TRUE(form->SaveCmd->Enabled());
    UserType("5");
    ASSERT_TRUE(inspector->Edit1->Focused());
    UserKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(form->Modified);
  });
  TktxReport saved(nullptr);
  ASSERT_TRUE(saved.LoadFromFile(file));
  auto* memo = dynamic_cast<TktxMemoView*>(saved.FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->CharSpacing, 5);
}

// Preview while the script waits on a breakpoint lets the run go on; it
// does not run the report again inside the waiting run.
TEST_F(ModalDesignerTest, PreviewWhileTheScriptWaitsLetsTheRunGoOn) {
  Report.ScriptText()->SetText("var i: Integer;\nbegin\n  i := 1;\n  i := 2;\n  i := 3;\nend."_a);
  // The report is prepared before anything is shown: this part of the
  // program has no preview window.
  Report.OldStyleProgress = true;
  Clients->RangeEnd = reCount;
  Clients->RangeEndCount = 2;
  Design([&](TktxDesignerForm* form) {
    UserClick(form->Workspace());
    UserKey(Qt::Key_E, Qt::ControlModifier);
    TktxSyntaxMemo* code = form->CodeWindow();
    ASSERT_TRUE(code->Focused());
    for (Integer i = 0; i < 3; ++i)
      UserKey(Qt::Key_Down);
    ASSERT_EQ(code->GetPos().Y, 4);
    UserKey(Qt::Key_F5);
    ASSERT_TRUE(code->IsBreakpoint(4));

    // Ctrl+P is counted on its way to the Preview command. One watcher
    // presses it at the stop; the other stops any run that waits again
    // after that (a second run held on the same line).
    Integer previews = 0;
    const TNotifyEvent preview = form->PreviewCmd->OnExecute;
    form->PreviewCmd->OnExecute = [&](TObject* sender) {
      ++previews;
      preview(sender);
    };
    Integer stops = 0;
    QTimer atStop, afterContinuing;
    QObject::connect(&atStop, &QTimer::timeout, [&] {
      if (previews > 0 || !form->Debugger()->Paused())
        return;
      ++stops;
      EXPECT_EQ(code->ActiveLine(), 4);
      UserKey(Qt::Key_P, Qt::ControlModifier);
    });
    QObject::connect(&afterContinuing, &QTimer::timeout, [&] {
      if (previews == 0 || !form->Debugger()->Paused())
        return;
      ++stops;
      UserKey(Qt::Key_F2, Qt::ControlModifier);
    });
    atStop.start(0);
    afterContinuing.start(0);
    UserKey(Qt::Key_F9);
    atStop.stop();
    afterContinuing.stop();
    form->PreviewCmd->OnExecute = preview;
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(form->Debugger()->Running());
    EXPECT_EQ(code->ActiveLine(), -1);
  });
}

// With script editing forbidden, a double-click on an event row neither
// names a handler, nor writes one, nor shows the code; allowed, it does.
TEST_F(ModalDesignerTest, AnEventRowOpensItsHandlerOnlyWhereTheScriptMayBeEdited) {
  for (const bool forbidden : {true, false}) {
    SCOPED_TRACE(forbidden ? "forbidden" : "allowed");
    TktxDesigner settings(nullptr);
    if (forbidden)
      settings.Restrictions.Include(drDontEditReportScript);
    Design([&](TktxDesignerForm* form) {
      TktxObjectInspector* inspector = form->Inspector();
      const TRect tab = inspector->Tabs->ItemRect(1);
      UserClick(inspector->Tabs, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
      ASSERT_EQ(inspector->Tabs->TabIndex(), 1);
      ClickValue(inspector, "OnBeforePrint");
      ASSERT_TRUE(inspector->Edit1->Focused());
      UserDoubleClickPress(inspector->Edit1, 5, 5);
      UserMouse(inspector->Edit1, QEvent::MouseButtonRelease, 5, 5);
      TktxSyntaxMemo* code = form->CodeWindow();
      const Integer handler =
          ktxFindEventHandler(code->Lines(), Report.ScriptLanguage, "Memo1OnBeforePrint");
      EXPECT_EQ(Sum->OnBeforePrint, forbidden ? "" : "Memo1OnBeforePrint");
      EXPECT_EQ(handler >= 0, !forbidden);
      EXPECT_EQ(form->Page == nullptr, !forbidden);
      // The caret stands on the handler's first body line.
      if (!forbidden) {
        EXPECT_EQ(code->GetPos().Y, handler + 3);
      }
    });
  }
}

// A field dragged with the mouse from the variables editor's data tree
// into its expression box goes into the variable on OK.
TEST_F(ModalDesignerTest, AFieldDraggedIntoTheVariablesExpressionIsKept) {
  Report.Variables.Add()->SetName(" Итоги"_a);
  Report.Variables.AddVariable("Итоги"_a, "Налог"_a, "");
  Report.DataSets->Add(Clients);
  const AnsiString expected = "<Клиенты.\"ИНН\">"_a;
  Design([&](TktxDesignerForm* form) {
    ModalWatcher<TktxVarEditorForm> editor([&](TktxVarEditorForm* f) {
      TTreeNode* tax = f->VarTree->Items()->GetFirstNode()->Item(0)->Item(0);
      TRect r = tax->DisplayRect(true);
      UserClick(f->VarTree, r.Left + 5, (r.Top + r.Bottom) / 2);
      ASSERT_EQ(f->VarTree->Selected(), tax);

      TTreeView* fields = f->DataTree->DataTree;
      ASSERT_EQ(f->DataTree->ActiveTab(), 0);
      TTreeNode* inn = nullptr;
      for (Integer i = 0; i < fields->Items()->Count(); ++i)
        if (fields->Items()->Item(i)->Text() == "ИНН"_a)
          inn = fields->Items()->Item(i);
      ASSERT_NE(inn, nullptr);
      r = inn->DisplayRect(true);
      const Integer x = r.Left + 5, y = (r.Top + r.Bottom) / 2;
      UserMouse(fields, QEvent::MouseMove, x, y);
      UserMouse(fields, QEvent::MouseButtonPress, x, y);
      UserMouse(fields, QEvent::MouseMove, x + 10, y + 10);
      UserMouse(f->ExprMemo, QEvent::MouseMove, 20, 10);
      UserMouse(f->ExprMemo, QEvent::MouseMove, 22, 10);
      UserMouse(f->ExprMemo, QEvent::MouseButtonRelease, 22, 10);
      Application->ProcessMessages();
      EXPECT_EQ(f->ExprMemo->Text(), expected);
      UserClick(f->OkB);
    });
    ChooseFromMenu(form, form->ReportMI, form->VariablesCmd);
    EXPECT_EQ(editor.Count(), 1);
    EXPECT_EQ(VarToStr(Report.Variables.GetVariable("Налог"_a)), expected);
    EXPECT_TRUE(form->Modified);
  });
}

// The author types a script with a mistake on its third line and asks for
// the preview: no report runs, the caret stands where the interpreter
// stopped and the code window shows its message in Russian.
TEST_F(ModalDesignerTest, ATypedScriptsErrorIsShownWhereItStands) {
  Design([&](TktxDesignerForm* form) {
    UserClick(form->Workspace());
    UserKey(Qt::Key_E, Qt::ControlModifier);
    TktxSyntaxMemo* code = form->CodeWindow();
    ASSERT_TRUE(code->Focused());
    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserKey(Qt::Key_Delete);
    for (const char* line : {"var Сумма: Extended;", "begin", "  Итог := Сумма * 2;", "end."}) {
      UserKey(Qt::Key_Home);
      UserType(Utf8ToAnsi(line));
      UserKey(Qt::Key_Return);
    }
    UserKey(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(form->Page, nullptr) << "the code page stays";
    EXPECT_EQ(code->ErrorText(), "Неопределенный идентификатор: 'Итог'"_a);
    EXPECT_EQ(code->GetPos().Y, 3);
    EXPECT_EQ(code->GetPos().X, 7) << "behind the name";
  });
}

// The author writes the script in each of the four languages and leaves a
// string open behind Cyrillic names: no report runs, the caret stands at the
// opening quote and the code window says what was expected there.
TEST_F(ModalDesignerTest, AStringLeftOpenIsShownAtItsQuoteInEveryLanguage) {
  const struct {
    const char* language;
    std::vector<const char*> lines;
    Integer line;
    Integer column;
  } cases[] = {
      {"PascalScript", {"var Сумма: String;", "begin", "  Сумма := 'Итого;", "end."}, 3, 12},
      {"C++Script", {"string Сумма;", "{", "  Сумма = \"Итого;", "}"}, 3, 11},
      {"BasicScript", {"dim Сумма", "Сумма = \"Итого", "x = 1"}, 2, 9},
      {"JScript", {"var Сумма = 0;", "Сумма = \"Итого;", "x = 1;"}, 2, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    Report.ScriptLanguage = c.language;
    Design([&](TktxDesignerForm* form) {
      UserClick(form->Workspace());
      UserKey(Qt::Key_E, Qt::ControlModifier);
      TktxSyntaxMemo* code = form->CodeWindow();
      ASSERT_TRUE(code->Focused());
      UserKey(Qt::Key_A, Qt::ControlModifier);
      UserKey(Qt::Key_Delete);
      for (const char* line : c.lines) {
        UserKey(Qt::Key_Home);
        UserType(Utf8ToAnsi(line));
        UserKey(Qt::Key_Return);
      }
      UserKey(Qt::Key_P, Qt::ControlModifier);
      EXPECT_EQ(form->Page, nullptr) << "the code page stays";
      EXPECT_EQ(code->ErrorText(), "Expression expected");
      EXPECT_EQ(code->GetPos().Y, c.line);
      EXPECT_EQ(code->GetPos().X, c.column) << "at the opening quote";
    });
  }
}

// A watch added with the watch window's button and typed into its prompt
// shows the variable at the breakpoint and again after F8; Ctrl+F2 stops.
TEST_F(ModalDesignerTest, AWatchTypedInItsPromptFollowsTheSteps) {
  Report.ScriptText()->SetText("var i: Integer;\nbegin\n  i := 1;\n  i := 2;\n  i := 3;\nend."_a);
  Report.OldStyleProgress = true;
  Clients->RangeEnd = reCount;
  Clients->RangeEndCount = 1;
  Design([&](TktxDesignerForm* form) {
    UserClick(form->Workspace());
    UserKey(Qt::Key_E, Qt::ControlModifier);
    TktxSyntaxMemo* code = form->CodeWindow();
    ASSERT_TRUE(code->Focused());
    {
      ModalWatcher<TktxEvaluateForm> prompt([](TktxEvaluateForm* f) {
        UserClick(f->ExpressionE);
        UserType("i");
        UserKey(Qt::Key_Return);
      });
      UserClick(form->WatchForm()->AddB);
      EXPECT_EQ(prompt.Count(), 1);
    }
    ASSERT_EQ(form->WatchForm()->WatchItems->Count(), 1) << "the typed watch was not added";
    UserClick(code, 40, 5);
    for (Integer i = 0; i < 3; ++i)
      UserKey(Qt::Key_Down);
    ASSERT_EQ(code->GetPos().Y, 4);
    UserKey(Qt::Key_F5);
    std::vector<AnsiString> watches;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (!form->Debugger()->Paused() || Integer(watches.size()) >= code->ActiveLine() - 3)
        return;
      watches.push_back(form->WatchForm()->WatchLB->Items()->Strings(0));
      if (watches.size() == 1)
        UserKey(Qt::Key_F8);
      else
        UserKey(Qt::Key_F2, Qt::ControlModifier);
    });
    driver.start(0);
    UserKey(Qt::Key_F9);
    driver.stop();
    ASSERT_EQ(watches.size(), 2u);
    EXPECT_NE(watches[0].find("1"), AnsiString::npos) << watches[0];
    EXPECT_NE(watches[1].find("2"), AnsiString::npos) << watches[1];
    EXPECT_FALSE(form->Debugger()->Running());
  });
}

// The code toolbar's language box, clicked and turned with Down: "Это
// очистит весь код. Продолжить?" answered No keeps the language and the
// code; answered Yes the next language takes over with its empty program.
TEST_F(ModalDesignerTest, AnotherScriptLanguageAsksBeforeClearingTheCode) {
  Report.ScriptText()->SetText("begin\n  ShowMessage('Привет');\nend."_a);
  Design([&](TktxDesignerForm* form) {
    UserClick(form->Workspace());
    UserKey(Qt::Key_E, Qt::ControlModifier);
    TComboBox* languages = form->LangCB;
    const Integer pascal = languages->ItemIndex();
    ASSERT_LT(pascal + 1, languages->Items()->Count());
    const AnsiString other = languages->Items()->Strings(pascal + 1);
    const AnsiString code = form->CodeWindow()->Lines()->Text();
    form->SetModified(false);
    TDialogAnswer answer;
    answer.Result = mrNo;
    AnswerNextDialog(answer);
    UserClick(languages, languages->Width() / 3, languages->Height() / 2);
    if (languages->DroppedDown())
      UserKey(Qt::Key_Escape);
    UserKey(Qt::Key_Down);
    EXPECT_EQ(PendingDialogAnswers(), 0) << "no question was asked";
    EXPECT_EQ(LastShownDialog().Text, "Это очистит весь код. Продолжить?"_a);
    EXPECT_EQ(Report.ScriptLanguage, "PascalScript");
    EXPECT_EQ(languages->ItemIndex(), pascal);
    EXPECT_EQ(form->CodeWindow()->Lines()->Text(), code);
    EXPECT_FALSE(form->Modified);

    answer.Result = mrYes;
    AnswerNextDialog(answer);
    UserKey(Qt::Key_Down);
    EXPECT_EQ(Report.ScriptLanguage, other);
    EXPECT_EQ(form->CodeWindow()->SyntaxName(), other);
    EXPECT_EQ(form->CodeWindow()->Lines()->Text().find("Привет"_a), AnsiString::npos);
    EXPECT_TRUE(form->Modified);
  });
}

}  // namespace
