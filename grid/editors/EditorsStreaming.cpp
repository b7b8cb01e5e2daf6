#include "grid/editors/EditorsStreaming.h"

#include "grid/editors/DBComboBoxXo.h"
#include "grid/editors/DBCtrlsXo.h"
#include "grid/editors/DBDateTimeEditXo.h"
#include "grid/editors/DBNumberEditXo.h"
#include "grid/editors/DropDownListsXo.h"
#include "grid/editors/ToolCtrlsXo.h"
#include "platform/runtime/NestedProperties.h"
#include "platform/runtime/TypInfo.h"

RUNTIME_METHOD_TYPE(TCloseUpEventXo)

void DefineEditObjects(TFiler* filer, TCustomDBEditXo* edit) {
  DefinePublishedObjects(filer, edit);
}

namespace {

TPropInfo StoredWhen(TPropInfo&& info, std::function<bool(const TObject*)> rule) {
  info.StoredProc = std::move(rule);
  return std::move(info);
}

}  // namespace

[[maybe_unused]] const bool kTEditImageXoProperties = RegisterProperties<TEditImageXo>(
    Property("ImageIndex", &TEditImageXo::ImageIndex, &TEditImageXo::SetImageIndex).Default(-1),
    Property("Images", &TEditImageXo::Images, &TEditImageXo::SetImages),
    Property("UseImageHeight", &TEditImageXo::UseImageHeight, &TEditImageXo::SetUseImageHeight)
        .Default(true),
    Property("Visible", &TEditImageXo::Visible, &TEditImageXo::SetVisible).Default(false),
    Property("Width", &TEditImageXo::Width, &TEditImageXo::SetWidth).Default(0));

