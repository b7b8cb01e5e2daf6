#include "app/QZDbCopy.h"

#include "app/Dm.h"
#include "app/QZDm.h"
#include "app/QZFiles.h"
#include "app/QZPrms.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/Streams.h"

AnsiString DatabaseInUseText() {
  return "С базой данных сейчас работает другая программа: программа другого пользователя или "
         "сервер баз данных. Закройте её и повторите."_a;
}

AnsiString UsersConnectedText() {
  return "Восстановление невозможно: с базой данных работают другие пользователи. Попросите их "
         "закрыть программу и повторите восстановление."_a;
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
    ReopenWorkingDatabase();
    ShowErrorDialog(e.Message(), &e);
    return false;
  }
  ReopenWorkingDatabase();
  return true;
}

}  // namespace

bool CopyDatabaseFile(const AnsiString& target) {
  const AnsiString database = QZDm->GetDatabasePath();
  return CopyWithConnectionClosed([&] {
    try {
      CopyFileExclusive(database, target);
    } catch (const EFOpenError&) {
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
    std::unique_ptr<TTRMServices> services = ConnectServices();
    WriteFileReplacing(target, PrivateFileMode(ExtractFileDir(target)), [&](TStream& output) {
      services->Backup(QZDm->GetDatabasePath(), &output);
    });
  });
}

std::unique_ptr<TTRMServices> ConnectServices() {
  TpTRMDatabase* db = QZDm->db;
  return std::make_unique<TTRMServices>(db->LibraryName(), QZDm->ServerAddress(),
                                        db->ConnectParams()->UserName(),
                                        db->ConnectParams()->Password());
}
