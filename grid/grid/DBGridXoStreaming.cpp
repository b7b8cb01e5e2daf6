// The data grid in component streams: the published properties of the grid,
// its columns, titles, footers and the objects it owns, the stored column
// collection, and the detail panel's container as the grid's child.
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBLookupGridsXo.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/NestedProperties.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"

// Decides what a data grid and the objects it owns put into a component stream, and reads it back.
// Static initializers fill a property table per class with getters, setters and rules for leaving
// a value out; for settings that follow a default, the rule asks the owning column or footer to
// compare its own value with that default. WriteState and ReadState handle the grid's values and
// its detail container, while WriteChild, WriteChildren and ReadChildren walk the controls placed
// on it. Both directions share one order of names, values and list ends, so a change on one side
// needs its counterpart on the other.
RUNTIME_ENUM_TYPE(TDBGridOption, dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator,
                  dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect,
                  dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect)
RUNTIME_SET_TYPE(TDBGridOptions, TDBGridOption)
RUNTIME_ENUM_TYPE(TDBGridXoOption, dghFixed3D, dghFrozen3D, dghFooter3D, dghData3D,
                  dghResizeWholeRightPart, dghHighlightFocus, dghClearSelection,
                  dghFitRowHeightToText, dghAutoSortMarking, dghMultiSortMarking, dghEnterAsTab,
                  dghTraceColSizing, dghIncSearch, dghPreferIncSearch, dghRowHighlight,
                  dghDblClickOptimizeColWidth, dghDialogFind, dghRecordMoving, dghShowRecNo,
                  dghColumnResize, dghColumnMove, dghAutoFitRowHeight, dghHotTrack,
                  dghExtendVertLines)
RUNTIME_SET_TYPE(TDBGridXoOptions, TDBGridXoOption)
RUNTIME_ENUM_TYPE(TDBGridXoIndicatorOption, gioShowRowIndicatorXo, gioShowRecNoXo,
                  gioShowRowselCheckboxesXo)
RUNTIME_SET_TYPE(TDBGridXoIndicatorOptions, TDBGridXoIndicatorOption)
RUNTIME_ENUM_TYPE(TDBGridXoAllowedOperation, alopInsertXo, alopUpdateXo, alopDeleteXo, alopAppendXo)
RUNTIME_SET_TYPE(TDBGridXoAllowedOperations, TDBGridXoAllowedOperation)
RUNTIME_ENUM_TYPE(TDBGridXoSelectionType, gstRecordBookmarks, gstRectangle, gstColumns, gstAll,
                  gstNon)
RUNTIME_SET_TYPE(TDBGridXoAllowedSelections, TDBGridXoSelectionType)
RUNTIME_ENUM_TYPE(TDBGridXoEditAction, geaCutXo, geaCopyXo, geaPasteXo, geaDeleteXo, geaSelectAllXo)
RUNTIME_SET_TYPE(TDBGridXoEditActions, TDBGridXoEditAction)
RUNTIME_ENUM_TYPE(TEditButtonsShowOptionXo, sebShowOnlyForCurCellXo, sebShowOnlyForCurRowXo,
                  sebShowOnlyWhenGridActiveXo, sebShowOnlyWhenDataEditingXo)
RUNTIME_SET_TYPE(TEditButtonsShowOptionsXo, TEditButtonsShowOptionXo)
RUNTIME_ENUM_TYPE(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow,
                  bsSizeToolWin)
RUNTIME_ENUM_TYPE(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace)
RUNTIME_ENUM_TYPE(TBevelKind, bkNone, bkTile, bkSoft, bkFlat)
RUNTIME_ENUM_TYPE(TBevelEdge, beLeft, beTop, beRight, beBottom)
RUNTIME_SET_TYPE(TBevelEdges, TBevelEdge)
RUNTIME_ENUM_TYPE(TSTFilterLocationXo, stflUnderTitleFilterXo, stflInTitleFilterXo)
RUNTIME_ENUM_TYPE(TGridRowPanelNavKeysNavigationTypeXo, rpntRowToRowXo, rpntCellToCellXo)
RUNTIME_ENUM_TYPE(TGridRowPanelTabNavigationTypeXo, rpntUpToDownPriorityXo,
                  rpntLeftToRightPriorityXo)
RUNTIME_ENUM_TYPE(TScrollBarVisibleModeXo, sbAlwaysShowXo, sbNeverShowXo, sbAutoShowXo)
RUNTIME_ENUM_TYPE(TTextLayout, tlTop, tlCenter, tlBottom)
RUNTIME_ENUM_TYPE(TSortMarkerXo, smNoneXo, smDownXo, smUpXo)
RUNTIME_ENUM_TYPE(TTextOrientationXo, tohHorizontal, tohVertical)
RUNTIME_ENUM_TYPE(TColumnButtonStyleXo, cbsAuto, cbsEllipsis, cbsNone, cbsUpDown, cbsDropDown,
                  cbsAltUpDown, cbsAltDropDown)
RUNTIME_ENUM_TYPE(TFooterValueType, fvtNon, fvtSum, fvtAvg, fvtCount, fvtFieldValue, fvtStaticText)
RUNTIME_ENUM_TYPE(TSortOrderXo, soAscXo, soDescXo)

using TDBGridXoNotifyEvent = std::function<void(TCustomDBGridXo* sender)>;
using TDBGridXoBuildIndicatorTitleMenu =
    std::function<void(TCustomDBGridXo* grid, TPopupMenu*& menu)>;
using TGetBtnXoParamsEvent =
    std::function<void(TObject* sender, TColumnXo* column, TFont* font, TColor& background,
                       TSortMarkerXo& sortMarker, bool isDown)>;
// An alias of std::function is not a distinct type: two aliases with the same signature are one
// type to the compiler, whatever they are called. Some property entries below therefore state the
// name of their event type themselves with TypeName, as OnGetRowHeight does with
// TGetDBGridXoRowHeightEvent. When an event property is added, check which of the two ways gives
// it its type name.
RUNTIME_METHOD_TYPE(TDBGridXoNotifyEvent)
RUNTIME_METHOD_TYPE(TDBGridXoBuildIndicatorTitleMenu)
RUNTIME_METHOD_TYPE(TGetBtnXoParamsEvent)
RUNTIME_METHOD_TYPE(TDBGridXoClickEvent)
RUNTIME_METHOD_TYPE(TGridXoCellMouseEvent)
RUNTIME_METHOD_TYPE(TCheckTitleXoBtnEvent)
RUNTIME_METHOD_TYPE(TTitleXoClickEvent)
RUNTIME_METHOD_TYPE(TMovedEvent)
RUNTIME_METHOD_TYPE(TGetCellXoParamsEvent)
RUNTIME_METHOD_TYPE(TDBGridXoAdvDrawColumnDataEvent)
RUNTIME_METHOD_TYPE(TDrawColumnXoCellEvent)
RUNTIME_METHOD_TYPE(TDrawDataCellEvent)
RUNTIME_METHOD_TYPE(TGetFooterParamsEvent)
RUNTIME_METHOD_TYPE(TDrawFooterCellEvent)
RUNTIME_METHOD_TYPE(TDBGridXoDataHintShowEvent)
RUNTIME_METHOD_TYPE(TDBGridXoHintShowPauseEvent)
RUNTIME_METHOD_TYPE(TDBGridXoFillSTFilterListValuesEvent)
RUNTIME_METHOD_TYPE(TGridMoveRecordsEventXo)
RUNTIME_METHOD_TYPE(TDBGridXoRowDetailPanelShowEvent)
RUNTIME_METHOD_TYPE(TDBGridXoDataGroupGetGroupRowTextEvent)
RUNTIME_METHOD_TYPE(TDBGridXoDataGroupGetGroupRowParamsEvent)
RUNTIME_METHOD_TYPE(TDBGridXoDataGroupGetKeyValueEvent)
RUNTIME_METHOD_TYPE(TDBGridXoColumnGroupGetKeyValueEvent)
RUNTIME_METHOD_TYPE(TDBGridXoDataGroupGetKeyValueAsTextEvent)
RUNTIME_METHOD_TYPE(TGetColCellParamsEventXo)
RUNTIME_METHOD_TYPE(TColCellUpdateDataEventXo)

