#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/IniFiles.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Messages.h"
#include "report/output/ktxDock.h"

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
  std::unique_ptr<TToolForm> tool(TCustomForm::Create<TToolForm>(form.get()));
  tool->SetName("ObjectInspector");
  site->ToggleCollapsed();
  ASSERT_TRUE(ManualDock(tool.get(), site));
  site->TopParentWindow = form.get();
  ktxSaveDockSiteState(&ini, site);
  EXPECT_FALSE(ini.ReadString("Dock4.LeftDock", "Data2005", "").empty());
  ManualFloat(tool.get(), TRect{0, 0, 100, 100});
  EXPECT_FALSE(HostDockSite(tool.get()));
  ktxRestoreDockSiteState(&ini, site);
  EXPECT_EQ(site, HostDockSite(tool.get()));
  tool.reset();
  ktxRestoreDockSiteState(&ini, site);
  EXPECT_EQ(0, DockManagerOf(site)->DockClientCount());
}
