/*
 * Builds a small report in memory, runs a real modal designer on it and turns test steps into
 * mouse and key input. Control is inverted while the designer is up: the call that shows it
 * blocks, and the steps run from a watcher inside its modal loop, which then answers the close
 * question and ends the loop. The input helpers work out pixel positions from the live controls,
 * so they need the window placed and laid out first. Queued dialog answers are shared between
 * tests and are cleared around each one.
 */
#include "tests/report/designer/ModalDesigner.h"

#include <QGuiApplication>
#include <QInputMethodEvent>

#include <memory>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Tabs.h"
#include "report/engine/ktxBands.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"

void ModalDesignerFixture::SetUp() {
  ktxRegisterDesigner();
  ClearDialogAnswers();
  // Kept in the fixture's temporary folder, so designers opened one after another in a test share
  // settings and the user's own stay untouched.
  Report.IniFile = SettingsDir.path().toStdString() + "/orvek.ini";
  // Comes before the report page is made, so that Pages(0) is the data page the dataset is put on
  // below.
  Report.EnsureDataPage();
  auto* page = new TktxReportPage(&Report);
  page->SetName("Page1");
  page->SetDefaults();
  Clients = new TktxUserDataSet(&Report);
  Clients->SetParent(Report.Pages(0));
  Clients->SetName("Clients");
  Clients->SetUserName("Клиенты"_a);
  for (const AnsiString& field : {"Name"_a, "ИНН"_a, "Город"_a})
    Clients->Fields()->Add(field);
  auto* band = new TktxMasterData(&Report);
  band->SetParent(page);
  band->SetName("MasterData1");
  band->SetBounds(0, 100, 718, 40);
  band->SetDataSet(Clients);
  Sum = new TktxMemoView(&Report);
  Sum->SetParent(band);
  Sum->SetName("Memo1");
  Sum->SetBounds(200, 12, 100, 20);
  auto* other = new TktxMemoView(&Report);
  other->SetParent(band);
  other->SetName("Memo2");
  other->SetBounds(400, 12, 100, 20);
}

void ModalDesignerFixture::TearDown() {
  ClearDialogAnswers();
}

void ModalDesignerFixture::Design(const std::function<void(TktxDesignerForm*)>& steps,
                                  bool preparedPage) {
  // Must exist before the report shows the designer, since that call returns only once the form
  // has closed.
  ModalWatcher<TktxDesignerForm> watcher([&](TktxDesignerForm* form) {
    PlaceDesignerWindow(form, 1280, 800);
    form->SelectObjects({Sum});
    form->DoSelectionChanged(nullptr);
    Application->ProcessMessages();
    steps(form);
    // Answers are taken in the order queued, so one the steps left unused would reach the close
    // question before this No.
    TDialogAnswer no;
    no.Result = mrNo;
    AnswerNextDialog(no);
    form->SetModalResult(mrCancel);
  });
  if (preparedPage)
    Report.DesignPreviewPage();
  else
    Report.DesignReport(true, false);
  EXPECT_EQ(watcher.Count(), 1);
  // The answer to the close question stays when there was no question.
  ClearDialogAnswers();
}

void ModalDesignerFixture::StoreSettings(const std::function<void(TCustomIniFile*)>& write) {
  std::unique_ptr<TCustomIniFile> stored = Report.GetIniFile();
  // A missing Scale reads as 0 and is taken to mean that no designer has stored its settings yet.
  if (stored->ReadFloat("Form4.TktxDesignerForm", "Scale", 0) == 0)
    Design([](TktxDesignerForm*) {});
  // Fetched anew because the designer run above may have written the settings after the first
  // object was made.
  std::unique_ptr<TCustomIniFile> ini = Report.GetIniFile();
  write(ini.get());
  ini->UpdateFile();
}

void PlaceDesignerWindow(TCustomForm* form, Integer width, Integer height) {
  const bool onServer = XInputActive();
  if (onServer) {
    EXPECT_TRUE(XInputWindowShown(SystemWindowOf(form->Handle())));
  }
  form->SetWindowState(wsNormal);
  form->SetBounds(0, 0, width, height);
  if (onServer) {
    XInputSettle();
    EXPECT_TRUE(WaitUntil("the designer window at its size",
                          [&] { return form->Width() == width && form->Height() == height; }));
  }
  Application->ProcessMessages();
}

void ClickValue(TktxObjectInspector* inspector, const AnsiString& name, TPoint at) {
  Integer row = -1;
  for (Integer i = 0; i < inspector->RowCount() && row < 0; ++i)
    if (inspector->RowName(i) == name)
      row = i;
  // An ASSERT here leaves only this function; the caller goes on unless it checks for the failure
  // itself.
  ASSERT_GE(row, 0) << name;
  // The row's bottom edge has to lie inside the box: with rows 16 high, row 4 needs a client
  // height above 80.
  ASSERT_LT((row + 1) * inspector->RowHeight(), inspector->Box->ClientHeight()) << name;
  UserClick(inspector->PB, inspector->SplitterPos() + at.X, row * inspector->RowHeight() + at.Y);
}