[[maybe_unused]] const bool kTControlEmptyDataInfoXoProperties =
    RegisterProperties<TControlEmptyDataInfoXo>(
        StoredWhen(
            Property("Text", &TControlEmptyDataInfoXo::Text, &TControlEmptyDataInfoXo::SetText),
            [](const TObject* holder) {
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

[[maybe_unused]] const bool kTMRUListXoProperties = RegisterProperties<TMRUListXo>(
    Property("Active", &TMRUListXo::Active, &TMRUListXo::SetActive).Default(false),
    Property("AutoAdd", &TMRUListXo::AutoAdd, &TMRUListXo::SetAutoAdd).Default(true),
    Property("CaseSensitive", &TMRUListXo::CaseSensitive, &TMRUListXo::SetCaseSensitive)
        .Default(false),
    Property("Items", &TMRUListXo::Items, &TMRUListXo::SetItems),
    Property("Limit", &TMRUListXo::Limit, &TMRUListXo::SetLimit).Default(100),
    Property("Rows", &TMRUListXo::Rows, &TMRUListXo::SetRows).Default(7));

[[maybe_unused]] const bool kTSpecRowXoProperties = RegisterProperties<TSpecRowXo>(
    Property("CellsText", &TSpecRowXo::CellsText, &TSpecRowXo::SetCellsText),
    Property("Color", &TSpecRowXo::Color, &TSpecRowXo::SetColor)
        .TypeName("TColor")
        .Stored(&TSpecRowXo::ColorAssigned),
    Property("ShortCut", &TSpecRowXo::ShortCut, &TSpecRowXo::SetShortCut)
        .TypeName("TShortCut")
        .Default(TShortCut(32814)),
    Property("ShowIfNotInKeyList", &TSpecRowXo::ShowIfNotInKeyList,
             &TSpecRowXo::SetShowIfNotInKeyList)
        .Default(true),
    StoredWhen(Property("Value", &TSpecRowXo::Value, &TSpecRowXo::SetValue),
               [](const TObject* holder) {
                 return !VarIsNull(static_cast<const TSpecRowXo*>(holder)->Value());
               }),
    Property("Visible", &TSpecRowXo::Visible, &TSpecRowXo::SetVisible).Default(false));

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

[[maybe_unused]] const bool kTDBDateTimeEditXoObjectProperties = RegisterProperties<
    TDBDateTimeEditXo>(
    Property("DataSource", &TDBDateTimeEditXo::DataSource, &TDBDateTimeEditXo::SetDataSource),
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

[[maybe_unused]] const bool kTDBNumberEditXoProperties = RegisterProperties<TDBNumberEditXo>(
    Property("Alignment", &TDBNumberEditXo::Alignment, &TDBNumberEditXo::SetAlignment)
        .Stored(&TDBNumberEditXo::IsAlignmentStored),
    Property("AlwaysShowBorder", &TDBNumberEditXo::AlwaysShowBorder,
             &TDBNumberEditXo::SetAlwaysShowBorder)
        .Default(false),
    Property("DataField", &TDBNumberEditXo::DataField, &TDBNumberEditXo::SetDataField)
        .Stored(&TDBNumberEditXo::IsDataFieldStored),
    Property("DataSource", &TDBNumberEditXo::DataSource, &TDBNumberEditXo::SetDataSource),
    Property("DecimalPlaces", &TDBNumberEditXo::DecimalPlaces, &TDBNumberEditXo::SetDecimalPlaces)
        .Default(2),
    Property("DisplayFormat", &TDBNumberEditXo::DisplayFormat, &TDBNumberEditXo::SetDisplayFormat)
        .Stored(&TDBNumberEditXo::IsDisplayFormatStored),
    Property("Currency", &TDBNumberEditXo::IsCurrency, &TDBNumberEditXo::SetCurrency)
        .Stored(&TDBNumberEditXo::IsCurrencyStored),
    Property("EditButtons", &TDBNumberEditXo::EditButtons),
    Property("Flat", &TDBNumberEditXo::Flat, &TDBNumberEditXo::SetFlat).Default(false),
    Property("HighlightRequired", &TDBNumberEditXo::HighlightRequired,
             &TDBNumberEditXo::SetHighlightRequired)
        .Default(false),
    Property("Images", &TDBNumberEditXo::Images, &TDBNumberEditXo::SetImages),
    Property("Increment", &TDBNumberEditXo::Increment, &TDBNumberEditXo::SetIncrement)
        .Stored(&TDBNumberEditXo::IsIncrementStored),
    Property("MaxValue", &TDBNumberEditXo::MaxValue, &TDBNumberEditXo::SetMaxValue)
        .Stored(&TDBNumberEditXo::IsMaxValueStored),
    Property("MinValue", &TDBNumberEditXo::MinValue, &TDBNumberEditXo::SetMinValue)
        .Stored(&TDBNumberEditXo::IsMinValueStored),
    Property("MRUList", &TDBNumberEditXo::MRUList),
    Property("ReadOnly", &TDBNumberEditXo::ReadOnly, &TDBNumberEditXo::SetReadOnly).Default(false),
    Property("ShowHint", &TDBNumberEditXo::ShowHint, &TDBNumberEditXo::SetShowHint).Default(false),
    Property("Tooltips", &TDBNumberEditXo::Tooltips, &TDBNumberEditXo::SetTooltips).Default(false),
    Property("Value", &TDBNumberEditXo::NumberValue, &TDBNumberEditXo::SetValue)
        .Stored(&TDBNumberEditXo::IsValueStored),
    Property("Visible", &TDBNumberEditXo::Visible, &TDBNumberEditXo::SetVisible).Default(true),
    Property("OnButtonClick", &TDBNumberEditXo::OnButtonClick, &TDBNumberEditXo::OnButtonClick),
    Property("OnButtonDown", &TDBNumberEditXo::OnButtonDown, &TDBNumberEditXo::OnButtonDown),
    Property("OnCheckDrawRequiredState", &TDBNumberEditXo::OnCheckDrawRequiredState,
             &TDBNumberEditXo::OnCheckDrawRequiredState)
        .TypeName("TOnCheckDrawRequiredStateEventXo"),
    Property("OnGetImageIndex", &TDBNumberEditXo::OnGetImageIndex,
             &TDBNumberEditXo::OnGetImageIndex),
    Property("OnUpdateData", &TDBNumberEditXo::OnUpdateData, &TDBNumberEditXo::OnUpdateData)
        .TypeName("TUpdateDataEventXo"));
