// The designer's own dialogs opened from its menu bar in the designer shown
// modally, and used with the mouse and the keys: each cancelled first, then
// confirmed, then opened once more to show what was kept.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Graphics.h"
#include "report/designer/ktxAbout.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditExpr.h"
#include "report/designer/ktxEditMemo.h"
#include "report/designer/ktxEditOptions.h"
#include "report/designer/ktxEditPicture.h"
#include "report/designer/ktxEditReport.h"
#include "report/designer/ktxEditReportData.h"
#include "report/designer/ktxEditVar.h"
#include "report/designer/ktxInsp.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxRes.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"
#include "tests/support/StandInProgram.h"

namespace {

class SettingsDialogsTest : public ModalDesignerFixture {
 protected:
  // Replaces the text of the edit box as the user does: a click into it,
  // its text selected with the keys, the new text typed over it.
  static void TypeInto(TWinControl* edit, const QString& text) {
    UserClick(edit);
    UserKey(Qt::Key_Home);
    UserKey(Qt::Key_End, Qt::ShiftModifier);
    UserTypeText(text);
  }
  // A click on the check box of the list's entry.
  static void ClickCheck(TCheckListBox* list, Integer index) {
    const TRect item = list->ItemRect(index);
    UserClick(list, item.Left + 6, item.Top + item.Height() / 2);
  }
};

TEST_F(SettingsDialogsTest, OptionsCancelledKeepConfirmedApplyAndShowAgain) {
  enum class TRound { Cancel, Confirm, Reopen };
  Design([&](TktxDesignerForm* form) {
    const Integer gap = form->Workspace()->BandsGap;
    for (const TRound round : {TRound::Cancel, TRound::Confirm, TRound::Reopen}) {
      if (HasFailure())
        break;
      SCOPED_TRACE(int(round));
      Integer shown = 0;
      ModalWatcher<TktxOptionsEditor> watcher([&](TktxOptionsEditor* dialog) {
        ++shown;
        if (round == TRound::Reopen) {
          EXPECT_FALSE(dialog->ShowGridCB->Checked());
          EXPECT_EQ(dialog->GapE->Text(), "6");
          EXPECT_EQ(dialog->CME->Text(), "7,5");
          UserKey(Qt::Key_Escape);
          return;
        }
        EXPECT_TRUE(dialog->ShowGridCB->Checked());
        UserClick(dialog->ShowGridCB);
        EXPECT_FALSE(dialog->ShowGridCB->Checked());
        TypeInto(dialog->GapE, QStringLiteral("6"));
        TypeInto(dialog->CME, QStringLiteral("7,5"));
        UserClick(round == TRound::Confirm ? dialog->OKB : dialog->CancelB);
      });
      ChooseFromMenu(form, form->ViewMI, form->OptionsCmd);
      Application->ProcessMessages();
      EXPECT_EQ(shown, 1);
      EXPECT_EQ(form->ShowGrid, round == TRound::Cancel);
      EXPECT_EQ(form->Workspace()->BandsGap, round == TRound::Cancel ? gap : 6);
      if (round != TRound::Cancel) {
        EXPECT_DOUBLE_EQ(form->GridSize[0], 7.5);
      }
      EXPECT_EQ(form->ModalResult(), mrNone);
    }
  });
}

TEST_F(SettingsDialogsTest, ReportSettingsCancelledKeepConfirmedApplyAndShowAgain) {
  enum class TRound { Cancel, Confirm, Reopen };
  const AnsiString name = Report.ReportOptions()->Name;
  Design([&](TktxDesignerForm* form) {
    for (const TRound round : {TRound::Cancel, TRound::Confirm, TRound::Reopen}) {
      if (HasFailure())
        break;
      SCOPED_TRACE(int(round));
      Integer shown = 0;
      ModalWatcher<TktxReportEditorForm> watcher([&](TktxReportEditorForm* dialog) {
        ++shown;
        if (round == TRound::Reopen) {
          EXPECT_EQ(dialog->CopiesE->Text(), "2");
          EXPECT_EQ(dialog->NameE->Text(), "Книга доходов"_a);
          EXPECT_EQ(dialog->AuthorE->Text(), "Иванов И.И."_a);
          UserClick(dialog->CancelB);
          return;
        }
        TypeInto(dialog->CopiesE, QStringLiteral("2"));
        // The description tab, reached with the keys.
        UserKey(Qt::Key_Tab, Qt::ControlModifier);
        UserKey(Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(dialog->PageControl->ActivePage(), dialog->DescriptionTS);
        TypeInto(dialog->NameE, QStringLiteral("Книга доходов"));
        TypeInto(dialog->AuthorE, QStringLiteral("Иванов И.И."));
        if (round == TRound::Confirm)
          UserKey(Qt::Key_Return);
        else
          UserKey(Qt::Key_Escape);
      });
      ChooseFromMenu(form, form->ReportMI, form->ReportOptionsCmd);
      Application->ProcessMessages();
      EXPECT_EQ(shown, 1);
      const bool applied = round != TRound::Cancel;
      EXPECT_EQ(form->Modified, applied);
      EXPECT_EQ(Report.PrintOptions()->Copies, applied ? 2 : 1);
      EXPECT_EQ(Report.ReportOptions()->Name, applied ? "Книга доходов"_a : name);
      EXPECT_EQ(Report.ReportOptions()->Author, applied ? "Иванов И.И."_a : ""_a);
      EXPECT_EQ(form->ModalResult(), mrNone);
    }
  });
}

TEST_F(SettingsDialogsTest, ReportDataCancelledKeepsConfirmedAppliesAndShowsAgain) {
  Report.DataSets->Clear();
  enum class TRound { Cancel, Confirm, Reopen };
  Design([&](TktxDesignerForm* form) {
    for (const TRound round : {TRound::Cancel, TRound::Confirm, TRound::Reopen}) {
      if (HasFailure())
        break;
      SCOPED_TRACE(int(round));
      Integer shown = 0;
      ModalWatcher<TktxReportDataForm> watcher([&](TktxReportDataForm* dialog) {
        ++shown;
        TStrings* items = dialog->DatasetsLB->Items();
        const Integer clients = items->IndexOf("Клиенты"_a);
        ASSERT_GE(clients, 0);
        EXPECT_EQ(dialog->DatasetsLB->Checked(clients), round == TRound::Reopen);
        ClickCheck(dialog->DatasetsLB, clients);
        EXPECT_EQ(dialog->DatasetsLB->Checked(clients), round != TRound::Reopen);
        UserClick(round == TRound::Confirm ? dialog->OKB : dialog->CancelB);
      });
      ChooseFromMenu(form, form->ReportMI, form->ReportDataCmd);
      Application->ProcessMessages();
      EXPECT_EQ(shown, 1);
      EXPECT_EQ(Report.DataSets->Find(Clients) != nullptr, round != TRound::Cancel);
      EXPECT_EQ(form->Modified, round != TRound::Cancel);
      EXPECT_EQ(form->ModalResult(), mrNone);
    }
  });
}

TEST_F(SettingsDialogsTest, TheAboutBoxClosesWithEscAndWithItsButton) {
  Design([&](TktxDesignerForm* form) {
    for (const bool escape : {true, false}) {
      Integer shown = 0;
      ModalWatcher<TktxAboutForm> watcher([&](TktxAboutForm* dialog) {
        ++shown;
        EXPECT_EQ(dialog->Caption(), "О Ketrel"_a);
        if (escape)
          UserKey(Qt::Key_Escape);
        else
          UserClick(dialog->OKB);
      });
      ChooseFromMenu(form, form->HelpMI, form->AboutCmd);
      Application->ProcessMessages();
      EXPECT_EQ(shown, 1);
      EXPECT_EQ(form->ModalResult(), mrNone);
    }
  });
}

// The report settings' printer row and description picture chosen with the
// mouse: the default printer's row names the printer "По умолчанию"; the
// picture loaded in the picture editor is the report's after OK.
TEST_F(SettingsDialogsTest, ThePrinterRowAndTheDescriptionPictureAreChosen) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("обложка.png"));
  QImage image(24, 16, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(file, "PNG"));
  Report.PrintOptions()->Printer = "Другой";
  Design([&](TktxDesignerForm* form) {
    Integer pictures = 0;
    ModalWatcher<TktxPictureEditorForm> pictureEditor([&](TktxPictureEditorForm* editor) {
      ++pictures;
      TDialogAnswer chosen;
      chosen.Text = Utf8ToAnsi(file.toStdString());
      AnswerNextDialog(chosen);
      UserClick(editor->LoadB);
      UserClick(editor->OkB);
    });
    ModalWatcher<TktxReportEditorForm> watcher([&](TktxReportEditorForm* dialog) {
      ASSERT_GT(dialog->PrintersLB->Items()->Count(), 0);
      EXPECT_EQ(dialog->PrintersLB->Items()->Strings(0), "По умолчанию"_a);
      ClickEntry(dialog->PrintersLB, 0);
      UserKey(Qt::Key_Tab, Qt::ControlModifier);
      UserKey(Qt::Key_Tab, Qt::ControlModifier);
      ASSERT_EQ(dialog->PageControl->ActivePage(), dialog->DescriptionTS);
      UserClick(dialog->PictureB);
      EXPECT_EQ(pictures, 1);
      EXPECT_EQ(dialog->PictureImg->Picture()->Width(), 24);
      UserClick(dialog->OKB);
    });
    ChooseFromMenu(form, form->ReportMI, form->ReportOptionsCmd);
    Application->ProcessMessages();
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(Report.PrintOptions()->Printer, "По умолчанию"_a);
    EXPECT_EQ(Report.ReportOptions()->Picture()->Width(), 24);
    EXPECT_TRUE(form->Modified);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
  ClearDialogAnswers();
}

// The messages of the exceptions the application is handed while it lives.
class TSettingsToldErrors {
 public:
  TSettingsToldErrors() : FSaved(Application->OnException) {
    Application->OnException = [this](TObject*, Exception* e) { Told.push_back(e->Message()); };
  }
  ~TSettingsToldErrors() { Application->OnException = FSaved; }
  TSettingsToldErrors(const TSettingsToldErrors&) = delete;
  TSettingsToldErrors& operator=(const TSettingsToldErrors&) = delete;
  std::vector<AnsiString> Told;

 private:
  TExceptionEvent FSaved;
};

// Numbers that are no numbers, confirmed with OK: the user is told, the
// designer goes on, and opening the dialog again works.
TEST_F(SettingsDialogsTest, WrongNumbersConfirmedAreToldAndTheDesignerGoesOn) {
  TSettingsToldErrors errors;
  Design([&](TktxDesignerForm* form) {
    // Each step's watcher ends with its step: the dialogs opened again at
    // the end are new forms, which it would act on as well.
    {
      const Integer gap = form->Workspace()->BandsGap;
      ModalWatcher<TktxOptionsEditor> options([&](TktxOptionsEditor* dialog) {
        TypeInto(dialog->GapE, QStringLiteral("пять"));
        UserClick(dialog->OKB);
      });
      ChooseFromMenu(form, form->ViewMI, form->OptionsCmd);
      Application->ProcessMessages();
      EXPECT_EQ(options.Count(), 1);
      EXPECT_EQ(errors.Told.size(), 1u) << "the wrong gap was not told";
      EXPECT_EQ(form->Workspace()->BandsGap, gap);
    }

    // The report settings refuse to close on wrong copies and stay open.
    {
      QTimer wait;
      Integer ticks = 0;
      ModalWatcher<TktxReportEditorForm> settings([&](TktxReportEditorForm* dialog) {
        TypeInto(dialog->CopiesE, QStringLiteral("два"));
        TDialogAnswer ok;
        ok.Result = mrOk;
        AnswerNextDialog(ok);
        UserClick(dialog->OKB);
        // The modal loop asks the dialog whether it may close once the click
        // is done; when the refusal has been told, the user presses Esc.
        QObject::connect(&wait, &QTimer::timeout, [dialog, &wait, &ticks] {
          const bool told = PendingDialogAnswers() == 0 && dialog->ModalResult() == mrNone;
          if (!told && ++ticks < 400)
            return;
          wait.stop();
          EXPECT_TRUE(told) << "the wrong number of copies was not told, or the dialog closed";
          EXPECT_TRUE(dialog->Visible());
          UserKey(Qt::Key_Escape);
        });
        wait.start(5);
      });
      ChooseFromMenu(form, form->ReportMI, form->ReportOptionsCmd);
      Application->ProcessMessages();
      EXPECT_EQ(settings.Count(), 1);
      EXPECT_EQ(Report.PrintOptions()->Copies, 1);
    }

    // Both open again.
    ModalWatcher<TForm> again([](TForm*) { UserKey(Qt::Key_Escape); },
                              [form](TForm* dialog) {
                                return dialog != form && !dynamic_cast<TktxVarEditorForm*>(dialog);
                              });
    ChooseFromMenu(form, form->ViewMI, form->OptionsCmd);
    ChooseFromMenu(form, form->ReportMI, form->ReportOptionsCmd);
    Application->ProcessMessages();
    EXPECT_EQ(again.Count(), 2);
    EXPECT_EQ(errors.Told.size(), 1u) << "a dialog opened again was acted on by an earlier step";
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A report made to inherit from a template file that cannot be read: the
// user is told, the report keeps its objects and the designer goes on.
TEST_F(SettingsDialogsTest, InheritingFromABrokenTemplateIsToldAndTheReportStays) {
  QTemporaryDir templates;
  {
    QFile broken(templates.filePath(QStringLiteral("битый.kt3")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<?xml version=\"1.0\"?><Ketrel>not a report");
  }
  TSettingsToldErrors errors;
  Design([&](TktxDesignerForm* form) {
    ModalWatcher<TktxReportEditorForm> watcher([&](TktxReportEditorForm* dialog) {
      UserKey(Qt::Key_Tab, Qt::ControlModifier);
      ASSERT_EQ(dialog->PageControl->ActivePage(), dialog->InheritTS);
      TypeInto(dialog->PathE, templates.path());
      UserKey(Qt::Key_Return);
      ASSERT_EQ(dialog->InheritLV->Items()->Count(), 1) << "the template folder was not listed";
      UserClick(dialog->InheritRB);
      const TRect r = dialog->InheritLV->Items()->Item(0)->DisplayRect();
      UserClick(dialog->InheritLV, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
      ASSERT_NE(dialog->InheritLV->Selected(), nullptr);
      TDialogAnswer ok;
      ok.Result = mrOk;
      AnswerNextDialog(ok);
      UserClick(dialog->OKB);
    });
    ChooseFromMenu(form, form->ReportMI, form->ReportOptionsCmd);
    Application->ProcessMessages();
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(PendingDialogAnswers(), 0) << "the broken template was not told";
    EXPECT_TRUE(errors.Told.empty());
    EXPECT_NE(Report.FindObject("Memo1"), nullptr);
    EXPECT_NE(Report.FindObject("Memo2"), nullptr);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The help topics opened while it lives, through the desktop's opener (a
// stand-in on PATH), and a help file in the program's folder for them.
class THelpTopicsSeen {
 public:
  THelpTopicsSeen() : FSaved(GetResources()->HelpFile) {
    FOpener.PutOnPath("xdg-open");
    GetResources()->HelpFile =
        "dialog-help-" + IntToStr(Integer(QCoreApplication::applicationPid())) + ".raz";
    FPath = ProgramFolder() + GetResources()->HelpFile;
    QFile(ToQPath(FPath)).open(QIODevice::WriteOnly);
  }
  ~THelpTopicsSeen() {
    QFile::remove(ToQPath(FPath));
    GetResources()->HelpFile = FSaved;
  }
  THelpTopicsSeen(const THelpTopicsSeen&) = delete;
  THelpTopicsSeen& operator=(const THelpTopicsSeen&) = delete;

  // The topics in the order they were opened, once count have been.
  testing::AssertionResult WaitForTopics(size_t count) const {
    return FOpener.WaitForStarts(count);
  }
  std::vector<QString> Topics() const {
    std::vector<QString> topics;
    for (const StandInProgram::TStart& start : FOpener.Starts())
      topics.push_back(QUrl(QString::fromStdString(start.Arguments)).fragment());
    return topics;
  }

 private:
  StandInProgram FOpener;
  AnsiString FSaved, FPath;
};

// F1 in each of the designer's own dialogs opens a help topic and leaves
// the dialog open; Esc then closes it.
TEST_F(SettingsDialogsTest, F1InTheDialogsOpensTheirHelp) {
  THelpTopicsSeen help;
  Report.Variables.Add()->SetName(" Итоги"_a);
  auto* band = static_cast<TktxBand*>(Sum->Parent());
  auto* group = new TktxGroupHeader(&Report);
  group->SetParent(band->Parent());
  group->SetName("GroupHeader1");
  group->SetBounds(0, 60, 718, 30);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    // The string list is opened from the variables editor, closed after it.
    ModalWatcher<TktxVarEditorForm> variables([](TktxVarEditorForm* f) {
      UserClick(f->EditListB);
      UserClick(f->CancelB);
    });
    struct TDialogCase {
      const char* name;
      std::function<void()> open;
      QString topic;  // none: the help file at its start
    };
    const TDialogCase cases[] = {
        {"options", [&] { ChooseFromMenu(form, form->ViewMI, form->OptionsCmd); },
         "Designer_options.htm"},
        {"report settings", [&] { ChooseFromMenu(form, form->ReportMI, form->ReportOptionsCmd); },
         "Report_options.htm"},
        {"report data", [&] { ChooseFromMenu(form, form->ReportMI, form->ReportDataCmd); }, ""},
        {"page", [&] { UserClick(form->PageSettingsB); }, "Page_options.htm"},
        {"data band", [&] { UserDoubleClick(surface, 650, Integer(band->AbsTop()) + 30); }, ""},
        {"group", [&] { UserDoubleClick(surface, 650, Integer(group->AbsTop()) + 10); },
         "Report_with_groups.htm"},
        {"string list", [&] { ChooseFromMenu(form, form->ReportMI, form->VariablesCmd); }, ""},
    };
    for (const TDialogCase& c : cases) {
      SCOPED_TRACE(c.name);
      const size_t before = help.Topics().size();
      bool stayed = false;
      ModalWatcher<TForm> watcher(
          [&](TForm* dialog) {
            UserKey(Qt::Key_F1);
            stayed = dialog->Visible() && dialog->ModalResult() == mrNone;
            UserKey(Qt::Key_Escape);
          },
          [form](TForm* dialog) {
            return dialog != form && !dynamic_cast<TktxVarEditorForm*>(dialog);
          });
      c.open();
      Application->ProcessMessages();
      EXPECT_EQ(watcher.Count(), 1);
      EXPECT_TRUE(stayed) << "F1 closed the dialog";
      ASSERT_TRUE(help.WaitForTopics(before + 1)) << "F1 opened no help";
      ASSERT_EQ(help.Topics().size(), before + 1);
      EXPECT_EQ(help.Topics().back(), c.topic);
    }
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The expression editor opens where the user last left it, its size kept,
// and F1 in it opens its help.
TEST_F(SettingsDialogsTest, TheExpressionEditorKeepsItsPlacementAndOpensItsHelp) {
  THelpTopicsSeen help;
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    const Integer x = Integer(Sum->AbsLeft()) + 20, y = Integer(Sum->AbsTop()) + 10;
    const QRect placed(120, 90, 700, 480);
    QRect seen;
    ModalWatcher<TktxMemoEditorForm> editor([&](TktxMemoEditorForm* f) {
      for (const bool first : {true, false}) {
        ModalWatcher<TktxExprEditorForm> expr([&](TktxExprEditorForm* e) {
          if (first) {
            // The window system moves and sizes it as the user asks.
            SystemWindowOf(e->Handle())->setGeometry(placed);
            Application->ProcessMessages();
            UserKey(Qt::Key_F1);
          } else {
            seen = SystemWindowOf(e->Handle())->geometry();
          }
          UserClick(e->CancelB);
        });
        UserClick(f->ExprB);
        EXPECT_EQ(expr.Count(), 1);
      }
      UserClick(f->CancelB);
    });
    UserClick(surface, x, y);
    UserDoubleClickPress(surface, x, y);
    EXPECT_EQ(editor.Count(), 1);
    UserMouse(surface, QEvent::MouseButtonRelease, x, y);
    EXPECT_EQ(seen, placed) << "the second opening did not keep the placement";
    EXPECT_TRUE(help.WaitForTopics(1)) << "F1 opened no help";
    EXPECT_EQ(help.Topics().size(), 1u);
  });
}

// A report that enables only some datasets offers only those in its data
// dialog, also while the process-wide list is in use: "Склад" of the same
// report, not enabled, is not listed.
TEST_F(SettingsDialogsTest, ReportDataOffersOnlyTheEnabledDatasets) {
  auto* store = new TktxUserDataSet(&Report);
  store->SetParent(Report.Pages(0));
  store->SetName("Store");
  store->SetUserName("Склад"_a);
  Report.DesignerDataSets->Add(Clients);
  ASSERT_TRUE(Report.EngineOptions()->UseProcessDataSetList);
  Design([&](TktxDesignerForm* form) {
    std::vector<AnsiString> listed;
    ModalWatcher<TktxReportDataForm> watcher([&](TktxReportDataForm* dialog) {
      TStrings* items = dialog->DatasetsLB->Items();
      for (Integer i = 0; i < items->Count(); ++i)
        listed.push_back(items->Strings(i));
      UserClick(dialog->CancelB);
    });
    ChooseFromMenu(form, form->ReportMI, form->ReportDataCmd);
    Application->ProcessMessages();
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(listed, std::vector<AnsiString>{"Клиенты"_a});
  });
}

// Whether a row under the label's text runs dark along nearly its whole
// width, as an underline does (the letters leave gaps).
bool DrawnUnderlined(const QImage& shown, TLabel* label) {
  for (Integer y = label->Top(); y < label->Top() + label->Height(); ++y) {
    Integer run = 0, longest = 0;
    for (Integer x = label->Left(); x < label->Left() + label->Width(); ++x) {
      run = qGray(shown.pixel(x, y)) < 160 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    if (longest >= label->Width() * 8 / 10)
      return true;
  }
  return false;
}

// The about box's links are shown underlined.
TEST_F(SettingsDialogsTest, TheAboutBoxsLinksAreShownUnderlined) {
  Design([&](TktxDesignerForm* form) {
    std::vector<bool> underlined;
    ModalWatcher<TktxAboutForm> watcher([&](TktxAboutForm* dialog) {
      const QImage shown = dialog->Handle()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      for (TLabel* link : {dialog->Label5, dialog->Label7, dialog->Label9})
        underlined.push_back(DrawnUnderlined(shown, link));
      UserKey(Qt::Key_Escape);
    });
    ChooseFromMenu(form, form->HelpMI, form->AboutCmd);
    Application->ProcessMessages();
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(underlined, std::vector<bool>(3, true));
  });
}

// The about box's links are opened by the desktop's opener: the address as
// it stands, a mail address after "mailto:"; the box stays open until Esc.
TEST_F(SettingsDialogsTest, TheAboutBoxsLinksOpenTheAddressAndTheMail) {
  StandInProgram opener;
  opener.PutOnPath("xdg-open");
  Design([&](TktxDesignerForm* form) {
    AnsiString site, mail;
    bool stayed = false;
    ModalWatcher<TktxAboutForm> watcher([&](TktxAboutForm* dialog) {
      site = dialog->Label5->Caption();
      mail = dialog->Label7->Caption();
      UserClick(dialog->Label5);
      UserClick(dialog->Label7);
      stayed = dialog->Visible() && dialog->ModalResult() == mrNone;
      UserKey(Qt::Key_Escape);
    });
    ChooseFromMenu(form, form->HelpMI, form->AboutCmd);
    Application->ProcessMessages();
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_TRUE(stayed);
    ASSERT_TRUE(opener.WaitForStarts(2));
    const std::vector<StandInProgram::TStart> starts = opener.Starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].Arguments, std::string(site.c_str()));
    EXPECT_EQ(starts[1].Arguments, "mailto:" + std::string(mail.c_str()));
  });
}

// The colour shown in the box at the middle of the paint box, as its group
// shows it on the screen.
TColor ColourBoxShows(TPaintBox* box) {
  auto* group = static_cast<TWinControl*>(box->Parent());
  const QImage shown = group->Handle()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  return QColorToColor(
      QColor(shown.pixel(box->Left() + box->Width() / 2, box->Top() + box->Height() / 2)));
}

// The workspace colour's button opens the colour dialog with the button
// face among its own colours; the colour chosen there fills the box beside
// the button, and stays when the colour dialog is opened again and
// cancelled; OK makes it the workspace colour.
TEST_F(SettingsDialogsTest, TheWorkspaceColourIsChosenInTheColourDialog) {
  QColorDialog::setCustomColor(0, Qt::black);
  Design([&](TktxDesignerForm* form) {
    std::vector<TColor> boxShowed;
    ModalWatcher<TktxOptionsEditor> watcher([&](TktxOptionsEditor* dialog) {
      TDialogAnswer green;
      green.Color = clGreen;
      AnswerNextDialog(green);
      UserClick(dialog->WorkspaceB);
      Application->ProcessMessages();
      boxShowed.push_back(ColourBoxShows(dialog->WorkspacePB));
      TDialogAnswer cancel;
      cancel.Result = mrCancel;
      AnswerNextDialog(cancel);
      UserClick(dialog->WorkspaceB);
      Application->ProcessMessages();
      boxShowed.push_back(ColourBoxShows(dialog->WorkspacePB));
      UserClick(dialog->OKB);
    });
    ChooseFromMenu(form, form->ViewMI, form->OptionsCmd);
    Application->ProcessMessages();
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(PendingDialogAnswers(), 0);
    EXPECT_EQ(boxShowed, (std::vector<TColor>{clGreen, clGreen}));
    EXPECT_EQ(form->WorkspaceColor, clGreen);
  });
  EXPECT_EQ(QColorToColor(QColorDialog::customColor(0)), ColorToRGB(clBtnFace));
}

// "Восстановить настройки" takes the designer back to its built-in settings
// (the zoom of 200% back to 100%) and closes the dialog as OK does: what the
// dialog shows (the grid switched off there) is applied on top of them.
TEST_F(SettingsDialogsTest, RestoringTheDefaultsKeepsWhatTheDialogShows) {
  Design([&](TktxDesignerForm* form) {
    form->SetScale(2);
    Application->ProcessMessages();
    ModalWatcher<TktxOptionsEditor> watcher([&](TktxOptionsEditor* dialog) {
      ASSERT_TRUE(dialog->ShowGridCB->Checked());
      UserClick(dialog->ShowGridCB);
      UserClick(dialog->RestoreDefaultsB);
    });
    ChooseFromMenu(form, form->ViewMI, form->OptionsCmd);
    Application->ProcessMessages();
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(form->Scale(), 1);
    EXPECT_FALSE(form->ShowGrid);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// On the inheritance tab Enter in the templates folder box does not close
// the dialog: a folder that does not exist is ignored (the list and the
// designer's folder stay), an existing one is listed; back on the first tab
// Enter confirms the dialog.
TEST_F(SettingsDialogsTest, EnterInTheTemplatesFolderListsItAndDoesNotClose) {
  QTemporaryDir templates;
  QFile(templates.filePath(QStringLiteral("Счёт.kt3"))).open(QIODevice::WriteOnly);
  Design([&](TktxDesignerForm* form) {
    const AnsiString folderBefore = form->TemplateDir;
    bool openAfterMissing = false, openAfterExisting = false;
    AnsiString folderAfterMissing;
    Integer listed = -1;
    ModalWatcher<TktxReportEditorForm> watcher([&](TktxReportEditorForm* dialog) {
      UserKey(Qt::Key_Tab, Qt::ControlModifier);
      ASSERT_EQ(dialog->PageControl->ActivePage(), dialog->InheritTS);
      TypeInto(dialog->PathE, templates.path() + QStringLiteral("/нет"));
      UserKey(Qt::Key_Return);
      openAfterMissing = dialog->Visible() && dialog->ModalResult() == mrNone;
      folderAfterMissing = form->TemplateDir;
      TypeInto(dialog->PathE, templates.path());
      UserKey(Qt::Key_Return);
      openAfterExisting = dialog->Visible() && dialog->ModalResult() == mrNone;
      listed = dialog->InheritLV->Items()->Count();
      UserKey(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
      ASSERT_EQ(dialog->PageControl->ActivePage(), dialog->GeneralTS);
      UserKey(Qt::Key_Return);
    });
    ChooseFromMenu(form, form->ReportMI, form->ReportOptionsCmd);
    Application->ProcessMessages();
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_TRUE(openAfterMissing);
    EXPECT_EQ(folderAfterMissing, folderBefore);
    EXPECT_TRUE(openAfterExisting);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(form->ModalResult(), mrNone);
    EXPECT_TRUE(form->Modified) << "Enter on the first tab did not confirm";
  });
}

}  // namespace
