/*
 * Builds the rows of an object inspector: an object's published properties become a list of items,
 * whose editors read and write the values as text, with nested lists for set members and for
 * sub-objects. ktxGetPropertyList makes one list per selected object, cuts them down to the
 * properties they share and merges them into the first. From then on an editor reads from its
 * first object and writes to every object whose property is writable. Editor classes come from a
 * registry, or else from the property's kind. A registered class also needs a factory in a map
 * kept here, which must be filled before the class is asked for.
 */
#include "report/designer/ktxPropList.h"

#include <algorithm>
#include <map>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/engine/ktxComponent.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxRes.h"

namespace {

// Being noreturn, it can end a branch in a SetValue: the write that follows is reached only with a
// valid value.
[[noreturn]] void InvalidPropertyValue() {
  throw Exception(GetResources()->Get("prInvProp"));
}

// The map is built on first use, so a registration made from a static initialiser elsewhere finds
// it ready whatever the order of initialisation.
std::map<TClass, TktxPropertyEditorFactory>& EditorFactories() {
  static std::map<TClass, TktxPropertyEditorFactory> factories;
  return factories;
}

// Gives the default editors the same signature as a registered factory, so MakeEditorFor can take
// either.
template <typename Editor>
std::unique_ptr<TktxPropertyEditor> MakeEditor(TktxCustomDesigner* designer) {
  return std::make_unique<Editor>(designer);
}

// The editor of property P of the object: the registered one, else one of
// the default class; nullptr when the registry hides the property.
// typeForLookup and nameForLookup are the set property's own for its member
// rows.
std::unique_ptr<TktxPropertyEditor> MakeEditorFor(TObject* object, PPropInfo prop,
                                                  TktxCustomDesigner* designer,
                                                  TktxPropertyEditorFactory defaultFactory) {
  const TktxPropertyEditorCollection* registry = ktxGetPropertyEditorRegistry();
  const Integer i = registry->FindEditor(prop->PropType, object, prop->Name);
  std::unique_ptr<TktxPropertyEditor> editor;
  // An index of -1 means that nothing is registered for the property. An entry without an editor
  // class is different: it hides the property, and the default editor must not step in.
  if (i == -1) {
    editor = defaultFactory(designer);
  } else {
    const TClass editorClass = registry->GetItems(i)->EditorClass;
    if (!editorClass)
      return nullptr;
    editor = ktxCreatePropertyEditor(editorClass, designer);
  }
  // Objects and PropInfos run in parallel: entry i of one belongs to entry i of the other. Each
  // object keeps its own property record, because objects of different classes can share a
  // property by name only.
  editor->Objects.push_back(object);
  editor->PropInfos.push_back(prop);
  return editor;
}

}  // namespace

// ---------------------------------------------------------------------------
// The editor base

TktxPropertyEditor::TktxPropertyEditor(TktxCustomDesigner* designer)
    : Designer(designer), Values(std::make_unique<TStringList>()) {}

// Steps to the next value in the list and wraps at the end. With the values False and True, a
// current True has index 1, and 1 + 1 reaches the count of 2, so index 0 is taken and False is
// set. A current value that is not in the list also leads to the first one. Returns false when the
// editor offers no values.
bool TktxPropertyEditor::Edit() {
  GetValues();
  if (Values->Count() == 0)
    return false;
  const Integer i = Values->IndexOf(GetValue());
  const Integer next = (i == -1 || i + 1 >= Values->Count()) ? 0 : i + 1;
  SetValue(Values->Strings(next));
  return true;
}

TktxPropertyAttributes TktxPropertyEditor::GetAttributes() {
  return {MultiSelect};
}

AnsiString TktxPropertyEditor::GetName() {
  return GetPropInfo()->Name;
}

// The extra width makes room for the square, about one row high, that is left free before the text
// in DrawListItem.
Integer TktxPropertyEditor::GetListExtraWidth() {
  return RowHeight + 2;
}

AnsiString TktxPropertyEditor::GetValue() {
  return "(Unknown)";
}

// Empties the list and sets its sorting from the SortList attribute. Overrides call this first and
// then add their values, so a second call does not double them.
void TktxPropertyEditor::GetValues() {
  Values->Clear();
  Values->SetSorted(GetAttributes().Contains(SortList));
}

// Does nothing by default, so an editor that only shows its value need not override it.
void TktxPropertyEditor::SetValue(const AnsiString&) {}

// Fills the row and writes the text to the right of a free square. The grey pen is left set for
// overrides that go on to draw a frame in that square, as the colour editor does.
void TktxPropertyEditor::DrawListItem(TCustomListBox* listBox, Integer index, const TRect& rect,
                                      TOwnerDrawState) {
  TCanvas* canvas = listBox->Canvas();
  canvas->FillRect(rect);
  canvas->TextOut(rect.Left + RowHeight + 4, rect.Top + 1, listBox->Items()->Strings(index));
  canvas->Pen()->SetColor(TColor(0x808080));
}

void TktxPropertyEditor::DrawValue(TCanvas* canvas, const TRect& rect) {
  canvas->TextOut(rect.Left + RowHeight - 2, rect.Top, GetValue());
  canvas->Pen()->SetColor(TColor(0x808080));
}

