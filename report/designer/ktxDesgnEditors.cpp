/*
 * Converts, lists, draws and edits the property values that the designer's inspector shows. An
 * editor reads the stored value, turns it into text or a small drawing, and writes the user's text
 * or the result of a dialog back to the object; lengths pass through the shared unit of
 * ktxDesignerUnits in both directions. The event editor also writes handlers into the script and
 * brings up the code page through ktxShowCodeHandler. ktxRegisterDesignerEditors ties this
 * together: it fills the object palette, binds the editors to property types, classes and names,
 * and hides properties, so it has to run before the editors can be found.
 */
#include "report/designer/ktxDesgnEditors.h"

#include <cmath>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/ui/Forms.h"
#include "report/designer/ktxCodeUtils.h"
#include "report/designer/ktxCustomEditors.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxEditFormat.h"
#include "report/designer/ktxEditFrame.h"
#include "report/designer/ktxEditMemo.h"
#include "report/designer/ktxEditPicture.h"
#include "report/designer/ktxEditStrings.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxChBox.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxView.h"
#include "report/output/ktxPrinter.h"

namespace {

// Report coordinates count 96 pixels to the inch whatever the screen's real density, which matters
// only to ScreenOffset.
constexpr Extended kPixelsPerInch = 96;
constexpr Extended kMmPerInch = 25.4L;

[[noreturn]] void InvalidPropertyValue() {
  throw Exception(GetResources()->Get("prInvProp"));
}

// Null both for an object that is not a report component and for a component whose owner is not a
// TktxReport; callers must test the result.
TktxReport* ReportOf(TObject* object) {
  auto* component = dynamic_cast<TktxComponent*>(object);
  return component ? dynamic_cast<TktxReport*>(component->OwnerReport()) : nullptr;
}

// Pixels to the designer's unit and back.
Extended PixelsToUnits(Extended v, Extended ratio) {
  // 192 pixels are 5.08 cm or 2 inches; ratio counts only for characters, where it is the pixels
  // of one character along the axis in question.
  switch (ktxDesignerUnits()) {
    case ruCM:
      return v / kPixelsPerInch * 2.54L;
    case ruInches:
      return v / kPixelsPerInch;
    case ruPixels:
      return v;
    case ruChars:
      return v / ratio;
  }
  return v;
}

// The inverse of PixelsToUnits with the same ratio; a unit added to one switch must be added to
// the other, or a value would change by being shown and stored again.
Extended UnitsToPixels(Extended x, Extended ratio) {
  switch (ktxDesignerUnits()) {
    case ruCM:
      return x * kPixelsPerInch / 2.54L;
    case ruInches:
      return x * kPixelsPerInch;
    case ruPixels:
      return x;
    case ruChars:
      return x * ratio;
  }
  return x;
}

// A text object bound to a dataset field shows the field reference.
void RewriteBoundText(TObject* object) {
  auto* memo = dynamic_cast<TktxCustomMemoView*>(object);
  TktxReport* report = ReportOf(object);
  if (!memo || !report || !memo->HasDataBinding())
    return;
  // Alias Customers with field Name gives [Customers."Name"]. The binding must be written before
  // this runs, since the dataset and the field are read back from the object.
  memo->SetText(
      AnsiToWide("[" + report->GetAlias(memo->DataSet()) + ".\"" + memo->DataField + "\"]"));
}

// The check mark: three polylines one pixel apart.
void DrawCheckMark(TCanvas* canvas, TPoint a, TPoint b, TPoint c) {
  canvas->Pen()->SetColor(clBlack);
  for (Integer dy = 0; dy < 3; ++dy)
    canvas->Polyline({TPoint{a.X, a.Y + dy}, TPoint{b.X, b.Y + dy}, TPoint{c.X, c.Y + dy}});
}

Integer ScreenOffset() {
  return Screen->PixelsPerInch() > 96 ? 2 : 0;
}

// The frame-style sample: 32 pixels long at y.
void DrawFrameSample(TCanvas* canvas, Integer x, Integer y, Integer style) {
  canvas->Pen()->SetColor(clBlack);
  // Style 5 is not handed to the pen: it is drawn as two solid lines, at y - 2 and y, with a gap
  // between. Other styles use y - 1 and y, which looks like one line two pixels thick, and their
  // numbers are cast straight to TPenStyle, so the two enumerations must agree in order.
  const bool doubleLine = style == 5;
  canvas->Pen()->SetStyle(doubleLine ? psSolid : TPenStyle(style));
  for (Integer dy : {doubleLine ? -2 : -1, 0}) {
    canvas->MoveTo(x, y + dy);
    canvas->LineTo(x + 32, y + dy);
  }
  canvas->Pen()->SetStyle(psSolid);
}

}  // namespace

