// The designer window as the user drives it: toolbar buttons pressed with
// the mouse, keys and the wheel sent to the focused control, the status bar
// clicked, rulers and tabs dragged, menus chosen, and the report that
// results.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <initializer_list>
#include <memory>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Docking.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxCodePage.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxEditHighlight.h"
#include "report/designer/ktxEditPage.h"
#include "report/designer/ktxEditStrings.h"
#include "report/designer/ktxEditVar.h"
#include "report/designer/ktxEvaluateForm.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxPopupForm.h"
#include "report/designer/ktxReportTree.h"
#include "report/designer/ktxRuler.h"
#include "report/designer/ktxSelectors.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/designer/ktxWatchForm.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxChBox.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/output/ktxDock.h"
#include "script/Script.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/RenderHelper.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

// A dialog control for the tests: an edit box on the dialog window.
class TLedgerEdit : public TktxDialogControl {
  RUNTIME_CLASS(TLedgerEdit, TktxDialogControl)
 public:
  explicit TLedgerEdit(TComponent* owner) : TktxDialogControl(owner) {
    SetControl(std::make_unique<TEdit>(nullptr));
  }
};

TDialogAnswer WindowAnswer(TModalResult result, const AnsiString& text = "") {
  TDialogAnswer answer;
  answer.Result = result;
  answer.Text = text;
  return answer;
}

class DesignerWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ktxRegisterDesigner();
    ClearDialogAnswers();
    Report.IniFile = SettingsDir.path().toStdString() + "/orvek.ini";
    Report.EnsureDataPage();
    Page = new TktxReportPage(&Report);
    Page->SetName("Page1");
    Page->SetDefaults();
    Header = AddBand<TktxPageHeader>("PageHeader1", 20, 40);
    Data = AddBand<TktxMasterData>("MasterData1", 100, 40);
    Title = AddMemo(Header, "Memo1", "Книга доходов и расходов", 10, 5);
    Sum = AddMemo(Data, "Memo2", "Сумма: [Доходы]", 200, 12);
  }
  void TearDown() override {
    Form.reset();
    ClearDialogAnswers();
    for (Integer key : {VK_CONTROL, VK_SHIFT})
      SetKeyDown(key, false);
  }

  template <class B>
  B* AddBand(const char* name, Extended top, Extended height) {
    auto* band = new B(&Report);
    band->SetParent(Page);
    band->SetName(name);
    band->SetBounds(0, top, 718, height);
    return band;
  }

  TktxMemoView* AddMemo(TktxComponent* parent, const char* name, const char* text, Extended left,
                        Extended top) {
    auto* memo = new TktxMemoView(&Report);
    memo->SetParent(parent);
    memo->SetName(name);
    memo->SetBounds(left, top, 100, 20);
    memo->SetText(QString::fromUtf8(text).toStdU16String());
    return memo;
  }

  TktxDesignerForm* Open() {
    Form.reset(TCustomForm::Create<TktxDesignerForm>(nullptr, &Report, false));
    Report.Designer = Form.get();
    Form->Show();
    // Wider than the test screen, whose width a maximised window takes:
    // every toolbar button lies inside the window, where a click reaches it.
    PlaceDesignerWindow(Form.get(), 1280, 800);
    return Form.get();
  }

  // Closes the window as the user does and opens it again on the same
  // settings.
  void Reopen() {
    Form->Close();
    Form.reset();
    Open();
  }

  // A press and release of the left button over the control's middle, sent
  // to the windowed control under it.
  static void Click(TControl* control) {
    TWinControl* target = dynamic_cast<TWinControl*>(control);
    Integer x = control->Width() / 2, y = control->Height() / 2;
    if (!target) {
      target = control->Parent();
      x += control->Left();
      y += control->Top();
    }
    ClickAt(target->Handle(), x, y);
  }

  // The key with Ctrl or Shift held, sent to the control as the keyboard
  // sends it.
  static void Key(TWinControl* target, Word key, TShiftState shift = {}) {
    SetKeyDown(VK_CONTROL, shift.Contains(ssCtrl));
    SetKeyDown(VK_SHIFT, shift.Contains(ssShift));
    SendMessage(target->Handle(), WM_KEYDOWN, key, 1);
    SendMessage(target->Handle(), WM_KEYUP, key, KF_UP | 1);
    SetKeyDown(VK_CONTROL, false);
    SetKeyDown(VK_SHIFT, false);
  }

  static void Wheel(TWinControl* target, Integer delta, bool ctrl) {
    SendMessage(target->Handle(), WM_MOUSEWHEEL,
                MakeWParam(ctrl ? MK_CONTROL : 0, Word(SmallInt(delta))), MakeLParam(0, 0));
  }

  // The picker a colour or line button opened, in its popup window.
  template <class S>
  static S* OpenPicker() {
    for (Integer i = Screen->FormCount() - 1; i >= 0; --i) {
      auto* popup = dynamic_cast<TktxPopupForm*>(Screen->Forms(i));
      if (!popup || !popup->Visible())
        continue;
      for (Integer c = 0; c < popup->ControlCount(); ++c)
        if (auto* picker = dynamic_cast<S*>(popup->Controls(c)))
          return picker;
    }
    return nullptr;
  }

  // Chooses the menu's entry bound to the command, wherever it sits.
  static void Choose(TMenuItem* menu, TAction* action) {
    TMenuItem* entry = FindEntry(menu, action);
    ASSERT_NE(nullptr, entry) << action->Name();
    entry->Click();
  }
  static TMenuItem* FindEntry(TMenuItem* menu, TAction* action) {
    for (Integer i = 0; i < menu->Count(); ++i) {
      TMenuItem* item = menu->Items(i);
      if (item->Action() == action)
        return item;
      if (TMenuItem* inner = FindEntry(item, action))
        return inner;
    }
    return nullptr;
  }

  // The objects of the page shown (undo puts a new page object in place).
  // A category "Книга" with its variable "Итог".
  void AddVariables() {
    Report.Variables.Add()->SetName(" Книга"_a);
    TktxVariable* total = Report.Variables.Add();
    total->SetName("Итог"_a);
    total->Value = Variant(AnsiString("100"));
  }

  // A click on the object's place on the design surface.
  void ClickOn(TktxComponent* obj) {
    const Integer x = Integer(obj->AbsLeft()) + 5, y = Integer(obj->AbsTop()) + 5;
    HWND target = Form->Workspace()->Handle();
    SendMessage(target, WM_MOUSEMOVE, 0, MakeLParam(x, y));
    SendMessage(target, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(x, y));
    SendMessage(target, WM_LBUTTONUP, 0, MakeLParam(x, y));
  }

  Integer ObjectCount() const { return Integer(Form->Page->AllObjects().size()); }

  // The memo's text replaced by the lines as the user types them: all of
  // it selected, the lines typed over it with Enter between them.
  static void TypeLines(TMemo* memo, std::initializer_list<AnsiString> lines) {
    UserClick(memo);
    UserKey(Qt::Key_A, Qt::ControlModifier);
    bool first = true;
    for (const AnsiString& line : lines) {
      if (!first)
        UserKey(Qt::Key_Return);
      first = false;
      UserType(line);
    }
  }

  QTemporaryDir SettingsDir;
  TktxReport Report{nullptr};
  TktxReportPage* Page = nullptr;
  TktxPageHeader* Header = nullptr;
  TktxMasterData* Data = nullptr;
  TktxMemoView* Title = nullptr;
  TktxMemoView* Sum = nullptr;
  std::unique_ptr<TktxDesignerForm> Form;
};

