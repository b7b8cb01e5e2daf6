// The designer window's Text and Frame toolbars: font, alignment, frame,
// fill, rotation, style and grid snapping over the selection, the toolbars'
// state from the selection, and the sample format of new text objects.
#include <cmath>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditHighlight.h"
#include "report/designer/ktxPopupForm.h"
#include "report/designer/ktxSelectors.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxView.h"
#include "report/output/ktxPreviewControls.h"

// ---------------------------------------------------------------------------
// Sample format

TSampleFormat::TSampleFormat() {
  // Clear also creates the memo, so ApplySample and SetAsSample can dereference FMemo without a
  // null check.
  Clear();
}

// Defined here, where TktxMemoView is a complete type, because unique_ptr needs the full type to
// delete the memo.
TSampleFormat::~TSampleFormat() = default;

// Replaces the sample memo with a fresh one, so whatever format was picked up before is dropped.
// Without a designer component the new memo keeps the values its own constructor gave it.
void TSampleFormat::Clear() {
  FMemo = std::make_unique<TktxMemoView>(nullptr);
  if (TktxDesigner* comp = ktxDesignerComp()) {
    FMemo->SetFont(comp->DefaultFont());
    FMemo->RTLReading = comp->RTLLanguage;
    // The parent-font flag is written after SetFont, here and in ApplySample, so whatever setting
    // the font does to the flag, the value copied last stands.
    FMemo->SetParentFont(comp->MemoParentFont);
  }
}

// Copies the look of the sample onto a view: colour, font, frame, alignment and reading order. The
// named style, the rotation and the highlight are not part of the sample.
void TSampleFormat::ApplySample(TktxCustomMemoView* view) {
  view->Color = FMemo->Color;
  // A dot-matrix text keeps its own font, since its look comes from the dot-matrix font style
  // instead.
  if (!dynamic_cast<TktxDMPMemoView*>(view))
    view->SetFont(FMemo->Font());
  view->SetFrame(FMemo->Frame());
  view->HAlign = FMemo->HAlign;
  view->VAlign = FMemo->VAlign;
  view->RTLReading = FMemo->RTLReading;
  view->SetParentFont(FMemo->ParentFont());
}

// Takes colour, frame, alignment and reading order from a view into the sample. ApplyFormat calls
// it after each change to a text object, so the sample follows the latest formatting.
void TSampleFormat::SetAsSample(TktxCustomMemoView* view) {
  FMemo->Color = view->Color;
  // The font of a dot-matrix text is left out, so the sample keeps the last ordinary font for
  // later ordinary texts.
  if (!dynamic_cast<TktxDMPMemoView*>(view))
    FMemo->SetFont(view->Font());
  FMemo->SetFrame(view->Frame());
  FMemo->HAlign = view->HAlign;
  FMemo->VAlign = view->VAlign;
  FMemo->RTLReading = view->RTLReading;
  view->SetParentFont(FMemo->ParentFont());
}

// ---------------------------------------------------------------------------
// Controls

