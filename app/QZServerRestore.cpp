#include "app/QZServerRestore.h"

#include <algorithm>
#include <memory>

#include "app/QZDbCopy.h"
#include "app/QZDm.h"
#include "app/QZFiles.h"
#include "app/QZPrms.h"
#include "app/RestoreProgress.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMServices.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/Variants.h"

namespace {

std::function<void(TRestoreStep)>& StepObserver() {
  static std::function<void(TRestoreStep)> observer;
  return observer;
}

void Reach(TRestoreStep step) {
  if (StepObserver())
    StepObserver()(step);
}

// How far a piece of work has come, in bytes; the stream that counts them
// calls it after each piece.
using TBytesMoved = std::function<void(Int64)>;

// The backup as the server reads or writes it: the observer learns of step
// when the server comes with a second piece, that is once it has taken or
// given the first; moved learns of the bytes so far.
class TFedStream : public TStream {
  RUNTIME_CLASS(TFedStream, TStream)
 public:
  TFedStream(TStream& backup, TRestoreStep step, TBytesMoved moved = {})
      : FBackup(backup), FStep(step), FMoved(std::move(moved)) {}

  LongInt Read(void* buffer, LongInt count) override {
    Asked();
    return Moved(FBackup.Read(buffer, count));
  }
  LongInt Write(const void* buffer, LongInt count) override {
    Asked();
    return Moved(FBackup.Write(buffer, count));
  }
  Int64 Seek(Int64 offset, Word origin) override { return FBackup.Seek(offset, origin); }

 private:
  void Asked() {
    if (++FPieces == 2)
      Reach(FStep);
  }
  LongInt Moved(LongInt count) {
    FBytes += count;
    if (FMoved)
      FMoved(FBytes);
    return count;
  }

  TStream& FBackup;
  TRestoreStep FStep;
  TBytesMoved FMoved;
  int FPieces = 0;
  Int64 FBytes = 0;
};

void RestoreFed(TTRMServices& services, TStream& backup, const AnsiString& database,
                TRestoreStep step, TBytesMoved moved = {}) {
  TFedStream fed(backup, step, std::move(moved));
  services.Restore(&fed, database);
}

// A database the server keeps, through an attachment of the program's own:
// whether it could be reached, and what the server says of it.
class TServedDatabase {
 public:
  explicit TServedDatabase(const AnsiString& path) {
    TpTRMDatabase* working = QZDm->db;
    FDatabase.SetLibraryName(working->LibraryName());
    FDatabase.SetSQLDialect(3);
    FDatabase.ConnectParams()->SetCharSet(working->ConnectParams()->CharSet());
    FDatabase.ConnectParams()->SetUserName(working->ConnectParams()->UserName());
    FDatabase.ConnectParams()->SetPassword(working->ConnectParams()->Password());
    if (!working->ConnectParams()->RoleName().empty())
      FDatabase.ConnectParams()->SetRoleName(working->ConnectParams()->RoleName());
    FDatabase.SetDBName(QZDm->ServerAddress() + ":" + path);
    try {
      FDatabase.Open();
      ReadState();
    } catch (const Exception&) {
      Close();
    }
  }
  ~TServedDatabase() { Close(); }

  bool Reached() const { return FDatabase.Connected(); }
  // Not in maintenance or shut down: a restore that stopped half way
  // leaves its database in single-user maintenance.
  bool Online() const { return FShutdownMode == 0; }
  TDateTime Created() const { return FCreated; }
  // The size of the database file, in bytes.
  Int64 Size() const { return FSize; }
  // Attachments of other programs to the database, as the server sees
  // them now; -1 when it does not say.
  Integer OthersAttached() {
    return Reached() ? CountOthers(
                           "select count(*) from MON$ATTACHMENTS a where "
                           "a.MON$ATTACHMENT_ID <> current_connection and "
                           "a.MON$SYSTEM_FLAG = 0")
                     : -1;
  }

