/*
 * Publishes the report object model to the script engine: constants, enumerations, classes, and
 * functions. Script calls land in small lambdas that cast the script's object to its native type,
 * unpack the arguments, forward the call and wrap the result as a Variant. Constructing
 * ktx_classrtti::TFunctions runs the Declare helpers in sequence; a class names its parent by
 * string, so parents are declared before their descendants. The module also owns the TList copies
 * through which scripts see child components. ktxRegisterScriptModules adds this module and the
 * smaller check box module to the host's module list.
 */
#include "report/engine/ktxClassRTTI.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxChBox.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxEngine.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPNG.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxWideStrings.h"
#include "script/DialogsRTTI.h"
#include "script/FormsRTTI.h"
#include "script/HostModules.h"
#include "script/Script.h"

namespace ktx_classrtti {

namespace {

using namespace mv_adapters;

// A memo's text as a script reads it: its lines joined by CRLF, with no
// line end after the last one.
template <class S>
S JoinedLines(S text) {
  // One trailing CRLF at most is removed, so a blank last line survives: "a\r\n\r\n" becomes
  // "a\r\n", and "\r\n" alone becomes empty. The size test comes first because the next test
  // indexes the second last character. The parameter is a copy, so the memo's own text is
  // untouched.
  if (text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n')
    text.resize(text.size() - 2);
  return text;
}

// Units go in one at a time as Extended values, while the integer constants go in as one table.
void DeclareConstants(TmvScript* script) {
  // Names and values are paired from the native constants themselves, so a script measures with
  // the same units as the C++ code.
  const struct {
    const char* Name;
    Extended Value;
  } units[] = {{"kt01cm", kt01cm}, {"kt1cm", kt1cm},       {"kt01in", kt01in},
               {"kt1in", kt1in},   {"kt1CharX", kt1CharX}, {"kt1CharY", kt1CharY}};
  for (const auto& unit : units)
    script->DeclareConst(unit.Name, "Extended", Variant(unit.Value));
  // Unlike the units above, these values are written out as literals, so nothing here keeps them
  // in step with a definition elsewhere.
  static const TIntConst kIntegers[] = {
      {"clTransparent", 536870911}, {"crHand", 150}, {"crZoom", 151}, {"crFormat", 152}};
  DeclareConsts(script, kIntegers);
}

// The names are given as comma separated lists, and native values cross to scripts as plain
// integers, so the order of the names has to follow the native enumeration. DeclareSet is used
// where a value can combine several names, such as a frame with both ftLeft and ftTop.
void DeclareEnums(TmvScript* script) {
  script->DeclareEnum("TktxStretchMode", "smDontStretch, smActualHeight, smMaxHeight");
  script->DeclareEnum("TktxShiftMode", "smDontShift, smAlways, smWhenOverlapped");
  script->DeclareEnum("TktxDuplexMode", "dmNone, dmVertical, dmHorizontal, dmSimplex");
  script->DeclareEnum("TktxAlign",
                      "baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient");
  script->DeclareEnum("TktxFrameStyle",
                      "fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble");
  script->DeclareSet("TktxFrameTypes", "ftLeft, ftRight, ftTop, ftBottom");
  script->DeclareEnum("TktxHAlign", "haLeft, haRight, haCenter, haBlock");
  script->DeclareEnum("TktxVAlign", "vaTop, vaBottom, vaCenter");
  script->DeclareSet("TktxRestrictions", "rfDontModify, rfDontSize, rfDontMove, rfDontDelete");
  script->DeclareEnum("TktxShapeKind",
                      "skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, "
                      "skDiagonal1, skDiagonal2");
  script->DeclareSet("TktxPreviewButtons",
                     "pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbTree, pbPageSetup, "
                     "pbRefresh, pbTools, pbEdit, pbNavigator, pbExportQuick");
  script->DeclareEnum("TktxZoomMode", "zmDefault, zmWholePage, zmPageWidth, zmManyPages");
  script->DeclareEnum("TktxPrintPages", "ppAll, ppOdd, ppEven");
  script->DeclareSet("TktxDMPFontStyles",
                     "fsxBold, fsxItalic, fsxUnderline, fsxSuperScript, fsxSubScript, "
                     "fsxCondensed, fsxWide, fsx12cpi, fsx15cpi");
  script->DeclareEnum("TktxRangeBegin", "rbFirst, rbCurrent");
  script->DeclareEnum("TktxRangeEnd", "reLast, reCurrent, reCount");
  // DeclareDataSets returns the native field type cast to Integer under this type name. Reordering
  // the names here would therefore change what a script reads from FieldType without any compile
  // error.
  script->DeclareEnum("TktxFieldType", "fftNumeric, fftString, fftBoolean");
  script->DeclareEnum("TktxFormatKind", "fkText, fkNumeric, fkDateTime, fkBoolean");
}

// Both early returns leave scripts without TWideStrings instead of failing: the first when its
// parent class has not been declared, the second when the declaration itself yields no class to
// attach members to.
void DeclareWideStrings(TmvScript* script) {
  if (!script->FindClass("TPersistent"))
    return;
  TmvClassVariable* cls = script->DeclareClass(TWideStrings::StaticClass(), "TPersistent");
  if (!cls)
    return;
  // The handlers below capture this cast helper by value. They are called long after this function
  // has returned, so capturing a local by reference would leave them with a dangling one.
  auto list = [](TObject* self) { return As<TWideStrings>(self); };
  // The object made is a TktxWideStrings, although the class is declared to scripts as
  // TWideStrings. It is handed over as a plain object pointer, and this module keeps no reference
  // to it.
  Constructor(cls, "constructor Create",
              [](TObject*, TmvMethodHelper*) { return mvObjectToVariant(new TktxWideStrings); });
  // StrArg delivers 8-bit text, which is widened before it reaches the list. The same conversion
  // is applied wherever a string argument is stored or searched for in this class.
  Method(cls, "function Add(const S: string): Integer", [=](TObject* self, TmvMethodHelper* c) {
    return Variant(list(self)->Add(AnsiToWide(StrArg(c, 0))));
  });
  Method(cls, "function AddObject(const S: string; AObject: TObject): Integer",
         [=](TObject* self, TmvMethodHelper* c) {
           return Variant(list(self)->AddObject(AnsiToWide(StrArg(c, 0)), ObjectArg(c, 1)));
         });
  Method(cls, "procedure Clear", [=](TObject* self, TmvMethodHelper*) {
    list(self)->Clear();
    return Variant();
  });
  Method(cls, "procedure Delete(Index: Integer)", [=](TObject* self, TmvMethodHelper* c) {
    list(self)->Delete(IntArg(c, 0));
    return Variant();
  });
  Method(cls, "function IndexOf(const S: string): Integer", [=](TObject* self, TmvMethodHelper* c) {
    return Variant(list(self)->IndexOf(AnsiToWide(StrArg(c, 0))));
  });
  Method(cls, "procedure Insert(Index: Integer; const S: string)",
         [=](TObject* self, TmvMethodHelper* c) {
           list(self)->Insert(IntArg(c, 0), AnsiToWide(StrArg(c, 1)));
           return Variant();
         });
  Method(cls, "procedure LoadFromFile(const FileName: string)",
         [=](TObject* self, TmvMethodHelper* c) {
           list(self)->LoadFromFile(StrArg(c, 0));
           return Variant();
         });
  Method(cls, "procedure LoadFromStream(Stream: TStream)", [=](TObject* self, TmvMethodHelper* c) {
    list(self)->LoadFromStream(As<TStream>(ObjectArg(c, 0)));
    return Variant();
  });
  Method(cls, "procedure SaveToFile(const FileName: string)",
         [=](TObject* self, TmvMethodHelper* c) {
           list(self)->SaveToFile(StrArg(c, 0));
           return Variant();
         });
  Method(cls, "procedure SaveToStream(Stream: TStream)", [=](TObject* self, TmvMethodHelper* c) {
    list(self)->SaveToStream(As<TStream>(ObjectArg(c, 0)));
    return Variant();
  });
  // No setter is passed, so scripts can read the count but change it just through the methods that
  // add or remove lines.
  Property(cls, "Count", "Integer", [=](TObject* self) { return Variant(list(self)->Count()); });
  // For an indexed property the index arrives as argument 0, and on assignment the new value
  // follows as argument 1.
  IndexedProperty(
      cls, "Objects", "Integer", "TObject",
      [=](TObject* self, TmvMethodHelper* c) {
        return mvObjectToVariant(list(self)->Objects(IntArg(c, 0)));
      },
      [=](TObject* self, TmvMethodHelper* c) {
        list(self)->SetObjects(IntArg(c, 0), ObjectArg(c, 1));
        return Variant();
      });
  IndexedProperty(
      cls, "Strings", "Integer", "string",
      [=](TObject* self, TmvMethodHelper* c) { return Variant(list(self)->Strings(IntArg(c, 0))); },
      [=](TObject* self, TmvMethodHelper* c) {
        list(self)->SetStrings(IntArg(c, 0), AnsiToWide(StrArg(c, 1)));
        return Variant();
      },
      true);
  // The setter gets the assigned Variant itself and converts it straight to wide text, so a wide
  // value does not pass through 8-bit text as the StrArg arguments do.
  Property(
      cls, "Text", "string", [=](TObject* self) { return Variant(list(self)->Text()); },
      [=](TObject* self, const Variant& value) { list(self)->SetText(VarToWideStr(value)); });
}

// Gives scripts navigation over a data set and reading of fields by name. RecNo and the four field
// properties have no setter, so a script can move through records but cannot write through this
// interface.
void DeclareDataSets(TmvScript* script) {
  TmvClassVariable* cls = script->DeclareClass(TktxDataSet::StaticClass(), "TComponent");
  auto data = [](TObject* self) { return As<TktxDataSet>(self); };
  // Binds a member that takes nothing and returns nothing. The helper itself may capture by
  // reference since it is used within this function alone, but the handler it creates copies the
  // member pointer and the cast helper, because the helper's parameters are gone once it returns.
  auto action = [&](const char* declaration, void (TktxDataSet::*member)()) {
    Method(cls, declaration, [=](TObject* self, TmvMethodHelper*) {
      (data(self)->*member)();
      return Variant();
    });
  };
  action("procedure Open", &TktxDataSet::Open);
  action("procedure Close", &TktxDataSet::Close);
  action("procedure First", &TktxDataSet::First);
  action("procedure Next", &TktxDataSet::Next);
  action("procedure Prior", &TktxDataSet::Prior);
  Method(cls, "function Eof: Boolean",
         [=](TObject* self, TmvMethodHelper*) { return Variant(data(self)->Eof()); });
  Method(cls, "function FieldsCount: Integer",
         [=](TObject* self, TmvMethodHelper*) { return Variant(data(self)->FieldsCount()); });
  Method(cls, "function HasField(const fName: String): Boolean",
         [=](TObject* self, TmvMethodHelper* c) {
           return Variant(data(self)->HasField(StrArg(c, 0)));
         });
  Method(cls, "function IsBlobField(const fName: String): Boolean",
         [=](TObject* self, TmvMethodHelper* c) {
           return Variant(data(self)->IsBlobField(StrArg(c, 0)));
         });
  Method(cls, "function RecordCount: Integer",
         [=](TObject* self, TmvMethodHelper*) { return Variant(data(self)->RecordCount()); });
  Method(cls, "procedure GetFieldList(List: TStrings)", [=](TObject* self, TmvMethodHelper* c) {
    data(self)->GetFieldList(As<TStrings>(ObjectArg(c, 0)));
    return Variant();
  });
  // RecNo is read from a field of the data set and not computed by a call, so it shows whatever
  // position the data set last stored there.
  Property(cls, "RecNo", "Integer", [=](TObject* self) { return Variant(data(self)->RecNo); });
  IndexedProperty(
      cls, "DisplayText", "String", "String",
      [=](TObject* self, TmvMethodHelper* c) {
        return Variant(data(self)->GetDisplayText(StrArg(c, 0)));
      },
      nullptr);
  IndexedProperty(
      cls, "DisplayWidth", "String", "Integer",
      [=](TObject* self, TmvMethodHelper* c) {
        return Variant(data(self)->GetDisplayWidth(StrArg(c, 0)));
      },
      nullptr);
  // The native enumeration is cast to Integer to fit in a Variant; the declared type TktxFieldType
  // is what lets a script compare the result with names such as fftString.
  IndexedProperty(
      cls, "FieldType", "String", "TktxFieldType",
      [=](TObject* self, TmvMethodHelper* c) {
        return Variant(Integer(data(self)->GetFieldType(StrArg(c, 0))));
      },
      nullptr);
  // The Variant from GetValue is passed on as it is, so the value keeps the type the data set gave
  // it. DisplayText is the property that gives formatted text.
  IndexedProperty(
      cls, "Value", "String", "Variant",
      [=](TObject* self, TmvMethodHelper* c) { return data(self)->GetValue(StrArg(c, 0)); },
      nullptr);
  // The two descendants add no members of their own; what a script can do with them comes from
  // TktxDataSet, which is why that class is declared first.
  script->DeclareClass(TktxUserDataSet::StaticClass(), "TktxDataSet");
  script->DeclareClass(TktxCustomDBDataSet::StaticClass(), "TktxDataSet");
}

// The module is passed in because Objects and AllObjects need an owner for the TList they return,
// and that owner must outlive the property read.
void DeclareComponents(TmvScript* script, TFunctions* module) {
  TmvClassVariable* cls = script->DeclareClass(TktxComponent::StaticClass(), "TComponent");
  auto obj = [](TObject* self) { return As<TktxComponent>(self); };
  Method(cls, "procedure Clear", [=](TObject* self, TmvMethodHelper*) {
    obj(self)->Clear();
    return Variant();
  });
  Method(cls, "function FindObject(s: String): TktxComponent",
         [=](TObject* self, TmvMethodHelper* c) {
           return mvObjectToVariant(obj(self)->FindObject(StrArg(c, 0)));
         });
  Method(cls, "procedure LoadFromStream(Stream: TStream)", [=](TObject* self, TmvMethodHelper* c) {
    obj(self)->LoadFromStream(As<TStream>(ObjectArg(c, 0)));
    return Variant();
  });
  // The default for SaveChildren lives in the declaration text. The handler reads argument 1 in
  // either case, so changing the default means editing this string and not the C++ call.
  Method(cls, "procedure SaveToStream(Stream: TStream; SaveChildren: Boolean = True)",
         [=](TObject* self, TmvMethodHelper* c) {
           obj(self)->SaveToStream(As<TStream>(ObjectArg(c, 0)), BoolArg(c, 1));
           return Variant();
         });
  Method(cls, "procedure SetBounds(ALeft, ATop, AWidth, AHeight: Extended)",
         [=](TObject* self, TmvMethodHelper* c) {
           obj(self)->SetBounds(FloatArg(c, 0), FloatArg(c, 1), FloatArg(c, 2), FloatArg(c, 3));
           return Variant();
         });
  Property(
      cls, "Parent", "TktxComponent",
      [=](TObject* self) { return mvObjectToVariant(obj(self)->Parent()); },
      [=](TObject* self, const Variant& value) {
        obj(self)->SetParent(AsOrNil<TktxComponent>(mvVariantToObject(value)));
      });
  // The script gets a TList filled from the native vector, not the vector itself, so adding to or
  // removing from that list does not change the component's children. The false flag keeps this
  // list apart from the one for AllObjects.
  Property(cls, "Objects", "TList", [=](TObject* self) {
    return mvObjectToVariant(module->ObjectList(obj(self)->Objects(), obj(self), false));
  });
  // The true flag selects a second list for the same component, so a script can hold Objects and
  // AllObjects together without one read overwriting the other.
  Property(cls, "AllObjects", "TList", [=](TObject* self) {
    return mvObjectToVariant(module->ObjectList(obj(self)->AllObjects(), obj(self), true));
  });
  Property(cls, "Page", "TktxPage",
           [=](TObject* self) { return mvObjectToVariant(obj(self)->Page()); });
  Property(cls, "AbsLeft", "Extended",
           [=](TObject* self) { return Variant(obj(self)->AbsLeft()); });
  Property(cls, "AbsTop", "Extended", [=](TObject* self) { return Variant(obj(self)->AbsTop()); });

  script->DeclareClass(TktxReportComponent::StaticClass(), "TktxComponent");
  script->DeclareClass(TktxDialogComponent::StaticClass(), "TktxReportComponent");
  TmvClassVariable* control =
      script->DeclareClass(TktxDialogControl::StaticClass(), "TktxReportComponent");
  // Just a windowed control can take the focus. The cast gives null for another kind of control,
  // and also when there is no control yet, and the call then does nothing.
  Method(control, "procedure SetFocus", [](TObject* self, TmvMethodHelper*) {
    if (auto* windowed = dynamic_cast<TWinControl*>(As<TktxDialogControl>(self)->Control()))
      windowed->SetFocus();
    return Variant();
  });
  script->DeclareClass(TktxFrameLine::StaticClass(), "TPersistent");
  script->DeclareClass(TktxFrame::StaticClass(), "TPersistent");
}

// Declares the view classes from the general to the special, so that memos and lines inherit
// CalcHeight from TktxStretcheable, and every memo kind inherits the text members from
// TktxCustomMemoView.
void DeclareViews(TmvScript* script) {
  TmvClassVariable* view = script->DeclareClass(TktxView::StaticClass(), "TktxReportComponent");
  Property(
      view, "TagStr", "String", [](TObject* self) { return Variant(As<TktxView>(self)->TagStr); },
      [](TObject* self, const Variant& value) { As<TktxView>(self)->TagStr = VarToStr(value); });
  script->DeclareClass(TktxShapeView::StaticClass(), "TktxView");
  TmvClassVariable* stretchable = script->DeclareClass(TktxStretcheable::StaticClass(), "TktxView");
  Method(stretchable, "function CalcHeight: Extended", [](TObject* self, TmvMethodHelper*) {
    return Variant(As<TktxStretcheable>(self)->CalcHeight());
  });
  script->DeclareClass(TktxHighlight::StaticClass(), "TPersistent");
  script->DeclareClass(TktxFormat::StaticClass(), "TPersistent");

  TmvClassVariable* memo =
      script->DeclareClass(TktxCustomMemoView::StaticClass(), "TktxStretcheable");
  auto text = [](TObject* self) { return As<TktxCustomMemoView>(self); };
  Method(memo, "function CalcWidth: Extended",
         [=](TObject* self, TmvMethodHelper*) { return Variant(text(self)->CalcWidth()); });
  // Reading strips the final CRLF: stored text "Total\r\n" reads as "Total", so a script can
  // compare it with a plain literal. Assignment chooses its path by the type of the Variant, since
  // wide text needs no code page.
  Property(
      memo, "Text", "String",
      [=](TObject* self) { return Variant(JoinedLines(text(self)->Text())); },
      [=](TObject* self, const Variant& value) {
        // 8-bit text is read in the code page of the memo's font.
        if (VarType(value) == varString)
          text(self)->SetAnsiText(VarToStr(value));
        else
          text(self)->SetText(VarToWideStr(value));
      });
  // Assignment takes the 8-bit path whatever the type of the value, so a wide string is first
  // narrowed by VarToStr. That is the difference from Text, which keeps wide text wide.
  Property(
      memo, "AnsiText", "String",
      [=](TObject* self) { return Variant(JoinedLines(text(self)->AnsiText())); },
      [=](TObject* self, const Variant& value) { text(self)->SetAnsiText(VarToStr(value)); });
  // The getter returns the memo's own line list, so a script that edits Lines edits the memo. The
  // setter copies the contents with Assign and leaves the memo's list object in place, so
  // references to it stay good.
  Property(
      memo, "Lines", "TWideStrings",
      [=](TObject* self) { return mvObjectToVariant(text(self)->Memo()); },
      [=](TObject* self, const Variant& value) {
        // A nil value or an object of another class gives null here, and the assignment is then
        // ignored.
        if (auto* lines = dynamic_cast<TWideStrings*>(mvVariantToObject(value)))
          text(self)->Memo()->Assign(lines);
      });
  Property(memo, "Value", "Variant", [=](TObject* self) { return text(self)->Value; });
  // The concrete memo classes need no members of their own; the shared base supplies Text, Lines,
  // Value and CalcWidth.
  for (TClass cls : {TktxMemoView::StaticClass(), TktxSysMemoView::StaticClass(),
                     TktxDMPMemoView::StaticClass()})
    script->DeclareClass(cls, "TktxCustomMemoView");
  script->DeclareClass(TktxCustomLineView::StaticClass(), "TktxStretcheable");
  script->DeclareClass(TktxLineView::StaticClass(), "TktxCustomLineView");
  script->DeclareClass(TktxDMPLineView::StaticClass(), "TktxCustomLineView");
  script->DeclareClass(TktxDMPCommand::StaticClass(), "TktxView");
  TmvClassVariable* picture = script->DeclareClass(TktxPictureView::StaticClass(), "TktxView");
  Method(picture, "procedure LoadFromFile(filename: String)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TktxPictureView>(self)->Picture()->LoadFromFile(StrArg(c, 0));
           return Variant();
         });
  script->DeclareClass(TktxSubreport::StaticClass(), "TktxView");
}

// Builds the band and page hierarchies. Order matters between the loops: TktxDataBand is declared
// in the first one because the data levels in the second name it as their parent.
void DeclareBandsAndPages(TmvScript* script) {
  TmvClassVariable* band = script->DeclareClass(TktxBand::StaticClass(), "TktxReportComponent");
  // Read only for scripts; the flag is taken from the band's field at the moment of the read.
  Property(band, "Overflow", "Boolean",
           [](TObject* self) { return Variant(As<TktxBand>(self)->Overflow); });
  for (TClass cls :
       {TktxDataBand::StaticClass(), TktxHeader::StaticClass(), TktxFooter::StaticClass()})
    script->DeclareClass(cls, "TktxBand");
  // These classes hang below TktxDataBand and not directly below TktxBand, so a script variable
  // typed as a data band can hold any of these levels.
  for (TClass cls : {TktxMasterData::StaticClass(), TktxDetailData::StaticClass(),
                     TktxSubdetailData::StaticClass(), TktxDataBand4::StaticClass(),
                     TktxDataBand5::StaticClass(), TktxDataBand6::StaticClass()})
    script->DeclareClass(cls, "TktxDataBand");
  for (TClass cls : {TktxPageHeader::StaticClass(), TktxPageFooter::StaticClass(),
                     TktxColumnHeader::StaticClass(), TktxColumnFooter::StaticClass(),
                     TktxGroupHeader::StaticClass(), TktxGroupFooter::StaticClass(),
                     TktxReportTitle::StaticClass(), TktxReportSummary::StaticClass(),
                     TktxChild::StaticClass(), TktxOverlay::StaticClass()})
    script->DeclareClass(cls, "TktxBand");
  script->DeclareClass(TktxPage::StaticClass(), "TktxComponent");
  script->DeclareClass(TktxReportPage::StaticClass(), "TktxPage");
  TmvClassVariable* dialog = script->DeclareClass(TktxDialogPage::StaticClass(), "TktxPage");
  Method(dialog, "function ShowModal: Integer", [](TObject* self, TmvMethodHelper*) {
    return Variant(As<TktxDialogPage>(self)->ShowModal());
  });
  // Unlike ShowModal, which runs the dialog and returns its result, this property reads or sets
  // the stored result without showing anything.
  Property(
      dialog, "ModalResult", "Integer",
      [](TObject* self) { return Variant(As<TktxDialogPage>(self)->ModalResult()); },
      [](TObject* self, const Variant& value) {
        As<TktxDialogPage>(self)->SetModalResult(Integer(value));
      });
  // This page descends from TktxReportPage, so it has to come after that class, while TktxDataPage
  // hangs directly below TktxPage.
  script->DeclareClass(TktxDMPPage::StaticClass(), "TktxReportPage");
  script->DeclareClass(TktxDataPage::StaticClass(), "TktxPage");
}

// Covers the option objects and the collections a report carries. Variables, styles and arrays
// also get constructors, so a script can create its own instances as well as use those of a
// report.
void DeclareOptionsVariablesStyles(TmvScript* script) {
  TmvClassVariable* engineOptions =
      script->DeclareClass(TktxEngineOptions::StaticClass(), "TPersistent");
  Property(
      engineOptions, "DestroyForms", "Boolean",
      [](TObject* self) { return Variant(As<TktxEngineOptions>(self)->DestroyForms); },
      [](TObject* self, const Variant& value) {
        As<TktxEngineOptions>(self)->DestroyForms = bool(value);
      });
  for (TClass cls : {TktxPrintOptions::StaticClass(), TktxPreviewOptions::StaticClass(),
                     TktxReportOptions::StaticClass()})
    script->DeclareClass(cls, "TPersistent");
  script->DeclareClass(TktxVariable::StaticClass(), "TCollectionItem");
  TmvClassVariable* variables = script->DeclareClass(TktxVariables::StaticClass(), "TCollection");
  Constructor(variables, "constructor Create",
              [](TObject*, TmvMethodHelper*) { return mvObjectToVariant(new TktxVariables); });
  // Variables are looked up by name. On assignment the value is taken with ArgValue, not through a
  // typed helper, so a number stays a number and a string stays a string.
  IndexedProperty(
      variables, "Variables", "String", "Variant",
      [](TObject* self, TmvMethodHelper* c) {
        return As<TktxVariables>(self)->GetVariable(StrArg(c, 0));
      },
      [](TObject* self, TmvMethodHelper* c) {
        As<TktxVariables>(self)->SetVariable(StrArg(c, 0), c->ArgValue(1));
        return Variant();
      },
      true);
  script->DeclareClass(TktxStyleItem::StaticClass(), "TCollectionItem");
  TmvClassVariable* styles = script->DeclareClass(TktxStyles::StaticClass(), "TCollection");
  auto list = [](TObject* self) { return As<TktxStyles>(self); };
  Constructor(styles, "constructor Create(AReport: TktxReport)", [](TObject*, TmvMethodHelper* c) {
    return mvObjectToVariant(new TktxStyles(AsOrNil<TktxReport>(ObjectArg(c, 0))));
  });
  // The index is an integer position; lookup by name goes through Find. The setter ignores its
  // arguments, so assigning to an item leaves the collection unchanged.
  IndexedProperty(
      styles, "Items", "Integer", "TktxStyleItem",
      [=](TObject* self, TmvMethodHelper* c) {
        return mvObjectToVariant(list(self)->Items(IntArg(c, 0)));
      },
      [](TObject*, TmvMethodHelper*) { return Variant(); }, true);
  Method(styles, "function Add: TktxStyleItem",
         [=](TObject* self, TmvMethodHelper*) { return mvObjectToVariant(list(self)->Add()); });
  Method(styles, "function Find(const Name: String): TktxStyleItem",
         [=](TObject* self, TmvMethodHelper* c) {
           return mvObjectToVariant(list(self)->Find(StrArg(c, 0)));
         });
  Method(styles, "procedure Apply", [=](TObject* self, TmvMethodHelper*) {
    list(self)->Apply();
    return Variant();
  });
  Method(styles, "procedure GetList(List: TStrings)", [=](TObject* self, TmvMethodHelper* c) {
    list(self)->GetList(As<TStrings>(ObjectArg(c, 0)));
    return Variant();
  });
  Method(styles, "procedure LoadFromFile(const FileName: String)",
         [=](TObject* self, TmvMethodHelper* c) {
           list(self)->LoadFromFile(StrArg(c, 0));
           return Variant();
         });
  Method(styles, "procedure LoadFromStream(Stream: TStream)",
         [=](TObject* self, TmvMethodHelper* c) {
           list(self)->LoadFromStream(As<TStream>(ObjectArg(c, 0)));
           return Variant();
         });
  Method(styles, "procedure SaveToFile(const FileName: String)",
         [=](TObject* self, TmvMethodHelper* c) {
           list(self)->SaveToFile(StrArg(c, 0));
           return Variant();
         });
  Method(styles, "procedure SaveToStream(Stream: TStream)", [=](TObject* self, TmvMethodHelper* c) {
    list(self)->SaveToStream(As<TStream>(ObjectArg(c, 0)));
    return Variant();
  });
  TmvClassVariable* array = script->DeclareClass(TktxArray::StaticClass(), "TCollection");
  Constructor(array, "constructor Create",
              [](TObject*, TmvMethodHelper*) { return mvObjectToVariant(new TktxArray); });
  // The key is itself a Variant and is passed on unconverted, so an element may be addressed by a
  // number or by a string. That is the difference from TktxVariables, whose keys are strings.
  IndexedProperty(
      array, "Variables", "Variant", "Variant",
      [](TObject* self, TmvMethodHelper* c) {
        return As<TktxArray>(self)->GetVariable(c->ArgValue(0));
      },
      [](TObject* self, TmvMethodHelper* c) {
        As<TktxArray>(self)->SetVariable(c->ArgValue(0), c->ArgValue(1));
        return Variant();
      },
      true);
}

// Exposes the report itself. Loading reports success as a Boolean a script can test, while saving
// and showing return nothing.
void DeclareReport(TmvScript* script) {
  TmvClassVariable* report = script->DeclareClass(TktxReport::StaticClass(), "TktxComponent");
  auto self = [](TObject* obj) { return As<TktxReport>(obj); };
  // The result is already a Variant and is returned as it is, so the expression decides the type
  // the script receives.
  Method(report, "function Calc(const Expr: String): Variant",
         [=](TObject* obj, TmvMethodHelper* c) {
           return self(obj)->CalcExpression(StrArg(c, 0), nullptr, true);
         });
  Method(report, "function GetDataset(const Alias: String): TktxDataset",
         [=](TObject* obj, TmvMethodHelper* c) {
           return mvObjectToVariant(self(obj)->GetDataset(StrArg(c, 0)));
         });
  Method(report, "function LoadFromFile(const FileName: String): Boolean",
         [=](TObject* obj, TmvMethodHelper* c) {
           return Variant(self(obj)->LoadFromFile(StrArg(c, 0)));
         });
  Method(report, "procedure SaveToFile(const FileName: String)",
         [=](TObject* obj, TmvMethodHelper* c) {
           self(obj)->SaveToFile(StrArg(c, 0));
           return Variant();
         });
  Method(report, "procedure ShowReport", [=](TObject* obj, TmvMethodHelper*) {
    self(obj)->ShowReport(true);
    return Variant();
  });
  // Writable as well as readable, so a script can both test whether the report has been terminated
  // and set that state itself.
  Property(
      report, "Terminated", "Boolean",
      [=](TObject* obj) { return Variant(self(obj)->Terminated()); },
      [=](TObject* obj, const Variant& value) { self(obj)->SetTerminated(bool(value)); });
  // Variables is a member held by value, so its address is passed. The script works on the
  // report's own collection, and the pointer is good just as long as the report exists.
  Property(report, "Variables", "TktxVariables",
           [=](TObject* obj) { return mvObjectToVariant(&self(obj)->Variables); });
  Property(report, "Styles", "TktxStyles",
           [=](TObject* obj) { return mvObjectToVariant(self(obj)->Styles()); });
}

void DeclareEngineAndOutline(TmvScript* script) {
  TmvClassVariable* engine = script->DeclareClass(TktxCustomEngine::StaticClass(), "TPersistent");
  auto self = [](TObject* obj) { return As<TktxCustomEngine>(obj); };
  // Anchors are kept by the preview pages and not by the engine. The cast gives null when the
  // engine has no pages object or one of another class, so the callers below test the result
  // before using it.
  auto store = [=](TObject* obj) {
    return dynamic_cast<TktxPreviewPages*>(self(obj)->PreviewPages);
  };
  Method(engine, "procedure AddAnchor(const Text: String)", [=](TObject* obj, TmvMethodHelper* c) {
    if (TktxPreviewPages* pages = store(obj))
      pages->AddAnchor(StrArg(c, 0));
    return Variant();
  });
  // Without a preview pages object the answer is 0, so a script gets a number in either case and
  // needs no separate check. AddAnchor, in the same situation, drops the anchor silently.
  Method(engine, "function GetAnchorPage(const Text: String): Integer",
         [=](TObject* obj, TmvMethodHelper* c) {
           TktxPreviewPages* pages = store(obj);
           return Variant(pages ? pages->GetAnchorPage(StrArg(c, 0)) : 0);
         });
  Method(engine, "procedure NewPage", [=](TObject* obj, TmvMethodHelper*) {
    self(obj)->NewPage();
    return Variant();
  });
  Method(engine, "procedure NewColumn", [=](TObject* obj, TmvMethodHelper*) {
    self(obj)->NewColumn();
    return Variant();
  });
  Method(engine, "procedure ShowBand(Band: TktxBand)", [=](TObject* obj, TmvMethodHelper* c) {
    self(obj)->ShowBand(AsOrNil<TktxBand>(ObjectArg(c, 0)));
    return Variant();
  });
  Method(engine, "procedure StopReport", [=](TObject* obj, TmvMethodHelper*) {
    self(obj)->StopReport();
    return Variant();
  });
  Method(engine, "function FreeSpace: Extended",
         [=](TObject* obj, TmvMethodHelper*) { return Variant(self(obj)->FreeSpace()); });
  script->DeclareClass(TktxEngine::StaticClass(), "TktxCustomEngine");

  TmvClassVariable* outline = script->DeclareClass(TktxCustomOutline::StaticClass(), "TPersistent");
  auto tree = [](TObject* obj) { return As<TktxCustomOutline>(obj); };
  // The script passes just the text; the vertical position is filled in here from the engine's
  // current output position, so the item points at the place reached when the script makes the
  // call.
  Method(outline, "procedure AddItem(const Text: String)", [=](TObject* obj, TmvMethodHelper* c) {
    TktxCustomEngine* engineOf = tree(obj)->Engine();
    // CurY is fractional and the outline wants an integer. In the default rounding mode nearbyint
    // sends halves to the even neighbour, so 10.5 gives 10 and 11.5 gives 12. An outline without
    // an engine uses 0.
    const Integer top = engineOf ? Integer(std::nearbyint(engineOf->CurY)) : 0;
    tree(obj)->AddItem(StrArg(c, 0), top);
    return Variant();
  });
  Method(outline, "procedure LevelRoot", [=](TObject* obj, TmvMethodHelper*) {
    tree(obj)->LevelRoot();
    return Variant();
  });
  Method(outline, "procedure LevelUp", [=](TObject* obj, TmvMethodHelper*) {
    tree(obj)->LevelUp();
    return Variant();
  });
  script->DeclareClass(TktxOutline::StaticClass(), "TktxCustomOutline");
}

// The number a date formats to with the pattern.
Integer DatePart(TmvMethodHelper* call, const char* pattern) {
  // Formatting and parsing back saves a separate calendar calculation. For 7 March 2024 the
  // pattern "d" gives "7", "m" gives "3" and "yyyy" gives "2024", which become 7, 3 and 2024.
  // Standing alone, "m" means the month; it would mean minutes just after an hour.
  return StrToInt(FormatDateTime(pattern, VarToDateTime(call->ArgValue(0))));
}

// Adds functions that belong to no class. The last argument puts each one in a category: dates,
// aggregates or other.
void DeclareFunctions(TmvScript* script) {
  const struct {
    const char* Declaration;
    const char* Pattern;
  } dates[] = {{"function DayOf(Date: TDateTime): Integer", "d"},
               {"function MonthOf(Date: TDateTime): Integer", "m"},
               {"function YearOf(Date: TDateTime): Integer", "yyyy"}};
  for (const auto& date : dates) {
    // The pattern pointer is copied into the handler because the table and the loop variable are
    // gone by the time a script calls it. The string literal it points to lasts for the whole
    // program.
    const char* pattern = date.Pattern;
    script->DeclareFunction(
        date.Declaration,
        [pattern](TObject*, TClass, const AnsiString&, TmvMethodHelper* c) -> Variant {
          return DatePart(c, pattern);
        },
        "ctDate");
  }
  // The report's own script shadows these with its macro functions; here
  // they serve the function catalogue and give 0.
  const auto zero = [](TObject*, TClass, const AnsiString&, TmvMethodHelper*) -> Variant {
    return 0;
  };
  script->DeclareFunction("function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant",
                          zero, "ctOther");
  // These four share one signature, so the declaration is assembled around the name. SUM, for
  // example, becomes "function SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0):
  // Variant".
  for (const char* name : {"SUM", "AVG", "MIN", "MAX"})
    script->DeclareFunction(AnsiString("function ") + name +
                                "(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                            zero, "ctAggregate");
  // COUNT stands outside the loop because it counts rows of a band and takes no expression
  // argument.
  script->DeclareFunction("function COUNT(Band: Variant = 0; Flags: Integer = 0): Variant", zero,
                          "ctAggregate");
}

}  // namespace

// The order of these calls is part of the contract. DeclareComponents must precede the views,
// bands, pages and report, which name its classes as parents, and DeclareWideStrings precedes the
// views because a memo's Lines property uses its type.
TFunctions::TFunctions(TmvScript* script) : TmvRTTIModule(script) {
  DeclareConstants(script);
  DeclareEnums(script);
  // The address of the object is published, not a copy, so what a script changes through this name
  // is changed for other users of the object too.
  script->DeclareObject("ktxGlobalVariables", &ktxGlobalVariables());
  // The two image classes need TGraphic as their parent. When no earlier module has declared it,
  // they are left out and the remaining declarations go on.
  if (script->FindClass("TGraphic")) {
    script->DeclareClass(TJPEGImage::StaticClass(), "TGraphic");
    script->DeclareClass(TPNGObject::StaticClass(), "TGraphic");
  }
  DeclareWideStrings(script);
  DeclareDataSets(script);
  DeclareComponents(script, this);
  DeclareViews(script);
  DeclareBandsAndPages(script);
  DeclareOptionsVariablesStyles(script);
  DeclareReport(script);
  DeclareEngineAndOutline(script);
  DeclareFunctions(script);
}

// The lists handed out by ObjectList are owned through FLists and are freed with the module, so a
// script must not use one after its module is gone.
TFunctions::~TFunctions() = default;

// Copies a native vector into a TList kept per component and per flag. The same TList comes back
// on later reads, so a script that held on to an earlier result sees it refilled. The key is the
// component's address, and entries stay until the module is destroyed.
TList* TFunctions::ObjectList(const std::vector<TktxComponent*>& objects,
                              const TktxComponent* owner, bool all) {
  // Indexing the map creates an empty pointer for a new key, which is why the next test decides
  // whether a list has to be made. The reference lets the new list be stored without a second
  // lookup.
  std::unique_ptr<TList>& list = FLists[{owner, all}];
  if (!list)
    list = std::make_unique<TList>();
  // Emptying first keeps reads from piling up: a component with 3 children, read twice, gives 3
  // entries and not 6. It also means a new component at a reused address does not show the
  // children of the old one.
  list->Clear();
  // A TList stores untyped pointers. The cast fixes the stored address as that of the TObject
  // part, so code that reads the entry back as a TObject gets the right object even if the two
  // addresses differ.
  for (TktxComponent* obj : objects)
    list->Add(static_cast<TObject*>(obj));
  // Ownership stays with the module; callers get a plain pointer and must not free it.
  return list.get();
}

}  // namespace ktx_classrtti

namespace ktx_chboxrtti {

// A small separate module for the check box view. Its class names TktxView as parent, which the
// class module declares, so this one has to be constructed after it on the same script.
TFunctions::TFunctions(TmvScript* script) : TmvRTTIModule(script) {
  script->DeclareEnum("TktxCheckStyle", "csCross, csCheck, csLineCross, csPlus");
  script->DeclareEnum("TktxUncheckStyle", "usEmpty, usCross, usLineCross, usMinus");
  script->DeclareClass(TktxCheckBoxView::StaticClass(), "TktxView");
}

}  // namespace ktx_chboxrtti

// Can be called repeatedly: each of the two modules is added just when the list does not hold it
// yet. The host modules are registered first, since the position of the forms module decides where
// the class module goes.
void ktxRegisterScriptModules() {
  mvRegisterHostModules();
  TmvRTTIModuleList* modules = mvGetRTTIModules();
  // With no module list there is nowhere to register, so the function ends without doing anything
  // further.
  if (!modules)
    return;
  // Returns the position of a module class, or the end of the list when it is absent. It searches
  // anew on each call because an insertion can invalidate positions found before it.
  auto listed = [&](TClass cls) {
    return std::find_if(modules->begin(), modules->end(),
                        [cls](const TmvRTTIModuleClass& m) { return m.Class == cls; });
  };
  if (listed(ktx_classrtti::TFunctions::StaticClass()) == modules->end()) {
    auto forms = listed(mv_iformsrtti::TFunctions::StaticClass());
    // The class module goes directly behind the forms module, ahead of whatever followed it: A,
    // forms, B becomes A, forms, classes, B. If the forms module is not listed, the class module
    // goes at the end, so A, B becomes A, B, classes.
    auto at = forms == modules->end() ? modules->end() : forms + 1;
    modules->insert(at, mvModuleClass<ktx_classrtti::TFunctions>());
  }
  // Appending puts the check box module behind the class module, which by now is in the list and
  // supplies the parent class TktxView.
  if (listed(ktx_chboxrtti::TFunctions::StaticClass()) == modules->end())
    modules->push_back(mvModuleClass<ktx_chboxrtti::TFunctions>());
}
