/*
 * Keeps switchable search conditions for a statement, merges the enabled ones into its WHERE
 * clause and converts the list to and from its text and stream forms. A condition object holds
 * only its state; its name and value are read from the list line that carries it, so line and
 * object must come and go together. Apply saves the SQL text the first time and returns to it on
 * later runs, so conditions do not pile up. Streaming writes differences from an ancestor, and
 * ReadData merges them back, guided by marks that tell streamed state from state set by the
 * program.
 */
#include "db/client/Conditions.h"

#include "db/client/StrUtil.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/SysUtils.h"

namespace {

// FromText skips this separator with a fixed + 4, so its length must change there too.
const char* const kTextSeparator = "#$#$";
const char* const kDeletedMarker = "#@DELETED";
// An empty value in the stored form; "0" stands for "as inherited".
const char* const kEmptyValue = "'";
const char* const kInheritedValue = "0";

AnsiString StoredValue(const AnsiString& value) {
  return value.empty() ? AnsiString(kEmptyValue) : value;
}

AnsiString ValueFromStore(const AnsiString& stored) {
  return stored == kEmptyValue ? AnsiString() : stored;
}

}  // namespace

// --- TCondition --------------------------------------------------------------------

TCondition::TCondition(TConditions* owner) : FOwner(owner) {}

// Serves two routes. When a condition is deleted on its own, it takes its line out of the list;
// when Clear deletes it, FDestroying is already set and the line is gone.
TCondition::~TCondition() {
  if (FDestroying)
    return;
  FDestroying = true;
  const Integer index = Index();
  if (index >= 0)
    FOwner->RemoveLine(index);
}

Integer TCondition::Index() const {
  // Searched each time and not stored, because the position shifts as other lines are inserted or
  // removed.
  return FOwner->IndexOfObject(const_cast<TCondition*>(this));
}

AnsiString TCondition::Name() const {
  return FOwner->Names(Index());
}

AnsiString TCondition::Value() const {
  return ValueAfterEqualSign(FOwner->Strings(Index()));
}

void TCondition::SetValue(const AnsiString& text) {
  // Rewrites the whole line around the same name; the condition object stays attached to it.
  if (Value() != text)
    FOwner->TStringList::Put(Index(), Name() + "=" + text);
  // A value set by the program no longer counts as streamed, so a later ReadData leaves it alone.
  FValueFromStream = false;
}

void TCondition::SetEnabled(bool value) {
  if (value == FEnabled)
    return;
  // Switching either way changes the clause to be built, so the SQL no longer counts as applied.
  FOwner->FApplied = false;
  FEnabled = value;
  FEnabledFromStream = false;
}

// --- TConditions: the list -------------------------------------------------------------

TConditions::TConditions(IConditionsStatement* statement) : FStatement(statement) {}

TConditions::~TConditions() {
  // Must happen here, while the list is still a TConditions: this Clear is what deletes the
  // condition objects.
  Clear();
}

TCondition* TConditions::Condition(Integer index) const {
  return static_cast<TCondition*>(Objects(index));
}

void TConditions::InsertItem(Integer index, const AnsiString& s, TObject* object) {
  inherited::InsertItem(index, s, object ? object : new TCondition(this));
}

Integer TConditions::Add(const AnsiString& s) {
  // Calls the base version on purpose: this class's AddObject calls Add, and the two would recurse
  // without end. The null object makes InsertItem create the condition.
  return inherited::AddObject(s, nullptr);
}

Integer TConditions::AddObject(const AnsiString& s, TObject* object) {
  if (object && !object->InheritsFrom(TCondition::StaticClass()))
    return -1;
  // The line gets a condition of its own; a given condition lends its state.
  const Integer index = Add(s);
  // Only the state is copied; the object passed in is not stored and stays with the caller.
  if (object)
    Condition(index)->FEnabled = static_cast<TCondition*>(object)->Enabled();
  return index;
}

void TConditions::Put(Integer index, const AnsiString& s) {
  // An index just past the end appends a line.
  if (index == Count())
    Add(s);
  else
    inherited::Put(index, s);
}