// Returns a reference to one static value, so assigning to the result changes the unit for the
// conversions here from then on. It starts as pixels, and texts already shown do not change until
// they are read again.
TktxRulerUnits& ktxDesignerUnits() {
  static TktxRulerUnits units = ruPixels;
  return units;
}

AnsiString ktxUnitText(Extended value) {
  // 12 gives "12", while 2.5 is written with two decimals, as is a value that misses a whole
  // number by a rounding error.
  if (std::trunc(value) == value)
    return FloatToStr(value);
  return FloatToStrF(value, ffFixed, 15, 2);
}

// ---------------------------------------------------------------------------
// Positions, sizes and paper

TktxLocSizeXProperty::TktxLocSizeXProperty(TktxCustomDesigner* designer)
    : TktxFloatProperty(designer), Ratio(kt1CharX) {}
TktxLocSizeYProperty::TktxLocSizeYProperty(TktxCustomDesigner* designer)
    : TktxLocSizeXProperty(designer) {
  // The base constructor has set the horizontal ratio; the vertical one must replace it
  // afterwards.
  Ratio = kt1CharY;
}
TktxPropertyAttributes TktxLocSizeXProperty::GetAttributes() {
  return {MultiSelect};
}
AnsiString TktxLocSizeXProperty::GetValue() {
  // The text is rounded to two decimals, so storing it again can shift the value: 100 pixels show
  // as 2.65 cm, which is stored as about 100.16 pixels.
  return ktxUnitText(PixelsToUnits(ReadFloat(), Ratio));
}
void TktxLocSizeXProperty::SetValue(const AnsiString& value) {
  WriteFloat(UnitsToPixels(ktxPropTextToFloat(value), Ratio));
}

TktxPaperXProperty::TktxPaperXProperty(TktxCustomDesigner* designer)
    : TktxFloatProperty(designer), Ratio(kt1CharX) {}
TktxPaperYProperty::TktxPaperYProperty(TktxCustomDesigner* designer)
    : TktxPaperXProperty(designer) {
  Ratio = kt1CharY;
}
TktxPropertyAttributes TktxPaperXProperty::GetAttributes() {
  return {MultiSelect};
}
AnsiString TktxPaperXProperty::GetValue() {
  // Paper sizes are kept in millimetres, unlike positions. A width of 210 shows as 21 cm, 8.27
  // inches or 793.70 pixels; characters go through pixels and then divide by Ratio.
  const Extended m = ReadFloat();
  Extended u = m;
  switch (ktxDesignerUnits()) {
    case ruCM:
      u = m / 10;
      break;
    case ruInches:
      u = m / kMmPerInch;
      break;
    case ruPixels:
      u = m * kPixelsPerInch / kMmPerInch;
      break;
    case ruChars:
      u = m * kPixelsPerInch / kMmPerInch / Ratio;
      break;
  }
  return ktxUnitText(u);
}
void TktxPaperXProperty::SetValue(const AnsiString& value) {
  // Each case reverses the one in GetValue, so 8.5 inches are stored as 215.9 mm.
  const Extended x = ktxPropTextToFloat(value);
  Extended m = x;
  switch (ktxDesignerUnits()) {
    case ruCM:
      m = x * 10;
      break;
    case ruInches:
      m = x * kMmPerInch;
      break;
    case ruPixels:
      m = x * kMmPerInch / kPixelsPerInch;
      break;
    case ruChars:
      m = x * kMmPerInch / kPixelsPerInch * Ratio;
      break;
  }
  WriteFloat(m);
}

// ---------------------------------------------------------------------------
// Drawn enumerations

