/*
 * Fallback answers for datasets that support providers: the key field list, read from field flags,
 * and the wrapping of a caught exception as an update error.
 */
#include "platform/data/Provider.h"

#include "platform/runtime/CodePages.h"

WideString DefaultPSGetKeyFields(TDataSet* dataSet) {
  AnsiString names;
  for (Integer i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    // Fields keep dataset order; flagged fields A and B give "A;B".
    if (field->ProviderFlags().Contains(pfInKey))
      names += (names.empty() ? "" : ";") + field->FieldName();
  }
  return AnsiToWide(names);
}

std::unique_ptr<EProviderUpdateError> DefaultPSGetUpdateException(std::exception_ptr e,
                                                                  EProviderUpdateError* prev) {
  AnsiString message;
  try {
    // Rethrowing gives access to the exception's type and message; e must not be null.
    std::rethrow_exception(e);
  } catch (const Exception& error) {
    message = error.Message();
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
    // Nothing to tell but that the update failed.
  }
  return std::make_unique<EProviderUpdateError>(message, AnsiString(), 0,
                                                prev ? prev->ErrorCode : 0, e);
}
