// The base edit card over a row as the user works it through the X server
// (Save, Esc, a refused row, insert activation), its pick and clear buttons,
// the message dialog taken down by the window manager, and the report
// preview over a dataset.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/QZDlg.h"
#include "app/QZForm.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/CodePages.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/platform/data/MemoryDataSet.h"

namespace {

// A card with a name field (pick and clear buttons on Ins and Del) over one
// row of a book.
class TEditCardOverRow : public TQZBlankForm {
 public:
  explicit TEditCardOverRow(TComponent* owner) : TQZBlankForm(owner) {
    eName = new TQZEditXo(this);
    eName->SetParent(pBlank);
    eName->SetBounds(180, 10, 150, 20);
    eName->EditButtons()->Add();
    eName->EditButtons()->Add();
  }
  TQZEditXo* eName;
  Integer InsertActivations = 0;
  std::function<void()> OnInsertActivate;

 protected:
  void FormShow() override {
    TQZBlankForm::FormShow();
    InitEdit(
        eName, "NAME", DataSource, true, "", [this](TObject*) { eName->PickedValue = 5; },
        [this](TObject* s) { ClearEditClick(s); });
  }
  void DoInsertActivate() override {
    ++InsertActivations;
    if (OnInsertActivate)
      OnInsertActivate();
  }
};

class CardUseTest : public testing::Test {
 protected:
  void SetUp() override {
    book = new TMemoryDataSet(&owner);
    book->FieldDefs()->Add("NAME", ftString, 20);
    book->Open();
    book->AppendRecord({"Старое"_a});
    source = new TDataSource(&owner);
    source->SetDataSet(book);
  }
  // The card over the book's row, shown modally until steps close it.
  TModalResult Show(std::function<void(TEditCardOverRow*)> steps) {
    auto* card = new TEditCardOverRow(nullptr);
    card->AfterConstruction();
    card->DataSource = source;
    ModalWatcher<TEditCardOverRow> watcher([&](TEditCardOverRow* c) { steps(c); },
                                           [](TEditCardOverRow* c) { return c->eName->Focused(); });
    const TModalResult result = card->ShowModal();
    shown = card;
    card->Release();
    Application->ProcessMessages();
    EXPECT_EQ(watcher.Count(), 1);
    return result;
  }
  AnsiString Name() const { return book->FieldByName("NAME")->AsString(); }

  TComponent owner{nullptr};
  TMemoryDataSet* book = nullptr;
  TDataSource* source = nullptr;
  TEditCardOverRow* shown = nullptr;
};

// Asks the window manager to minimise the window, as its title bar's button
// or a task bar does (the ICCCM request for the iconic state).
void WindowManagerMinimises(QWindow* window) {
  xcb_connection_t* connection =
      qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  const char* name = "WM_CHANGE_STATE";
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
      xcb_intern_atom_reply(connection,
                            xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr),
      &free);
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = xcb_window_t(window->winId());
  event.type = atom->atom;
  event.data.data32[0] = 3;  // IconicState
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  xcb_send_event(connection, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(connection);
}

}  // namespace