TktxPropertyAttributes TktxBooleanProperty::GetAttributes() {
  return {ValueList, MultiSelect, OwnerDraw};
}
void TktxBooleanProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  // The order fixes the meaning: False is entry 0 and True entry 1, which DrawListItem relies on
  // when it ticks entry 1.
  AddValue("False");
  AddValue("True");
}
void TktxBooleanProperty::DrawValue(TCanvas* canvas, const TRect& rect) {
  TktxPropertyEditor::DrawValue(canvas, rect);
  const Integer h = rect.Bottom - rect.Top;
  canvas->Brush()->SetColor(clWindow);
  // The box is square, since 1 pixel is left above and 4 below: a row 18 high gives 13 by 13. The
  // brush is set first because Rectangle fills with it.
  canvas->Rectangle(rect.Left, rect.Top + 1, rect.Left + h - 5, rect.Bottom - 4);
  if (ReadOrd() != 0) {
    const Integer d = ScreenOffset();
    const Integer x = rect.Left + d, y = rect.Top + d;
    DrawCheckMark(canvas, {x + 2, y + 5}, {x + 4, y + 7}, {x + 9, y + 2});
  }
}
void TktxBooleanProperty::DrawListItem(TCustomListBox* listBox, Integer index, const TRect& rect,
                                       TOwnerDrawState state) {
  TktxPropertyEditor::DrawListItem(listBox, index, rect, state);
  TCanvas* canvas = listBox->Canvas();
  const Integer h = rect.Bottom - rect.Top;
  canvas->Brush()->SetColor(clWindow);
  canvas->Rectangle(rect.Left + 2, rect.Top + 2, rect.Left + h - 2, rect.Bottom - 2);
  if (index == 1) {
    const Integer d = ScreenOffset();
    const Integer x = rect.Left + d, y = rect.Top + d;
    DrawCheckMark(canvas, {x + 5, y + 6}, {x + 7, y + 8}, {x + 12, y + 3});
  }
}

TktxPropertyAttributes TktxBrushProperty::GetAttributes() {
  return {ValueList, MultiSelect, OwnerDraw};
}
void TktxBrushProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  // Names are added in the order of the enumeration, so that an entry's index is its ordinal;
  // DrawListItem casts that index to a brush style.
  for (const AnsiString& name : RootType(GetPropInfo()->PropType)->EnumNames)
    AddValue(name);
}
void TktxBrushProperty::DrawListItem(TCustomListBox* listBox, Integer index, const TRect& rect,
                                     TOwnerDrawState state) {
  TktxPropertyEditor::DrawListItem(listBox, index, rect, state);
  TCanvas* canvas = listBox->Canvas();
  const Integer h = rect.Bottom - rect.Top;
  canvas->Brush()->SetColor(clBlack);
  canvas->Brush()->SetStyle(TBrushStyle(index));
  canvas->Rectangle(rect.Left + 2, rect.Top + 2, rect.Left + h - 2, rect.Bottom - 2);
  // Without the reset, the next fill on this canvas would be hatched.
  canvas->Brush()->SetStyle(bsSolid);
}
void TktxBrushProperty::DrawValue(TCanvas* canvas, const TRect& rect) {
  TktxPropertyEditor::DrawValue(canvas, rect);
  const Integer h = rect.Bottom - rect.Top;
  canvas->Brush()->SetColor(clBlack);
  canvas->Brush()->SetStyle(TBrushStyle(ReadOrd()));
  canvas->Rectangle(rect.Left, rect.Top + 1, rect.Left + h - 5, rect.Bottom - 4);
  canvas->Brush()->SetStyle(bsSolid);
}

TktxPropertyAttributes TktxFrameStyleProperty::GetAttributes() {
  return {ValueList, MultiSelect, OwnerDraw};
}
void TktxFrameStyleProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  for (const AnsiString& name : RootType(GetPropInfo()->PropType)->EnumNames)
    AddValue(name);
}
// Makes room in the list for the sample box, which DrawListItem paints left of the name.
Integer TktxFrameStyleProperty::GetListExtraWidth() {
  return 36;
}
void TktxFrameStyleProperty::DrawListItem(TCustomListBox* listBox, Integer index, const TRect& rect,
                                          TOwnerDrawState) {
  TCanvas* canvas = listBox->Canvas();
  // The inherited drawing is not called here, so the background and the name must be painted too.
  // The name starts at 40, clear of the sample box, which ends at 36.
  canvas->FillRect(rect);
  canvas->TextOut(rect.Left + 40, rect.Top + 1, listBox->Items()->Strings(index));
  canvas->Pen()->SetColor(TColor(0x808080));
  canvas->Brush()->SetColor(clWhite);
  canvas->Rectangle(rect.Left + 2, rect.Top + 2, rect.Left + 36, rect.Bottom - 2);
  DrawFrameSample(canvas, rect.Left + 3, rect.Top + (rect.Bottom - rect.Top) / 2, index);
}
void TktxFrameStyleProperty::DrawValue(TCanvas* canvas, const TRect& rect) {
  canvas->TextOut(rect.Left + 38, rect.Top, GetValue());
  canvas->Pen()->SetColor(TColor(0x808080));
  canvas->Brush()->SetColor(clWhite);
  canvas->Rectangle(rect.Left, rect.Top + 1, rect.Left + 34, rect.Bottom - 4);
  DrawFrameSample(canvas, rect.Left + 1, rect.Top + (rect.Bottom - rect.Top) / 2 - 1,
                  Integer(ReadOrd()));
}

