// Shared pieces of the editor library that the editors, the lookups, the
// grid and its exchange formats rely on: the special first row of lookup
// lists, the resolution of ";"-separated field lists, setting several fields
// from one value, the library's Variant equality and ordering (Null first),
// and a few input utilities.
#pragma once

#include <memory>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/Variants.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"

// Alt+Del: the key that picks the special row.
inline constexpr TShortCut kSpecRowShortCut = scAlt | VK_DELETE;

// The special row that a lookup list shows above its data rows (an empty
// choice, for example). Its colour and font follow the owner's until they
// are assigned.
class TSpecRowXo : public TPersistent {
  RUNTIME_CLASS(TSpecRowXo, TPersistent)
 public:
  explicit TSpecRowXo(TPersistent* owner);
  ~TSpecRowXo() override;

  void Assign(TPersistent* source) override;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  const AnsiString& CellsText() const { return FCellsText; }
  void SetCellsText(const AnsiString& value);
  // The cell at index; empty beyond the cells.
  AnsiString GetCellText(Integer index) const;
  Integer CellCount() const { return FCells->Count(); }
  TColor Color() const;
  void SetColor(TColor value);
  bool ColorAssigned() const { return FColorAssigned; }
  TFont* Font() const;
  void SetFont(TFont* value) { FFont->Assign(value); }
  bool FontAssigned() const { return FFontAssigned; }
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut value);
  bool ShowIfNotInKeyList() const { return FShowIfNotInKeyList; }
  void SetShowIfNotInKeyList(bool value);
  const Variant& Value() const { return FValue; }
  void SetValue(const Variant& value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  TPersistent* Owner() const { return FOwner; }

  // True when the row is visible and stands for keyValue.
  bool LocateKey(const Variant& keyValue) const;

  // The owner's change handler.
  TNotifyEvent OnChanged;

 protected:
  TPersistent* GetOwner() const override { return FOwner; }
  void Changed();

 private:
  TFont* DefaultFont() const;
  TColor DefaultColor() const;
  void FontChanged(TObject* sender);
  void SplitCellsText();

  TPersistent* FOwner;
  AnsiString FCellsText;
  std::unique_ptr<TStringList> FCells;
  TColor FColor = clWindow;
  bool FColorAssigned = false;
  std::unique_ptr<TFont> FFont;
  bool FFontAssigned = false;
  mutable bool FCopyingDefaultFont = false;
  TShortCut FShortCut = kSpecRowShortCut;
  bool FShowIfNotInKeyList = true;
  Variant FValue;
  bool FVisible = false;
  Integer FUpdateCount = 0;
};

using TFieldsArrXo = std::vector<TField*>;

// Looks up every field of a ";"-separated list; a missing one raises
// "Field '%s' not found" on behalf of component before anything is added.
// The found fields are appended to list when one is given.
void GetFieldsList(TList* list, TDataSet* dataSet, TComponent* component,
                   const AnsiString& fieldNames);
void GetFieldsArray(TDataSet* dataSet, TComponent* component, const AnsiString& fieldNames,
                    TFieldsArrXo& fields);
// Null clears every named field; anything else goes to FieldValues (an
// array with one element per field for several names).
void SetDataSetFieldValues(TDataSet* dataSet, const AnsiString& fieldNames, const Variant& value);

// Equality with exact rules for arrays (dimension 1, element by element)
// and Empty (unequal to anything but Empty); never raises.
bool VariantsEqual(const Variant& v1, const Variant& v2);
// Ordering with Null before every value.
TVariantRelationship CompareVariantsNullFirst(const Variant& v1, const Variant& v2);
// As CompareVariantsNullFirst, element by element for two arrays of the
// same shape; exactly one array is not equal.
TVariantRelationship CompareVariants(const Variant& v1, const Variant& v2);

// Removes a left click waiting in the queue for control's window when it
// lies on the control (and, for the first, inside its client area), so that
// the click that closes a drop-down does not also reach the control.
bool RemovePendingClickInClient(TControl* control);
bool RemovePendingClickOnControl(TControl* control);
// Shift, Ctrl and Alt as the keys stand now.
TShiftState GetCurrentShiftState();
// Whether a second click elapsed ms after the first, at point, makes a
// double click with the one at lastPoint.
bool IsWithinDoubleClick(const TPoint& lastPoint, const TPoint& point, Integer elapsed);
bool IsNumberFieldType(TFieldType fieldType);
