// What the user sets in the designer shown modally comes back when it is
// shown again: the zoom typed into the zoom box, the units picked with a
// double click on the status bar, toolbars shown and hidden from the View
// menu, the grid switched off with its button.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxScrollBox.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"
#include "tests/support/XInput.h"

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

}  // namespace
