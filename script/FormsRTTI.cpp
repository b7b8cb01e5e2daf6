/*
 * Makes controls, forms and the application object usable from scripts by declaring constants,
 * types, classes, members and events on a TmvScript while TFunctions is being constructed. From
 * then on the lambdas registered here do the work: they receive the target as a plain TObject,
 * cast it to the class they serve, read script arguments by position and hand results back as
 * Variants, an empty one for a procedure. Parent classes are given by name, and those that this
 * module declares itself come before their descendants, which sets the order in which the
 * constructor calls the Declare functions.
 */
#include "script/FormsRTTI.h"

#include "platform/runtime/TypInfo.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/StdCtrls.h"
#include "script/Events.h"
#include "script/HostModules.h"
#include "script/HostProperties.h"
#include "script/Script.h"

namespace mv_iformsrtti {

namespace {

using namespace mv_adapters;

// These are the numbers a script compares with the result of ShowModal or assigns to ModalResult;
// a form answered with Yes, for example, yields 6.
constexpr TIntConst kModalResults[] = {
    {"mrNone", 0},  {"mrOk", 1},      {"mrCancel", 2},    {"mrAbort", 3},
    {"mrRetry", 4}, {"mrIgnore", 5},  {"mrYes", 6},       {"mrNo", 7},
    {"mrAll", 8},   {"mrNoToAll", 9}, {"mrYesToAll", 10},
};

// crSize shares the value of crSizeAll.
constexpr TIntConst kCursors[] = {
    {"crDefault", 0},     {"crNone", -1},       {"crArrow", -2},    {"crCross", -3},
    {"crIBeam", -4},      {"crSize", -22},      {"crSizeNESW", -6}, {"crSizeNS", -7},
    {"crSizeNWSE", -8},   {"crSizeWE", -9},     {"crUpArrow", -10}, {"crHourGlass", -11},
    {"crDrag", -12},      {"crNoDrop", -13},    {"crHSplit", -14},  {"crVSplit", -15},
    {"crMultiDrag", -16}, {"crSQLWait", -17},   {"crNo", -18},      {"crAppStart", -19},
    {"crHelp", -20},      {"crHandPoint", -21}, {"crSizeAll", -22},
};

// Declared as integer constants because DeclareTypes makes TFormBorderStyle an integer type and
// not an enumeration.
constexpr TIntConst kBorderStyles[] = {
    {"bsNone", 0},   {"bsSingle", 1},     {"bsSizeable", 2},
    {"bsDialog", 3}, {"bsToolWindow", 4}, {"bsSizeToolWin", 5},
};

// Keys whose codes follow no usable pattern are listed one by one. Letter and digit keys need no
// entry, since on Windows their virtual-key codes equal the character codes, such as 65 for A.
constexpr TIntConst kFixedKeys[] = {
    {"VK_RBUTTON", 2},  {"VK_CANCEL", 3},  {"VK_MBUTTON", 4},  {"VK_BACK", 8},   {"VK_TAB", 9},
    {"VK_RETURN", 13},  {"VK_SHIFT", 16},  {"VK_CONTROL", 17}, {"VK_MENU", 18},  {"VK_PAUSE", 19},
    {"VK_CAPITAL", 20}, {"VK_ESCAPE", 27}, {"VK_SPACE", 32},   {"VK_PRIOR", 33}, {"VK_NEXT", 34},
    {"VK_END", 35},     {"VK_HOME", 36},   {"VK_LEFT", 37},    {"VK_UP", 38},    {"VK_RIGHT", 39},
    {"VK_DOWN", 40},    {"VK_INSERT", 45}, {"VK_DELETE", 46},  {"VK_HELP", 47},  {"VK_LWIN", 91},
    {"VK_RWIN", 92},    {"VK_APPS", 93},
};

// These codes fill the gap between VK_NUMPAD9 at 105 and VK_F1 at 112, so neither loop in
// DeclareKeys can produce them.
constexpr TIntConst kPadKeys[] = {
    {"VK_MULTIPLY", 106}, {"VK_ADD", 107},     {"VK_SEPARATOR", 108},
    {"VK_SUBTRACT", 109}, {"VK_DECIMAL", 110}, {"VK_DIVIDE", 111},
};

// The numbers do not follow the visual order: centred is 2, after right-justified.
constexpr TIntConst kAlignments[] = {{"taLeftJustify", 0}, {"taRightJustify", 1}, {"taCenter", 2}};

// Goes through the codes in ascending blocks: listed keys up to 93, keypad digits 96 to 105,
// keypad operators 106 to 111, function keys 112 to 123, then the two lock keys.
void DeclareKeys(TmvScript* script) {
  DeclareConsts(script, kFixedKeys);
  // The digit is both the name's suffix and the offset, so i = 7 declares VK_NUMPAD7 as 103.
  for (Integer i = 0; i <= 9; ++i)
    script->DeclareConst("VK_NUMPAD" + std::to_string(i), "Integer", 96 + i);
  DeclareConsts(script, kPadKeys);
  // Counts from 1 because there is no F0; the base is therefore 111, one below VK_F1, and i = 12
  // gives VK_F12 as 123.
  for (Integer i = 1; i <= 12; ++i)
    script->DeclareConst("VK_F" + std::to_string(i), "Integer", 111 + i);
  script->DeclareConst("VK_NUMLOCK", "Integer", 144);
  script->DeclareConst("VK_SCROLL", "Integer", 145);
}

// Declares every named number of this module; the members of sets and enumerations are left to
// DeclareTypes.
void DeclareConstants(TmvScript* script) {
  DeclareConsts(script, kModalResults);
  DeclareConsts(script, kCursors);
  DeclareConsts(script, kBorderStyles);
  DeclareKeys(script);
  // The cursor list comes twice; names already visible are left as they are.
  DeclareConsts(script, kCursors);
  DeclareConsts(script, kAlignments);
}

void DeclareTypes(TmvScript* script) {
  // These are plain integers because they share member names: in the VCL, TBorderStyle is a
  // subrange of TFormBorderStyle and TLeftRight one of TAlignment. One set of integer constants,
  // such as bsNone, then serves both types of a pair.
  for (const char* name : {"TFormBorderStyle", "TBorderStyle", "TAlignment", "TLeftRight"})
    script->DeclareType(name, fvtInt);
  // The members carry no explicit numbers, unlike the constant tables, so their order has to stay
  // that of the platform's own set types.
  script->DeclareSet("TShiftState", "ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble");
  script->DeclareSet("TAnchors", "akLeft, akTop, akRight, akBottom");
  script->DeclareSet("TBorderIcons", "biSystemMenu, biMinimize, biMaximize, biHelp");
  // Each pair is a type name and its members in ordinal order. In TAlign, for example, alNone is 0
  // and alClient, the sixth name, is 5, so a new name must not be slipped in between.
  const std::pair<const char*, const char*> enums[] = {
      {"TAlign", "alNone, alTop, alBottom, alLeft, alRight, alClient"},
      {"TMouseButton", "mbLeft, mbRight, mbMiddle"},
      {"TBevelCut", "bvNone, bvLowered, bvRaised, bvSpace"},
      {"TTextLayout", "tlTop, tlCenter, tlBottom"},
      {"TEditCharCase", "ecNormal, ecUpperCase, ecLowerCase"},
      {"TScrollStyle", "ssNone, ssHorizontal, ssVertical, ssBoth"},
      {"TComboBoxStyle",
       "csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable"},
      {"TCheckBoxState", "cbUnchecked, cbChecked, cbGrayed"},
      {"TListBoxStyle", "lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable"},
      {"TWindowState", "wsNormal, wsMinimized, wsMaximized"},
      {"TFormStyle", "fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop"},
      {"TPosition",
       "poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, "
       "poDesktopCenter"},
      {"TCloseAction", "caNone, caHide, caFree, caMinimize"},
  };
  for (const auto& [name, values] : enums)
    script->DeclareEnum(name, values);
}

// Builds the base of the control hierarchy. TControl takes what all controls share, TWinControl
// adds focus and keyboard, and the simple controls are then hung below one or the other without
// members of their own.
void DeclareControl(TmvScript* script) {
  TmvClassVariable* control = script->DeclareClass(TControl::StaticClass(), "TComponent");
  Property(
      control, "Parent", "TWinControl",
      [](TObject* self) { return mvObjectToVariant(As<TControl>(self)->Parent()); },
      [](TObject* self, const Variant& v) {
        // A control may have no parent, so the conversion has to let nil through; AsOrNil is used
        // here where the other casts in this function use As.
        As<TControl>(self)->SetParent(AsOrNil<TWinControl>(mvVariantToObject(v)));
      });
  Method(control, "procedure Hide", [](TObject* self, TmvMethodHelper*) {
    As<TControl>(self)->Hide();
    return Variant();
  });
  Method(control, "procedure Show", [](TObject* self, TmvMethodHelper*) {
    As<TControl>(self)->Show();
    return Variant();
  });
  // The declaration text gives the script its parameter names and types, while the lambda sees
  // only positions, so the indexes 0 to 3 must keep to the order written in the text.
  Method(control, "procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TControl>(self)->SetBounds(IntArg(c, 0), IntArg(c, 1), IntArg(c, 2), IntArg(c, 3));
           return Variant();
         });
  // The template argument chooses the adapter and with it the parameters a script handler
  // receives. It must match the signature of the platform event: a size check, a click and a mouse
  // move each pass different arguments.
  control->DeclareEvent("OnCanResize", mvEventClass<TmvCanResizeEvent>);
  control->DeclareEvent("OnClick", mvEventClass<TmvNotifyEvent>);
  control->DeclareEvent("OnDblClick", mvEventClass<TmvNotifyEvent>);
  // Press and release share an adapter because both report a button; OnMouseMove has none to
  // report and uses another.
  control->DeclareEvent("OnMouseDown", mvEventClass<TmvMouseEvent>);
  control->DeclareEvent("OnMouseMove", mvEventClass<TmvMouseMoveEvent>);
  control->DeclareEvent("OnMouseUp", mvEventClass<TmvMouseEvent>);
  control->DeclareEvent("OnResize", mvEventClass<TmvNotifyEvent>);

