#include "app/QZDm.h"

#include <ibase.h>

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "app/EngineLockFolder.h"
#include "app/QZDbCopy.h"
#include "app/QZEditors.h"
#include "app/QZFiles.h"
#include "app/QZLog.h"
#include "app/QZPrms.h"
#include "app/QZServerRestore.h"
#include "app/QZUtils.h"
#include "app/TerminationSignals.h"
#include "db/client/TRMErrors.h"
#include "grid/grid/DBGridXo.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorTexts.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"

TQZDm* QZDm = nullptr;

namespace {

const Integer kNetworkError = 335544721;

struct TErrorText {
  Integer Code;
  const char* Text;  // UTF-8
};

const TErrorText kErrorTexts[] = {
    {335544333, "Невозможно продолжать работу, так как обнаружена ошибка в структуре базы данных"},
    {335544335, "Невозможно продолжать работу, так как обнаружена ошибка в структуре базы данных"},
    {335544343, "Обращение к несуществующей функции базы данных"},
    {335544344, "Неправильно указан путь к базе данных"},
    {335544345, "Редактируемая запись заблокирована другим пользователем"},
    // The server of this platform reports a row that another user's open
    // transaction has changed as an update conflict (isc_deadlock), not as a
    // lock conflict: the user is told the same.
    {335544336, "Редактируемая запись заблокирована другим пользователем"},
    {335544349, "Ошибка уникальности"},
    {335544375, "Сервер базы данных недоступен"},
    {335544466, "Нельзя удалить запись, т.к. на нее ссылаются другие записи"},
    {335544472, "Неправильное имя пользователя или пароль сервера баз данных"},
    {335544528, "Другой пользователь перевёл базу данных в однопользовательский режим работы"},
    {335544558, "Наименование не может быть пустым"},
    {335544652, "Запрос,расчитаннный на возврат одной строки, вернул несколько строк"},
    {335544653, "Невозможно подключиться к базе данных паролей"},
    {335544665, "Нарушение уникального индекса таблицы базы данных"},
};

AnsiString NonEmptyText(const AnsiString& text) {
  return Trim(text).empty() ? "Ошибка базы данных"_a : text;
}

// The caption of an editor of kind TEditor bound to the column (empty when
// component is no such editor).
template <class TEditor>
AnsiString EditorCaption(TComponent* component, const AnsiString& column) {
  auto* editor = dynamic_cast<TEditor*>(component);
  if (!editor || !editor->Caption() || !SameText(editor->DataField(), column))
    return "";
  return Trim(editor->Caption()->Caption());
}

AnsiString FieldCaptionOnActiveForm(const AnsiString& column) {
  TCustomForm* form = Screen->ActiveForm();
  if (!form || column.empty())
    return "";
  for (Integer i = 0; i < form->ComponentCount(); ++i) {
    TComponent* c = form->Components(i);
    for (const AnsiString& caption :
         {EditorCaption<TQZEditXo>(c, column), EditorCaption<TQZDateTimeEditXo>(c, column),
          EditorCaption<TQZNumberEditXo>(c, column), EditorCaption<TQZComboBoxXo>(c, column),
          EditorCaption<TQZLookupComboBoxXo>(c, column)})
      if (!caption.empty())
        return caption;
  }
  return "";
}

// The server's codes for a connection that has gone: read or write
// failures, a lost or shut-down attachment.
const Integer kLostConnectionCodes[] = {
    335544648,  // isc_conn_lost
    335544726,  // isc_net_read_err
    335544727,  // isc_net_write_err
    335544741,  // isc_lost_db_connection
    335544856,  // isc_att_shutdown ("connection shutdown")
};
// A value the column refuses (a required field left empty).
const Integer kNotValid = 335544347;
// The client's own "DB is not open" error (the connection was dropped).
const Integer kClientDatabaseClosed = 12;

bool IsLostConnection(const ETRMError& error) {
  if (dynamic_cast<const ETRMClientError*>(&error))
    return error.SQLCode == kClientDatabaseClosed;
  return std::ranges::find(kLostConnectionCodes, error.IBErrorCode) !=
         std::end(kLostConnectionCodes);
}

// A name with "host/port:" or "host:" before the file is served by a server.
bool ServedDatabase(const AnsiString& dbName) {
  const auto colon = dbName.find(':');
  return colon != AnsiString::npos && colon > 1;
}

AnsiString LostConnectionText(const AnsiString& dbName) {
  if (ServedDatabase(dbName))
    return "Недоступен сервер Firebird ("_a + dbName +
           "): связь с базой данных потеряна. Проверьте, что сервер работает, затем "
           "закройте программу и запустите её снова."_a;
  return "Связь с базой данных потеряна ("_a + dbName +
         "). Закройте программу и запустите её снова."_a;
}

// The column the server names in its validation error
// (... column "TABLE"."COLUMN" ...), or an empty text.
AnsiString ColumnOfValidationError(const AnsiString& message) {
  const auto dot = message.find("\".\"");
  if (dot == AnsiString::npos)
    return "";
  const auto start = dot + 3;
  const auto end = message.find('"', start);
  return end == AnsiString::npos ? AnsiString() : message.substr(start, end - start);
}

// Names the field the way the card shows it: the caption of the active
// form's editor bound to the column, else the field's display label.
AnsiString RequiredFieldText(const ETRMError& error) {
  const AnsiString column = ColumnOfValidationError(error.IBMessage + " " + error.Message());
  AnsiString name = FieldCaptionOnActiveForm(column);
  if (name.empty())
    name = column;
  if (name.empty())
    return "Не заполнено обязательное поле"_a;
  return "Не заполнено поле \""_a + name + "\""_a;
}

// A foreign key the server refused, by its reason: a record that refers to
// one no longer there (a save), or a record others still refer to (a
// delete).
const Integer kForeignKey = 335544466;
const Integer kForeignKeyTargetMissing = 335544838;
// The server could not write its database file: the disk is full, or the
// file may grow no more.
const Integer kWriteFailed = 335544737;

AnsiString ForeignKeyText(const ETRMInterBaseError& error) {
  if (error.HasStatusCode(kForeignKeyTargetMissing))
    return "Запись не сохранена: клиент, операция или книга, на которые она ссылается, "
           "изменены или удалены другим пользователем. Выберите их заново и сохраните "
           "запись."_a;
  return "Нельзя удалить запись, т.к. на нее ссылаются другие записи"_a;
}

AnsiString DatabaseWriteFailedText(const AnsiString& dbName) {
  return "Не удалось записать данные в базу данных ("_a + dbName +
         "): на диске нет свободного места. Освободите место на диске, где лежит база "
         "данных, и повторите действие."_a;
}

// The pictures drawn for the program (app/pictures, embedded as a resource):
// one strip of 16x16 pictures in index order, masked by a colour none of
// them uses.
void LoadToolbarImages(TImageList* list) {
  const QImage strip(":/app/pictures/ToolbarButtons.png");
  if (strip.isNull())
    return;
  QImage flat(strip.size(), QImage::Format_RGB32);
  flat.fill(QColor(255, 0, 255));
  QPainter(&flat).drawImage(0, 0, strip);
  TBitmap bitmap;
  bitmap.SetImage(flat);
  list->AddMasked(&bitmap, clFuchsia);
}

}  // namespace