void TConditions::Clear() {
  // The objects are collected first because the emptied list can no longer name them. Marking each
  // one keeps its destructor from looking for a line that has gone.
  std::vector<TCondition*> conditions;
  for (Integer i = 0; i < Count(); ++i) {
    TCondition* condition = Condition(i);
    condition->FDestroying = true;
    conditions.push_back(condition);
  }
  inherited::Clear();
  for (TCondition* condition : conditions)
    delete condition;
}

void TConditions::Delete(Integer index) {
  // Deleting the object removes the line as well: its destructor finds the index and calls
  // RemoveLine.
  delete Condition(index);
}

void TConditions::RemoveLine(Integer index) {
  // The base Delete, since this class's own would delete the condition a second time.
  inherited::Delete(index);
}

TCondition* TConditions::AddCondition(const AnsiString& name, const AnsiString& text,
                                      bool enabled) {
  Integer index = IndexOfName(name);
  if (index < 0)
    index = Add(name + "=" + text);
  else
    Condition(index)->SetValue(text);
  TCondition* condition = Condition(index);
  // Set directly, because SetEnabled would also clear the mark for a streamed state.
  condition->FEnabled = enabled;
  if (enabled)
    FApplied = false;
  return condition;
}

TCondition* TConditions::FindCondition(const AnsiString& name) const {
  const Integer index = IndexOfName(name);
  return index < 0 ? nullptr : Condition(index);
}

void TConditions::RemoveCondition(const AnsiString& name) {
  const Integer index = IndexOfName(name);
  if (index >= 0)
    Delete(index);
  FApplied = false;
}

// --- Applying ------------------------------------------------------------------------------

AnsiString TConditions::ConditionText() const {
  // Nine characters, of which the last seven are cut at the end. One condition a=1 therefore gives
  // "(a=1)" and a single CR LF.
  static const AnsiString kJoin = "\r\n\r\n and ";
  AnsiString text;
  for (Integer i = 0; i < Count(); ++i)
    if (Condition(i)->Enabled() && !HasOnlyBlanks(Strings(i)))
      text += "(" + Condition(i)->Value() + ")" + kJoin;
  // The last " and " goes with the line break before it.
  if (!text.empty())
    text.resize(text.size() - 7);
  return text;
}

void TConditions::Apply() {
  FStatement->BeginModifySQLText();
  FBusyFlags |= bfApplying;
  try {
    // Conditions are put together before the SQL is touched.
    const AnsiString conditions = ConditionText();
    // The first run saves the text; later runs go back to it, which removes the conditions added
    // before.
    if (FSavedSQL.empty())
      FSavedSQL = FStatement->StatementSQLText();
    else
      RestoreSQL();
    if (!HasOnlyBlanks(conditions)) {
      // The old clause goes in brackets, so that one that ORs its tests is
      // narrowed as a whole; its closing bracket on a line of its own, so
      // that a line comment at its end does not swallow it.
      const AnsiString where = FStatement->MainWhereClause();
      // With the old clause a=1 or b=2 and the condition c=3, the result reads (a=1 or b=2), line
      // break before the closing bracket, then and (c=3).
      FStatement->SetMainWhereClause(
          where.empty() ? conditions : "(" + where + "\r\n)\r\n" + "and " + conditions);
    }
  } catch (...) {
    FBusyFlags &= ~bfApplying;
    FStatement->EndModifySQLText();
    throw;
  }
  FBusyFlags &= ~bfApplying;
  FStatement->EndModifySQLText();
  // Set last, because RestoreSQL clears it and a run that throws must not count as applied.
  FApplied = true;
}

void TConditions::CancelApply() {
  // Also returns when called back from inside a running Apply or RestoreSQL, whose work it would
  // undo halfway.
  if (!FApplied || FBusyFlags != 0)
    return;
  FBusyFlags |= bfCancelling;
  try {
    RestoreSQL();
  } catch (...) {
    FBusyFlags &= ~bfCancelling;
    throw;
  }
  FBusyFlags &= ~bfCancelling;
}

