/*
 * Describes the published properties of the data editors and their helper objects to the runtime
 * type system, so that a form stream can read and write them by name. A property is given as a
 * name, a getter, usually a setter, and a rule for when it is stored. The work is done by
 * initialisers: a RegisterProperties call fills an otherwise unused constant, so the calls run
 * during static initialisation in the order they stand here. A class may be registered by several
 * calls that add up, as the combo box is by a shared list and then its own. DefineEditObjects is
 * the one function here meant for use at streaming time.
 */
#include "grid/editors/EditorsStreaming.h"

#include "grid/editors/CalculatorXo.h"
#include "grid/editors/DBCheckBoxXo.h"
#include "grid/editors/DBComboBoxXo.h"
#include "grid/editors/DBCtrlsXo.h"
#include "grid/editors/DBDateTimeEditXo.h"
#include "grid/editors/DBLookupXo.h"
#include "grid/editors/DBNumberEditXo.h"
#include "grid/editors/DropDownListsXo.h"
#include "grid/editors/ToolCtrlsXo.h"
#include "platform/runtime/NestedProperties.h"
#include "platform/runtime/TypInfo.h"

// Passes both pointers straight to DefinePublishedObjects, with no null check of its own. It takes
// the base class, so an editor derived from TCustomDBEditXo can call it with itself.
void DefineEditObjects(TFiler* filer, TCustomDBEditXo* edit) {
  DefinePublishedObjects(filer, edit);
}

// The data grid's streaming declares the same, for its own border.
RUNTIME_ENUM_TYPE(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow,
                  bsSizeToolWin)

namespace {

// Attaches a storing rule written as a lambda, for a property whose class has no member function
// that could be handed to Stored. It overwrites StoredProc, so a rule set earlier on the same
// description is lost. The rule receives the holder as a plain TObject and has to cast it down
// itself; that cast is unchecked, so a rule belongs only in the registration of the class it casts
// to.
TPropInfo StoredWhen(TPropInfo&& info, std::function<bool(const TObject*)> rule) {
  info.StoredProc = std::move(rule);
  return std::move(info);
}

// The published properties that the data edit classes share, for a class C
// that publishes them; C adds Text or Value and its own.
template <typename C>
bool RegisterDataEditProperties() {
  // The member pointers are looked up in C when the template is instantiated, so a class that
  // lacks one of these members, or hides it, fails to compile rather than losing a property at run
  // time. EditButtons, EmptyDataInfo and MRUList have a getter but no setter: a stream fills the
  // object the edit already has and does not replace it. The events pass one member pointer twice,
  // because the same field is both read and written. TypeName gives the published name of an event
  // type explicitly.
  return RegisterProperties<C>(
      Property("Alignment", &C::Alignment, &C::SetAlignment).Stored(&C::IsAlignmentStored),
      Property("AlwaysShowBorder", &C::AlwaysShowBorder, &C::SetAlwaysShowBorder).Default(false),
      Property("DataField", &C::DataField, &C::SetDataField).Stored(&C::IsDataFieldStored),
      Property("DataSource", &C::DataSource, &C::SetDataSource),
      Property("EditButtons", &C::EditButtons), Property("EmptyDataInfo", &C::EmptyDataInfo),
      Property("Flat", &C::Flat, &C::SetFlat).Default(false),
      Property("HighlightRequired", &C::HighlightRequired, &C::SetHighlightRequired).Default(false),
      Property("Images", &C::Images, &C::SetImages), Property("MRUList", &C::MRUList),
      Property("ReadOnly", &C::ReadOnly, &C::SetReadOnly).Default(false),
      Property("ShowHint", &C::ShowHint, &C::SetShowHint).Default(false),
      Property("Tooltips", &C::Tooltips, &C::SetTooltips).Default(false),
      Property("Visible", &C::Visible, &C::SetVisible).Default(true),
      Property("WantReturns", &C::WantReturns, &C::SetWantReturns).Default(false),
      Property("WantTabs", &C::WantTabs, &C::SetWantTabs).Default(false),
      Property("WordWrap", &C::WordWrap, &C::SetWordWrap).Default(false),
      Property("OnButtonClick", &C::OnButtonClick, &C::OnButtonClick),
      Property("OnButtonDown", &C::OnButtonDown, &C::OnButtonDown),
      Property("OnCheckDrawRequiredState", &C::OnCheckDrawRequiredState,
               &C::OnCheckDrawRequiredState)
          .TypeName("TOnCheckDrawRequiredStateEventXo"),
      Property("OnGetImageIndex", &C::OnGetImageIndex, &C::OnGetImageIndex),
      Property("OnUpdateData", &C::OnUpdateData, &C::OnUpdateData).TypeName("TUpdateDataEventXo"));
}

}  // namespace