AnsiString DatabaseErrorText(const Exception& e, const AnsiString& dbName) {
  auto* error = dynamic_cast<const ETRMError*>(&e);
  if (!error) {
    const AnsiString russian = RussianErrorText(e);
    return russian.empty() ? NonEmptyText(e.Message()) : russian;
  }
  if (IsLostConnection(*error))
    return LostConnectionText(dbName);
  if (auto* serverError = dynamic_cast<const ETRMInterBaseError*>(error)) {
    if (serverError->HasStatusCode(kWriteFailed))
      return DatabaseWriteFailedText(dbName);
    if (error->IBErrorCode == kForeignKey)
      return ForeignKeyText(*serverError);
  }
  if (error->IBErrorCode == kNetworkError)
    return "Недоступен сервер Firebird ("_a + dbName + ")";
  for (const TErrorText& row : kErrorTexts)
    if (row.Code == error->IBErrorCode)
      return Utf8ToAnsi(row.Text);
  if (error->IBErrorCode == kNotValid)
    return RequiredFieldText(*error);
  return NonEmptyText(error->IBMessage.empty() ? e.Message() : error->IBMessage);
}

AnsiString ConnectFailureText(const Exception& e, const AnsiString& dbName) {
  auto* error = dynamic_cast<const ETRMError*>(&e);
  if (!error || !IsLostConnection(*error))
    return DatabaseErrorText(e, dbName);
  return "Не удалось подключиться к базе данных ("_a + dbName + "): "_a +
         NonEmptyText(Trim(error->IBMessage.empty() ? e.Message() : error->IBMessage));
}