namespace {

// The values travel in the Tag of a button, combo box or menu item and pick the case in
// ApplyFormatTo. ApplyFormat also compares them as ranges (up to tgFontColor, tgFrameTop to
// tgFrameWidth, from tgDMPFirst up), so a new or renumbered tag must stay inside the right range.
enum TFormatTag : Integer {
  tgFontName = 0,
  tgFontSize = 1,
  tgBold = 2,
  tgItalic = 3,
  tgUnderline = 4,
  tgFontColor = 5,
  tgHighlight = 6,
  // Tags 8, 9 and 12 have no name here; CreateFormatControls and ApplyFormatTo use them as plain
  // numbers for the buttons between the named ones.
  tgAlignLeft = 7,
  tgAlignBlock = 10,
  tgAlignTop = 11,
  tgAlignBottom = 13,
  tgFrameTop = 20,
  tgFrameBottom = 21,
  tgFrameLeft = 22,
  tgFrameRight = 23,
  tgFrameAll = 24,
  tgFrameNo = 25,
  tgFillColor = 26,
  tgFrameColor = 27,
  tgFrameStyle = 28,
  tgFrameWidth = 29,
  tgRotation = 30,
  tgSetToGrid = 31,
  tgShadow = 32,
  tgStyle = 33,
  // A dot-matrix tag is tgDMPFirst plus the ordinal of a TktxDMPFontStyle, so the nine styles 0 to
  // 8 fill 34 to 42 without a gap.
  tgDMPFirst = 34,
  tgDMPLast = 42,
  // Lies above tgDMPLast, so the dot-matrix range test skips it while ApplyFormat's "tag >=
  // tgDMPFirst" test for refreshing the toolbars includes it.
  tgFont = 43,
};

// Kept as text and sent through TextToFloat and FloatToStr when the combo box is filled, so the
// entries are spelled the same way as the caption made from a frame's actual width.
const char* const kFrameWidths[] = {"0.1", "0.5", "1", "1.5", "2", "3", "4",
                                    "5",   "6",   "7", "8",   "9", "10"};

// The frame the frame buttons act on: a view's, or a report page's.
TktxFrame* FrameOf(TktxComponent* obj) {
  // A null or frameless object gives null, so callers test the result before they touch the frame.
  if (auto* view = dynamic_cast<TktxView*>(obj))
    return view->Frame();
  if (auto* page = dynamic_cast<TktxReportPage*>(obj))
    return page->Frame();
  return nullptr;
}

void AddSeparator(TComponent* owner, TToolBar* bar) {
  auto* separator = new TToolButton(owner);
  separator->SetParent(bar);
  separator->SetStyle(tbsSeparator);
  separator->SetWidth(8);
}

// The dot-matrix font style of a dot-matrix text, line or page; false when
// the object has none.
bool GetDMPFontStyle(TktxComponent* obj, TktxDMPFontStyles& style) {
  // On false the caller's style is left as it was. A null object also gives false, which
  // ShowFormatOfSelection relies on when nothing is selected.
  if (auto* memo = dynamic_cast<TktxDMPMemoView*>(obj))
    style = memo->FontStyle();
  else if (auto* line = dynamic_cast<TktxDMPLineView*>(obj))
    style = line->FontStyle();
  else if (auto* page = dynamic_cast<TktxDMPPage*>(obj))
    style = page->FontStyle();
  else
    return false;
  return true;
}

// Handles the same three classes as GetDMPFontStyle and does nothing for others; a class added to
// one must be added to the other, or its style could be read but not written.
void SetDMPFontStyle(TktxComponent* obj, TktxDMPFontStyles style) {
  if (auto* memo = dynamic_cast<TktxDMPMemoView*>(obj))
    memo->SetFontStyle(style);
  else if (auto* line = dynamic_cast<TktxDMPLineView*>(obj))
    line->SetFontStyle(style);
  else if (auto* page = dynamic_cast<TktxDMPPage*>(obj))
    page->SetFontStyle(style);
}

// Asks the type information instead of the class, so an object qualifies by having the property. A
// null object has none.
bool HasProperty(TktxComponent* obj, const char* name) {
  return obj && GetPropInfo(static_cast<TObject*>(obj), name) != nullptr;
}

// Lets the button up even when it is the last one down of its group (the
// alignment buttons): a group may not otherwise be left all up.
void LetUp(TToolButton* button) {
  // The old AllowAllUp value is put back afterwards, so the user's own clicks still follow the
  // rule of the group.
  const bool allUp = button->AllowAllUp();
  button->SetAllowAllUp(true);
  button->SetDown(false);
  button->SetAllowAllUp(allUp);
}

}  // namespace

// Wires the button to ToolButtonClick, which tells buttons apart by their tag. Buttons that first
// need a popup or a dialog get another OnClick from the caller afterwards.
TToolButton* TktxDesignerForm::NewToolButton(TToolBar* bar, Integer tag, const AnsiString& hint,
                                             bool check) {
  auto* button = new TToolButton(this);
  button->SetParent(bar);
  button->SetTag(tag);
  button->SetHint(hint);
  if (check)
    button->SetStyle(tbsCheck);
  button->OnClick = [this](TObject* sender) { ToolButtonClick(sender); };
  return button;
}