// Throws when the editor has no object yet. MakeEditorFor adds the first one right after making
// the editor, so a constructor must not read the property.
TObject* TktxPropertyEditor::GetFirstObject() const {
  return Objects.at(0);
}

// Gives nullptr when the first object is not a report component, for example a font whose
// properties are shown as nested rows. Callers must test for it.
TktxComponent* TktxPropertyEditor::GetFirstReportObject() const {
  return dynamic_cast<TktxComponent*>(GetFirstObject());
}

PPropInfo TktxPropertyEditor::GetPropInfo() const {
  return PropInfos.at(0);
}

// The four Read methods look at the first object only. When several are selected, the row shows
// that object's value even if the others differ.
Extended TktxPropertyEditor::ReadFloat() const {
  return GetFloatProp(GetFirstObject(), GetPropInfo());
}

Int64 TktxPropertyEditor::ReadOrd() const {
  return GetOrdProp(GetFirstObject(), GetPropInfo());
}

AnsiString TktxPropertyEditor::ReadStr() const {
  return GetStrProp(GetFirstObject(), GetPropInfo());
}

TObject* TktxPropertyEditor::ReadObject() const {
  return GetObjectProp(GetFirstObject(), GetPropInfo());
}

// The Write methods set the value in every merged object and silently pass over those where the
// property is read-only, so a write can reach only part of a selection.
void TktxPropertyEditor::WriteFloat(Extended value) {
  for (size_t i = 0; i < Objects.size(); ++i)
    if (PropInfos[i]->IsWritable())
      SetFloatProp(Objects[i], PropInfos[i], value);
}

void TktxPropertyEditor::WriteOrd(Int64 value) {
  for (size_t i = 0; i < Objects.size(); ++i)
    if (PropInfos[i]->IsWritable())
      SetOrdProp(Objects[i], PropInfos[i], value);
}

void TktxPropertyEditor::WriteStr(const AnsiString& value) {
  for (size_t i = 0; i < Objects.size(); ++i)
    if (PropInfos[i]->IsWritable())
      SetStrProp(Objects[i], PropInfos[i], value);
}

void TktxPropertyEditor::WriteObject(TObject* value) {
  for (size_t i = 0; i < Objects.size(); ++i)
    if (PropInfos[i]->IsWritable())
      SetObjectProp(Objects[i], PropInfos[i], value);
}

void TktxPropertyEditor::AddValue(const AnsiString& value) {
  Values->Add(value);
}

// ---------------------------------------------------------------------------
// The list

TktxPropertyList::TktxPropertyList(TktxCustomDesigner* designer) : Designer(designer) {}

TktxPropertyList::~TktxPropertyList() = default;

TktxPropertyItem* TktxPropertyList::GetItems(Integer index) const {
  // Delete and Extract call this method for its range check alone, since erasing at a bad position
  // would be undefined behaviour.
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FItems[size_t(index)].get();
}

// The list owns the item. The returned pointer stays valid while the list grows, because the
// vector moves the owning pointers and not the items.
TktxPropertyItem* TktxPropertyList::Add() {
  FItems.push_back(std::make_unique<TktxPropertyItem>());
  return FItems.back().get();
}

void TktxPropertyList::Delete(Integer index) {
  GetItems(index);
  FItems.erase(FItems.begin() + index);
}

// Hands the item over to the caller without destroying it. Its nested list still names this list
// as Parent until Append puts the item into another one.
std::unique_ptr<TktxPropertyItem> TktxPropertyList::Extract(Integer index) {
  GetItems(index);
  std::unique_ptr<TktxPropertyItem> item = std::move(FItems[size_t(index)]);
  FItems.erase(FItems.begin() + index);
  return item;
}

// Takes over the item, which must not be null, and points its nested list at the new parent.
// Without that, Parent would still name the list the item came from.
void TktxPropertyList::Append(std::unique_ptr<TktxPropertyItem> item) {
  if (item->SubProperties)
    item->SubProperties->Parent = this;
  FItems.push_back(std::move(item));
}

// Replaces the rows with those of the object. A null object leaves the list empty, which
// AddClassSubList relies on for unset sub-objects.
void TktxPropertyList::AssignObject(TObject* object) {
  Component = object;
  FItems.clear();
  AddPublishedProperties(object);
}