// ---------------------------------------------------------------------------
// Formatting toolbars

TEST_F(DesignerWindowTest, EachColourButtonAppliesTheColourPickedInItsSelector) {
  Open();
  struct TColourCase {
    const char* name;
    TToolButton* TktxDesignerForm::*button;
    Integer cell;
    TColor (*read)(TktxMemoView*);
  };
  const TColourCase cases[] = {
      {"font", &TktxDesignerForm::FontColorB, 3,
       [](TktxMemoView* m) { return m->Font()->Color(); }},
      {"fill", &TktxDesignerForm::FillColorB, 11, [](TktxMemoView* m) { return m->Color; }},
      {"frame", &TktxDesignerForm::FrameColorB, 20,
       [](TktxMemoView* m) { return m->Frame()->Color(); }},
  };
  for (const TColourCase& c : cases) {
    SCOPED_TRACE(c.name);
    Form->SelectObjects({Title, Sum});
    Form->DoSelectionChanged(nullptr);
    Click(Form.get()->*c.button);
    auto* picker = OpenPicker<TktxColorSelector>();
    ASSERT_NE(nullptr, picker);
    const Integer row = c.cell / 8, column = c.cell % 8;
    ClickAt(picker->Handle(), 5 + column * 18 + 9, 5 + row * 18 + 9);
    Application->ProcessMessages();
    const TColor expected = ktxColorPalette()[size_t(c.cell)];
    EXPECT_NE(clBlack, expected);
    EXPECT_EQ(expected, c.read(Title));
    EXPECT_EQ(expected, c.read(Sum));
    EXPECT_EQ(nullptr, OpenPicker<TktxColorSelector>());
  }
  EXPECT_TRUE(Form->Modified);
}

TEST_F(DesignerWindowTest, VerticalAlignmentButtonsFormTheirOwnGroup) {
  Open();
  Form->SelectObjects({Title});
  Form->DoSelectionChanged(nullptr);
  Click(Form->TextAlignTopB);
  EXPECT_EQ(vaTop, Title->VAlign);
  Click(Form->TextAlignMiddleB);
  EXPECT_EQ(vaCenter, Title->VAlign);
  EXPECT_FALSE(Form->TextAlignTopB->Down());
  Click(Form->TextAlignBottomB);
  EXPECT_EQ(vaBottom, Title->VAlign);
  // The horizontal group is apart: its buttons leave the vertical one alone.
  Click(Form->TextAlignRightB);
  EXPECT_EQ(haRight, Title->HAlign);
  EXPECT_EQ(vaBottom, Title->VAlign);
  EXPECT_TRUE(Form->TextAlignBottomB->Down());
  EXPECT_TRUE(Form->TextAlignRightB->Down());
}

TEST_F(DesignerWindowTest, RotationMenuFrameStyleAndFontDialogApplyToTheSelection) {
  Open();
  Form->SelectObjects({Title});
  Form->DoSelectionChanged(nullptr);
  ASSERT_EQ(Form->RotationPopup, Form->RotateB->DropdownMenu());
  ASSERT_EQ(5, Form->RotationPopup->Items()->Count());
  EXPECT_EQ("90°"_a, Form->RotationPopup->Items()->Items(2)->Caption());
  Form->RotationPopup->Items()->Items(2)->Click();
  EXPECT_EQ(90, Title->Rotation());

  Click(Form->FrameStyleB);
  auto* lines = OpenPicker<TktxLineSelector>();
  ASSERT_NE(nullptr, lines);
  // The third row of the picker.
  ClickAt(lines->Handle(), 20, 2 * lines->Height() / 6 + 5);
  Application->ProcessMessages();
  EXPECT_NE(fsSolid, Title->Frame()->Style());

  TDialogAnswer font = WindowAnswer(mrOk);
  font.FontName = "DejaVu Serif";
  font.FontSize = 14;
  AnswerNextDialog(font);
  Click(Form->FontB);
  EXPECT_EQ("DejaVu Serif", Title->Font()->Name());
  EXPECT_EQ(14, Title->Font()->Size());
}