void GoToRow(TktxObjectInspector* inspector, const AnsiString& name) {
  ClickValue(inspector, inspector->RowName(0));
  // At most RowCount presses, so a name that is not there ends in the failed check below and not
  // in an endless loop.
  for (Integer i = 0;
       i < inspector->RowCount() && inspector->RowName(inspector->SelectedRow()) != name; ++i)
    UserKey(Qt::Key_Down);
  ASSERT_EQ(inspector->RowName(inspector->SelectedRow()), name);
  ASSERT_TRUE(inspector->Edit1->Focused()) << name;
}

void ClickEntry(TListBox* list, Integer index) {
  const TRect item = list->ItemRect(index);
  UserMouse(list, QEvent::MouseMove, item.Left + 5, item.Top + 3);
  UserClick(list, item.Left + 5, item.Top + 3);
}

void ClickTab(TktxDesignerForm* form, Integer index) {
  const TRect r = form->Tabs()->ItemRect(index);
  UserClick(form->Tabs(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

void ClickOn(TDesignerWorkspace* surface, TktxComponent* object, Integer dx, Integer dy) {
  UserClick(surface, Integer(object->AbsLeft()) + dx, Integer(object->AbsTop()) + dy);
}

void ChooseFromMenu(TCustomForm* form, TMenuItem* menu, TAction* action) {
  ChooseMenuItem(form, menu, [action](TMenuItem* item) { return item->Action() == action; });
}

void ChooseMenuItem(TCustomForm* form, TMenuItem* menu,
                    const std::function<bool(TMenuItem*)>& wanted) {
  TBitmap measure(1, 1);
  measure.Canvas()->Font()->Assign(Screen->MenuFont());
  Integer x = 0;
  TMenuItem* bar = form->Menu()->Items();
  // Each visible entry before the menu takes its caption's width plus 12, the hotkey mark not
  // counted. Captions 30 and 40 wide give x = 42 + 52 = 94, and the click lands at 104.
  for (Integer i = 0; i < bar->Count() && bar->Items(i) != menu; ++i)
    if (bar->Items(i)->Visible())
      x += measure.Canvas()->TextWidth(StripHotkey(bar->Items(i)->Caption())) + 12;
  UserClickMenuBar(form, x + 10);
  ASSERT_TRUE(MenuTracking());
  // The tracked entry may be null, so it is tested before wanted sees it; Count limits the presses
  // when no entry matches.
  for (Integer i = 0; i < menu->Count() && !(TrackedMenuItem() && wanted(TrackedMenuItem())); ++i)
    UserKey(Qt::Key_Down);
  ASSERT_NE(TrackedMenuItem(), nullptr);
  ASSERT_TRUE(wanted(TrackedMenuItem())) << TrackedMenuItem()->Caption();
  UserKey(Qt::Key_Return);
}

void UserButtonClick(TControl* control, Integer x, Integer y, Qt::MouseButton button) {
  HWND handle = UserWindowPoint(control, x, y);
  // The point counts from the client area, which may start away from the widget's corner, so that
  // offset is added.
  SystemClick(handle, handle->ClientRectInWidget().topLeft() + QPoint(x, y), button);
  Application->ProcessMessages();
}

void DropPasted(TDesignerWorkspace* surface, Integer x, Integer y) {
  // Moves to x - 30, x - 20, x - 10 and then x itself, so the press comes where the pointer
  // already is.
  for (Integer step = 3; step >= 0; --step)
    UserMouse(surface, QEvent::MouseMove, x - step * 10, y);
  UserMouse(surface, QEvent::MouseButtonPress, x, y);
  UserMouse(surface, QEvent::MouseButtonRelease, x, y);
  Application->ProcessMessages();
}

MenuCatcher::MenuCatcher() {
  QObject::connect(&FTimer, &QTimer::timeout, [this] {
    // The timer keeps firing inside a menu's own loop. Several menu windows open at one tick count
    // as one opening.
    if (OpenMenuWindowCount() == 0)
      return;
    ++FOpened;
    CancelMenuTracking();
  });
  FTimer.start(5);
}

TToolButton* PaletteButton(TktxDesignerForm* form, const AnsiString& hint) {
  for (Integer i = 0; i < form->ObjectsTB1->ButtonCount(); ++i)
    if (form->ObjectsTB1->Buttons(i)->Hint() == hint)
      return form->ObjectsTB1->Buttons(i);
  return nullptr;
}

void UserTypeText(const QString& text) {
  for (const QChar c : text) {
    if (!XInputActive() || XKeyboardTypes(c)) {
      UserKey(Qt::Key_unknown, Qt::NoModifier, QString(c));
      continue;
    }
    // The keyboard lacks it: the input method gives it (a compose sequence).
    QInputMethodEvent commit;
    commit.setCommitString(QString(c));
    // Sent synchronously, so the event can live on the stack; with nothing focused the character
    // is dropped.
    if (QObject* target = QGuiApplication::focusObject())
      QCoreApplication::sendEvent(target, &commit);
    Application->ProcessMessages();
  }
}
