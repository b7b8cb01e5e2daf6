// The designer shown modally on a small report, as the program shows it,
// and the user's ways into it through the window system: clicks on the
// inspector's values, drop-down entries, the page, the menu bar and the
// palette.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "platform/runtime/IniFiles.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxPopupForm.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "tests/support/WhenReady.h"

// A report page with the master data band "MasterData1" on the dataset
// "Clients" (fields Name, ИНН, Город) holding the memos "Memo1" (Sum) and
// "Memo2".
class ModalDesignerFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Shows the designer modally with the memo selected, runs the steps in
  // it, and closes it without saving. On a prepared page it is shown as
  // the preview shows it.
  void Design(const std::function<void(TktxDesignerForm*)>& steps, bool preparedPage = false);
  // Changes the settings a designer closed before has stored (one is shown
  // and closed first when there are none).
  void StoreSettings(const std::function<void(TCustomIniFile*)>& write);

  QTemporaryDir SettingsDir;
  TktxReport Report{nullptr};
  TktxUserDataSet* Clients = nullptr;
  TktxMemoView* Sum = nullptr;
};

// The designer window in its normal state at the left top of the screen at
// the size given, as the tests lay it out. On a desktop the window manager
// takes a window it is shown in hand at the size it came with, undoing a
// size set before then: the size is set once it has, and waited for.
void PlaceDesignerWindow(TCustomForm* form, Integer width, Integer height);

// A click on the page drops the objects that a paste hangs at the pointer,
// the hand coming to it from the left in steps.
void DropPasted(TDesignerWorkspace* surface, Integer x, Integer y);

// The open drop-down window of the given kind, else nullptr.
template <class TContent>
TContent* OpenPopup() {
  for (Integer i = Screen->FormCount() - 1; i >= 0; --i) {
    auto* popup = dynamic_cast<TktxPopupForm*>(Screen->Forms(i));
    if (!popup || !popup->Visible())
      continue;
    for (Integer c = 0; c < popup->ControlCount(); ++c)
      if (auto* content = dynamic_cast<TContent*>(popup->Controls(c)))
        return content;
  }
  return nullptr;
}

// A click on the value of the inspector's row, at a point of the value's
// part of the row (by default in its text, a Boolean row's check box at
// {7, 6}); the row must be in sight.
void ClickValue(TktxObjectInspector* inspector, const AnsiString& name, TPoint at = {20, 4});
// The row reached as the user does: a click on the first row's value, then
// the Down key until the row is the selected one, its edit box focused.
void GoToRow(TktxObjectInspector* inspector, const AnsiString& name);
// A click on an entry of a drop-down list, the pointer moved there first.
void ClickEntry(TListBox* list, Integer index);
// A click on the page tab of the index (0 the code page).
void ClickTab(TktxDesignerForm* form, Integer index);
// A click on the page at a point of the object (units at zoom 1).
void ClickOn(TDesignerWorkspace* surface, TktxComponent* object, Integer dx, Integer dy);
// Opens a menu of the bar with a click and chooses the action's entry with
// the arrow keys and Enter.
void ChooseFromMenu(TCustomForm* form, TMenuItem* menu, TAction* action);
// The same for the first entry that wanted accepts.
void ChooseMenuItem(TCustomForm* form, TMenuItem* menu,
                    const std::function<bool(TMenuItem*)>& wanted);
// A click with the given button at a point of the control.
void UserButtonClick(TControl* control, Integer x, Integer y, Qt::MouseButton button);
// The palette button with that hint, else nullptr.
TToolButton* PaletteButton(TktxDesignerForm* form, const AnsiString& hint);
// Text the code page lacks, typed as the window system gives it (on the X
// server a character no key gives comes from the input method).
void UserTypeText(const QString& text);

// Counts the menus that open while it lives, and closes each at once (a
// menu runs its own loop until it closes).
class MenuCatcher {
 public:
  MenuCatcher();
  Integer Opened() const { return FOpened; }

 private:
  QTimer FTimer;
  Integer FOpened = 0;
};
