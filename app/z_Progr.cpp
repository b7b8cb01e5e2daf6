/*
 * Edits the connection and folder settings and keeps them only once a database has opened with
 * them. FormShow copies the settings from QZDm into the editors; DoSave tries the card's values on
 * the shared connection, and WriteSettings then copies them back to QZDm and has it write them. A
 * failed try restores the former library and database names and reopens that connection. Paths
 * inside the program folder are kept in a short form that begins with a backslash, which StartPath
 * expands again for the browse dialogs.
 */
#include "app/z_Progr.h"

#include "app/Dm.h"
#include "app/MainForm.h"
#include "app/QZDm.h"
#include "app/QZUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"

Tz_Progr_bk* z_Progr_bk = nullptr;

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

AnsiString WithBackslashes(AnsiString path) {
  for (char& c : path)
    if (c == '/')
      c = '\\';
  return path;
}

}  // namespace

// File names are case-sensitive here: "/opt/PROG/copies" is not inside
// "/opt/prog".
AnsiString StoredPathOf(const AnsiString& chosen, const AnsiString& programDir) {
  const std::size_t n = programDir.size();
  // The size test comes first so that chosen[n] exists. With the program folder "/opt/prog" (n =
  // 9), "/opt/prog/copies" has a separator at index 9 and becomes "\copies"; "/opt/program/x" has
  // "r" there and stays whole, as does "/opt/prog" itself, which is not longer than n.
  if (chosen.size() > n && IsSeparator(chosen[n]) && chosen.compare(0, n, programDir) == 0)
    return WithBackslashes(chosen.substr(n));
  return chosen;
}

Tz_Progr_bk::Tz_Progr_bk(TComponent* owner) : TQZBlankForm(owner) {
  SetClientWidth(489);
  SetClientHeight(420);
  eProgDir = AddEditor(lProgDir, "Каталог программы:"_a, 10, false);
  lDBMode = nullptr;
  cDBMode = new TQZComboBoxXo(this);
  cDBMode->SetParent(pBlank);
  cDBMode->Caption()->SetCaptionField(false);
  cDBMode->Caption()->SetCaption("");
  cDBMode->Caption()->SetCheckedVisible(false);
  lDBMode = new TLabel(this);
  lDBMode->SetParent(pBlank);
  lDBMode->SetBounds(16, 52, 300, 14);
  lDBMode->SetCaption("СУБД Firebird:"_a);
  cDBMode->SetBounds(16, 68, 300, 20);
  eDBSrvName = AddEditor(lDBSrvName, "Имя или IP адрес сервера Firebird:"_a, 94, false);
  eDBSrvPort = AddEditor(lDBSrvPort, "порт:"_a, 136, false);
  eDBPath = AddEditor(lDBPath, "Файл базы данных:"_a, 178, true);
  eBackDir = AddEditor(lBackDir, "Каталог резервных копий данных:"_a, 220, true);
  eArchDir = AddEditor(lArchDir, "Каталог архивных копий программы:"_a, 262, true);
  eBuffDir = AddEditor(lBuffDir, "Каталог импорта/экспорта данных:"_a, 304, true);
}

// Creates the label at top and its editor 16 pixels below, and hands the label back through the
// reference. Only with browse set does the editor get a button; UpdateModeControls and
// BrowseDatabaseFile take Items(0) of eDBPath, so that editor must keep its button.
TQZEditXo* Tz_Progr_bk::AddEditor(TLabel*& label, const AnsiString& caption, Integer top,
                                  bool browse) {
  label = new TLabel(this);
  label->SetParent(pBlank);
  label->SetBounds(16, top, 420, 14);
  label->SetCaption(caption);
  label->Font()->SetName("Verdana");
  label->Font()->SetSize(8);
  auto* editor = new TQZEditXo(this);
  editor->SetParent(pBlank);
  editor->Caption()->SetCaptionField(false);
  editor->Caption()->SetCaption("");
  editor->Caption()->SetCheckedVisible(false);
  editor->SetBounds(16, top + 16, 440, 20);
  if (browse)
    editor->EditButtons()->Add();
  return editor;
}

bool Tz_Progr_bk::Embedded() const {
  // Any value but this key counts as client-server mode.
  return VarToStr(cDBMode->Value()) == "fbembed";
}

