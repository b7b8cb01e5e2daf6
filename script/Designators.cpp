#include "script/Designators.h"

#include "script/Script.h"

namespace {

// The stored values of a procedure's parameters and locals, saved while a
// recursive call of it runs.
std::vector<Variant> SaveLocals(TmvScript* program) {
  std::vector<Variant> values;
  for (TmvCustomVariable* item : program->Items()) {
    if (auto* text = dynamic_cast<TmvStringVariable*>(item))
      values.emplace_back(text->TextValue);
    else if (dynamic_cast<TmvVariable*>(item) || dynamic_cast<TmvParamItem*>(item))
      values.push_back(item->Value);
  }
  return values;
}

void RestoreLocals(TmvScript* program, const std::vector<Variant>& values) {
  std::size_t next = 0;
  for (TmvCustomVariable* item : program->Items()) {
    if (auto* text = dynamic_cast<TmvStringVariable*>(item))
      text->TextValue = static_cast<AnsiString>(values[next++]);
    else if (dynamic_cast<TmvVariable*>(item) || dynamic_cast<TmvParamItem*>(item))
      item->Value = values[next++];
  }
}

TmvCustomVariable* Parameter(TmvCustomVariable* item, Integer index) {
  return static_cast<TmvCustomVariable*>(item->Children[index].get());
}

}  // namespace

TmvDesignator::TmvDesignator(TmvScript* program)
    : TmvCustomVariable(AnsiString(), AnsiString(), fvtVariant),
      EntryProgram(program->EntryScript()),
      Program(program) {
  Program->LateClassBinding = EntryProgram->LateClassBinding;
}

TmvDesignatorItem* TmvDesignator::AddStep(TmvCustomVariable* ref, const AnsiString& sourcePos) {
  auto step = std::make_unique<TmvDesignatorItem>();
  step->Ref = ref;
  step->SourcePos = sourcePos;
  TmvDesignatorItem* added = step.get();
  Add(std::move(step));
  return added;
}

void TmvDesignator::SetValue(const Variant& value) {
  Walk(&value);
}

Variant TmvDesignator::GetValue() {
  return Walk(nullptr);
}

Variant TmvDesignator::Walk(const Variant* assigned) {
  Variant value = Null();
  TmvCustomVariable* previous = nullptr;
  const Integer count = GetCount();
  for (Integer i = 0; i < count; ++i) {
    TmvDesignatorItem* step = GetItem(i);
    TmvCustomVariable* item = step->Ref;
    const bool last = i == count - 1;
    if (dynamic_cast<TmvDesignator*>(item)) {
      previous = item;
      value = item->GetValue();
      continue;
    }
    auto* procedure = dynamic_cast<TmvProcVariable*>(item);
    const bool recursive = procedure && procedure->Running;
    const std::vector<Variant> saved =
        recursive ? SaveLocals(procedure->Program.get()) : std::vector<Variant>();
    auto restore = [&] {
      if (recursive)
        RestoreLocals(procedure->Program.get(), saved);
    };
    TryFinally(
        [&] {
          const Integer arguments = std::min(item->GetCount(), step->GetCount());
          std::vector<Variant> values(arguments);
          for (Integer k = 0; k < arguments; ++k)
            values[k] = item->MacroArgs ? Variant(step->Argument(k)->SourceText)
                                        : step->Argument(k)->GetValue();
          for (Integer k = 0; k < arguments; ++k)
            Parameter(item, k)->SetValue(values[k]);
          if (auto* helper = dynamic_cast<TmvArrayHelper*>(item))
            helper->ParentRef = previous;
          previous = item;
          if (assigned && last) {
            item->SetValue(*assigned);
          } else {
            item->ResultWanted = !(last && !ResultWanted);
            value = item->GetValue();
          }
          for (Integer k = 0; k < arguments; ++k) {
            auto* parameter = dynamic_cast<TmvParamItem*>(Parameter(item, k));
            if (parameter && parameter->ByRef)
              step->Argument(k)->SetValue(parameter->Value);
          }
        },
        restore);
  }
  return value;
}

