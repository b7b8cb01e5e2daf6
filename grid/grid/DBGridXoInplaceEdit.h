// The data grid's in-place editor: one masked edit that the grid places
// over the current cell and reloads for every cell it visits.
#pragma once

#include "grid/editors/DropDownOwnerXo.h"
#include "grid/grid/DBGridXo.h"
#include "platform/ui/ExtCtrls.h"

// How the editor of a cell offers its value: its default button and the
// drop-down it opens.
enum class TInplaceEditStyleXo {
  iesSimple,
  iesEllipsis,
  iesPickList,
  iesLookupList,
  iesCalendar,
  iesUpDown,
  iesDropDown,
  iesAltUpDown,
  iesAltDropDown,
  iesAltCalendar
};
using enum TInplaceEditStyleXo;

// The style a column's ButtonStyle gives its cells.
TInplaceEditStyleXo GetColumnEditStyle(const TColumnXo* column);
// The style of cbsAuto: a lookup list, a pick list, a calendar, else none.
TInplaceEditStyleXo AutoColumnEditStyle(const TColumnXo* column);
// A lookup field whose key fields can all be written.
bool LookupKeyFieldsCanModify(const TField* field);

class TPopupMonthCalendarXo;
class TPopupCalculatorXo;
class TPopupDataGridXo;