  // Marks this attachment as the claim of a restore on the database: other
  // programs see it (ClaimedByOther) until the attachment closes.
  void Claim() {
    Variant ignored;
    FDatabase.QueryValue(
        "select rdb$set_context('USER_SESSION', '"_a + kClaim + "', 'yes') from RDB$DATABASE", 0,
        nullptr, false, ignored);
  }
  // Whether another program's attachment holds a restore's claim (also
  // when the server does not say whether one does).
  bool ClaimedByOther() {
    return Reached() && CountOthers(
                            "select count(*) from MON$CONTEXT_VARIABLES v where "
                            "v.MON$VARIABLE_NAME = '"_a +
                            kClaim + "' and v.MON$ATTACHMENT_ID <> current_connection") != 0;
  }

  // Why the database is no whole ledger of this program and version; empty
  // when it is one.
  AnsiString WholeLedgerFailure() {
    if (!Reached())
      return "Восстановленную копию данных не удалось открыть на сервере."_a;
    if (!Online())
      return "Восстановленная копия данных неполна."_a;
    TQZDm::TIdentity identity;
    try {
      Variant row;
      FDatabase.QueryValues("select PROGR, VER from S_OFFIC", -1, {}, nullptr, false, row);
      identity.Program = VarToStr(VarArrayGet(row, {0}));
      identity.Version = VarArrayGet(row, {1});
    } catch (const Exception&) {
      return "База данных другой программы"_a;
    }
    return CopyIdentityFailure(identity);
  }

  void Close() {
    try {
      if (FDatabase.Connected())
        FDatabase.Close();
    } catch (const Exception&) {
    }
  }

 private:
  static constexpr const char* kClaim = "ORVEK_RESTORE";

  void ReadState() {
    Variant row;
    FDatabase.QueryValues(
        "select MON$SHUTDOWN_MODE, MON$CREATION_DATE, cast(MON$PAGES as bigint) * MON$PAGE_SIZE "
        "from MON$DATABASE",
        -1, {}, nullptr, false, row);
    FShutdownMode = static_cast<Integer>(VarArrayGet(row, {0}));
    FCreated = VarToDateTime(VarArrayGet(row, {1}));
    FSize = static_cast<Int64>(VarArrayGet(row, {2}));
  }
  // The count a monitoring query gives; -1 when the server refuses it.
  Integer CountOthers(const AnsiString& sql) {
    try {
      Variant count;
      FDatabase.QueryValue(sql, 0, nullptr, false, count);
      return static_cast<Integer>(count);
    } catch (const Exception&) {
      return -1;
    }
  }

  TTRMDatabase FDatabase;
  Integer FShutdownMode = -1;
  TDateTime FCreated = 0;
  Int64 FSize = 0;
};

// Whether another program claims a restore over database right now.
bool RestoreClaimed(const AnsiString& database) {
  TServedDatabase working(database);
  return working.ClaimedByOther();
}

// Claims a restore on a database reached; the restore is done either way.
void ClaimQuietly(TServedDatabase& database) {
  try {
    if (database.Reached())
      database.Claim();
  } catch (const Exception&) {
  }
}

// Removes a database the server keeps; one that cannot be removed now is
// replaced by the next restore into its place.
void DropQuietly(TTRMServices& services, const AnsiString& path) {
  try {
    services.Drop(path);
  } catch (const Exception&) {
  }
}

// Tells progress (when there is one) the percent done of a restore from
// the copy: the backup of the copy is the first half, measured against the
// copy's size, the restore from it the second.
class TFinishProgress {
 public:
  explicit TFinishProgress(const std::function<void(Integer)>& progress) : FProgress(progress) {}
  TBytesMoved Half(Integer half, Int64 whole) const {
    if (!FProgress)
      return {};
    return [this, half, whole](Int64 bytes) {
      const Int64 part = whole > 0 ? std::min<Int64>(bytes * 50 / whole, 50) : 0;
      FProgress(static_cast<Integer>(half * 50 + part));
    };
  }
  void Done() const {
    if (FProgress)
      FProgress(100);
  }