// A Default is the value the writer leaves out, so it has to equal what a new object starts with;
// if the two differ, a setting saved at its default comes back as something else. Here ImageIndex
// -1 leaves no entry while 0, a usable index, is written. UseImageHeight defaults to true, so it
// appears in a stream when it is switched off.
[[maybe_unused]] const bool kTEditImageXoProperties = RegisterProperties<TEditImageXo>(
    Property("ImageIndex", &TEditImageXo::ImageIndex, &TEditImageXo::SetImageIndex).Default(-1),
    Property("Images", &TEditImageXo::Images, &TEditImageXo::SetImages),
    Property("UseImageHeight", &TEditImageXo::UseImageHeight, &TEditImageXo::SetUseImageHeight)
        .Default(true),
    Property("Visible", &TEditImageXo::Visible, &TEditImageXo::SetVisible).Default(false),
    Property("Width", &TEditImageXo::Width, &TEditImageXo::SetWidth).Default(0));

// Alignment has no default of its own and depends on the flag beside it. With AlignmentIsStored
// true, both are written, even if the alignment equals the one the control would use anyway; with
// it false, neither is. Font works in a similar way through IsFontStored, while ParentFont is left
// out as long as it is true.
[[maybe_unused]] const bool kTControlEmptyDataInfoXoProperties =
    RegisterProperties<TControlEmptyDataInfoXo>(
        StoredWhen(
            Property("Text", &TControlEmptyDataInfoXo::Text, &TControlEmptyDataInfoXo::SetText),
            [](const TObject* holder) {
              // Empty text leaves no entry in the stream. A single space is not empty, so it is
              // stored. The cast holds because this rule is attached to a property of
              // TControlEmptyDataInfoXo itself.
              return !static_cast<const TControlEmptyDataInfoXo*>(holder)->Text().empty();
            }),
        Property("Font", &TControlEmptyDataInfoXo::Font, &TControlEmptyDataInfoXo::SetFont)
            .Stored(&TControlEmptyDataInfoXo::IsFontStored),
        Property("ParentFont", &TControlEmptyDataInfoXo::ParentFont,
                 &TControlEmptyDataInfoXo::SetParentFont)
            .Default(true),
        // Held by AlignmentIsStored, written before it.
        Property("Alignment", &TControlEmptyDataInfoXo::Alignment,
                 &TControlEmptyDataInfoXo::SetAlignment)
            .Stored(&TControlEmptyDataInfoXo::AlignmentIsStored),
        Property("AlignmentIsStored", &TControlEmptyDataInfoXo::AlignmentIsStored,
                 &TControlEmptyDataInfoXo::SetAlignmentIsStored)
            .Default(false));

// Items carries neither a default nor a storing rule, unlike the five settings around it. A list
// with Limit 100 and Rows 7 writes neither number; with Limit 50 it writes Limit alone of the two.
// AutoAdd starts out true, so it is the switched-off state that gets stored.
[[maybe_unused]] const bool kTMRUListXoProperties = RegisterProperties<TMRUListXo>(
    Property("Active", &TMRUListXo::Active, &TMRUListXo::SetActive).Default(false),
    Property("AutoAdd", &TMRUListXo::AutoAdd, &TMRUListXo::SetAutoAdd).Default(true),
    Property("CaseSensitive", &TMRUListXo::CaseSensitive, &TMRUListXo::SetCaseSensitive)
        .Default(false),
    Property("Items", &TMRUListXo::Items, &TMRUListXo::SetItems),
    Property("Limit", &TMRUListXo::Limit, &TMRUListXo::SetLimit).Default(100),
    Property("Rows", &TMRUListXo::Rows, &TMRUListXo::SetRows).Default(7));

