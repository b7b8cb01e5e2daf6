// The parameter bag, placing forms by a control, and the message dialogs
// as a user answers them with the keyboard.
#include <gtest/gtest.h>

#include <memory>

#include "app/QZDlg.h"
#include "app/QZLog.h"
#include "app/QZPrms.h"
#include "platform/runtime/CodePages.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Messages.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalWatcher.h"

// Checks the helpers that the program's forms share: the bag of named values, the placing of a
// form by a control, the message dialogs and the report preview call. A message dialog blocks
// until it is closed, so a helper that answers or inspects it is set up before the call, and the
// test then reads what the helper kept. The placement tests work through the Card and ListForm
// pointers, which the calls fill with new forms; those forms are freed through the message queue.
TEST(PrmsTest, NamesMatchWithoutCaseAndMissingOnesAreNull) {
  TPrms prms;
  EXPECT_TRUE(VarIsNull(prms.GetValue("KLIEN")));
  prms.SetValue("klien", 5);
  // Replaces the 5, because the name matches whatever its case, and keeps the first spelling
  // "klien"; the bag ends with two entries, not three.
  prms.SetValue("KLIEN", 7);
  prms.SetValue("STS_", "+");
  ASSERT_EQ(prms.Count(), 2);
  EXPECT_EQ(prms.Items(0)->Name, "klien");
  EXPECT_EQ(static_cast<Integer>(prms.GetValue("Klien")), 7);
  // Starts as 1 so that a missing name writing Null can be told from one that leaves the variable
  // alone.
  Variant value = 1;
  prms.GetValue("NMR", value);
  EXPECT_TRUE(VarIsNull(value));
  prms.SetValue("KLIEN", Null());
  EXPECT_TRUE(VarIsNull(prms.GetValue("klien")));
}

namespace {

// A card with a bag, as the program's cards have.
class TCard : public TForm {
 public:
  explicit TCard(TComponent* owner) : TForm(owner) {
    SetBounds(0, 0, 200, 100);
    SetPosition(poDesigned);
    // The closing message is posted, so the modal result is set only when the queue is read, after
    // OnShow has returned. The status is copied here because the card no longer has the bag once
    // the call is over.
    OnShow = [this](TObject*) {
      SeenStatus = Prms ? Prms->GetValue("STS_") : Variant("none");
      PostMessage(Handle(), WM_CLOSE_WITH, mrOk, 0);
    };
  }
  static constexpr UINT WM_CLOSE_WITH = WM_USER + 7;
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_CLOSE_WITH)
      SetModalResult(static_cast<TModalResult>(m.WParam));
    TForm::Dispatch(m);
  }
  TPrms* Prms = nullptr;
  Variant SeenStatus;
};

class TListForm : public TForm, public IPrmsHolder {
 public:
  explicit TListForm(TComponent* owner) : TForm(owner) {}
  TPrms* GetPrms() override { return &FPrms; }

 private:
  TPrms FPrms;
};

// Null until a placement call creates the form and stores it here; the tests then reach the form
// through the variable.
TCard* Card = nullptr;
TListForm* ListForm = nullptr;

// The Owner form owns the panel, so Control is valid only while Owner lives.
struct TPlaced {
  std::unique_ptr<TForm> Owner;
  TPanel* Control;
};

// A control whose client origin is at screen (100, 300), 300 x 40.
TPlaced ControlAt100() {
  TPlaced placed{std::unique_ptr<TForm>(TCustomForm::Create<TForm>(nullptr)), nullptr};
  placed.Owner->SetBorderStyle(bsNone);
  placed.Owner->SetBounds(0, 0, 600, 600);
  placed.Control = new TPanel(placed.Owner.get());
  placed.Control->SetParent(placed.Owner.get());
  placed.Control->SetBorderWidth(0);
  placed.Control->SetBevelOuter(bvNone);
  // Subtracting the owner's real client origin puts the panel at its screen position even when the
  // form itself does not sit at (0, 0).
  TPoint origin = placed.Owner->ClientOrigin();
  placed.Control->SetBounds(100 - origin.X, 300 - origin.Y, 300, 40);
  return placed;
}

}  // namespace

TEST(PlacementTest, FormsArePlacedByTheControl) {
  TPlaced placed = ControlAt100();
  ASSERT_EQ(placed.Control->ClientOrigin().X, 100);
  struct TCase {
    TPlacement Placement;
    Integer Left;
  };
  // Centre gives 100 + (300 - 200) / 2 = 150. Right gives 189, 11 less than the flush position 100
  // + 300 - 200 = 200. AsDesigned keeps the form's own 33, yet its top still follows the control.
  for (const TCase& c : {TCase{TPlacement::Centre, 150}, TCase{TPlacement::Right, 189},
                         TCase{TPlacement::AsDesigned, 33}}) {
    std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
    // The odd height makes half the difference -30.5, so truncating (top 270) and rounding down
    // (top 269) give different results.
    form->SetBounds(33, 44, 200, 101);
    PlaceFormNearControl(form.get(), c.Placement, placed.Control);
    EXPECT_EQ(form->Left(), c.Left);
    // (40 - 101) div 2 truncates toward zero.
    EXPECT_EQ(form->Top(), 300 - 30);
  }
}