// Ctrl+Enter posts what was typed and closes with mrOk; Esc closes with
// mrCancel and the row keeps its value; either way the book is browsing.
TEST_F(CardUseTest, SaveStoresTheTypedTextAndEscDiscardsIt) {
  const struct {
    const char* Name;
    int Key;
    Qt::KeyboardModifiers Modifiers;
    TModalResult Result;
    const char* Stored;
  } cases[] = {
      {"Esc", Qt::Key_Escape, Qt::NoModifier, mrCancel, "Старое"},
      {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, mrOk, "Новое"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    book->First();
    book->Edit();
    const TModalResult result = Show([&](TEditCardOverRow*) {
      UserKey(Qt::Key_A, Qt::ControlModifier);
      UserType("Новое"_a);
      UserKey(c.Key, c.Modifiers);
    });
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(Name(), Utf8ToAnsi(c.Stored));
    EXPECT_EQ(book->State(), dsBrowse);
    if (HasFailure())
      break;
  }
}

// A card opened on a new row runs its insert step on each activation: again
// after a message shown over it has closed.
TEST_F(CardUseTest, InsertActivationRunsAgainAfterANestedDialog) {
  book->Insert();
  Integer activations = 0;
  ModalWatcher<TQZDlgForm> dialog([](TQZDlgForm*) { UserKey(Qt::Key_Return); });
  Show([&](TEditCardOverRow* card) {
    card->OnInsertActivate = nullptr;
    activations = card->InsertActivations;
    ShowInfoDialog("", "Сообщение"_a, "", card->eName);
    EXPECT_TRUE(WaitUntil("the card's activation after the dialog",
                          [&] { return card->InsertActivations > activations; }));
    activations = card->InsertActivations;
    UserKey(Qt::Key_Escape);
  });
  EXPECT_GE(activations, 2);
  EXPECT_EQ(book->State(), dsBrowse);
  EXPECT_EQ(book->RecordCount(), 1);
}

// The clear button (Del) empties the picked key and the text of a field
// whose value comes from its pick button only.
TEST_F(CardUseTest, DelOnAPickedFieldClearsItsKeyAndText) {
  book->Edit();
  Show([&](TEditCardOverRow* card) {
    card->EnableEdit(card->eName);
    EXPECT_TRUE(card->eName->ReadOnly());
    EXPECT_EQ(card->eName->Color(), clBtnFace);
    UserKey(Qt::Key_Insert);
    EXPECT_EQ(VarToStr(card->eName->PickedValue), "5");
    UserKey(Qt::Key_Delete);
    EXPECT_TRUE(VarIsNull(card->eName->PickedValue));
    EXPECT_EQ(card->eName->Text(), "");
    card->DisableEdit(card->eName);
    EXPECT_FALSE(card->eName->EditButtons()->Items(0)->Enabled());
    EXPECT_FALSE(card->eName->EditButtons()->Items(1)->Enabled());
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  EXPECT_EQ(Name(), "");
}

// A message dialog offers no minimise button, but a window manager may
// minimise it all the same (the title bar's button): the modal dialog must
// not stay out of sight while it blocks the program's windows.
TEST(DialogUseTest, AMinimisedQuestionComesBack) {
  if (!XInputActive())
    GTEST_SKIP() << "needs the X server";
  bool cameBack = false;
  ModalWatcher<TQZDlgForm> watcher([&](TQZDlgForm* dialog) {
    QWindow* window = SystemWindowOf(dialog->Handle());
    ASSERT_TRUE(XInputWindowShown(window));
    bool minimised = false;
    const QMetaObject::Connection watch = QObject::connect(
        window, &QWindow::windowStateChanged,
        [&](Qt::WindowState state) { minimised = minimised || state == Qt::WindowMinimized; });
    WindowManagerMinimises(window);
    cameBack = WaitUntil(
        "the dialog minimised and shown again",
        [&] { return minimised && !(window->windowStates() & Qt::WindowMinimized); },
        std::chrono::milliseconds(5000));
    QObject::disconnect(watch);
    dialog->SetModalResult(mrNo);
  });
  EXPECT_FALSE(ConfirmDialog("", "Завершить работу"_a, "", TDefaultButton::No,
                             TPlacement::AsDesigned, nullptr));
  EXPECT_TRUE(cameBack);
}

// Asked for its third button as the default, a question shows with its two
// buttons rather than failing.
TEST(DialogUseTest, AQuestionWithTheThirdDefaultStillAsks) {
  ModalWatcher<TQZDlgForm> watcher([](TQZDlgForm*) { UserKey(Qt::Key_Escape); });
  bool answer = true;
  EXPECT_NO_THROW(answer = ConfirmDialog("", "Продолжить"_a, "", TDefaultButton::Third,
                                         TPlacement::AsDesigned, nullptr));
  EXPECT_FALSE(answer);
  EXPECT_EQ(watcher.Count(), 1);
}

// The preview of a report over a dataset gives the dataset back on its row
// and with its controls enabled, also when the preview fails.
TEST(ReportUseTest, TheDatasetComesBackOnItsRow) {
  TComponent owner(nullptr);
  auto* rows = new TMemoryDataSet(&owner);
  rows->FieldDefs()->Add("N", ftInteger);
  rows->Open();
  for (Integer n = 1; n <= 5; ++n)
    rows->AppendRecord({n});
  for (const char* name : {"good", "bad"}) {
    SCOPED_TRACE(name);
    rows->First();
    rows->Next();
    rows->Next();
    ReportPreview = [&](const AnsiString& report, Integer) {
      EXPECT_TRUE(rows->ControlsDisabled());
      rows->Last();
      if (report == "bad")
        throw Exception("preview failed");
      return mrOk;
    };
    try {
      ShowReport(name, 0, rows);
    } catch (const Exception&) {
    }
    EXPECT_EQ(rows->FieldByName("N")->AsInteger(), 3);
    EXPECT_FALSE(rows->ControlsDisabled());
  }
  ReportPreview = nullptr;
}

// However long the message, the dialog stays on the screen with its button.
TEST(DialogUseTest, AVeryLongMessageKeepsTheDialogOnTheScreen) {
  AnsiString text;
  for (int i = 0; i < 300; ++i)
    text += "Ошибка записи в файл журнала. "_a;
  TRect bounds;
  ModalWatcher<TQZDlgForm> watcher([&](TQZDlgForm* dialog) {
    bounds = dialog->BoundsRect();
    UserKey(Qt::Key_Return);
  });
  ShowErrorDialog(text, nullptr);
  ASSERT_EQ(watcher.Count(), 1);
  EXPECT_GE(bounds.Top, 0);
  EXPECT_LE(bounds.Bottom, Screen->Height());
}