namespace {

// The value of an ordinal or text property as text, to compare an own value
// with the default one.
AnsiString ValueText(const TPropValue& value) {
  // get_if gives null when the variant holds another alternative, so the two tests run in turn
  // without throwing. An ordinal 12 becomes the text "12".
  if (const auto* ordinal = std::get_if<Int64>(&value))
    return IntToStr(*ordinal);
  if (const auto* text = std::get_if<AnsiString>(&value))
    return *text;
  // A value of another kind gives an empty text. Own value and default would then look equal and
  // the setting would not be stored, so the Defaulted helpers suit ordinal and text properties;
  // Font goes through a rule that looks at the assigned flag instead.
  return AnsiString();
}

// A setting of a column or its title that follows a default until it is
// set: stored when it holds an own value other than its default.
TPropInfo Defaulted(TPropInfo&& info, TColumnXoValue flag) {
  // The getter is copied into the rule, so the rule stays valid after info has been moved into the
  // property table. Assigning StoredProc replaces a storing rule set on info earlier, which is why
  // a setting wrapped here carries no Stored of its own.
  info.StoredProc = [flag, read = info.Getter](const TObject* holder) {
    // Serves two kinds of holder, a column or a column's title, because the column keeps the
    // assigned flags of both. What is not a column is cast to a title without a check, so this
    // helper may wrap properties of just these two classes.
    const auto* column = dynamic_cast<const TColumnXo*>(holder);
    if (!column)
      column = static_cast<const TColumnTitleXo*>(holder)->Column();
    // The read is passed on as a function rather than a finished text, because OwnValueDiffers
    // runs it twice: once with the flag set and once with it taken out.
    return column->OwnValueDiffers(flag, [&] { return ValueText(read(holder)); });
  };
  // A named rvalue reference is itself an lvalue, so the move is spelled out to hand the record
  // over with its function objects instead of copying them.
  return std::move(info);
}

// A defaulted setting stored whenever it holds an own value.
TPropInfo StoredWhenAssigned(TPropInfo&& info, TColumnXoValue flag) {
  // Looks at the flag alone and compares nothing. A title font that was set explicitly is thus
  // written even if it happens to equal the font it would otherwise follow, and it stays an own
  // value after reading. The holder must be a column or a title, as for Defaulted.
  info.StoredProc = [flag](const TObject* holder) {
    const auto* column = dynamic_cast<const TColumnXo*>(holder);
    if (!column)
      column = static_cast<const TColumnTitleXo*>(holder)->Column();
    return column->AssignedValues().Contains(flag);
  };
  return std::move(info);
}

// The footer's counterpart of Defaulted. A footer keeps its own set of assigned values, with flags
// of type TColumnFooterValue, so the holder is cast straight to the footer and no column is looked
// up. The cast is unchecked: use it for properties of TColumnFooterXo.
TPropInfo FooterDefaulted(TPropInfo&& info, TColumnFooterValue flag) {
  info.StoredProc = [flag, read = info.Getter](const TObject* holder) {
    return static_cast<const TColumnFooterXo*>(holder)->OwnValueDiffers(
        flag, [&] { return ValueText(read(holder)); });
  };
  return std::move(info);
}

// The general form for a rule that fits none of the helpers above. The rule gets the object being
// written as a plain TObject and casts it itself, so it has to be attached to a property of the
// class it casts to.
TPropInfo StoredWhen(TPropInfo&& info, std::function<bool(const TObject*)> rule) {
  info.StoredProc = std::move(rule);
  return std::move(info);
}

// The name a child is stored under and the one that is read into the grid's
// own detail container.
const AnsiString kRowDetailData = "RowDetailData";

// Declared ahead because WriteChild and WriteChildren call each other, one level of nesting per
// round.
void WriteChild(TWriter* writer, TComponent* child, TComponent* root);

// The controls placed on a container: those its root owns.
void WriteChildren(TWriter* writer, TComponent* parent, TComponent* root) {
  // A child that is not a windowed control can hold no controls, so the cast fails and nothing but
  // the list end is written. On a container, a control whose owner is not the root is skipped
  // together with what lies on it, since the walk does not descend into it. That keeps parts a
  // composite control makes for itself out of the stream.
  if (auto* container = dynamic_cast<TWinControl*>(parent))
    for (Integer i = 0; i < container->ControlCount(); ++i)
      if (TControl* control = container->Controls(i); control->Owner() == root)
        WriteChild(writer, control, root);
  // Written even when no child was, because ReadChildren looks for this mark after the values of
  // each child it reads. Without it the reader would take the following data for another child.
  writer->WriteListEnd();
}

// Two list ends follow the names: the first closes the values, the second, written by
// WriteChildren, closes the children. A panel P holding a label L gives: P's class and name, P's
// values, end, L's class and name, L's values, end, end of L's children, end of P's children.
// ReadChildren consumes the items in exactly this sequence.
void WriteChild(TWriter* writer, TComponent* child, TComponent* root) {
  writer->WriteString(child->ClassName());
  writer->WriteString(child->Name());
  writer->WriteProperties(child);
  writer->WriteListEnd();
  WriteChildren(writer, child, root);
}

// Reads one value after another into the component and then consumes the list end, leaving the
// reader at the first child or at the end of the children. An empty list is fine: the loop does
// not run and the mark is still taken.
void ReadProperties(TReader* reader, TComponent* component) {
  while (!reader->EndOfList())
    reader->ReadProperty(component);
  reader->ReadListEnd();
}

// Reads the children stored after a component's values, each made by its
// registered class, owned by owner and placed on parent, and the controls
// placed on it in turn; every child read gets its Loaded.
void ReadChildren(TReader* reader, TWinControl* parent, TComponent* owner,
                  std::vector<TComponent*>& loaded) {
  // The recursion mirrors WriteChild: two strings, the values up to their end, then the children
  // up to theirs. The loop's own end mark is consumed after it, so on return the reader stands
  // right behind this parent's children.
  while (!reader->EndOfList()) {
    const AnsiString className = reader->ReadString();
    const AnsiString name = reader->ReadString();
    // The owner is the same for the whole tree, however deep a control is nested; what differs is
    // the parent. WriteChildren picks controls by that owner, so controls read here are found
    // again at the next write. A class that yields no control, including a null result, ends in
    // the exception below.
    auto* child = dynamic_cast<TControl*>(CreateObject(className, owner));
    if (!child)
      throw EReadError("Class " + className + " is not a control");
    // The loading state is set before name, parent and values, so the setters that run next
    // already see a component that is being read.
    child->SetLoading(true);
    // Recorded before its values are read. If a value then fails, ReadState still finds the child
    // in the list and calls its Loaded, so it is not left in the loading state. Parents enter the
    // list ahead of the controls placed on them.
    loaded.push_back(child);
    child->SetName(name);
    child->SetParent(parent);
    ReadProperties(reader, child);
    // For a child that is not a windowed control the cast passes a null parent. That works because
    // WriteChildren stores an empty list for such a child, so the loop in the nested call ends at
    // once and the parent is not used.
    ReadChildren(reader, dynamic_cast<TWinControl*>(child), owner, loaded);
  }
  reader->ReadListEnd();
}

}  // namespace

// --- owned objects -------------------------------------------------------------------

bool TColumnXo::OwnValueDiffers(TColumnXoValue value,
                                const std::function<AnsiString()>& read) const {
  // Tells whether a setting must be stored. Without an own value the answer is no. Otherwise the
  // getter is read with the flag in place and again with it removed, and the two texts are
  // compared. With an own width of 100 and a default of 64 the texts "100" and "64" differ and the
  // width is stored; an own width of 64 is left out, so after reading the setting follows the
  // default again, even if that default changes later.
  if (!Assigned(value))
    return false;
  // Has to be read before the flag is taken out, otherwise both reads would show the default and
  // nothing would ever be stored.
  const AnsiString own = read();
  // The default is what the getter shows without the own value.
  auto& flags = const_cast<TColumnXoValues&>(FAssignedValues);
  // The flag is changed for the moment of one read although the method is const, so the answer
  // leaves the column as it was. While it is out the column shows its default to whoever asks, so
  // read should do no more than fetch the value.
  flags.Exclude(value);
  AnsiString fallback;
  // The flag goes back even if the getter throws. Without this a failed write would silently turn
  // the column's own value into a followed default.
  TryFinally([&] { fallback = read(); }, [&] { flags.Include(value); });
  return own != fallback;
}

// Works as the column's method does, on the footer's own set of flags. A footer whose own
// alignment equals the one it would show without it is not stored. The flag leaves the set for the
// second read and is put back whether or not that read succeeds, so the footer is unchanged
// afterwards.
bool TColumnFooterXo::OwnValueDiffers(TColumnFooterValue value,
                                      const std::function<AnsiString()>& read) const {
  if (!FAssignedValues.Contains(value))
    return false;
  const AnsiString own = read();
  auto& flags = const_cast<TColumnFooterValues&>(FAssignedValues);
  flags.Exclude(value);
  AnsiString fallback;
  TryFinally([&] { fallback = read(); }, [&] { flags.Include(value); });
  return own != fallback;
}