// In a dot-matrix report the font button drops down the printer's font
// styles, which are switched on and off for the selected text.
TEST_F(DesignerWindowTest, ADotMatrixReportSwitchesFontStylesFromTheFontButton) {
  TktxDesigner settings(nullptr);
  Report.DotMatrixReport = true;
  auto* dmp = new TktxDMPPage(&Report);
  dmp->SetName("Page2");
  auto* band = new TktxMasterData(&Report);
  band->SetParent(dmp);
  band->SetName("MasterData2");
  band->SetBounds(0, 100, 718, 40);
  auto* memo = new TktxDMPMemoView(&Report);
  memo->SetParent(band);
  memo->SetName("Memo3");
  memo->SetBounds(96, 17, 192, 17);
  Open();
  const TRect tab = Form->Tabs()->ItemRect(3);
  ClickAt(Form->Tabs()->Handle(), (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
  ASSERT_EQ(dmp, Form->Page);
  ClickOn(memo);
  ASSERT_EQ(memo, Form->FirstSelected());
  ASSERT_EQ(Form->DMPPopup, Form->FontB->DropdownMenu());
  ASSERT_EQ(9, Form->DMPPopup->Items()->Count());
  TMenuItem* wide = Form->DMPPopup->Items()->Items(6);
  EXPECT_EQ("Широкий"_a, wide->Caption());
  Form->DMPPopup->Items()->Items(0)->Click();
  wide->Click();
  EXPECT_TRUE(memo->FontStyle().Contains(TktxDMPFontStyle::fsxBold));
  EXPECT_TRUE(memo->FontStyle().Contains(TktxDMPFontStyle::fsxWide));
  EXPECT_TRUE(wide->Checked());
  wide->Click();
  EXPECT_FALSE(memo->FontStyle().Contains(TktxDMPFontStyle::fsxWide));
  EXPECT_TRUE(memo->FontStyle().Contains(TktxDMPFontStyle::fsxBold));
  EXPECT_TRUE(Form->Modified);
  Form.reset();
}

TEST_F(DesignerWindowTest, HighlightButtonCopiesTheFirstObjectsHighlightToTheOthers) {
  Open();
  Form->SelectObjects({Title, Sum});
  Form->DoSelectionChanged(nullptr);
  ModalWatcher<TktxHighlightEditorForm> editor([](TktxHighlightEditorForm* f) {
    UserReplaceText(f->ConditionE, "[Доходы] > 1000"_a);
    UserClick(f->OKB);
  });
  Click(Form->HighlightB);
  EXPECT_EQ(1, editor.Count());
  EXPECT_EQ("[Доходы] > 1000"_a, Title->Highlight()->Condition);
  EXPECT_EQ("[Доходы] > 1000"_a, Sum->Highlight()->Condition);
  EXPECT_TRUE(Form->Modified);
}

// ---------------------------------------------------------------------------
// Standard and alignment toolbars, the View menu

TEST_F(DesignerWindowTest, StandardToolbarButtonsRunTheirCommands) {
  Open();
  EXPECT_EQ("Открыть"_a, Form->OpenB->Hint());
  EXPECT_EQ("Масштаб"_a, Form->ScaleCB()->Hint());
  EXPECT_FALSE(Form->SaveB->Enabled());
  Form->SelectObjects({Sum});
  Form->DoSelectionChanged(nullptr);
  const Integer before = ObjectCount();
  Click(Form->CutB);
  EXPECT_EQ(before - 1, ObjectCount());
  EXPECT_TRUE(Form->SaveB->Enabled());
  Click(Form->UndoB);
  EXPECT_EQ(before, ObjectCount());

  EXPECT_TRUE(Form->ShowGridB->Down());
  Click(Form->ShowGridB);
  EXPECT_FALSE(Form->ShowGrid);
  EXPECT_FALSE(Form->Workspace()->ShowGrid);
  Click(Form->AlignToGridB);
  EXPECT_FALSE(Form->GridAlign);
  EXPECT_FALSE(Form->Workspace()->GridAlign);
}

TEST_F(DesignerWindowTest, TheViewMenuShowsTheAlignmentToolbarWhoseButtonsAlign) {
  Open();
  EXPECT_FALSE(Form->AlignTB->Visible());
  const Integer dockHeight = Form->DockTop->Height();
  Form->ToolbarsCmd->Execute();
  Choose(Form->ViewMI, Form->AlignTBCmd);
  EXPECT_TRUE(Form->AlignTB->Visible());
  EXPECT_TRUE(Form->AlignTBCmd->Checked());
  EXPECT_GE(Form->DockTop->Height(), dockHeight);
  EXPECT_EQ("Выровнять левые края"_a, Form->AlignLeftsB->Hint());

  Form->SelectObjects({Title, Sum});
  Form->DoSelectionChanged(nullptr);
  Click(Form->AlignLeftsB);
  EXPECT_DOUBLE_EQ(Title->Left(), Sum->Left());
  Click(Form->SameWidthB);
  EXPECT_DOUBLE_EQ(Title->Width(), Sum->Width());

  Choose(Form->ViewMI, Form->StandardTBCmd);
  EXPECT_FALSE(Form->StandardTB->Visible());
  Choose(Form->ViewMI, Form->ReportTreeTBCmd);
  EXPECT_FALSE(Form->ReportTree()->Visible());
  Choose(Form->ViewMI, Form->ReportTreeTBCmd);
  EXPECT_TRUE(Form->ReportTree()->Visible());
}

TEST_F(DesignerWindowTest, RulersAndGuidesAreToggledFromTheViewMenu) {
  Open();
  EXPECT_TRUE(Form->TopRuler()->Visible());
  Choose(Form->ViewMI, Form->ShowRulersCmd);
  EXPECT_FALSE(Form->TopRuler()->Visible());
  EXPECT_FALSE(Form->LeftRuler()->Visible());
  EXPECT_FALSE(Form->ShowRulers);
  const bool guides = Form->ShowGuides;
  Choose(Form->ViewMI, Form->ShowGuidesCmd);
  EXPECT_NE(guides, Form->ShowGuides);
  EXPECT_EQ(Form->ShowGuides, Form->Workspace()->ShowGuides);
}

// ---------------------------------------------------------------------------
// Tool windows

TEST_F(DesignerWindowTest, TheTreesAreDockedAndTheirLayoutIsKept) {
  Open();
  EXPECT_EQ(Form->RightDockSite, HostDockSite(Form->DataTree()));
  EXPECT_EQ(Form->LeftDockSite2, HostDockSite(Form->ReportTree()));
  EXPECT_EQ(Form->LeftDockSite2, HostDockSite(Form->Inspector()));
  EXPECT_EQ(Form->CodeDockSite, HostDockSite(Form->WatchForm()));
  EXPECT_EQ(0, Form->LeftDockSite1->Width()) << "the empty dock site takes room";
  EXPECT_TRUE(Form->DataTree()->Visible());
  EXPECT_TRUE(Form->ReportTree()->Visible());
  EXPECT_EQ(&Report, Form->DataTree()->Report);
  // Only toolbars dock on the dock bars, and no toolbar in a dock site.
  EXPECT_FALSE(ManualDock(Form->DataTree(), Form->DockTop));
  EXPECT_FALSE(ManualDock(Form->ReportTree(), Form->DockBottom));
  EXPECT_FALSE(ManualDock(Form->AlignTB, Form->LeftDockSite1));
  EXPECT_TRUE(ManualDock(Form->AlignTB, Form->DockBottom));

  Choose(Form->ViewMI, Form->DataTreeTBCmd);
  EXPECT_FALSE(Form->DataTree()->Visible());
  EXPECT_TRUE(ManualDock(Form->ReportTree(), Form->RightDockSite));
  Choose(Form->ViewMI, Form->AlignTBCmd);

  Reopen();
  EXPECT_FALSE(Form->DataTree()->Visible());
  EXPECT_EQ(Form->RightDockSite, HostDockSite(Form->ReportTree()));
  EXPECT_TRUE(Form->AlignTB->Visible());
  EXPECT_EQ(Form->DockBottom, HostDockSite(Form->AlignTB));
}

// Presses the left button on the window at a screen point, moves past the
// drag threshold to another point and releases there (unless told not to),
// as the window system delivers the mouse.
void DragMouse(HWND window, const TPoint& from, const TPoint& to, bool release = true) {
  RealMouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton);
  Application->ProcessMessages();
  for (const TPoint& p : {Point(from.X + 20, from.Y + 20), to}) {
    RealMouse(window, QEvent::MouseMove, p, Qt::LeftButton);
    Application->ProcessMessages();
  }
  if (!release)
    return;
  RealMouse(window, QEvent::MouseButtonRelease, to, Qt::NoButton);
  Application->ProcessMessages();
}

// A client point of the control where the window system puts it on the
// screen, as the mouse events the tests send reach it.
TPoint ScreenPoint(TWinControl* control, Integer x, Integer y) {
  HWND window = control->Handle();
  const QPoint p = window->mapToGlobal(window->ClientRectInWidget().topLeft() + QPoint(x, y));
  return Point(p.x(), p.y());
}

TPoint GrabberOf(TForm* window) {
  const QPoint p = window->Handle()->mapToGlobal(QPoint(40, 5));
  return Point(p.x(), p.y());
}

// The data tree dragged by its grabber: into the left dock site, where the
// next start finds it; over the top dock bar, which takes no tool window,
// so it floats; and back into the right dock site.
TEST_F(DesignerWindowTest, TheDataTreeIsDraggedBetweenTheDockSitesAndOut) {
  Open();
  Form->SetBounds(0, 0, 1057, 610);
  Application->ProcessMessages();
  TForm* tree = Form->DataTree();
  ASSERT_EQ(Form->RightDockSite, HostDockSite(tree));
  const TPoint left = ScreenPoint(Form->LeftDockSite2, 40, 200);
  DragMouse(tree->Handle(), GrabberOf(tree), left);
  EXPECT_EQ(Form->LeftDockSite2, HostDockSite(tree));
  EXPECT_EQ(3, DockManagerOf(Form->LeftDockSite2)->DockClientCount());
  EXPECT_EQ(Form->LeftDockSite2, HostDockSite(Form->Inspector()));
  EXPECT_EQ(0, Form->RightDockSite->Width()) << "the emptied dock site keeps its room";

  Reopen();
  Form->SetBounds(0, 0, 1057, 610);
  Application->ProcessMessages();
  tree = Form->DataTree();
  ASSERT_EQ(Form->LeftDockSite2, HostDockSite(tree));

  const TPoint top = ScreenPoint(Form->DockTop, 700, 10);
  DragMouse(tree->Handle(), GrabberOf(tree), top, false);
  ASSERT_NE(nullptr, DragObject());
  EXPECT_EQ(Form->DockTop, DragObject()->DragTarget());
  ASSERT_NE(nullptr, DockFrameWindow());
  EXPECT_EQ(tree->Width(), DockFrameWindow()->Width());  // the floating frame
  RealMouse(tree->Handle(), QEvent::MouseButtonRelease, top, Qt::NoButton);
  Application->ProcessMessages();
  EXPECT_TRUE(Floating(tree));
  EXPECT_TRUE(tree->Visible());
  // The dock bars take toolbars again.
  EXPECT_TRUE(ManualDock(Form->AlignTB, Form->DockBottom));

  TktxDockSite* right = Form->RightDockSite;
  const TPoint edge = ScreenPoint(right, right->Width() > 0 ? right->Width() / 2 : -3, 200);
  DragMouse(tree->Handle(), GrabberOf(tree), edge);
  EXPECT_EQ(Form->RightDockSite, HostDockSite(tree));
  EXPECT_EQ(alClient, tree->Align());
}

// A toolbar is dragged by its own surface from the top dock bar to the
// empty bottom one, dropped just above its line, where it starts a row; the
// top bar keeps its rows.
TEST_F(DesignerWindowTest, AToolbarIsDraggedToTheBottomDockBar) {
  Open();
  Form->SetBounds(0, 0, 1057, 610);
  Application->ProcessMessages();
  // The screen points below are taken once the window manager has moved
  // the window where it was asked to.
  if (XInputActive())
    ASSERT_TRUE(XInputWindowShown(SystemWindowOf(Form->Handle())));
  TToolBar* bar = Form->StandardTB;
  const TPoint empty = ScreenPoint(bar, bar->Width() - 3, 12);
  ASSERT_EQ(nullptr, bar->ControlAtPos(Point(bar->Width() - 3, 12), true, true));
  const TPoint bottom = ScreenPoint(Form->DockBottom, 300, -4);
  DragMouse(bar->Handle(), empty, bottom);
  EXPECT_EQ(Form->DockBottom, HostDockSite(bar));
  EXPECT_EQ(0, bar->Top());
  EXPECT_EQ(27, Form->DockBottom->Height());
  EXPECT_EQ(54, Form->DockTop->Height());

  Reopen();
  EXPECT_EQ(Form->DockBottom, HostDockSite(Form->StandardTB));
}

// A floating tool window is a window of its own that stays above the
// designer while the designer takes input, and steps back while another
// window is modal or the program is in the background.
TEST_F(DesignerWindowTest, FloatingToolWindowsStepBackWhileAnotherWindowIsModal) {
  Open();
  Form->SetBounds(0, 0, 1057, 610);
  Application->ProcessMessages();
  TForm* tree = Form->DataTree();
  const TPoint top = ScreenPoint(Form->DockTop, 700, 10);
  DragMouse(tree->Handle(), GrabberOf(tree), top, false);
  RealMouse(tree->Handle(), QEvent::MouseButtonRelease, top, Qt::NoButton);
  Application->ProcessMessages();
  ASSERT_TRUE(Floating(tree));
  ASSERT_TRUE(tree->HandleAllocated());
  EXPECT_TRUE(tree->Handle()->isVisible());
  auto onTop = [tree] { return bool(tree->Handle()->windowFlags() & Qt::WindowStaysOnTopHint); };

  std::unique_ptr<TForm> dialog(TCustomForm::Create<TForm>(nullptr));
  bool onTopWhileModal = true;
  QTimer::singleShot(0, [&] {
    onTopWhileModal = onTop();
    dialog->SetModalResult(mrOk);
  });
  dialog->ShowModal();
  EXPECT_FALSE(onTopWhileModal);
  EXPECT_TRUE(onTop());
  EXPECT_TRUE(tree->Handle()->isVisible());

  // The window system tells the program it went to the background and back.
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_FALSE(onTop());
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(onTop());
}

// Minimising a modal designer with the window manager's button minimises the
// whole program; a designer beside the program minimises alone.
TEST_F(DesignerWindowTest, MinimisingAModalDesignerMinimisesTheProgram) {
  std::unique_ptr<TForm> mainWindow(TCustomForm::Create<TForm>(nullptr));
  mainWindow->Show();
  Open();
  Form->Handle()->showMinimized();
  Application->ProcessMessages();
  EXPECT_FALSE(mainWindow->Handle()->isMinimized());
  Form->Handle()->showNormal();
  Form->Hide();
  if (XInputActive())
    XInputWindowWithdrawn(SystemWindowOf(Form->Handle()));

  bool programMinimised = false;
  QTimer::singleShot(0, [&] {
    Form->Handle()->showMinimized();
    Application->ProcessMessages();
    programMinimised = mainWindow->Handle()->isMinimized();
    Form->SetModalResult(mrCancel);
  });
  Form->ShowModal();
  EXPECT_TRUE(programMinimised);
}

TEST_F(DesignerWindowTest, TheReportTreePicksAndTheDataTreeListsTheVariables) {
  AddVariables();
  Open();
  TTreeNode* node = Form->ReportTree()->NodeOf(Sum);
  ASSERT_NE(nullptr, node);
  Form->ReportTree()->Tree->SetSelected(node);
  EXPECT_EQ(Sum, Form->FirstSelected());
  EXPECT_EQ(0u, Form->SelectionDescription().find("Memo2: Сумма: [Доходы]"_a));

  Form->DataTree()->ShowTab(1);
  EXPECT_GT(Form->DataTree()->VariablesTree->Items()->Count(), 0);
  // A variable added in the variables editor reaches the tree.
  Report.Variables.AddVariable("Книга"_a, "Остаток"_a, Variant(AnsiString("2")));
  Form->UpdateDataTree();
  bool found = false;
  for (Integer i = 0; i < Form->DataTree()->VariablesTree->Items()->Count(); ++i)
    found = found || Form->DataTree()->VariablesTree->Items()->Item(i)->Text() == "Остаток"_a;
  EXPECT_TRUE(found);
}

// ---------------------------------------------------------------------------
// Keys, wheel, status bar and rulers

TEST_F(DesignerWindowTest, TheWindowsKeysCutCopyPasteAndShowTheCodePage) {
  Open();
  Form->SelectObjects({Sum});
  Form->DoSelectionChanged(nullptr);
  const Integer before = ObjectCount();
  Key(Form->Workspace(), VK_INSERT, TShiftState{ssCtrl});
  Key(Form->Workspace(), VK_INSERT, TShiftState{ssShift});
  EXPECT_EQ(before + 1, ObjectCount());
  Form->SelectObjects({Sum});
  Form->DoSelectionChanged(nullptr);
  Key(Form->Workspace(), VK_DELETE, TShiftState{ssShift});
  EXPECT_EQ(before, ObjectCount());

  Key(Form->Workspace(), 'E', TShiftState{ssCtrl});
  EXPECT_EQ(nullptr, Form->Page);
  EXPECT_TRUE(Form->CodePanel()->Visible());
  EXPECT_EQ(0, Form->Tabs()->TabIndex());
}

// The key with Ctrl held, pressed and released on the focused window as the
// window system delivers them.
void CtrlKey(int qtKey) {
  UserKey(qtKey, Qt::ControlModifier);
}

// Ctrl+Z takes a move back and Ctrl+Y makes it again (undo rebuilds the
// objects, so they are looked up by name); on the code page Ctrl+Y deletes
// the caret line as the code editor's own key.
TEST_F(DesignerWindowTest, CtrlZUndoesAndCtrlYRedoesAMove) {
  Open();
  Form->SelectObjects({Sum});
  Form->DoSelectionChanged(nullptr);
  Form->Workspace()->SetFocus();
  const Extended left = Sum->Left();
  CtrlKey(Qt::Key_Right);
  auto sumLeft = [&] { return Report.FindObject("Memo2")->Left(); };
  ASSERT_GT(sumLeft(), left);
  const Extended moved = sumLeft();
  CtrlKey(Qt::Key_Z);
  EXPECT_DOUBLE_EQ(double(left), double(sumLeft()));
  CtrlKey(Qt::Key_Y);
  EXPECT_DOUBLE_EQ(double(moved), double(sumLeft()));

  CtrlKey(Qt::Key_E);
  ASSERT_TRUE(Form->CodePanel()->Visible());
  Form->CodeWindow()->Lines()->SetText("begin\nend."_a);
  Form->CodeWindow()->SetFocus();
  CtrlKey(Qt::Key_Y);
  EXPECT_EQ(1, Form->CodeWindow()->Lines()->Count());
}

// A memo dragged with the mouse shows its selection handles at its new
// place and none at the old one, in the window as painted.
TEST_F(DesignerWindowTest, TheHandlesFollowADraggedObject) {
  Open();
  TktxDesignerWorkspace* workspace = Form->Workspace();
  auto corner = [&](TktxComponent* memo) {
    const Extended scale = workspace->Scale;
    return QPoint(int(memo->AbsLeft() * scale), int(memo->AbsTop() * scale));
  };
  const QPoint from = corner(Sum) + QPoint(30, 10);
  UserMouse(workspace, QEvent::MouseButtonPress, from.x(), from.y());
  for (int step = 1; step <= 4; ++step)
    UserMouse(workspace, QEvent::MouseMove, from.x() + step * 10, from.y() + step * 10);
  UserMouse(workspace, QEvent::MouseButtonRelease, from.x() + 40, from.y() + 40);
  Application->ProcessMessages();
  const QPoint oldCorner = from - QPoint(30, 10);
  const QPoint newCorner = corner(Sum);
  ASSERT_NE(oldCorner, newCorner);
  const QImage image = RenderControl(workspace);
  SavePng(image, RenderPath("designer-dragged-handles.png"));
  auto handleAt = [&](QPoint p) {
    return CountDarkPixels(image, QRect(p - QPoint(2, 2), QSize(5, 5)));
  };
  // A handle inverts the most of its 5 x 5 square; the corner mark it
  // covers comes out light again.
  EXPECT_GE(handleAt(newCorner), 10);
  EXPECT_LE(handleAt(oldCorner), 5) << handleAt(newCorner);
}

// Enter in the font size box and in the zoom box applies what was typed.
TEST_F(DesignerWindowTest, EnterInTheFontSizeAndZoomBoxesAppliesTheTypedValue) {
  Open();
  ClickOn(Title);
  struct TBoxCase {
    const char* name;
    TComboBox* box;
    const char* typed;
  };
  const TBoxCase cases[] = {{"font size", Form->FontSizeCB, "14"},
                            {"zoom", Form->ScaleCB(), "150"}};
  for (const TBoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.box->SetFocus();
    c.box->SetText("");
    for (const char* ch = c.typed; *ch; ++ch)
      RealKey(Form->Handle(), Qt::Key_0 + (*ch - '0'), Qt::NoModifier, QString(QChar(*ch)));
    RealKey(Form->Handle(), Qt::Key_Return, Qt::NoModifier, "\r");
  }
  EXPECT_EQ(14, Title->Font()->Size());
  EXPECT_NEAR(1.5, Form->Scale(), 1e-9);
  EXPECT_EQ("150%", Form->ScaleCB()->Caption());
}

// A value typed into the inspector and not yet confirmed is taken when the
// window closes.
TEST_F(DesignerWindowTest, ClosingTakesTheValueTypedIntoTheInspector) {
  Open();
  Form->SetUnits(duPixels);  // the inspector's lengths in pixels
  ClickOn(Sum);
  TktxObjectInspector* inspector = Form->Inspector();
  Integer row = -1;
  for (Integer i = 0; i < inspector->RowCount(); ++i)
    if (inspector->RowName(i) == "Left")
      row = i;
  ASSERT_GE(row, 0);
  inspector->SelectRow(row);
  inspector->Edit1->SetFocus();
  inspector->Edit1->SelectAll();
  for (const char ch : {'1', '5', '0'})
    RealKey(Form->Handle(), Qt::Key_0 + (ch - '0'), Qt::NoModifier, QString(QChar(ch)));
  EXPECT_DOUBLE_EQ(200, Sum->Left());

  AnswerNextDialog(WindowAnswer(mrNo));
  Choose(Form->FileMI, Form->ExitCmd);
  EXPECT_DOUBLE_EQ(150, Sum->Left());
  EXPECT_EQ(0u, LastShownDialog().Text.find("Сохранить изменения"_a));
}

TEST_F(DesignerWindowTest, F11InsideTheInspectorHidesIt) {
  Open();
  ClickOn(Sum);
  Form->Inspector()->Edit1->SetFocus();
  RealKey(Form->Handle(), Qt::Key_F11, Qt::NoModifier);
  EXPECT_FALSE(Form->Inspector()->Visible());
  EXPECT_FALSE(Form->InspectorTBCmd->Checked());
}

TEST_F(DesignerWindowTest, CtrlWheelZoomsAndThePlainWheelScrolls) {
  Open();
  Wheel(Form->Workspace(), 120, true);
  EXPECT_NEAR(1.05, Form->Scale(), 1e-9);
  EXPECT_EQ("105%", Form->ScaleCB()->Caption());
  for (Integer i = 0; i < 20; ++i)
    Wheel(Form->Workspace(), -120, true);
  EXPECT_NEAR(0.3, Form->Scale(), 1e-9);
  const Integer top = Form->ScrollBox()->VertScrollBar()->Position();
  Wheel(Form->Workspace(), -120, false);
  EXPECT_NEAR(0.3, Form->Scale(), 1e-9);
  EXPECT_GE(Form->ScrollBox()->VertScrollBar()->Position(), top);
}

// Scrolling the page with the wheel moves the rulers' scales with it; the
// tab popup on the page tabs runs the page commands.
TEST_F(DesignerWindowTest, TheRulersFollowTheScrolledPageAndTheTabPopupAddsAPage) {
  Open();
  Form->SetBounds(0, 0, 700, 450);
  Application->ProcessMessages();
  EXPECT_EQ(0, Form->LeftRuler()->Start());
  for (Integer i = 0; i < 5; ++i)
    Wheel(Form->Workspace(), -120, false);
  Application->ProcessMessages();
  const Integer scrolled = Form->ScrollBox()->VertScrollBar()->Position();
  ASSERT_GT(scrolled, 0);
  EXPECT_GT(Form->LeftRuler()->Start(), 0);
  for (Integer i = 0; i < 5; ++i)
    Wheel(Form->Workspace(), 120, false);
  Application->ProcessMessages();
  EXPECT_EQ(0, Form->LeftRuler()->Start());

  TPopupMenu* popup = Form->Tabs()->PopupMenu();
  ASSERT_EQ(Form->TabPopup, popup);
  const Integer pages = Report.PagesCount();
  ASSERT_EQ(Form->NewPageCmd, popup->Items()->Items(0)->Action());
  // A right click on the tabs; Down and Enter choose the first entry.
  TWinControl* tabs = Form->Tabs();
  const TPoint at = tabs->ClientToScreen(Point(20, 5));
  PostMessage(tabs->Handle(), WM_CONTEXTMENU, WPARAM(tabs->Handle()), MakeLParam(at.X, at.Y));
  for (Word key : {Word(VK_DOWN), Word(VK_RETURN)}) {
    PostMessage(tabs->Handle(), WM_KEYDOWN, key, 1);
    PostMessage(tabs->Handle(), WM_KEYUP, key, KF_UP | 1);
  }
  Application->ProcessMessages();
  Application->ProcessMessages();
  EXPECT_EQ(pages + 1, Report.PagesCount());
}

TEST_F(DesignerWindowTest, ADoubleClickOnTheUnitsPanelCyclesTheUnits) {
  Open();
  TStatusBar* bar = Form->StatusBar();
  EXPECT_EQ("Сантиметры"_a, bar->Panels()->Items(0)->Text());
  auto doubleClick = [&](Integer x) {
    SendMessage(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(x, 5));
    SendMessage(bar->Handle(), WM_LBUTTONUP, 0, MakeLParam(x, 5));
    SendMessage(bar->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(x, 5));
    SendMessage(bar->Handle(), WM_LBUTTONUP, 0, MakeLParam(x, 5));
  };
  doubleClick(10);
  EXPECT_EQ(duInches, Form->Units);
  EXPECT_EQ("Дюймы"_a, bar->Panels()->Items(0)->Text());
  EXPECT_EQ(ruInches, Form->TopRuler()->Units());
  doubleClick(10);
  EXPECT_EQ(duPixels, Form->Units);
  doubleClick(150);  // the position panel: nothing
  EXPECT_EQ(duPixels, Form->Units);
  doubleClick(10);
  EXPECT_EQ(duCM, Form->Units);
  EXPECT_EQ(duCM, Form->ReportPageUnits);
}

TEST_F(DesignerWindowTest, TheStatusBarShowsTheSelectionAndTheCodeCaret) {
  Open();
  ClickOn(Sum);
  EXPECT_EQ(Sum, Form->FirstSelected());
  EXPECT_FALSE(Form->StatusPosition().empty());
  EXPECT_FALSE(Form->StatusSize().empty());

  Key(Form->Workspace(), 'E', TShiftState{ssCtrl});
  TktxSyntaxMemo* code = Form->CodeWindow();
  Key(code, VK_DOWN);
  Key(code, VK_RIGHT);
  const TPoint caret = code->GetPos();
  EXPECT_EQ(IntToStr(caret.Y) + "; " + IntToStr(caret.X), Form->StatusPosition());
  EXPECT_TRUE(Form->StatusSize().empty());
}

TEST_F(DesignerWindowTest, AGuideIsDraggedOutOfTheTopRulerOntoThePage) {
  Report.IniFile = "";
  Open();
  Form->SetShowGuides(true);
  TktxRuler* ruler = Form->TopRuler();
  TDesignerWorkspace* workspace = Form->Workspace();
  const TPoint from = ScreenPoint(ruler, 100, 10);
  const TPoint over = ScreenPoint(workspace, 200, 150);
  RealMouse(ruler->Handle(), QEvent::MouseButtonPress, from, Qt::LeftButton);
  RealMouse(ruler->Handle(), QEvent::MouseMove, Point(from.X, from.Y + 20), Qt::LeftButton);
  RealMouse(ruler->Handle(), QEvent::MouseMove, over, Qt::LeftButton);
  RealMouse(ruler->Handle(), QEvent::MouseMove, Point(over.X, over.Y + 2), Qt::LeftButton);
  RealMouse(ruler->Handle(), QEvent::MouseButtonRelease, Point(over.X, over.Y + 2), Qt::NoButton);
  Application->ProcessMessages();
  EXPECT_EQ(1, Page->HGuides()->Count());
  EXPECT_EQ(0, Page->VGuides()->Count());
  EXPECT_TRUE(Form->Modified);
}

// ---------------------------------------------------------------------------
// The window as a whole

TEST_F(DesignerWindowTest, TheWindowWithAReportOpenRendersWithItsBars) {
  Open();
  Form->SetBounds(0, 0, 1057, 610);
  Application->ProcessMessages();
  ClickOn(Sum);
  Application->ProcessMessages();
  QImage image = Form->Handle()->grab().toImage();
  const auto dir = std::filesystem::path(ORVEK_BINARY_DIR) / "designer-renders";
  std::filesystem::create_directories(dir);
  image.save(QString::fromStdString((dir / "designer-window.png").string()), "PNG");
  EXPECT_FALSE(image.isNull());
  EXPECT_GT(Form->DockTop->Height(), 0);
  EXPECT_TRUE(Form->StandardTB->Visible());
  EXPECT_TRUE(Form->TopRuler()->Visible());
  // The status bar tells where the clicked object is and how big, and the
  // report tree shows it; the inspector lies above the report tree.
  EXPECT_EQ("5,29; 0,32", Form->StatusPosition());
  EXPECT_EQ("2,65; 0,53", Form->StatusSize());
  EXPECT_EQ(Form->ReportTree()->NodeOf(Sum), Form->ReportTree()->Tree->Selected());
  TForm* inspector = Form->Inspector();
  EXPECT_LE(inspector->Top() + inspector->Height(), Form->ReportTree()->Top());
  EXPECT_GT(inspector->Height(), 100);
  // Every button shows its picture, also those whose command has changed
  // its state since the window opened.
  for (TToolBar* bar : {Form->StandardTB, Form->CodeTB})
    for (Integer i = 0; i < bar->ButtonCount(); ++i) {
      TToolButton* button = bar->Buttons(i);
      if (button->Style() != tbsSeparator) {
        EXPECT_GE(button->ImageIndex(), 0) << button->Name();
      }
    }
}

// ---------------------------------------------------------------------------
// Code page and debugging

TEST_F(DesignerWindowTest, AnotherLanguageAsksFirstAndTheEditorTakesItsGrammar) {
  Open();
  Key(Form->Workspace(), 'E', TShiftState{ssCtrl});
  EXPECT_EQ("PascalScript", Form->CodeWindow()->SyntaxName());
  EXPECT_EQ("PascalScript", Form->LangCB->Caption());
  EXPECT_EQ(1, Form->OpenScriptDialog->FilterIndex());
  const AnsiString code = Form->CodeWindow()->Lines()->Text();
  const Integer pascal = Form->LangCB->ItemIndex();
  ASSERT_LT(pascal + 1, Form->LangCB->Items()->Count());
  const AnsiString other = Form->LangCB->Items()->Strings(pascal + 1);

  AnswerNextDialog(WindowAnswer(mrNo));
  Key(Form->LangCB, VK_DOWN);
  EXPECT_EQ("Это очистит весь код. Продолжить?"_a, LastShownDialog().Text);
  EXPECT_EQ("PascalScript", Report.ScriptLanguage);
  EXPECT_EQ(pascal, Form->LangCB->ItemIndex());
  EXPECT_EQ(code, Form->CodeWindow()->Lines()->Text());
  EXPECT_FALSE(Form->Modified);

  AnswerNextDialog(WindowAnswer(mrYes));
  Key(Form->LangCB, VK_DOWN);
  EXPECT_EQ(other, Report.ScriptLanguage);
  EXPECT_EQ(other, Form->CodeWindow()->SyntaxName());
  EXPECT_NE(code, Form->CodeWindow()->Lines()->Text());
  EXPECT_EQ(ktxScriptFileSettings(other).FilterIndex, Form->SaveScriptDialog->FilterIndex());
  EXPECT_EQ(ktxScriptFileSettings(other).DefaultExt, Form->SaveScriptDialog->DefaultExt());
  EXPECT_TRUE(Form->Modified);
}

// Ctrl+Space lists the report's objects; a composition of the input
// method is typed into the code, which marks the report changed.
TEST_F(DesignerWindowTest, TheCodeEditorCompletesTakesTheInputMethodAndMarksTheChange) {
  Open();
  Key(Form->Workspace(), 'E', TShiftState{ssCtrl});
  TktxSyntaxMemo* code = Form->CodeWindow();
  code->SetFocus();
  EXPECT_FALSE(Form->SaveB->Enabled());
  Key(code, VK_DOWN);
  RealKey(Form->Handle(), Qt::Key_Space, Qt::ControlModifier);
  ASSERT_NE(nullptr, code->CompletionForm());
  EXPECT_GE(code->CompletionList()->Items()->IndexOf("Memo2 : TktxMemoView"), 0);
  RealKey(Form->Handle(), Qt::Key_Escape, Qt::NoModifier);
  Application->ProcessMessages();
  code->SetFocus();

  auto compose = [&](const QString& preedit, const QString& commit = QString()) {
    QInputMethodEvent event(
        preedit, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(preedit.size()), 1)});
    if (!commit.isEmpty())
      event.setCommitString(commit);
    QCoreApplication::sendEvent(Form->Handle(), &event);
    Application->ProcessMessages();
  };
  compose("Ит");
  compose("", "Итог");
  EXPECT_NE(AnsiString::npos, code->Lines()->Text().find("Итог"_a));
  EXPECT_EQ(AnsiString::npos, code->Lines()->Text().find("ИтИтог"_a));
  EXPECT_TRUE(Form->Modified);
  EXPECT_TRUE(Form->SaveB->Enabled());
}

