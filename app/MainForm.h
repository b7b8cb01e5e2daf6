// The program's one main window: the menu that leads to the sections of the
// ledger, its reports, reference books and services; the year line; the
// connection made on the first activation; and the state the whole user
// interface shares (the current accounting year and the work date).
#pragma once

#include <memory>

#include "platform/runtime/Variants.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

// The menu tags of the items the window reaches by Tag.
enum TMainMenuTag : Integer {
  mtBook = 10,
  mtAssets = 20,
  mtInsurance = 30,
  mtTradeFee = 40,
  mtReports = 50,
  mtReferenceBooks = 60,
  mtYear = 70,
  mtService = 80,
  mtBackup = 81,
  mtArchive = 82,
  mtClear = 83,
  mtProgram = 84,
  mtHelp = 90,
  mtWorkDate = 100,
};

class TVerCheckThread;

class TMainForm : public TForm {
  RUNTIME_CLASS(TMainForm, TForm)
 public:
  explicit TMainForm(TComponent* owner);
  ~TMainForm() override;

  TLabel* lDV;
  TPanel* Panel1;
  TPanel* pCurrDate;
  TLabel* lSite;

  bool Activated = false;
  TDateTime WorkDate = 0;
  Integer RedrawLockCount = 0;
  // The current accounting year: its key, its four digits and the book's
  // name (S_GOD.NMR, GOD, NAMEV).
  AnsiString YearNmr;
  AnsiString YearGod;
  AnsiString YearName;

  void BuildMenu();
  void SetCaption(const AnsiString& name);
  void LoadCurrentYear();
  void EnableMenu(bool value);
  void SetWorkDate(TDateTime date);
  // Shows one section frame or, with none, closes the shown one; the year
  // line follows.
  void SwitchFrame(TCustomFrame* frame, Integer menuTag);
  void GoToMenuItem(Integer tag);
  void LockRedraw();
  void UnlockRedraw();

  // The item of the menu carrying tag, looked for at both levels.
  TMenuItem* MenuItemByTag(Integer tag) const;
  // " " + year + " : " + book name.
  AnsiString YearLine() const;

  void lSiteClick(TObject* sender);
  void lSiteMouseEnter(TObject* sender);
  void lSiteMouseLeave(TObject* sender);

 protected:
  void Activate() override;

 private:
  TMainMenu* FMainMenu;
  TActionList* FActionList;
  TAction* FCloseAction;

  void CreateControls();
  void PlaceWindow();
  // The weekly version check, started by the first activation; stopped
  // before the data modules go.
  std::unique_ptr<TVerCheckThread> FVerCheck;

  TMenuItem* AddItem(TMenuItem* parent, Integer tag, const AnsiString& caption,
                     TNotifyEvent onClick = nullptr);
  void AddLine(TMenuItem* parent);
  void ServiceFolderClick(Integer tag);
  template <typename TServiceForm>
  void ShowService();
  void ClearClick();
  void WorkDateClick();
  void StartVersionCheck();
  void FormCloseQuery(TObject* sender, bool& canClose);
};

extern TMainForm* MainForm;

// The address the site label shows and opens.
extern const char* const MakerSiteAddress;