void TColumnXo::DefineProperties(TFiler* filer) {
  TCollectionItem::DefineProperties(filer);
  filer->DefineProperty(
      "InRowLinePos", [this](TReader* reader) { SetPanelLine(Integer(reader->ReadInteger())); },
      [this](TWriter* writer) { writer->WriteInteger(FPanelLine); }, FPanelLine != 0);
  filer->DefineProperty(
      "InRowLineHeight",
      [this](TReader* reader) { SetPanelLineCount(Integer(reader->ReadInteger())); },
      [this](TWriter* writer) { writer->WriteInteger(FPanelLineCount); }, FPanelLineCount != 1);
  DefinePublishedObjects(filer, this);
}

// The default to compare with depends on the grid: centered while it uses multi-line titles,
// otherwise left aligned, also when there is no grid. An assigned taCenter is therefore left out
// with UseMultiTitle on and stored with it off. A fixed Default in the property table could not
// express this.
bool TColumnTitleDefValuesXo::IsAlignmentStored() const {
  const TCustomDBGridXo* grid = Grid();
  const TAlignment fallback = grid && grid->UseMultiTitle() ? taCenter : taLeftJustify;
  return FAlignmentAssigned && FAlignment != fallback;
}

// The color is measured against the grid's current FixedColor, or clBtnFace without a grid. A
// color that was assigned but equals it is left out, so after reading the titles follow the grid.
bool TColumnTitleDefValuesXo::IsColorStored() const {
  const TCustomDBGridXo* grid = Grid();
  return FColorAssigned && FColor != (grid ? grid->FixedColor() : clBtnFace);
}

// With ParentColor on, the color is not the panel's own and is left out. With it off, a color
// equal to the grid's FixedColor is left out as well. The second test needs FGrid to be set.
bool TRowDetailPanelXo::IsColorStored() const {
  return !FParentColor && FColor != FGrid->FixedColor();
}

// --- the grid ------------------------------------------------------------------------

void TCustomDBGridXo::DefineProperties(TFiler* filer) {
  // Decides whether the column collection is written. Without an ancestor the state of the
  // collection decides. With one, as in an inherited form, the columns are written if the two
  // states differ, or if both are customized and the counts differ. An ancestor with 5 customized
  // columns and a grid with 6 gives true, while 5 against 5 gives false. If the states differ, the
  // collection is written even when this grid's own state is the default one.
  TCustomGridXo::DefineProperties(filer);
  bool hasColumns = FColumns->GetState();
  if (const auto* ancestor = dynamic_cast<const TCustomDBGridXo*>(filer->Ancestor())) {
    const TDBGridColumnsXo* inherited = ancestor->Columns();
    hasColumns = inherited->GetState() != FColumns->GetState() ||
                 (hasColumns && inherited->Count() != FColumns->Count());
  }
  filer->DefineProperty(
      "Columns",
      [this](TReader* reader) {
        // Emptied first, so that the stored columns replace those the grid already holds, for
        // instance ones that came with an inherited form, instead of being added to them.
        FColumns->Clear();
        reader->ReadCollection(FColumns.get());
      },
      [this](TWriter* writer) { writer->WriteCollection(FColumns.get()); }, hasColumns);
  DefinePublishedObjects(filer, this);
}

// Reports the detail panel's container as the sole child. The root argument is left unnamed
// because the answer does not depend on it. The grid keeps ownership of the container, so the
// callback gets a plain pointer that it must not delete.
void TCustomDBGridXo::GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) const {
  proc(FRowDetailControl.get());
}

// Writes the values and their end, then the children and their end, in the layout ReadState
// expects. The grid's own class and name are not written here. The root falls back to the grid's
// owner when the writer has none; it matters because WriteChildren keeps just the controls this
// root owns.
void TCustomDBGridXo::WriteState(TWriter* writer) {
  TComponent* root = writer->Root() ? writer->Root() : Owner();
  writer->WriteProperties(this);
  writer->WriteListEnd();
  GetChildren([&](TComponent* child) { WriteChild(writer, child, root); }, root);
  writer->WriteListEnd();
}

// Reads what WriteState wrote. The container already exists as part of the grid, so its stored
// entry is read into it rather than creating a new object, while the controls on it are created by
// ReadChildren. The owner is chosen as the root is in WriteState, so controls that were read will
// be written again. Grid and container are marked as loading and listed before the first read,
// which gives both their Loaded even if the stream holds no child or fails early.
void TCustomDBGridXo::ReadState(TReader* reader) {
  TComponent* owner = reader->Root() ? reader->Root() : Owner();
  std::vector<TComponent*> loaded{this};
  SetLoading(true);
  FRowDetailControl->SetLoading(true);
  loaded.push_back(FRowDetailControl.get());
  TryFinally(
      [&] {
        ReadProperties(reader, this);
        while (!reader->EndOfList()) {
          const AnsiString className = reader->ReadString();
          const AnsiString name = reader->ReadString();
          // A child is accepted if either its name or its class fits, and refused when both
          // differ. A container stored under another name is thus still recognized by its class.
          // Both strings have already been taken from the reader at this point, so the container's
          // values come next.
          if (!SameText(name, kRowDetailData) &&
              !SameText(className, TRowDetailPanelControlXo::StaticClass()->Name))
            throw EReadError("Child " + name + " of class " + className + " is not the grid's");
          ReadProperties(reader, FRowDetailControl.get());
          ReadChildren(reader, FRowDetailControl.get(), owner, loaded);
        }
        reader->ReadListEnd();
      },
      [&] {
        // Runs in the finally part, so components read before a failure leave their loading state
        // too. The order is that of the list: the grid, its container, then the controls as they
        // were read, a parent ahead of what lies on it.
        for (TComponent* component : loaded)
          component->Loaded();
      });
}

// --- published properties ------------------------------------------------------------

[[maybe_unused]] const bool kTRowDetailPanelControlXoClass = [] {
  // RegisterClass is wrapped in a lambda so that it can run as the initializer of a constant. The
  // value itself is unused; what counts is the call during static initialization, which makes the
  // class known by its name.
  RegisterClass<TRowDetailPanelControlXo>();
  return true;
}();

// A Default here sets nothing; it names the value that is left out of the stream. It has to equal
// what the constructor sets, because a value left out is whatever the new object starts with.
// Changing one without the other would alter forms already stored. InstantApply has no fixed
// default and asks IsInstantApplyStored instead.
[[maybe_unused]] const bool kTSTDBGridXoFilterProperties = RegisterProperties<TSTDBGridXoFilter>(
    Property("InstantApply", &TSTDBGridXoFilter::InstantApply, &TSTDBGridXoFilter::SetInstantApply)
        .Stored(&TSTDBGridXoFilter::IsInstantApplyStored),
    Property("Local", &TSTDBGridXoFilter::Local, &TSTDBGridXoFilter::Local).Default(false),
    Property("Location", &TSTDBGridXoFilter::Location, &TSTDBGridXoFilter::SetLocation)
        .Default(stflUnderTitleFilterXo),
    Property("Visible", &TSTDBGridXoFilter::Visible, &TSTDBGridXoFilter::SetVisible)
        .Default(false));

// The Visible of a column's filter defaults to true, while that of the grid's filter defaults to
// false. A column is therefore stored here only when its filter has been hidden. The field names
// and the list source have no such default.
[[maybe_unused]] const bool kTSTColumnFilterXoProperties = RegisterProperties<TSTColumnFilterXo>(
    Property("DataField", &TSTColumnFilterXo::DataField, &TSTColumnFilterXo::SetDataField),
    Property("KeyField", &TSTColumnFilterXo::KeyField, &TSTColumnFilterXo::SetKeyField),
    Property("ListField", &TSTColumnFilterXo::ListField, &TSTColumnFilterXo::SetListField),
    Property("ListSource", &TSTColumnFilterXo::ListSource, &TSTColumnFilterXo::SetListSource),
    Property("Visible", &TSTColumnFilterXo::Visible, &TSTColumnFilterXo::SetVisible).Default(true));