 private:
  const std::function<void(Integer)>& FProgress;
};

// Restores database from the whole copy beside it (copySize bytes): the
// server's backup of the copy, through a temporary file of the program,
// restored over the database. Then the database must be a whole ledger.
void RestoreFromCopy(TTRMServices& services, const AnsiString& copy, Int64 copySize,
                     const AnsiString& database, const TFinishProgress& progress) {
  const AnsiString temporary = QZDm->ProgramPath("\\temp\\~" + QZDm->ProgramId + ".fbk");
  TryFinally(
      [&] {
        CreatePrivateFile(temporary);
        {
          TFileStream output(temporary, fmCreate);
          TFedStream counted(output, TRestoreStep::FinishBackedUp, progress.Half(0, copySize));
          services.Backup(copy, &counted);
        }
        TFileStream input(temporary, fmOpenRead | fmShareDenyWrite);
        RestoreFed(services, input, database, TRestoreStep::FinishFed,
                   progress.Half(1, input.Size()));
      },
      [&] { DeleteFile(temporary); });
  progress.Done();
  TServedDatabase restored(database);
  const AnsiString failure = restored.WholeLedgerFailure();
  if (!failure.empty())
    throw Exception(failure);
}

AnsiString UnfinishedText(const AnsiString& cause, const AnsiString& copy) {
  return "Восстановление данных из резервной копии не закончено. "_a + cause +
         " Восстановленные данные целиком сохранены на сервере рядом с базой данных (файл "_a +
         copy +
         "). Когда причина будет устранена, запустите программу снова: восстановление будет "
         "закончено при запуске."_a;
}

AnsiString OldKeptText() {
  return "Восстановление данных из резервной копии было прервано до замены данных. Данные "
         "остались прежними; если нужны данные из копии, восстановите их ещё раз."_a;
}

AnsiString FinishedText() {
  return "Восстановление данных из резервной копии было прервано. Оно закончено: база данных "
         "восстановлена из резервной копии."_a;
}

AnsiString BusyText() {
  return "С другого компьютера сейчас восстанавливают данные из резервной копии. Дождитесь "
         "окончания восстановления и запустите программу снова."_a;
}

// What an interrupted restore left beside the working database, and what
// became of it.
enum class TLeftOver {
  Nothing,    // no copy beside the database, or none the server lets us see
  OldKept,    // the swap had not begun: the copy is gone, the old ledger stays
  Finished,   // the database is (now) the restored one, the copy is gone
  Busy,       // another program is restoring right now
  Unfinished  // the swap could not be finished; failure says why
};

// progress, when given, learns how far a restore from the copy has come.
TLeftOver SettleLeftOver(AnsiString& failure, const std::function<void(Integer)>& progress = {}) {
  const AnsiString database = QZDm->GetDatabasePath();
  const AnsiString copy = PartFileOf(database);
  TServedDatabase held(copy);
  if (!held.Reached())
    return RestoreClaimed(database) ? TLeftOver::Busy : TLeftOver::Nothing;
  // A copy whose holders the server does not tell is left alone.
  const Integer holders = held.OthersAttached();
  if (holders < 0)
    return TLeftOver::Nothing;
  // A copy nobody holds may have just been restored by a program that
  // takes it next, or let go by one that drops it next: its claim on the
  // database says so. The holders are counted again after the claim, for a
  // program that took the copy and let the claim go in between.
  if (holders > 0 || RestoreClaimed(database) || held.OthersAttached() != 0)
    return TLeftOver::Busy;
  std::unique_ptr<TTRMServices> services;
  try {
    services = ConnectServices();
  } catch (const Exception& e) {
    failure = UnfinishedText(ServiceProblemText(e), copy);
    return TLeftOver::Unfinished;
  }
  // A copy that is not whole: the restore stopped before the database was
  // touched.
  if (!held.WholeLedgerFailure().empty()) {
    held.Close();
    DropQuietly(*services, copy);
    return TLeftOver::OldKept;
  }
  const TDateTime copyCreated = held.Created();
  bool swapped = false;
  bool whole = false;
  {
    TServedDatabase working(database);
    whole = working.Reached() && working.Online();
    swapped = whole && working.Created() > copyCreated;
  }
  if (!whole) {
    try {
      RestoreFromCopy(*services, copy, held.Size(), database, TFinishProgress(progress));
    } catch (const Exception& e) {
      failure = UnfinishedText(ServiceProblemText(e), copy);
      return TLeftOver::Unfinished;
    }
    swapped = true;
  }
  held.Close();
  DropQuietly(*services, copy);
  return swapped ? TLeftOver::Finished : TLeftOver::OldKept;
}

}  // namespace