TEST_F(DesignerWindowTest, BreakpointStepWatchAndStopDriveARealRun) {
  Report.ScriptText()->SetText("var i: Integer;\nbegin\n  i := 1;\n  i := 2;\n  i := 3;\nend."_a);
  // The report is prepared before anything is shown: this part of the
  // program has no preview window.
  Report.OldStyleProgress = true;
  Open();
  Key(Form->Workspace(), 'E', TShiftState{ssCtrl});
  TktxSyntaxMemo* code = Form->CodeWindow();
  // The watch is added in the watch window's prompt.
  {
    ModalWatcher<TktxEvaluateForm> prompt([](TktxEvaluateForm* f) {
      UserClick(f->ExpressionE);
      UserType("i");
      UserKey(Qt::Key_Return);
    });
    Click(Form->WatchForm()->AddB);
    ASSERT_EQ(1, prompt.Count());
  }
  ASSERT_EQ(1, Form->WatchForm()->WatchItems->Count());
  for (Integer i = 0; i < 3; ++i)
    Key(code, VK_DOWN);
  ASSERT_EQ(4, code->GetPos().Y);
  Key(code, VK_F5);
  EXPECT_TRUE(code->IsBreakpoint(4));

  // At each stop: the line shown, the watch read, then step once and stop.
  std::vector<Integer> stops;
  std::vector<AnsiString> watches;
  QTimer driver;
  driver.setInterval(0);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    // Each stop is on a line of its own.
    if (!Form->Debugger()->Paused() || (!stops.empty() && stops.back() == code->ActiveLine()))
      return;
    stops.push_back(code->ActiveLine());
    watches.push_back(Form->WatchForm()->WatchLB->Items()->Strings(0));
    EXPECT_EQ(nullptr, Form->Page);
    Key(code, stops.size() == 1 ? VK_F8 : VK_F2,
        stops.size() == 1 ? TShiftState{} : TShiftState{ssCtrl});
  });
  driver.start();
  Key(code, VK_F9);
  driver.stop();
  EXPECT_EQ((std::vector<Integer>{4, 5}), stops);
  ASSERT_EQ(2u, watches.size());
  EXPECT_NE(AnsiString::npos, watches[0].find("1"));
  EXPECT_NE(AnsiString::npos, watches[1].find("2"));
  EXPECT_FALSE(Form->Debugger()->Running());
  EXPECT_EQ(-1, code->ActiveLine());
  EXPECT_TRUE(code->IsRunLine(3));
  // The report is back as it was before the run: the run works on a copy,
  // so the page may be a new object with the same contents.
  ASSERT_EQ(2, Report.PagesCount());
  EXPECT_EQ("Page1"_a, Report.Pages(1)->Name());
  auto* sum = dynamic_cast<TktxMemoView*>(Report.Pages(1)->FindObject("Memo2"));
  ASSERT_NE(nullptr, sum);
  EXPECT_EQ(u"Сумма: [Доходы]", sum->Memo()->Strings(0));
}