void TmvDesignator::ResolveKind() {
  if (GetCount() == 0)
    return;
  TmvCustomVariable* lastItem = GetItem(GetCount() - 1)->Ref;
  VarTyp = lastItem->VarTyp;
  TypeName = lastItem->TypeName;
  ReadOnly = lastItem->ReadOnly;
  TmvCustomVariable* first = GetItem(0)->Ref;
  AccessKind = TmvAccessKind::General;
  if (GetCount() == 1 && dynamic_cast<TmvVariable*>(first)) {
    AccessKind = TmvAccessKind::Variable;
    Target = first;
  } else if (GetCount() == 2 && dynamic_cast<TmvStringVariable*>(first) &&
             GetItem(1)->GetCount() > 0) {
    AccessKind = TmvAccessKind::StringChar;
    Target = first;
    AuxRef = GetItem(1)->Argument(0);
    VarTyp = fvtString;
    ReadOnly = first->ReadOnly;
  } else if (GetCount() == 2 && dynamic_cast<TmvVariable*>(first) && first->VarTyp == fvtArray &&
             dynamic_cast<TmvArrayHelper*>(first->Target)) {
    AccessKind = TmvAccessKind::ArrayElement;
    Target = first;
    AuxRef = first->Target;
    AuxItem = GetItem(1);
  }
}

void TmvDesignator::TakeOver(TmvDesignator& source) {
  Children.swap(source.Children);
  AccessKind = source.AccessKind;
  AuxRef = source.AuxRef;
  AuxItem = source.AuxItem;
  VarTyp = source.VarTyp;
  TypeName = source.TypeName;
  ReadOnly = source.ReadOnly;
  Target = source.Target;
}

std::unique_ptr<TmvDesignator> mvSpecializeDesignator(std::unique_ptr<TmvDesignator> designator) {
  std::unique_ptr<TmvDesignator> fast;
  switch (designator->AccessKind) {
    case TmvAccessKind::Variable:
      fast = std::make_unique<TmvVariableDesignator>(designator->Program);
      break;
    case TmvAccessKind::StringChar:
      fast = std::make_unique<TmvStringDesignator>(designator->Program);
      break;
    case TmvAccessKind::ArrayElement:
      fast = std::make_unique<TmvArrayDesignator>(designator->Program);
      break;
    default:
      return designator;
  }
  fast->TakeOver(*designator);
  return fast;
}

// --- Fast paths ---------------------------------------------------------------------

std::size_t TmvStringDesignator::Offset(const AnsiString& text) const {
  const auto index = static_cast<Integer>(AuxRef->GetValue());
  if (index < 1 || index > static_cast<Integer>(text.size()))
    throw ERangeError("Range check error");
  return static_cast<std::size_t>(index - 1);
}

Variant TmvStringDesignator::GetValue() {
  const AnsiString& text = static_cast<TmvStringVariable*>(Target)->TextValue;
  return AnsiString(1, text[Offset(text)]);
}

void TmvStringDesignator::SetValue(const Variant& value) {
  AnsiString& text = static_cast<TmvStringVariable*>(Target)->TextValue;
  const std::size_t offset = Offset(text);
  const auto character = static_cast<AnsiString>(value);
  if (character.empty())
    throw ERangeError("Range check error");
  text[offset] = character[0];
}

TmvArrayHelper* TmvArrayDesignator::Prepare() {
  auto* helper = static_cast<TmvArrayHelper*>(AuxRef);
  helper->ParentRef = Target;
  const Integer count = std::min(helper->GetCount(), AuxItem->GetCount());
  for (Integer k = 0; k < count; ++k)
    Parameter(helper, k)->SetValue(AuxItem->Argument(k)->GetValue());
  return helper;
}

Variant TmvArrayDesignator::GetValue() {
  return Prepare()->GetValue();
}

void TmvArrayDesignator::SetValue(const Variant& value) {
  Prepare()->SetValue(value);
}