// Color and Font are stored by whether they were assigned, not by comparison with a fixed value,
// so a colour set on purpose is kept even if it matches the one the row would show anyway. The
// ShortCut default is cast to TShortCut so that it has the property's own type and not int.
// ShowIfNotInKeyList is on by default and Visible off, so a row that is to be shown has Visible in
// its stream.
[[maybe_unused]] const bool kTSpecRowXoProperties = RegisterProperties<TSpecRowXo>(
    Property("CellsText", &TSpecRowXo::CellsText, &TSpecRowXo::SetCellsText),
    Property("Color", &TSpecRowXo::Color, &TSpecRowXo::SetColor)
        .TypeName("TColor")
        .Stored(&TSpecRowXo::ColorAssigned),
    Property("Font", &TSpecRowXo::Font, &TSpecRowXo::SetFont).Stored(&TSpecRowXo::FontAssigned),
    Property("ShortCut", &TSpecRowXo::ShortCut, &TSpecRowXo::SetShortCut)
        .TypeName("TShortCut")
        .Default(TShortCut(32814)),
    Property("ShowIfNotInKeyList", &TSpecRowXo::ShowIfNotInKeyList,
             &TSpecRowXo::SetShowIfNotInKeyList)
        .Default(true),
    StoredWhen(Property("Value", &TSpecRowXo::Value, &TSpecRowXo::SetValue),
               [](const TObject* holder) {
                 // A Null value means that no value was given and leaves no entry. Zero and an
                 // empty string are not Null, so both are stored and survive a reload as real
                 // values.
                 return !VarIsNull(static_cast<const TSpecRowXo*>(holder)->Value());
               }),
    Property("Visible", &TSpecRowXo::Visible, &TSpecRowXo::SetVisible).Default(false));

// Lists the linked and nested objects, the events and Visible for the plain edit. It does not go
// through RegisterDataEditProperties, so a property added to the shared list does not reach
// TDBEditXo and has to be added here as well. Text, DataField and the other simple settings are
// not part of this call.
[[maybe_unused]] const bool kTDBEditXoObjectProperties = RegisterProperties<TDBEditXo>(
    Property("DataSource", &TDBEditXo::DataSource, &TDBEditXo::SetDataSource),
    Property("EditButtons", &TDBEditXo::EditButtons),
    Property("EmptyDataInfo", &TDBEditXo::EmptyDataInfo),
    Property("Images", &TDBEditXo::Images, &TDBEditXo::SetImages),
    Property("MRUList", &TDBEditXo::MRUList),
    Property("Visible", &TDBEditXo::Visible, &TDBEditXo::SetVisible).Default(true),
    Property("OnCheckDrawRequiredState", &TDBEditXo::OnCheckDrawRequiredState,
             &TDBEditXo::OnCheckDrawRequiredState)
        .TypeName("TOnCheckDrawRequiredStateEventXo"),
    Property("OnGetImageIndex", &TDBEditXo::OnGetImageIndex, &TDBEditXo::OnGetImageIndex),
    Property("OnUpdateData", &TDBEditXo::OnUpdateData, &TDBEditXo::OnUpdateData)
        .TypeName("TUpdateDataEventXo"));

