/*
 * Converts between script Variants and TVarRec records, choosing each conversion by the type tag
 * of the source value. mvVariantToVarRecs walks a Variant array and passes its elements one by one
 * to ElementRecord, while mvVarRecToVariant turns a single record back into a Variant. No state is
 * kept between calls.
 */
#include "script/ArrayOfConst.h"

#include "platform/runtime/CodePages.h"
#include "script/Items.h"

namespace {

// The longest text a record carries.
constexpr std::size_t kShortStringLength = 255;

TVarRec ElementRecord(const Variant& element) {
  switch (VarType(element) & varTypeMask) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
      return static_cast<Integer>(element);
    // Widened through LongWord to Int64, so 4294967295 keeps its value; as a 32-bit Integer it
    // would become -1.
    case varLongWord:
      return static_cast<Int64>(static_cast<LongWord>(element));
    case varInt64:
      return static_cast<Int64>(static_cast<long>(element));
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
      return static_cast<Extended>(element);
    case varOleStr:
    case varString:
      return static_cast<AnsiString>(element).substr(0, kShortStringLength);
    case varBoolean:
      return static_cast<bool>(element);
    default:
      return 0;
  }
}

}  // namespace

Variant mvVarRecToVariant(const TVarRec& record) {
  switch (record.Kind()) {
    case TVarRec::vtInteger:
      return static_cast<Integer>(record.AsInteger());
    case TVarRec::vtInt64:
      return static_cast<long long>(record.AsInteger());
    case TVarRec::vtBoolean:
      return record.AsInteger() != 0;
    case TVarRec::vtChar:
    case TVarRec::vtString:
      return record.AsString();
    case TVarRec::vtWideString:
      return WideToAnsi(record.AsWideString());
    case TVarRec::vtExtended:
      return record.AsExtended();
    case TVarRec::vtCurrency:
      return record.AsCurrency().ToExtended();
    case TVarRec::vtPointer:
      // The cast takes the address for a TObject, so callers may put no other kind of pointer in a
      // record.
      return record.AsPointer()
                 ? mvObjectToVariant(static_cast<TObject*>(const_cast<void*>(record.AsPointer())))
                 : Variant(0);
  }
  return Null();
}

std::vector<TVarRec> mvVariantToVarRecs(const Variant& values) {
  if (!VarIsArray(values))
    throw EVariantNotAnArrayError("Variant is not an array.");
  std::vector<TVarRec> records;
  // The array's own bounds drive the loop: an array from 1 to 3 yields records 0 to 2, and an
  // empty one, whose high bound lies below its low bound, yields none.
  for (Integer i = VarArrayLowBound(values, 1); i <= VarArrayHighBound(values, 1); ++i)
    records.push_back(ElementRecord(VarArrayGet(values, {i})));
  return records;
}