AnsiString RecordChangedText() {
  return "Эту запись только что изменил другой пользователь. Теперь показаны сохранённые им "
         "значения: проверьте их и повторите ввод."_a;
}

AnsiString NoRightsText() {
  return "У пользователя "_a + QZDm->db->ConnectParams()->UserName() +
         " нет прав на данные в базе данных. Попросите администратора сервера баз данных дать "
         "ему роль RDB$ADMIN в этой базе данных и на сервере и укажите её в файле orvek.ini "
         "(ключ role раздела [db])."_a;
}

AnsiString NotOnlineText(TShutdownMode mode) {
  const AnsiString ask = "Обратитесь к администратору сервера баз данных."_a;
  const AnsiString restore =
      "Так её оставляет, например, прерванное восстановление из резервной копии. "_a;
  switch (mode) {
    case TShutdownMode::Multi:
      return "С базой данных работать нельзя: администратор сервера баз данных перевёл её в "
             "режим обслуживания, в котором с ней работает только он. "_a +
             ask;
    case TShutdownMode::Single:
      return "С базой данных работать нельзя: она в однопользовательском режиме "
             "обслуживания. "_a +
             restore + ask;
    case TShutdownMode::Full:
      return "С базой данных работать нельзя: она полностью остановлена на сервере, и "
             "подключиться к ней не может никто. "_a +
             restore + ask;
    case TShutdownMode::Online:
    case TShutdownMode::Unknown:
      break;
  }
  return "С базой данных работать нельзя: она остановлена на сервере для обслуживания. "_a + ask;
}

AnsiString LockErrorText(TLockStatus status, const AnsiString& message,
                         const TTRMDatabase& database) {
  switch (status) {
    case lsDeadLock:
      return "Эту запись сейчас изменяет другой пользователь. Дождитесь, когда он сохранит "
             "её или откажется от изменений, и повторите."_a;
    case lsNotExist:
      return "Запись удалена другим пользователем, изменить её нельзя."_a;
    default:
      if (!database.Connected())
        return LostConnectionText(database.DBName());
      return message;
  }
}

TQZDm::TQZDm(TComponent* owner) : TDataModule(owner) {
  SetName("QZDm");
  // Before any connection starts the embedded engine.
  UseOwnEngineLockFolder();
  ProgramDir = ExcludeTrailingPathDelimiter(ExtractFilePath(Application->ExeName()));

  ilEnableQZ = new TImageList(this);
  LoadToolbarImages(ilEnableQZ);
  aeMain = new TApplicationEvents(this);
  aeMain->OnException = [this](TObject* sender, Exception* e) { aeMainException(sender, e); };

  db = new TpTRMDatabase(this);
  db->SetName("db");
  trRead = new TpTRMTransaction(this);
  trRead->SetName("trRead");
  trWrite = new TpTRMTransaction(this);
  trWrite->SetName("trWrite");
  for (TpTRMTransaction* transaction : {trRead, trWrite}) {
    transaction->SetDefaultDatabase(db);
    transaction->TimeoutAction = TACommit;
  }
  db->SetDefaultTransaction(trRead);
  db->SetDefaultUpdateTransaction(trWrite);
  db->SetSQLDialect(3);
  db->SetTimeout(0);
  db->SetWaitForRestoreConnect(10);

  sp = new TpTRMStoredProc(this);
  sp->SetName("sp");
  sql = new TpTRMQuery(this);
  sql->SetName("sql");
  for (TpTRMQuery* statement : {static_cast<TpTRMQuery*>(sp), sql}) {
    statement->SetDatabase(db);
    statement->SetTransaction(trWrite);
    statement->Options = {qoAutoCommit, qoStartTransaction};
  }

  q = new TpTRMDataSet(this);
  q->SetName("q");
  q->SetDatabase(db);
  q->SetTransaction(trRead);
  q->SetUpdateTransaction(trWrite);
  q->AutoCommit = true;
  q->DefaultFormats()->DateTimeDisplayFormat = "dd.mm.yy hh:mm AMPM";
  q->DefaultFormats()->NumericDisplayFormat = "### ### ##0.00";
  q->SetPrepareOptions(ProgramPrepareOptions);

  QZLog = new TQZLog(this);
  QZLog->SetName("QZLog");
  TrmErrorHandler = new TpTrmErrorHandler(this);
  TrmErrorHandler->SetName("TrmErrorHandler");

  FormatSettings.DecimalSeparator = ',';
  FormatSettings.ShortDateFormat = "dd.mm.yyyy";
  FormatSettings.LongDateFormat = "dd.mm.yyyy";
  QZLog->FileName = ProgramId + ".err";
  QZLog->Folder = ProgramDir;
  // A pause never ends a search typed in one of the program's grids.
  GridIncrementalSearchTimeout = -1;
  CreateReportComponents();

  OnCreate = [this](TObject* sender) { DataModuleCreate(sender); };
}

