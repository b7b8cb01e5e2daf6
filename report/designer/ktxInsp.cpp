/*
 * Shows the properties or events of the selected objects as rows of names and values and edits the
 * selected row in place. Rows are not stored: a row's number comes from walking the current list
 * with its expanded sub-lists, so expanding an item renumbers the rows after it. AssignSelection
 * builds both lists, SelectRow commits typed text before it moves on, and PlaceEditor lays the
 * edit box and buttons over the selected row. CommitValue hands the text to the row's property
 * editor, and AfterValueChange reports the change. Several flags keep handlers from answering
 * changes the inspector makes itself.
 */
#include "report/designer/ktxInsp.h"

#include <algorithm>

#include "platform/runtime/SysUtils.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxDesgnEditors.h"
#include "report/designer/ktxPopupForm.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/designer/ktxrcInsp.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxComponent.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"

namespace {

constexpr Integer kButtonWidth = 15;
// The splitter cannot be dragged nearer than this to either side of the grid.
constexpr Integer kSplitterMargin = 30;
constexpr Integer kDropDownRows = 8;
// In milliseconds. A press on the combo button this soon after a popup closed counts as the press
// that closed it, and does not open the list again.
constexpr Cardinal kReopenDelay = 100;
// Posted to the inspector to tell a refusal once the click that left the
// value is done.
constexpr UINT kTellRefusal = WM_USER + 0x41;

// Judged by the name of the property's type alone: a type named TktxNotifyEvent would go to the
// events tab, TNotifyEvent would stay among the properties.
bool IsEventItem(const TktxPropertyItem& item) {
  const AnsiString& name = item.Editor->GetPropInfo()->PropType->Name;
  return name.starts_with("Tktx") && name.ends_with("Event");
}

bool IsGeometryName(const AnsiString& name) {
  for (const char* n : {"Name", "Width", "Height", "Left", "Top"})
    if (name == n)
      return true;
  return false;
}

// Walks the visible rows of a list: the items in order, each followed by
// the rows of its sub-list when expanded. Returns true when `visit` stops.
template <typename Visit>
bool WalkRows(TktxPropertyList* list, Integer level, Integer& index, const Visit& visit) {
  if (!list)
    return false;
  for (Integer i = 0; i < list->Count(); ++i) {
    TktxPropertyItem* item = list->GetItems(i);
    // The index goes up before the visitor's answer is looked at, so a walk that is not stopped
    // leaves in it the number of rows passed. RowCount relies on this.
    if (visit(item, level, index++))
      return true;
    // The sub-list continues the same count. With A expanded to two rows and B after it, A is row
    // 0, its sub-rows are 1 and 2, and B is 3.
    if (item->Expanded && item->SubProperties &&
        WalkRows(item->SubProperties.get(), level + 1, index, visit))
      return true;
  }
  return false;
}

// The list whose item this is.
TktxPropertyList* OwnerListOf(TktxPropertyList* list, const TktxPropertyItem* target) {
  if (!list)
    return nullptr;
  for (Integer i = 0; i < list->Count(); ++i) {
    TktxPropertyItem* item = list->GetItems(i);
    if (item == target)
      return list;
    // Collapsed sub-lists are searched too. An item without a sub-list passes null, which ends the
    // recursion.
    if (TktxPropertyList* found = OwnerListOf(item->SubProperties.get(), target))
      return found;
  }
  return nullptr;
}

}  // namespace

TktxObjectInspector::TktxObjectInspector(TComponent* owner) : TForm(owner) {
  // The designer is used later without a null check, so any other owner is refused here.
  FDesigner = dynamic_cast<TktxCustomDesigner*>(owner);
  if (!FDesigner)
    throw Exception("The Owner of the object inspector should be TktxCustomDesigner");
  ktxRegisterInspectorHints();
  ktxRegisterDesignerEditors();
  ktxAddToolWindowTexts();
  SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetKeyPreview(true);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
  SetBounds(Left(), Top(), 198, 474);
  FBitmap = std::make_unique<TBitmap>();
  CreateControls();
  CreatePopupMenu();
  FRowHeight = MeasureCanvas()->TextHeight("Wg") + 3;
  FBitmap->Canvas()->Font()->Assign(Font());
  // Measured on the bitmap the rows are painted on, in the form's font. The extra pixels leave
  // room for the text's offset of one pixel and for the grid line at the bottom of the row.
  FRowHeight = FBitmap->Canvas()->TextHeight("Wg") + 3;
  Box->VertScrollBar()->SetIncrement(FRowHeight);
  FSplitterPos = PB->Width() / 2;
  SetAutoScroll(false);
  OnResize = [this](TObject* sender) { FormResize(sender); };
  OnDeactivate = [this](TObject* sender) { FormDeactivate(sender); };
  OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
    FormKeyDown(sender, key, shift);
  };
  OnMouseWheel = [this](TObject*, TShiftState, Integer wheelDelta, TPoint, bool& handled) {
    WheelTurned(wheelDelta);
    // Keeps the form from scrolling a second time for the same turn.
    handled = true;
  };
  // Comes last: it needs the controls, the row height and the splitter position.
  Layout();
  SetCaption(GetResourceString(2000));
}

TktxObjectInspector::~TktxObjectInspector() {
  // The edit box loses the keyboard while the window goes: nothing to commit
  // then.
  Edit1->OnExit = nullptr;
  // The rows refer to the objects; let them go before anything else.
  FCurrentList = nullptr;
  FPropertyList.reset();
  FEventList.reset();
}