  TmvClassVariable* winControl = script->DeclareClass(TWinControl::StaticClass(), "TControl");
  Method(winControl, "procedure SetFocus", [](TObject* self, TmvMethodHelper*) {
    As<TWinControl>(self)->SetFocus();
    return Variant();
  });
  winControl->DeclareEvent("OnEnter", mvEventClass<TmvNotifyEvent>);
  winControl->DeclareEvent("OnExit", mvEventClass<TmvNotifyEvent>);
  // OnKeyDown and OnKeyUp pass a virtual-key code, comparable with the VK_ constants, whereas
  // OnKeyPress passes a character and so has its own adapter.
  winControl->DeclareEvent("OnKeyDown", mvEventClass<TmvKeyEvent>);
  winControl->DeclareEvent("OnKeyPress", mvEventClass<TmvKeyPressEvent>);
  winControl->DeclareEvent("OnKeyUp", mvEventClass<TmvKeyEvent>);

  // These classes add nothing of their own here; declaring them gives the script the type names
  // and their place below TWinControl.
  for (TClass cls : {TCustomControl::StaticClass(), TGroupBox::StaticClass(), TEdit::StaticClass(),
                     TMemo::StaticClass(), TButton::StaticClass(), TCheckBox::StaticClass(),
                     TRadioButton::StaticClass()})
    script->DeclareClass(cls, "TWinControl");
  // Graphic controls have no window and cannot take the focus, so they sit below TControl, beside
  // TWinControl and its focus and key members.
  for (TClass cls : {TGraphicControl::StaticClass(), TLabel::StaticClass()})
    script->DeclareClass(cls, "TControl");
}

// Members go on the TCustom classes, and TComboBox and TListBox are declared as bare descendants,
// so a member added to a custom class needs no second declaration.
void DeclareLists(TmvScript* script) {
  TmvClassVariable* combo = script->DeclareClass(TCustomComboBox::StaticClass(), "TWinControl");
  Property(
      combo, "DroppedDown", "Boolean",
      [](TObject* self) { return Variant(As<TCustomComboBox>(self)->DroppedDown()); },
      [](TObject* self, const Variant& v) {
        As<TCustomComboBox>(self)->SetDroppedDown(static_cast<bool>(v));
      });
  Property(
      combo, "ItemIndex", "Integer",
      [](TObject* self) { return Variant(As<TCustomComboBox>(self)->ItemIndex()); },
      [](TObject* self, const Variant& v) {
        As<TCustomComboBox>(self)->SetItemIndex(static_cast<Integer>(v));
      });
  combo->DeclareEvent("OnChange", mvEventClass<TmvNotifyEvent>);
  combo->DeclareEvent("OnDropDown", mvEventClass<TmvNotifyEvent>);
  combo->DeclareEvent("OnCloseUp", mvEventClass<TmvNotifyEvent>);
  script->DeclareClass(TComboBox::StaticClass(), "TCustomComboBox");

  TmvClassVariable* list = script->DeclareClass(TCustomListBox::StaticClass(), "TWinControl");
  Property(
      list, "ItemIndex", "Integer",
      [](TObject* self) { return Variant(As<TCustomListBox>(self)->ItemIndex()); },
      [](TObject* self, const Variant& v) {
        As<TCustomListBox>(self)->SetItemIndex(static_cast<Integer>(v));
      });
  // No setter is passed, which leaves the property read-only: the count follows from the
  // selection, which the script changes through Selected.
  Property(list, "SelCount", "Integer",
           [](TObject* self) { return Variant(As<TCustomListBox>(self)->SelCount()); });
  // Both accessors take their input from the helper: the index is argument 0, and on a write the
  // new value follows it as argument 1. Selected[2] := True thus arrives as 2 and True.
  IndexedProperty(
      list, "Selected", "Integer", "Boolean",
      [](TObject* self, TmvMethodHelper* c) {
        return Variant(As<TCustomListBox>(self)->Selected(IntArg(c, 0)));
      },
      [](TObject* self, TmvMethodHelper* c) {
        As<TCustomListBox>(self)->SetSelected(IntArg(c, 0), BoolArg(c, 1));
        return Variant();
      });
  script->DeclareClass(TListBox::StaticClass(), "TCustomListBox");
}

// Declares the scrolling classes first because TCustomForm descends from TScrollingWinControl,
// then puts the form members on TCustomForm, from which TForm takes them.
void DeclareForm(TmvScript* script) {
  script->DeclareClass(TControlScrollBar::StaticClass(), "TPersistent");
  script->DeclareClass(TScrollingWinControl::StaticClass(), "TWinControl");
  script->DeclareClass(TScrollBox::StaticClass(), "TScrollingWinControl");
  TmvClassVariable* form = script->DeclareClass(TCustomForm::StaticClass(), "TScrollingWinControl");
  Method(form, "procedure Close", [](TObject* self, TmvMethodHelper*) {
    As<TCustomForm>(self)->Close();
    return Variant();
  });
  // Hide and Show are declared again although TControl has them: these lambdas call through
  // TCustomForm, so the form's own versions are chosen even where the methods are not virtual.
  Method(form, "procedure Hide", [](TObject* self, TmvMethodHelper*) {
    As<TCustomForm>(self)->Hide();
    return Variant();
  });
  Method(form, "procedure Show", [](TObject* self, TmvMethodHelper*) {
    As<TCustomForm>(self)->Show();
    return Variant();
  });
  // The modal result goes back as a plain integer, which is why the mr names are integer constants
  // as well.
  Method(form, "function ShowModal: Integer", [](TObject* self, TmvMethodHelper*) {
    return Variant(As<TCustomForm>(self)->ShowModal());
  });
  form->DeclareEvent("OnActivate", mvEventClass<TmvNotifyEvent>);
  // The close events have adapters of their own because their handlers answer back: OnClose
  // through a close action such as caFree, OnCloseQuery through a flag that can keep the form
  // open.
  form->DeclareEvent("OnClose", mvEventClass<TmvCloseEvent>);
  form->DeclareEvent("OnCloseQuery", mvEventClass<TmvCloseQueryEvent>);
  // These six pass nothing but the sender, so one adapter serves them all.
  for (const char* name : {"OnCreate", "OnDestroy", "OnDeactivate", "OnHide", "OnPaint", "OnShow"})
    form->DeclareEvent(name, mvEventClass<TmvNotifyEvent>);
  Property(form, "Canvas", "TCanvas",
           [](TObject* self) { return mvObjectToVariant(As<TCustomForm>(self)->Canvas()); });
  Property(
      form, "ModalResult", "Integer",
      [](TObject* self) { return Variant(As<TCustomForm>(self)->ModalResult()); },
      [](TObject* self, const Variant& v) {
        As<TCustomForm>(self)->SetModalResult(static_cast<Integer>(v));
      });
  script->DeclareClass(TForm::StaticClass(), "TCustomForm");
  script->DeclareClass(TDataModule::StaticClass(), "TComponent");
}

// Declares the class in any case, but the Application object only where the host has one.
void DeclareApplication(TmvScript* script) {
  TmvClassVariable* application = script->DeclareClass(TApplication::StaticClass(), "TComponent");
  Method(application, "procedure Minimize", [](TObject* self, TmvMethodHelper*) {
    As<TApplication>(self)->Minimize();
    return Variant();
  });
  Method(application, "procedure ProcessMessages", [](TObject* self, TmvMethodHelper*) {
    As<TApplication>(self)->ProcessMessages();
    return Variant();
  });
  Method(application, "procedure Restore", [](TObject* self, TmvMethodHelper*) {
    As<TApplication>(self)->Restore();
    return Variant();
  });
  Property(application, "ExeName", "String",
           [](TObject* self) { return Variant(As<TApplication>(self)->ExeName()); });
  // Without an application object the name Application stays undeclared, so a script never gets a
  // nil object under that name.
  if (Application)
    script->DeclareObject("Application", Application);
}

}  // namespace

TFunctions::TFunctions(TmvScript* script) : TmvRTTIModule(script) {
  // Lists the classes declared in this module except TControlScrollBar and TApplication, whose
  // objects a script gets from the host.
  RegisterCreatable<TControl, TWinControl, TCustomControl, TGraphicControl, TGroupBox, TEdit, TMemo,
                    TButton, TCheckBox, TRadioButton, TLabel, TCustomComboBox, TComboBox,
                    TCustomListBox, TListBox, TScrollingWinControl, TScrollBox, TCustomForm, TForm,
                    TDataModule>();
  // The graphics module's constructor makes the same call, so a process that loads both modules
  // runs it more than once.
  mvPublishHostProperties();
  DeclareConstants(script);
  DeclareTypes(script);
  DeclareControl(script);
  DeclareLists(script);
  DeclareForm(script);
  DeclareApplication(script);
}

}  // namespace mv_iformsrtti