// Settings that follow a default until they are set go through Defaulted with their cvTitle flag.
// Registered plainly with a fixed Default, a followed value could be written as if it were the
// title's own and would stop following after the next read. Hint, ImageIndex, SortIndex and
// SortMarker have no flag and are compared with constants or listed plainly. The font is judged by
// its flag alone.
[[maybe_unused]] const bool kTColumnTitleXoProperties = RegisterProperties<TColumnTitleXo>(
    Defaulted(Property("Alignment", &TColumnTitleXo::Alignment, &TColumnTitleXo::SetAlignment),
              cvTitleAlignment),
    Defaulted(Property("Caption", &TColumnTitleXo::Caption, &TColumnTitleXo::SetCaption),
              cvTitleCaption),
    Defaulted(
        Property("Color", &TColumnTitleXo::Color, &TColumnTitleXo::SetColor).TypeName("TColor"),
        cvTitleColor),
    Defaulted(
        Property("EndEllipsis", &TColumnTitleXo::EndEllipsis, &TColumnTitleXo::SetEndEllipsis),
        cvTitleEndEllipsis),
    StoredWhenAssigned(Property("Font", &TColumnTitleXo::Font, &TColumnTitleXo::SetFont),
                       cvTitleFont),
    Property("Hint", &TColumnTitleXo::Hint, &TColumnTitleXo::SetHint),
    Property("ImageIndex", &TColumnTitleXo::ImageIndex, &TColumnTitleXo::SetImageIndex).Default(-1),
    Defaulted(
        Property("Orientation", &TColumnTitleXo::Orientation, &TColumnTitleXo::SetOrientation),
        cvTitleOrientation),
    Property("SortIndex", &TColumnTitleXo::SortIndex, &TColumnTitleXo::SetSortIndex).Default(0),
    Property("SortMarker", &TColumnTitleXo::SortMarker, &TColumnTitleXo::SetSortMarker)
        .Default(smNoneXo),
    Defaulted(
        Property("TitleButton", &TColumnTitleXo::TitleButton, &TColumnTitleXo::SetTitleButton),
        cvTitleButton),
    Defaulted(Property("ToolTips", &TColumnTitleXo::ToolTips, &TColumnTitleXo::SetToolTips),
              cvTitleToolTips));

// Alignment and Color are compared with the value the footer would show without its own. Font and
// ToolTips have rules of their own, and the remaining settings do not use the assigned flags at
// all.
[[maybe_unused]] const bool kTColumnFooterXoProperties = RegisterProperties<TColumnFooterXo>(
    FooterDefaulted(
        Property("Alignment", &TColumnFooterXo::Alignment, &TColumnFooterXo::SetAlignment),
        cfvAlignment),
    FooterDefaulted(
        Property("Color", &TColumnFooterXo::Color, &TColumnFooterXo::SetColor).TypeName("TColor"),
        cfvColor),
    Property("DisplayFormat", &TColumnFooterXo::DisplayFormat, &TColumnFooterXo::SetDisplayFormat),
    Property("EndEllipsis", &TColumnFooterXo::EndEllipsis, &TColumnFooterXo::SetEndEllipsis)
        .Default(false),
    Property("FieldName", &TColumnFooterXo::FieldName, &TColumnFooterXo::SetFieldName),
    StoredWhen(Property("Font", &TColumnFooterXo::Font, &TColumnFooterXo::SetFont),
               [](const TObject* holder) {
                 // A font is written when it was assigned, without comparing it with the one it
                 // would otherwise follow.
                 return static_cast<const TColumnFooterXo*>(holder)->AssignedValues().Contains(
                     cfvFont);
               }),
    StoredWhen(Property("ToolTips", &TColumnFooterXo::ToolTips, &TColumnFooterXo::SetToolTips),
               [](const TObject* holder) {
                 // Both conditions must hold: the value is assigned and it is true. An unassigned
                 // value that shows true because of a default is not written, and neither is an
                 // assigned false.
                 const auto* footer = static_cast<const TColumnFooterXo*>(holder);
                 return footer->AssignedValues().Contains(cfvToolTips) && footer->ToolTips();
               }),
    Property("Value", &TColumnFooterXo::Value, &TColumnFooterXo::SetValue),
    Property("ValueType", &TColumnFooterXo::ValueType, &TColumnFooterXo::SetValueType)
        .Default(fvtNon),
    Property("WordWrap", &TColumnFooterXo::WordWrap, &TColumnFooterXo::SetWordWrap).Default(false));

// Three storing rules meet here: Defaulted for settings that follow a default, StoredWhenAssigned
// for Font and Checkboxes, and constants for the rest. When adding a setting with an assigned
// flag, pass that very flag, as a wrong one would test another setting. EditButtons and STFilter
// have a getter but no setter: their objects are reached and filled, not exchanged. DropDownRows
// states its type as unsigned, and an event such as OnNotInList states its type name.
[[maybe_unused]] const bool kTColumnXoProperties = RegisterProperties<TColumnXo>(
    Defaulted(Property("Alignment", &TColumnXo::Alignment, &TColumnXo::SetAlignment), cvAlignment),
    Defaulted(Property("AlwaysShowEditButton", &TColumnXo::AlwaysShowEditButton,
                       &TColumnXo::SetAlwaysShowEditButton),
              cvAlwaysShowEditButton),
    Defaulted(Property("AutoDropDown", &TColumnXo::AutoDropDown, &TColumnXo::SetAutoDropDown),
              cvAutoDropDown),
    Property("AutoFitColWidth", &TColumnXo::AutoFitColWidth, &TColumnXo::SetAutoFitColWidth)
        .Default(true),
    Property("ButtonStyle", &TColumnXo::ButtonStyle, &TColumnXo::SetButtonStyle).Default(cbsAuto),
    StoredWhenAssigned(Property("Checkboxes", &TColumnXo::Checkboxes, &TColumnXo::SetCheckboxes),
                       cvCheckboxes),
    Defaulted(Property("Color", &TColumnXo::Color, &TColumnXo::SetColor).TypeName("TColor"),
              cvColor),
    Defaulted(
        Property("DblClickNextVal", &TColumnXo::DblClickNextVal, &TColumnXo::SetDblClickNextVal),
        cvDblClickNextVal),
    Property("DisplayFormat", &TColumnXo::DisplayFormat, &TColumnXo::SetDisplayFormat),
    Property("DropDownBox", &TColumnXo::DropDownBox, &TColumnXo::SetDropDownBox),
    Property("DropDownRows", &TColumnXo::DropDownRows, &TColumnXo::SetDropDownRows)
        .Type(TypeInfo<unsigned>())
        .Default(7),
    Defaulted(Property("DropDownShowTitles", &TColumnXo::DropDownShowTitles,
                       &TColumnXo::SetDropDownShowTitles),
              cvDropDownShowTitles),
    Defaulted(Property("DropDownSizing", &TColumnXo::DropDownSizing, &TColumnXo::SetDropDownSizing),
              cvDropDownSizing),
    Property("DropDownSpecRow", &TColumnXo::DropDownSpecRow, &TColumnXo::SetDropDownSpecRow),
    Property("DropDownWidth", &TColumnXo::DropDownWidth, &TColumnXo::SetDropDownWidth).Default(0),
    Property("EditButtons", &TColumnXo::EditButtons),
    Property("EditMask", &TColumnXo::EditMask, &TColumnXo::SetEditMask),
    Defaulted(Property("EndEllipsis", &TColumnXo::EndEllipsis, &TColumnXo::SetEndEllipsis),
              cvEndEllipsis),
    Property("FieldName", &TColumnXo::FieldName, &TColumnXo::SetFieldName),
    StoredWhenAssigned(Property("Font", &TColumnXo::Font, &TColumnXo::SetFont), cvFont),
    Property("Footer", &TColumnXo::Footer, &TColumnXo::SetFooter),
    Property("Footers", &TColumnXo::Footers, &TColumnXo::SetFooters),
    Property("HideDuplicates", &TColumnXo::HideDuplicates, &TColumnXo::SetHideDuplicates)
        .Default(false),
    Defaulted(Property("HighlightRequired", &TColumnXo::HighlightRequired,
                       &TColumnXo::SetHighlightRequired),
              cvHighlightRequired),
    Property("ImageList", &TColumnXo::ImageList, &TColumnXo::SetImageList),
    StoredWhen(Property("Increment", &TColumnXo::Increment, &TColumnXo::SetIncrement),
               [](const TObject* holder) {
                 // The rule takes the place of a Default: a step of 1 is left out, a step of 5 is
                 // written. A new column therefore has to start with 1.
                 return static_cast<const TColumnXo*>(holder)->Increment() != 1;
               }),
    Property("KeyList", &TColumnXo::KeyList, &TColumnXo::SetKeyList),
    Defaulted(Property("Layout", &TColumnXo::Layout, &TColumnXo::SetLayout), cvLayout),
    Defaulted(Property("LookupDisplayFields", &TColumnXo::LookupDisplayFields,
                       &TColumnXo::SetLookupDisplayFields),
              cvLookupDisplayFields),
    Property("MaxWidth", &TColumnXo::MaxWidth, &TColumnXo::SetMaxWidth).Default(0),
    Property("MinWidth", &TColumnXo::MinWidth, &TColumnXo::SetMinWidth).Default(0),
    Property("MRUList", &TColumnXo::MRUList, &TColumnXo::SetMRUList),
    Property("NotInKeyListIndex", &TColumnXo::NotInKeyListIndex, &TColumnXo::SetNotInKeyListIndex)
        .Default(-1),
    Property("PickList", &TColumnXo::PickList, &TColumnXo::SetPickList),
    Property("PopupMenu", &TColumnXo::PopupMenu, &TColumnXo::SetPopupMenu),
    Defaulted(Property("ReadOnly", &TColumnXo::ReadOnly, &TColumnXo::SetReadOnly), cvReadOnly),
    Property("ShowImageAndText", &TColumnXo::ShowImageAndText, &TColumnXo::SetShowImageAndText)
        .Default(false),
    Property("STFilter", &TColumnXo::STFilter),
    Property("Tag", &TColumnXo::Tag, &TColumnXo::SetTag).Default(0),
    Defaulted(Property("TextEditing", &TColumnXo::TextEditing, &TColumnXo::SetTextEditing),
              cvTextEditing),
    Property("Title", &TColumnXo::Title, &TColumnXo::SetTitle),
    Defaulted(Property("ToolTips", &TColumnXo::ToolTips, &TColumnXo::SetToolTips), cvToolTips),
    Property("Visible", &TColumnXo::Visible, &TColumnXo::SetVisible).Default(true),
    Defaulted(Property("Width", &TColumnXo::Width, &TColumnXo::SetWidth), cvWidth),
    Defaulted(Property("WordWrap", &TColumnXo::WordWrap, &TColumnXo::SetWordWrap), cvWordWrap),
    Property("OnAdvDrawDataCell", &TColumnXo::OnAdvDrawDataCell, &TColumnXo::OnAdvDrawDataCell),
    Property("OnCheckDrawRequiredState", &TColumnXo::OnCheckDrawRequiredState,
             &TColumnXo::OnCheckDrawRequiredState)
        .TypeName("TOnColumnCheckDrawRequiredStateEventXo"),
    Property("OnDataHintShow", &TColumnXo::OnDataHintShow, &TColumnXo::OnDataHintShow),
    Property("OnEditButtonClick", &TColumnXo::OnEditButtonClick, &TColumnXo::OnEditButtonClick),
    Property("OnEditButtonDown", &TColumnXo::OnEditButtonDown, &TColumnXo::OnEditButtonDown),
    Property("OnFillSTFilterListValues", &TColumnXo::OnFillSTFilterListValues,
             &TColumnXo::OnFillSTFilterListValues),
    Property("OnGetCellParams", &TColumnXo::OnGetCellParams, &TColumnXo::SetOnGetCellParams),
    Property("OnGroupGetKeyValue", &TColumnXo::OnGroupGetKeyValue, &TColumnXo::OnGroupGetKeyValue),
    Property("OnGroupGetKeyValueAsText", &TColumnXo::OnGroupGetKeyValueAsText,
             &TColumnXo::OnGroupGetKeyValueAsText),
    Property("OnHintShowPause", &TColumnXo::OnHintShowPause, &TColumnXo::OnHintShowPause),
    Property("OnNotInList", &TColumnXo::OnNotInList, &TColumnXo::OnNotInList)
        .TypeName("TNotInListEventXo"),
    Property("OnUpdateData", &TColumnXo::OnUpdateData, &TColumnXo::OnUpdateData));