// Also independent of the shared list, so additions there have to be repeated here. Unlike the
// plain edit's list it has EditButton, the editor's own button, next to the EditButtons
// collection, along with the button and drop-down events, but no EmptyDataInfo. Both button
// properties lack a setter, so a stream changes the existing objects in place.
[[maybe_unused]] const bool kTDBDateTimeEditXoObjectProperties = RegisterProperties<
    TDBDateTimeEditXo>(
    Property("DataSource", &TDBDateTimeEditXo::DataSource, &TDBDateTimeEditXo::SetDataSource),
    Property("EditButton", &TDBDateTimeEditXo::EditButton),
    Property("EditButtons", &TDBDateTimeEditXo::EditButtons),
    Property("Images", &TDBDateTimeEditXo::Images, &TDBDateTimeEditXo::SetImages),
    Property("MRUList", &TDBDateTimeEditXo::MRUList),
    Property("Visible", &TDBDateTimeEditXo::Visible, &TDBDateTimeEditXo::SetVisible).Default(true),
    Property("OnButtonClick", &TDBDateTimeEditXo::OnButtonClick, &TDBDateTimeEditXo::OnButtonClick),
    Property("OnButtonDown", &TDBDateTimeEditXo::OnButtonDown, &TDBDateTimeEditXo::OnButtonDown),
    Property("OnCheckDrawRequiredState", &TDBDateTimeEditXo::OnCheckDrawRequiredState,
             &TDBDateTimeEditXo::OnCheckDrawRequiredState)
        .TypeName("TOnCheckDrawRequiredStateEventXo"),
    Property("OnGetImageIndex", &TDBDateTimeEditXo::OnGetImageIndex,
             &TDBDateTimeEditXo::OnGetImageIndex),
    Property("OnUpdateData", &TDBDateTimeEditXo::OnUpdateData, &TDBDateTimeEditXo::OnUpdateData)
        .TypeName("TUpdateDataEventXo"),
    Property("OnCloseUp", &TDBDateTimeEditXo::OnCloseUp, &TDBDateTimeEditXo::OnCloseUp),
    Property("OnDropDown", &TDBDateTimeEditXo::OnDropDown, &TDBDateTimeEditXo::OnDropDown));

// The same five properties with the same defaults are registered again for
// TLookupComboboxDropDownBoxXo further down. The two lists are separate, so a default changed
// here, such as Rows 7, does not change there.
[[maybe_unused]] const bool kTDropDownBoxXoProperties = RegisterProperties<TDropDownBoxXo>(
    Property("Align", &TDropDownBoxXo::Align, &TDropDownBoxXo::SetAlign).Default(daLeft),
    Property("AutoDrop", &TDropDownBoxXo::AutoDrop, &TDropDownBoxXo::SetAutoDrop).Default(false),
    Property("Rows", &TDropDownBoxXo::Rows, &TDropDownBoxXo::SetRows).Default(7),
    Property("Sizable", &TDropDownBoxXo::Sizable, &TDropDownBoxXo::SetSizable).Default(false),
    Property("Width", &TDropDownBoxXo::Width, &TDropDownBoxXo::SetWidth).Default(0));

// The shared list is registered first and the combo box's own list follows. The order is fixed,
// since constants in one source file are initialised from top to bottom.
[[maybe_unused]] const bool kTDBComboBoxXoEditProperties =
    RegisterDataEditProperties<TDBComboBoxXo>();

// Adds to the shared list above, so a name must not occur in both. OnGetItemImageIndex is a
// different property from the shared OnGetImageIndex. Text is here and not in the shared list
// because the number edit publishes Value in its place. IsTextStored decides whether Text is
// written.
[[maybe_unused]] const bool kTDBComboBoxXoProperties = RegisterProperties<TDBComboBoxXo>(
    Property("Text", &TDBComboBoxXo::Text, &TDBComboBoxXo::SetText)
        .Stored(&TDBComboBoxXo::IsTextStored),
    Property("DropDownBox", &TDBComboBoxXo::DropDownBox, &TDBComboBoxXo::SetDropDownBox),
    Property("Items", &TDBComboBoxXo::Items, &TDBComboBoxXo::SetItems),
    Property("KeyItems", &TDBComboBoxXo::KeyItems, &TDBComboBoxXo::SetKeyItems),
    Property("OnCloseUp", &TDBComboBoxXo::OnCloseUp, &TDBComboBoxXo::OnCloseUp),
    Property("OnDropDown", &TDBComboBoxXo::OnDropDown, &TDBComboBoxXo::OnDropDown),
    Property("OnGetItemImageIndex", &TDBComboBoxXo::OnGetItemImageIndex,
             &TDBComboBoxXo::OnGetItemImageIndex),
    Property("OnNotInList", &TDBComboBoxXo::OnNotInList, &TDBComboBoxXo::OnNotInList));

