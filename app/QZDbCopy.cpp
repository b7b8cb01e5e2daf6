#include "app/QZDbCopy.h"

#include "app/Dm.h"
#include "app/QZDm.h"
#include "app/QZFiles.h"
#include "app/QZPrms.h"
#include "platform/runtime/Streams.h"

void CopyFileExclusive(const AnsiString& source, const AnsiString& target) {
  CopyFileReplacing(source, target, fmShareExclusive);
}

void ReopenWorkingDatabase() {
  QZDm->db->OpenConnection(true);
  Dm->qS_OFFIC->Open();
}

bool CopyDatabaseFile(const AnsiString& target) {
  bool copied = false;
  QZDm->db->Close();
  try {
    CopyFileExclusive(QZDm->GetDatabasePath(), target);
    copied = true;
  } catch (const Exception& e) {
    ReopenWorkingDatabase();
    ShowErrorDialog(e.Message(), &e);
    return false;
  }
  ReopenWorkingDatabase();
  return copied;
}