// Alignment and Color ask the object, since their defaults depend on the grid: a centered title is
// the default with UseMultiTitle and an own value without it. The other settings have fixed
// defaults. Orientation, for example, is left out as long as it is tohHorizontal.
[[maybe_unused]] const bool kTColumnTitleDefValuesXoProperties =
    RegisterProperties<TColumnTitleDefValuesXo>(
        Property("Alignment", &TColumnTitleDefValuesXo::Alignment,
                 &TColumnTitleDefValuesXo::SetAlignment)
            .Stored(&TColumnTitleDefValuesXo::IsAlignmentStored),
        Property("Color", &TColumnTitleDefValuesXo::Color, &TColumnTitleDefValuesXo::SetColor)
            .TypeName("TColor")
            .Stored(&TColumnTitleDefValuesXo::IsColorStored),
        Property("EndEllipsis", &TColumnTitleDefValuesXo::EndEllipsis,
                 &TColumnTitleDefValuesXo::SetEndEllipsis)
            .Default(false),
        Property("Orientation", &TColumnTitleDefValuesXo::Orientation,
                 &TColumnTitleDefValuesXo::SetOrientation)
            .Default(tohHorizontal),
        Property("TitleButton", &TColumnTitleDefValuesXo::TitleButton,
                 &TColumnTitleDefValuesXo::SetTitleButton)
            .Default(false),
        Property("ToolTips", &TColumnTitleDefValuesXo::ToolTips,
                 &TColumnTitleDefValuesXo::SetToolTips)
            .Default(false));

// With its single property at false, this object contributes nothing to the stream.
[[maybe_unused]] const bool kTColumnFooterDefValuesXoProperties =
    RegisterProperties<TColumnFooterDefValuesXo>(Property("ToolTips",
                                                          &TColumnFooterDefValuesXo::ToolTips,
                                                          &TColumnFooterDefValuesXo::ToolTips)
                                                     .Default(false));

// The switches default to false and Layout to tlTop, so an untouched object adds none of these to
// the stream. Footer and Title have no setter, as they are nested objects with tables of their own
// above; their values are read into the existing objects.
[[maybe_unused]] const bool kTColumnDefValuesXoProperties = RegisterProperties<TColumnDefValuesXo>(
    Property("AlwaysShowEditButton", &TColumnDefValuesXo::AlwaysShowEditButton,
             &TColumnDefValuesXo::SetAlwaysShowEditButton)
        .Default(false),
    Property("AutoDropDown", &TColumnDefValuesXo::AutoDropDown, &TColumnDefValuesXo::AutoDropDown)
        .Default(false),
    Property("DblClickNextVal", &TColumnDefValuesXo::DblClickNextVal,
             &TColumnDefValuesXo::DblClickNextVal)
        .Default(false),
    Property("DropDownShowTitles", &TColumnDefValuesXo::DropDownShowTitles,
             &TColumnDefValuesXo::DropDownShowTitles)
        .Default(false),
    Property("DropDownSizing", &TColumnDefValuesXo::DropDownSizing,
             &TColumnDefValuesXo::DropDownSizing)
        .Default(false),
    Property("EndEllipsis", &TColumnDefValuesXo::EndEllipsis, &TColumnDefValuesXo::SetEndEllipsis)
        .Default(false),
    Property("Footer", &TColumnDefValuesXo::Footer),
    Property("HighlightRequired", &TColumnDefValuesXo::HighlightRequired,
             &TColumnDefValuesXo::SetHighlightRequired)
        .Default(false),
    Property("Layout", &TColumnDefValuesXo::Layout, &TColumnDefValuesXo::SetLayout).Default(tlTop),
    Property("Title", &TColumnDefValuesXo::Title),
    Property("ToolTips", &TColumnDefValuesXo::ToolTips, &TColumnDefValuesXo::ToolTips)
        .Default(false));

// UseGlobalMenu is the one switch here that starts as true, so it appears in the stream once it is
// turned off, while the other two appear once they are turned on.
[[maybe_unused]] const bool kTDBGridXoIndicatorTitleProperties =
    RegisterProperties<TDBGridXoIndicatorTitle>(
        Property("DropdownMenu", &TDBGridXoIndicatorTitle::DropdownMenu,
                 &TDBGridXoIndicatorTitle::DropdownMenu),
        Property("ShowDropDownSign", &TDBGridXoIndicatorTitle::ShowDropDownSign,
                 &TDBGridXoIndicatorTitle::ShowDropDownSign)
            .Default(false),
        Property("TitleButton", &TDBGridXoIndicatorTitle::TitleButton,
                 &TDBGridXoIndicatorTitle::TitleButton)
            .Default(false),
        Property("UseGlobalMenu", &TDBGridXoIndicatorTitle::UseGlobalMenu,
                 &TDBGridXoIndicatorTitle::UseGlobalMenu)
            .Default(true));

