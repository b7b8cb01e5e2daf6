// The dataset's filter parser: built from the Filter text and options, and
// rebuilt whenever they change.
#include <string_view>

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

namespace {

// The text without its surrounding blanks, as Trim gives it, without a copy.
std::string_view Trimmed(const AnsiString& text) {
  std::string_view view(text);
  while (!view.empty() && static_cast<unsigned char>(view.front()) <= ' ')
    view.remove_prefix(1);
  while (!view.empty() && static_cast<unsigned char>(view.back()) <= ' ')
    view.remove_suffix(1);
  return view;
}

}  // namespace

// Asked for every record that the filter tests: the text is compared in
// place.
TExpressionParser* TTRMCustomDataSet::CurrentFilterParser() {
  if (!FFilterParser || std::string_view(FFilterParser->Text()) != Trimmed(Filter()) ||
      FFilterParser->Options() != FilterOptions())
    CreateFilterParser(Filter(), FilterOptions());
  return FFilterParser.get();
}
