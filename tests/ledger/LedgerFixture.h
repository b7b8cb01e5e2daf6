// A ledger database of its own for each test suite, the data modules over
// it, and the current year of the fixture (2024, key 1002); the work date
// is 5 March 2024. Rows a test adds take keys above 10000.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "app/Dm.h"
#include "app/QZDm.h"
#include "app/QZEditors.h"
#include "ledger/Oper_fm.h"
#include "ledger/ReferenceBooks.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"

// Picks an item of a combo box with the mouse, as over a modal card: a click
// opens the list, the pointer over the item highlights it, and a click on it
// chooses it and closes the list.
inline void PickWithTheMouse(TQZComboBoxXo* combo, Integer index) {
  UserClick(combo);
  ASSERT_TRUE(combo->ListShown());
  TPopupListboxXo* list = combo->PopupList();
  const TRect item = list->ItemRect(index);
  UserMouse(list, QEvent::MouseMove, item.Left + 3, item.Top + 2);
  EXPECT_EQ(list->ItemIndex(), index);
  UserClick(list, item.Left + 3, item.Top + 2);
  EXPECT_FALSE(combo->ListShown());
}

// Answers every question with "Да" (or "Нет" with yes false) and closes
// every message, keeping the main lines.
struct DialogSayer {
  explicit DialogSayer(bool yes = true) : Yes(yes) {}
  bool Yes;
  std::vector<AnsiString> Lines;
  ModalWatcher<TQZDlgForm> Watcher{[this](TQZDlgForm* dialog) {
    Lines.push_back(dialog->Text2);
    if (dialog->Kind != TQZDlgKind::Question)
      dialog->aReadyExecute(nullptr);
    else if (Yes)
      dialog->aYesExecute(nullptr);
    else
      dialog->aNoExecute(nullptr);
  }};
};

// Every button of the tool bar shows its picture in its window: there it
// holds pixels other than the bar's face, painted by the bar and not hidden
// by a neighbour.
inline void ExpectButtonsShowPictures(TToolBar* bar) {
  ASSERT_GT(bar->ButtonCount(), 0);
  Application->ProcessMessages();
  QWidget* window = bar->Handle()->window();
  const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int dpr = int(image.devicePixelRatio());
  const QPoint origin = bar->Handle()->mapTo(window, QPoint(0, 0));
  for (Integer i = 0; i < bar->ButtonCount(); ++i) {
    const TToolButton* button = bar->Buttons(i);
    const int left = origin.x() + button->Left(), top = origin.y() + button->Top();
    const QRgb face = image.pixel(left * dpr, top * dpr);
    int drawn = 0;
    for (int y = top; y < top + button->Height(); ++y)
      for (int x = left; x < left + button->Width(); ++x)
        drawn += image.pixel(x * dpr, y * dpr) != face;
    EXPECT_GT(drawn, 30) << "button " << i;
  }
}

// Answers the pickers a new book entry walks through: the row of the income
// or expense list, then the client and the operation by their codes.
struct NewEntryPickers {
  NewEntryPickers(Integer kind, const AnsiString& client, const AnsiString& operation)
      : Kind([kind](TOper_fm* p) {
          p->g->SetRow(kind);
          p->aEntExecute(nullptr);
        }),
        Clients([client](TS_KLIEN_fm* list) {
          ASSERT_TRUE(list->DataSet()->Locate("KLIEN", client, {}));
          list->aEntExecute(nullptr);
        }),
        Operations([operation](TS_OPERA_fm* list) {
          ASSERT_TRUE(list->DataSet()->Locate("OPERA", operation, {}));
          list->aEntExecute(nullptr);
        }) {}
  ModalWatcher<TOper_fm> Kind;
  ModalWatcher<TS_KLIEN_fm> Clients;
  ModalWatcher<TS_OPERA_fm> Operations;
};

class LedgerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpLedger("[db]\nmode=fbembed\n"); }
  // The program folder with `ini` and the fixture database, and the data
  // modules connected to it as the program connects.
  static void SetUpLedger(const AnsiString& ini) {
    // The application's main form is the first form it creates; a list or
    // card released by a test must not be it.
    if (!Application->MainForm()) {
      TForm* mainForm = nullptr;
      Application->CreateForm(mainForm);
    }
    folder = std::make_unique<TempProgramFolder>();
    folder->WriteIni(ini);
    folder->CreateDatabase();
    modules = std::make_unique<DataModules>(folder->Path(), true);
    DialogAnswerer answerer;
    connected = QZDm->ConnectDatabase();
    Dm->YearNmr = 1002;
    Dm->YearGod = "2024";
  }
  static void TearDownTestSuite() {
    modules.reset();
    folder.reset();
  }
  void SetUp() override {
    ASSERT_TRUE(connected);
    SetNowSource([] { return EncodeDate(2024, 3, 5) + EncodeTime(9, 30, 0, 0); });
  }
  void TearDown() override { SetNowSource(nullptr); }

  static void Execute(const AnsiString& sql) {
    QZDm->sql->Close();
    QZDm->sql->SQL()->SetText(sql);
    QZDm->sql->ExecQuery();
    QZDm->sql->Close();
  }
  static AnsiString Value(const AnsiString& select) {
    TpTRMDataSet* q = QZDm->q;
    q->Close();
    q->SelectSQL()->SetText(select);
    q->Open();
    const AnsiString value = q->Fields()->Fields(0)->AsString();
    q->Close();
    return value;
  }
  static Integer Count(const AnsiString& table, const AnsiString& where = "1 = 1") {
    return StrToInt(Value("select count(*) from " + table + " where " + where));
  }

  static std::unique_ptr<TempProgramFolder> folder;
  static std::unique_ptr<DataModules> modules;
  static bool connected;
};

inline std::unique_ptr<TempProgramFolder> LedgerTest::folder;
inline std::unique_ptr<DataModules> LedgerTest::modules;
inline bool LedgerTest::connected = false;
