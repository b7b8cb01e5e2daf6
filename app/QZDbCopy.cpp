#include "app/QZDbCopy.h"

#include <memory>

#include "app/Dm.h"
#include "app/QZDm.h"
#include "app/QZPrms.h"
#include "platform/runtime/Streams.h"

void CopyFileExclusive(const AnsiString& source, const AnsiString& target) {
  auto input = std::make_unique<TFileStream>(source, fmOpenRead | fmShareExclusive);
  auto output = std::make_unique<TFileStream>(target, fmCreate);
  output->CopyFrom(input.get(), 0);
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