// Active carries just the on and off state. The two navigation settings have defaults of their own
// and are stored independently of it, so a panel that is switched off keeps a changed navigation
// type.
[[maybe_unused]] const bool kTGridRowPanelXoProperties = RegisterProperties<TGridRowPanelXo>(
    Property("Active", &TGridRowPanelXo::Active, &TGridRowPanelXo::SetActive).Default(false),
    Property("NavKeysNavigationType", &TGridRowPanelXo::NavKeysNavigationType,
             &TGridRowPanelXo::NavKeysNavigationType)
        .Default(rpntRowToRowXo),
    Property("TabNavigationType", &TGridRowPanelXo::TabNavigationType,
             &TGridRowPanelXo::TabNavigationType)
        .Default(rpntUpToDownPriorityXo));

// Color and ParentColor belong together: with ParentColor on, IsColorStored leaves the color out
// and the switch alone is written. A height of 120 is left out and one of 200 written. BevelEdges
// is compared with the full set of four edges, so removing one edge makes it a stored value.
[[maybe_unused]] const bool kTRowDetailPanelXoProperties = RegisterProperties<TRowDetailPanelXo>(
    Property("Active", &TRowDetailPanelXo::Active, &TRowDetailPanelXo::SetActive).Default(false),
    Property("Width", &TRowDetailPanelXo::Width, &TRowDetailPanelXo::SetWidth).Default(0),
    Property("Height", &TRowDetailPanelXo::Height, &TRowDetailPanelXo::SetHeight).Default(120),
    Property("Color", &TRowDetailPanelXo::GetColor, &TRowDetailPanelXo::SetColor)
        .TypeName("TColor")
        .Stored(&TRowDetailPanelXo::IsColorStored),
    Property("ParentColor", &TRowDetailPanelXo::ParentColor, &TRowDetailPanelXo::SetParentColor)
        .Default(false),
    Property("ActiveControl", &TRowDetailPanelXo::ActiveControl,
             &TRowDetailPanelXo::SetActiveControl),
    Property("BevelEdges", &TRowDetailPanelXo::BevelEdges, &TRowDetailPanelXo::SetBevelEdges)
        .Default(TBevelEdges{beLeft, beTop, beRight, beBottom}),
    Property("BevelInner", &TRowDetailPanelXo::BevelInner, &TRowDetailPanelXo::SetBevelInner)
        .Default(bvRaised),
    Property("BevelOuter", &TRowDetailPanelXo::BevelOuter, &TRowDetailPanelXo::SetBevelOuter)
        .Default(bvLowered),
    Property("BevelKind", &TRowDetailPanelXo::BevelKind, &TRowDetailPanelXo::SetBevelKind)
        .Default(bkNone),
    Property("BevelWidth", &TRowDetailPanelXo::BevelWidth, &TRowDetailPanelXo::SetBevelWidth)
        .Default(1),
    Property("BorderStyle", &TRowDetailPanelXo::BorderStyle, &TRowDetailPanelXo::SetBorderStyle)
        .Default(bsSingle),
    Property("ParentPopupMenu", &TRowDetailPanelXo::ParentPopupMenu,
             &TRowDetailPanelXo::SetParentPopupMenu)
        .Default(true));

// The members come from the common base class, but the table is made for the horizontal bar by
// itself, because the defaults differ from those of the vertical one: here SmoothStep starts as
// true and Visible is stored with a default of its own.
[[maybe_unused]] const bool kTHorzDBGridXoScrollBarProperties =
    RegisterProperties<THorzDBGridXoScrollBar>(
        Property("ExtScrollBar", &TDBGridXoScrollBar::ExtScrollBar,
                 &TDBGridXoScrollBar::SetExtScrollBar),
        Property("Tracking", &TDBGridXoScrollBar::Tracking, &TDBGridXoScrollBar::Tracking)
            .Default(true),
        Property("Visible", &TDBGridXoScrollBar::Visible, &TDBGridXoScrollBar::SetVisible)
            .Default(true),
        Property("SmoothStep", &TDBGridXoScrollBar::SmoothStep, &TDBGridXoScrollBar::SetSmoothStep)
            .Default(true));

// Visible stays registered with its setter though it is not written, so a stream that contains it
// can still be read. Writing it beside VisibleMode would store one state twice. SmoothStep
// defaults to false here, the opposite of the horizontal bar.
[[maybe_unused]] const bool kTVertDBGridXoScrollBarProperties =
    RegisterProperties<TVertDBGridXoScrollBar>(
        Property("ExtScrollBar", &TDBGridXoScrollBar::ExtScrollBar,
                 &TDBGridXoScrollBar::SetExtScrollBar),
        Property("Tracking", &TDBGridXoScrollBar::Tracking, &TDBGridXoScrollBar::Tracking)
            .Default(true),
        // Stored as VisibleMode, which holds it.
        Property("Visible", &TDBGridXoScrollBar::Visible, &TDBGridXoScrollBar::SetVisible)
            .Stored(false),
        Property("VisibleMode", &TDBGridXoScrollBar::VisibleMode,
                 &TDBGridXoScrollBar::SetVisibleMode)
            .Default(sbAutoShowXo),
        Property("SmoothStep", &TDBGridXoScrollBar::SmoothStep, &TDBGridXoScrollBar::SetSmoothStep)
            .Default(false));

// The three switches are off by default and stored once turned on. SumListChanged is an event like
// the two above it, although its name lacks the usual prefix; the string is the name used in the
// stream and has to stay.
[[maybe_unused]] const bool kTDBGridXoSumListProperties = RegisterProperties<TDBGridXoSumList>(
    Property("Active", &TDBGridXoSumList::Active, &TDBGridXoSumList::SetActive).Default(false),
    Property("ExternalRecalc", &TDBGridXoSumList::ExternalRecalc,
             &TDBGridXoSumList::SetExternalRecalc)
        .Default(false),
    Property("VirtualRecords", &TDBGridXoSumList::VirtualRecords,
             &TDBGridXoSumList::SetVirtualRecords)
        .Default(false),
    Property("OnRecalcAll", &TDBGridXoSumList::OnRecalcAll, &TDBGridXoSumList::OnRecalcAll),
    Property("OnAfterRecalcAll", &TDBGridXoSumList::OnAfterRecalcAll,
             &TDBGridXoSumList::OnAfterRecalcAll),
    Property("SumListChanged", &TDBGridXoSumList::SumListChanged,
             &TDBGridXoSumList::SumListChanged));

// Font and ParentFont are stored as a pair: while ParentFont is true neither is written, and once
// it is false both are.
[[maybe_unused]] const bool kTGridEmptyDataInfoXoProperties =
    RegisterProperties<TGridEmptyDataInfoXo>(
        Property("Active", &TGridEmptyDataInfoXo::Active, &TGridEmptyDataInfoXo::SetActive)
            .Default(false),
        StoredWhen(Property("Font", &TGridEmptyDataInfoXo::Font, &TGridEmptyDataInfoXo::SetFont),
                   [](const TObject* holder) {
                     // A font that follows the parent is not the object's own; writing it would
                     // fix its present look in the stream.
                     return !static_cast<const TGridEmptyDataInfoXo*>(holder)->ParentFont();
                   }),
        Property("ParentFont", &TGridEmptyDataInfoXo::ParentFont,
                 &TGridEmptyDataInfoXo::SetParentFont)
            .Default(true),
        Property("Text", &TGridEmptyDataInfoXo::Text, &TGridEmptyDataInfoXo::SetText));

// Each level keeps two pairs, Color with ParentColor and Font with ParentFont. A level with its
// own color but the parent's font writes Color and ParentColor and leaves the font pair out.
// Sorting is stored when it is not ascending.
[[maybe_unused]] const bool kTGridDataGroupLevelXoProperties =
    RegisterProperties<TGridDataGroupLevelXo>(
        StoredWhen(
            Property("Color", &TGridDataGroupLevelXo::Color, &TGridDataGroupLevelXo::SetColor)
                .TypeName("TColor"),
            [](const TObject* holder) {
              // Tests the switch rather than the color, so an own color is stored even if it
              // equals the parent's.
              return !static_cast<const TGridDataGroupLevelXo*>(holder)->ParentColor();
            }),
        Property("ColumnName", &TGridDataGroupLevelXo::ColumnName,
                 &TGridDataGroupLevelXo::SetColumnName),
        StoredWhen(Property("Font", &TGridDataGroupLevelXo::Font, &TGridDataGroupLevelXo::SetFont),
                   [](const TObject* holder) {
                     // The same rule for the font, driven by its own switch and independent of the
                     // color.
                     return !static_cast<const TGridDataGroupLevelXo*>(holder)->ParentFont();
                   }),
        Property("ParentColor", &TGridDataGroupLevelXo::ParentColor,
                 &TGridDataGroupLevelXo::SetParentColor)
            .Default(true),
        Property("ParentFont", &TGridDataGroupLevelXo::ParentFont,
                 &TGridDataGroupLevelXo::SetParentFont)
            .Default(true),
        Property("SortOrder", &TGridDataGroupLevelXo::SortOrder,
                 &TGridDataGroupLevelXo::SetSortOrder)
            .Default(soAscXo),
        Property("OnGetKeyValue", &TGridDataGroupLevelXo::OnGetKeyValue,
                 &TGridDataGroupLevelXo::OnGetKeyValue),
        Property("OnGetKeyValueAsText", &TGridDataGroupLevelXo::OnGetKeyValueAsText,
                 &TGridDataGroupLevelXo::OnGetKeyValueAsText),
        Property("OnGetGroupRowText", &TGridDataGroupLevelXo::OnGetGroupRowText,
                 &TGridDataGroupLevelXo::OnGetGroupRowText));