TQZDm::~TQZDm() {
  if (db->Connected())
    db->Close();
  // Statements and datasets leave the connection before it goes.
  delete q;
  delete sql;
  delete sp;
  delete trRead;
  delete trWrite;
  delete db;
  if (QZDm == this)
    QZDm = nullptr;
}

void TQZDm::DataModuleCreate(TObject*) {
  q->OnCompareFieldValues = [this](TField* field, const Variant& s1, const Variant& s2) {
    return q->CompareStringFieldValues(field, s1, s2);
  };
}

void TQZDm::aeMainException(TObject* sender, Exception* e) {
  // A log that cannot be written must not take the dialog or the program
  // down with it.
  try {
    AddLogEntry(QZLog, e->Message());
  } catch (const Exception&) {
  }
  try {
    ShowDatabaseError(sender, e);
  } catch (const Exception&) {
  }
}

void TQZDm::ShowDatabaseError(TObject*, const Exception* e) {
  ShowErrorText(DatabaseErrorText(*e, db->DBName()), *e);
}

void TQZDm::ShowErrorText(const AnsiString& text, const Exception& e) {
  Screen->SetCursor(crDefault);
  auto* error = dynamic_cast<const ETRMError*>(&e);
  bool logged = error && error->IBErrorCode == kNetworkError;
  ShowErrorDialog(text, logged ? &e : nullptr);
}

bool TQZDm::IsLocalServer() const {
  return DbMode == "fbembed" || DbServer == "127.0.0.1" || DbServer == "localhost";
}

void TQZDm::NewId(Variant& id) {
  q->Close();
  q->SelectSQL()->SetText("select gen_id(entity_id,1) from rdb$database");
  TryFinally(
      [&] {
        q->Open();
        id = q->FieldByName("GEN_ID")->Value();
      },
      [&] { q->Close(); });
}

bool TQZDm::ConnectDatabase() {
  THourGlass hourGlass;
  if (CheckFiles() && PrepareConnection() && OpenDatabase() && CheckOnline() && CheckIdentity())
    Connected = true;
  return Connected;
}

bool TQZDm::CheckFiles() {
  try {
    ForceDirectories(ProgramPath("\\temp\\"));
  } catch (const Exception&) {
    // Exports into the folder fail later with their own message.
  }
  if (!ReadSettings()) {
    ShowErrorDialog(ProgramId + ".ini  не найден"_a, nullptr);
    return false;
  }
  // A served database is the server's to find, also when the server runs
  // on this machine: its folder need not be open to the user.
  if (!IsEmbedded())
    return true;
  // What a restore killed half way left beside the database.
  DeleteFile(PartFileOf(GetDatabasePath()));
  if (!FileExists(GetDatabasePath())) {
    ShowErrorDialog("База данных не найдена"_a, nullptr);
    return false;
  }
  return true;
}