// The template does nothing until it is called, so a class that is to have the shared properties
// needs a constant like this one. Without it the number edit would keep just the list that
// follows, with no DataField or DataSource.
[[maybe_unused]] const bool kTDBNumberEditXoEditProperties =
    RegisterDataEditProperties<TDBNumberEditXo>();

// The quoted names are what a stream contains, so renaming one, even the lower-case currency,
// makes saved forms unreadable for that property. They need not match the accessors: currency is
// read through IsCurrency, and Value through NumberValue. DecimalPlaces is left out at 2, while
// the rest ask a member function. Value stands after MaxValue and MinValue, so reading in list
// order sets the limits before the value.
[[maybe_unused]] const bool kTDBNumberEditXoProperties = RegisterProperties<TDBNumberEditXo>(
    Property("DecimalPlaces", &TDBNumberEditXo::DecimalPlaces, &TDBNumberEditXo::SetDecimalPlaces)
        .Default(2u),
    Property("DisplayFormat", &TDBNumberEditXo::DisplayFormat, &TDBNumberEditXo::SetDisplayFormat)
        .Stored(&TDBNumberEditXo::IsDisplayFormatStored),
    Property("currency", &TDBNumberEditXo::IsCurrency, &TDBNumberEditXo::SetCurrency)
        .Stored(&TDBNumberEditXo::IsCurrencyStored),
    Property("Increment", &TDBNumberEditXo::Increment, &TDBNumberEditXo::SetIncrement)
        .Stored(&TDBNumberEditXo::IsIncrementStored),
    Property("MaxValue", &TDBNumberEditXo::MaxValue, &TDBNumberEditXo::SetMaxValue)
        .Stored(&TDBNumberEditXo::IsMaxValueStored),
    Property("MinValue", &TDBNumberEditXo::MinValue, &TDBNumberEditXo::SetMinValue)
        .Stored(&TDBNumberEditXo::IsMinValueStored),
    Property("Value", &TDBNumberEditXo::NumberValue, &TDBNumberEditXo::SetValue)
        .Stored(&TDBNumberEditXo::IsValueStored));

// The check box has its own complete list, because it lacks most of what the shared one names.
// Alignment is given the type name TLeftRight, a subrange of TAlignment in the Delphi library that
// C++ has no type for. Checked can say just yes or no, so a third, grayed state has to travel in
// State, whose storing is decided by IsStateStored. ValueChecked and ValueUnchecked are likewise
// written when their own rules say so.
[[maybe_unused]] const bool kTDBCheckBoxXoProperties = RegisterProperties<TDBCheckBoxXo>(
    Property("Alignment", &TDBCheckBoxXo::Alignment, &TDBCheckBoxXo::SetAlignment)
        .TypeName("TLeftRight")
        .Default(taRightJustify),
    Property("AllowGrayed", &TDBCheckBoxXo::AllowGrayed, &TDBCheckBoxXo::SetAllowGrayed)
        .Default(false),
    Property("AlwaysShowBorder", &TDBCheckBoxXo::AlwaysShowBorder,
             &TDBCheckBoxXo::SetAlwaysShowBorder)
        .Default(false),
    Property("Checked", &TDBCheckBoxXo::Checked, &TDBCheckBoxXo::SetChecked).Default(false),
    Property("DataField", &TDBCheckBoxXo::DataField, &TDBCheckBoxXo::SetDataField)
        .Stored(&TDBCheckBoxXo::IsDataFieldStored),
    Property("DataSource", &TDBCheckBoxXo::DataSource, &TDBCheckBoxXo::SetDataSource),
    Property("Flat", &TDBCheckBoxXo::Flat, &TDBCheckBoxXo::SetFlat).Default(false),
    Property("ReadOnly", &TDBCheckBoxXo::ReadOnly, &TDBCheckBoxXo::SetReadOnly).Default(false),
    Property("State", &TDBCheckBoxXo::State, &TDBCheckBoxXo::SetState)
        .Stored(&TDBCheckBoxXo::IsStateStored),
    Property("ValueChecked", &TDBCheckBoxXo::ValueChecked, &TDBCheckBoxXo::SetValueChecked)
        .Stored(&TDBCheckBoxXo::IsValueCheckedStored),
    Property("ValueUnchecked", &TDBCheckBoxXo::ValueUnchecked, &TDBCheckBoxXo::SetValueUnchecked)
        .Stored(&TDBCheckBoxXo::IsValueUncheckedStored));