// ---------------------------------------------------------------------------
// Data references

TktxPropertyAttributes TktxDataSetProperty::GetAttributes() {
  return {ValueList, MultiSelect};
}
AnsiString TktxDataSetProperty::GetValue() {
  auto* dataSet = dynamic_cast<TktxDataSet*>(ReadObject());
  TktxReport* report = ReportOf(GetFirstObject());
  if (dataSet && report)
    return report->GetAlias(dataSet);
  return GetResources()->Get("prNotAssigned");
}
void TktxDataSetProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  TktxReport* report = ReportOf(GetFirstObject());
  if (!report)
    return;
  report->GetDataSetList(Values.get(), false);
  // A dataset that itself has a dataset property must not be offered as its own source; it is
  // found in the list by its UserName, and a miss deletes nothing.
  if (auto* self = dynamic_cast<TktxDataSet*>(GetFirstObject())) {
    const Integer i = Values->IndexOf(self->UserName());
    if (i >= 0)
      Values->Delete(i);
  }
}
void TktxDataSetProperty::SetValue(const AnsiString& value) {
  // Empty text clears the link. An unknown name throws before the write, so the old dataset stays.
  if (value.empty()) {
    WriteObject(nullptr);
    return;
  }
  TktxReport* report = ReportOf(GetFirstObject());
  TktxDataSet* dataSet = report ? report->GetDataset(value) : nullptr;
  if (!dataSet)
    InvalidPropertyValue();
  WriteObject(dataSet);
  RewriteBoundText(GetFirstObject());
}

TktxPropertyAttributes TktxDataFieldProperty::GetAttributes() {
  return {ValueList, MultiSelect};
}
AnsiString TktxDataFieldProperty::GetValue() {
  return ReadStr();
}
void TktxDataFieldProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  auto* view = dynamic_cast<TktxView*>(GetFirstObject());
  if (view && view->DataSet())
    view->DataSet()->GetFieldList(Values.get());
}
void TktxDataFieldProperty::SetValue(const AnsiString& value) {
  WriteStr(value);
  RewriteBoundText(GetFirstObject());
}

// ---------------------------------------------------------------------------
// Printers, papers and styles

TktxPropertyAttributes TktxPrinterProperty::GetAttributes() {
  return {ValueList};
}
void TktxPrinterProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  Values->Assign(ktxGetPrinters()->PrinterNames());
  // Inserted after Assign, which replaces the whole list and would drop the default entry.
  Values->Insert(0, GetResources()->Get("prDefault"));
}

TktxPropertyAttributes TktxPaperProperty::GetAttributes() {
  return {ValueList};
}
AnsiString TktxPaperProperty::GetValue() {
  TktxCustomPrinter* printer = ktxGetPrinters()->GetPrinter();
  // With no printer there are no paper names, so the plain number is shown.
  if (!printer)
    return TktxIntegerProperty::GetValue();
  Integer i = printer->IndexOfPaper(Integer(ReadOrd()));
  // A number the printer does not know falls back to the entry for paper 256; if that is missing
  // too, the text is empty.
  if (i < 0)
    i = printer->IndexOfPaper(256);
  return i < 0 ? AnsiString() : printer->PaperList()->Strings(i);
}
void TktxPaperProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  if (TktxCustomPrinter* printer = ktxGetPrinters()->GetPrinter())
    Values->Assign(printer->PaperList());
}
void TktxPaperProperty::SetValue(const AnsiString& value) {
  // Without a printer the name cannot be turned into a number, and the stored size is left
  // unchanged.
  if (TktxCustomPrinter* printer = ktxGetPrinters()->GetPrinter())
    WriteOrd(printer->PaperNumberByName(value));
}

TktxPropertyAttributes TktxStyleProperty::GetAttributes() {
  return {ValueList, MultiSelect};
}
void TktxStyleProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  TktxReport* report = Designer ? Designer->Report : ReportOf(GetFirstObject());
  if (report && report->Styles())
    report->Styles()->GetList(Values.get());
}

// ---------------------------------------------------------------------------
// Script events

TktxShowCodeHandler& ktxShowCodeHandler() {
  // Shared by all callers and empty until someone assigns it through the returned reference, which
  // is why ShowCode tests it before the call.
  static TktxShowCodeHandler handler;
  return handler;
}

