// Message boxes and common dialogs on Qt's dialogs, with Russian button
// captions: MessageDlg, ShowMessage, InputQuery/InputBox, the open and save
// dialogs (filters, default extension, overwrite prompt), the folder
// browser, the colour and font dialogs, and the print dialog's settings.
//
// Every dialog runs modally in Qt's event loop. Tests answer dialogs ahead
// with AnswerNextDialog: each dialog takes the oldest answer, shows, and is
// answered as soon as the event loop runs; LastShownDialog tells what it
// showed.
#pragma once

#include <QImage>

#include <memory>
#include <vector>

#include "platform/runtime/Strings.h"
#include "platform/ui/Forms.h"

class TPrinter;

class QWidget;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
using enum TMsgDlgType;
enum class TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};
using enum TMsgDlgBtn;
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// The box with the message, the type's icon and caption and the buttons;
// answers the modal result of the button pressed (Esc and the close box:
// Cancel, else No, else OK). The default button is OK, else Yes, else the
// first one.
Integer MessageDlg(const AnsiString& msg, TMsgDlgType type, const TMsgDlgButtons& buttons,
                   Integer helpCtx);
// As MessageDlg, with the box's top left at the screen point (-1: centred).
Integer MessageDlgPos(const AnsiString& msg, TMsgDlgType type, const TMsgDlgButtons& buttons,
                      Integer helpCtx, Integer x, Integer y);
// As MessageDlg, under a caption of the caller's choosing.
Integer MessageDlgCaption(const AnsiString& msg, const AnsiString& caption, TMsgDlgType type,
                          const TMsgDlgButtons& buttons);
// The message with an "ОК" button under the application's title.
void ShowMessage(const AnsiString& msg);
// Asks for one line of text; value is changed only when the user presses
// "ОК".
bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value);
AnsiString InputBox(const AnsiString& caption, const AnsiString& prompt,
                    const AnsiString& defaultValue);
// Makes the message box the application's way of showing an unhandled
// exception (Application->ShowExceptionProc). The program calls it once at
// start.
void InstallExceptionDialog();

// --- common dialogs ---------------------------------------------------------------

enum class TOpenOption {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate,
  ofNoNetworkButton,
  ofNoLongNames,
  ofOldStyleDialog,
  ofNoDereferenceLinks,
  ofEnableIncludeNotify,
  ofEnableSizing,
  ofDontAddToRecent,
  ofForceShowHidden
};
using enum TOpenOption;
using TOpenOptions = TSet<TOpenOption>;

class TCommonDialog : public TComponent {
  RUNTIME_CLASS(TCommonDialog, TComponent)
 public:
  using TComponent::TComponent;
  // Shows the dialog; true when the user accepted it.
  virtual bool Execute() = 0;
  Integer HelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer value) { FHelpContext = value; }
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

 private:
  Integer FHelpContext = 0;
};

class TOpenDialog : public TCommonDialog {
  RUNTIME_CLASS(TOpenDialog, TCommonDialog)
 public:
  explicit TOpenDialog(TComponent* owner);
  ~TOpenDialog() override;
  bool Execute() override;

  const AnsiString& FileName() const { return FFileName; }
  void SetFileName(const AnsiString& value) { FFileName = value; }
  // The chosen files (several with ofAllowMultiSelect).
  TStrings* Files() const { return FFiles.get(); }
  // "Description|*.ext;*.ext2|Description|*.*"
  const AnsiString& Filter() const { return FFilter; }
  void SetFilter(const AnsiString& value) { FFilter = value; }
  // 1-based; the filter the user chose afterwards.
  Integer FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(Integer value) { FFilterIndex = value; }
  // Added (without the dot) to a file name given without an extension.
  const AnsiString& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const AnsiString& value) { FDefaultExt = value; }
  const AnsiString& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const AnsiString& value) { FInitialDir = value; }
  const AnsiString& Title() const { return FTitle; }
  void SetTitle(const AnsiString& value) { FTitle = value; }
  const TOpenOptions& Options() const { return FOptions; }
  void SetOptions(const TOpenOptions& value) { FOptions = value; }

 protected:
  virtual bool IsSaveDialog() const { return false; }

 private:
  AnsiString FFileName;
  std::unique_ptr<TStringList> FFiles;
  AnsiString FFilter;
  Integer FFilterIndex = 1;
  AnsiString FDefaultExt;
  AnsiString FInitialDir;
  AnsiString FTitle;
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
};

class TSaveDialog : public TOpenDialog {
  RUNTIME_CLASS(TSaveDialog, TOpenDialog)
 public:
  using TOpenDialog::TOpenDialog;

 protected:
  bool IsSaveDialog() const override { return true; }
};

// The folder browser: directory is the folder shown first and, when the
// user accepts, the folder chosen.
bool SelectDirectory(const AnsiString& caption, const AnsiString& root, AnsiString& directory);

class TColorDialog : public TCommonDialog {
  RUNTIME_CLASS(TColorDialog, TCommonDialog)
 public:
  explicit TColorDialog(TComponent* owner);
  ~TColorDialog() override;
  bool Execute() override;
  TColor Color() const { return FColor; }
  void SetColor(TColor value) { FColor = value; }
  // "ColorA=RRGGBB" ... "ColorP=RRGGBB": the sixteen custom colours.
  TStrings* CustomColors() const { return FCustomColors.get(); }