// Builds both toolbars once. The popups come last because CreateFormatPopups attaches the rotation
// menu to RotateB, which must exist by then.
void TktxDesignerForm::CreateFormatControls(TWinControl* parent) {
  FTextTB = new TToolBar(this);
  FTextTB->SetName("TextTB");
  FTextTB->SetParent(parent);
  FTextTB->SetAlign(alLeft);
  FTextTB->SetWidth(620);
  FontNameCB = new TktxFontComboBox(this);
  FontNameCB->SetParent(FTextTB);
  FontNameCB->SetTag(tgFontName);
  FontNameCB->SetWidth(120);
  FontNameCB->RebuildList();
  FontNameCB->OnSelect = [this](TObject* sender) { ToolButtonClick(sender); };
  FontSizeCB = new TComboBox(this);
  FontSizeCB->SetParent(FTextTB);
  FontSizeCB->SetTag(tgFontSize);
  FontSizeCB->SetWidth(40);
  for (const char* size : {"5", "6", "7", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22",
                           "24", "26", "28", "36", "48", "72"})
    FontSizeCB->Items()->Add(size);
  FontSizeCB->OnSelect = [this](TObject* sender) { ToolButtonClick(sender); };
  BoldB = NewToolButton(FTextTB, tgBold, "Полужирный"_a, true);
  ItalicB = NewToolButton(FTextTB, tgItalic, "Курсив"_a, true);
  UnderlineB = NewToolButton(FTextTB, tgUnderline, "Подчеркивание"_a, true);
  FontColorB = NewToolButton(FTextTB, tgFontColor, "Цвет шрифта"_a, false);
  HighlightB = NewToolButton(FTextTB, tgHighlight, "Условное выделение"_a, false);
  HighlightB->OnClick = [this](TObject* sender) { HighlightBClick(sender); };
  // The tag stands for no format and the click handler is removed: the angle is chosen from the
  // drop-down menu, whose items call RotationClick.
  RotateB = NewToolButton(FTextTB, -1, "Поворот текста"_a, false);
  RotateB->OnClick = nullptr;
  AddSeparator(this, FTextTB);
  TextAlignLeftB = NewToolButton(FTextTB, 7, "Выровнять текст влево"_a, true);
  TextAlignCenterB = NewToolButton(FTextTB, 8, "Центрировать текст по горизонтали"_a, true);
  TextAlignRightB = NewToolButton(FTextTB, 9, "Выровнять текст вправо"_a, true);
  TextAlignBlockB = NewToolButton(FTextTB, 10, "Выровнять текст по ширине"_a, true);
  // A separator keeps the two alignment groups apart: a group is the run of
  // grouped buttons side by side.
  AddSeparator(this, FTextTB);
  TextAlignTopB = NewToolButton(FTextTB, 11, "Выровнять по верхнему краю"_a, true);
  TextAlignMiddleB = NewToolButton(FTextTB, 12, "Центрировать текст по вертикали"_a, true);
  TextAlignBottomB = NewToolButton(FTextTB, 13, "Выровнять по нижнему краю"_a, true);
  // Grouping makes the buttons of one run exclusive. ApplyFormatTo depends on this, since it takes
  // the first button it finds down as the chosen alignment.
  for (TToolButton* b : {TextAlignLeftB, TextAlignCenterB, TextAlignRightB, TextAlignBlockB,
                         TextAlignTopB, TextAlignMiddleB, TextAlignBottomB})
    b->SetGrouped(true);
  FontB = NewToolButton(FTextTB, tgFont, "Параметры шрифта"_a, false);
  FontB->OnClick = [this](TObject* sender) { FontBClick(sender); };
  StyleCB = new TComboBox(this);
  StyleCB->SetParent(FTextTB);
  StyleCB->SetTag(tgStyle);
  StyleCB->SetWidth(100);
  StyleCB->OnSelect = [this](TObject* sender) { ToolButtonClick(sender); };

  FFrameTB = new TToolBar(this);
  FFrameTB->SetName("FrameTB");
  FFrameTB->SetParent(parent);
  FFrameTB->SetAlign(alLeft);
  FFrameTB->SetWidth(300);
  FrameTopB = NewToolButton(FFrameTB, tgFrameTop, "Верхняя линия"_a, true);
  FrameBottomB = NewToolButton(FFrameTB, tgFrameBottom, "Нижняя линия"_a, true);
  FrameLeftB = NewToolButton(FFrameTB, tgFrameLeft, "Левая линия"_a, true);
  FrameRightB = NewToolButton(FFrameTB, tgFrameRight, "Правая линия"_a, true);
  FrameAllB = NewToolButton(FFrameTB, tgFrameAll, "Все линии рамки"_a, false);
  FrameNoB = NewToolButton(FFrameTB, tgFrameNo, "Убрать рамку"_a, false);
  ShadowB = NewToolButton(FFrameTB, tgShadow, "Тень"_a, true);
  FillColorB = NewToolButton(FFrameTB, tgFillColor, "Цвет заливки"_a, false);
  FrameColorB = NewToolButton(FFrameTB, tgFrameColor, "Цвет рамки"_a, false);
  // Each handler captures its own copy of the button pointer, because ShowColorSelector needs the
  // button both to place the picker and to choose the starting colour.
  for (TToolButton* button : {FontColorB, FillColorB, FrameColorB})
    button->OnClick = [this, button](TObject*) { ShowColorSelector(button); };
  FrameStyleB = NewToolButton(FFrameTB, tgFrameStyle, "Стиль рамки"_a, false);
  FrameStyleB->OnClick = [this](TObject* sender) { FrameStyleBClick(sender); };
  FrameWidthCB = new TComboBox(this);
  FrameWidthCB->SetParent(FFrameTB);
  FrameWidthCB->SetTag(tgFrameWidth);
  FrameWidthCB->SetWidth(50);
  FrameWidthCB->OnSelect = [this](TObject* sender) { ToolButtonClick(sender); };
  // ApplyFormat uses the sample format without a null check, so it has to exist before a toolbar
  // click can reach it.
  FSampleFormat = std::make_unique<TSampleFormat>();
  CreateFormatPopups();
}