// Adds a row for each property that gets an editor. The kind picks the default editor, the
// registry may replace or hide it, and set and class properties then get their nested rows.
void TktxPropertyList::AddPublishedProperties(TObject* object) {
  if (!object)
    return;
  for (PPropInfo prop : GetPropList(object, tkProperties(), true)) {
    if (prop->Kind() == tkUnknown)
      continue;
    // The item goes in before it is known whether an editor exists. Nested rows go into their own
    // lists, so this item is still the last one when pop_back removes it below.
    TktxPropertyItem* item = Add();
    TktxPropertyEditorFactory defaultFactory;
    switch (prop->Kind()) {
      case tkInteger:
        defaultFactory = MakeEditor<TktxIntegerProperty>;
        break;
      case tkChar:
      case tkWChar:
        defaultFactory = MakeEditor<TktxCharProperty>;
        break;
      case tkEnumeration:
        defaultFactory = MakeEditor<TktxEnumProperty>;
        break;
      case tkFloat:
        defaultFactory = MakeEditor<TktxFloatProperty>;
        break;
      case tkString:
      case tkLString:
      case tkWString:
        defaultFactory = MakeEditor<TktxStringProperty>;
        break;
      case tkSet:
        defaultFactory = MakeEditor<TktxSetProperty>;
        break;
      case tkClass: {
        const TClass cls = prop->PropType->ClassType;
        // TComponent descends from TPersistent, so it has to be tested first. Otherwise a
        // reference to another component would be expanded in place instead of being offered as a
        // choice of names.
        if (cls && cls->InheritsFrom(TComponent::StaticClass()))
          defaultFactory = MakeEditor<TktxComponentProperty>;
        else if (cls && cls->InheritsFrom(TPersistent::StaticClass()))
          defaultFactory = MakeEditor<TktxClassProperty>;
        break;
      }
      // Kinds not named above get no factory, and neither do classes outside TPersistent. Their
      // rows are dropped without asking the registry, so registering an editor alone does not make
      // them appear.
      default:
        break;
    }
    if (defaultFactory)
      item->Editor = MakeEditorFor(object, prop, Designer, defaultFactory);
    // Nested rows depend on the editor actually chosen: a registered editor for a class property
    // gets them only if its class descends from TktxClassProperty.
    if (item->Editor && prop->Kind() == tkSet)
      AddSetMembers(item, object, prop);
    else if (item->Editor && prop->Kind() == tkClass &&
             item->Editor->InheritsFrom(TktxClassProperty::StaticClass()))
      AddClassSubList(item, object, prop);
    if (!item->Editor)
      FItems.pop_back();
  }
}

// Makes one nested row per possible member of the set. Each row's editor holds the same object and
// the same set property as the parent row and differs only in Element, the member whose bit it
// shows.
void TktxPropertyList::AddSetMembers(TktxPropertyItem* item, TObject* object, PPropInfo prop) {
  item->SubProperties = std::make_unique<TktxPropertyList>(Designer);
  item->SubProperties->Parent = this;
  // The member rows have no object of their own, so the nested list carries the owner's Component,
  // unlike a class sub-list, which carries the sub-object.
  item->SubProperties->Component = Component;
  const PTypeInfo members = RootType(prop->PropType)->CompType;
  if (!members)
    return;
  for (Int64 m = members->MinValue; m <= members->MaxValue; ++m) {
    // The lookup uses the set property itself, so an editor registered for it is found here too.
    // Only editors derived from TktxSetElementProperty are told which member they stand for.
    auto editor = MakeEditorFor(object, prop, Designer, MakeEditor<TktxSetElementProperty>);
    if (!editor)
      continue;
    if (auto* element = dynamic_cast<TktxSetElementProperty*>(editor.get()))
      element->Element = Integer(m);
    item->SubProperties->Add()->Editor = std::move(editor);
  }
}

// Lists the properties of the sub-object, and through AssignObject those of its own sub-objects in
// turn. Components are refused: they refer to one another, and following such references might
// never end.
void TktxPropertyList::AddClassSubList(TktxPropertyItem* item, TObject* object, PPropInfo prop) {
  const TClass cls = prop->PropType->ClassType;
  if (!cls || cls->InheritsFrom(TComponent::StaticClass()) ||
      !cls->InheritsFrom(TPersistent::StaticClass()))
    return;
  auto sub = std::make_unique<TktxPropertyList>(Designer);
  sub->Parent = this;
  sub->AssignObject(GetObjectProp(object, prop));
  // A null sub-object or one without rows leaves SubProperties empty, so the row has nothing to
  // expand.
  if (sub->Count() > 0)
    item->SubProperties = std::move(sub);
}

// Drops the rows that cannot be edited for several objects at once, and those for which the other
// list has no property of the same kind and name. Only this level is filtered, not the nested
// lists. Every item must have an editor.
void TktxPropertyList::KeepCommon(const TktxPropertyList& other) {
  auto sameProperty = [&other](PPropInfo p) {
    for (const auto& o : other.FItems) {
      PPropInfo q = o->Editor->GetPropInfo();
      if (q->Kind() == p->Kind() && q->Name == p->Name)
        return true;
    }
    return false;
  };
  std::erase_if(FItems, [&](const std::unique_ptr<TktxPropertyItem>& item) {
    return !item->Editor->GetAttributes().Contains(MultiSelect) ||
           !sameProperty(item->Editor->GetPropInfo());
  });
}