 private:
  TColor FColor = clBlack;
  std::unique_ptr<TStringList> FCustomColors;
};

enum class TFontDialogOption {
  fdAnsiOnly,
  fdTrueTypeOnly,
  fdEffects,
  fdFixedPitchOnly,
  fdForceFontExist,
  fdNoFaceSel,
  fdNoOEMFonts,
  fdNoSimulations,
  fdNoSizeSel,
  fdNoStyleSel,
  fdNoVectorFonts,
  fdShowHelp,
  fdWysiwyg,
  fdLimitSize,
  fdScalableOnly,
  fdApplyButton
};
using enum TFontDialogOption;
using TFontDialogOptions = TSet<TFontDialogOption>;

class TFontDialog : public TCommonDialog {
  RUNTIME_CLASS(TFontDialog, TCommonDialog)
 public:
  explicit TFontDialog(TComponent* owner);
  ~TFontDialog() override;
  bool Execute() override;
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* value) { FFont->Assign(value); }
  const TFontDialogOptions& Options() const { return FOptions; }
  void SetOptions(const TFontDialogOptions& value) { FOptions = value; }

 private:
  std::unique_ptr<TFont> FFont;
  TFontDialogOptions FOptions{fdEffects};
};

enum class TPrintRange { prAllPages, prSelection, prPageNums };
using enum TPrintRange;
enum class TPrintDialogOption {
  poPrintToFile,
  poPageNums,
  poSelection,
  poWarning,
  poHelp,
  poDisablePrintToFile
};
using enum TPrintDialogOption;
using TPrintDialogOptions = TSet<TPrintDialogOption>;

// The print dialog over the program's printer (Printer()): the printer, its
// paper and orientation, copies and the page range. Accepted, the printer
// keeps what the user chose.
class TPrintDialog : public TCommonDialog {
  RUNTIME_CLASS(TPrintDialog, TCommonDialog)
 public:
  using TCommonDialog::TCommonDialog;
  bool Execute() override;
  Integer Copies() const { return FCopies; }
  void SetCopies(Integer value) { FCopies = value; }
  bool Collate() const { return FCollate; }
  void SetCollate(bool value) { FCollate = value; }
  Integer FromPage() const { return FFromPage; }
  void SetFromPage(Integer value) { FFromPage = value; }
  Integer ToPage() const { return FToPage; }
  void SetToPage(Integer value) { FToPage = value; }
  Integer MinPage() const { return FMinPage; }
  void SetMinPage(Integer value) { FMinPage = value; }
  Integer MaxPage() const { return FMaxPage; }
  void SetMaxPage(Integer value) { FMaxPage = value; }
  TPrintRange PrintRange() const { return FPrintRange; }
  void SetPrintRange(TPrintRange value) { FPrintRange = value; }
  bool PrintToFile() const { return FPrintToFile; }
  void SetPrintToFile(bool value) { FPrintToFile = value; }
  const TPrintDialogOptions& Options() const { return FOptions; }
  void SetOptions(const TPrintDialogOptions& value) { FOptions = value; }

 private:
  Integer FCopies = 1;
  bool FCollate = false;
  Integer FFromPage = 0;
  Integer FToPage = 0;
  Integer FMinPage = 0;
  Integer FMaxPage = 0;
  TPrintRange FPrintRange = prAllPages;
  bool FPrintToFile = false;
  TPrintDialogOptions FOptions;
};

// The printer-setup dialog: paper, orientation and margins of the program's
// printer, kept by the printer when accepted.
class TPrinterSetupDialog : public TCommonDialog {
  RUNTIME_CLASS(TPrinterSetupDialog, TCommonDialog)
 public:
  using TCommonDialog::TCommonDialog;
  bool Execute() override;
  // The printer set up; the program's printer when none is given.
  TPrinter* Device = nullptr;
};

// --- answering dialogs in tests ------------------------------------------------------

struct TDialogAnswer {
  // The button: mrOk accepts a common dialog, mrCancel rejects it.
  TModalResult Result = mrOk;
  // The line typed into an input box; the file or folder chosen.
  AnsiString Text{};
  // The colour chosen in the colour dialog.
  TColor Color = clBlack;
  // The font chosen in the font dialog (empty name: keep the shown one).
  AnsiString FontName{};
  Integer FontSize = 0;
};

struct TShownDialog {
  AnsiString Caption;
  AnsiString Text;
  // The captions of the buttons, left to right as added.
  std::vector<AnsiString> Buttons;
  // The dialog as it looked when it was answered.
  QImage Picture;
};

// Ends every dialog of these that is up, as its Cancel would: the program
// closing on a termination signal does not wait for the user to answer.
void CancelRunningDialogs();

void AnswerNextDialog(const TDialogAnswer& answer);
// Forgets the answers not taken yet.
void ClearDialogAnswers();
Integer PendingDialogAnswers();
const TShownDialog& LastShownDialog();
