// A ledger database of its own for each test suite, the data modules over
// it, and the current year of the fixture (2024, key 1002); the work date
// is 5 March 2024. Rows a test adds take keys above 10000.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "app/Dm.h"
#include "app/QZDm.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalWatcher.h"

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

class LedgerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The application's main form is the first form it creates; a list or
    // card released by a test must not be it.
    if (!Application->MainForm()) {
      TForm* mainForm = nullptr;
      Application->CreateForm(mainForm);
    }
    folder = std::make_unique<TempProgramFolder>();
    folder->WriteIni("[db]\nmode=fbembed\n");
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
