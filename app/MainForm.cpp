/*
 * Builds the main window and its menu, owns the two data modules, and moves between section
 * frames, service windows and the choice of year. Construction goes from controls and menu to the
 * modules and then the frames; the database is connected only on the first activation, which loads
 * the current year and rebuilds the menu to show it. The year is kept in the window and copied to
 * the ledger module after each load or choice. Most menu handlers end by sending keys that walk
 * back to the item used, so the tags must agree with the order of the items.
 */
#include "app/MainForm.h"

#include "app/Dm.h"
#include "app/ProgramLock.h"
#include "app/QZDm.h"
#include "app/QZPrms.h"
#include "app/QZUtils.h"
#include "app/TerminationSignals.h"
#include "app/VerCheck.h"
#include "app/z_About.h"
#include "app/z_Archive.h"
#include "app/z_Backup.h"
#include "app/z_Clear.h"
#include "app/z_Progr.h"
#include "app/z_WorkDate.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ShellApi.h"
#include "platform/ui/WindowPos.h"
#include "report/engine/ktxReport.h"

TMainForm* MainForm = nullptr;
TMainWindowParts MainWindowParts;

namespace {

// The section names the year line gets while a frame is shown.
const AnsiString SectionNames[] = {"Доходы и расходы"_a, "ОС и НМА"_a, "СВ и П"_a,
                                   "Торговый сбор"_a};

}  // namespace

const char* const MakerSiteAddress = "https://orvek.ru";

