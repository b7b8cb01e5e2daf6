// The core data module: the single connection to the ledger database with
// its two transactions, the shared scratch objects, the error handler and
// log, and the settings read from the ini file. ConnectDatabase opens the
// database and checks that it belongs to this program and version.
#pragma once

#include "app/QZSettings.h"
#include "db/client/pTRMDatabase.h"
#include "db/client/pTRMQuery.h"
#include "db/client/pTrmErrorHandler.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"

class TQZLog;
class TktxReport;
class TktxRTFExport;
class TktxXLSExport;
class TktxPDFExport;
class TktxHTMLExport;
class TktxDesigner;
class TktxODTExport;
class TktxODSExport;

// The prepare options of every dataset of the program.
inline const TpPrepareOptions ProgramPrepareOptions{pfImportDefaultValues, psUseBooleanField,
                                                    psSQLINT64ToBCD, psGetOrderInfo};

// How the server's administrator took a database out of use (the numbers
// are the server's own, MON$SHUTDOWN_MODE); Unknown when the server said
// only that it is out of use.
enum class TShutdownMode { Online = 0, Multi = 1, Single = 2, Full = 3, Unknown = 4 };

class TQZDm : public TDataModule, public TQZSettings {
  RUNTIME_CLASS(TQZDm, TDataModule)
 public:
  explicit TQZDm(TComponent* owner);
  ~TQZDm() override;

  // The version date of this build, compared with S_OFFIC.VER.
  AnsiString VersionDate = "24.01.2024";
  // Set once the identity check has passed; never cleared.
  bool Connected = false;

  TImageList* ilEnableQZ;
  TApplicationEvents* aeMain;
  TpTRMStoredProc* sp;
  TpTRMDataSet* q;
  TpTRMTransaction* trRead;
  TpTRMTransaction* trWrite;
  TpTRMDatabase* db;
  TpTRMQuery* sql;
  TQZLog* QZLog;
  TpTrmErrorHandler* TrmErrorHandler;
  // The one report of the program, shared by every preview, with its export
  // filters and designer (QZDmReports.cpp).
  TktxReport* ktxReport;
  TktxRTFExport* ktxRTF;
  TktxXLSExport* ktxXLS;
  TktxPDFExport* ktxPDF;
  TktxHTMLExport* ktxHTML;
  TktxDesigner* ktxDesigner;
  TktxODTExport* ktxODT;
  TktxODSExport* ktxODS;

  void DataModuleCreate(TObject* sender);
  void aeMainException(TObject* sender, Exception* e);
  void ShowDatabaseError(TObject* sender, const Exception* e);
  // The report's user functions QZPage001, QZPage010 and QZPage100: a digit
  // of the page number n (params[0]) as text. Other names answer
  // Unassigned.
  Variant ktxReportUserFunction(const AnsiString& methodName, Variant& params);

  // PROGR and VER of the organisation record, read through q on the open
  // connection; raises what the database raises.
  struct TIdentity {
    AnsiString Program;
    Variant Version;
  };
  TIdentity ReadIdentity();

  bool ConnectDatabase();
  bool IsLocalServer() const;
  void NewId(Variant& id);

 private:
  void CreateReportComponents();
  // Shows text for e in the error dialog; a network error is logged.
  void ShowErrorText(const AnsiString& text, const Exception& e);
  // Steps of ConnectDatabase; each false result has shown its message.
  bool CheckFiles();
  // Sets the connection's library, name and login; in server mode also
  // settles what an interrupted restore left (FinishInterruptedRestore).
  bool PrepareConnection();
  bool OpenDatabase();
  // A database in maintenance (what a restore that did not finish leaves)
  // is no ledger to work in.
  bool CheckOnline();
  // The mode a served database that refused the connection is in.
  TShutdownMode ServedShutdownMode();
  bool CheckIdentity();
};

// The one instance, created by the main window.
extern TQZDm* QZDm;

// The text the error dialog shows for e.
AnsiString DatabaseErrorText(const Exception& e, const AnsiString& dbName);
// The text the error dialog shows when connecting fails with e: as
// DatabaseErrorText, except that a connection the server dropped while it
// was being made was never there to be lost: it could not be made, and the
// server's reason says why.
AnsiString ConnectFailureText(const Exception& e, const AnsiString& dbName);
// Why a key typed into a row that another user changed meanwhile was not
// taken.
AnsiString RecordChangedText();
// Why a database in maintenance or shut down is not worked in.
AnsiString NotOnlineText(TShutdownMode mode);
// Why a login that may not read the ledger's tables is not let in.
AnsiString NoRightsText();
// The text shown when the record about to be edited cannot be locked
// (message: the dataset's own text).
AnsiString LockErrorText(TLockStatus status, const AnsiString& message,
                         const TTRMDatabase& database);