// Appends the first object of each row in the other list to the matching editor here. The
// top-level lists must already hold the same properties in the same order, since names are not
// compared.
void TktxPropertyList::MergeObjects(const TktxPropertyList& other) {
  // Items pair by position; sub-lists of different length pair only as far
  // as the shorter one goes.
  const size_t n = std::min(FItems.size(), other.FItems.size());
  for (size_t i = 0; i < n; ++i) {
    TktxPropertyEditor* mine = FItems[i]->Editor.get();
    const TktxPropertyEditor* theirs = other.FItems[i]->Editor.get();
    mine->Objects.push_back(theirs->Objects.at(0));
    mine->PropInfos.push_back(theirs->PropInfos.at(0));
    if (FItems[i]->SubProperties && other.FItems[i]->SubProperties)
      FItems[i]->SubProperties->MergeObjects(*other.FItems[i]->SubProperties);
  }
}

// Returns nullptr for no objects. For a single object neither loop below runs, so rows without
// MultiSelect, such as the component name, stay. The objects are only pointed to and must outlive
// the list.
std::unique_ptr<TktxPropertyList> ktxGetPropertyList(const std::vector<TObject*>& objects,
                                                     TktxCustomDesigner* designer) {
  if (objects.empty())
    return nullptr;
  ktxRegisterStandardPropertyEditors();
  std::vector<std::unique_ptr<TktxPropertyList>> lists;
  for (TObject* object : objects) {
    lists.push_back(std::make_unique<TktxPropertyList>(designer));
    lists.back()->AssignObject(object);
  }
  TktxPropertyList& first = *lists[0];
  // The first list has to be cut against all the others before the others are cut against it, so
  // that positions agree for the merge. With Font, Left, Width and Font, Height, Left, the first
  // becomes Font, Left and then the second does too, so index 1 is Left in both. This relies on
  // GetPropList giving shared properties in the same order.
  for (size_t i = 1; i < lists.size(); ++i)
    first.KeepCommon(*lists[i]);
  for (size_t i = 1; i < lists.size(); ++i) {
    lists[i]->KeepCommon(first);
    first.MergeObjects(*lists[i]);
  }
  // The move is needed because a vector element, unlike a local variable, is not moved from by a
  // plain return. The other lists and their editors are freed here.
  return std::move(lists[0]);
}

// Accepts a comma or a point as the decimal separator whatever the locale: 1,5 and 1.5 give the
// same number. Thousands separators are therefore not understood: 1,234 is read as a little over
// one, and 1,234.5 ends up with two decimal separators, which StrToFloat rejects.
Extended ktxPropTextToFloat(const AnsiString& text) {
  AnsiString s = text;
  for (char& c : s)
    if (c == ',' || c == '.')
      c = FormatSettings.DecimalSeparator;
  return StrToFloat(Trim(s));
}

// ---------------------------------------------------------------------------
// Making editors

void ktxRegisterPropertyEditorClass(TClass editorClass, TktxPropertyEditorFactory factory) {
  // Registering a class again replaces its factory.
  EditorFactories()[editorClass] = std::move(factory);
}

std::unique_ptr<TktxPropertyEditor> ktxCreatePropertyEditor(TClass editorClass,
                                                            TktxCustomDesigner* designer) {
  auto it = EditorFactories().find(editorClass);
  if (it == EditorFactories().end())
    throw EClassNotFound("Class " + AnsiString(editorClass->Name) + " not found");
  return it->second(designer);
}

// Registers the factory together with the registry entry, so that MakeEditorFor can create the
// class as soon as FindEditor returns it.
void ktxRegisterPropertyEditorWith(PTypeInfo propertyType, TClass componentClass,
                                   const AnsiString& propertyName, TClass editorClass,
                                   TktxPropertyEditorFactory factory) {
  ktxRegisterPropertyEditorClass(editorClass, std::move(factory));
  ktxGetPropertyEditorRegistry()->Register(propertyType, componentClass, propertyName, editorClass);
}

void ktxRegisterStandardPropertyEditors() {
  // The registry may have been freed and made anew since the last call, so
  // it is asked rather than remembered.
  const TktxPropertyEditorCollection* registry = ktxGetPropertyEditorRegistry();
  // The entry for TktxNameProperty stands for the whole set. Registering that class separately
  // beforehand would keep the other standard editors out.
  for (Integer i = 0; i < registry->Count(); ++i)
    if (registry->GetItems(i)->EditorClass == TktxNameProperty::StaticClass())
      return;
  const PTypeInfo integer = TypeInfo<Integer>();
  const PTypeInfo dateTime = TypeInfo<TDateTime>();
  ktxRegisterPropertyEditor<TktxNameProperty>(
      AliasTypeInfo(TypeInfo<AnsiString>(), "TComponentName"), nullptr, "Name");
  // Aliases such as TColor, TModalResult or TDate share a base type with ordinary numbers or with
  // each other. The alias name gives each its own type info, so that the registry can tell them
  // apart.
  ktxRegisterPropertyEditor<TktxColorProperty>(AliasTypeInfo(integer, "TColor"), nullptr, "");
  ktxRegisterPropertyEditor<TktxFontProperty>(ClassTypeInfo(TFont::StaticClass()), nullptr, "");
  ktxRegisterPropertyEditor<TktxFontNameProperty>(TypeInfo<AnsiString>(), TFont::StaticClass(),
                                                  "Name");
  ktxRegisterPropertyEditor<TktxFontCharsetProperty>(integer, TFont::StaticClass(), "Charset");
  ktxRegisterPropertyEditor<TktxModalResultProperty>(AliasTypeInfo(integer, "TModalResult"),
                                                     nullptr, "");
  ktxRegisterPropertyEditor<TktxShortCutProperty>(AliasTypeInfo(TypeInfo<TShortCut>(), "TShortCut"),
                                                  nullptr, "");
  ktxRegisterPropertyEditor<TktxCursorProperty>(AliasTypeInfo(TypeInfo<TCursor>(), "TCursor"),
                                                nullptr, "");
  ktxRegisterPropertyEditor<TktxDateTimeProperty>(AliasTypeInfo(dateTime, "TDateTime"), nullptr,
                                                  "");
  ktxRegisterPropertyEditor<TktxDateProperty>(AliasTypeInfo(dateTime, "TDate"), nullptr, "");
  ktxRegisterPropertyEditor<TktxTimeProperty>(AliasTypeInfo(dateTime, "TTime"), nullptr, "");
}