TMainForm::TMainForm(TComponent* owner) : TForm(owner) {
  // The first window made becomes the global one; a later one does not replace it, and the
  // destructor clears the pointer only for the window it names.
  if (!MainForm)
    MainForm = this;
  SetName("MainForm");
  CreateControls();

  FMainMenu = new TMainMenu(this);
  // Manual hotkeys keep the menu from adding accelerator letters to the captions by itself.
  FMainMenu->SetAutoHotkeys(maManual);
  SetMenu(FMainMenu);
  BuildMenu();

  FActionList = new TActionList(this);
  FCloseAction = new TAction(this);
  FCloseAction->SetActionList(FActionList);
  // Esc goes through Close, so it meets the same closing question as the window's close button.
  FCloseAction->SetShortCut(ShortCut(VK_ESCAPE, {}));
  FCloseAction->OnExecute = [this](TObject*) { Close(); };

  SetCaption("");
  PlaceWindow();

  // Both modules belong to the window; the ledger module reads the core one.
  // They come before the sections, whose tool bars and actions take the
  // core module's image list as they are built.
  QZDm = new TQZDm(this);
  QZDm->AfterConstruction();
  Dm = new TDm(this);
  Dm->AfterConstruction();

  for (std::size_t i = 0; i < Frames.size(); ++i) {
    // A section that was not supplied leaves a null pointer in Frames, and SectionClick then does
    // nothing for it.
    if (!MainWindowParts.Sections[i])
      continue;
    TCustomFrame* frame = MainWindowParts.Sections[i](this);
    frame->SetParent(Panel1);
    frame->SetAlign(alClient);
    frame->SetVisible(false);
    Frames[i] = frame;
  }

  lDV->SetCaption("");
  lSite->SetHint(MakerSiteAddress);
  lSite->SetShowHint(true);

  OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

TMainForm::~TMainForm() {
  // No step of the version check may reach the modules once they go.
  FVerCheck.reset();
  // The ledger module's datasets use the core module's connection.
  delete Dm;
  delete QZDm;
  // The signal handler is installed only by the first activation and captures this window, so it
  // has to be removed before the window is gone.
  if (Activated)
    CloseOnTerminationSignals(nullptr);
  if (MainForm == this)
    MainForm = nullptr;
}

void TMainForm::CreateControls() {
  Font()->SetName("Verdana");
  Font()->SetSize(8);
  Font()->SetCharset(RUSSIAN_CHARSET);
  SetColor(clBtnFace);
  // The bounds below are laid out for this client size. Panel1 takes 536 of the 560 pixels and
  // leaves a strip of 24 at the bottom for the year line and the site label; the anchors keep that
  // strip when PlaceWindow changes the size.
  SetClientWidth(800);
  SetClientHeight(560);

  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetBounds(0, 0, 800, 536);
  Panel1->SetAlign(alTop);
  Panel1->SetAnchors({akLeft, akTop, akRight, akBottom});
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetCaption("");

  lDV = new TLabel(this);
  lDV->SetParent(this);
  lDV->SetBounds(4, 542, 500, 13);
  lDV->SetAnchors({akLeft, akBottom});
  lDV->Font()->SetColor(clBlue);

  pCurrDate = new TPanel(this);
  pCurrDate->SetParent(this);
  pCurrDate->SetBounds(620, 538, 176, 20);
  pCurrDate->SetAnchors({akRight, akBottom});
  pCurrDate->SetBevelOuter(bvNone);
  pCurrDate->SetCaption("");
  pCurrDate->SetTag(1);

  lSite = new TLabel(this);
  lSite->SetParent(pCurrDate);
  lSite->SetAlign(alRight);
  lSite->SetCaption(MakerSiteAddress);
  lSite->Font()->SetColor(clBlue);
  lSite->OnClick = [this](TObject* s) { lSiteClick(s); };
  lSite->OnMouseEnter = [this](TObject* s) { lSiteMouseEnter(s); };
  lSite->OnMouseLeave = [this](TObject* s) { lSiteMouseLeave(s); };
}

// 808 by 600, centred as if it were 800 wide; small screens get it whole.
void TMainForm::PlaceWindow() {
  SetWidth(808);
  SetHeight(600);
  // On a work area of 1920 by 1040 this gives left 560 and top 220.
  SetLeft((Screen->WorkAreaWidth() - 800) / 2);
  SetTop((Screen->WorkAreaHeight() - 600) / 2);
  if (Screen->Width() <= 800)
    SetWindowState(wsMaximized);
}

TMenuItem* TMainForm::AddItem(TMenuItem* parent, Integer tag, const AnsiString& caption,
                              TNotifyEvent onClick) {
  // The window owns the item, while the parent menu only lists it. Headings that just hold other
  // items come without a handler.
  auto* item = new TMenuItem(this);
  item->SetCaption(caption);
  item->SetTag(tag);
  item->OnClick = std::move(onClick);
  parent->Add(item);
  return item;
}

void TMainForm::AddLine(TMenuItem* parent) {
  auto* item = new TMenuItem(this);
  item->SetCaption(cLineCaption);
  parent->Add(item);
}

// The windows of the sections, reports, reference books and most services
// join the items below as they are written; until then their items do
// nothing.
void TMainForm::BuildMenu() {
  TMenuItem* root = FMainMenu->Items();
  // Everything is made anew, so items return enabled and the year caption is read again. YearGod
  // must therefore be loaded before this method is called.
  root->Clear();
  AddItem(root, mtBook, "Доходы и расходы"_a, [this](TObject*) { SectionClick(0); });
  AddItem(root, mtAssets, "ОС и НМА"_a, [this](TObject*) { SectionClick(1); });
  AddItem(root, mtInsurance, "СВ и П"_a, [this](TObject*) { SectionClick(2); });
  AddItem(root, mtTradeFee, "Торговый сбор"_a, [this](TObject*) { SectionClick(3); });

  TMenuItem* reports = AddItem(root, mtReports, "Отчеты"_a);
  AddItem(reports, 51, "Книга  [доходы]"_a, WindowHandler(51));
  AddItem(reports, 52, "Книга  [доходы и расходы]"_a, WindowHandler(52));
  AddItem(reports, 53, "Книга  [патент]"_a, WindowHandler(53));
  AddItem(reports, 54, "Книга  [ЕСХН]"_a, WindowHandler(54));
  AddLine(reports);
  AddItem(reports, 55, "Нумерация страниц"_a, WindowHandler(55));

  TMenuItem* books = AddItem(root, mtReferenceBooks, "Справочники"_a);
  AddItem(books, 61, "Клиенты"_a, WindowHandler(61));
  AddItem(books, 62, "Операции"_a, WindowHandler(62));
  AddItem(books, 63, "Основания"_a, WindowHandler(63));
  AddLine(books);
  AddItem(books, 64, "Огранизация"_a, WindowHandler(64));

  AddItem(root, mtYear, "Книга : "_a + YearGod, [this](TObject*) { YearClick(); });

  TMenuItem* service = AddItem(root, mtService, "Сервис"_a);
  AddItem(service, mtBackup, "Резерв"_a, [this](TObject*) { ServiceFolderClick(mtBackup); });
  AddItem(service, mtArchive, "Архивы"_a, [this](TObject*) { ServiceFolderClick(mtArchive); });
  AddLine(service);
  AddItem(service, mtClear, "Удалить данные"_a, [this](TObject*) { ClearClick(); });
  AddLine(service);
  AddItem(service, mtProgram, "Программа"_a, [this](TObject*) { ProgramClick(); });

  TMenuItem* help = AddItem(root, mtHelp, "Справка"_a);
  AddItem(help, 91, "О программе"_a, [this](TObject*) { AboutClick(); });

  AddItem(root, mtWorkDate, "", [this](TObject*) { WorkDateClick(); });
  // The date item above was added without a caption; this call finds it by tag and fills it in, so
  // it has to come after it.
  SetWorkDate(Date());
}

TMenuItem* TMainForm::MenuItemByTag(Integer tag) const {
  TMenuItem* root = FMainMenu->Items();
  for (Integer i = 0; i < root->Count(); ++i) {
    TMenuItem* top = root->Items(i);
    if (top->Tag() == tag)
      return top;
    // The children of a top item are searched before the next top item. Separator lines are passed
    // over, and null is returned when no item carries the tag, which callers test for.
    for (Integer j = 0; j < top->Count(); ++j)
      if (top->Items(j)->Tag() == tag && !top->Items(j)->IsLine())
        return top->Items(j);
  }
  return nullptr;
}

void TMainForm::SetCaption(const AnsiString& name) {
  const AnsiString caption = "  QZ · Орвек    "_a + name;
  // The base class is named explicitly because this method hides its SetCaption; an unqualified
  // call would recurse.
  TForm::SetCaption(caption);
  Application->SetTitle(caption);
  Application->SetHint(caption);
}

AnsiString TMainForm::YearLine() const {
  return " " + YearGod + " : " + YearName;
}

void TMainForm::LoadCurrentYear() {
  // This is the same scratch query that YearClick and the year totals use, so it is closed before
  // its text is changed.
  TpTRMDataSet* q = QZDm->q;
  q->Close();
  q->SelectSQL()->SetText("select first 1 NMR, GOD, NAMEV from S_GOD where STS='*'");
  TryFinally(
      [&] {
        q->Open();
        // An empty key is handed on to the ledger module as Null, not as an empty text.
        YearNmr = q->FieldByName("NMR")->AsString();
        YearGod = q->FieldByName("GOD")->AsString();
        YearName = q->FieldByName("NAMEV")->AsString();
      },
      [&] { q->Close(); });
  // The ledger module's calculated fields and year totals read the year
  // from there.
  Dm->YearNmr = YearNmr.empty() ? Null() : Variant(YearNmr);
  Dm->YearGod = YearGod;
  lDV->SetCaption(YearLine());
}

void TMainForm::EnableMenu(bool value) {
  // Steps through the tags 10 to 70, the top items from the book to the year. The program
  // settings, help and the work date are left alone and stay usable without a connection.
  for (Integer tag = mtBook; tag <= mtYear; tag += 10)
    if (TMenuItem* item = MenuItemByTag(tag))
      item->SetEnabled(value);
  // The first four entries of the service menu: both services, the line
  // between them and clearing.
  if (TMenuItem* service = MenuItemByTag(mtService))
    for (Integer i = 0; i < 4 && i < service->Count(); ++i)
      service->Items(i)->SetEnabled(value);
}

void TMainForm::SetWorkDate(TDateTime date) {
  WorkDate = date;
  // The date is kept even when the menu has no such item; only the caption depends on it.
  if (TMenuItem* item = MenuItemByTag(mtWorkDate))
    item->SetCaption(FormatDateTime("dd.mm.yyyy", date));
}

void TMainForm::SwitchFrame(TCustomFrame* frame, Integer menuTag) {
  // Redrawing is held back so that the swap appears in one step. The release stands in the finally
  // part, because a lock left behind would freeze the window's picture.
  LockRedraw();
  TryFinally(
      [&] {
        for (TCustomFrame* shown : Frames)
          if (shown && shown->Visible()) {
            // The section is closed while its frame is still visible. A frame that is not an
            // ISection is simply hidden.
            if (auto* section = dynamic_cast<ISection*>(shown))
              section->CloseSection();
            // The focus leaves the frame before it goes out of sight.
            if (ActiveControl() && shown->ContainsControl(ActiveControl()))
              SetActiveControl(nullptr);
            shown->Hide();
            // At most one frame is visible at a time, so the search can stop at the first.
            break;
          }
        lDV->SetCaption(YearLine());
        // A null frame may match the empty place of an absent section, so the test below checks
        // the pointer as well as the index. With no frame the year line stays without a section
        // name.
        const auto index = std::find(Frames.begin(), Frames.end(), frame) - Frames.begin();
        if (frame && index < static_cast<std::ptrdiff_t>(Frames.size())) {
          lDV->SetCaption(lDV->Caption() + ", " + SectionNames[index]);
          frame->SetTag(menuTag);
          frame->Show();
          if (auto* section = dynamic_cast<ISection*>(frame))
            section->OpenSection();
        }
      },
      [&] { UnlockRedraw(); });
}

void TMainForm::SectionClick(Integer index) {
  // The index gives the menu tag: 0 becomes 10 (mtBook) and 3 becomes 40 (mtTradeFee).
  if (Frames[index])
    SwitchFrame(Frames[index], (index + 1) * 10);
}

TNotifyEvent TMainForm::WindowHandler(Integer tag) {
  return [this, tag](TObject*) { MenuWindowClick(tag); };
}

// Windows of the ledger's library; an item whose window is absent does
// nothing.
void TMainForm::MenuWindowClick(Integer tag) {
  const auto window = MainWindowParts.MenuWindows.find(tag);
  if (window == MainWindowParts.MenuWindows.end())
    return;
  window->second(this);
  // The organisation's name may have been edited in this window, so the title is read again.
  if (tag == 64)
    SetCaption(Dm->qS_OFFIC->FieldByName("NAMEP")->AsString());
  GoToMenuItem(tag);
}

void TMainForm::YearClick() {
  if (!MainWindowParts.ShowYearList)
    return;
  // The open section is closed first, so that none stays on screen with the entries of the
  // previous year.
  SwitchFrame(nullptr, 0);
  TPrms prms;
  prms.SetValue("NMR", YearNmr.empty() ? Null() : Variant(YearNmr));
  MainWindowParts.ShowYearList(prms);
  // A Null key means that nothing was chosen, and the former year stays.
  if (!VarIsNull(prms.GetValue("NMR"))) {
    YearNmr = VarToStr(prms.GetValue("NMR"));
    YearGod = VarToStr(prms.GetValue("GOD"));
    YearName = VarToStr(prms.GetValue("NAMEV"));
  }
  TpTRMDataSet* q = QZDm->q;
  q->Close();
  // The year is read again by its key even when the choice did not change, so the captions follow
  // what the table now holds.
  q->SelectSQL()->SetText("select GOD, NAMEV from S_GOD where NMR='" + YearNmr + "'");
  TryFinally(
      [&] {
        q->Open();
        YearGod = q->FieldByName("GOD")->AsString();
        YearName = q->FieldByName("NAMEV")->AsString();
      },
      [&] { q->Close(); });
  // The calculated fields take the year from the ledger module, and would go on using the former
  // one without this copy.
  Dm->YearNmr = YearNmr.empty() ? Null() : Variant(YearNmr);
  Dm->YearGod = YearGod;
  if (TMenuItem* item = MenuItemByTag(mtYear))
    item->SetCaption("Книга : "_a + YearGod);
  lDV->SetCaption(YearLine());
  GoToMenuItem(mtYear);
}

void TMainForm::ProgramClick() {
  // Only a confirmed dialog reloads. The year comes before the menu, whose caption shows it.
  if (ShowFormNearControl(z_Progr_bk, TPlacement::Centre, Panel1, nullptr) == mrOk) {
    SetCaption(Dm->qS_OFFIC->FieldByName("NAMEP")->AsString());
    LoadCurrentYear();
    BuildMenu();
  }
  GoToMenuItem(mtProgram);
}

void TMainForm::AboutClick() {
  ShowDataSetCard<Tz_About_bk>(this, Dm->qS_OFFIC, TPlacement::Centre, Panel1, 0);
  // These are the keys GoToMenuItem would send for tag 91: eight times Right and once Down.
  PressKey(VK_MENU);
  PressKey(VK_RIGHT, 8);
  PressKey(VK_DOWN, 1);
}

// Alt opens the menu bar on its first item; Right and Down walk to the
// item of the tag.
void TMainForm::GoToMenuItem(Integer tag) {
  PressKey(VK_MENU);
  // The tens of the tag give the place in the menu bar and the units the place in the submenu. Tag
  // 84 needs 84 / 10 - 1 = 7 steps right and 4 down. Separators take no step, as the menu skips
  // them when moving by keys.
  PressKey(VK_RIGHT, tag / 10 - 1);
  PressKey(VK_DOWN, tag % 10);
}

void TMainForm::LockRedraw() {
  // Locks can be nested: only the first one switches redrawing off, and only the matching last
  // release switches it on.
  if (++RedrawLockCount == 1)
    SendMessage(Handle(), WM_SETREDRAW, 0, 0);
}

void TMainForm::UnlockRedraw() {
  // A release without a lock is ignored, so the counter cannot fall below zero.
  if (RedrawLockCount == 0 || --RedrawLockCount > 0)
    return;
  SendMessage(Handle(), WM_SETREDRAW, 1, 0);
  // Switching redrawing on does not repaint what changed meanwhile, so the window, its frame and
  // all its children are invalidated here.
  RedrawWindow(Handle(), nullptr, nullptr,
               RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TMainForm::Activate() {
  TForm::Activate();
  // Activation comes again each time the window regains the focus, but the start below runs once.
  // The flag is set before messages are processed, so an activation arriving among them returns
  // here.
  if (Activated)
    return;
  Activated = true;
  Application->ProcessMessages();
  // Before connecting, so that a signal also ends a start that shows why
  // it could not connect.
  CloseOnTerminationSignals([this] { CloseOnSignal(); });
  // The folder is locked before the database is touched; on failure the window is already closing
  // and nothing more is started.
  if (!LockProgramFolder())
    return;
  const bool connected = QZDm->ConnectDatabase();
  if (connected) {
    // This dataset is left open, since later title changes read NAMEP from it directly.
    Dm->qS_OFFIC->Open();
    SetCaption(Dm->qS_OFFIC->FieldByName("NAMEP")->AsString());
    LoadCurrentYear();
    BuildMenu();
    StartVersionCheck();
  } else {
    EnableMenu(false);
  }
  PressKey(VK_MENU);
}

bool TMainForm::LockProgramFolder() {
  // The lock object is a member and so lives as long as the window; a local one would give the
  // folder up on return.
  FProgramLock = std::make_unique<TProgramLock>();
  if (FProgramLock->Acquire(QZDm->ProgramPath("\\" + QZDm->ProgramId + ".lock")))
    return true;
  ShowErrorDialog(
      "Программа уже запущена из папки "_a + QZDm->ProgramDir + ". Перейдите в её окно."_a,
      nullptr);
  // The flag is borrowed here to make FormCloseQuery let the window go without asking.
  ClosingOnSignal = true;
  Close();
  return false;
}

// The backup and archive services need their folder: a root or a missing
// folder is refused or created on request before the service could open.
void TMainForm::ServiceFolderClick(Integer tag) {
  const AnsiString folder = tag == mtBackup ? QZDm->GetBackupDir() : QZDm->GetArchiveDir();
  bool open = false;
  // Three characters are just enough for a drive root such as "C:\", and an empty setting is
  // caught by the same test.
  if (folder.size() <= 3) {
    ShowInfoDialog("", "Неправильно указан каталог"_a, "", Panel1);
  } else if (!DirectoryExists(folder)) {
    if (ConfirmDialog("", "Каталог "_a + folder + " не существует"_a, "Создать"_a,
                      TDefaultButton::Yes, TPlacement::Centre, Panel1)) {
      const bool created = ForceDirectories(folder);
      ShowInfoDialog("", created ? "Каталог создан"_a : "Каталог НЕ создан"_a, "", Panel1);
      // The service opens after a successful creation only; a declined question or a failed
      // creation leads back to the menu item.
      open = created;
    }
  } else {
    open = true;
  }
  if (open) {
    if (tag == mtBackup)
      ShowService<Tz_Backup_fm>();
    else
      ShowService<Tz_Archive_fm>();
  }
  GoToMenuItem(tag);
}

template <typename TServiceForm>
void TMainForm::ShowService() {
  auto* form = new TServiceForm(this);
  form->AfterConstruction();
  // Release lets the form finish its pending messages before it is destroyed, and being in the
  // finally part it also runs when the dialog fails.
  TryFinally([&] { form->ShowModal(); }, [&] { form->Release(); });
}

void TMainForm::ClearClick() {
  ShowService<Tz_Clear_fm>();
  GoToMenuItem(mtClear);
}

// The work date is the last item of the menu bar.
void TMainForm::WorkDateClick() {
  ShowFormNearControl(z_WorkDate_bk, TPlacement::Centre, Panel1, nullptr);
  PressKey(VK_MENU);
  // Nine steps right lead from the first item to the tenth, in line with tag 100: 100 / 10 - 1 =
  // 9.
  PressKey(VK_RIGHT, 9);
}

void TMainForm::StartVersionCheck() {
  FVerCheck = std::make_unique<TVerCheckThread>(VersionServerAddress);
  // The lowest priority is set before the thread starts, so the check does not compete with the
  // window from its first moment.
  FVerCheck->SetPriority(tpLowest);
  FVerCheck->Start();
}

void TMainForm::CloseOnSignal() {
  // The flag must be set before Close below, which asks FormCloseQuery and would otherwise bring
  // up the question.
  ClosingOnSignal = true;
  // The open cards and dialogs are cancelled, as their Esc would, and a
  // report being prepared stops at its next page.
  CancelRunningDialogs();
  QZDm->ktxReport->SetTerminated(true);
  // Modal windows are given a cancel result first, since their message loops have to end before
  // the main window can finish closing.
  for (Integer i = 0; i < Screen->FormCount(); ++i)
    if (TCustomForm* form = Screen->Forms(i); form->FormState().Contains(fsModal))
      form->SetModalResult(mrCancel);
  Close();
}

void TMainForm::FormCloseQuery(TObject*, bool& canClose) {
  if (ClosingOnSignal) {
    canClose = true;
    return;
  }
  canClose =
      ConfirmDialog("", "Завершить работу"_a, "", TDefaultButton::No, TPlacement::Centre, Panel1);
  // After a refusal the focus returns to the menu bar, where the keyboard user came from.
  if (!canClose)
    PressKey(VK_MENU);
}

void TMainForm::lSiteClick(TObject*) {
  ShellExecute(Handle(), "open", MakerSiteAddress, "", "", SW_SHOWNORMAL);
}

void TMainForm::lSiteMouseEnter(TObject*) {
  lSite->SetCursor(crHandPoint);
}

void TMainForm::lSiteMouseLeave(TObject*) {
  lSite->SetCursor(crDefault);
}