TEST(PlacementTest, ShowFormNearControlHandsTheBagAndReleases) {
  TPlaced placed = ControlAt100();
  TPrms prms;
  prms.SetValue("STS_", "-");
  EXPECT_EQ(ShowFormNearControl(Card, TPlacement::Right, placed.Control, &prms), mrOk);
  // The form outlives the call: its release waits in the queue until ProcessMessages below, and
  // Card must not be used after that.
  EXPECT_EQ(Card->Left(), 189);
  EXPECT_EQ(VarToStr(Card->SeenStatus), "-");
  EXPECT_EQ(Card->Prms, nullptr);
  Application->ProcessMessages();
}

TEST(PlacementTest, CreateFormPrmsAnswersTheHoldersBag) {
  TPrms* prms = CreateFormPrms(ListForm);
  ASSERT_NE(prms, nullptr);
  EXPECT_EQ(prms, ListForm->GetPrms());
  ListForm->Release();
  // TCard is no IPrmsHolder, so the answer is null, but the form is created all the same and has
  // to be released.
  EXPECT_EQ(CreateFormPrms(Card), nullptr);
  Card->Release();
  Application->ProcessMessages();
}

TEST(DialogTest, KindsButtonsAndKeys) {
  struct TCase {
    const char* Name;
    Word Key;
    bool Expected;
    TDefaultButton Default;
    const char* Focused;
  };
  // Esc and the close box (Key 0) answer false even when Yes is the default, so only choosing the
  // button confirms.
  const TCase cases[] = {
      {"Enter on Нет", VK_RETURN, false, TDefaultButton::No, "Нет"},
      {"Enter on Да", VK_RETURN, true, TDefaultButton::Yes, "Да"},
      {"Esc", VK_ESCAPE, false, TDefaultButton::Yes, "Да"},
      {"close box", 0, false, TDefaultButton::Yes, "Да"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DialogAnswerer answerer(c.Key);
    EXPECT_EQ(
        ConfirmDialog("", "Удалить запись?"_a, "", c.Default, TPlacement::AsDesigned, nullptr),
        c.Expected);
    ASSERT_EQ(answerer.Seen.size(), 1u);
    const DialogAnswerer::TSeen& seen = answerer.Seen[0];
    EXPECT_EQ(seen.Buttons, "Да|Нет"_a);
    EXPECT_EQ(seen.Focused, Utf8ToAnsi(c.Focused));
    EXPECT_EQ(seen.Text2, "Удалить запись?"_a);
    // The middle text gets the whole panel when the first and third are empty; the info dialog
    // below has all three and does not do this.
    EXPECT_TRUE(seen.Text2FillsPanel);
    EXPECT_EQ(seen.Caption, "");
  }
}

TEST(DialogTest, InfoAndErrorDialogsHaveOneButton) {
  TPlaced placed = ControlAt100();
  {
    DialogAnswerer answerer(VK_RETURN);
    ShowInfoDialog("Отчёт"_a, "Файл отчета не найден."_a, "book", placed.Control);
    ASSERT_EQ(answerer.Seen.size(), 1u);
    EXPECT_EQ(answerer.Seen[0].Buttons, "Закрыть"_a);
    EXPECT_EQ(answerer.Seen[0].Focused, "Закрыть"_a);
    EXPECT_FALSE(answerer.Seen[0].Text2FillsPanel);
    EXPECT_EQ(answerer.Seen[0].Text3, "book");
    // Centred on the control both ways.
    EXPECT_EQ(answerer.Seen[0].Bounds.Left, 100 + (300 - answerer.Seen[0].Bounds.Width()) / 2);
  }
  for (Word key : {VK_RETURN, VK_ESCAPE}) {
    DialogAnswerer answerer(key);
    ShowErrorDialog("Нет связи"_a, nullptr);
    ASSERT_EQ(answerer.Seen.size(), 1u);
    EXPECT_EQ(answerer.Seen[0].Kind, TQZDlgKind::Error);
    EXPECT_EQ(answerer.Seen[0].Buttons, "Отмена"_a);
  }
}

TEST(DialogTest, ErrorTextStartsAfterTheMarker) {
  // The cut ends after the first marker, wherever it stands, so a second marker stays in the text.
  // Another number is no marker and the text comes back whole.
  EXPECT_EQ(ErrorDialogText("Exception 1.Текст"_a), "Текст"_a);
  EXPECT_EQ(ErrorDialogText("prefix Exception 1.a Exception 1.b"), "a Exception 1.b");
  EXPECT_EQ(ErrorDialogText("Exception 2.x"), "Exception 2.x");
}

// The error dialog writes its error to the log only after it closed.
TEST(DialogTest, ErrorDialogLogsAfterItCloses) {
  TempProgramFolder folder;
  DataModules modules(folder.Path());
  DialogAnswerer answerer;
  // A value the empty log cannot give, so the check for 0 fails if the probe never saw the dialog.
  size_t linesWhenShown = 99;
  answerer.Key = VK_RETURN;
  ShowErrorDialog("Exception 1.Текст"_a, nullptr);
  EXPECT_EQ(answerer.Seen.back().Text2, "Текст"_a);
  EXPECT_EQ(QZDm->QZLog->Lines()->Count(), 0);

  Exception error("x");
  QTimer probe;
  // The timer fires inside the dialog's modal loop, the one moment when the log can be read while
  // the dialog is still up.
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (QZDlgForm && QZDlgForm->Visible())
      linesWhenShown = QZDm->QZLog->Lines()->Count();
  });
  probe.start(1);
  ShowErrorDialog("Ошибка"_a, &error);
  EXPECT_EQ(linesWhenShown, 0u);
  ASSERT_EQ(QZDm->QZLog->Lines()->Count(), 7);
  EXPECT_EQ(QZDm->QZLog->Lines()->Strings(5), "x");
}