// The keypad itself is built in code; its form settings are stored.
[[maybe_unused]] const bool kTCalculatorXoProperties = RegisterProperties<TCalculatorXo>(
    Property("BorderStyle", &TCalculatorXo::BorderStyle, &TCalculatorXo::SetBorderStyle)
        .TypeName("TBorderStyle")
        .Default(bsNone),
    Property("ClientHeight", &TCalculatorXo::ClientHeight, &TCalculatorXo::SetClientHeight),
    Property("ClientWidth", &TCalculatorXo::ClientWidth, &TCalculatorXo::SetClientWidth),
    Property("Color", &TCalculatorXo::Color, &TCalculatorXo::SetColor)
        .TypeName("TColor")
        .Default(clBtnFace),
    Property("Font", &TCalculatorXo::Font, &TCalculatorXo::SetFont),
    Property("OldCreateOrder", &TCalculatorXo::OldCreateOrder, &TCalculatorXo::SetOldCreateOrder)
        .Default(false),
    Property("PixelsPerInch", &TCalculatorXo::PixelsPerInch, &TCalculatorXo::SetPixelsPerInch),
    Property("Panel1", &TCalculatorXo::Panel1), Property("TextBox", &TCalculatorXo::TextBox),
    Property("spEqual", &TCalculatorXo::spEqual));

// The settings a grid column's drop-down box and a lookup combo's share;
// Columns, ColumnDefValues, Options and SortLocal live on the drop-down grid:
// the lookup combo's box publishes those it reaches without making the grid.
[[maybe_unused]] const bool kTColumnDropDownBoxXoProperties =
    RegisterProperties<TColumnDropDownBoxXo>(
        Property("AutoFitColWidths", &TColumnDropDownBoxXo::AutoFitColWidths,
                 &TColumnDropDownBoxXo::AutoFitColWidths)
            .Default(true),
        Property("ListSource", &TColumnDropDownBoxXo::ListSource,
                 &TColumnDropDownBoxXo::SetListSource),
        Property("UseMultiTitle", &TColumnDropDownBoxXo::UseMultiTitle,
                 &TColumnDropDownBoxXo::UseMultiTitle)
            .Default(false));

// Most accessors are members of the base TColumnDropDownBoxXo, but they are registered for the
// derived class, so the base box does not gain these names from this call. Columns is read through
// MadeColumns and has no setter; IsColumnsStored decides whether it is written. Options is left
// out when the whole set equals kNewLookupGridOptions, so changing that constant changes what
// existing forms without an Options entry mean.
[[maybe_unused]] const bool kTLookupComboboxDropDownBoxXoProperties =
    RegisterProperties<TLookupComboboxDropDownBoxXo>(
        Property("Align", &TColumnDropDownBoxXo::Align, &TColumnDropDownBoxXo::Align)
            .Default(daLeft),
        Property("AutoDrop", &TColumnDropDownBoxXo::AutoDrop, &TColumnDropDownBoxXo::AutoDrop)
            .Default(false),
        Property("Rows", &TColumnDropDownBoxXo::Rows, &TColumnDropDownBoxXo::Rows).Default(7),
        Property("ShowTitles", &TColumnDropDownBoxXo::ShowTitles, &TColumnDropDownBoxXo::ShowTitles)
            .Default(false),
        Property("Sizable", &TColumnDropDownBoxXo::Sizable, &TColumnDropDownBoxXo::Sizable)
            .Default(false),
        Property("SpecRow", &TColumnDropDownBoxXo::SpecRow, &TColumnDropDownBoxXo::SetSpecRow),
        Property("Width", &TColumnDropDownBoxXo::Width, &TColumnDropDownBoxXo::Width).Default(0),
        Property("Columns", &TLookupComboboxDropDownBoxXo::MadeColumns)
            .Stored(&TLookupComboboxDropDownBoxXo::IsColumnsStored),
        Property("Options", &TColumnDropDownBoxXo::Options, &TColumnDropDownBoxXo::SetOptions)
            .Default(kNewLookupGridOptions),
        Property("SortLocal", &TLookupComboboxDropDownBoxXo::LookupSortLocal,
                 &TLookupComboboxDropDownBoxXo::SetLookupSortLocal)
            .Default(false));