namespace {

void ShowCode(TktxCustomDesigner* designer, Integer column, Integer line) {
  // A null page means the code page, and it must be in front before the handler is given the
  // position to show.
  designer->SetPage(nullptr);
  if (ktxShowCodeHandler())
    ktxShowCodeHandler()(designer, column, line);
}

}  // namespace

TktxPropertyAttributes TktxEventProperty::GetAttributes() {
  return {ValueList, MultiSelect};
}

void TktxEventProperty::GetValues() {
  TktxPropertyEditor::GetValues();
  if (!Designer || !Designer->Report || !Designer->GetCode())
    return;
  ktxListEventHandlers(Designer->GetCode(), Designer->Report->ScriptLanguage,
                       GetPropInfo()->PropType->Name, Values.get());
}

// An event that has a handler is merely shown, and the result is false because the property has
// not changed. An empty one gets a name, a handler in the script where none of that name exists,
// and the result true.
bool TktxEventProperty::Edit() {
  if (!TktxDesignerForm::CheckOp(drDontEditReportScript))
    return false;
  TStrings* code = Designer ? Designer->GetCode() : nullptr;
  auto* first = dynamic_cast<TComponent*>(GetFirstObject());
  if (!code || !Designer->Report || !first)
    return false;
  const AnsiString& language = Designer->Report->ScriptLanguage;
  if (!GetValue().empty()) {
    const Integer line = ktxFindEventHandler(code, language, GetValue());
    ShowCode(Designer, 1, line + 3);
    return false;
  }
  const AnsiString name = first->Name() + GetName();
  SetValue(name);
  Integer line = ktxFindEventHandler(code, language, name);
  // A handler of that name may already be in the script; it is reused, and its line is raised by
  // 3, so 10 becomes 13. The line from ktxAddEventHandler is used as it comes.
  if (line >= 0)
    line += 3;
  else
    line = ktxAddEventHandler(code, language, GetPropInfo()->PropType->Name, name);
  // Only the adding can end with -1, since a found line is at least 3 here. The property is
  // emptied before the throw, so it does not name a procedure that is not there.
  if (line == -1) {
    SetValue("");
    throw Exception(GetResources()->Get("dsCantFindProc"));
  }
  ShowCode(Designer, 3, line);
  return true;
}

// ---------------------------------------------------------------------------
// Dialogs

TktxPropertyAttributes TktxFrameProperty::GetAttributes() {
  return {Dialog, MultiSelect, ReadOnly};
}
bool TktxFrameProperty::Edit() {
  auto* frame = dynamic_cast<TktxFrame*>(ReadObject());
  if (!frame)
    return false;
  TktxFrameEditorForm dialog(Designer);
  // The dialog edits a copy, so cancelling leaves the object's frame as it was. The strings and
  // picture editors work the same way.
  dialog.Frame->Assign(frame);
  if (dialog.ShowModal() != mrOk)
    return false;
  frame->Assign(dialog.Frame.get());
  return true;
}

TktxPropertyAttributes TktxMemoProperty::GetAttributes() {
  return {Dialog, ReadOnly};
}
bool TktxMemoProperty::Edit() {
  auto* memo = dynamic_cast<TktxCustomMemoView*>(GetFirstObject());
  if (!memo)
    return false;
  TktxMemoEditorForm dialog(Designer);
  dialog.Memo = memo;
  if (dialog.ShowModal() != mrOk)
    return false;
  memo->SetText(dialog.ResultText);
  return true;
}

TktxPropertyAttributes TktxStringsProperty::GetAttributes() {
  return {Dialog, ReadOnly};
}
bool TktxStringsProperty::Edit() {
  auto* lines = dynamic_cast<TStrings*>(ReadObject());
  if (!lines)
    return false;
  TktxStringsEditorForm dialog(Designer);
  dialog.Memo->Lines()->Assign(lines);
  if (dialog.ShowModal() != mrOk)
    return false;
  lines->Assign(dialog.Memo->Lines());
  return true;
}

