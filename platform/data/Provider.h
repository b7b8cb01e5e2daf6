// The provider-support interface of datasets: what a data provider (which
// packs a dataset's rows for a client dataset and applies the client's
// changes back) asks of any dataset, and the update error it reports.
#pragma once

#include <exception>
#include <memory>

#include "platform/data/DataSet.h"
#include "platform/data/Params.h"

// An update error as a provider reports it: the message, the context, the
// error code of the failure, the code of the error before it, and the
// original exception.
class EProviderUpdateError : public EUpdateError {
  RUNTIME_CLASS(EProviderUpdateError, EUpdateError)
 public:
  EProviderUpdateError(const AnsiString& message, const AnsiString& context, Integer errorCode,
                       Integer previousError, std::exception_ptr originalException)
      : EUpdateError(message),
        Context(context),
        ErrorCode(errorCode),
        PreviousError(previousError),
        OriginalException(std::move(originalException)) {}

  AnsiString Context;
  Integer ErrorCode;
  Integer PreviousError;
  std::exception_ptr OriginalException;
};

class IProviderSupport {
 public:
  virtual ~IProviderSupport() = default;

  virtual WideString PSGetQuoteChar() = 0;
  virtual WideString PSGetTableName() = 0;
  virtual WideString PSGetKeyFields() = 0;
  virtual void PSSetCommandText(const WideString& commandText) = 0;
  virtual WideString PSGetCommandText() = 0;
  virtual void PSExecute() = 0;
  // The dataset keeps the list.
  virtual TParams* PSGetParams() = 0;
  virtual void PSSetParams(TParams* params) = 0;
  virtual void PSStartTransaction() = 0;
  virtual void PSEndTransaction(bool commit) = 0;
  virtual bool PSInTransaction() = 0;
  virtual bool PSIsSQLBased() = 0;
  virtual bool PSIsSQLSupported() = 0;
  virtual void PSReset() = 0;
  // The update error for the failure e (an exception caught by the
  // provider), after the error prev (nullptr for the first).
  virtual std::unique_ptr<EProviderUpdateError> PSGetUpdateException(
      std::exception_ptr e, EProviderUpdateError* prev) = 0;
  // Runs a free statement; with resultSet the caller receives a dataset of
  // its rows. Answers the number of rows read or affected.
  virtual Integer PSExecuteStatement(const WideString& sql, TParams* params,
                                     std::unique_ptr<TDataSet>* resultSet) = 0;
  // Applies one changed record of delta; answers whether it was applied.
  virtual bool PSUpdateRecord(TUpdateKind updateKind, TDataSet* delta) = 0;
};

// The runtime's own answers that a dataset may fall back on: the fields
// flagged pfInKey joined by ";", and an update error carrying e's message
// (error code 0).
WideString DefaultPSGetKeyFields(TDataSet* dataSet);
std::unique_ptr<EProviderUpdateError> DefaultPSGetUpdateException(std::exception_ptr e,
                                                                  EProviderUpdateError* prev);