void TktxObjectInspector::CreateControls() {
  ObjectsCB = new TComboBox(this);
  ObjectsCB->SetParent(this);
  ObjectsCB->SetStyle(csOwnerDrawFixed);
  ObjectsCB->SetItemHeight(15);
  // Sorting decides where an entry lands, so code that adds one must use the index AddObject
  // returns.
  ObjectsCB->SetSorted(true);
  ObjectsCB->SetBounds(0, 0, ClientWidth(), 21);
  ObjectsCB->OnClick = [this](TObject* sender) { ObjectsCBClick(sender); };
  ObjectsCB->OnDrawItem = [this](TWinControl* c, Integer i, const TRect& r, TOwnerDrawState s) {
    ObjectsCBDrawItem(c, i, r, s);
  };

  Tabs = new TTabSet(this);
  Tabs->SetParent(this);
  Tabs->SetShrinkToFit(true);
  Tabs->Tabs()->Add(GetResources()->Get("oiProp"));
  Tabs->Tabs()->Add(GetResources()->Get("oiEvent"));
  Tabs->SetTabIndex(0);
  Tabs->OnChange = [this](TObject* sender, Integer newTab, bool& allow) {
    TabChange(sender, newTab, allow);
  };

  BackPanel = new TPanel(this);
  BackPanel->SetParent(this);
  BackPanel->SetBevelOuter(bvNone);

  HintPanel = new TScrollBox(this);
  HintPanel->SetParent(BackPanel);
  HintPanel->SetAlign(alBottom);
  HintPanel->SetHeight(65);
  PropL = new TLabel(this);
  PropL->SetParent(HintPanel);
  PropL->SetAlign(alTop);
  PropL->SetHeight(16);
  PropL->Font()->SetStyle(TFontStyles{fsBold});
  PropL->SetColor(clInfoBk);
  DescrL = new TLabel(this);
  DescrL->SetParent(HintPanel);
  DescrL->SetAlign(alClient);
  DescrL->SetWordWrap(true);
  DescrL->SetColor(clWhite);

  Splitter1 = new TSplitter(this);
  Splitter1->SetParent(BackPanel);
  Splitter1->SetAlign(alBottom);
  Splitter1->SetHeight(3);

  Box = new TScrollBox(this);
  Box->SetParent(BackPanel);
  Box->SetAlign(alClient);
  Box->SetBorderStyle(bsNone);
  Box->SetColor(clWindow);
  Box->HorzScrollBar()->SetVisible(false);
  Box->VertScrollBar()->SetTracking(true);

  // The panel is made as tall as the rows together and the box scrolls it. The edit box and the
  // buttons are its children too, so they move with their row.
  InspPanel = new TPanel(this);
  InspPanel->SetParent(Box);
  InspPanel->SetBevelOuter(bvNone);

  PB = new TPaintBox(this);
  PB->SetParent(InspPanel);
  PB->SetAlign(alClient);
  PB->OnPaint = [this](TObject* sender) { PBPaint(sender); };
  PB->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, Integer x, Integer y) {
    PBMouseDown(s, b, sh, x, y);
  };
  PB->OnMouseMove = [this](TObject* s, TShiftState sh, Integer x, Integer y) {
    PBMouseMove(s, sh, x, y);
  };
  PB->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, Integer x, Integer y) {
    PBMouseUp(s, b, sh, x, y);
  };
  PB->OnDblClick = [this](TObject* sender) { PBDblClick(sender); };
  PB->OnMouseLeave = [this](TObject*) { HintWindow->ReleaseHandle(); };
  // The grid fills the panel: the pointer that leaves the panel leaves the
  // grid, and the window system tells that to the panel only.
  InspPanel->OnMouseLeave = PB->OnMouseLeave;

  Edit1 = new TEdit(this);
  Edit1->SetParent(InspPanel);
  Edit1->SetBorderStyle(bsNone);
  Edit1->SetVisible(false);
  Edit1->OnKeyDown = [this](TObject* s, Word& key, TShiftState sh) { Edit1KeyDown(s, key, sh); };
  Edit1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, Integer x, Integer y) {
    Edit1MouseDown(s, b, sh, x, y);
  };
  Edit1->OnDblClick = [this](TObject* sender) { EditBtnClick(sender); };
  Edit1->OnExit = [this](TObject* sender) { Edit1Exit(sender); };
  auto* input = new TApplicationEvents(this);
  // Sees the application's messages, because the button may be released over a window other than
  // this one.
  input->OnMessage = [this](TMsg& message, bool& handled) { WatchRelease(message, handled); };

  auto makeButton = [this](TPanel*& panel, TSpeedButton*& button, const AnsiString& caption) {
    panel = new TPanel(this);
    panel->SetParent(InspPanel);
    panel->SetBevelOuter(bvNone);
    panel->SetVisible(false);
    button = new TSpeedButton(this);
    button->SetParent(panel);
    button->SetAlign(alClient);
    button->SetCaption(caption);
  };
  makeButton(EditPanel, EditBtn, "...");
  EditBtn->OnClick = [this](TObject* sender) { EditBtnClick(sender); };
  makeButton(ComboPanel, ComboBtn, "v");
  // The press comes before the click, so ComboBtnClick finds the answer worked out here.
  ComboBtn->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, Integer x, Integer y) {
    ComboBtnMouseDown(s, b, sh, x, y);
  };
  ComboBtn->OnClick = [this](TObject* sender) { ComboBtnClick(sender); };

  HintWindow = new THintWindow(this);
  HintWindow->SetColor(clInfoBk);
}

void TktxObjectInspector::CreatePopupMenu() {
  PopupMenu1 = new TPopupMenu(this);
  // The menu is there for its shortcuts and does not open on a right click.
  PopupMenu1->SetAutoPopup(false);
  struct TEntry {
    TShortCut ShortCut;
    void (*Action)(TEdit* edit);
  };
  const auto cut = [](TEdit* edit) { edit->CutToClipboard(); };
  const auto paste = [](TEdit* edit) { edit->PasteFromClipboard(); };
  const auto copy = [](TEdit* edit) { edit->CopyToClipboard(); };
  const TEntry entries[] = {
      {TShortCut(scCtrl | 'X'), cut},   {TShortCut(scShift | VK_DELETE), cut},
      {TShortCut(scCtrl | 'V'), paste}, {TShortCut(scShift | VK_INSERT), paste},
      {TShortCut(scCtrl | 'C'), copy},  {TShortCut(scCtrl | VK_INSERT), copy}};
  for (const TEntry& e : entries) {
    auto* item = new TMenuItem(PopupMenu1);
    item->SetShortCut(e.ShortCut);
    // Copied out of the entry, since the table is gone by the time the handler runs.
    const auto action = e.Action;
    item->OnClick = [this, action](TObject*) {
      if (Edit1->Visible())
        action(Edit1);
    };
    PopupMenu1->Items()->Add(item);
  }
  SetPopupMenu(PopupMenu1);
}