void Tz_Progr_bk::FormShow() {
  SetCaption("  Программа"_a);
  Mode = TBlankMode::Both;
  TQZBlankForm::FormShow();
  InitEdit(eProgDir, "", nullptr, false, "", nullptr, nullptr);
  eProgDir->SetText(QZDm->ProgramDir);

  cDBMode->SetKeysAndItems(
      {{"fbembed", "Встроена в программу"_a}, {"", "Клиент-серверный вариант"_a}});
  InitComboBox(cDBMode, "", nullptr, true);
  cDBMode->OnChange = [this](TObject* s) { cDBModeChange(s); };
  cDBMode->OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) {
    SuppressDeleteKey(s, key, shift);
  };
  cDBMode->SetValue(QZDm->DbMode);

  InitEdit(eDBSrvName, "", nullptr, true, "", nullptr, nullptr);
  eDBSrvName->SetText(QZDm->DbServer);
  InitEdit(eDBSrvPort, "", nullptr, true, "", nullptr, nullptr);
  eDBSrvPort->SetText(QZDm->DbPort);
  InitEdit(
      eDBPath, "", nullptr, true, "", [this](TObject*) { BrowseDatabaseFile(eDBPath); }, nullptr);
  eDBPath->SetText(QZDm->DbPath);
  for (auto [editor, text] :
       {std::pair{eBackDir, QZDm->BackupDir}, std::pair{eArchDir, QZDm->ArchiveDir},
        std::pair{eBuffDir, QZDm->BufferDir}}) {
    // A lambda cannot capture a structured binding before C++20, hence the plain copy; it is
    // captured by value because the handler outlives the loop.
    TQZEditXo* e = editor;
    InitEdit(
        e, "", nullptr, true, "", [this, e](TObject*) { BrowseFolder(e); }, nullptr);
    e->SetText(text);
  }
  // On the first show Loading is still 1 while the mode is set above, so a change event then does
  // nothing. It must drop to 0 before the call below, which would otherwise return at once and
  // leave the controls unadjusted.
  Loading = 0;
  UpdateModeControls();
  SetActiveControl(bCancel);
}

void Tz_Progr_bk::cDBModeChange(TObject*) {
  UpdateModeControls();
}

void Tz_Progr_bk::UpdateModeControls() {
  if (Loading > 0)
    return;
  const bool embedded = Embedded();
  // In server mode the path names a file on the server's side, so the local file dialog is not
  // offered.
  eDBPath->EditButtons()->Items(0)->SetVisible(embedded);
  for (TControl* control :
       std::initializer_list<TControl*>{eDBSrvName, lDBSrvName, eDBSrvPort, lDBSrvPort})
    control->SetVisible(!embedded);
  lDBPath->SetCaption(embedded ? "Файл базы данных:"_a : "Файл базы данных сервера Firebird:"_a);
}

AnsiString Tz_Progr_bk::StartPath(TQZEditXo* editor) const {
  const AnsiString text = editor->Text();
  // "\copies" gets the program folder in front, while "\\host\share", with two leading
  // backslashes, is a network path and stays as it is.
  if (!text.empty() && text[0] == '\\' && !(text.size() > 1 && text[1] == '\\'))
    return QZDm->ProgramDir + text;
  return text;
}

void Tz_Progr_bk::BrowseFolder(TQZEditXo* editor) {
  AnsiString title = lBackDir->Caption();
  if (editor == eArchDir)
    title = lArchDir->Caption();
  else if (editor == eBuffDir)
    title = lBuffDir->Caption();
  AnsiString folder = StartPath(editor);
  // The variable carries the starting folder in and the chosen one out; a cancelled dialog leaves
  // the editor's text alone.
  if (SelectDirectory(title, "", folder))
    editor->SetText(StoredPathOf(folder, QZDm->ProgramDir));
}

void Tz_Progr_bk::BrowseDatabaseFile(TQZEditXo* editor) {
  // The button's visibility stands for the mode here: UpdateModeControls hides it for a server
  // database, and the handler then does nothing.
  if (!editor->EditButtons()->Items(0)->Visible())
    return;
  TOpenDialog dialog(nullptr);
  dialog.SetTitle("Файл базы данных:"_a);
  dialog.SetFilter("FB Database (*.fdb)|*.fdb");
  dialog.SetDefaultExt("fdb");
  dialog.SetFileName(StartPath(editor));
  dialog.SetInitialDir(ExtractFilePath(StartPath(editor)));
  dialog.SetOptions({ofHideReadOnly, ofEnableSizing, ofPathMustExist, ofFileMustExist});
  if (dialog.Execute())
    editor->SetText(StoredPathOf(dialog.FileName(), QZDm->ProgramDir));
}

