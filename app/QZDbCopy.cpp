/*
 * Copies the working database to a target file and turns failures into Russian messages for the
 * user. BackupDatabase either copies the file or streams a server backup; both run inside
 * CopyWithConnectionClosed, which closes the connection, runs the copy, reopens the connection and
 * returns false if the copy raised. The other functions supply message texts, the identity check
 * and the service connection, and they rely on the global QZDm being set up.
 */
#include "app/QZDbCopy.h"

#include <ibase.h>

#include "app/Dm.h"
#include "app/QZDm.h"
#include "app/QZFiles.h"
#include "app/QZPrms.h"
#include "app/QZUtils.h"
#include "db/client/TRMErrors.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"

AnsiString DatabaseInUseText() {
  return "С базой данных сейчас работает другая программа: программа другого пользователя или "
         "сервер баз данных. Закройте её и повторите."_a;
}

AnsiString UsersConnectedText() {
  return "Восстановление невозможно: с базой данных работают другие пользователи. Попросите их "
         "закрыть программу и повторите восстановление."_a;
}

AnsiString CopyIdentityFailure(const TQZDm::TIdentity& identity) {
  // Only the copy's value is lowered, so ProgramId must itself be in lower case to match.
  if (AnsiLowerCase(identity.Program) != QZDm->ProgramId)
    return "База данных другой программы"_a;
  // Versions are compared as day texts, so a differing time of day does not matter.
  if (FormatDateVar(identity.Version, "dd.mm.yyyy", true) != QZDm->VersionDate)
    return "База данных другой версии программы"_a;
  return "";
}

AnsiString ServiceProblemText(const Exception& e) {
  auto* error = dynamic_cast<const ETRMError*>(&e);
  if (!error)
    return DatabaseErrorText(e, QZDm->db->DBName());
  // Specific causes are tested before the general translation, which would otherwise answer first.
  auto* serverError = dynamic_cast<const ETRMInterBaseError*>(error);
  if (serverError && serverError->HasStatusCode(isc_io_write_err))
    return "На диске сервера не хватило места для базы данных. Освободите место на диске "
           "сервера."_a;
  if (error->IBErrorCode == isc_login || error->IBErrorCode == isc_no_priv ||
      error->IBErrorCode == isc_adm_task_denied)
    return "У пользователя "_a + QZDm->db->ConnectParams()->UserName() +
           " нет прав на резервное копирование и восстановление на сервере. Укажите в файле "
           "orvek.ini пользователя с правами администратора сервера (ключи user и password "
           "раздела [db]) или роль RDB$ADMIN, данную пользователю на сервере (ключ role)."_a;
  const AnsiString text = DatabaseErrorText(e, QZDm->db->DBName());
  // A text that differs from both raw messages is a translation and is returned alone; a raw one
  // gets the Russian frame below.
  if (text != error->IBMessage && text != e.Message())
    return text;
  return "Сервер баз данных сообщил об ошибке: "_a + Trim(text) +
         " Обратитесь к администратору сервера баз данных."_a;
}

AnsiString RestoreRefusedText(const AnsiString& cause) {
  return "Данные не восстановлены из резервной копии, текущие данные не изменились. "_a + cause;
}

void CopyFileExclusive(const AnsiString& source, const AnsiString& target) {
  CopyFileReplacing(source, target, fmShareExclusive, TNewFileAccess::Private);
}

void ReopenWorkingDatabase() {
  QZDm->db->OpenConnection(true);
  Dm->qS_OFFIC->Open();
}

namespace {

// Runs copy with the connection closed and reopens it; shows and logs what
// copy raised.
bool CopyWithConnectionClosed(const std::function<void()>& copy) {
  QZDm->db->Close();
  try {
    copy();
  } catch (const Exception& e) {
    // The connection is restored before the dialog, so the program is not left disconnected while
    // the message waits. If reopening throws, that exception leaves the function and the copy
    // error is not shown.
    ReopenWorkingDatabase();
    ShowErrorDialog(ServiceProblemText(e), &e);
    return false;
  }
  ReopenWorkingDatabase();
  return true;
}

}  // namespace

bool CopyDatabaseFile(const AnsiString& target) {
  // The path is fetched while the connection is still open.
  const AnsiString database = QZDm->GetDatabasePath();
  return CopyWithConnectionClosed([&] {
    try {
      CopyFileExclusive(database, target);
    } catch (const EFOpenError&) {
      // The open error may concern either file; only when the database itself is in use is the
      // message replaced, otherwise the original error goes on.
      if (FileInUseElsewhere(database))
        throw EFOpenError(DatabaseInUseText());
      throw;
    }
  });
}

bool BackupDatabase(const AnsiString& target) {
  if (QZDm->IsEmbedded())
    return CopyDatabaseFile(target);
  return CopyWithConnectionClosed([&] {
    // Connecting inside the callback means a refused login is reported like any copy error, and it
    // happens before the target is written.
    std::unique_ptr<TTRMServices> services = ConnectServices();
    WriteFileReplacing(target, PrivateFileMode(ExtractFileDir(target)), [&](TStream& output) {
      services->Backup(QZDm->GetDatabasePath(), &output);
    });
  });
}

std::unique_ptr<TTRMServices> ConnectServices() {
  TpTRMDatabase* db = QZDm->db;
  return std::make_unique<TTRMServices>(
      db->LibraryName(), QZDm->ServerAddress(), db->ConnectParams()->UserName(),
      db->ConnectParams()->Password(), db->ConnectParams()->RoleName());
}