void TktxDesignerForm::CreateFormatPopups() {
  RotationPopup = new TPopupMenu(this);
  static const Integer angles[] = {0, 45, 90, 180, 270};
  for (Integer i = 0; i < 5; ++i) {
    auto* item = new TMenuItem(this);
    // Captions are found by position, so the resource strings from 2456 on must stay in the order
    // of the angles: index 2 takes string 2458 for 90 degrees.
    item->SetCaption(GetResourceString(2456 + i));
    item->SetTag(tgRotation);
    item->SetHelpContext(angles[i]);
    // All five items share one tag, so the angle cannot come from the tag and is captured by value
    // for each item.
    item->OnClick = [this, angle = angles[i]](TObject*) { RotationClick(angle); };
    RotationPopup->Items()->Add(item);
  }
  RotateB->SetStyle(tbsDropDown);
  RotateB->SetDropdownMenu(RotationPopup);

  DMPPopup = new TPopupMenu(this);
  // The order must match the ordinals of TktxDMPFontStyle. UnderlineMI at index 2 gets tag 36, and
  // ApplyFormatTo turns 36 back into style 2.
  static const char* const names[] = {"BoldMI",        "ItalicMI",    "UnderlineMI",
                                      "SuperScriptMI", "SubScriptMI", "CondensedMI",
                                      "WideMI",        "N12cpiMI",    "N15cpiMI"};
  for (Integer bit = 0; bit < 9; ++bit) {
    auto* item = new TMenuItem(this);
    item->SetName(names[bit]);
    item->SetCaption(GetResourceString(2462 + bit));
    item->SetTag(tgDMPFirst + bit);
    item->OnClick = [this](TObject* sender) { DMPMenuClick(sender); };
    DMPPopup->Items()->Add(item);
  }
}

// Rebuilds the list from the report's styles. Entry 0 stands for "no style": ApplyFormatTo maps it
// to an empty style name, and ShowFormatOfSelection falls back to it for a name not in the list.
void TktxDesignerForm::UpdateStyleList() {
  StyleCB->Items()->Clear();
  StyleCB->Items()->Add(GetResources()->Get("dsNoStyle"));
  TStringList names;
  Report->Styles()->GetList(&names);
  StyleCB->Items()->AddStrings(&names);
}

// ---------------------------------------------------------------------------
// Applying

void TktxDesignerForm::ToolButtonClick(TObject* sender) {
  // Ignores a sender without a tag to read, and clicks or selections raised while
  // UpdateFormatControls is setting the controls.
  auto* component = dynamic_cast<TComponent*>(sender);
  if (!component || FUpdatingFormat)
    return;
  const Integer tag = Integer(component->Tag());
  if (tag >= tgDMPFirst && tag <= tgDMPLast) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    // The check mark still shows the state before the click, so the new state is its opposite. It
    // is decided once, and all selected objects end up alike instead of each being flipped.
    FDMPStyleOn = !(item && item->Checked());
  }
  if (tag == tgFont) {
    TktxComponent* first = FirstSelected();
    // The dialog starts from the first selected object's font, but the font chosen goes to the
    // whole selection.
    if (!first)
      return;
    TFontDialog dialog(this);
    dialog.SetFont(first->Font());
    dialog.SetOptions(TFontDialogOptions{fdEffects, fdForceFontExist});
    if (!dialog.Execute())
      return;
    // Copied because the dialog and its font end with this block, while ApplyFormat runs after it.
    FChosenFont = std::make_unique<TFont>();
    FChosenFont->Assign(dialog.Font());
  }
  // The chosen font is released even if applying throws, so a later call with tgFont cannot apply
  // an old choice.
  TryFinally([&] { ApplyFormat(tag); }, [&] { FChosenFont.reset(); });
}

void TktxDesignerForm::RotationClick(Integer degrees) {
  // The angle is handed over in a field because ApplyFormatTo receives just the object and the
  // tag; colours and frame styles take the same route.
  FLastRotation = degrees;
  ApplyFormat(tgRotation);
}

