// The dataset's filter parser: built from the Filter text and options, and
// rebuilt whenever they change.
#include "db/client/StrUtil.h"
#include "db/dataset/TRMDataSet.h"
#include "platform/data/Fields.h"
#include "platform/runtime/SysUtils.h"

void TTRMCustomDataSet::CreateFilterParser(const AnsiString& text, TFilterOptions options) {
  FFilterParser.reset();
  if (Trim(text).empty())
    return;
  TFlagSetter building(FBuildingFilterParser);
  std::vector<TField*> calculated;
  for (Integer i = 0; i < FieldCount(); ++i)
    if (Fields()->Fields(i)->FieldKind() == fkCalculated)
      calculated.push_back(Fields()->Fields(i));
  for (TField* field : calculated)
    field->SetFieldKind(fkInternalCalc);
  TryFinally(
      [&] {
        FFilterParser =
            std::make_unique<TExpressionParser>(this, Trim(text), options, DataSetFieldMap(),
                                                StrToDateTimeWithFormat, MatchesLikePattern);
      },
      [&] {
        for (TField* field : calculated)
          field->SetFieldKind(fkCalculated);
      });
}

TExpressionParser* TTRMCustomDataSet::CurrentFilterParser() {
  if (!FFilterParser || FFilterParser->Text() != Trim(Filter()) ||
      FFilterParser->Options() != FilterOptions())
    CreateFilterParser(Filter(), FilterOptions());
  return FFilterParser.get();
}