// ---------------------------------------------------------------------------
// The standard editors

namespace {

// The position is the value, from 0 for mrNone to 10 for mrYesToAll. The order must not change,
// and the limit of 10 in GetValue and SetValue of TktxModalResultProperty has to follow the length
// of this table.
const char* const kModalResultNames[] = {"mrNone",  "mrOk",      "mrCancel",  "mrAbort",
                                         "mrRetry", "mrIgnore",  "mrYes",     "mrNo",
                                         "mrAll",   "mrNoToAll", "mrYesToAll"};

struct TIdentEntry {
  Integer Value;
  const char* Name;
};

const TIdentEntry kCharsets[] = {{ANSI_CHARSET, "ANSI_CHARSET"},
                                 {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
                                 {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
                                 {MAC_CHARSET, "MAC_CHARSET"},
                                 {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"},
                                 {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
                                 {GB2312_CHARSET, "GB2312_CHARSET"},
                                 {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"},
                                 {GREEK_CHARSET, "GREEK_CHARSET"},
                                 {TURKISH_CHARSET, "TURKISH_CHARSET"},
                                 {HEBREW_CHARSET, "HEBREW_CHARSET"},
                                 {ARABIC_CHARSET, "ARABIC_CHARSET"},
                                 {BALTIC_CHARSET, "BALTIC_CHARSET"},
                                 {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"},
                                 {THAI_CHARSET, "THAI_CHARSET"},
                                 {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"},
                                 {OEM_CHARSET, "OEM_CHARSET"}};

const TIdentEntry kCursors[] = {
    {crDefault, "crDefault"},     {crNone, "crNone"},           {crArrow, "crArrow"},
    {crCross, "crCross"},         {crIBeam, "crIBeam"},         {crSizeNESW, "crSizeNESW"},
    {crSizeNS, "crSizeNS"},       {crSizeNWSE, "crSizeNWSE"},   {crSizeWE, "crSizeWE"},
    {crUpArrow, "crUpArrow"},     {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},       {crHSplit, "crHSplit"},       {crVSplit, "crVSplit"},
    {crMultiDrag, "crMultiDrag"}, {crSQLWait, "crSQLWait"},     {crNo, "crNo"},
    {crAppStart, "crAppStart"},   {crHelp, "crHelp"},           {crHandPoint, "crHandPoint"},
    {crSizeAll, "crSizeAll"}};

// Ignores case and leaves value untouched when the name is not found. Callers then try the text as
// a number.
template <size_t N>
bool IdentToValue(const TIdentEntry (&table)[N], const AnsiString& name, Integer& value) {
  for (const TIdentEntry& e : table)
    if (SameText(e.Name, name)) {
      value = e.Value;
      return true;
    }
  return false;
}

// The first entry with the value wins, so if two names shared one value, the earlier would be
// shown.
template <size_t N>
bool ValueToIdent(const TIdentEntry (&table)[N], Integer value, AnsiString& name) {
  for (const TIdentEntry& e : table)
    if (e.Value == value) {
      name = e.Name;
      return true;
    }
  return false;
}

// The set property's value read from the first object of the member row.
Int64 SetBit(Integer element) {
  // The one is widened to 64 bits before the shift, so members from 31 upwards do not overflow an
  // int. Member 3 gives the mask 8.
  return Int64(1) << element;
}

AnsiString NoShortCutText() {
  return "(None)";
}

// The order here is the order of the drop-down, since the shortcut editor does not sort. It holds
// 26 Ctrl and 26 Ctrl+Alt letters, 12 function keys with 4 modifier sets, Insert and Delete with 3
// each, and 2 Backspace forms: 108 in all.
std::vector<TShortCut> StandardShortCuts() {
  std::vector<TShortCut> list;
  const Word ctrl = scCtrl, alt = scAlt, shift = scShift;
  // The virtual key codes of the letters equal their capital character codes, so the characters
  // can be used directly.
  for (Word k = 'A'; k <= 'Z'; ++k)
    list.push_back(ctrl | k);
  for (Word k = 'A'; k <= 'Z'; ++k)
    list.push_back(ctrl | alt | k);
  for (Word mods : {Word(0), ctrl, shift, Word(shift | ctrl)})
    for (Word k = VK_F1; k <= VK_F12; ++k)
      list.push_back(mods | k);
  for (Word k : {Word(VK_INSERT), Word(VK_DELETE)})
    for (Word mods : {Word(0), shift, ctrl})
      list.push_back(mods | k);
  list.push_back(alt | VK_BACK);
  list.push_back(shift | alt | VK_BACK);
  return list;
}

}  // namespace

TktxPropertyAttributes TktxIntegerProperty::GetAttributes() {
  return {MultiSelect};
}
AnsiString TktxIntegerProperty::GetValue() {
  return IntToStr(ReadOrd());
}
void TktxIntegerProperty::SetValue(const AnsiString& value) {
  WriteOrd(StrToInt(value));
}

TktxPropertyAttributes TktxFloatProperty::GetAttributes() {
  return {MultiSelect};
}
AnsiString TktxFloatProperty::GetValue() {
  return FloatToStr(ReadFloat());
}
void TktxFloatProperty::SetValue(const AnsiString& value) {
  WriteFloat(ktxPropTextToFloat(value));
}

TktxPropertyAttributes TktxCharProperty::GetAttributes() {
  return {MultiSelect};
}
AnsiString TktxCharProperty::GetValue() {
  const Int64 code = ReadOrd();
  // Control characters and the space would be invisible in the row, so they are shown by number: a
  // tab as #9, a space as #32.
  if (code < 33)
    return "#" + IntToStr(code);
  return AnsiString(1, char(code));
}
// A single character is always taken literally: 5 stores code 53, and a lone # stores the
// character itself. Longer text must be # and a number within the range of the type, so #65 stores
// the letter A. Empty text stores 0.
void TktxCharProperty::SetValue(const AnsiString& value) {
  if (value.empty()) {
    WriteOrd(0);
  } else if (value.size() == 1) {
    // Going through unsigned char keeps characters above 127 from becoming negative numbers.
    WriteOrd(static_cast<unsigned char>(value[0]));
  } else {
    Integer code = 0;
    const Int64 maxCode = RootType(GetPropInfo()->PropType)->MaxValue;
    if (value[0] != '#' || !TryStrToInt(value.substr(1), code) || code < 0 || code > maxCode)
      InvalidPropertyValue();
    WriteOrd(code);
  }
}

TktxPropertyAttributes TktxStringProperty::GetAttributes() {
  return {MultiSelect};
}
AnsiString TktxStringProperty::GetValue() {
  return ReadStr();
}
void TktxStringProperty::SetValue(const AnsiString& value) {
  WriteStr(value);
}

TktxPropertyAttributes TktxEnumProperty::GetAttributes() {
  return {ValueList, SortList, MultiSelect};
}
AnsiString TktxEnumProperty::GetValue() {
  return GetEnumName(RootType(GetPropInfo()->PropType), ReadOrd());
}
void TktxEnumProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  for (const AnsiString& name : RootType(GetPropInfo()->PropType)->EnumNames)
    AddValue(name);
}
void TktxEnumProperty::SetValue(const AnsiString& value) {
  // A negative result means that the name is unknown, and it must not reach the property.
  const Integer i = GetEnumValue(RootType(GetPropInfo()->PropType), value);
  if (i < 0)
    InvalidPropertyValue();
  WriteOrd(i);
}

TktxPropertyAttributes TktxSetProperty::GetAttributes() {
  return {MultiSelect, SubProperties, ReadOnly};
}
AnsiString TktxSetProperty::GetValue() {
  // Only the low 32 bits are used, so a value sign-extended by ReadOrd does not show up as members
  // above 31. The row itself is read-only; changes come through the member rows.
  return SetToString(RootType(GetPropInfo()->PropType), ReadOrd() & 0xFFFFFFFF, true);
}

TktxPropertyAttributes TktxSetElementProperty::GetAttributes() {
  return {ValueList, SortList, MultiSelect};
}
// Shows the member's name, since the property name would be the same on each of the set's rows.
AnsiString TktxSetElementProperty::GetName() {
  return GetEnumName(RootType(GetPropInfo()->PropType)->CompType, Element);
}
AnsiString TktxSetElementProperty::GetValue() {
  return (ReadOrd() & SetBit(Element)) ? "True" : "False";
}
void TktxSetElementProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  AddValue("False");
  AddValue("True");
}
// Changes one bit and writes the whole set back. The other bits come from the first object, so
// with several objects selected they all end up with the same set.
void TktxSetElementProperty::SetValue(const AnsiString& value) {
  Int64 bits = ReadOrd();
  if (SameText(value, "True"))
    bits |= SetBit(Element);
  else if (SameText(value, "False"))
    bits &= ~SetBit(Element);
  else
    InvalidPropertyValue();
  WriteOrd(bits);
}

TktxPropertyAttributes TktxClassProperty::GetAttributes() {
  return {MultiSelect, SubProperties, ReadOnly};
}
AnsiString TktxClassProperty::GetValue() {
  return "(" + GetPropInfo()->PropType->Name + ")";
}

TktxPropertyAttributes TktxComponentProperty::GetAttributes() {
  return {ValueList, SortList, MultiSelect};
}
AnsiString TktxComponentProperty::GetValue() {
  auto* component = dynamic_cast<TComponent*>(ReadObject());
  return component ? component->Name() : AnsiString();
}
// Offers the fitting components on the first object's page, leaving out that object itself.
// Without a page the search starts from the object, and an object that is not a report component
// gets no choices.
void TktxComponentProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  TktxComponent* first = GetFirstReportObject();
  if (!first)
    return;
  TktxComponent* root = first->Page() ? static_cast<TktxComponent*>(first->Page()) : first;
  const TClass cls = RootType(GetPropInfo()->PropType)->ClassType;
  for (TktxComponent* c : root->AllObjects())
    if (c != first && c->InheritsFrom(cls))
      AddValue(c->Name());
}
// Empty text clears the reference. A name is looked up in the whole report, so a component on
// another page can be typed in although the drop-down does not list it. The class is checked
// before writing, because the property must not receive an object of the wrong type.
void TktxComponentProperty::SetValue(const AnsiString& value) {
  if (value.empty()) {
    WriteObject(nullptr);
    return;
  }
  TktxComponent* first = GetFirstReportObject();
  TktxComponent* report = first ? first->OwnerReport() : nullptr;
  TktxComponent* found = report ? report->FindObject(value) : nullptr;
  const TClass cls = RootType(GetPropInfo()->PropType)->ClassType;
  if (!found || !found->InheritsFrom(cls))
    InvalidPropertyValue();
  WriteObject(found);
}

// Without MultiSelect, KeepCommon removes the row when several objects are selected, so one name
// cannot be given to all of them.
TktxPropertyAttributes TktxNameProperty::GetAttributes() {
  return {};
}

// Starts the dialog at the first object's colour. Cancelling returns false and writes nothing.
bool TktxColorProperty::Edit() {
  TColorDialog dialog(nullptr);
  dialog.SetColor(TColor(ReadOrd()));
  if (!dialog.Execute())
    return false;
  WriteOrd(Integer(dialog.Color()));
  return true;
}
TktxPropertyAttributes TktxColorProperty::GetAttributes() {
  return {ValueList, MultiSelect, OwnerDraw};
}
AnsiString TktxColorProperty::GetValue() {
  return ColorToString(TColor(ReadOrd()));
}
void TktxColorProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  GetColorValues([this](const AnsiString& name) { AddValue(name); });
}
// Tries a colour name first and then a plain number, for which StrToInt raises an error if the
// text is neither.
void TktxColorProperty::SetValue(const AnsiString& value) {
  TColor color;
  if (IdentToColor(value, color))
    WriteOrd(Integer(color));
  else
    TktxIntegerProperty::SetValue(value);
}
void TktxColorProperty::DrawListItem(TCustomListBox* listBox, Integer index, const TRect& rect,
                                     TOwnerDrawState state) {
  // The base has to draw first: it fills the row with the current brush, which the lines below
  // change to the item's colour, and it sets the grey pen used for the frame.
  TktxPropertyEditor::DrawListItem(listBox, index, rect, state);
  TCanvas* canvas = listBox->Canvas();
  const Integer h = rect.Bottom - rect.Top;
  canvas->Brush()->SetColor(StringToColor(listBox->Items()->Strings(index)));
  canvas->Rectangle(rect.Left + 2, rect.Top + 2, rect.Left + h - 2, rect.Bottom - 2);
}
void TktxColorProperty::DrawValue(TCanvas* canvas, const TRect& rect) {
  TktxPropertyEditor::DrawValue(canvas, rect);
  const Integer h = rect.Bottom - rect.Top;
  canvas->Brush()->SetColor(TColor(ReadOrd()));
  // The offsets keep the sample square: in a row 18 high it is 13 wide and runs from 1 to 14,
  // which is 13 high.
  canvas->Rectangle(rect.Left, rect.Top + 1, rect.Left + h - 5, rect.Bottom - 4);
}

bool TktxFontProperty::Edit() {
  TFontDialog dialog(nullptr);
  if (auto* font = dynamic_cast<TFont*>(ReadObject()))
    dialog.Font()->Assign(font);
  TFontDialogOptions options = dialog.Options();
  dialog.SetOptions(options.Include(fdForceFontExist));
  if (!dialog.Execute())
    return false;
  // The font passed here belongs to the dialog and goes away with it when this method ends, so the
  // property's setter must copy it and not keep the pointer.
  WriteObject(dialog.Font());
  return true;
}
TktxPropertyAttributes TktxFontProperty::GetAttributes() {
  return {Dialog, MultiSelect, SubProperties, ReadOnly};
}

TktxPropertyAttributes TktxFontNameProperty::GetAttributes() {
  return {ValueList, SortList, MultiSelect};
}
void TktxFontNameProperty::GetValues() {
  // The screen's order is kept: the list is not sorted here.
  Values->Clear();
  // The base GetValues is not called, because the SortList attribute would make it turn sorting
  // on.
  Values->SetSorted(false);
  Values->AddStrings(Screen->Fonts());
}

TktxPropertyAttributes TktxFontCharsetProperty::GetAttributes() {
  return {ValueList, SortList, MultiSelect};
}
AnsiString TktxFontCharsetProperty::GetValue() {
  AnsiString name;
  // A value missing from the table is shown as a number, and SetValue accepts a number as well, so
  // such a value survives being edited.
  if (ValueToIdent(kCharsets, Integer(ReadOrd()), name))
    return name;
  return IntToStr(ReadOrd());
}
void TktxFontCharsetProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  for (const TIdentEntry& e : kCharsets)
    AddValue(e.Name);
}
void TktxFontCharsetProperty::SetValue(const AnsiString& value) {
  Integer charset = 0;
  if (IdentToValue(kCharsets, value, charset))
    WriteOrd(charset);
  else
    TktxIntegerProperty::SetValue(value);
}

TktxPropertyAttributes TktxModalResultProperty::GetAttributes() {
  return {ValueList, MultiSelect};
}
AnsiString TktxModalResultProperty::GetValue() {
  // The unsigned cast lets one comparison cover both ends: -1 becomes a huge number, misses the
  // table and is printed as -1 again.
  const auto value = Cardinal(ReadOrd());
  if (value <= 10)
    return kModalResultNames[value];
  return IntToStr(Integer(value));
}
void TktxModalResultProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  for (const char* name : kModalResultNames)
    AddValue(name);
}
void TktxModalResultProperty::SetValue(const AnsiString& value) {
  // Empty text becomes 0, which matches no name and so reaches the integer editor, giving the same
  // result as mrNone.
  const AnsiString text = value.empty() ? AnsiString("0") : value;
  for (Integer i = 0; i <= 10; ++i)
    if (SameText(text, kModalResultNames[i])) {
      WriteOrd(i);
      return;
    }
  TktxIntegerProperty::SetValue(text);
}

TktxPropertyAttributes TktxShortCutProperty::GetAttributes() {
  return {ValueList, MultiSelect};
}
AnsiString TktxShortCutProperty::GetValue() {
  const auto shortCut = TShortCut(ReadOrd());
  // Zero means no shortcut and gets its own text, which SetValue turns back into zero.
  if (shortCut == 0)
    return NoShortCutText();
  return ShortCutToText(shortCut);
}
void TktxShortCutProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  AddValue(NoShortCutText());
  for (TShortCut shortCut : StandardShortCuts())
    AddValue(ShortCutToText(shortCut));
}
// Text outside the drop-down list is accepted too, since it is parsed and not looked up.
void TktxShortCutProperty::SetValue(const AnsiString& value) {
  if (value.empty() || AnsiSameText(value, NoShortCutText()))
    WriteOrd(0);
  else
    WriteOrd(TextToShortCut(value));
}

