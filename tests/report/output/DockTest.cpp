#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/IniFiles.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WidgetBridge.h"
#include "report/output/ktxDock.h"
#include "tests/app/UserInput.h"

namespace {

class TToolForm : public TForm {
  RUNTIME_CLASS(TToolForm, TForm)
 public:
  using TForm::TForm;
};

}  // namespace

TEST(DockState, FormBoundsAndMaximizedState) {
  TMemIniFile ini("");
  std::unique_ptr<TToolForm> form(TCustomForm::Create<TToolForm>(nullptr));
  form->SetBounds(10, 20, 300, 200);
  ktxSaveFormState(&ini, form.get());
  EXPECT_EQ(300, ini.ReadInteger("Form4.TToolForm", "Width", 0));
  EXPECT_EQ("", ini.ReadString("Form4.TToolForm", "Dock4", "x"));

  form->SetBounds(0, 0, 100, 100);
  ktxRestoreFormState(&ini, form.get());
  EXPECT_EQ(TRect(10, 20, 310, 220), form->BoundsRect());
  EXPECT_FALSE(form->Visible());  // saved hidden

  // Saved maximized: maximized again, the bounds untouched.
  ini.WriteBool("Form4.TToolForm", "Maximized", true);
  form->SetBounds(5, 5, 50, 50);
  ktxRestoreFormState(&ini, form.get());
  EXPECT_EQ(wsMaximized, form->WindowState());
  // A missing section leaves everything as it is.
  std::unique_ptr<TForm> other(TCustomForm::Create<TForm>(nullptr));
  other->SetBounds(1, 2, 30, 40);
  TMemIniFile empty("");
  ktxRestoreFormState(&empty, other.get());
  EXPECT_EQ(TRect(1, 2, 31, 42), other->BoundsRect());
}

TEST(DockState, SiteCollapsesOnItsGripAndKeepsItsSize) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetBounds(0, 0, 600, 400);
  auto* site = new TktxDockSite(form.get());
  site->SetName("LeftDock");
  site->SetParent(form.get());
  // Empty, the site takes no room; a tool window docked as a drop docks it
  // (filling the site) gives it its width.
  EXPECT_EQ(0, site->Width());
  std::unique_ptr<TToolForm> tool(TCustomForm::Create<TToolForm>(form.get()));
  tool->SetName("ObjectInspector");
  tool->SetBounds(0, 0, 150, 300);
  form->Show();
  tool->Show();
  ASSERT_TRUE(ManualDock(tool.get(), site, alClient));
  EXPECT_EQ(150, site->Width());
  TMemIniFile ini("");
  ini.WriteInteger("Dock4.LeftDock", "Size", 180);
  ktxRestoreDockSiteState(&ini, site);
  EXPECT_EQ(180, site->SavedSize);
  site->SetAutoSize(false);
  site->SetWidth(0);
  // The middle of the splitter is the grip: collapse and expand.
  TDockSplitter* splitter = site->Splitter();
  EXPECT_EQ(crHandPoint, splitter->CursorAt(3, splitter->Height() / 2));
  EXPECT_EQ(crHSplit, splitter->CursorAt(3, splitter->Height() / 2 + 25));
  site->ToggleCollapsed();
  EXPECT_EQ(180, site->Width());
  site->ToggleCollapsed();
  EXPECT_EQ(0, site->Width());
  EXPECT_EQ(180, site->SavedSize);

  // A docked tool window is saved in the site's layout and found again;
  // one that no longer exists is left out.
  site->ToggleCollapsed();
  site->TopParentWindow = form.get();
  ktxSaveDockSiteState(&ini, site);
  EXPECT_FALSE(ini.ReadString("Dock4.LeftDock", "Data2005", "").empty());
  ManualFloat(tool.get(), TRect{0, 0, 100, 100});
  EXPECT_FALSE(HostDockSite(tool.get()));
  EXPECT_EQ(0, site->Width()) << "the emptied site keeps its room";
  ktxRestoreDockSiteState(&ini, site);
  EXPECT_EQ(site, HostDockSite(tool.get()));
  tool.reset();
  ktxRestoreDockSiteState(&ini, site);
  EXPECT_EQ(0, DockManagerOf(site)->DockClientCount());
}

// The author works the splitter of a left dock site with the mouse: a click
// on its grip collapses the site, a second click brings it back at its
// width, and a drag elsewhere on the splitter, moved in steps, widens the
// site to the pointer and keeps that size.
TEST(DockState, TheSplittersGripAndDragByTheMouse) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetBounds(0, 0, 600, 400);
  auto* site = new TktxDockSite(form.get());
  site->SetName("LeftDock");
  site->SetParent(form.get());
  form->Show();
  std::unique_ptr<TToolForm> tool(TCustomForm::Create<TToolForm>(form.get()));
  tool->SetName("ObjectInspector");
  tool->SetBounds(0, 0, 150, 300);
  tool->Show();
  ASSERT_TRUE(ManualDock(tool.get(), site));
  Application->ProcessMessages();
  TDockSplitter* splitter = site->Splitter();
  ASSERT_TRUE(splitter->Visible());
  const Integer width = site->Width();
  ASSERT_GT(width, 0);
  const Integer middle = splitter->Height() / 2;

  UserClick(splitter, 3, middle);
  EXPECT_EQ(0, site->Width()) << "a click on the grip did not collapse the site";
  UserClick(splitter, 3, middle);
  EXPECT_EQ(width, site->Width()) << "a second click did not bring the site back";

  // The pointer moves over the form; the splitter follows it.
  const Integer x0 = splitter->Left() + 3;
  const Integer y = splitter->Top() + middle + 60;
  UserMouse(form.get(), QEvent::MouseMove, x0, y);
  UserMouse(form.get(), QEvent::MouseButtonPress, x0, y);
  for (Integer step = 1; step <= 8; ++step) {
    UserMouse(form.get(), QEvent::MouseMove, x0 + step * 5, y);
    Application->ProcessMessages();
  }
  UserMouse(form.get(), QEvent::MouseButtonRelease, x0 + 40, y);
  Application->ProcessMessages();
  EXPECT_EQ(x0 + 40, site->Left() + site->Width())
      << "the site does not end where the splitter was dragged";
  EXPECT_FALSE(site->AutoSize()) << "the dragged size is not kept";
}