// Holds the settings of grouping as a whole, with the same color and font pairs as a single level.
// GroupLevels has no setter: the collection belongs to this object, and its items are described by
// the table for levels above.
[[maybe_unused]] const bool kTGridDataGroupsXoProperties = RegisterProperties<TGridDataGroupsXo>(
    Property("Active", &TGridDataGroupsXo::Active, &TGridDataGroupsXo::SetActive).Default(false),
    StoredWhen(Property("Color", &TGridDataGroupsXo::Color, &TGridDataGroupsXo::SetColor)
                   .TypeName("TColor"),
               [](const TObject* holder) {
                 // Here too the switch decides, not a comparison of colors.
                 return !static_cast<const TGridDataGroupsXo*>(holder)->ParentColor();
               }),
    Property("DefaultStateExpanded", &TGridDataGroupsXo::DefaultStateExpanded,
             &TGridDataGroupsXo::DefaultStateExpanded)
        .Default(false),
    StoredWhen(Property("Font", &TGridDataGroupsXo::Font, &TGridDataGroupsXo::SetFont),
               [](const TObject* holder) {
                 // The font is written once ParentFont has been turned off, whatever font is set.
                 return !static_cast<const TGridDataGroupsXo*>(holder)->ParentFont();
               }),
    Property("GroupLevels", &TGridDataGroupsXo::GroupLevels),
    Property("GroupPanelVisible", &TGridDataGroupsXo::GroupPanelVisible,
             &TGridDataGroupsXo::SetGroupPanelVisible)
        .Default(false),
    Property("ParentColor", &TGridDataGroupsXo::ParentColor, &TGridDataGroupsXo::SetParentColor)
        .Default(true),
    Property("ParentFont", &TGridDataGroupsXo::ParentFont, &TGridDataGroupsXo::SetParentFont)
        .Default(true));