// A failed test returns before anything is written and before the base class's DoSave. The caption
// is read from qS_OFFIC, which the successful test has left open on the new database.
void Tz_Progr_bk::DoSave() {
  if (!TestConnection())
    return;
  WriteSettings();
  if (MainForm) {
    MainForm->EnableMenu(true);
    MainForm->SetCaption(Dm->qS_OFFIC->FieldByName("NAMEP")->AsString());
  }
  TQZBlankForm::DoSave();
}

// Works on the shared connection, which TestConnection has closed beforehand. On false the
// connection may still be open on the card's database, with the card's names set; undoing that is
// left to TestConnection.
bool Tz_Progr_bk::TryCardSettings() {
  TpTRMDatabase* db = QZDm->db;
  const AnsiString file = QZDm->DatabasePathOf(eDBPath->Text());
  if (Embedded()) {
    db->SetLibraryName(QZDm->ProgramPath("\\fb\\fbembed.dll"));
    db->SetDBName(file);
  } else {
    db->SetLibraryName(QZDm->ProgramPath("\\fb\\bin\\fbclient.dll"));
    // The server form is name/port:file, for example "srv/3050:" followed by the database path.
    db->SetDBName(eDBSrvName->Text() + "/" + eDBSrvPort->Text() + ":" + file);
  }
  THourGlass hourGlass;
  try {
    db->Open();
    const TQZDm::TIdentity identity = QZDm->ReadIdentity();
    // Only the database's side is lowercased, so ProgramId has to be in lower case for the two to
    // match.
    if (AnsiLowerCase(identity.Program) != QZDm->ProgramId) {
      ShowErrorDialog("База данных другой программы"_a, nullptr);
      return false;
    }
    AnsiString version;
    // A version that does not convert to a date leaves the text blank and goes on to the
    // comparison below, instead of ending in the outer handler as a database error.
    try {
      version = FormatDateTime("dd.mm.yyyy", VarToDateTime(identity.Version));
    } catch (const Exception&) {
    }
    if (version != QZDm->VersionDate) {
      ShowErrorDialog("База данных другой версии программы"_a, nullptr);
      return false;
    }
    // Reopened inside the try block, so a database whose query fails to open counts as a failed
    // try as well.
    Dm->qS_OFFIC->Close();
    Dm->qS_OFFIC->Open();
    return true;
  } catch (const Exception& e) {
    QZDm->ShowDatabaseError(this, &e);
    return false;
  }
}

bool Tz_Progr_bk::TestConnection() {
  // Closing the connection closes the datasets of the section on screen:
  // the section goes first, as before the services' copies.
  if (MainForm)
    MainForm->SwitchFrame(nullptr, 0);
  TpTRMDatabase* db = QZDm->db;
  // Both names are kept before TryCardSettings overwrites them; they are what a failed try goes
  // back to.
  const AnsiString libraryName = db->LibraryName();
  const AnsiString dbName = db->DBName();
  Dm->qS_OFFIC->Close();
  if (db->Connected())
    db->Close();
  if (TryCardSettings())
    return true;
  // A database that opened but failed the identity check is still connected at this point, and
  // must be closed before the former names are set and opened.
  if (db->Connected())
    db->Close();
  db->SetLibraryName(libraryName);
  db->SetDBName(dbName);
  db->Open();
  Dm->qS_OFFIC->Open();
  return false;
}

// Runs only after a successful test, since the fields of QZDm are changed at once. Paths are
// stored as they stand in the editors: "\copies" is not expanded, so it keeps following the
// program folder.
void Tz_Progr_bk::WriteSettings() {
  QZDm->DbMode = VarToStr(cDBMode->Value());
  // The embedded mode has no server: the fields hold what reading the file
  // back gives.
  QZDm->DbServer = Embedded() ? AnsiString("127.0.0.1") : eDBSrvName->Text();
  QZDm->DbPort = Embedded() ? AnsiString("3050") : eDBSrvPort->Text();
  QZDm->DbPath = eDBPath->Text();
  QZDm->BackupDir = eBackDir->Text();
  QZDm->ArchiveDir = eArchDir->Text();
  QZDm->BufferDir = eBuffDir->Text();
  QZDm->WriteSettings();
}
