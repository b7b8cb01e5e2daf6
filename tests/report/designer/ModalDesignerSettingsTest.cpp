// What the user sets in the designer shown modally comes back when it is
// shown again: the zoom typed into the zoom box, the units picked with a
// double click on the status bar, toolbars shown and hidden from the View
// menu, the grid switched off with its button.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Docking.h"
#include "platform/ui/Hints.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxScrollBox.h"
#include "report/designer/ktxWatchForm.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XInput.h"
#include "tests/support/XWindows.h"

namespace {

class DesignerSettingsTest : public ModalDesignerFixture {};

// View, Toolbars (Return opens its submenu), then the toolbar's entry.
void ToggleToolbar(TktxDesignerForm* form, TAction* toolbar) {
  ChooseFromMenu(form, form->ViewMI, form->ToolbarsCmd);
  for (Integer i = 0; i < 10 && TrackedMenuItem() && TrackedMenuItem()->Action() != toolbar; ++i)
    UserKey(Qt::Key_Down);
  ASSERT_NE(TrackedMenuItem(), nullptr);
  ASSERT_EQ(TrackedMenuItem()->Action(), toolbar);
  UserKey(Qt::Key_Return);
}

// The pointer moved down the open menu window, a hand's steps at a time,
// until the menu highlights the action's entry; false when it never does.
bool PointAtEntry(TWinControl* menu, TAction* action) {
  const TPoint top = menu->ClientToScreen(Point(menu->Width() / 2, 0));
  for (Integer y = 2; y < menu->Height(); y += 3) {
    XPointerMove(QPoint(top.X, top.Y + y));
    if (TrackedMenuItem() && TrackedMenuItem()->Action() == action)
      return true;
  }
  return false;
}

// The same with the mouse: a click on View; the pointer on Toolbars opens
// its submenu; the highlight follows the pointer down the submenu, and a
// click on an entry there shows its toolbar and closes the menu.
TEST_F(DesignerSettingsTest, TheToolbarsSubmenuFollowsTheMouse) {
  ASSERT_TRUE(XInputActive());
  Design([](TktxDesignerForm* form) {
    ASSERT_FALSE(form->AlignTB->Visible());
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(Screen->MenuFont());
    Integer x = 0;
    TMenuItem* bar = form->Menu()->Items();
    for (Integer i = 0; i < bar->Count() && bar->Items(i) != form->ViewMI; ++i)
      if (bar->Items(i)->Visible())
        x += measure.Canvas()->TextWidth(StripHotkey(bar->Items(i)->Caption())) + 12;
    UserClickMenuBar(form, x + 10);
    ASSERT_EQ(OpenMenuWindowCount(), 1);
    ASSERT_TRUE(PointAtEntry(OpenMenuWindow(0), form->ToolbarsCmd));
    ASSERT_EQ(OpenMenuWindowCount(), 2) << "the submenu did not open";
    ASSERT_TRUE(PointAtEntry(OpenMenuWindow(1), form->AlignTBCmd))
        << "the highlight did not follow the pointer down the submenu";
    XButtonClick(1, XPress::Single);
    Application->ProcessMessages();
    EXPECT_FALSE(MenuTracking());
    EXPECT_TRUE(form->AlignTB->Visible());
  });
}

TEST_F(DesignerSettingsTest, WhatTheUserSetComesBackInTheNextOpening) {
  Design([](TktxDesignerForm* form) {
    TComboBox* zoom = form->ScaleCB();
    UserClick(zoom, zoom->Width() / 2, zoom->Height() / 2);
    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType("150");
    UserKey(Qt::Key_Return);
    EXPECT_NEAR(form->Scale(), 1.5, 1e-9) << "the typed zoom was not taken";

    TStatusBar* bar = form->StatusBar();
    UserDoubleClickPress(bar, 10, 5);
    UserMouse(bar, QEvent::MouseButtonRelease, 10, 5);
    EXPECT_EQ(form->Units, duInches);

    ASSERT_TRUE(form->BoldB->Parent()->Visible());
    ToggleToolbar(form, form->TextTBCmd);
    EXPECT_FALSE(form->BoldB->Parent()->Visible());
    ToggleToolbar(form, form->AlignTBCmd);
    EXPECT_TRUE(form->AlignTB->Visible());

    ASSERT_TRUE(form->ShowGrid);
    UserClick(form->ShowGridB);
    EXPECT_FALSE(form->ShowGrid);
  });
  Design([](TktxDesignerForm* form) {
    EXPECT_NEAR(form->Scale(), 1.5, 1e-9);
    EXPECT_EQ(form->ScaleCB()->Caption(), "150%");
    EXPECT_EQ(form->Units, duInches);
    EXPECT_EQ(form->StatusBar()->Panels()->Items(0)->Text(), "Дюймы"_a);
    EXPECT_FALSE(form->BoldB->Parent()->Visible()) << "the hidden toolbar came back";
    EXPECT_TRUE(form->AlignTB->Visible()) << "the shown toolbar stayed hidden";
    EXPECT_FALSE(form->ShowGrid);
    EXPECT_FALSE(form->ShowGridB->Down());
  });
}

// The zoom list's "По ширине" and "Страница целиком" picked with the mouse
// fit the A4 page to the scroll box's width and to the whole box; the keys
// then go to the page again: the arrow moves the picked memo.
TEST_F(DesignerSettingsTest, TheZoomListFitsThePageAndGivesTheKeysBack) {
  Design([&](TktxDesignerForm* form) {
    ClickOn(form->Workspace(), Sum, 20, 10);
    TComboBox* zoom = form->ScaleCB();
    TktxScrollBox* box = form->ScrollBox();
    const Extended pw = 210 * 96 / 25.4, ph = 297 * 96 / 25.4;
    const auto pick = [&](const AnsiString& entry) {
      UserClick(zoom, zoom->Width() - 6, zoom->Height() / 2);
      ASSERT_TRUE(zoom->DroppedDown());
      const Integer index = zoom->Items()->IndexOf(entry);
      ASSERT_GE(index, 0) << entry;
      TComboListBox* list = zoom->ListPart();
      const TRect item = list->ItemRect(index);
      UserMouse(list, QEvent::MouseMove, item.Left + 5, item.Top + 3);
      UserClick(list, item.Left + 5, item.Top + 3);
    };
    pick("По ширине"_a);
    const Integer width = Integer(std::nearbyint((box->Width() - 40) / pw * 100));
    EXPECT_NEAR(form->Scale(), width / 100.0, 1e-9);
    EXPECT_EQ(zoom->Caption(), IntToStr(width) + "%");
    const Extended left = Sum->Left();
    UserKey(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_GT(double(Sum->Left()), double(left)) << "the keys stayed in the zoom box";

    pick("Страница целиком"_a);
    const Extended w = (box->Width() - 20) / std::nearbyint(pw);
    const Extended h = (box->Height() - 20) / std::nearbyint(ph);
    EXPECT_NEAR(form->Scale(), std::nearbyint(std::min(w, h) * 100) / 100.0, 1e-9);
  });
}

// A language file named otherwise than it is shown (capitals, or all lower
// case) is loaded when the user chooses it under View, Language.
TEST_F(DesignerSettingsTest, ALanguageIsLoadedFromItsFileWhateverTheCaseOfItsName) {
  QTemporaryDir languages, config;
  const char* oldConfig = getenv("XDG_CONFIG_HOME");
  const std::string savedConfig = oldConfig ? oldConfig : "";
  setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
  const struct {
    const char* file;
    const char* shown;
    const char* caption;
  } cases[] = {{"ДЕЛОВОЙ.KTC", "Деловой", "Создать отчёт"},
               {"строчный.ktc", "Строчный", "новый отчёт"}};
  for (const auto& c : cases) {
    QFile file(languages.filePath(QString::fromUtf8(c.file)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("<?xml version=\"1.1\" encoding=\"utf-8\"?><Resources CodePage=\"1251\">"
                          "<StrRes Name=\"2419\" Text=\"") +
               c.caption + "\"/></Resources>");
  }
  TktxResources* resources = GetResources();
  const AnsiString builtIn = resources->Get("2419");
  resources->FindLanguages(languages.path().toStdString());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    AnsiString caption;
    Design([&](TktxDesignerForm* form) {
      ASSERT_NE(form->LanguageMI, nullptr);
      ChooseMenuItem(form, form->ViewMI,
                     [form](TMenuItem* item) { return item == form->LanguageMI; });
      for (Integer i = 0; i < form->LanguageMI->Count() && TrackedMenuItem() &&
                          TrackedMenuItem()->Caption() != Utf8ToAnsi(c.shown);
           ++i)
        UserKey(Qt::Key_Down);
      ASSERT_NE(TrackedMenuItem(), nullptr);
      ASSERT_EQ(TrackedMenuItem()->Caption(), Utf8ToAnsi(c.shown));
      UserKey(Qt::Key_Return);
      caption = form->NewReportCmd->Caption();
    });
    EXPECT_EQ(caption, Utf8ToAnsi(c.caption));
  }
  resources->FindLanguages(ProgramFolder());
  resources->AddXML(
      "<?xml version=\"1.1\" encoding=\"utf-8\"?><Resources CodePage=\"1251\">"
      "<StrRes Name=\"2419\" Text=\"" +
      AnsiToUtf8(builtIn) + "\"/></Resources>");
  if (savedConfig.empty())
    unsetenv("XDG_CONFIG_HOME");
  else
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}

// The pointer resting on a button of the standard toolbar, then on the zoom
// box, shows each one's Russian hint in a window the X server shows.
TEST_F(DesignerSettingsTest, TheToolbarsShowTheirHintsUnderThePointer) {
  ASSERT_TRUE(XInputActive());
  Design([](TktxDesignerForm* form) {
    const auto restOn = [](TControl* control) -> AnsiString {
      const TPoint p = control->ClientToScreen(Point(control->Width() / 2, control->Height() / 2));
      for (Integer step = 12; step >= 0; step -= 3)
        XPointerMove(QPoint(p.X - step, p.Y + step));
      if (!WaitUntil("a hint", [] { return ActiveHintWindow() != nullptr; }))
        return "(none)";
      THintWindow* hint = ActiveHintWindow();
      EXPECT_TRUE(XInputWindowShown(SystemWindowOf(hint->Handle())));
      return hint->Caption();
    };
    EXPECT_EQ(restOn(form->OpenB), "Открыть"_a);
    EXPECT_EQ(restOn(form->NewPageB), "Добавить страницу в отчет"_a);
    EXPECT_EQ(restOn(form->ScaleCB()), "Масштаб"_a);
    CancelHint();
  });
}

// A settings folder that cannot be made (a file stands where it would be)
// leaves the designer to open with the built-in layout and to close
// without a word, twice.
TEST_F(DesignerSettingsTest, AFolderThatCannotBeMadeKeepsNoSettingsAndTellsNothing) {
  const AnsiString blocker = FromQPath(SettingsDir.path()) + "/настройки"_a;
  ASSERT_TRUE(QFile(ToQPath(blocker)).open(QIODevice::WriteOnly));
  Report.IniFile = blocker + "/orvek.ini";
  for (int run = 0; run < 2; ++run)
    Design([](TktxDesignerForm* form) {
      EXPECT_TRUE(form->EditAfterInsert);
      EXPECT_FALSE(form->AlignTB->Visible());
      form->SetScale(2);
    });
  EXPECT_EQ(0, PendingDialogAnswers());
  EXPECT_TRUE(FileExists(blocker));
  EXPECT_FALSE(DirectoryExists(blocker));
}

// Settings kept under a registry key (an ini name beginning "\Software\")
// come back as from a file: the recent files and the watches, with Cyrillic
// names and commas, are stored as they are, without quotes.
class RegistrySettingsTest : public DesignerSettingsTest {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CONFIG_HOME"))
      OldConfig = old;
    setenv("XDG_CONFIG_HOME", Config.path().toUtf8().constData(), 1);
    DesignerSettingsTest::SetUp();
    Report.IniFile = "\\Software\\Orvek\\Тест";
  }
  void TearDown() override {
    DesignerSettingsTest::TearDown();
    if (OldConfig.empty())
      unsetenv("XDG_CONFIG_HOME");
    else
      setenv("XDG_CONFIG_HOME", OldConfig.c_str(), 1);
  }

  QTemporaryDir Config;
  std::string OldConfig;
};

TEST_F(RegistrySettingsTest, WhatTheUserSetComesBackFromTheRegistry) {
  const AnsiString book = ProgramFolder() + "отчеты/книга, итоги.kt3"_a;
  TStringList watches;
  watches.Add("[Сумма], итог"_a);
  watches.Add("Клиенты.\"ИНН\""_a);
  StoreSettings([&](TCustomIniFile* ini) {
    TStringList recent;
    recent.Add(book);
    ini->WriteString("Form4.TktxDesignerForm", "RecentFiles", recent.CommaText());
    ini->WriteString("Form4.TktxDesignerForm", "WatchList", watches.CommaText());
  });
  for (int run = 0; run < 2; ++run)
    Design([&](TktxDesignerForm* form) {
      ASSERT_EQ(1, form->RecentFiles()->Count());
      EXPECT_EQ(book, form->RecentFiles()->Strings(0));
      EXPECT_EQ(watches.CommaText(), form->WatchForm()->WatchItems->CommaText());
      if (run == 0) {
        TComboBox* zoom = form->ScaleCB();
        UserClick(zoom, zoom->Width() / 2, zoom->Height() / 2);
        UserKey(Qt::Key_A, Qt::ControlModifier);
        UserType("150");
        UserKey(Qt::Key_Return);
        ToggleToolbar(form, form->TextTBCmd);
        EXPECT_FALSE(form->BoldB->Parent()->Visible());
      } else {
        EXPECT_NEAR(form->Scale(), 1.5, 1e-9);
        EXPECT_FALSE(form->BoldB->Parent()->Visible()) << "the hidden toolbar came back";
        EXPECT_EQ(form->LeftDockSite2, HostDockSite(form->Inspector()));
      }
    });
  std::unique_ptr<TCustomIniFile> ini = Report.GetIniFile();
  EXPECT_EQ(watches.CommaText(), ini->ReadString("Form4.TktxDesignerForm", "WatchList", ""));
  TStringList recent;
  recent.Add(book);
  EXPECT_EQ(recent.CommaText(), ini->ReadString("Form4.TktxDesignerForm", "RecentFiles", ""));
}

// The left button held on a point and moved to another in a hand's steps
// through the window system, then let go.
void XDragTo(const TPoint& from, const TPoint& to) {
  XPointerMove(QPoint(from.X, from.Y));
  XButton(1, true);
  constexpr int kSteps = 12;
  for (int i = 1; i <= kSteps; ++i)
    XPointerMove(
        QPoint(from.X + (to.X - from.X) * i / kSteps, from.Y + (to.Y - from.Y) * i / kSteps));
  XButton(1, false);
  XInputSettle();
  Application->ProcessMessages();
}

// A toolbar dragged with the mouse by its empty end onto the page floats in
// a window of its own titled with its Russian name; dropped on the tool
// windows' dock site it is not taken there; the next opening shows it
// floating again where it was left.
TEST_F(DesignerSettingsTest, AToolbarDraggedOutFloatsAndComesBackFloating) {
  ASSERT_TRUE(XInputActive());
  TPoint left;
  Design([&](TktxDesignerForm* form) {
    TToolBar* bar = form->StandardTB;
    ASSERT_EQ(nullptr, bar->ControlAtPos(Point(bar->Width() - 3, 12), true, true));
    XDragTo(bar->ClientToScreen(Point(bar->Width() - 3, 12)),
            form->ScrollBox()->ClientToScreen(Point(300, 300)));
    ASSERT_TRUE(Floating(bar)) << "the toolbar did not float";
    TWinControl* window = bar->Parent();
    ASSERT_TRUE(window);
    EXPECT_TRUE(XInputWindowShown(SystemWindowOf(window->Handle())));
    EXPECT_EQ(XWindowTitle(SystemWindowOf(window->Handle())), QStringLiteral("Стандартная"));

    // Its window's edge, where nothing of the toolbar lies, held and
    // dropped on the inspector.
    const TPoint grip = window->ClientToScreen(Point(window->ClientWidth() - 3, 12));
    XDragTo(grip, form->Inspector()->ClientToScreen(Point(40, 100)));
    EXPECT_NE(form->LeftDockSite2, HostDockSite(bar)) << "a tool windows' site took a toolbar";
    EXPECT_EQ(form->LeftDockSite2, HostDockSite(form->Inspector()));
    ASSERT_TRUE(Floating(bar));
    left = Point(bar->Parent()->Left(), bar->Parent()->Top());
  });
  Design([&](TktxDesignerForm* form) {
    TToolBar* bar = form->StandardTB;
    ASSERT_TRUE(Floating(bar)) << "the floated toolbar came back docked";
    EXPECT_TRUE(bar->Visible());
    EXPECT_EQ(left.X, bar->Parent()->Left());
    EXPECT_EQ(left.Y, bar->Parent()->Top());
  });
}

// The dock sites are saved only while all four tool windows keep their
// names: a renamed watch window keeps them unsaved, its own place saved.
TEST_F(DesignerSettingsTest, ARenamedWatchWindowKeepsTheDockSitesUnsaved) {
  Design([](TktxDesignerForm* form) {
    EXPECT_EQ("ktxWatchForm", form->WatchForm()->Name());
    form->WatchForm()->SetName("Watches2");
  });
  std::unique_ptr<TCustomIniFile> ini = Report.GetIniFile();
  EXPECT_TRUE(ini->SectionExists("Form4.TktxWatchForm"));
  EXPECT_FALSE(ini->SectionExists("Dock4.CodeDockSite"));
}

// A stored value that cannot be applied (units beyond the four) gives the
// built-in layout instead of the stored one, with no word to the user.
TEST_F(DesignerSettingsTest, BrokenStoredSettingsGiveTheBuiltInLayout) {
  StoreSettings([](TCustomIniFile* ini) {
    ini->WriteFloat("Form4.TktxDesignerForm", "Scale", 2);
    ini->WriteInteger("Form4.TktxDesignerForm", "Units", 9);
    ini->WriteBool("ToolBar4.AlignTB", "Visible", true);
  });
  Design([](TktxDesignerForm* form) {
    EXPECT_NEAR(form->Scale(), 1, 1e-9);
    EXPECT_EQ(form->Units, duCM);
    EXPECT_FALSE(form->AlignTB->Visible());
    EXPECT_TRUE(form->EditAfterInsert);
  });
  EXPECT_EQ(0, PendingDialogAnswers());
}

}  // namespace
