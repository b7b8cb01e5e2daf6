// The program's one main window: the menu that leads to the sections of the
// ledger, its reports, reference books and services; the year line; the
// connection made on the first activation; and the state the whole user
// interface shares (the current accounting year and the work date).
#pragma once

#include <array>
#include <functional>
#include <map>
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

class TProgramLock;
class TVerCheckThread;
class TPrms;
class TMainForm;

// A section of the ledger that the main window shows in a frame: opened
// after the frame is shown, closed before it is hidden.
class ISection {
 public:
  virtual ~ISection() = default;
  virtual void OpenSection() = 0;
  virtual void CloseSection() = 0;
};

// The windows of the ledger's own library, handed to the main window
// before it is created (the shell cannot reach them itself).
struct TMainWindowParts {
  // The four section frames in the order book, assets, insurance, trade
  // fee; each makes a frame (also an ISection) owned by the window.
  std::array<std::function<TCustomFrame*(TMainForm* owner)>, 4> Sections;
  // Menu items that open a window, by tag (reports, reference books,
  // organisation, page numbering).
  std::map<Integer, std::function<void(TMainForm* window)>> MenuWindows;
  // The year list: shown with "NMR" of prms as the year to stand on; on
  // return prms holds "NMR", "GOD" and "NAMEV" of the choice ("NMR" Null
  // when none was made).
  std::function<void(TPrms& prms)> ShowYearList;
};

extern TMainWindowParts MainWindowParts;

class TMainForm : public TForm {
  RUNTIME_CLASS(TMainForm, TForm)
 public:
  explicit TMainForm(TComponent* owner);
  ~TMainForm() override;

  TLabel* lDV;
  TPanel* Panel1;
  TPanel* pCurrDate;
  TLabel* lSite;
  // The section frames, made from MainWindowParts (nullptr when absent):
  // book, assets, insurance, trade fee.
  std::array<TCustomFrame*, 4> Frames{};

  bool Activated = false;
  // A termination signal, or a second start on the same program folder,
  // closes the window without the question.
  bool ClosingOnSignal = false;
  TDateTime WorkDate = 0;
  Integer RedrawLockCount = 0;
  // The current accounting year: its key, its four digits and the book's
  // name (S_GOD.NMR, GOD, NAMEV).
  AnsiString YearNmr;
  AnsiString YearGod;
  AnsiString YearName;

  void BuildMenu();
  // What a termination signal does: the window closes as the user closes
  // it, without the question, after the open cards are cancelled.
  void CloseOnSignal();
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
  // Held from the first activation on: no second program on this folder.
  std::unique_ptr<TProgramLock> FProgramLock;
  // Takes the program folder's lock; when another program holds it, says
  // so and closes the window.
  bool LockProgramFolder();

  TMenuItem* AddItem(TMenuItem* parent, Integer tag, const AnsiString& caption,
                     TNotifyEvent onClick = nullptr);
  void AddLine(TMenuItem* parent);
  void ServiceFolderClick(Integer tag);
  template <typename TServiceForm>
  void ShowService();
  void ClearClick();
  void SectionClick(Integer index);
  void MenuWindowClick(Integer tag);
  void YearClick();
  void ProgramClick();
  void AboutClick();
  // The section's menu item (or item of the MenuWindows) as onClick.
  TNotifyEvent WindowHandler(Integer tag);
  void WorkDateClick();
  void StartVersionCheck();
  void FormCloseQuery(TObject* sender, bool& canClose);
};

extern TMainForm* MainForm;

// The address the site label shows and opens.
extern const char* const MakerSiteAddress;
