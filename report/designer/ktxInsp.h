// The designer's object inspector: a tool window listing the properties and
// events of the selected report objects in two columns. The user types a
// value in place, picks one from a drop-down list, opens an editor's
// dialog, and expands sets and persistent objects into sub-rows. A combo
// box above the grid lists the objects of the page.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Buttons.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Hints.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Tabs.h"
#include "report/designer/ktxPropList.h"

class TktxCustomDesigner;
class TktxPopupForm;

class TktxObjectInspector : public TForm {
  RUNTIME_CLASS(TktxObjectInspector, TForm)
 public:
  // owner must be the designer form.
  explicit TktxObjectInspector(TComponent* owner);
  ~TktxObjectInspector() override;

  // Inspects the objects of the list (the designer's; not freed here).
  void AssignSelection(std::vector<TktxComponent*>* list);
  void RefreshProperties();
  // Lists the objects as "name: class" in the combo box.
  void FillObjectList(const std::vector<TktxComponent*>& list);
  // Commits a modified text to the old row and selects the row.
  void SelectRow(Integer index);
  void LockUpdates();
  void UnlockUpdates();
  Integer HintHeight() const;
  void SetHintHeight(Integer value);
  void SetListColor(TColor color);

  // The visible rows, their items and their depth below the top list.
  Integer RowCount() const;
  TktxPropertyItem* RowItem(Integer index) const;
  Integer RowLevel(Integer index) const;
  AnsiString RowName(Integer index) const;
  AnsiString RowValue(Integer index) const;
  TktxPropertyAttributes RowAttributes(Integer index) const;
  // The hint of the row: "prop<name>.<class>", else "prop<name>".
  AnsiString RowHint(Integer index) const;
  Integer SelectedRow() const { return FSelectedRow; }
  Integer RowHeight() const { return FRowHeight; }
  Integer SplitterPos() const { return FSplitterPos; }
  // Where the names end and the values begin, in pixels.
  void SetSplitterPos(Integer value);
  TktxPropertyList* CurrentList() const { return FCurrentList; }
  // The drop-down window while a value list is open, else nullptr.
  TktxPopupForm* DropDown() const { return FDropDown; }
  TListBox* DropDownList() const { return FDropDownList; }

  TNotifyEvent OnPropertyChanged;
  TNotifyEvent OnPickObject;

  // Handlers of the window's controls.
  void FormResize(TObject* sender);
  void FormDeactivate(TObject* sender);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void TabChange(TObject* sender, Integer newTab, bool& allowChange);
  void PBPaint(TObject* sender);
  void PBMouseDown(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);
  void PBMouseMove(TObject* sender, TShiftState shift, Integer x, Integer y);
  void PBMouseUp(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y);
  void PBDblClick(TObject* sender);
  void Edit1KeyDown(TObject* sender, Word& key, TShiftState shift);
  void Edit1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, Integer x,
                      Integer y);
  void EditBtnClick(TObject* sender);
  void ComboBtnMouseDown(TObject* sender, TMouseButton button, TShiftState shift, Integer x,
                         Integer y);
  void ComboBtnClick(TObject* sender);
  void ObjectsCBClick(TObject* sender);
  void ObjectsCBDrawItem(TWinControl* control, Integer index, const TRect& rect,
                         TOwnerDrawState state);
  void ListBoxClick(TObject* sender);

  TComboBox* ObjectsCB = nullptr;
  TTabSet* Tabs = nullptr;
  TPanel* BackPanel = nullptr;
  TScrollBox* Box = nullptr;
  TPanel* InspPanel = nullptr;
  TPaintBox* PB = nullptr;
  TEdit* Edit1 = nullptr;
  TPanel* EditPanel = nullptr;
  TSpeedButton* EditBtn = nullptr;
  TPanel* ComboPanel = nullptr;
  TSpeedButton* ComboBtn = nullptr;
  TSplitter* Splitter1 = nullptr;
  TScrollBox* HintPanel = nullptr;
  TLabel* PropL = nullptr;
  TLabel* DescrL = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  THintWindow* HintWindow = nullptr;

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  void WndProc(TMessage& message) override;

 private:
  // When a value the property refuses is told: at once, or once the click
  // that took the keyboard away from the value is done.
  enum class TRefusalTold { AtOnce, AfterTheClick };

  void CreateControls();
  void CreatePopupMenu();
  void Layout();
  void PlaceEditor();
  void ScrollIntoView(Integer top);
  // The mouse wheel: one row per notch.
  void WheelTurned(Integer wheelDelta);
  void ScrollRows(Integer rows);
  void CommitValue(Integer index, const AnsiString& text, TRefusalTold told = TRefusalTold::AtOnce);
  void Edit1Exit(TObject* sender);
  void WatchRelease(TMsg& message, bool& handled);
  void AfterValueChange();
  void PaintRow(TCanvas* canvas, Integer index, bool selected);
  void ShowTruncatedText(Integer x, Integer y);
  void OpenDropDown();
  void ToggleExpanded(Integer index);
  AnsiString ComboText(TktxComponent* object) const;
  void SelectComboEntry();

  TktxCustomDesigner* FDesigner = nullptr;
  std::vector<TktxComponent*>* FSelection = nullptr;
  std::unique_ptr<TktxPropertyList> FPropertyList;
  std::unique_ptr<TktxPropertyList> FEventList;
  TktxPropertyList* FCurrentList = nullptr;
  Integer FSelectedRow = -1;
  AnsiString FLastSelectedName;
  Integer FSplitterPos = 0;
  Integer FRowHeight = 0;
  std::unique_ptr<TBitmap> FBitmap;
  bool FUpdatesLocked = false;
  bool FFillingCombo = false;
  bool FPlacingEditor = false;
  // Set while a new size places the edit box anew: text being typed stays.
  bool FKeepTyping = false;
  bool FDraggingSplitter = false;
  // The part of a notch the wheel has turned beyond the rows scrolled.
  Integer FWheelDelta = 0;
  bool FSuppressDblClick = false;
  Cardinal FLastMouseDownTick = 0;
  bool FDropDownJustClosed = false;
  TktxPopupForm* FDropDown = nullptr;
  TListBox* FDropDownList = nullptr;
  // The refusal waiting to be told after the click.
  AnsiString FRefusal;
};