class TDBGridInplaceEdit : public TInplaceEdit, public IDropDownOwnerXo {
  RUNTIME_CLASS(TDBGridInplaceEdit, TInplaceEdit)
 public:
  explicit TDBGridInplaceEdit(TComponent* owner);
  TCustomDBGridXo* DBGrid() const;
  TInplaceEditStyleXo EditStyle() const { return FEditStyle; }
  TInplaceEditStyleXo ForcedStyle() const { return FForcedStyle; }
  void SetForcedStyle(TInplaceEditStyleXo value);
  // The effective style: the forced one, else the column's rules.
  void UpdateEditStyle();
  bool ReadOnlyOverride() const { return FReadOnlyOverride; }
  // Multi-line editing of a word-wrapped column in a row tall enough for
  // more than one line; changing it recreates the window.
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);
  // The text area inside the editor, without its buttons.
  virtual void GetEditRect(TRect& rect);
  // True while an empty required field of a record being edited is to be
  // marked with a red dotted line under the text.
  bool DrawsRequiredState() const;
  // Completes typed text against the column's pick list; an empty text
  // afterwards means the editor takes no further action on it.
  virtual void HandleTypedText(AnsiString& text);

  // Buttons: pair 0 is the default button, pair i + 1 the column's
  // EditButtons[i].
  void UpdateEditButtons();
  void ActivateEditButtons();
  Integer ButtonCount() const { return static_cast<Integer>(FButtons.size()); }
  TEditButtonControlXo* ButtonControl(Integer index) const { return FButtons.at(index).Control; }
  TShape* ButtonSeparator(Integer index) const { return FButtons.at(index).Separator; }
  Integer ButtonWidth() const { return FButtonWidth; }
  // The first visible button control (0 the default one), or -1.
  Integer GetFirstVisibleButton() const;
  TEditButtonXo* FindEditButtonByShortCut(TShortCut shortCut) const;
  virtual TEditButtonControlXo* CreateEditButtonControl();
  virtual void EditButtonPressed(bool down);
  virtual void EditButtonDown(TObject* sender, bool topButton, bool& autoRepeat, bool& handled);
  virtual void EditButtonClick(TObject* sender);
  virtual void EditButtonMouseUp(TObject* sender, TMouseButton button, TShiftState shift, Integer x,
                                 Integer y);

  // Drop-downs: the pick list and the calendar.
  virtual void DropDown();
  void CloseUp(bool accept) override;
  bool ListVisible() const { return FListVisible; }
  bool DroppedDown() const { return FDroppedDown; }
  TPopupListboxXo* PickList() const { return FPickList; }
  TPopupMonthCalendarXo* Calendar() const { return FCalendar; }
  TPopupCalculatorXo* Calculator() const { return FCalculator; }
  // The column's lookup grid while the lookup list is dropped down from
  // this editor.
  TPopupDataGridXo* DataList() const { return FDataList; }
  // The drop-down styles on a numeric field drop a calculator.
  bool UsesCalculator() const;
  TWinControl* DropDownControl() const;
  // Alt+Down, Alt+Up, Ctrl+Enter, Enter and Esc of the list styles, and
  // the navigation keys handed to an open list. True when consumed.
  bool HandleDropDownKeys(Word& key, TShiftState shift);

  // The recently used texts of the current column: its drop-down opens
  // under the text while the user types a beginning that some of them
  // share.
  void DropDownMRU();
  void CloseUpMRU(bool accept);
  bool MRUListVisible() const { return FMRUList != nullptr; }
  TMRUListboxXo* GetMRUListbox();
  // Whether one recently used text goes into the drop-down for the typed
  // text; the MRU list's item-filter event has the last word.
  virtual void FilterMRUItem(const AnsiString& text, bool& accept);

 protected:
  void CreateParams(TCreateParams& params) override;
  void UpdateContents() override;
  void Change() override;
  virtual TMRUListboxXo* CreateMRUListbox();
  void BoundsChanged() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void DblClick() override;
  void WndProc(TMessage& message) override;
  void PaintWindow(QPainter* painter) override;
  virtual void DrawRequiredState(TCanvas* canvas);
  // While a drop-down shows, the wheel walks it instead of the grid.
  bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  struct TButtonPair {
    TShape* Separator;
    TEditButtonControlXo* Control;
  };
  TColumnXo* Column() const;
  bool CalcWordWrap(TColumnXo* column) const;
  // Up and Down in a word-wrapped text; true when the key stays in it.
  bool WordWrapKeepsKey(Word key);
  void CompletePickList(AnsiString& text);
  void CompleteLookup(AnsiString& text);
  void TakeLookupCandidate(const AnsiString& candidate);
  // A text taken from a list: the grid's edit text follows, the part after
  // the typed length is selected (none when the text is all typed).
  void ShowListText(const AnsiString& text, std::size_t typedLength);
  void DeleteText(Integer from, Integer to, bool lookup);
  // Delete and Backspace on a lookup or keyed pick-list cell; true when
  // the key is handled.
  bool LookupEditKey(Word& key, TShiftState shift);
  void StepValue(bool down);
  // WM_PASTE: the clipboard text through the column's rules; false when
  // the edit's own paste is to run.
  bool PasteText();
  // WM_CUT in a lookup or keyed pick-list cell: the selection copied, then
  // deleted as Delete deletes it there; false elsewhere.
  bool CutText();
  void SetupButton(Integer index, Integer& commonHeight);
  void PickListMouseUp(TMouseButton button, Integer x, Integer y);
  void DropDownPickList();
  void DropDownCalendar();
  void AcceptPickList();
  void AcceptCalendar();
  void DropDownCalculator();
  // False when the column has no list to drop.
  bool DropDownLookup();
  void AcceptLookup(const Variant& key, const AnsiString& text);
  // The lookup grid closed itself with the mouse.
  void LookupGridCloseUp(bool accept);
  void LookupSpecRowChanged();
  // The special row's shortcut writes the special row; true when taken.
  bool SpecRowKey(Word& key, TShiftState shift);
  void AcceptCalculator();
  bool CalculatorKey(TMessage& message);
  bool UsesListKeys() const;
  // The column's MRU list when it is active.
  TMRUListXo* ActiveMRUList() const;
  void MRUListMouseUp(TMouseButton button, Integer x, Integer y);
  void MRUListboxResized();
  // The keys an open MRU list takes; true when the message was handled.
  bool MRUListKey(TMessage& message);
  // Closes an open value drop-down, without taking its value, when the
  // focus goes to a window that is not part of it.
  void CloseUpOnFocusLoss(HWND next);
  std::vector<TButtonPair> FButtons;
  TPanel* FButtonPanel = nullptr;
  Integer FButtonWidth = 0;
  bool FDroppedByPress = false;
  bool FDroppedDown = false;
  bool FListVisible = false;
  // Set while a drop-down closes because the focus went elsewhere: the
  // focus stays where it went.
  bool FClosingOnFocusLoss = false;
  // The text an arrow key's preview replaced; Esc brings it back.
  AnsiString FTextAtDropDown;
  TPopupListboxXo* FPickList = nullptr;
  TPopupMonthCalendarXo* FCalendar = nullptr;
  TPopupCalculatorXo* FCalculator = nullptr;
  TPopupDataGridXo* FDataList = nullptr;
  // Feeds the lookup grid with the list dataset while it is open.
  TDataSource* FListSource = nullptr;
  bool FSpecRowChanged = false;
  // The MRU list whose drop-down is open, else nullptr.
  TMRUListXo* FMRUList = nullptr;
  TMRUListboxXo* FMRUListbox = nullptr;
  // Set while the editor itself loads or replaces its text: only the
  // user's typing opens the MRU list.
  bool FSettingText = false;
  TInplaceEditStyleXo FEditStyle = iesSimple;
  TInplaceEditStyleXo FForcedStyle = iesSimple;
  bool FReadOnlyOverride = false;
  bool FWordWrap = false;
};