// The sets given as Default must match what a new grid starts with, member for member. If dgTabs
// were dropped from the default of Options, for example, grids with the usual set would begin to
// store it. Row colors depend on rules asked of the grid itself. ContraColCount goes through its
// own Stored accessors, so what the stream carries is that value. Objects the grid owns, such as
// RowDetailPanel, SumList and STFilter, have a getter alone and are described by their own tables
// above.
[[maybe_unused]] const bool kTDBGridXoProperties = RegisterProperties<TDBGridXo>(
    Property("AllowedOperations", &TDBGridXo::AllowedOperations, &TDBGridXo::SetAllowedOperations)
        .Default(
            TDBGridXoAllowedOperations{alopInsertXo, alopUpdateXo, alopDeleteXo, alopAppendXo}),
    Property("AllowedSelections", &TDBGridXo::AllowedSelections, &TDBGridXo::SetAllowedSelections)
        .Default(TDBGridXoAllowedSelections{gstRecordBookmarks, gstRectangle, gstColumns, gstAll}),
    Property("AutoFitColWidths", &TDBGridXo::AutoFitColWidths, &TDBGridXo::SetAutoFitColWidths)
        .Default(false),
    Property("BorderStyle", &TDBGridXo::BorderStyle, &TDBGridXo::SetBorderStyle)
        .TypeName("TBorderStyle")
        .Default(bsSingle),
    Property("Color", &TDBGridXo::Color, &TDBGridXo::SetColor).TypeName("TColor").Default(clWindow),
    Property("ColumnDefValues", &TDBGridXo::ColumnDefValues, &TDBGridXo::SetColumnDefValues),
    // Stored by the grid itself, while the columns are customized.
    Property("Columns", &TDBGridXo::Columns, &TDBGridXo::SetColumns).Stored(false),
    Property("ContraColCount", &TDBGridXo::StoredContraColCount,
             &TDBGridXo::SetStoredContraColCount)
        .Default(0),
    Property("DataGrouping", &TDBGridXo::DataGrouping),
    Property("DataSource", &TDBGridXo::DataSource, &TDBGridXo::SetDataSource),
    Property("DefaultDrawing", &TDBGridXo::DefaultDrawing, &TDBGridXo::SetDefaultDrawing)
        .Default(true),
    Property("DrawGraphicData", &TDBGridXo::DrawGraphicData, &TDBGridXo::SetDrawGraphicData)
        .Default(false),
    Property("DrawMemoText", &TDBGridXo::DrawMemoText, &TDBGridXo::SetDrawMemoText).Default(false),
    Property("EditActions", &TDBGridXo::EditActions, &TDBGridXo::SetEditActions)
        .Default(TDBGridXoEditActions{}),
    Property("EditButtonsShowOptions", &TDBGridXo::EditButtonsShowOptions,
             &TDBGridXo::SetEditButtonsShowOptions)
        .Default(TEditButtonsShowOptionsXo{}),
    Property("EmptyDataInfo", &TDBGridXo::EmptyDataInfo),
    Property("EvenRowColor", &TDBGridXo::EvenRowColor, &TDBGridXo::SetEvenRowColor)
        .TypeName("TColor")
        .Stored(&TDBGridXo::IsEvenRowColorStored),
    Property("FixedColor", &TDBGridXo::FixedColor, &TDBGridXo::SetFixedColor)
        .TypeName("TColor")
        .Default(clBtnFace),
    Property("Flat", &TDBGridXo::Flat, &TDBGridXo::SetFlat),
    Property("FooterColor", &TDBGridXo::FooterColor, &TDBGridXo::SetFooterColor).TypeName("TColor"),
    Property("FooterFont", &TDBGridXo::FooterFont, &TDBGridXo::SetFooterFont),
    Property("FooterRowCount", &TDBGridXo::FooterRowCount, &TDBGridXo::SetFooterRowCount)
        .Default(0),
    Property("FrozenCols", &TDBGridXo::FrozenCols, &TDBGridXo::SetFrozenCols).Default(0),
    Property("HorzScrollBar", &TDBGridXo::HorzScrollBar),
    Property("IndicatorOptions", &TDBGridXo::IndicatorOptions, &TDBGridXo::SetIndicatorOptions),
    Property("IndicatorTitle", &TDBGridXo::IndicatorTitle),
    Property("MinAutoFitWidth", &TDBGridXo::MinAutoFitWidth, &TDBGridXo::SetMinAutoFitWidth)
        .Default(0),
    Property("OddRowColor", &TDBGridXo::OddRowColor, &TDBGridXo::SetOddRowColor)
        .TypeName("TColor")
        .Stored(&TDBGridXo::IsOddRowColorStored),
    Property("Options", &TDBGridXo::Options, &TDBGridXo::SetOptions)
        .Default(TDBGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines,
                                dgRowLines, dgTabs, dgConfirmDelete, dgCancelOnExit}),
    Property("OptionsXo", &TDBGridXo::OptionsXo, &TDBGridXo::SetOptionsXo)
        .Default(TDBGridXoOptions{dghFixed3D, dghHighlightFocus, dghClearSelection, dghDialogFind,
                                  dghColumnResize, dghColumnMove, dghExtendVertLines}),
    Property("ReadOnly", &TDBGridXo::ReadOnly, &TDBGridXo::SetReadOnly).Default(false),
    Property("RowDetailPanel", &TDBGridXo::RowDetailPanel),
    Property("RowHeight", &TDBGridXo::RowHeight, &TDBGridXo::SetRowHeight).Default(0),
    Property("RowLines", &TDBGridXo::RowLines, &TDBGridXo::SetRowLines).Default(0),
    Property("RowPanel", &TDBGridXo::RowPanel),
    Property("RowSizingAllowed", &TDBGridXo::RowSizingAllowed, &TDBGridXo::SetRowSizingAllowed)
        .Default(false),
    Property("SortLocal", &TDBGridXo::SortLocal, &TDBGridXo::SetSortLocal).Default(false),
    Property("STFilter", &TDBGridXo::STFilter), Property("SumList", &TDBGridXo::SumList),
    Property("TitleFont", &TDBGridXo::TitleFont, &TDBGridXo::SetTitleFont),
    Property("TitleHeight", &TDBGridXo::TitleHeight, &TDBGridXo::SetTitleHeight).Default(0),
    Property("TitleImages", &TDBGridXo::TitleImages, &TDBGridXo::SetTitleImages),
    Property("TitleLines", &TDBGridXo::TitleLines, &TDBGridXo::SetTitleLines).Default(0),
    Property("UseMultiTitle", &TDBGridXo::UseMultiTitle, &TDBGridXo::SetUseMultiTitle)
        .Default(false),
    Property("VertScrollBar", &TDBGridXo::VertScrollBar),
    Property("VTitleMargin", &TDBGridXo::VTitleMargin, &TDBGridXo::SetVTitleMargin).Default(10),
    Property("OnActiveGroupingStructChanged", &TDBGridXo::OnActiveGroupingStructChanged,
             &TDBGridXo::OnActiveGroupingStructChanged),
    Property("OnAdvDrawDataCell", &TDBGridXo::OnAdvDrawDataCell, &TDBGridXo::OnAdvDrawDataCell),
    Property("OnApplyFilter", &TDBGridXo::OnApplyFilter, &TDBGridXo::OnApplyFilter),
    Property("OnBuildIndicatorTitleMenu", &TDBGridXo::OnBuildIndicatorTitleMenu,
             &TDBGridXo::OnBuildIndicatorTitleMenu),
    Property("OnCellClick", &TDBGridXo::OnCellClick, &TDBGridXo::OnCellClick),
    Property("OnCellMouseClick", &TDBGridXo::OnCellMouseClick, &TDBGridXo::OnCellMouseClick),
    Property("OnCheckButton", &TDBGridXo::OnCheckButton, &TDBGridXo::OnCheckButton),
    Property("OnCheckRowHaveDetailPanel", &TDBGridXo::OnCheckRowHaveDetailPanel,
             &TDBGridXo::OnCheckRowHaveDetailPanel)
        .TypeName("TDBGridXoCheckRowHaveDetailPanelEvent"),
    Property("OnColEnter", &TDBGridXo::OnColEnter, &TDBGridXo::OnColEnter),
    Property("OnColExit", &TDBGridXo::OnColExit, &TDBGridXo::OnColExit),
    Property("OnColumnMoved", &TDBGridXo::OnColumnMoved, &TDBGridXo::OnColumnMoved),
    Property("OnColWidthsChanged", &TDBGridXo::OnColWidthsChanged, &TDBGridXo::OnColWidthsChanged),
    Property("OnDataGroupGetRowParams", &TDBGridXo::OnDataGroupGetRowParams,
             &TDBGridXo::OnDataGroupGetRowParams),
    Property("OnDataGroupGetRowText", &TDBGridXo::OnDataGroupGetRowText,
             &TDBGridXo::OnDataGroupGetRowText),
    Property("OnDataHintShow", &TDBGridXo::OnDataHintShow, &TDBGridXo::OnDataHintShow),
    Property("OnDrawColumnCell", &TDBGridXo::OnDrawColumnCell, &TDBGridXo::OnDrawColumnCell),
    Property("OnDrawDataCell", &TDBGridXo::OnDrawDataCell, &TDBGridXo::OnDrawDataCell),
    Property("OnDrawFooterCell", &TDBGridXo::OnDrawFooterCell, &TDBGridXo::OnDrawFooterCell),
    Property("OnEditButtonClick", &TDBGridXo::OnEditButtonClick, &TDBGridXo::OnEditButtonClick),
    Property("OnFillSTFilterListValues", &TDBGridXo::OnFillSTFilterListValues,
             &TDBGridXo::OnFillSTFilterListValues),
    Property("OnGetBtnParams", &TDBGridXo::OnGetBtnParams, &TDBGridXo::OnGetBtnParams),
    Property("OnGetCellParams", &TDBGridXo::OnGetCellParams, &TDBGridXo::OnGetCellParams),
    Property("OnGetFooterParams", &TDBGridXo::OnGetFooterParams, &TDBGridXo::OnGetFooterParams),
    Property("OnGetRowHeight", &TDBGridXo::OnGetRowHeight, &TDBGridXo::OnGetRowHeight)
        .TypeName("TGetDBGridXoRowHeightEvent"),
    Property("OnHintShowPause", &TDBGridXo::OnHintShowPause, &TDBGridXo::OnHintShowPause),
    Property("OnIndicatorTitleMouseDown", &TDBGridXo::OnIndicatorTitleMouseDown,
             &TDBGridXo::OnIndicatorTitleMouseDown),
    Property("OnMoveRecords", &TDBGridXo::OnMoveRecords, &TDBGridXo::OnMoveRecords),
    Property("OnRowDetailPanelHide", &TDBGridXo::OnRowDetailPanelHide,
             &TDBGridXo::OnRowDetailPanelHide)
        .TypeName("TDBGridXoRowDetailPanelHideEvent"),
    Property("OnRowDetailPanelShow", &TDBGridXo::OnRowDetailPanelShow,
             &TDBGridXo::OnRowDetailPanelShow),
    Property("OnSelectionChanged", &TDBGridXo::OnSelectionChanged, &TDBGridXo::OnSelectionChanged),
    Property("OnSortMarkingChanged", &TDBGridXo::OnSortMarkingChanged,
             &TDBGridXo::OnSortMarkingChanged),
    Property("OnSumListAfterRecalcAll", &TDBGridXo::OnSumListAfterRecalcAll,
             &TDBGridXo::OnSumListAfterRecalcAll),
    Property("OnSumListRecalcAll", &TDBGridXo::OnSumListRecalcAll, &TDBGridXo::OnSumListRecalcAll),
    Property("OnTitleBtnClick", &TDBGridXo::OnTitleBtnClick, &TDBGridXo::OnTitleBtnClick),
    Property("OnTitleClick", &TDBGridXo::OnTitleClick, &TDBGridXo::OnTitleClick));

namespace {

// An event of the lookup combo box that lives on its drop-down grid: read
// and written there, reaching it makes the grid.
template <typename E>
TPropInfo ComboGridEvent(const char* name, E& (*event)(TCustomDBLookupComboboxXo* combo)) {
  // Builds the property record by hand, because the value lives on another object than the one
  // that publishes it and so there is no member to point to. The function passed in returns a
  // reference to the event, which serves reading and writing alike. No storing rule is set here.
  // The holder must be a TCustomDBLookupComboboxXo, since both casts are unchecked.
  TPropInfo info;
  info.Name = name;
  info.PropType = TypeInfo<E>();
  // The const is cast away because the accessor takes a changeable combo box: reaching the event
  // can create the grid. So merely asking for the value, as a writer does, may have that effect.
  // The lambda holds the function pointer by value and stays valid after this call.
  info.Getter = [event](const TObject* combo) {
    return runtime_detail::ToPropValue<E>(event(const_cast<TCustomDBLookupComboboxXo*>(
        static_cast<const TCustomDBLookupComboboxXo*>(combo))));
  };
  // Assigns through the returned reference, so the handler ends up on the drop-down grid and the
  // combo box keeps no second copy.
  info.Setter = [event](TObject* combo, const TPropValue& value) {
    event(static_cast<TCustomDBLookupComboboxXo*>(combo)) = runtime_detail::FromPropValue<E>(value);
  };
  return info;
}

}  // namespace

// The event type E is deduced from each accessor's return type, so name and function are enough
// for an entry. The names are those the stream and handlers refer to. To publish a further event
// of the drop-down grid, add an accessor that returns a reference to it and one line here.
[[maybe_unused]] const bool kTDBLookupComboboxXoGridEvents =
    RegisterProperties<TDBLookupComboboxXo>(
        ComboGridEvent("OnDropDownBoxCheckButton", &OnDropDownBoxCheckButton),
        ComboGridEvent("OnDropDownBoxDrawColumnCell", &OnDropDownBoxDrawColumnCell),
        ComboGridEvent("OnDropDownBoxGetCellParams", &OnDropDownBoxGetCellParams),
        ComboGridEvent("OnDropDownBoxSortMarkingChanged", &OnDropDownBoxSortMarkingChanged),
        ComboGridEvent("OnDropDownBoxTitleBtnClick", &OnDropDownBoxTitleBtnClick));