void TktxDesignerForm::ShowColorSelector(TToolButton* button) {
  // The picker opens on the colour of the first view in the selection, read from the font, frame
  // or fill by button. If no view is selected, as with a page alone, it stays clNone.
  TColor initial = clNone;
  for (Pointer p : FSelectedList.List())
    if (auto* view = dynamic_cast<TktxView*>(static_cast<TObject*>(p))) {
      initial = button == FontColorB    ? view->Font()->Color()
                : button == FrameColorB ? view->Frame()->Color()
                                        : view->Color;
      break;
    }
  // The picker lives in its own popup window, which frees it.
  auto* selector = new TktxColorSelector(button);
  selector->Color = initial;
  selector->OtherCaption = GetResources()->Get("dsColorOth");
  selector->OnColorChanged = [this](TObject* sender) {
    auto* picked = static_cast<TktxColorSelector*>(sender);
    // The picker's Tag is passed on as the format tag, so it decides which colour of the objects
    // is changed.
    ColorSelected(Integer(picked->Tag()), picked->Color);
    // Closing comes last because the popup window owns the picker; after this call the picker must
    // not be used.
    picked->PopupForm()->Close();
  };
}

void TktxDesignerForm::FrameStyleBClick(TObject*) {
  auto* selector = new TktxLineSelector(FrameStyleB);
  selector->OnStyleChanged = [this](TObject* sender) {
    auto* picked = static_cast<TktxLineSelector*>(sender);
    LineStyleSelected(TktxFrameStyle(picked->Style));
    picked->PopupForm()->Close();
  };
}

void TktxDesignerForm::HighlightBClick(TObject*) {
  // The first selected object must be a text object, as it is the one the editor works on;
  // otherwise the click does nothing.
  auto* first = dynamic_cast<TktxCustomMemoView*>(FirstSelected());
  if (!first)
    return;
  TktxHighlightEditorForm editor(this);
  editor.Memo = first;
  if (editor.ShowModal() != mrOk)
    return;
  // The editor was given the first memo itself, so the result is read from there and copied to the
  // other selected memos. This path does not go through ApplyFormat and marks the report modified
  // on its own.
  for (Pointer p : FSelectedList.List())
    if (auto* memo = dynamic_cast<TktxMemoView*>(static_cast<TObject*>(p)); memo && memo != first)
      memo->SetHighlight(first->Highlight());
  SetModified(true);
}

void TktxDesignerForm::FontBClick(TObject* sender) {
  // In a dot-matrix report the button only drops its menu down.
  if (FontB->DropdownMenu())
    return;
  ToolButtonClick(sender);
}

void TktxDesignerForm::DMPMenuClick(TObject* sender) {
  ToolButtonClick(sender);
}

void TktxDesignerForm::ColorSelected(Integer tag, TColor color) {
  // Must be stored before ApplyFormat runs, since ApplyFormatTo reads the colour from this field.
  FLastColor = color;
  ApplyFormat(tag);
}

void TktxDesignerForm::LineStyleSelected(TktxFrameStyle style) {
  FLastFrameStyle = style;
  ApplyFormat(tgFrameStyle);
}

