/*
 * Turns a script's items into a tree of XML items. mvBuildContentsXML sorts a copy of the item
 * list, picks a group for each item by its dynamic type and lets the Add helpers write the display
 * texts. Enumeration entries are built in two stages, the values first and the final wording after
 * the last item, because their names serve as lookup keys in between. mvAddClassMembersXML shares
 * the member listing with the class entries, and mvPosToPoint stands apart from the tree.
 */
#include "script/Contents.h"

#include <algorithm>

#include "platform/runtime/SysUtils.h"
#include "script/Script.h"
#include "script/ScriptXml.h"

TPoint mvPosToPoint(const AnsiString& text) {
  if (text.empty())
    return {};
  const std::size_t colon = text.find(':');
  // Without a colon the line part is empty and does not convert.
  const AnsiString line = colon == AnsiString::npos ? AnsiString() : text.substr(0, colon);
  // "12:5" gives the line "12" and the column "5", hence X = 5 and Y = 12.
  const AnsiString column = colon == AnsiString::npos ? text : text.substr(colon + 1);
  return {StrToInt(column), StrToInt(line)};
}

namespace {

// The item texts are put together as they are: this tree lives in memory
// and is never read back by the XML reader.
void AddItemText(TmvXMLItem* group, const AnsiString& text) {
  TmvXMLItem* item = group->Add();
  item->Name = "item";
  item->Text = "text=\"" + text + "\"";
}

void AddFunction(TmvXMLItem* functions, const TmvMethodHelper& helper) {
  // The category name is the key that brings later functions to the same entry, so it stays as the
  // entry's Name.
  TmvXMLItem* category = functions->FindItem(helper.Category);
  category->Text = "text=\"" + helper.Category + "\"";
  TmvXMLItem* item = category->Add();
  item->Name = "item";
  item->Text = "text=\"" + helper.Declaration + "\" description=\"" + helper.Description + "\"";
}

// An enumeration value joins its type's entry; the type item itself only
// names the entry.
void AddEnumValue(TmvXMLItem* types, const TmvCustomVariable& variable) {
  TmvXMLItem* type = types->FindItem(variable.TypeName);
  if (variable.Name == variable.TypeName)
    return;
  // Values arrive in the sorted order of the item list, so they are joined by name and not by
  // ordinal.
  type->Text += (type->Text.empty() ? "" : ",") + variable.Name;
}

// Own members only, in member order.
void AddMembers(TmvXMLItem* parent, const TmvClassVariable& cls) {
  for (Integer i = 0; i < cls.MemberCount(); ++i)
    AddItemText(parent, mvMemberText(*cls.GetMember(i)));
}

void AddClass(TmvXMLItem* classes, const TmvClassVariable& cls) {
  TmvXMLItem* item = classes->Add();
  item->Name = "item";
  item->Text = "text=\"" + cls.Name + " = class(" + cls.AncestorName + ")\"";
  AddMembers(item, cls);
}

void AddVariable(TmvXMLItem* variables, TmvXMLItem* constants, TmvCustomVariable& variable) {
  AnsiString text = variable.Name + ": " + variable.TypeNameText();
  if (variable.ReadOnly)
    text += " = " + VarToStr(variable.GetValue());
  AddItemText(variable.ReadOnly ? constants : variables, text);
}

}  // namespace

void mvBuildContentsXML(TmvScript* script, TmvXMLItem* r, bool functionsOnly) {
  TmvXMLItem* functions = r->FindItem("Functions");
  TmvXMLItem* classes = r->FindItem("Classes");
  TmvXMLItem* types = r->FindItem("Types");
  TmvXMLItem* variables = r->FindItem("Variables");
  TmvXMLItem* constants = r->FindItem("Constants");
  std::vector<TmvCustomVariable*> items = script->Items();
  // Sorting the copy leaves the script's own order alone; names that differ only in case keep
  // their relative order.
  std::stable_sort(items.begin(), items.end(), [](const auto* a, const auto* b) {
    return AnsiCompareText(a->Name, b->Name) < 0;
  });
  for (TmvCustomVariable* item : items) {
    if (item->Name.empty())
      continue;
    // Functions are tested first, so that functionsOnly can drop whatever is left.
    if (const auto* helper = dynamic_cast<const TmvMethodHelper*>(item)) {
      AddFunction(functions, *helper);
    } else if (functionsOnly) {
      continue;
    } else if (const auto* cls = dynamic_cast<const TmvClassVariable*>(item)) {
      AddClass(classes, *cls);
    } else if (!dynamic_cast<TmvVariable*>(item)) {
      continue;
    } else if (item->VarTyp == fvtEnum) {
      AddEnumValue(types, *item);
    } else {
      AddVariable(variables, constants, *item);
    }
  }
  // The value lists are complete only now: an entry TSide holding "sdLeft,sdRight" becomes "TSide:
  // (sdLeft,sdRight)". Renaming it earlier would take away the key AddEnumValue looks up. Entries
  // already named "item", as after an earlier call on the same tree, must not be wrapped twice.
  for (Integer i = 0; i < types->Count(); ++i) {
    TmvXMLItem* type = types->Items(i);
    if (type->Name == "item")
      continue;
    type->Text = "text=\"" + type->Name + ": (" + type->Text + ")\"";
    type->Name = "item";
  }
}

AnsiString mvMemberText(const TmvCustomVariable& member) {
  if (dynamic_cast<const TmvPropertyHelper*>(&member))
    return "property " + member.Name + ": " + member.TypeNameText();
  if (const auto* method = dynamic_cast<const TmvMethodHelper*>(&member)) {
    if (!method->IsIndexedProperty)
      return method->Declaration;
    // The declaration's first word gives way to "index property"; the text kept starts with the
    // blank.
    const std::size_t blank = method->Declaration.find(' ');
    return "index property" +
           (blank == AnsiString::npos ? AnsiString() : method->Declaration.substr(blank));
  }
  return "event " + member.Name;
}

// AddMembers lists own members only, so inherited ones come from the ancestors' class items, in
// the order of Items().
void mvAddClassMembersXML(TmvScript* script, TClass classRef, TmvXMLItem* r) {
  for (TmvCustomVariable* item : script->Items())
    if (const auto* cls = dynamic_cast<const TmvClassVariable*>(item))
      if (classRef->InheritsFrom(cls->ClassRef))
        AddMembers(r, *cls);
}