void TConditions::RestoreSQL() {
  // Each operation has its own bit, so a restore inside Apply goes from 1 to 5 and back to 1, and
  // Busy stays true throughout.
  FBusyFlags |= bfRestoring;
  FApplied = false;
  try {
    // An empty saved text means there is nothing to go back to, and an unchanged text is not
    // assigned again.
    if (!FSavedSQL.empty() && FSavedSQL != FStatement->StatementSQLText())
      FStatement->SetStatementSQLText(FSavedSQL);
  } catch (...) {
    FBusyFlags &= ~bfRestoring;
    throw;
  }
  FBusyFlags &= ~bfRestoring;
}

// --- Text form -------------------------------------------------------------------------------

AnsiString TConditions::ToText() const {
  TStringList lines;
  for (Integer i = 0; i < Count(); ++i) {
    const TCondition* c = Condition(i);
    lines.Add(c->Name() + kTextSeparator + c->Value() + kTextSeparator +
              (c->Enabled() ? "1" : "0"));
  }
  return lines.Text();
}

void TConditions::FromText(const AnsiString& text) {
  TStringList lines;
  lines.SetText(text);
  Clear();
  for (Integer i = 0; i < lines.Count(); ++i) {
    const AnsiString line = lines.Strings(i);
    // Positions count from 1 and 0 means not found. A line without a separator is taken as the
    // name of a disabled condition with empty text.
    const Integer first = Pos(kTextSeparator, line);
    if (first == 0) {
      AddCondition(line, "", false);
      continue;
    }
    const AnsiString name = Copy(line, 1, first - 1);
    // For A#$#$x=1#$#$1, first is 2 and the rest starts at 6; there second is 4, which gives the
    // value x=1 and the flag 1 from position 8.
    const AnsiString rest = Copy(line, first + 4, static_cast<Integer>(line.size()));
    const Integer second = Pos(kTextSeparator, rest);
    const AnsiString value = second == 0 ? rest : Copy(rest, 1, second - 1);
    const AnsiString flag = second == 0
                                ? AnsiString()
                                : Trim(Copy(rest, second + 4, static_cast<Integer>(rest.size())));
    AddCondition(name, value, flag == "1");
  }
}

// --- Stored form ----------------------------------------------------------------------------

bool TConditions::HasStoredData(TPersistent* ancestor) const {
  if (!ancestor)
    return Count() > 0;
  const TConditions* inherited = dynamic_cast<const TConditions*>(ancestor);
  if (!inherited || ancestor->ClassType() != ClassType())
    return false;
  // This compares the lines only, so the loop below has to compare the enabled states.
  if (!Equals(const_cast<TConditions*>(inherited)))
    return true;
  for (Integer i = 0; i < Count(); ++i) {
    const TCondition* own = Condition(i);
    const TCondition* old = inherited->FindCondition(own->Name());
    if (!old || old->Enabled() != own->Enabled())
      return true;
  }
  return false;
}

void TConditions::WriteData(TConditionsData& data, TPersistent* ancestor) const {
  const TConditions* inherited = dynamic_cast<const TConditions*>(ancestor);
  for (Integer i = 0; i < Count(); ++i) {
    const TCondition* own = Condition(i);
    const TCondition* old = inherited ? inherited->FindCondition(own->Name()) : nullptr;
    AnsiString value = StoredValue(own->Value());
    if (old) {
      const bool sameValue = old->Value() == own->Value();
      // Unchanged conditions are left out. If only the state differs, the triple carries the
      // inherited mark in place of the text.
      if (sameValue && old->Enabled() == own->Enabled())
        continue;
      if (sameValue)
        value = kInheritedValue;
    }
    data.emplace_back(own->Name());
    data.emplace_back(value);
    data.emplace_back(own->Enabled());
  }
  if (!inherited)
    return;
  bool markerWritten = false;
  // Ancestor conditions missing here follow as bare names after a single marker, which comes last
  // because the reader takes everything behind it as names.
  for (Integer i = 0; i < inherited->Count(); ++i) {
    const AnsiString name = inherited->Condition(i)->Name();
    if (FindCondition(name))
      continue;
    if (!markerWritten)
      data.emplace_back(AnsiString(kDeletedMarker));
    markerWritten = true;
    data.emplace_back(name);
  }
}