// Applies one format to one object. The new value comes from the toolbar controls or from the
// fields set just before, never from the arguments. Memo, view and frame are null where the object
// is of another kind, so a format that does not fit it is skipped.
void TktxDesignerForm::ApplyFormatTo(TktxComponent* obj, Integer tag) {
  auto* memo = dynamic_cast<TktxCustomMemoView*>(obj);
  auto* view = dynamic_cast<TktxView*>(obj);
  TktxFrame* frame = FrameOf(obj);
  // Reads the whole style set, changes one member and writes it back, so the others survive: bold
  // italic with the italic button up becomes plain bold.
  auto setStyle = [obj](TFontStyle style, bool on) {
    TFontStyles styles = obj->Font()->Style();
    on ? styles.Include(style) : styles.Exclude(style);
    obj->Font()->SetStyle(styles);
  };
  auto setLine = [frame](TktxFrameType line, bool on) {
    if (frame)
      on ? frame->Typ.Include(line) : frame->Typ.Exclude(line);
  };
  switch (tag) {
    case tgFontName:
      obj->Font()->SetName(FontNameCB->Caption());
      break;
    // Reads the caption and not the selected entry, so a size typed by hand counts too;
    // FormKeyDown sends Enter in this combo box here.
    case tgFontSize:
      obj->Font()->SetSize(StrToInt(FontSizeCB->Caption()));
      break;
    case tgBold:
      setStyle(TFontStyle::fsBold, BoldB->Down());
      break;
    case tgItalic:
      setStyle(TFontStyle::fsItalic, ItalicB->Down());
      break;
    case tgUnderline:
      setStyle(TFontStyle::fsUnderline, UnderlineB->Down());
      break;
    case tgFontColor:
      obj->Font()->SetColor(FLastColor);
      break;
    // The four tags share one branch because the buttons' states, not the tag, tell the alignment.
    // Justified is what remains when none of the other three is down.
    case 7:
    case 8:
    case 9:
    case 10:
      if (memo)
        memo->HAlign = TextAlignLeftB->Down()     ? haLeft
                       : TextAlignCenterB->Down() ? haCenter
                       : TextAlignRightB->Down()  ? haRight
                                                  : haBlock;
      break;
    case 11:
    case 12:
    case 13:
      if (memo)
        memo->VAlign = TextAlignTopB->Down()      ? vaTop
                       : TextAlignMiddleB->Down() ? vaCenter
                                                  : vaBottom;
      break;
    case tgFrameTop:
      setLine(ftTop, FrameTopB->Down());
      break;
    case tgFrameBottom:
      setLine(ftBottom, FrameBottomB->Down());
      break;
    case tgFrameLeft:
      setLine(ftLeft, FrameLeftB->Down());
      break;
    case tgFrameRight:
      setLine(ftRight, FrameRightB->Down());
      break;
    case tgFrameAll:
    case tgFrameNo:
      // The tag itself says on or off for all four sides. The side buttons do not follow by
      // themselves, which is why ApplyFormat refreshes the toolbars after these two tags.
      for (TktxFrameType line : {ftLeft, ftRight, ftTop, ftBottom})
        setLine(line, tag == tgFrameAll);
      break;
    case tgFillColor:
      if (view)
        view->Color = FLastColor;
      else if (auto* page = dynamic_cast<TktxReportPage*>(obj))
        page->SetColor(FLastColor);
      else if (auto* dialog = dynamic_cast<TktxDialogPage*>(obj)) {
        // The workspace has a colour of its own, so it is set along with the dialog page to keep
        // the two the same.
        dialog->SetColor(FLastColor);
        FWorkspace->SetColor(FLastColor);
      }
      break;
    case tgFrameColor:
      if (frame)
        frame->SetColor(FLastColor);
      break;
    case tgFrameStyle:
      if (frame)
        frame->SetStyle(FLastFrameStyle);
      break;
    case tgFrameWidth:
      if (frame)
        frame->SetWidth(TextToFloat(FrameWidthCB->Caption()));
      break;
    case tgRotation:
      if (memo)
        memo->SetRotation(FLastRotation);
      break;
    case tgSetToGrid: {
      // Both grid steps are divisors below, so neither may be zero.
      const Extended gx = FWorkspace->GridX, gy = FWorkspace->GridY;
      // Rounds to the nearest grid line, with halves going to the even multiple in the default
      // rounding mode: on a grid of 4, a width of 10 gives 2.5, then 2, so 8, while 14 gives 3.5,
      // then 4, so 16.
      Extended width = std::nearbyint(obj->Width() / gx) * gx;
      Extended height = std::nearbyint(obj->Height() / gy) * gy;
      // A size that rounds to zero becomes one grid step, so the object does not vanish: on a grid
      // of 4, a width of 1 becomes 4. The position may round to zero freely.
      obj->SetBounds(std::nearbyint(obj->Left() / gx) * gx, std::nearbyint(obj->Top() / gy) * gy,
                     width == 0 ? gx : width, height == 0 ? gy : height);
      break;
    }
    case tgShadow:
      if (frame)
        frame->DropShadow = ShadowB->Down();
      break;
    case tgStyle:
      // Index -1 (nothing chosen) and 0 (the "no style" entry) both pass an empty name; other
      // entries pass the style name shown.
      if (memo)
        memo->SetStyle(StyleCB->ItemIndex() <= 0 ? AnsiString() : StyleCB->Caption());
      break;
    case tgFont:
      // The font is set just while ToolButtonClick is applying a dialog choice; without it the tag
      // changes nothing.
      if (FChosenFont)
        obj->SetFont(FChosenFont.get());
      break;
    default:
      if (TktxDMPFontStyles style;
          tag >= tgDMPFirst && tag <= tgDMPLast && GetDMPFontStyle(obj, style)) {
        // Only the clicked style is changed and the set is written back, so the object's other
        // dot-matrix styles stay. Objects without such a style never get here.
        const auto bit = TktxDMPFontStyle(tag - tgDMPFirst);
        FDMPStyleOn ? style.Include(bit) : style.Exclude(bit);
        SetDMPFontStyle(obj, style);
      }
      break;
  }
}

