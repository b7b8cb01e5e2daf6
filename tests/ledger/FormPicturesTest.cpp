// Every window of the program opened as the user opens it, from the main
// window's menus, the sections' and lists' actions and the cards they open:
// its picture saved into the build folder (ui-renders/program-*.png) and its
// layout checked (captions that fit their controls and the title bar,
// nothing cut off or covered, tool buttons with pictures).
#include <gmock/gmock.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/QZDm.h"
#include "app/QZPrms.h"
#include "app/z_Archive.h"
#include "db/client/TRMErrors.h"
#include "ledger/BUF_ORVEK_fm.h"
#include "ledger/OSNMAFrame.h"
#include "ledger/PaymentSection.h"
#include "ledger/Preview_fm.h"
#include "ledger/ReferenceBooks.h"
#include "ledger/S_GOD.h"
#include "tests/app/ModalWatcher.h"
#include "tests/ledger/MainWindowFixture.h"
#include "tests/platform/ui/FormLayoutCheck.h"

namespace {

class FormPicturesTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    for (const char* sub : {"reports", "backup", "archive"})
      QDir().mkpath(QString::fromStdString(folder.File(sub)));
    for (const char* name : {"pr_orvek24.kt3", "pr_orvek_d24.kt3"})
      QFile::copy(QString(ORVEK_SOURCE_DIR "/reports/") + name,
                  QString::fromStdString(folder.File("reports/") + name));
  }

  // Saves the form's pictures under a name of its class (numbered when the
  // class comes again) and keeps its faults.
  void Look(TCustomForm* form) {
    std::string name = "program-" + std::string(form->ClassName());
    if (const Integer seen = Seen[name]++; seen > 0)
      name += "_" + std::to_string(seen + 1);
    for (const std::string& fault : LookAtForm(form, name))
      Faults.push_back(fault);
  }

  // What to open inside a window of a class before it is closed again.
  using TInside = std::function<void(TForm*)>;
  template <class TList>
  static TInside Execute(TAction* TList::*action) {
    return [action](TForm* form) { (static_cast<TList*>(form)->*action)->Execute(); };
  }

  std::map<std::string, Integer> Seen;
  std::vector<std::string> Faults;
};

TEST_F(FormPicturesTest, EveryWindowOfTheProgram) {
  const std::map<std::string, TInside> inside = {
      {"TS_KLIEN_fm", Execute(&TS_KLIEN_fm::aIns)},
      {"TS_OPERA_fm", Execute(&TS_OPERA_fm::aIns)},
      {"TS_OSNOV_fm", Execute(&TS_OSNOV_fm::aIns)},
      {"TS_GOD_fm", Execute(&TS_GOD_fm::aIns)},
      {"Tz_Archive_fm", Execute(&Tz_Archive_fm::aIns)},
      {"TBUF_ORVEK_fm", Execute(&TBUF_ORVEK_fm::aImp)},
      {"TPreview_fm", Execute(&TPreview_fm::aPrn)},
  };
  ModalWatcher<TForm> watcher([&](TForm* form) {
    Look(form);
    if (auto step = inside.find(std::string(form->ClassName())); step != inside.end())
      step->second(form);
    form->SetModalResult(mrCancel);
  });

  Look(window);
  // The sections with their cards, filter, sums and import buffer.
  Click(mtBook);
  Look(window);
  for (TAction* action : {Book()->aIns, Book()->aFlt, Book()->aSum, Book()->aImp})
    action->Execute();
  Click(mtAssets);
  static_cast<TOSNMAFrame*>(window->Frames[1])->aIns->Execute();
  for (Integer tag : {mtInsurance, mtTradeFee}) {
    Click(tag);
    static_cast<TPaymentFrame*>(window->Frames[std::size_t(tag / 10 - 1)])->aIns->Execute();
  }
  // The menus' windows: reports and their settings, reference books, the
  // organisation, years, services, the about box and the work date.
  for (Integer tag :
       {52, 55, 61, 62, 63, 64, Integer(mtYear), Integer(mtBackup), Integer(mtArchive),
        Integer(mtClear), Integer(mtProgram), 91, Integer(mtWorkDate)})
    Click(tag);
  // The message box in its three kinds.
  ShowInfoDialog("", "Резервная копия данных создана"_a, "orvek2024030509.fdb", nullptr);
  ConfirmDialog("Внимание!!!"_a, "Текущие данные будут удалены."_a,
                "Восстановить данные из резервной копии"_a, TDefaultButton::No, TPlacement::Centre,
                window);
  ETRMInterBaseError lost(-902, "connection shutdown", "", "", nullptr);
  lost.IBErrorCode = 335544726;
  ShowErrorDialog(DatabaseErrorText(lost, "127.0.0.1/3050:" + folder.File("data/orvek.fdb")),
                  nullptr);
  EXPECT_GE(watcher.Count(), 30);
  for (const std::string& fault : Faults)
    ADD_FAILURE() << fault;
}

}  // namespace
