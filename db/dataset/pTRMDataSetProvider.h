// The provider-support operations of the extended dataset: a provider
// reads its rows, learns its table and key, runs free statements and
// applies deltas through the dataset's own statements, update objects and
// generator. Three command words let a client commit, roll back or ask for
// the state of the update transaction.
#pragma once

#include <memory>

#include "platform/data/Provider.h"

class TField;
class TTRMQuery;
class TpTRMDataSet;

inline const WideString kProviderCommit = u"TRM$COMMIT";
inline const WideString kProviderRollback = u"TRM$ROLLBACK";
inline const WideString kProviderGetInTransaction = u"TRM$GET_INTRANSACTION";

// A base of TpTRMDataSet only.
class TpTRMProviderSupport : public IProviderSupport {
 public:
  TpTRMProviderSupport();
  ~TpTRMProviderSupport() override;

  WideString PSGetQuoteChar() override;
  WideString PSGetTableName() override;
  WideString PSGetKeyFields() override;
  void PSSetCommandText(const WideString& commandText) override;
  WideString PSGetCommandText() override;
  void PSExecute() override;
  TParams* PSGetParams() override;
  void PSSetParams(TParams* params) override;
  void PSStartTransaction() override;
  void PSEndTransaction(bool commit) override;
  bool PSInTransaction() override;
  bool PSIsSQLBased() override { return true; }
  bool PSIsSQLSupported() override { return true; }
  void PSReset() override;
  std::unique_ptr<EProviderUpdateError> PSGetUpdateException(std::exception_ptr e,
                                                             EProviderUpdateError* prev) override;
  Integer PSExecuteStatement(const WideString& sql, TParams* params,
                             std::unique_ptr<TDataSet>* resultSet) override;
  bool PSUpdateRecord(TUpdateKind updateKind, TDataSet* delta) override;

  // Every "?" of a free statement, quoted or not, becomes ":Param<n>"
  // (n counting from 0).
  static AnsiString NumberQuestionMarks(const AnsiString& sql);

 private:
  TpTRMDataSet* DataSet();
  TParams* CommandParams();
  TParams* SelectParams();
  void FillSelectParams();
  bool RunDeltaStatements(TUpdateKind updateKind, TDataSet* delta);
  void RunOnDelta(TTRMQuery* query, TUpdateKind updateKind, TDataSet* delta);
  bool TakesGeneratedKey(TField* field, TUpdateKind updateKind);

  WideString FCommand;
  std::unique_ptr<TParams> FCommandParams;
  std::unique_ptr<TParams> FSelectParams;
};