// The common path for toolbar formats: changes each selected object, then marks the report
// modified once. It does nothing while the toolbars are being refreshed from the selection.
void TktxDesignerForm::ApplyFormat(Integer tag) {
  if (FUpdatingFormat)
    return;
  bool noted = false;
  for (Pointer p : FSelectedList.List()) {
    auto* obj = dynamic_cast<TktxComponent*>(static_cast<TObject*>(p));
    // Objects locked against modification are passed over; the rest of the selection is still
    // changed.
    if (!obj || obj->Restrictions.Contains(rfDontModify))
      continue;
    ApplyFormatTo(obj, tag);
    if (auto* memo = dynamic_cast<TktxCustomMemoView*>(obj)) {
      // Setting a font or frame attribute by hand detaches the text from its named style, as the
      // two may no longer agree. Font colour (5), frame width (29) and shadow (32) do so;
      // alignment (7 to 13) and rotation (30) keep the style.
      const bool losesStyle =
          tag <= tgFontColor || (tag >= tgFrameTop && tag <= tgFrameWidth) || tag == tgShadow;
      if (losesStyle) {
        memo->SetStyle("");
        StyleCB->SetItemIndex(0);
      }
      // Taken after the change, so new text objects start with the new look. With several texts
      // selected, the last one in the list becomes the sample.
      FSampleFormat->SetAsSample(memo);
    }
    noted = true;
  }
  // An empty or fully locked selection leaves the report's modified state alone.
  if (!noted)
    return;
  // Set before SetModified so that the source of the change is already known while that call runs.
  FModifiedBy = this;
  SetModified(true);
  // These tags change things their own control does not show: the four side buttons, the menu's
  // check marks, or the font name, size and styles. After other tags the control used already
  // shows the new value.
  if (tag == tgFrameAll || tag == tgFrameNo || tag >= tgDMPFirst)
    UpdateFormatControls();
}

// ---------------------------------------------------------------------------
// The toolbars' state from the selection

void TktxDesignerForm::UpdateFormatControls() {
  // The call may come before CreateFormatControls has run; BoldB stands in for all the controls.
  if (!BoldB)
    return;
  // The controls' own notifications must not act on the selection meanwhile.
  FUpdatingFormat = true;
  // The flag is cleared even when the refresh throws; left set, it would make ToolButtonClick and
  // ApplyFormat ignore everything from then on.
  TryFinally([this] { ShowFormatOfSelection(); }, [this] { FUpdatingFormat = false; });
}

