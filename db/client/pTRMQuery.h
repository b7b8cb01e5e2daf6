// The statement components placed on forms and data modules: TpTRMQuery
// (execution events and a retrying error handler), TpTRMStoredProc (its SQL
// built from a stored procedure's name) and TpTRMUpdateObject (an extra
// statement a dataset runs when it modifies, inserts or deletes a record);
// and the filling of parameters from other objects with named values.
#pragma once

#include <functional>
#include <vector>

#include "db/client/StdFuncs.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "platform/data/DB.h"

class TpTRMQuery;
using TTRMQueryErrorEvent =
    std::function<void(TpTRMQuery* query, ETRMError& error, TDataAction& action)>;
RUNTIME_METHOD_TYPE(TTRMQueryErrorEvent)

class TpTRMQuery : public TTRMQuery {
  RUNTIME_CLASS(TpTRMQuery, TTRMQuery)
 public:
  explicit TpTRMQuery(TComponent* owner = nullptr) : TTRMQuery(owner) {}

  // Runs the statement again for as long as OnExecuteError answers daRetry.
  void ExecQuery() override;
  // Executes only a text that begins with "EXECUTE ".
  void ExecuteProcedure();

  AnsiString Description;
  TTRMQueryErrorEvent OnExecuteError;
  // The library's version; writing it changes nothing.
  AnsiString About() const { return LibraryVersionText; }
  void SetAbout(const AnsiString&) {}
};

class TpTRMStoredProc : public TpTRMQuery {
  RUNTIME_CLASS(TpTRMStoredProc, TpTRMQuery)
 public:
  explicit TpTRMStoredProc(TComponent* owner = nullptr) : TpTRMQuery(owner) {}

  const AnsiString& StoredProcName() const { return FStoredProcName; }
  void SetStoredProcName(const AnsiString& value);
  void SetDatabase(TTRMDatabase* value) override;

 private:
  void BuildSQL();

  AnsiString FStoredProcName;
};

// A procedure name without the double or single quotes that enclose it.
AnsiString UnquotedProcName(const AnsiString& procName);

// "EXECUTE PROCEDURE <name> (?P1, ?P2 ...)" with the procedure's input
// parameters in their order, read from the database's system tables.
AnsiString GetExecProcSQL(TTRMDatabase* database, const AnsiString& procName);

enum class TTRMOrderExecUO { oeBeforeDefault, oeAfterDefault };
using enum TTRMOrderExecUO;
RUNTIME_ENUM_TYPE(TTRMOrderExecUO, oeBeforeDefault, oeAfterDefault)
RUNTIME_ENUM_TYPE(TUpdateKind, ukModify, ukInsert, ukDelete)
RUNTIME_SET_TYPE(TUpdateKinds, TUpdateKind)

class TpTRMUpdateObject;

// What an update object needs of its dataset; the extended dataset
// implements it.
class IUpdateObjectHost {
 public:
  virtual ~IUpdateObjectHost() = default;
  virtual void AddUpdateObject(TpTRMUpdateObject* object) = 0;
  virtual void RemoveUpdateObject(TpTRMUpdateObject* object) = 0;
  virtual TTRMDatabase* GetDatabase() const = 0;
  virtual TTRMTransaction* GetTransaction() const = 0;
};

class TpTRMUpdateObject : public TpTRMQuery {
  RUNTIME_CLASS(TpTRMUpdateObject, TpTRMQuery)
 public:
  explicit TpTRMUpdateObject(TComponent* owner = nullptr) : TpTRMQuery(owner) {}
  ~TpTRMUpdateObject() override;

  TComponent* DataSet() const { return FDataSet; }
  // The dataset must be an extended dataset (IUpdateObjectHost).
  void SetDataSet(TComponent* value);
  Integer OrderInList() const { return FOrderInList; }
  void SetOrderInList(Integer value);
  TUpdateKind KindUpdate() const { return FKindUpdate; }
  void SetKindUpdate(TUpdateKind value);
  bool Active = true;
  TTRMOrderExecUO ExecuteOrder = oeBeforeDefault;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  IUpdateObjectHost* Host() const { return dynamic_cast<IUpdateObjectHost*>(FDataSet); }

  TComponent* FDataSet = nullptr;
  Integer FOrderInList = 0;
  TUpdateKind FKindUpdate = ukModify;
};

// Fills every parameter of target from the sources, in order: a parameter
// NEW_X or X takes the current value of a source's field X, OLD_X its old
// value; failing a field, a source's parameter of the full name. Later
// sources override earlier ones; nil sources are skipped.
void AssignParamsFromSQLObjects(ISQLObject* target, const std::vector<ISQLObject*>& sources);
