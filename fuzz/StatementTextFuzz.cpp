// A statement's text taken apart into parameters and macros, values given
// to them, and the text for the server built again (NULL comparisons and
// macros substituted) — all without a connection. Conditions are applied to
// the text's WHERE clause too.
#include "db/client/Conditions.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMXSQLDA.h"
#include "fuzz/FuzzInput.h"
#include "platform/runtime/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput input(data, size);
  TTRMQuery query;
  query.Options.Include(static_cast<TpTRMQueryOption>(input.Byte() % 5));
  try {
    query.SetSQLText(input.Text());
    TTRMXSQLDA* params = query.Params();
    for (Integer i = 0; i < params->Count() && !input.Empty(); ++i) {
      TTRMXSQLVAR* param = params->Vars(i);
      switch (input.Byte() % 4) {
        case 0:
          param->SetIsNull(true);
          break;
        case 1:
          param->SetAsString(input.Text());
          break;
        case 2:
          param->SetAsInteger(input.IntegerNumber());
          break;
        default:
          param->SetAsDouble(input.Number());
          break;
      }
    }
    AnsiString text;
    query.BuildExecutableSQL(input.Flag(), text);
    query.ApplyMacroChanges();
    query.Conditions()->AddCondition("c", input.Text(), true);
    query.Conditions()->Apply();
    query.Conditions()->CancelApply();
  } catch (const Exception&) {
  }
  return 0;
}