// Works in two steps: first the values, shown for a single object and blanked otherwise, then
// which controls are enabled. The second step also lets up disabled buttons, clearing states the
// first step left behind.
void TktxDesignerForm::ShowFormatOfSelection() {
  TktxComponent* f = FirstSelected();
  const Integer count = SelectedCount();
  const bool hasPage = Page != nullptr;
  const std::vector<TToolButton*> toggles = {
      BoldB,           ItalicB,         UnderlineB,    TextAlignLeftB,   TextAlignCenterB,
      TextAlignRightB, TextAlignBlockB, TextAlignTopB, TextAlignMiddleB, TextAlignBottomB,
      FrameTopB,       FrameBottomB,    FrameLeftB,    FrameRightB,      ShadowB};
  if (count == 1 && f) {
    FontNameCB->SetCaption(f->Font()->Name());
    FontSizeCB->SetCaption(IntToStr(f->Font()->Size()));
    const TFontStyles style = f->Font()->Style();
    BoldB->SetDown(style.Contains(TFontStyle::fsBold));
    ItalicB->SetDown(style.Contains(TFontStyle::fsItalic));
    UnderlineB->SetDown(style.Contains(TFontStyle::fsUnderline));
    // For an object that is not a text, the alignment buttons keep their old state here and are
    // let up below, when they are disabled.
    if (auto* memo = dynamic_cast<TktxCustomMemoView*>(f)) {
      TextAlignLeftB->SetDown(memo->HAlign == haLeft);
      TextAlignCenterB->SetDown(memo->HAlign == haCenter);
      TextAlignRightB->SetDown(memo->HAlign == haRight);
      TextAlignBlockB->SetDown(memo->HAlign == haBlock);
      TextAlignTopB->SetDown(memo->VAlign == vaTop);
      TextAlignMiddleB->SetDown(memo->VAlign == vaCenter);
      TextAlignBottomB->SetDown(memo->VAlign == vaBottom);
      if (!dynamic_cast<TktxDMPMemoView*>(memo)) {
        const Integer i = StyleCB->Items()->IndexOf(memo->Style());
        // A text without a style, or with one missing from the list, shows entry 0.
        StyleCB->SetItemIndex(memo->Style().empty() || i < 0 ? 0 : i);
      }
    }
    // The list is refilled before the caption is set, because emptying a combo box can clear its
    // text as well.
    FrameWidthCB->Items()->Clear();
    for (const char* width : kFrameWidths)
      FrameWidthCB->Items()->Add(FloatToStr(TextToFloat(width)));
    if (TktxFrame* frame = FrameOf(f)) {
      FrameWidthCB->SetCaption(FloatToStr(frame->Width()));
      FrameTopB->SetDown(frame->Typ.Contains(ftTop));
      FrameBottomB->SetDown(frame->Typ.Contains(ftBottom));
      FrameLeftB->SetDown(frame->Typ.Contains(ftLeft));
      FrameRightB->SetDown(frame->Typ.Contains(ftRight));
      ShadowB->SetDown(frame->DropShadow);
    }
  } else {
    // With none or several selected there is no single value to show, so the fields are blank and
    // the toggles up.
    FontNameCB->SetCaption("");
    FontSizeCB->SetCaption("");
    FrameWidthCB->SetCaption("");
    for (TToolButton* b : toggles)
      LetUp(b);
  }

  const bool many = count > 1;
  const bool notDmp = !dynamic_cast<TktxDMPPage*>(Page);
  const bool a = HasProperty(f, "Font") && !dynamic_cast<TktxDMPPage*>(f) && hasPage;
  const bool m = dynamic_cast<TktxCustomMemoView*>(f) && hasPage;
  const bool r = HasProperty(f, "Frame") && !dynamic_cast<TktxDMPPage*>(f) && hasPage;
  // Lines and shapes are left out because their sides cannot be switched one by one. A selected
  // line with a Frame property still gets frame colour, style and width through r.
  const bool l = r && !dynamic_cast<TktxCustomLineView*>(f) && !dynamic_cast<TktxShapeView*>(f);
  const bool c = HasProperty(f, "Color") && !dynamic_cast<TktxDMPPage*>(f) && hasPage;
  // A button being disabled is also let up, so it cannot keep showing the state of an earlier
  // selection.
  auto enable = [](TControl* control, bool on) {
    control->SetEnabled(on);
    if (auto* button = dynamic_cast<TToolButton*>(control); button && !on)
      LetUp(button);
  };
  // Several selected objects enable the controls whatever their kinds, as ApplyFormatTo sorts them
  // out one by one. A dot-matrix page rules out ordinary font controls in either case.
  for (TControl* control : std::initializer_list<TControl*>{FontNameCB, FontSizeCB, BoldB, ItalicB,
                                                            UnderlineB, FontColorB})
    enable(control, (a || many) && notDmp);
  for (TControl* control : std::initializer_list<TControl*>{
           TextAlignLeftB, TextAlignCenterB, TextAlignRightB, TextAlignBlockB, TextAlignTopB,
           TextAlignMiddleB, TextAlignBottomB})
    enable(control, m || many);
  enable(StyleCB, (m || many) && notDmp);
  enable(HighlightB, (m || many) && notDmp);
  enable(RotateB, (m || many) && notDmp);
  TktxDMPFontStyles dmpStyle;
  const bool d = GetDMPFontStyle(f, dmpStyle) || dynamic_cast<TktxDMPCommand*>(f);
  enable(FontB, a || d || many);
  // FontBClick looks at this menu to decide between opening the font dialog and leaving the click
  // to the drop-down, so menu and style are switched together.
  FontB->SetDropdownMenu(Report->DotMatrixReport ? DMPPopup : nullptr);
  FontB->SetStyle(Report->DotMatrixReport ? tbsDropDown : tbsButton);
  const bool styleShown = GetDMPFontStyle(f, dmpStyle);
  // The item index equals the style's ordinal, as the menu was built in that order. If the first
  // object has no dot-matrix style, all items are unchecked, and the next click turns a style on.
  for (Integer bit = 0; bit < DMPPopup->Items()->Count(); ++bit)
    DMPPopup->Items()->Items(bit)->SetChecked(styleShown &&
                                              dmpStyle.Contains(TktxDMPFontStyle(bit)));
  for (TControl* control : std::initializer_list<TControl*>{
           FrameTopB, FrameBottomB, FrameLeftB, FrameRightB, FrameAllB, FrameNoB, ShadowB})
    enable(control, l || many);
  for (TControl* control : std::initializer_list<TControl*>{FrameColorB, FrameStyleB, FrameWidthCB})
    enable(control, (r || many) && notDmp);
  // Unlike the rows above, a multiple selection does not enable this by itself: the first selected
  // object must have a Color property.
  enable(FillColorB, c && notDmp);
}