TktxPropertyAttributes TktxCursorProperty::GetAttributes() {
  return {ValueList, SortList, MultiSelect};
}
AnsiString TktxCursorProperty::GetValue() {
  AnsiString name;
  if (ValueToIdent(kCursors, Integer(ReadOrd()), name))
    return name;
  return IntToStr(ReadOrd());
}
void TktxCursorProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  for (const TIdentEntry& e : kCursors)
    if (Values->IndexOf(e.Name) < 0)
      AddValue(e.Name);
}
void TktxCursorProperty::SetValue(const AnsiString& value) {
  Integer cursor = 0;
  if (IdentToValue(kCursors, value, cursor))
    WriteOrd(cursor);
  else
    TktxIntegerProperty::SetValue(value);
}

TktxPropertyAttributes TktxDateTimeProperty::GetAttributes() {
  return {MultiSelect};
}
// Zero stands for no date and is shown as empty text; SetValue turns empty text back into zero.
// The date and time editors below follow the same rule.
AnsiString TktxDateTimeProperty::GetValue() {
  const Extended value = ReadFloat();
  return value == 0 ? AnsiString() : DateTimeToStr(value);
}
void TktxDateTimeProperty::SetValue(const AnsiString& value) {
  WriteFloat(value.empty() ? 0 : StrToDateTime(value));
}

TktxPropertyAttributes TktxDateProperty::GetAttributes() {
  return {MultiSelect};
}
AnsiString TktxDateProperty::GetValue() {
  const Extended value = ReadFloat();
  return value == 0 ? AnsiString() : DateToStr(value);
}
void TktxDateProperty::SetValue(const AnsiString& value) {
  WriteFloat(value.empty() ? 0 : StrToDate(value));
}

TktxPropertyAttributes TktxTimeProperty::GetAttributes() {
  return {MultiSelect};
}
// Midnight is zero as a time, so it too is shown as empty text.
AnsiString TktxTimeProperty::GetValue() {
  const Extended value = ReadFloat();
  return value == 0 ? AnsiString() : TimeToStr(value);
}
void TktxTimeProperty::SetValue(const AnsiString& value) {
  WriteFloat(value.empty() ? 0 : StrToTime(value));
}