TktxPropertyAttributes TktxPictureProperty::GetAttributes() {
  return {Dialog, ReadOnly};
}
AnsiString TktxPictureProperty::GetValue() {
  auto* picture = dynamic_cast<TPicture*>(ReadObject());
  // Three states count as empty: no picture, a picture without a graphic, and a graphic that is
  // itself empty. The order of the tests protects the later ones from null.
  const bool empty = !picture || !picture->Graphic() || picture->Graphic()->Empty();
  return GetResources()->Get(empty ? "prNotAssigned" : "prPict");
}
bool TktxPictureProperty::Edit() {
  auto* picture = dynamic_cast<TPicture*>(ReadObject());
  if (!picture)
    return false;
  TktxPictureEditorForm dialog(Designer);
  dialog.Image->Picture()->Assign(picture);
  if (dialog.ShowModal() != mrOk)
    return false;
  picture->Assign(dialog.Image->Picture());
  // The undo snapshots keep a picture object's picture by its number in the
  // designer's cache.
  auto* form = dynamic_cast<TktxDesignerForm*>(Designer);
  auto* view = dynamic_cast<TktxPictureView*>(GetFirstObject());
  // The cache belongs to the designer window and takes picture objects, so a TPicture property of
  // another object is skipped.
  if (form && view && view->Picture() == picture)
    form->PictureCache()->AddPicture(view);
  return true;
}

TktxPropertyAttributes TktxBitmapProperty::GetAttributes() {
  return {Dialog, ReadOnly};
}
AnsiString TktxBitmapProperty::GetValue() {
  return GetResources()->Get("prPict");
}
bool TktxBitmapProperty::Edit() {
  auto* bitmap = dynamic_cast<TBitmap*>(ReadObject());
  if (!bitmap)
    return false;
  TktxPictureEditorForm dialog(Designer);
  dialog.Image->Picture()->SetGraphic(bitmap);
  if (dialog.ShowModal() != mrOk)
    return false;
  // Clearing the picture in the dialog leaves no graphic; the bitmap object then stays in place
  // and shrinks to 0 by 0.
  if (TGraphic* graphic = dialog.Image->Picture()->Graphic())
    bitmap->Assign(graphic);
  else
    bitmap->SetSize(0, 0);
  return true;
}

TktxPropertyAttributes TktxDisplayFormatProperty::GetAttributes() {
  return {Dialog, MultiSelect, ReadOnly};
}
bool TktxDisplayFormatProperty::Edit() {
  auto* format = dynamic_cast<TktxFormat*>(ReadObject());
  if (!format)
    return false;
  TktxFormatEditorForm dialog(Designer);
  dialog.Format->Assign(format);
  if (dialog.ShowModal() != mrOk)
    return false;
  // The format goes to the whole selection, not just to the object read above; without a designer
  // that one object is the target.
  std::vector<TktxComponent*> targets;
  if (Designer)
    targets = Designer->SelectionList;
  else if (auto* first = GetFirstReportObject())
    targets.push_back(first);
  for (TktxComponent* object : targets) {
    auto* memo = dynamic_cast<TktxCustomMemoView*>(object);
    if (memo && !memo->Restrictions.Contains(rfDontModify))
      memo->SetDisplayFormat(dialog.Format.get());
  }
  return true;
}

// ---------------------------------------------------------------------------
// Registrations