void TktxObjectInspector::Notification(TComponent* component, TOperation operation) {
  TForm::Notification(component, operation);
  // The list box belongs to the popup, so both pointers are dropped when the popup goes.
  if (operation == TOperation::opRemove && component == FDropDown) {
    FDropDown = nullptr;
    FDropDownList = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Selection and rows

void TktxObjectInspector::AssignSelection(std::vector<TktxComponent*>* list) {
  // The vector is kept by pointer, not copied: it must outlive its use here, and ObjectsCBClick
  // changes it in place. Null means no selection.
  FSelection = list;
  // This plain pointer refers to one of the two lists, so it is cleared before they are freed.
  FCurrentList = nullptr;
  FPropertyList.reset();
  FEventList.reset();
  std::vector<TObject*> objects;
  if (list)
    objects.assign(list->begin(), list->end());
  FPropertyList = ktxGetPropertyList(objects, FDesigner);
  if (FPropertyList) {
    FEventList = std::make_unique<TktxPropertyList>(FDesigner);
    // RowHint needs the component to look up texts by class, for event rows as well.
    FEventList->Component = FPropertyList->Component;
    // The index moves on just when the item stays. After an extraction the next item has slid into
    // the same place: with events at 1 and 2, both are taken out at index 1.
    for (Integer i = 0; i < FPropertyList->Count();)
      if (IsEventItem(*FPropertyList->GetItems(i)))
        FEventList->Append(FPropertyList->Extract(i));
      else
        ++i;
  }
  FCurrentList = Tabs->TabIndex() == 1 ? FEventList.get() : FPropertyList.get();
  SelectComboEntry();
  // With no row selected, SelectRow below does not commit text typed for the previous objects to
  // the new ones, and Layout hides the editor.
  FSelectedRow = -1;
  Layout();
  if (RowCount() == 0)
    return;
  Integer row = 0;
  for (Integer i = 0; i < RowCount(); ++i)
    if (RowName(i) == FLastSelectedName) {
      row = i;
      break;
    }
  // SelectRow overwrites the remembered name, so it is set aside first.
  const AnsiString remembered = FLastSelectedName;
  SelectRow(row);
  // Falling back to the first row keeps the name to look for next time.
  if (RowName(row) != remembered && row == 0)
    FLastSelectedName = remembered;
}

void TktxObjectInspector::SelectComboEntry() {
  // While this is set, ObjectsCBClick takes no notice of the combo box.
  TFlagSetter filling(FFillingCombo);
  if (!FSelection || FSelection->size() != 1) {
    ObjectsCB->SetItemIndex(-1);
    return;
  }
  TktxComponent* object = FSelection->front();
  Integer index = ObjectsCB->Items()->IndexOfObject(object);
  // An object that was not in the last FillObjectList gets its entry now.
  if (index < 0)
    index = ObjectsCB->Items()->AddObject(ComboText(object), object);
  ObjectsCB->SetItemIndex(index);
}

AnsiString TktxObjectInspector::ComboText(TktxComponent* object) const {
  return object->Name() + ": " + object->ClassName();
}

// Builds the rows anew from the same vector. Text typed but not yet committed is dropped, as
// AssignSelection deselects the row first.
void TktxObjectInspector::RefreshProperties() {
  AssignSelection(FSelection);
}

void TktxObjectInspector::FillObjectList(const std::vector<TktxComponent*>& list) {
  TFlagSetter filling(FFillingCombo);
  ObjectsCB->Items()->Clear();
  // A null object gets an empty line; picking that line empties the selection.
  for (TktxComponent* object : list)
    ObjectsCB->Items()->AddObject(object ? ComboText(object) : AnsiString(), object);
}

Integer TktxObjectInspector::RowCount() const {
  Integer count = 0;
  WalkRows(FCurrentList, 0, count, [](TktxPropertyItem*, Integer, Integer) { return false; });
  return count;
}

// Walks from the top on every call and returns null for a number outside the visible rows, -1
// included. The other Row functions then give an empty text, no attributes or level 0.
TktxPropertyItem* TktxObjectInspector::RowItem(Integer index) const {
  TktxPropertyItem* found = nullptr;
  Integer i = 0;
  WalkRows(FCurrentList, 0, i, [&](TktxPropertyItem* item, Integer, Integer row) {
    if (row != index)
      return false;
    found = item;
    return true;
  });
  return found;
}

Integer TktxObjectInspector::RowLevel(Integer index) const {
  Integer result = 0;
  Integer i = 0;
  WalkRows(FCurrentList, 0, i, [&](TktxPropertyItem*, Integer level, Integer row) {
    if (row != index)
      return false;
    result = level;
    return true;
  });
  return result;
}

AnsiString TktxObjectInspector::RowName(Integer index) const {
  TktxPropertyItem* item = RowItem(index);
  return item ? item->Editor->GetName() : AnsiString();
}

AnsiString TktxObjectInspector::RowValue(Integer index) const {
  TktxPropertyItem* item = RowItem(index);
  return item ? item->Editor->GetValue() : AnsiString();
}

TktxPropertyAttributes TktxObjectInspector::RowAttributes(Integer index) const {
  TktxPropertyItem* item = RowItem(index);
  return item ? item->Editor->GetAttributes() : TktxPropertyAttributes{};
}

AnsiString TktxObjectInspector::RowHint(Integer index) const {
  TktxPropertyItem* item = RowItem(index);
  TktxPropertyList* list = item ? OwnerListOf(FCurrentList, item) : nullptr;
  if (!list || !list->Component)
    return "";
  const AnsiString name = item->Editor->GetName();
  // For Width the class's own text is looked up first, under "propWidth." and the class name, then
  // the general one under "propWidth". Getting the key itself back counts as no text found. The
  // class is that of the component of the list holding the item, which for a sub-row is the
  // sub-list.
  const AnsiString classKey = "prop" + name + "." + list->Component->ClassName();
  const AnsiString text = GetResources()->Get(classKey);
  if (text != classKey)
    return text;
  return GetResources()->Get("prop" + name);
}

void TktxObjectInspector::SelectRow(Integer index) {
  PropL->SetCaption("");
  DescrL->SetCaption("");
  const Integer count = RowCount();
  // With 5 rows, 9 becomes 4, while -1 stays and deselects. With no rows both bounds are -1.
  index = std::clamp(index, -1, count - 1);
  // Showing the box is done here; PlaceEditor can hide it but does not bring it back.
  Edit1->SetVisible(count > 0);
  if (count == 0) {
    FSelectedRow = -1;
    PlaceEditor();
    return;
  }
  // The row being left gets its typed value before the selection moves. The modified mark is
  // cleared first, so that a focus change during the commit, such as a message box causes, does
  // not make Edit1Exit commit it again. Selecting the current row once more is thus a way to
  // commit.
  if (FSelectedRow >= 0 && Edit1->Modified()) {
    Edit1->SetModified(false);
    CommitValue(FSelectedRow, Edit1->Text());
  }
  FSelectedRow = index;
  if (index >= 0) {
    FLastSelectedName = RowName(index);
    PropL->SetCaption(FLastSelectedName);
    DescrL->SetCaption(RowHint(index));
  }
  PlaceEditor();
}

// While locked, the editor is not placed, the rows are not painted and leaving the edit box or the
// window commits nothing. The lock is a plain flag and does not count: one unlock ends it, however
// many locks came before.
void TktxObjectInspector::LockUpdates() {
  FUpdatesLocked = true;
}

void TktxObjectInspector::UnlockUpdates() {
  FUpdatesLocked = false;
  PlaceEditor();
}

Integer TktxObjectInspector::HintHeight() const {
  return HintPanel->Height();
}

void TktxObjectInspector::SetHintHeight(Integer value) {
  HintPanel->SetHeight(value);
}

void TktxObjectInspector::SetSplitterPos(Integer value) {
  FSplitterPos = value;
  PlaceEditor();
  PB->Invalidate();
}

void TktxObjectInspector::SetListColor(TColor color) {
  ObjectsCB->SetColor(color);
  Box->SetColor(color);
  PB->Invalidate();
}

// ---------------------------------------------------------------------------
// Layout and the in-place editor

void TktxObjectInspector::Layout() {
  Tabs->SetBounds(0, ObjectsCB->Top() + ObjectsCB->Height() + 4, ClientWidth(), 22);
  // The panel overlaps the last pixel of the tabs. With a combo box 21 high at the top, the tabs
  // start at 25 and the panel at 25 + 22 - 1 = 46.
  const Integer top = Tabs->Top() + Tabs->Height() - 1;
  BackPanel->SetBounds(0, top, ClientWidth(), std::max(0, ClientHeight() - top));
  ObjectsCB->SetWidth(ClientWidth());
  // Must follow the row count, as this height sets how far the box can scroll: 20 rows of 16 make
  // 320. The editor is placed afterwards, since it uses the new width.
  InspPanel->SetBounds(0, 0, Box->ClientWidth(), RowCount() * FRowHeight);
  PlaceEditor();
}

void TktxObjectInspector::FormResize(TObject*) {
  // A resize must not throw away what is being typed; PlaceEditor keeps modified text while this
  // is set.
  TFlagSetter keeping(FKeepTyping);
  Layout();
}

void TktxObjectInspector::PlaceEditor() {
  if (FUpdatesLocked)
    return;
  if (FSelectedRow < 0) {
    Edit1->SetVisible(false);
    EditPanel->SetVisible(false);
    ComboPanel->SetVisible(false);
    PB->Invalidate();
    return;
  }
  {
    // Moving the controls would repaint the grid half done; PBPaint does nothing until this block
    // ends, and the Invalidate after it paints the result.
    TFlagSetter placing(FPlacingEditor);
    const TktxPropertyAttributes attributes = RowAttributes(FSelectedRow);
    EditPanel->SetVisible(attributes.Contains(Dialog));
    ComboPanel->SetVisible(attributes.Contains(ValueList));
    Edit1->SetReadOnly(attributes.Contains(ReadOnly));
    const Integer top = FSelectedRow * FRowHeight;
    // With a grid 180 wide and the splitter at 90 the box gets 88 pixels, or 73 beside one button.
    Integer editWidth = PB->Width() - FSplitterPos - 2;
    for (TPanel* panel : {EditPanel, ComboPanel})
      if (panel->Visible()) {
        panel->SetBounds(PB->Width() - kButtonWidth, top, kButtonWidth, FRowHeight - 1);
        editWidth -= kButtonWidth;
      }
    // Outside a resize the stored value replaces the text, so callers that want typed text kept
    // must commit it before they come here.
    const bool typing = FKeepTyping && Edit1->Modified();
    if (!typing) {
      Edit1->SetText(RowValue(FSelectedRow));
      Edit1->SetModified(false);
    }
    Edit1->SetBounds(FSplitterPos + 2, top + 1, std::max(0, editWidth), FRowHeight - 2);
    if (!typing)
      Edit1->SelectAll();
    ScrollIntoView(top);
  }
  PB->Invalidate();
}

void TktxObjectInspector::ScrollIntoView(Integer top) {
  TControlScrollBar* bar = Box->VertScrollBar();
  // The position is in pixels of the panel. With a box 100 high at position 0 and rows of 16, a
  // row at 96 ends at 113, so the position becomes 13. The upper edge is tested last and wins when
  // the box is lower than a row.
  if (top + 1 + FRowHeight > Box->ClientHeight() + bar->Position())
    bar->SetPosition(top + 1 + FRowHeight - Box->ClientHeight());
  if (top + 1 < bar->Position())
    bar->SetPosition(top);
}

// A wheel reports several notches in one turn when turned fast, and parts
// of a notch when it turns smoothly: the rows follow the whole notches.
void TktxObjectInspector::WheelTurned(Integer wheelDelta) {
  // Three turns of 50 add up to 150: one notch of 120 is taken and 30 stays for the next turn. The
  // division cuts towards zero, so turning the other way works alike.
  FWheelDelta += wheelDelta;
  const Integer notches = FWheelDelta / WHEEL_DELTA;
  FWheelDelta -= notches * WHEEL_DELTA;
  // A turn away from the user is positive and must lower the position, hence the minus. One notch
  // moves one row.
  if (notches != 0)
    ScrollRows(-notches);
}

void TktxObjectInspector::ScrollRows(Integer rows) {
  TControlScrollBar* bar = Box->VertScrollBar();
  bar->SetPosition(std::max(0, bar->Position() + rows * FRowHeight));
}

// Stores the text through the row's property editor. An exception counts as a refusal: the message
// is shown or put off, as told says, and the box returns to the stored value, so the typed text is
// lost.
void TktxObjectInspector::CommitValue(Integer index, const AnsiString& text, TRefusalTold told) {
  TktxPropertyItem* item = RowItem(index);
  if (!item)
    return;
  try {
    item->Editor->SetValue(text);
    // Inside the try, so an exception from the OnPropertyChanged handler is reported like a
    // refused value.
    AfterValueChange();
  } catch (const Exception& e) {
    if (told == TRefusalTold::AtOnce) {
      ShowInfoBox(e.Message());
    } else {
      // Kept until WndProc tells it. A further refusal before that replaces the text.
      FRefusal = e.Message();
      PostMessage(Handle(), kTellRefusal, 0, 0);
    }
    Edit1->SetText(item->Editor->GetValue());
    Edit1->SetModified(false);
    PB->Invalidate();
    return;
  }
  // The box shows the value as stored ("crIBeam" for "CRIBEAM" typed), as
  // the other rows do.
  if (index == FSelectedRow) {
    const AnsiString stored = RowValue(index);
    if (Edit1->Text() != stored) {
      Edit1->SetText(stored);
      Edit1->SetModified(false);
    }
  }
  PB->Invalidate();
}

// The docked inspector's window is never deactivated: the value typed is
// committed when the keyboard leaves it for the page or another window,
// before a click there changes the selection. A refusal's message box
// waits until that click is done, so that it does not take the click's
// release away from the window clicked.
void TktxObjectInspector::Edit1Exit(TObject*) {
  // The lock covers the opening of the drop-down list, which takes the keyboard from the box
  // without ending the edit.
  if (FUpdatesLocked || FSelectedRow < 0 || !Edit1->Modified())
    return;
  Edit1->SetModified(false);
  CommitValue(FSelectedRow, Edit1->Text(), TRefusalTold::AfterTheClick);
}

void TktxObjectInspector::WndProc(TMessage& message) {
  // Can arrive more than once for one refusal, from CommitValue and from WatchRelease. An empty
  // text means it has been told.
  if (message.Msg == kTellRefusal) {
    // A button still held: told when it is released (WatchRelease).
    if (FRefusal.empty() || GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0)
      return;
    const AnsiString refusal = FRefusal;
    // Cleared before the box opens: the box handles messages itself, and a mouse release there
    // would otherwise post the same refusal again.
    FRefusal.clear();
    ShowInfoBox(refusal);
    return;
  }
  TForm::WndProc(message);
}

void TktxObjectInspector::WatchRelease(TMsg& message, bool&) {
  // Posted, not shown here, because the release has yet to reach its window. The handled flag
  // stays as it was for the same reason.
  if (!FRefusal.empty() && (message.message == WM_LBUTTONUP || message.message == WM_RBUTTONUP))
    PostMessage(Handle(), kTellRefusal, 0, 0);
}

void TktxObjectInspector::AfterValueChange() {
  if (FSelection && FSelection->size() == 1) {
    TktxComponent* object = FSelection->front();
    TFlagSetter filling(FFillingCombo);
    // The change may have been to the name, which is part of the entry and of its sort order. The
    // entry is therefore taken out and added again, and selected at its new index.
    const Integer index = ObjectsCB->Items()->IndexOfObject(object);
    if (index >= 0)
      ObjectsCB->Items()->Delete(index);
    ObjectsCB->SetItemIndex(ObjectsCB->Items()->AddObject(ComboText(object), object));
  }
  if (OnPropertyChanged)
    OnPropertyChanged(this);
}

// ---------------------------------------------------------------------------
// Painting

void TktxObjectInspector::PBPaint(TObject*) {
  if (FPlacingEditor)
    return;
  // Painted off screen and copied in one go, so the grid does not flicker.
  FBitmap->SetSize(PB->Width(), PB->Height());
  TCanvas* canvas = FBitmap->Canvas();
  canvas->Brush()->SetColor(Box->Color());
  canvas->FillRect(TRect{0, 0, PB->Width(), PB->Height()});
  if (!FUpdatesLocked) {
    const Integer count = RowCount();
    for (Integer i = 0; i < count; ++i)
      if (i != FSelectedRow)
        PaintRow(canvas, i, false);
    // Painted last, over anything the other rows drew into it: an owner-drawn value is given a
    // rectangle that reaches one pixel into the next row.
    if (FSelectedRow >= 0 && FSelectedRow < count)
      PaintRow(canvas, FSelectedRow, true);
  }
  PB->Canvas()->Draw(0, 0, FBitmap.get());
}

void TktxObjectInspector::PaintRow(TCanvas* canvas, Integer index, bool selected) {
  TktxPropertyItem* item = RowItem(index);
  const Integer top = index * FRowHeight;
  const Integer d = Screen->PixelsPerInch() > 96 ? 2 : 0;
  // Assigned anew for each row, as the row before may have left the font navy.
  canvas->Font()->Assign(Font());
  const TRect nameCell{0, top, FSplitterPos, top + FRowHeight - 1};
  item->Editor->RowHeight = FRowHeight;
  const bool hasSubRows = item->SubProperties != nullptr;
  AnsiString name = item->Editor->GetName();
  Integer textStart = d + 13;
  if (hasSubRows) {
    textStart = d + 1;
    name = (item->Expanded ? "-" : "+") + name;
  }

  canvas->Pen()->SetColor(clBtnFace);
  canvas->MoveTo(0, top + FRowHeight - 1);
  canvas->LineTo(PB->Width(), top + FRowHeight - 1);
  if (!selected) {
    canvas->MoveTo(FSplitterPos - 1, top);
    canvas->LineTo(FSplitterPos - 1, top + FRowHeight);
  } else {
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(nameCell);
  }

  const Integer level = RowLevel(index);
  // Names line up with or without a box. On level 1 at 96 dpi a plain name starts at 12 + 13 = 25;
  // with sub-rows x is 13, the box begins at 14, and the name follows at 13 + 12 = 25.
  Integer x = level * (12 + d) + textStart;
  if (hasSubRows) {
    canvas->Pen()->SetColor(TColor(0x808080));
    canvas->Brush()->SetColor(clWhite);
    canvas->Rectangle(x + 1, top + 3 + d, x + 10, top + 12 + d);
    canvas->MoveTo(x + 3, top + 7 + d);
    canvas->LineTo(x + 8, top + 7 + d);
    // The horizontal stroke alone is a minus; the vertical one makes it a plus.
    if (!item->Expanded) {
      canvas->MoveTo(x + 5, top + 5 + d);
      canvas->LineTo(x + 5, top + 10 + d);
    }
    // The box just drawn stands for the sign put before the name above, so the sign comes off. The
    // bold test below also needs the bare name.
    name.erase(0, 1);
    x += 12 + d;
  }
  if (level == 0 && IsGeometryName(name))
    canvas->Font()->SetStyle(TFontStyles{fsBold});
  // Without a background the text leaves the grey of a selected name cell as it is.
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextRect(nameCell, x, top + 1, name);
  canvas->Font()->SetStyle(TFontStyles{});

  // The edit box lies over the value cell of the selected row, so no value is painted there.
  if (selected)
    return;
  canvas->Font()->SetColor(clNavy);
  if (item->Editor->GetAttributes().Contains(OwnerDraw))
    item->Editor->DrawValue(canvas,
                            TRect{FSplitterPos + 2, top + 1, Width(), top + FRowHeight + 1});
  else
    canvas->TextOut(FSplitterPos + 2, top + 1, item->Editor->GetValue());
  canvas->Brush()->SetStyle(bsSolid);
}

// ---------------------------------------------------------------------------
// The mouse on the grid

void TktxObjectInspector::PBMouseDown(TObject*, TMouseButton, TShiftState, Integer x, Integer y) {
  FSuppressDblClick = false;
  if (RowCount() == 0)
    return;
  // PBMouseMove sets this cursor when the pointer is over the splitter, so the shape tells where
  // the press fell.
  if (PB->Cursor() == crHSplit) {
    FDraggingSplitter = true;
    return;
  }
  const Integer row = y / FRowHeight;
  TktxPropertyItem* item = RowItem(row);
  // A press in the first 15 pixels of a boolean's value edits it at once, without selecting the
  // row. The class is compared exactly, so editors derived from TktxBooleanProperty are handled as
  // ordinary rows.
  if (x > FSplitterPos && x < FSplitterPos + kButtonWidth && item &&
      item->Editor->ClassType() == TktxBooleanProperty::StaticClass()) {
    item->Editor->Edit();
    AfterValueChange();
    PB->Invalidate();
    return;
  }
  SelectRow(row);
  if (Edit1->Visible() && Edit1->CanFocus())
    Edit1->SetFocus();
  // Selecting the row has put the edit box under the pointer, so the second press of a double
  // click can land there; Edit1MouseDown measures from this moment.
  FLastMouseDownTick = GetTickCount();
  const Integer level = RowLevel(FSelectedRow);
  TktxPropertyItem* selected = RowItem(FSelectedRow);
  // The area of the plus or minus box: on level 1, x from 13 to 24.
  if (x > level * 12 && x < level * 12 + 13 && selected && selected->SubProperties) {
    ToggleExpanded(FSelectedRow);
    // The sign has already toggled the row, so a double click must not toggle it back in
    // PBDblClick.
    FSuppressDblClick = true;
  }
}

void TktxObjectInspector::ToggleExpanded(Integer index) {
  TktxPropertyItem* item = RowItem(index);
  if (!item)
    return;
  // The rows up to this one keep their numbers, so FSelectedRow stays right when the selected row
  // itself is toggled, as both callers do. Layout then fits the panel to the new row count.
  item->Expanded = !item->Expanded;
  Layout();
}

void TktxObjectInspector::PBMouseMove(TObject*, TShiftState, Integer x, Integer y) {
  if (FDraggingSplitter) {
    // In a grid 180 wide the splitter can go from 31 to 149; beyond that it stays where it was.
    if (x > kSplitterMargin && x < PB->ClientWidth() - kSplitterMargin) {
      FSplitterPos = x;
      PlaceEditor();
    }
    return;
  }
  // The splitter can be caught from 3 pixels before its position to 1 after it: at 90, from 87 to
  // 91.
  PB->SetCursor(x > FSplitterPos - 4 && x < FSplitterPos + 2 ? crHSplit : crDefault);
  ShowTruncatedText(x, y);
}

void TktxObjectInspector::ShowTruncatedText(Integer x, Integer y) {
  const Integer row = y / FRowHeight;
  if (x <= 12 || y < 0 || row >= RowCount()) {
    HintWindow->ReleaseHandle();
    return;
  }
  const Integer level = RowLevel(row);
  AnsiString text;
  Integer room = 0;
  Integer start = 0;
  if (x > FSplitterPos - 4) {
    text = RowValue(row);
    // The edit box already shows the selected value, so this much room keeps the hint away from
    // values up to 1000 pixels wide.
    room = row == FSelectedRow ? 1000 : PB->ClientWidth() - FSplitterPos;
    start = FSplitterPos + 1;
  } else {
    text = RowName(row);
    // With the splitter at 90, a name on level 1 starts at 24 and has 66 pixels.
    room = FSplitterPos - (level * 12 + 12);
    start = level * 12 + 12;
  }
  TCanvas* canvas = FBitmap->Canvas();
  canvas->Font()->Assign(Font());
  if (canvas->TextWidth(text) <= room) {
    HintWindow->ReleaseHandle();
    return;
  }
  const TRect size = HintWindow->CalcHintRect(1000, text, nullptr);
  const TPoint origin = PB->ClientToScreen(TPoint{start - 2, row * FRowHeight - 2});
  HintWindow->ActivateHint(
      TRect{origin.X, origin.Y, origin.X + size.Width(), origin.Y + size.Height()}, text);
}

void TktxObjectInspector::PBMouseUp(TObject*, TMouseButton, TShiftState, Integer, Integer) {
  FDraggingSplitter = false;
}

void TktxObjectInspector::PBDblClick(TObject*) {
  if (RowCount() == 0 || FSuppressDblClick)
    return;
  // The press before the double click has selected this row.
  TktxPropertyItem* item = RowItem(FSelectedRow);
  if (item && item->SubProperties)
    ToggleExpanded(FSelectedRow);
}

// ---------------------------------------------------------------------------
// Keys and buttons

void TktxObjectInspector::FormKeyDown(TObject* sender, Word& key, TShiftState shift) {
  if (FDesigner->OnKeyDown)
    FDesigner->OnKeyDown(sender, key, shift);
}

void TktxObjectInspector::Edit1KeyDown(TObject*, Word& key, TShiftState) {
  if (RowCount() == 0)
    return;
  // The number of whole rows the box can show, at least one, so that the page keys still move in a
  // very low window.
  const Integer page = std::max(1, Box->Height() / FRowHeight);
  switch (key) {
    case VK_ESCAPE:
      // Every edit since the value was shown goes, not only the last one.
      Edit1->SetText(RowValue(FSelectedRow));
      Edit1->SetModified(false);
      Edit1->SelectAll();
      return;
    case VK_UP:
      // SelectRow commits typed text on the way. On the first row the key does nothing, but it is
      // still swallowed below.
      if (FSelectedRow > 0)
        SelectRow(FSelectedRow - 1);
      break;
    case VK_DOWN:
      if (FSelectedRow < RowCount() - 1)
        SelectRow(FSelectedRow + 1);
      break;
    case VK_PRIOR:
      // Held at 0 here, since SelectRow would accept -1 and deselect. Page Down needs no such
      // limit, as SelectRow cuts it to the last row.
      SelectRow(std::max(0, FSelectedRow - page));
      break;
    case VK_NEXT:
      SelectRow(FSelectedRow + page);
      break;
    case VK_RETURN:
      // A property with a dialog opens it on Enter; others store the typed text.
      if (RowAttributes(FSelectedRow).Contains(Dialog)) {
        EditBtnClick(Edit1);
      } else if (Edit1->Modified()) {
        Edit1->SetModified(false);
        CommitValue(FSelectedRow, Edit1->Text());
      }
      Edit1->SelectAll();
      break;
    default:
      return;
  }
  // Handled keys go no further, so the arrows do not also move the caret. Escape and other keys
  // return earlier and are passed on.
  key = 0;
}

void TktxObjectInspector::Edit1MouseDown(TObject*, TMouseButton, TShiftState shift, Integer,
                                         Integer) {
  // The press of a double click is followed by the double click itself,
  // which edits: one double click edits once.
  if (!shift.Contains(ssDouble) && GetTickCount() - FLastMouseDownTick < GetDoubleClickTime())
    EditBtnClick(Edit1);
}

void TktxObjectInspector::EditBtnClick(TObject*) {
  TktxPropertyItem* item = RowItem(FSelectedRow);
  if (!item)
    return;
  // When the editor reports a change, selecting the same row again brings the new value into the
  // box.
  if (item->Editor->Edit()) {
    SelectRow(FSelectedRow);
    AfterValueChange();
  }
}

void TktxObjectInspector::ComboBtnMouseDown(TObject*, TMouseButton, TShiftState, Integer, Integer) {
  FDropDownJustClosed = GetTickCount() - ktxPopupLastCloseTick() < kReopenDelay;
}

void TktxObjectInspector::ComboBtnClick(TObject*) {
  if (FDropDownJustClosed) {
    FDropDownJustClosed = false;
    if (Edit1->CanFocus())
      Edit1->SetFocus();
    return;
  }
  OpenDropDown();
}

void TktxObjectInspector::OpenDropDown() {
  TktxPropertyItem* item = RowItem(FSelectedRow);
  if (!item)
    return;
  TktxPropertyEditor* editor = item->Editor.get();
  const bool ownerDraw = editor->GetAttributes().Contains(OwnerDraw);
  editor->RowHeight = FRowHeight;
  // Fills Values, which is read from here on. With no values there is nothing to open.
  editor->GetValues();
  if (editor->Values->Count() == 0)
    return;

  // Held by the smart pointer while it is being set up, so an exception on the way frees it. After
  // the release the inspector, as its owner, frees it at the latest.
  auto popup = std::make_unique<TktxPopupForm>(this);
  auto* list = new TListBox(popup.get());
  list->SetParent(popup.get());
  list->SetAlign(alClient);
  list->SetCtl3D(false);
  if (ownerDraw)
    list->SetStyle(lbOwnerDrawFixed);
  list->SetItemHeight(FRowHeight);
  list->Font()->Assign(Font());
  // A click picks; the keys move the highlight, and Enter picks.
  list->OnMouseUp = [this](TObject* sender, TMouseButton, TShiftState, Integer, Integer) {
    ListBoxClick(sender);
  };
  list->OnKeyDown = [this](TObject* sender, Word& key, TShiftState) {
    if (key == VK_RETURN)
      ListBoxClick(sender);
  };
  list->OnDrawItem = [editor, list](TWinControl*, Integer i, const TRect& r, TOwnerDrawState s) {
    editor->DrawListItem(list, i, r, s);
  };
  list->Items()->Assign(editor->Values.get());
  // A text that is not among the values gives -1, and the list opens without a highlight.
  list->SetItemIndex(list->Items()->IndexOf(Edit1->Text()));

  TCanvas* measure = MeasureCanvas();
  measure->Font()->Assign(list->Font());
  Integer width = 0;
  for (Integer i = 0; i < list->Items()->Count(); ++i)
    width = std::max(width, measure->TextWidth(list->Items()->Strings(i)) + 8);
  if (ownerDraw)
    width += editor->GetListExtraWidth();
  Integer rows = list->Items()->Count();
  // With 20 values and rows of 16 the list shows 8, is 8 * 16 + 2 = 130 high and gets room for a
  // scroll bar.
  if (rows > kDropDownRows) {
    width += GetSystemMetrics(SM_CXVSCROLL);
    rows = kDropDownRows;
  }
  const Integer height = rows * FRowHeight + 2;
  const TPoint anchor = Edit1->ClientToScreen(TPoint{0, Edit1->Height()});
  const Integer column = PB->Width() - FSplitterPos;
  Integer left = 0;
  // Both cases end at the right edge of the grid. With the splitter at 90 in a grid of 180, the
  // edit box starts at 92: a narrow list runs from 89 and is 91 wide, and one of 150 starts at 92
  // + 90 - 150 - 2 = 30.
  if (width < column) {
    left = anchor.X - 3;
    width = column + 1;
  } else {
    left = anchor.X + column - width - 2;
  }
  left = std::max(0, left);
  Integer top = anchor.Y;
  // A list that would pass the bottom of the screen is moved up until it fits, even over its own
  // row.
  if (top + height > Screen->Height())
    top = Screen->Height() - height;
  popup->SetBounds(left, top, width, height);

  FDropDownList = list;
  FDropDown = popup.release();
  // Showing the popup takes the keyboard from the edit box and may deactivate the window; the lock
  // keeps Edit1Exit and FormDeactivate from committing then. It ends when this method returns.
  TFlagSetter locked(FUpdatesLocked);
  FDropDown->Show();
}

void TktxObjectInspector::ListBoxClick(TObject*) {
  if (!FDropDownList || FDropDownList->ItemIndex() < 0)
    return;
  // Copied before the popup closes, as the list box goes with it.
  const AnsiString text = FDropDownList->Items()->Strings(FDropDownList->ItemIndex());
  Edit1->SetText(text);
  FDropDown->Close();
  if (Edit1->CanFocus())
    Edit1->SetFocus();
  Edit1->SelectAll();
  // The value is committed directly below, so the box must not count as modified and commit it
  // again when it loses the keyboard.
  Edit1->SetModified(false);
  CommitValue(FSelectedRow, text);
}

// ---------------------------------------------------------------------------
// The object combo box, the tabs and deactivation

void TktxObjectInspector::ObjectsCBClick(TObject*) {
  if (FFillingCombo || !FSelection)
    return;
  // Changes the vector handed to AssignSelection, so whoever owns it sees the new selection when
  // OnPickObject is called.
  FSelection->clear();
  const Integer index = ObjectsCB->ItemIndex();
  if (index >= 0)
    if (auto* object = dynamic_cast<TktxComponent*>(ObjectsCB->Items()->Objects(index)))
      FSelection->push_back(object);
  AssignSelection(FSelection);
  if (Edit1->Visible() && Edit1->CanFocus())
    Edit1->SetFocus();
  if (OnPickObject)
    OnPickObject(this);
}

void TktxObjectInspector::ObjectsCBDrawItem(TWinControl*, Integer index, const TRect& rect,
                                            TOwnerDrawState) {
  if (FUpdatesLocked)
    return;
  TCanvas* canvas = ObjectsCB->Canvas();
  canvas->FillRect(rect);
  // The index can be -1, when no entry is selected.
  if (index >= 0 && index < ObjectsCB->Items()->Count())
    canvas->TextOut(rect.Left + 2, rect.Top + 1, ObjectsCB->Items()->Strings(index));
}

void TktxObjectInspector::TabChange(TObject*, Integer newTab, bool& allowChange) {
  if (FDesigner->IsPreviewDesigner && newTab != 0) {
    allowChange = false;
    return;
  }
  FCurrentList = newTab == 1 ? FEventList.get() : FPropertyList.get();
  // Row numbers mean other items in the new list, so nothing stays selected and Layout hides the
  // editor until a row is picked.
  FSelectedRow = -1;
  Layout();
}

void TktxObjectInspector::FormDeactivate(TObject*) {
  // Selecting the same row again commits what was typed in it.
  if (!FUpdatesLocked)
    SelectRow(FSelectedRow);
}