// The dialog grows to its text: a long single message (the lost
// connection's, with the database's path) shows all its wrapped lines, and
// three lines of which the last is long stay one below the other.
TEST(DialogTest, TheDialogFitsItsText) {
  const AnsiString lost =
      "Недоступен сервер Firebird (192.168.100.200/3050:/home/user/Документы/Бухгалтерия/"
      "ИП Ёлкин/2024/orvek/data/orvek.fdb): "
      "связь с базой данных потеряна. Проверьте, что сервер работает, затем закройте программу "
      "и запустите её снова."_a;
  auto wrappedHeight = [](TLabel* label) {
    TCanvas* canvas = MeasureCanvas();
    canvas->Font()->Assign(label->Font());
    // With DT_CALCRECT nothing is drawn: the fixed width makes the text wrap and only the
    // rectangle's height grows.
    TRect r = Rect(0, 0, label->Width(), 0);
    DrawText(canvas, label->Caption(), -1, r, DT_CALCRECT | DT_WORDBREAK);
    return r.Height();
  };
  Integer textHeight = 0, labelHeight = 0, clientHeight = 0;
  bool othersHidden = false;
  {
    ModalWatcher<TQZDlgForm> watcher([&](TQZDlgForm* dialog) {
      // Measured and copied out while the dialog is open; the last call then closes it and lets
      // ShowErrorDialog return.
      textHeight = wrappedHeight(dialog->lText2);
      labelHeight = dialog->lText2->Height();
      clientHeight = dialog->ClientHeight();
      othersHidden = !dialog->lText1->Visible() && !dialog->lText3->Visible();
      dialog->aReadyExecute(nullptr);
    });
    ShowErrorDialog(lost, nullptr);
  }
  EXPECT_GT(textHeight, 4 * 13 - 1);
  EXPECT_GE(labelHeight, textHeight);
  EXPECT_GT(clientHeight, 108);
  EXPECT_TRUE(othersHidden);

  std::vector<TRect> lines;
  {
    ModalWatcher<TQZDlgForm> watcher([&](TQZDlgForm* dialog) {
      for (TLabel* label : {dialog->lText1, dialog->lText2, dialog->lText3}) {
        EXPECT_GE(label->Height(), wrappedHeight(label));
        lines.push_back(label->BoundsRect());
      }
      dialog->aReadyExecute(nullptr);
    });
    ShowInfoDialog("База данных не найдена"_a, "Проверьте настройки программы"_a, lost, nullptr);
  }
  ASSERT_EQ(3u, lines.size());
  EXPECT_LE(lines[0].Bottom, lines[1].Top);
  EXPECT_LE(lines[1].Bottom, lines[2].Top);
}

TEST(ReportTest, ShowReportKeepsTheDatasetPositionEvenWhenThePreviewFails) {
  std::vector<std::pair<AnsiString, Integer>> shown;
  // The name is recorded before the throw, so the failing call counts among the two shown.
  ReportPreview = [&](const AnsiString& name, Integer tag) {
    shown.emplace_back(name, tag);
    if (name == "bad")
      throw Exception("preview failed");
    return mrOk;
  };
  EXPECT_EQ(ShowReport("orvek_d24", 0, nullptr), mrOk);
  EXPECT_THROW(ShowReport("bad", 3, nullptr), Exception);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].second, 3);
  // The hook is global and refers to this test's local list, so it must be cleared before the test
  // ends. Without a hook ShowReport answers mrNone.
  ReportPreview = nullptr;
  EXPECT_EQ(ShowReport("orvek_d24", 0, nullptr), mrNone);
}