namespace {

// Bit i stands for TktxPageKind(i): 3 includes kinds 0 and 1, 8 kind 3, and 10 kinds 1 and 3. Bits
// above the fourth are ignored.
TktxPageKinds KindsOfBits(Integer bits) {
  TktxPageKinds kinds;
  for (Integer i = 0; i < 4; ++i)
    if (bits & (1 << i))
      kinds.Include(TktxPageKind(i));
  return kinds;
}

void RegisterPalette() {
  TktxObjectCollection* objects = ktxGetObjectRegistry();
  // The dot-matrix objects and the check box come first, as the engine's
  // units put them.
  objects->RegisterObject<TktxDMPMemoView>(nullptr, "", "", 0, 2, KindsOfBits(8));
  objects->RegisterObject<TktxDMPLineView>(nullptr, "", "", 0, 5, KindsOfBits(8));
  objects->RegisterObject<TktxDMPCommand>(nullptr, "", "", 0, 21, KindsOfBits(8));
  objects->RegisterObject<TktxCheckBoxView>(nullptr, "", "", 0, 24, {});
  objects->RegisterObject<TktxMemoView>(nullptr, "", "", 0, 2, KindsOfBits(3));
  objects->RegisterObject<TktxPictureView>(nullptr, "", "", 0, 3, {});
  objects->RegisterObject<TktxSubreport>(nullptr, "", "", 0, 4, KindsOfBits(10));
  objects->RegisterObject<TktxSysMemoView>(nullptr, "", "", 0, 32, {});
  objects->AddCategory("Draw", nullptr, "obCatDraw", 6);
  objects->AddCategory("Other", nullptr, "obCatOther", 66);
  objects->RegisterObject<TktxLineView>(nullptr, "", "Draw", 0, 5, KindsOfBits(3));
  // The same class is registered four times, told apart by flags; flags start at 1, hence the
  // index flags - 1: 1 takes image 7 and 4 takes 65.
  const Integer diagonalImages[] = {7, 63, 64, 65};
  for (Word flags = 1; flags <= 4; ++flags)
    objects->RegisterObject<TktxLineView>(nullptr, "obDiagLine", "Draw", flags,
                                          diagonalImages[flags - 1], {});
  // The position in this table becomes the shape's flags, so the order matters: obEllipse is 2.
  const std::pair<const char*, Integer> shapes[] = {
      {"obRect", 8}, {"obRoundRect", 9}, {"obEllipse", 10}, {"obTrian", 11}, {"obDiamond", 31}};
  for (Word flags = 0; flags < 5; ++flags)
    objects->RegisterObject<TktxShapeView>(nullptr, shapes[flags].first, "Draw", flags,
                                           shapes[flags].second, {});
}

// An editor is bound by property type, class and property name. A null class or an empty name
// leaves that part open, so a bool is served in whatever class it appears, while Left needs a
// TktxComponent.
void RegisterEditors() {
  const PTypeInfo extended = TypeInfo<Extended>();
  const PTypeInfo integer = TypeInfo<Integer>();
  const PTypeInfo string = TypeInfo<AnsiString>();
  const TClass component = TktxComponent::StaticClass();
  const TClass page = TktxReportPage::StaticClass();
  ktxRegisterPropertyEditor<TktxLocSizeXProperty>(extended, component, "Left");
  ktxRegisterPropertyEditor<TktxLocSizeYProperty>(extended, component, "Top");
  ktxRegisterPropertyEditor<TktxLocSizeXProperty>(extended, component, "Width");
  ktxRegisterPropertyEditor<TktxLocSizeYProperty>(extended, component, "Height");
  ktxRegisterPropertyEditor<TktxPaperXProperty>(extended, page, "PaperWidth");
  ktxRegisterPropertyEditor<TktxPaperYProperty>(extended, page, "PaperHeight");
  ktxRegisterPropertyEditor<TktxPaperXProperty>(extended, page, "LeftMargin");
  ktxRegisterPropertyEditor<TktxPaperXProperty>(extended, page, "RightMargin");
  ktxRegisterPropertyEditor<TktxPaperYProperty>(extended, page, "TopMargin");
  ktxRegisterPropertyEditor<TktxPaperYProperty>(extended, page, "BottomMargin");
  ktxRegisterPropertyEditor<TktxPaperProperty>(integer, page, "PaperSize");
  // Events have no single type to bind to, so their editor is registered by class with a factory
  // and then named to the registry as the event editor.
  ktxRegisterPropertyEditorClass(TktxEventProperty::StaticClass(), [](TktxCustomDesigner* d) {
    return std::make_unique<TktxEventProperty>(d);
  });
  ktxGetPropertyEditorRegistry()->SetEventEditor(TktxEventProperty::StaticClass());
  ktxRegisterPropertyEditor<TktxBooleanProperty>(TypeInfo<bool>(), nullptr, "");
  ktxRegisterPropertyEditor<TktxFrameProperty>(ClassTypeInfo(TktxFrame::StaticClass()), nullptr,
                                               "");
  ktxRegisterPropertyEditor<TktxPictureProperty>(ClassTypeInfo(TPicture::StaticClass()), nullptr,
                                                 "");
  ktxRegisterPropertyEditor<TktxBitmapProperty>(ClassTypeInfo(TBitmap::StaticClass()), nullptr, "");
  ktxRegisterPropertyEditor<TktxDataSetProperty>(ClassTypeInfo(TktxDataSet::StaticClass()), nullptr,
                                                 "");
  ktxRegisterPropertyEditor<TktxDataFieldProperty>(string, TktxView::StaticClass(), "DataField");
  ktxRegisterPropertyEditor<TktxStringsProperty>(ClassTypeInfo(TStrings::StaticClass()), nullptr,
                                                 "");
  ktxRegisterPropertyEditor<TktxMemoProperty>(nullptr, TktxCustomMemoView::StaticClass(), "Memo");
  ktxRegisterPropertyEditor<TktxBrushProperty>(TypeInfo<TBrushStyle>(), nullptr, "");
  ktxRegisterPropertyEditor<TktxFrameStyleProperty>(TypeInfo<TktxFrameStyle>(), nullptr, "");
  ktxRegisterPropertyEditor<TktxDisplayFormatProperty>(string, TktxMemoView::StaticClass(),
                                                       "DisplayFormat");
  ktxRegisterPropertyEditor<TktxDisplayFormatProperty>(string, TktxDMPMemoView::StaticClass(),
                                                       "DisplayFormat");
  ktxRegisterPropertyEditor<TktxStyleProperty>(string, TktxMemoView::StaticClass(), "Style");
  ktxRegisterPropertyEditor<TktxLocSizeXProperty>(extended, TktxDataBand::StaticClass(),
                                                  "ColumnWidth");
  ktxRegisterPropertyEditor<TktxLocSizeXProperty>(extended, TktxDataBand::StaticClass(),
                                                  "ColumnGap");
  ktxRegisterPropertyEditor<TktxPrinterProperty>(string, TktxPrintOptions::StaticClass(),
                                                 "Printer");
  ktxRegisterPropertyEditor<TktxPaperProperty>(integer, TktxPrintOptions::StaticClass(),
                                               "PrintOnSheet");
  // These three are matched by type and name, whatever the class.
  ktxRegisterPropertyEditor<TktxLocSizeXProperty>(extended, nullptr, "NextCrossGap");
  ktxRegisterPropertyEditor<TktxLocSizeXProperty>(extended, nullptr, "AddWidth");
  ktxRegisterPropertyEditor<TktxLocSizeYProperty>(extended, nullptr, "AddHeight");
}

void HideEngineProperties() {
  // The names for a class form one string separated by semicolons. Where it is split over two
  // literals, the first must end with a semicolon, or the names on both sides would fuse into one.
  const std::pair<TClass, const char*> hidden[] = {
      {TktxReport::StaticClass(),
       "DefaultLanguage;IniFile;Name;Preview;ScriptLanguage;ScriptText;Tag;Variables;DataSetName;"
       "DotMatrixReport;OldStyleProgress;ShowProgress;StoreInDFM;ParentReport"},
      {TktxEngineOptions::StaticClass(),
       "NewSilentMode;MaxMemSize;PrintIfEmpty;SilentMode;TempDir;UseFileCache"},
      {TktxPreviewOptions::StaticClass(),
       "AllowEdit;Buttons;DoubleBuffered;Maximized;MDIChild;Modal;ShowCaptions;Zoom;ZoomMode"},
      {TktxReportOptions::StaticClass(), "CreateDate;LastChange;Compressed;Password"},
      {TktxReportPage::StaticClass(),
       "Bin;BinOtherPages;ColumnWidth;ColumnPositions;DataSetName;HGuides;VGuides"},
      {TktxDMPPage::StaticClass(), "BackPicture;Color;Font;Frame"},
      {TktxReportComponent::StaticClass(), "GroupIndex"},
      {TktxView::StaticClass(), "DataSetName"},
      {TktxBand::StaticClass(), "Vertical"},
      {TktxDataBand::StaticClass(), "DataSetName"},
      {TktxGroupHeader::StaticClass(), "DrillName"},
      {TFont::StaticClass(), "Height;Pitch"},
      {TktxHighlight::StaticClass(), "Active"},
      {TktxPictureView::StaticClass(), "ImageIndex"},
      {TktxSubreport::StaticClass(), "Page"},
      {TktxDataPage::StaticClass(), "Left;Tag;Top;Visible"},
      {TktxCustomMemoView::StaticClass(), "FirstParaBreak;LastParaBreak"}};
  for (const auto& [cls, names] : hidden)
    ktxHideClassProperties(cls, names);
}

}  // namespace

// May be called repeatedly: the tool window texts and the standard editors are set up on each
// call, the rest only while the registry lacks the boolean editor.
void ktxRegisterDesignerEditors() {
  ktxAddToolWindowTexts();
  ktxRegisterStandardPropertyEditors();
  // The registry may have been made anew since the last call.
  const TktxPropertyEditorCollection* registry = ktxGetPropertyEditorRegistry();
  // TktxBooleanProperty serves as the mark of an earlier run, because RegisterEditors puts it
  // there. Removing that registration would make the palette and the editors be entered again on
  // each call.
  for (Integer i = 0; i < registry->Count(); ++i)
    if (registry->GetItems(i)->EditorClass == TktxBooleanProperty::StaticClass())
      return;
  ktxRegisterScriptTables();
  RegisterPalette();
  ktxRegisterComponentEditors();
  RegisterEditors();
  HideEngineProperties();
}