void SetRestoreStepObserver(std::function<void(TRestoreStep)> observer) {
  StepObserver() = std::move(observer);
}

TRestoreOutcome RestoreThroughServer(const AnsiString& source, AnsiString& failure) {
  const AnsiString database = QZDm->GetDatabasePath();
  const AnsiString copy = PartFileOf(database);
  std::unique_ptr<TTRMServices> services;
  std::unique_ptr<TFileStream> backup;
  // The restore's claim, from before the copy exists until the copy is
  // held: a program starting meanwhile sees that a restore is running.
  auto claim = std::make_unique<TServedDatabase>(database);
  try {
    if (claim->Reached())
      claim->Claim();
    services = ConnectServices();
    backup = std::make_unique<TFileStream>(source, fmOpenRead | fmShareDenyWrite);
    RestoreFed(*services, *backup, copy, TRestoreStep::TrialFed);
  } catch (const Exception& e) {
    if (services)
      DropQuietly(*services, copy);
    failure = RestoreRefusedText(ServiceProblemText(e));
    return TRestoreOutcome::Refused;
  }

  Reach(TRestoreStep::TrialRestored);
  // Held until the swap is done: a program starting meanwhile sees that a
  // restore is running and keeps its hands off both databases.
  TServedDatabase held(copy);
  claim.reset();
  failure = held.WholeLedgerFailure();
  if (failure.empty()) {
    Reach(TRestoreStep::TrialChecked);
    try {
      services->Shutdown(database);
    } catch (const ETRMError& e) {
      failure = e.IBErrorCode == ShutdownFailedCode ? UsersConnectedText()
                                                    : RestoreRefusedText(ServiceProblemText(e));
    }
  }
  if (!failure.empty()) {
    held.Close();
    DropQuietly(*services, copy);
    return TRestoreOutcome::Refused;
  }
  Reach(TRestoreStep::OldShutDown);

  try {
    RestoreFed(*services, *backup, database, TRestoreStep::FinalFed);
  } catch (const Exception& e) {
    // The old ledger is gone, the new one whole beside it: finish from
    // there at once when the server lets us, else at the next start.
    held.Close();
    AnsiString settled;
    switch (SettleLeftOver(settled)) {
      case TLeftOver::Finished:
        return TRestoreOutcome::Restored;
      case TLeftOver::OldKept:
        failure = RestoreRefusedText(ServiceProblemText(e));
        return TRestoreOutcome::Refused;
      case TLeftOver::Unfinished:
        failure = settled;
        return TRestoreOutcome::Unfinished;
      case TLeftOver::Nothing:
      case TLeftOver::Busy:
        break;
    }
    failure = UnfinishedText(ServiceProblemText(e), copy);
    return TRestoreOutcome::Unfinished;
  }
  Reach(TRestoreStep::FinalRestored);
  // The restore claims the database again before it lets the copy go, and
  // keeps the claim until the copy is gone: a program starting in between
  // would otherwise find a whole copy that nobody holds and take the
  // restore for one that was cut off.
  TServedDatabase claimed(database);
  ClaimQuietly(claimed);
  held.Close();
  Reach(TRestoreStep::CopyLetGo);
  DropQuietly(*services, copy);
  return TRestoreOutcome::Restored;
}

bool FinishInterruptedRestore() {
  AnsiString failure;
  // Shown only when the restore is finished from the copy, and gone before
  // the program says what became of it.
  std::unique_ptr<TRestoreProgress> window;
  const TLeftOver settled = SettleLeftOver(failure, [&](Integer percent) {
    if (!window) {
      window = std::make_unique<TRestoreProgress>(nullptr);
      window->Show();
    }
    window->SetDone(percent);
  });
  window.reset();
  switch (settled) {
    case TLeftOver::Nothing:
      return true;
    case TLeftOver::OldKept:
      ShowInfoDialog("", OldKeptText(), "", nullptr);
      return true;
    case TLeftOver::Finished:
      ShowInfoDialog("", FinishedText(), "", nullptr);
      return true;
    case TLeftOver::Busy:
      ShowErrorDialog(BusyText(), nullptr);
      return false;
    case TLeftOver::Unfinished:
      ShowErrorDialog(failure, nullptr);
      return false;
  }
  return false;
}
