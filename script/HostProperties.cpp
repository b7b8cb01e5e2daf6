/*
 * Registers runtime type information for the host's graphics objects, controls, forms and dialogs,
 * so that their properties and events can be reached by name. The enumerations and sets are
 * registered at namespace level, and the property tables are filled by one function per area, all
 * run from a single entry point. A table entry joins a name to accessor members, and may add a
 * type name and a default value. No host object is created or changed here; accessors are only
 * recorded for later use.
 */
#include "script/HostProperties.h"

#include "platform/runtime/TypInfo.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/StdCtrls.h"
#include "script/Events.h"

// Each set type stands after the enumeration it is built from. The value names are used
// unqualified, so they must stay distinct across enumerations even where a prefix is shared: "bs"
// serves both TBrushStyle and TFormBorderStyle, and "po" serves both TPosition and
// TPrintDialogOption. A new value has to be checked against both owners of its prefix.
RUNTIME_ENUM_TYPE(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
RUNTIME_SET_TYPE(TFontStyles, TFontStyle)
RUNTIME_ENUM_TYPE(TFontPitch, fpDefault, fpVariable, fpFixed)
RUNTIME_ENUM_TYPE(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear,
                  psInsideFrame)
RUNTIME_ENUM_TYPE(TPenMode, pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot,
                  pmMaskPenNot, pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask,
                  pmXor, pmNotXor)
RUNTIME_ENUM_TYPE(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal,
                  bsCross, bsDiagCross)
RUNTIME_ENUM_TYPE(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom)
RUNTIME_ENUM_TYPE(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow,
                  bsSizeToolWin)
RUNTIME_ENUM_TYPE(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly,
                  poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter)
RUNTIME_ENUM_TYPE(TOpenOption, ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir,
                  ofShowHelp, ofNoValidate, ofAllowMultiSelect, ofExtensionDifferent,
                  ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware,
                  ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames,
                  ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing,
                  ofDontAddToRecent, ofForceShowHidden)
RUNTIME_SET_TYPE(TOpenOptions, TOpenOption)
RUNTIME_ENUM_TYPE(TFontDialogOption, fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly,
                  fdForceFontExist, fdNoFaceSel, fdNoOEMFonts, fdNoSimulations, fdNoSizeSel,
                  fdNoStyleSel, fdNoVectorFonts, fdShowHelp, fdWysiwyg, fdLimitSize, fdScalableOnly,
                  fdApplyButton)
RUNTIME_SET_TYPE(TFontDialogOptions, TFontDialogOption)
RUNTIME_ENUM_TYPE(TPrintRange, prAllPages, prSelection, prPageNums)
RUNTIME_ENUM_TYPE(TPrintDialogOption, poPrintToFile, poPageNums, poSelection, poWarning, poHelp,
                  poDisablePrintToFile)
RUNTIME_SET_TYPE(TPrintDialogOptions, TPrintDialogOption)
RUNTIME_ENUM_TYPE(TAnchorKind, akLeft, akTop, akRight, akBottom)
RUNTIME_SET_TYPE(TAnchors, TAnchorKind)
RUNTIME_ENUM_TYPE(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed,
                  csOwnerDrawVariable)
RUNTIME_ENUM_TYPE(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)
RUNTIME_ENUM_TYPE(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase)
RUNTIME_ENUM_TYPE(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
RUNTIME_ENUM_TYPE(TTextLayout, tlTop, tlCenter, tlBottom)
RUNTIME_ENUM_TYPE(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual,
                  lbVirtualOwnerDraw)
RUNTIME_ENUM_TYPE(TWindowState, wsNormal, wsMinimized, wsMaximized)
RUNTIME_ENUM_TYPE(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)
RUNTIME_ENUM_TYPE(TBorderIcon, biSystemMenu, biMinimize, biMaximize, biHelp)
RUNTIME_SET_TYPE(TBorderIcons, TBorderIcon)

namespace {

// TypeName states the type name outright, so Color is published as TColor and Name as TFontName;
// entries without it leave the type to the accessors. Default accompanies the declaration only: it
// calls no setter, so it has to agree with the value a new object really starts with.
void PublishGraphics() {
  RegisterProperties<TFont>(Property("Color", &TFont::Color, &TFont::SetColor).TypeName("TColor"),
                            Property("Height", &TFont::Height, &TFont::SetHeight),
                            Property("Name", &TFont::Name, &TFont::SetName).TypeName("TFontName"),
                            Property("Pitch", &TFont::Pitch, &TFont::SetPitch).Default(fpDefault),
                            Property("Size", &TFont::Size, &TFont::SetSize),
                            Property("Style", &TFont::Style, &TFont::SetStyle));
  RegisterProperties<TPen>(Property("Color", &TPen::Color, &TPen::SetColor).TypeName("TColor"),
                           Property("Mode", &TPen::Mode, &TPen::SetMode).Default(pmCopy),
                           Property("Style", &TPen::Style, &TPen::SetStyle).Default(psSolid),
                           Property("Width", &TPen::Width, &TPen::SetWidth).Default(1));
  // TPen and TBrush both have a Style, but of different enumerations: a pen's default is psSolid,
  // a brush's bsSolid. The entries share a name and nothing else.
  RegisterProperties<TBrush>(
      Property("Color", &TBrush::Color, &TBrush::SetColor).TypeName("TColor"),
      Property("Style", &TBrush::Style, &TBrush::SetStyle).Default(bsSolid));
  // These three return objects rather than plain values. What can be set on a canvas's font, such
  // as its Color or Size, therefore comes from the entries registered above for TFont, and
  // likewise for the pen and the brush.
  RegisterProperties<TCanvas>(Property("Brush", &TCanvas::Brush, &TCanvas::SetBrush),
                              Property("Font", &TCanvas::Font, &TCanvas::SetFont),
                              Property("Pen", &TCanvas::Pen, &TCanvas::SetPen));
}

// Publishes what controls have in common, first for TControl and then for the narrower
// TWinControl. An event names the same member twice, once for reading and once for writing, where
// an ordinary property passes a getter and a separate Set method. An event added later has to
// follow the same form. Position and size carry no default, while Align, Anchors, Cursor, Enabled
// and Visible do.
void PublishControls() {
  RegisterProperties<TControl>(
      Property("Left", &TControl::Left, &TControl::SetLeft),
      Property("Top", &TControl::Top, &TControl::SetTop),
      Property("Width", &TControl::Width, &TControl::SetWidth),
      Property("Height", &TControl::Height, &TControl::SetHeight),
      Property("Align", &TControl::Align, &TControl::SetAlign).Default(alNone),
      Property("Anchors", &TControl::Anchors, &TControl::SetAnchors)
          .Default(TAnchors{akLeft, akTop}),
      Property("Color", &TControl::Color, &TControl::SetColor).TypeName("TColor"),
      Property("Cursor", &TControl::Cursor, &TControl::SetCursor)
          .TypeName("TCursor")
          .Default(crDefault),
      Property("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true),
      Property("Font", &TControl::Font, &TControl::SetFont),
      Property("Hint", &TControl::Hint, &TControl::SetHint),
      Property("ShowHint", &TControl::ShowHint, &TControl::SetShowHint),
      Property("Visible", &TControl::Visible, &TControl::SetVisible).Default(true),
      Property("OnCanResize", &TControl::OnCanResize, &TControl::OnCanResize),
      Property("OnClick", &TControl::OnClick, &TControl::OnClick),
      Property("OnDblClick", &TControl::OnDblClick, &TControl::OnDblClick),
      Property("OnMouseDown", &TControl::OnMouseDown, &TControl::OnMouseDown),
      Property("OnMouseMove", &TControl::OnMouseMove, &TControl::OnMouseMove),
      Property("OnMouseUp", &TControl::OnMouseUp, &TControl::OnMouseUp),
      Property("OnResize", &TControl::OnResize, &TControl::OnResize));
  // These members belong to TWinControl, so a class that descends from TControl alone does not
  // have them. Moving an entry such as TabOrder up to the TControl list would not work, because
  // its accessors are not members of that class.
  RegisterProperties<TWinControl>(
      Property("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder),
      Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop),
      Property("OnEnter", &TWinControl::OnEnter, &TWinControl::OnEnter),
      Property("OnExit", &TWinControl::OnExit, &TWinControl::OnExit),
      Property("OnKeyDown", &TWinControl::OnKeyDown, &TWinControl::OnKeyDown),
      Property("OnKeyPress", &TWinControl::OnKeyPress, &TWinControl::OnKeyPress),
      Property("OnKeyUp", &TWinControl::OnKeyUp, &TWinControl::OnKeyUp));
}

// The Caption accessors live in TControl, yet the property is published class by class.
// Registering it once for TControl would also offer Caption on edits and combo boxes, which
// publish their content as Text instead. A further control with a caption needs its own call in
// PublishStandardControls.
template <class T>
void PublishCaption() {
  RegisterProperties<T>(
      Property("Caption", &TControl::Caption, &TControl::SetCaption).TypeName("TCaption"));
}

// Publishes the captions first and then what is particular to each kind of control. TButton and
// TCheckBox are registered twice here, and TCustomForm once here and again in PublishForms, so
// this code relies on a later registration adding to an earlier one for the same class.
void PublishStandardControls() {
  PublishCaption<TButton>();
  PublishCaption<TCheckBox>();
  PublishCaption<TRadioButton>();
  PublishCaption<TLabel>();
  PublishCaption<TGroupBox>();
  PublishCaption<TCustomForm>();
  RegisterProperties<TButton>(
      Property("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false),
      Property("Default", &TButton::Default, &TButton::SetDefault).Default(false),
      Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(0));
  // Checked is registered for TButtonControl, where its accessors are, instead of being repeated
  // for each class derived from it.
  RegisterProperties<TButtonControl>(
      Property("Checked", &TButtonControl::Checked, &TButtonControl::SetChecked).Default(false));
  // State can hold cbGrayed, a third value that the boolean Checked has no way to express. That is
  // why the check box publishes State and AllowGrayed besides Checked.
  RegisterProperties<TCheckBox>(
      Property("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed).Default(false),
      Property("State", &TCheckBox::State, &TCheckBox::SetState).Default(cbUnchecked));
  RegisterProperties<TCustomLabel>(
      Property("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment)
          .Default(taLeftJustify),
      Property("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout).Default(tlTop));
  // Text uses accessors of TControl and is typed as TCaption, like the Caption of other controls.
  // It is registered for edits here and separately for combo boxes below, each with its own
  // OnChange member.
  RegisterProperties<TCustomEdit>(
      Property("Text", &TControl::Text, &TControl::SetText).TypeName("TCaption"),
      Property("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase).Default(ecNormal),
      Property("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0),
      Property("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false),
      Property("OnChange", &TCustomEdit::OnChange, &TCustomEdit::OnChange));
  RegisterProperties<TCustomMemo>(
      Property("Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines),
      Property("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars)
          .Default(ssNone));
  // Style here takes TComboBoxStyle values and defaults to csDropDown, while the list box below
  // takes TListBoxStyle values and defaults to lbStandard. Both classes publish Items through
  // accessors of their own.
  RegisterProperties<TCustomComboBox>(
      Property("Text", &TControl::Text, &TControl::SetText).TypeName("TCaption"),
      Property("Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems),
      Property("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle).Default(csDropDown),
      Property("OnChange", &TCustomComboBox::OnChange, &TCustomComboBox::OnChange),
      Property("OnCloseUp", &TCustomComboBox::OnCloseUp, &TCustomComboBox::OnCloseUp),
      Property("OnDropDown", &TCustomComboBox::OnDropDown, &TCustomComboBox::OnDropDown));
  RegisterProperties<TCustomListBox>(
      Property("Items", &TCustomListBox::Items, &TCustomListBox::SetItems),
      Property("MultiSelect", &TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect)
          .Default(false),
      Property("Style", &TCustomListBox::Style, &TCustomListBox::SetStyle).Default(lbStandard));
}

// Publishes the window properties and events for TCustomForm, so forms derived from it share them.
// Caption is not in this list because PublishStandardControls registers it. ClientHeight and
// ClientWidth use accessors of TControl but are published for forms only; other controls offer
// just Width and Height. The default of BorderIcons is a set of three icons that leaves out
// biHelp, so a form showing the help icon differs from the default.
void PublishForms() {
  RegisterProperties<TCustomForm>(
      Property("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl),
      Property("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
          .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize}),
      Property("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle)
          .Default(bsSizeable),
      Property("ClientHeight", &TControl::ClientHeight, &TControl::SetClientHeight),
      Property("ClientWidth", &TControl::ClientWidth, &TControl::SetClientWidth),
      Property("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).Default(fsNormal),
      Property("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview).Default(false),
      Property("Position", &TCustomForm::Position, &TCustomForm::SetPosition)
          .Default(poDefaultPosOnly),
      Property("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState)
          .Default(wsNormal),
      Property("OnActivate", &TCustomForm::OnActivate, &TCustomForm::OnActivate),
      Property("OnClose", &TCustomForm::OnClose, &TCustomForm::OnClose),
      Property("OnCloseQuery", &TCustomForm::OnCloseQuery, &TCustomForm::OnCloseQuery),
      Property("OnCreate", &TCustomForm::OnCreate, &TCustomForm::OnCreate),
      Property("OnDeactivate", &TCustomForm::OnDeactivate, &TCustomForm::OnDeactivate),
      Property("OnDestroy", &TCustomForm::OnDestroy, &TCustomForm::OnDestroy),
      Property("OnHide", &TCustomForm::OnHide, &TCustomForm::OnHide),
      Property("OnPaint", &TCustomForm::OnPaint, &TCustomForm::OnPaint),
      Property("OnShow", &TCustomForm::OnShow, &TCustomForm::OnShow));
  // The application object gets one property only; its Title is unrelated to the Title that
  // TOpenDialog registers with accessors of its own.
  RegisterProperties<TApplication>(
      Property("Title", &TApplication::Title, &TApplication::SetTitle));
}

// Publishes the common dialogs, with HelpContext on their shared base class. Options occurs on the
// open, font and print dialogs, but each registers its own accessors, and the option sets declared
// at the top differ: an option such as ofFileMustExist has no meaning for a font dialog.
void PublishDialogs() {
  RegisterProperties<TCommonDialog>(
      Property("HelpContext", &TCommonDialog::HelpContext, &TCommonDialog::SetHelpContext)
          .Default(0));
  // Files is given a getter and no setter, so the list of chosen names can be read but not
  // replaced through this entry. FilterIndex defaults to 1 because filters are counted from 1, not
  // from 0.
  RegisterProperties<TOpenDialog>(
      Property("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt),
      Property("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName).TypeName("TFileName"),
      Property("Files", &TOpenDialog::Files),
      Property("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter),
      Property("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex).Default(1),
      Property("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir),
      Property("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions),
      Property("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle));
  RegisterProperties<TColorDialog>(
      Property("Color", &TColorDialog::Color, &TColorDialog::SetColor).TypeName("TColor"));
  RegisterProperties<TFontDialog>(
      Property("Font", &TFontDialog::Font, &TFontDialog::SetFont),
      Property("Options", &TFontDialog::Options, &TFontDialog::SetOptions));
  // The page numbers default to 0 and PrintRange to prAllPages, so an untouched dialog stands for
  // the whole document. Copies and Options are published without a default.
  RegisterProperties<TPrintDialog>(
      Property("Copies", &TPrintDialog::Copies, &TPrintDialog::SetCopies),
      Property("FromPage", &TPrintDialog::FromPage, &TPrintDialog::SetFromPage).Default(0),
      Property("MaxPage", &TPrintDialog::MaxPage, &TPrintDialog::SetMaxPage).Default(0),
      Property("MinPage", &TPrintDialog::MinPage, &TPrintDialog::SetMinPage).Default(0),
      Property("Options", &TPrintDialog::Options, &TPrintDialog::SetOptions),
      Property("PrintRange", &TPrintDialog::PrintRange, &TPrintDialog::SetPrintRange)
          .Default(prAllPages),
      Property("ToPage", &TPrintDialog::ToPage, &TPrintDialog::SetToPage).Default(0));
}

}  // namespace

void mvPublishHostProperties() {
  // The initialiser of a local static runs once even when several threads arrive together; the
  // others wait until it is done. Should one of the steps throw, the static stays uninitialised
  // and the next call runs all five again from the start.
  static const bool published = [] {
    PublishGraphics();
    PublishControls();
    PublishStandardControls();
    PublishForms();
    PublishDialogs();
    return true;
  }();
  (void)published;
}