namespace {

// A shown form with a toolbar of the designer's name on it.
struct TFormWithToolbar {
  TFormWithToolbar() {
    Form.reset(TCustomForm::Create<TForm>(nullptr));
    Form->SetBounds(0, 0, 600, 400);
    Bar = new TToolBar(Form.get());
    Bar->SetName("TextTB");
    Bar->SetParent(Form.get());
    Bar->SetBounds(0, 0, 250, 27);
    Form->Show();
    Application->ProcessMessages();
  }
  // The toolbar's place on the screen.
  TRect ScreenRect() const {
    const TPoint origin = Bar->ClientToScreen(TPoint{0, 0});
    return TRect{origin.X, origin.Y, origin.X + Bar->Width(), origin.Y + Bar->Height()};
  }
  // Whether the window the toolbar floats in is up on the screen.
  bool FloatingWindowShown() const {
    return Floating(Bar) && Bar->Parent()->Visible() && Bar->Parent()->Handle()->isVisible();
  }
  std::unique_ptr<TForm> Form;
  TToolBar* Bar;
};

}  // namespace

// A toolbar left floating comes back in the next run floating, on the
// screen, at the same place and size, from the settings file the first run
// wrote; hiding and showing it again (the designer's toolbar commands) takes
// its window with it, and one saved hidden comes back hidden.
TEST(DockState, AFloatingToolbarComesBackFloatingWhereItWas) {
  QTemporaryDir folder;
  const AnsiString file = FromQPath(folder.filePath(QStringLiteral("Настройки.ini")));
  TRect floated;
  {
    TFormWithToolbar first;
    ASSERT_TRUE(ManualFloat(first.Bar, TRect{300, 200, 550, 227}));
    Application->ProcessMessages();
    ASSERT_TRUE(first.FloatingWindowShown());
    floated = first.ScreenRect();
    TIniFile ini(file);
    ktxSaveToolbarState(&ini, first.Bar);
    ini.UpdateFile();
  }
  {
    TFormWithToolbar next;
    TIniFile ini(file);
    ktxRestoreToolbarState(&ini, next.Bar);
    Application->ProcessMessages();
    EXPECT_TRUE(next.FloatingWindowShown()) << "the floating toolbar came back without its window";
    EXPECT_EQ(floated, next.ScreenRect());
    // A tool window of the form it came from: above that form, which a
    // click would otherwise raise over it, but not above every window.
    QWidget* floating = next.Bar->Parent()->Handle();
    EXPECT_EQ(floating->parentWidget(), next.Form->Handle());
    EXPECT_FALSE(floating->windowFlags() & Qt::WindowStaysOnTopHint);

    next.Bar->SetVisible(false);
    Application->ProcessMessages();
    EXPECT_FALSE(next.Bar->Parent()->Visible()) << "a hidden toolbar left its empty window up";
    ktxSaveToolbarState(&ini, next.Bar);
    next.Bar->SetVisible(true);
    Application->ProcessMessages();
    EXPECT_TRUE(next.FloatingWindowShown());
  }
  TFormWithToolbar last;
  TIniFile ini(file);
  ktxRestoreToolbarState(&ini, last.Bar);
  Application->ProcessMessages();
  EXPECT_TRUE(Floating(last.Bar));
  EXPECT_FALSE(last.Bar->Visible());
  EXPECT_FALSE(last.Bar->Parent()->Visible());
}

// A settings file whose layout no longer fits the window: a tool window
// saved as docked into a dock site that is gone stays docked where it is,
// and a dock site whose saved layout is not readable keeps its windows.
TEST(DockState, ALayoutNamingWhatIsGoneLeavesTheWindowsWhereTheyAre) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetBounds(0, 0, 600, 400);
  auto* site = new TktxDockSite(form.get());
  site->SetName("RightDockSite");
  site->SetParent(form.get());
  form->Show();
  std::unique_ptr<TToolForm> tool(TCustomForm::Create<TToolForm>(form.get()));
  tool->SetName("ObjectInspector");
  tool->SetBounds(0, 0, 150, 300);
  tool->Show();
  ASSERT_TRUE(ManualDock(tool.get(), site));
  site->TopParentWindow = form.get();
  Application->ProcessMessages();

  TMemIniFile ini("");
  ktxSaveFormState(&ini, tool.get());
  ini.WriteString("Form4.TToolForm", "Dock4", "GoneDockSite");
  ktxRestoreFormState(&ini, tool.get());
  Application->ProcessMessages();
  EXPECT_EQ(site, HostDockSite(tool.get())) << "a dock site that is gone took the window out";
  EXPECT_TRUE(tool->Visible());

  for (const char* damaged : {"444F434B05000000FFFFFF7F6B7478", "ZZ-not-hex", "444F"}) {
    ini.WriteString("Dock4.RightDockSite", "Data2005", damaged);
    ini.WriteString("Dock4.RightDockSite", "Width", "abc");
    ktxRestoreDockSiteState(&ini, site);
    Application->ProcessMessages();
    EXPECT_EQ(site, HostDockSite(tool.get())) << damaged;
    EXPECT_EQ(1, DockManagerOf(site)->DockClientCount()) << damaged;
  }
}
