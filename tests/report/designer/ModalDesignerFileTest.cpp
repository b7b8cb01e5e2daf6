// The designer's commands on the report as a document, given by the user to
// the designer shown modally: the "Save changes?" question before another
// report replaces this one, saving with a value still being typed, the
// recent files of the File menu, and the help topic of F1.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/IniFiles.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Tabs.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxNewItem.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"
#include "tests/support/StandInProgram.h"

namespace {

class DesignerFileTest : public ModalDesignerFixture {
 protected:
  // A change made as the user makes it: a value typed into the inspector
  // and entered.
  static void ChangeCharSpacing(TktxDesignerForm* form, const char* value) {
    ClickValue(form->Inspector(), "CharSpacing");
    UserType(value);
    UserKey(Qt::Key_Return);
  }
  static TDialogAnswer Answer(TModalResult result, const AnsiString& text = "") {
    TDialogAnswer answer;
    answer.Result = result;
    answer.Text = text;
    return answer;
  }
  // The stored recent files, as the designer writes them when it closes.
  std::vector<AnsiString> StoredRecentFiles() {
    TStringList stored;
    stored.SetCommaText(
        Report.GetIniFile()->ReadString("Form4.TktxDesignerForm", "RecentFiles", ""));
    std::vector<AnsiString> names;
    for (Integer i = 0; i < stored.Count(); ++i)
      names.push_back(stored.Strings(i));
    return names;
  }
  void StoreRecentFiles(const std::vector<AnsiString>& names) {
    TStringList stored;
    for (const AnsiString& name : names)
      stored.Add(name);
    StoreSettings([&](TCustomIniFile* ini) {
      ini->WriteString("Form4.TktxDesignerForm", "RecentFiles", "\"" + stored.CommaText() + "\"");
    });
  }
  AnsiString Folder() const { return FromQPath(SettingsDir.path()) + "/"; }
};

// The recent entries of the File menu, most recent first.
std::vector<AnsiString> RecentEntries(TktxDesignerForm* form) {
  std::vector<AnsiString> entries;
  for (Integer i = 0; i < form->FileMI->Count(); ++i)
    if (form->FileMI->Items(i)->Tag() == 100)
      entries.push_back(form->FileMI->Items(i)->Caption());
  return entries;
}

// Open, a recent entry, New report and the "New..." gallery ask to save a
// modified report first.
// Cancel, or Yes with the save dialog cancelled, keeps the report as it is,
// modified; Yes with the report saved goes on.
TEST_F(DesignerFileTest, AReportIsReplacedOnlyOnceTheSaveAskedForHappened) {
  const AnsiString pristine = Folder() + "исходный.kt3"_a;
  Report.SaveToFile(pristine);
  TktxReport other(nullptr);
  other.EnsureDataPage();
  (new TktxReportPage(&other))->SetName("Kassa");
  const AnsiString otherFile = Folder() + "касса.kt3"_a;
  other.SaveToFile(otherFile);
  auto open = [](TktxDesignerForm*) { UserKey(Qt::Key_O, Qt::ControlModifier); };
  auto recentEntry = [&](TktxDesignerForm* form) {
    ChooseMenuItem(form, form->FileMI,
                   [&](TMenuItem* item) { return item->Caption() == otherFile; });
  };
  auto newReport = [](TktxDesignerForm* form) { UserClick(form->NewB); };
  // "New..." and a double click on the gallery's blank standard report.
  auto gallery = [](TktxDesignerForm* form) {
    ModalWatcher<TktxNewItemForm> shown([](TktxNewItemForm* f) {
      Integer blank = -1;
      for (Integer i = 0; i < f->ItemsLV->Items()->Count(); ++i)
        if (f->ItemsLV->Items()->Item(i)->Caption() == GetResources()->Get("wzStdEmpty"))
          blank = i;
      ASSERT_GE(blank, 0);
      const TRect r = f->ItemsLV->ItemRect(blank);
      UserDoubleClickPress(f->ItemsLV, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
      UserMouse(f->ItemsLV, QEvent::MouseButtonRelease, (r.Left + r.Right) / 2,
                (r.Top + r.Bottom) / 2);
    });
    ChooseFromMenu(form, form->FileMI, form->NewItemCmd);
  };
  struct TCase {
    const char* name;
    std::function<void(TktxDesignerForm*)> replace;
    bool opens;           // the open dialog comes before the question
    TModalResult answer;  // to "Save changes?"
    bool saveConfirmed;
    const char* newPage;         // the first report page once replaced
    bool newIsModified = false;  // the report that replaced it
  };
  const TCase cases[] = {
      {"open, question cancelled", open, true, mrCancel, false, "Kassa"},
      {"open, save cancelled", open, true, mrYes, false, "Kassa"},
      {"open, saved", open, true, mrYes, true, "Kassa"},
      {"recent entry, question cancelled", recentEntry, false, mrCancel, false, "Kassa"},
      {"recent entry, save cancelled", recentEntry, false, mrYes, false, "Kassa"},
      {"recent entry, saved", recentEntry, false, mrYes, true, "Kassa"},
      {"new report, question cancelled", newReport, false, mrCancel, false, "Page1"},
      {"new report, save cancelled", newReport, false, mrYes, false, "Page1"},
      {"new report, saved", newReport, false, mrYes, true, "Page1"},
      {"gallery, question cancelled", gallery, false, mrCancel, false, "Page1"},
      {"gallery, save cancelled", gallery, false, mrYes, false, "Page1"},
      {"gallery, saved", gallery, false, mrYes, true, "Page1", true},
  };
  Integer round = 0;
  for (const TCase& c : cases) {
    if (HasFailure())
      break;  // the rounds after a failure meet only cancelled forms
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Report.LoadFromFile(pristine));
    Report.FileName.clear();
    Sum = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo1"));
    ASSERT_NE(Sum, nullptr);
    StoreRecentFiles({otherFile});
    const AnsiString saved = Folder() + "книга"_a + IntToStr(++round) + ".kt3";
    Design([&](TktxDesignerForm* form) {
      ChangeCharSpacing(form, "3");
      ASSERT_TRUE(form->Modified);
      ClickOn(form->Workspace(), Sum, 20, 10);
      if (c.opens)
        AnswerNextDialog(Answer(mrOk, otherFile));
      AnswerNextDialog(Answer(c.answer));
      if (c.answer == mrYes)
        AnswerNextDialog(Answer(c.saveConfirmed ? mrOk : mrCancel, saved));
      c.replace(form);
      EXPECT_EQ(PendingDialogAnswers(), 0);
      EXPECT_EQ(form->Modified, c.saveConfirmed ? c.newIsModified : true);
      EXPECT_EQ(form->ModalResult(), mrNone);
      ASSERT_NE(form->Page, nullptr);
      if (c.saveConfirmed) {
        EXPECT_EQ(Report.Pages(1)->Name(), AnsiString(c.newPage));
      } else {
        EXPECT_EQ(Report.Pages(1)->Name(), "Page1");
        ASSERT_EQ(Report.FindObject("Memo1"), Sum) << "the report was replaced";
        EXPECT_EQ(Sum->CharSpacing, 3);
        EXPECT_EQ(Report.FindObject("ReportTitle1"), nullptr);
      }
    });
    if (c.saveConfirmed) {
      TktxReport written(nullptr);
      ASSERT_TRUE(written.LoadFromFile(saved));
      auto* memo = dynamic_cast<TktxMemoView*>(written.FindObject("Memo1"));
      ASSERT_NE(memo, nullptr);
      EXPECT_EQ(memo->CharSpacing, 3);
    } else {
      EXPECT_FALSE(FileExists(saved));
    }
  }
}

// File > New, the changed report left unsaved: the new report starts its own
// history, and Ctrl+Z does not bring the report left behind back.
TEST_F(DesignerFileTest, UndoAfterANewReportKeepsTheNewReport) {
  Design([&](TktxDesignerForm* form) {
    ClickOn(form->Workspace(), Report.FindObject("Memo2"), 20, 5);
    UserKey(Qt::Key_Delete);
    ASSERT_EQ(Report.FindObject("Memo2"), nullptr);
    ASSERT_TRUE(form->Modified);
    AnswerNextDialog(Answer(mrNo));
    ChooseFromMenu(form, form->FileMI, form->NewReportCmd);
    EXPECT_EQ(PendingDialogAnswers(), 0) << "the unsaved change was not asked about";
    ASSERT_NE(Report.FindObject("ReportTitle1"), nullptr);
    EXPECT_FALSE(form->UndoCmd->Enabled());
    ClickOn(form->Workspace(), Report.FindObject("MasterData1"), 300, 10);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(Report.FindObject("ReportTitle1"), nullptr) << "the undo took the new report away";
    EXPECT_EQ(Report.FindObject("Memo1")->Parent(), Report.FindObject("PageFooter1"));
    EXPECT_FALSE(form->Modified);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A value typed into the inspector as the report's first change is saved by
// Ctrl+S and by the Save button, without Enter first.
TEST_F(DesignerFileTest, SaveTakesAValueTypedAsTheFirstChange) {
  struct TCase {
    const char* name;
    std::function<void(TktxDesignerForm*)> save;
  };
  const TCase cases[] = {
      {"Ctrl+S", [](TktxDesignerForm*) { UserKey(Qt::Key_S, Qt::ControlModifier); }},
      {"Save button", [](TktxDesignerForm* form) { UserClick(form->SaveB); }},
  };
  for (const TCase& c : cases) {
    if (HasFailure())
      break;
    SCOPED_TRACE(c.name);
    const AnsiString file = Folder() + c.name + ".kt3";
    Report.FileName = file;
    Sum->CharSpacing = 0;
    Design([&](TktxDesignerForm* form) {
      ASSERT_FALSE(form->Modified);
      EXPECT_FALSE(form->SaveB->Enabled());
      ClickValue(form->Inspector(), "CharSpacing");
      UserType("4");
      ASSERT_TRUE(form->Inspector()->Edit1->Focused());
      EXPECT_TRUE(form->SaveB->Enabled());
      c.save(form);
      EXPECT_FALSE(form->Modified);
      EXPECT_EQ(Sum->CharSpacing, 4);
      EXPECT_FALSE(form->SaveB->Enabled());
    });
    TktxReport saved(nullptr);
    ASSERT_TRUE(saved.LoadFromFile(file));
    auto* memo = dynamic_cast<TktxMemoView*>(saved.FindObject("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->CharSpacing, 4);
  }
}

// A template opened from a folder of the user's (a home folder, a removable
// disk) joins the recent files; one of another installation's folder does
// not, and the stored entries of that folder are kept for it.
TEST_F(DesignerFileTest, RecentFilesLeaveOutOnlyOtherProgramFolders) {
  const AnsiString home = Folder() + "Документы/книга.kt3"_a;
  const AnsiString otherProgram = Folder() + "orvek2/";
  const AnsiString installed = otherProgram + "reports/pr_orvek.kt3";
  const AnsiString storedOther = otherProgram + "reports/касса.kt3"_a;
  for (const AnsiString& file : {home, installed, storedOther}) {
    ASSERT_TRUE(ForceDirectories(ExtractFilePath(file)));
    Report.SaveToFile(file);
  }
  // Another installation: its folder holds the program file.
  ASSERT_TRUE(
      QFile(ToQPath(otherProgram + ExtractFileName(ModuleFileName()))).open(QIODevice::WriteOnly));
  const AnsiString usb = "/media/флешка/отчет.kt3"_a;  // not plugged in now
  StoreRecentFiles({storedOther, usb});
  Design([&](TktxDesignerForm* form) {
    EXPECT_EQ(RecentEntries(form), std::vector<AnsiString>{usb});
    ClickOn(form->Workspace(), Sum, 20, 10);
    for (const AnsiString& file : {home, installed}) {
      AnswerNextDialog(Answer(mrOk, file));
      UserKey(Qt::Key_O, Qt::ControlModifier);
      ASSERT_EQ(PendingDialogAnswers(), 0);
      EXPECT_EQ(Report.FileName, file);
    }
    EXPECT_EQ(RecentEntries(form), (std::vector<AnsiString>{home, usb}));
  });
  EXPECT_EQ(StoredRecentFiles(), (std::vector<AnsiString>{storedOther, usb, home}));
}

std::string FileBytes(const AnsiString& file) {
  QFile f(ToQPath(file));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << AnsiToUtf8(file);
  return f.readAll().toStdString();
}

// A book's template cut short between two elements, or with one "<" turned
// into a comma, opens in the designer with what could be read and an error
// naming the file as damaged. Ctrl+S then writes over the file only when the
// user answers Yes to the question that names it; No keeps the file whole.
TEST_F(DesignerFileTest, ADamagedTemplateIsNamedAndWrittenOverOnlyWhenTheUserSaysSo) {
  QFile source(ORVEK_SOURCE_DIR "/reports/pr_orvek24.kt3");
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const std::string whole = source.readAll().toStdString();
  std::string flipped = whole;
  flipped[whole.find("<Tktx", whole.size() / 2)] = ',';
  const struct {
    const char* name;
    std::string bytes;
    const char* damage;
  } cases[] = {
      {"обрезанный.kt3", whole.substr(0, whole.find('<', whole.size() * 22 / 100)),
       "он обрывается, не закончив шаблон"},
      {"запятая.kt3", flipped, "на месте элемента шаблона стоит текст"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AnsiString file = Folder() + Utf8ToAnsi(c.name);
    QFile damaged(ToQPath(file));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(c.bytes.data(), qint64(c.bytes.size()));
    damaged.close();
    // The designer selects a memo of the report shown: after the first
    // round that is the template read.
    for (TktxComponent* obj : Report.AllObjects())
      if (auto* memo = dynamic_cast<TktxMemoView*>(obj)) {
        Sum = memo;
        break;
      }
    Design([&](TktxDesignerForm* form) {
      AnswerNextDialog(Answer(mrOk, file));
      AnswerNextDialog(Answer(mrOk));
      UserKey(Qt::Key_O, Qt::ControlModifier);
      EXPECT_EQ(PendingDialogAnswers(), 0) << "no message after the open dialog";
      const AnsiString told = LastShownDialog().Text;
      EXPECT_NE(told.find("Файл \""_a + file + "\" повреждён: "_a + Utf8ToAnsi(c.damage)),
                AnsiString::npos)
          << AnsiToUtf8(told);
      ASSERT_EQ(Report.FileName, file);
      ASSERT_NE(Report.FindObject("Page1"), nullptr) << "nothing of the template was read";

      UserClick(form->NewPageB);
      ASSERT_TRUE(form->Modified);
      AnswerNextDialog(Answer(mrNo));
      UserKey(Qt::Key_S, Qt::ControlModifier);
      EXPECT_EQ(PendingDialogAnswers(), 0) << "Ctrl+S asked nothing";
      EXPECT_NE(LastShownDialog().Text.find("Файл \""_a + file + "\" был прочитан повреждённым"_a),
                AnsiString::npos)
          << AnsiToUtf8(LastShownDialog().Text);
      EXPECT_EQ(LastShownDialog().Buttons, (std::vector<AnsiString>{"Да"_a, "Нет"_a}));
      EXPECT_TRUE(FileBytes(file) == c.bytes) << "the damaged file was written over";
      EXPECT_TRUE(form->Modified);

      AnswerNextDialog(Answer(mrYes));
      UserKey(Qt::Key_S, Qt::ControlModifier);
      EXPECT_EQ(PendingDialogAnswers(), 0);
      EXPECT_FALSE(form->Modified);
    });
    TktxReport written(nullptr);
    written.EngineOptions()->NewSilentMode = simSilent;
    ASSERT_TRUE(written.LoadFromFile(file));
    EXPECT_EQ(AnsiToUtf8(written.Errors->Text()), "") << "the file holds the report whole";
    EXPECT_EQ(written.PagesCount(), Report.PagesCount());
  }
}

// The help topics the program hands to the desktop's opener (a stand-in on
// PATH) while it lives.
class TOpenedTopics {
 public:
  TOpenedTopics() { FOpener.PutOnPath("xdg-open"); }

  // F1 pressed, and the topic it opens waited for.
  void PressF1() {
    UserKey(Qt::Key_F1);
    EXPECT_TRUE(FOpener.WaitForStarts(++FPressed));
  }
  // The topics in the order they were opened.
  std::vector<QString> Topics() const {
    std::vector<QString> topics;
    for (const StandInProgram::TStart& start : FOpener.Starts())
      topics.push_back(QUrl(QString::fromStdString(start.Arguments)).fragment());
    return topics;
  }

 private:
  StandInProgram FOpener;
  std::size_t FPressed = 0;
};

// The help file of the test run, in the program's folder while it lives.
class TTestHelpFile {
 public:
  TTestHelpFile() : FSaved(GetResources()->HelpFile) {
    GetResources()->HelpFile =
        "designer-help-" + IntToStr(Integer(QCoreApplication::applicationPid())) + ".raz";
    FPath = ProgramFolder() + GetResources()->HelpFile;
    QFile(ToQPath(FPath)).open(QIODevice::WriteOnly);
  }
  ~TTestHelpFile() {
    QFile::remove(ToQPath(FPath));
    GetResources()->HelpFile = FSaved;
  }

 private:
  AnsiString FSaved, FPath;
};

// F1 opens the topic of what is being designed: the designer's on a report
// page, the script's on the code page, the data access components' with
// one of them selected, the dialog forms' on a dialog page.
TEST_F(DesignerFileTest, F1OpensTheTopicOfWhatIsDesigned) {
  TTestHelpFile help;
  TOpenedTopics opened;
  Clients->SetBounds(40, 40, 32, 32);
  Design([&](TktxDesignerForm* form) {
    ClickOn(form->Workspace(), Sum, 20, 10);
    opened.PressF1();
    UserKey(Qt::Key_E, Qt::ControlModifier);
    opened.PressF1();

    ClickTab(form, 1);
    ASSERT_EQ(form->Page, Report.Pages(0));
    UserClick(form->Workspace(), 50, 50);
    ASSERT_EQ(form->FirstSelected(), Clients);
    opened.PressF1();

    ChooseFromMenu(form, form->FileMI, form->NewDialogCmd);
    ASSERT_NE(dynamic_cast<TktxDialogPage*>(form->Page), nullptr);
    opened.PressF1();
  });
  EXPECT_EQ(opened.Topics(),
            (std::vector<QString>{"Designer.htm", "Script.htm", "Data_access_components.htm",
                                  "Dialogue_forms.htm"}));
}

}  // namespace