// The third user of the shared list. From it come DataField and DataSource, which bind the edited
// field; the list side, with KeyField, ListField and ListSource, is in the class's own list below.
// The two sources are separate properties and may point to different data.
[[maybe_unused]] const bool kTDBLookupComboboxXoEditProperties =
    RegisterDataEditProperties<TDBLookupComboboxXo>();

// The drop-down grid's own events (OnDropDownBoxCheckButton and the like)
// are registered by the grid library, which knows their types.
[[maybe_unused]] const bool kTDBLookupComboboxXoProperties =
    RegisterProperties<TDBLookupComboboxXo>(
        Property("DropDownBox", &TDBLookupComboboxXo::DropDownBox,
                 &TDBLookupComboboxXo::SetDropDownBox),
        Property("KeyField", &TDBLookupComboboxXo::KeyField, &TDBLookupComboboxXo::SetKeyField)
            .Stored(&TDBLookupComboboxXo::IsKeyFieldStored),
        Property("ListField", &TDBLookupComboboxXo::ListField, &TDBLookupComboboxXo::SetListField)
            .Stored(&TDBLookupComboboxXo::IsListFieldStored),
        Property("ListFieldIndex", &TDBLookupComboboxXo::ListFieldIndex,
                 &TDBLookupComboboxXo::SetListFieldIndex)
            .Default(0),
        Property("ListSource", &TDBLookupComboboxXo::ListSource,
                 &TDBLookupComboboxXo::SetListSource),
        Property("Style", &TDBLookupComboboxXo::Style, &TDBLookupComboboxXo::SetStyle)
            .Default(csDropDownListXo),
        Property("OnCloseUp", &TDBLookupComboboxXo::OnCloseUp, &TDBLookupComboboxXo::OnCloseUp),
        Property("OnDropDown", &TDBLookupComboboxXo::OnDropDown, &TDBLookupComboboxXo::OnDropDown),
        Property("OnKeyValueChanged", &TDBLookupComboboxXo::OnKeyValueChanged,
                 &TDBLookupComboboxXo::OnKeyValueChanged),
        Property("OnNotInList", &TDBLookupComboboxXo::OnNotInList,
                 &TDBLookupComboboxXo::OnNotInList));

// The getters return the raw slot and not the fallback. With NormalImages set and HotImages left
// null, HotImages still reads as null here, although painting falls back to the normal list, so
// the borrowed list is not stored as if it had been chosen. Reading goes through the setters,
// which all lead to SetImages with slots 0 to 3. The four image indices are not in this list.
[[maybe_unused]] const bool kTEditButtonImagesXoListProperties =
    RegisterProperties<TEditButtonImagesXo>(
        Property("NormalImages", &TEditButtonImagesXo::NormalImages,
                 &TEditButtonImagesXo::SetNormalImages),
        Property("HotImages", &TEditButtonImagesXo::HotImages, &TEditButtonImagesXo::SetHotImages),
        Property("PressedImages", &TEditButtonImagesXo::PressedImages,
                 &TEditButtonImagesXo::SetPressedImages),
        Property("DisabledImages", &TEditButtonImagesXo::DisabledImages,
                 &TEditButtonImagesXo::SetDisabledImages));

// The glyph's bitmap data is defined by the button itself.
[[maybe_unused]] const bool kTEditButtonXoObjectProperties = RegisterProperties<TEditButtonXo>(
    Property("Action", &TEditButtonXo::Action, &TEditButtonXo::SetAction),
    Property("DropdownMenu", &TEditButtonXo::DropdownMenu, &TEditButtonXo::SetDropdownMenu),
    Property("Glyph", &TEditButtonXo::Glyph, &TEditButtonXo::SetGlyph),
    Property("Images", &TEditButtonXo::Images, &TEditButtonXo::SetImages));
