// The data grid's in-place editor: one masked edit that the grid places
// over the current cell and reloads for every cell it visits.
#pragma once

#include "grid/grid/DBGridXo.h"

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

class TDBGridInplaceEdit : public TInplaceEdit {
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
  // The text area inside the editor, without its buttons.
  virtual void GetEditRect(TRect& rect);
  // Completes typed text against the column's pick list; an empty text
  // afterwards means the editor takes no further action on it.
  virtual void HandleTypedText(AnsiString& text);

 protected:
  void UpdateContents() override;
  void BoundsChanged() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void DblClick() override;

 private:
  TColumnXo* Column() const;
  void CompletePickList(AnsiString& text);
  TInplaceEditStyleXo FEditStyle = iesSimple;
  TInplaceEditStyleXo FForcedStyle = iesSimple;
  bool FReadOnlyOverride = false;
};