// ---------------------------------------------------------------------------
// Page tabs, dialog pages and the editors

TEST_F(DesignerWindowTest, DraggingAPageTabMovesThePage) {
  auto* second = new TktxReportPage(&Report);
  second->SetName("Page2");
  second->SetDefaults();
  Open();
  TTabSet* tabs = Form->Tabs();
  ASSERT_EQ(4, tabs->Tabs()->Count());
  EXPECT_EQ(Form->TabPopup, tabs->PopupMenu());
  ASSERT_EQ(4, Form->TabPopup->Items()->Count());
  EXPECT_EQ(Form->NewPageCmd, Form->TabPopup->Items()->Items(0)->Action());

  auto middle = [&](Integer tab) {
    const TRect r = tabs->ItemRect(tab);
    return ScreenPoint(tabs, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  const TPoint from = middle(3), to = middle(2);
  RealMouse(tabs->Handle(), QEvent::MouseButtonPress, from, Qt::LeftButton);
  EXPECT_EQ(second, Form->Page);
  RealMouse(tabs->Handle(), QEvent::MouseMove, Point(from.X - 8, from.Y), Qt::LeftButton);
  RealMouse(tabs->Handle(), QEvent::MouseMove, to, Qt::LeftButton);
  RealMouse(tabs->Handle(), QEvent::MouseMove, Point(to.X + 1, to.Y), Qt::LeftButton);
  RealMouse(tabs->Handle(), QEvent::MouseButtonRelease, Point(to.X + 1, to.Y), Qt::NoButton);
  Application->ProcessMessages();
  EXPECT_EQ(second, Report.Pages(1));
  EXPECT_EQ(Page, Report.Pages(2));
  EXPECT_EQ("Page2", tabs->Tabs()->Strings(2));
  EXPECT_TRUE(Form->Modified);

  // Nothing moves before the data page.
  const TPoint data = middle(1);
  RealMouse(tabs->Handle(), QEvent::MouseButtonPress, middle(2), Qt::LeftButton);
  RealMouse(tabs->Handle(), QEvent::MouseMove, data, Qt::LeftButton);
  RealMouse(tabs->Handle(), QEvent::MouseMove, Point(data.X + 1, data.Y), Qt::LeftButton);
  RealMouse(tabs->Handle(), QEvent::MouseButtonRelease, Point(data.X + 1, data.Y), Qt::NoButton);
  Application->ProcessMessages();
  EXPECT_EQ(second, Report.Pages(1));
}

// On the data page the workspace takes the keys: Ctrl+Right moves the
// selected dataset and the move is a change of the report.
TEST_F(DesignerWindowTest, TheDataPagePassesTheKeysToTheWorkspace) {
  auto* data = dynamic_cast<TktxDataPage*>(Report.Pages(0));
  ASSERT_NE(nullptr, data);
  auto* sales = new TktxUserDataSet(&Report);
  sales->SetParent(data);
  sales->SetName("Sales");
  sales->SetBounds(40, 40, 32, 32);
  Open();
  const TRect r = Form->Tabs()->ItemRect(1);
  ClickAt(Form->Tabs()->Handle(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  ASSERT_EQ(data, Form->Page);
  Form->SelectObjects({sales});
  Form->DoSelectionChanged(nullptr);
  const Extended left = sales->Left();
  Key(Form->Workspace(), VK_RIGHT, TShiftState{ssCtrl});
  EXPECT_GT(sales->Left(), left);
  EXPECT_TRUE(Form->Modified);
}

TEST_F(DesignerWindowTest, ADialogPageIsHostedAndItsControlsMoveWithTheKeys) {
  auto* dialog = new TktxDialogPage(&Report);
  dialog->SetName("Dialog1");
  auto* edit = new TLedgerEdit(&Report);
  edit->SetParent(dialog);
  edit->SetName("Edit1");
  edit->SetBounds(16, 16, 120, 24);
  Open();
  const TRect r = Form->Tabs()->ItemRect(3);
  ClickAt(Form->Tabs()->Handle(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  ASSERT_EQ(dialog, Form->Page);
  ASSERT_EQ(dialog->Window(), Form->DialogForm());
  EXPECT_EQ(Form->ScrollBox(), Form->DialogForm()->Parent());
  EXPECT_EQ(Form->DialogForm(), Form->Workspace()->Parent());
  EXPECT_EQ(duPixels, Form->Units);

  Form->SelectObjects({edit});
  Form->DoSelectionChanged(nullptr);
  Key(Form->DialogForm(), VK_RIGHT, TShiftState{ssCtrl});
  EXPECT_DOUBLE_EQ(17, edit->Left());
  EXPECT_TRUE(Form->Modified);

  // Back on a report page the window is let go.
  Key(Form->Workspace(), 'E', TShiftState{ssCtrl});
  EXPECT_EQ(nullptr, Form->DialogForm());
  EXPECT_EQ(nullptr, dialog->Window()->Parent());
  EXPECT_FALSE(dialog->Window()->Visible());
}

TEST_F(DesignerWindowTest, ADoubleClickOnThePageOpensItsOptions) {
  Open();
  bool shown = false;
  QTimer::singleShot(0, [&] {
    shown = dynamic_cast<TktxPageEditorForm*>(Screen->ActiveForm()) != nullptr;
    if (Screen->ActiveForm())
      Screen->ActiveForm()->SetModalResult(mrOk);
  });
  const Integer x = Form->Workspace()->Width() - 20, y = Form->Workspace()->Height() - 20;
  HWND target = Form->Workspace()->Handle();
  SendMessage(target, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(x, y));
  SendMessage(target, WM_LBUTTONUP, 0, MakeLParam(x, y));
  SendMessage(target, WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(x, y));
  SendMessage(target, WM_LBUTTONUP, 0, MakeLParam(x, y));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Form->Modified);
}

TEST_F(DesignerWindowTest, AStringListPropertyIsEditedInTheStringListDialog) {
  auto* sales = new TktxUserDataSet(&Report);
  sales->SetParent(Report.Pages(0));
  sales->SetName("Sales");
  sales->Fields()->Add("Сумма"_a);
  Open();
  const TRect tab = Form->Tabs()->ItemRect(1);
  ClickAt(Form->Tabs()->Handle(), (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
  ASSERT_EQ(Report.Pages(0), Form->Page);
  Form->SelectObjects({sales});
  Form->DoSelectionChanged(nullptr);
  TktxObjectInspector* inspector = Form->Inspector();
  Integer row = -1;
  for (Integer i = 0; i < inspector->RowCount(); ++i)
    if (inspector->RowName(i) == "Fields")
      row = i;
  ASSERT_GE(row, 0);
  inspector->SelectRow(row);
  ASSERT_TRUE(inspector->EditBtn->Visible());
  ModalWatcher<TktxStringsEditorForm> dialog([](TktxStringsEditorForm* f) {
    EXPECT_EQ("Сумма\r\n"_a, f->Memo->Lines()->Text());
    TypeLines(f->Memo, {"Сумма"_a, "Дата"_a, "Контрагент"_a});
    UserClick(f->OkB);
  });
  Click(inspector->EditBtn);
  EXPECT_EQ(1, dialog.Count());
  ASSERT_EQ(3, sales->Fields()->Count());
  EXPECT_EQ("Контрагент"_a, sales->Fields()->Strings(2));
  EXPECT_TRUE(Form->Modified);
}

TEST_F(DesignerWindowTest, TheCheckBoxIsOnThePaletteAndIsInserted) {
  Open();
  TToolButton* checkBox = nullptr;
  for (Integer i = 0; i < Form->ObjectsTB1->ButtonCount(); ++i) {
    TToolButton* button = Form->ObjectsTB1->Buttons(i);
    const Integer tag = Integer(button->Tag());
    if (tag >= 0 && tag < 1000 &&
        ktxGetObjectRegistry()->GetItems(tag)->ClassRef == TktxCheckBoxView::StaticClass())
      checkBox = button;
  }
  ASSERT_NE(nullptr, checkBox);
  EXPECT_TRUE(checkBox->Visible());
  Click(checkBox);
  const Integer before = ObjectCount();
  const TPoint at{300, Integer(Data->AbsTop()) + 10};
  HWND target = Form->Workspace()->Handle();
  SendMessage(target, WM_MOUSEMOVE, 0, MakeLParam(at.X, at.Y));
  SendMessage(target, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(at.X, at.Y));
  SendMessage(target, WM_LBUTTONUP, 0, MakeLParam(at.X, at.Y));
  EXPECT_EQ(before + 1, ObjectCount());
  bool inserted = false;
  for (TktxComponent* obj : Page->AllObjects())
    inserted = inserted || dynamic_cast<TktxCheckBoxView*>(obj);
  EXPECT_TRUE(inserted);
}

TEST_F(DesignerWindowTest, TheVariablesAreEditedAsAListOfNames) {
  AddVariables();
  Open();
  ModalWatcher<TktxStringsEditorForm> list([](TktxStringsEditorForm* f) {
    EXPECT_EQ("Книга\r\n Итог\r\n"_a, f->Memo->Lines()->Text());
    TypeLines(f->Memo, {"Книга"_a, " Итог"_a, " Остаток"_a, "Касса"_a, " Сальдо"_a});
    UserClick(f->OkB);
  });
  ModalWatcher<TktxVarEditorForm> editor([](TktxVarEditorForm* f) {
    UserClick(f->EditListB);
    UserClick(f->OkB);
  });
  Choose(Form->ReportMI, Form->VariablesCmd);
  EXPECT_EQ(1, editor.Count());
  EXPECT_EQ(1, list.Count());
  EXPECT_EQ(AnsiString("100"), VarToStr(Report.Variables.GetVariable("Итог"_a)));
  EXPECT_GE(Report.Variables.IndexOf("Остаток"_a), 0);
  EXPECT_GE(Report.Variables.IndexOf(" Касса"_a), 0);
  EXPECT_TRUE(Form->Modified);
}

}  // namespace
