/*
 * Makes the platform's common dialogs, MessageDlg and the input boxes usable from scripts.
 * Constructing the module with a script does all the work: it registers the dialog classes, then
 * declares the option sets and enumerations, the classes, and last the functions whose headers
 * name those types. At run time control enters through the lambdas, which take a script call's
 * arguments by position, turn them into native values and pass the result back as a Variant.
 */
#include "script/DialogsRTTI.h"

#include "platform/runtime/TypInfo.h"
#include "platform/ui/Dialogs.h"
#include "script/HostModules.h"
#include "script/HostProperties.h"
#include "script/Script.h"

namespace mv_idialogsrtti {

namespace {

using namespace mv_adapters;

// The texts carry names without numbers, so their order is the only link to the native members. In
// TMsgDlgType, for instance, mtConfirmation comes fourth and stands for ordinal 3; a name inserted
// before it would shift it and those after it.
void DeclareSetsAndEnums(TmvScript* script) {
  script->DeclareSet(
      "TOpenOptions",
      "ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, "
      "ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, "
      "ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, "
      "ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, "
      "ofEnableSizing");
  script->DeclareSet("TColorDialogOptions",
                     "cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor");
  script->DeclareSet(
      "TFontDialogOptions",
      "fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, "
      "fdNoOEMFonts, fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, "
      "fdWysiwyg, fdLimitSize, fdScalableOnly, fdApplyButton");
  script->DeclareSet("TPrintDialogOptions",
                     "poPrintToFile, poPageNums, poSelection, poWarning, poHelp, "
                     "poDisablePrintToFile");
  script->DeclareSet("TMsgDlgButtons",
                     "mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, "
                     "mbYesToAll, mbHelp");
  script->DeclareEnum("TFileEditStyle", "fsEdit, fsComboBox");
  script->DeclareEnum("TFontDialogDevice", "fdScreen, fdPrinter, fdBoth");
  script->DeclareEnum("TPrintRange", "prAllPages, prSelection, prPageNums");
  script->DeclareEnum("TMsgDlgType", "mtWarning, mtError, mtInformation, mtConfirmation, mtCustom");
}

void DeclareDialogClasses(TmvScript* script) {
  // Declared before the six dialogs because they name it as their parent. Execute is declared
  // once, here, and runs on whichever dialog self is.
  TmvClassVariable* common = script->DeclareClass(TCommonDialog::StaticClass(), "TComponent");
  Method(common, "function Execute: Boolean", [](TObject* self, TmvMethodHelper*) {
    return Variant(As<TCommonDialog>(self)->Execute());
  });
  for (TClass cls : {TOpenDialog::StaticClass(), TSaveDialog::StaticClass(),
                     TColorDialog::StaticClass(), TFontDialog::StaticClass(),
                     TPrintDialog::StaticClass(), TPrinterSetupDialog::StaticClass()})
    script->DeclareClass(cls, "TCommonDialog");
}

// Guards the cast from a script's Integer to the native enumeration: values from mtWarning to
// mtCustom pass, and one outside them raises ERangeError before a dialog is shown.
TMsgDlgType DialogType(Integer value) {
  if (value < static_cast<Integer>(mtWarning) || value > static_cast<Integer>(mtCustom))
    throw ERangeError("Range check error");
  return static_cast<TMsgDlgType>(value);
}

void DeclareFunctions(TmvScript* script) {
  script->DeclareFunction(
      "function MessageDlg(Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: "
      "Longint): Integer",
      [](TObject*, TClass, const AnsiString&, TmvMethodHelper* c) -> Variant {
        // The button set arrives as one Integer, from which SetOf builds the native set.
        return MessageDlg(StrArg(c, 0), DialogType(IntArg(c, 1)),
                          SetOf<TMsgDlgButtons>(IntArg(c, 2)), IntArg(c, 3));
      },
      "ctOther");
  script->DeclareFunction(
      "function InputBox(ACaption, APrompt, ADefault: string): string",
      [](TObject*, TClass, const AnsiString&, TmvMethodHelper* c) -> Variant {
        return InputBox(StrArg(c, 0), StrArg(c, 1), StrArg(c, 2));
      },
      "ctOther");
  script->DeclareFunction(
      "function InputQuery(ACaption, APrompt: string; var Value: string): Boolean",
      [](TObject*, TClass, const AnsiString&, TmvMethodHelper* c) -> Variant {
        // InputQuery edits this local copy, not the script's variable.
        AnsiString value = StrArg(c, 2);
        const bool accepted = InputQuery(StrArg(c, 0), StrArg(c, 1), value);
        // After a cancel the script's variable keeps its old text, even if the user had typed
        // something.
        if (accepted)
          c->SetArgValue(2, value);
        return accepted;
      },
      "ctOther");
}

}  // namespace

TFunctions::TFunctions(TmvScript* script) : TmvRTTIModule(script) {
  RegisterCreatable<TCommonDialog, TOpenDialog, TSaveDialog, TColorDialog, TFontDialog,
                    TPrintDialog, TPrinterSetupDialog>();
  mvPublishHostProperties();
  DeclareSetsAndEnums(script);
  DeclareDialogClasses(script);
  DeclareFunctions(script);
}

}  // namespace mv_idialogsrtti