bool TQZDm::PrepareConnection() {
  if (db->Connected())
    db->Close();
  db->DBParams()->Clear();
  db->ConnectParams()->SetCharSet("WIN1251");
  db->ConnectParams()->SetUserName(DbUser);
  db->ConnectParams()->SetPassword(DbPassword);
  if (!DbRole.empty())
    db->ConnectParams()->SetRoleName(DbRole);
  db->SetSQLDialect(3);
  if (IsEmbedded()) {
    db->SetLibraryName(ProgramPath("\\fb\\fbembed.dll"));
    db->SetDBName(GetDatabasePath());
    return true;
  }
  db->SetLibraryName(ProgramPath("\\fb\\bin\\fbclient.dll"));
  db->SetDBName(ServerAddress() + ":" + GetDatabasePath());
  return FinishInterruptedRestore();
}

bool TQZDm::OpenDatabase() {
  try {
    db->Open();
  } catch (const Exception& e) {
    ReclaimTerminationSignals();
    if (db->Connected())
      db->Close();
    auto* error = dynamic_cast<const ETRMError*>(&e);
    if (error && error->IBErrorCode == isc_shutdown)
      ShowErrorDialog(NotOnlineText(ServedShutdownMode()), nullptr);
    else if (IsEmbedded() && FileInUseElsewhere(GetDatabasePath()))
      // Another program's engine holds the file: its path is right.
      ShowErrorDialog(DatabaseInUseText(), nullptr);
    else
      ShowErrorText(ConnectFailureText(e, db->DBName()), e);
    return false;
  }
  ReclaimTerminationSignals();
  return true;
}

TShutdownMode TQZDm::ServedShutdownMode() {
  if (IsEmbedded())
    return TShutdownMode::Unknown;
  try {
    const AnsiString header = ConnectServices()->HeaderStatistics(GetDatabasePath());
    if (header.find("full shutdown") != AnsiString::npos)
      return TShutdownMode::Full;
    if (header.find("single-user maintenance") != AnsiString::npos)
      return TShutdownMode::Single;
    if (header.find("multi-user maintenance") != AnsiString::npos)
      return TShutdownMode::Multi;
  } catch (const Exception&) {
    // A login without the server's rights learns no more than the refusal.
  }
  return TShutdownMode::Unknown;
}

bool TQZDm::CheckOnline() {
  Variant mode;
  try {
    db->QueryValue("select MON$SHUTDOWN_MODE from MON$DATABASE", 0, nullptr, false, mode);
  } catch (const Exception& e) {
    db->Close();
    ShowErrorText(ConnectFailureText(e, db->DBName()), e);
    return false;
  }
  if (VarToStr(mode) == "0")
    return true;
  db->Close();
  ShowErrorDialog(NotOnlineText(static_cast<TShutdownMode>(static_cast<Integer>(mode))), nullptr);
  return false;
}

TQZDm::TIdentity TQZDm::ReadIdentity() {
  TIdentity identity;
  q->Close();
  q->SelectSQL()->SetText("select PROGR, VER from S_OFFIC");
  TryFinally(
      [&] {
        q->Open();
        identity.Program = q->FieldByName("PROGR")->AsString();
        identity.Version = q->FieldByName("VER")->Value();
      },
      [&] { q->Close(); });
  return identity;
}

bool TQZDm::CheckIdentity() {
  AnsiString program, version;
  try {
    const TIdentity identity = ReadIdentity();
    program = AnsiLowerCase(identity.Program);
    // A missing row or an empty VER does not convert to a date.
    version = FormatDateTime("dd.mm.yyyy", VarToDateTime(identity.Version));
  } catch (const Exception& e) {
    auto* error = dynamic_cast<const ETRMError*>(&e);
    ShowErrorDialog(error && error->IBErrorCode == isc_no_priv ? NoRightsText()
                                                               : "База данных не соответствует"_a,
                    &e);
    return false;
  }
  if (program != ProgramId) {
    ShowErrorDialog("База данных другой программы"_a, nullptr);
    return false;
  }
  if (version != VersionDate) {
    ShowErrorDialog("База данных другой версии программы"_a, nullptr);
    return false;
  }
  return true;
}