void TConditions::ReadData(const TConditionsData& data) {
  // Gives an empty text for an item that is missing or a Boolean, so a list that is cut short is
  // not read past its end.
  auto text = [&data](std::size_t i) {
    const AnsiString* s = i < data.size() ? std::get_if<AnsiString>(&data[i]) : nullptr;
    return s ? *s : AnsiString();
  };
  std::size_t i = 0;
  while (i < data.size()) {
    const AnsiString name = text(i);
    if (name == kDeletedMarker) {
      for (++i; i < data.size(); ++i)
        RemoveCondition(text(i));
      break;
    }
    const AnsiString value = text(i + 1);
    const bool* flag = i + 2 < data.size() ? std::get_if<bool>(&data[i + 2]) : nullptr;
    const bool enabled = flag && *flag;
    i += 3;
    // An existing condition takes over only the parts still marked as streamed, so changes made by
    // the program survive. For an unknown name, the inherited mark offers no text, and nothing is
    // added.
    if (TCondition* existing = FindCondition(name)) {
      if (existing->FEnabledFromStream)
        existing->FEnabled = enabled;
      if (existing->FValueFromStream && value != kInheritedValue) {
        existing->SetValue(ValueFromStore(value));
        // SetValue has just cleared this mark; it is set again because the value did come from a
        // stream.
        existing->FValueFromStream = true;
      }
    } else if (value != kInheritedValue) {
      TCondition* added = AddCondition(name, ValueFromStore(value), enabled);
      added->FEnabledFromStream = true;
      added->FValueFromStream = true;
    }
  }
}

void TConditions::ReadStrings(TStrings* lines) {
  // The new conditions all start disabled, and ReadEnabled goes by position, so the lines must be
  // read before the flags.
  Clear();
  for (Integer i = 0; i < lines->Count(); ++i)
    Add(lines->Strings(i));
}

void TConditions::ReadEnabled(const AnsiString& flags) {
  const Integer length = static_cast<Integer>(flags.size());
  // Flags sit at every second character from index 1, and the last character is never taken as
  // one: "(1,0,1)" has length 7 and sets three conditions to on, off, on. Surplus flags are
  // ignored.
  for (Integer n = 0; 2 * n + 2 < length && n < Count(); ++n)
    Condition(n)->FEnabled = flags[static_cast<std::size_t>(2 * n + 1)] == '1';
}

void TConditions::DefineProperties(TFiler* filer) {
  filer->DefineProperty(
      "Strings",
      [this](TReader* reader) {
        TStringList lines;
        reader->ReadListBegin();
        while (!reader->EndOfList())
          lines.Add(reader->ReadString());
        reader->ReadListEnd();
        ReadStrings(&lines);
      },
      nullptr, false);
  filer->DefineProperty(
      "Enabled", [this](TReader* reader) { ReadEnabled(reader->ReadString()); }, nullptr, false);
  filer->DefineProperty(
      "Data",
      [this](TReader* reader) {
        TConditionsData data;
        reader->ReadListBegin();
        while (!reader->EndOfList()) {
          // The type of the next value is checked first, since names and texts are read by a
          // different call than flags.
          const TValueType next = reader->NextValue();
          if (next == vaTrue || next == vaFalse)
            data.emplace_back(reader->ReadBoolean());
          else
            data.emplace_back(reader->ReadString());
        }
        reader->ReadListEnd();
        ReadData(data);
      },
      [this, filer](TWriter* writer) {
        TConditionsData data;
        WriteData(data, filer->Ancestor());
        writer->WriteListBegin();
        for (const TConditionsDataItem& item : data) {
          // An item is either a Boolean or a text, so the std::get in the other branch cannot
          // throw.
          if (const bool* flag = std::get_if<bool>(&item))
            writer->WriteBoolean(*flag);
          else
            writer->WriteString(std::get<AnsiString>(item));
        }
        writer->WriteListEnd();
      },
      HasStoredData(filer->Ancestor()));
}
