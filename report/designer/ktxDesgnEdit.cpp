// The designer window's edit commands and the alignment palette.
#include <cmath>
#include <functional>

#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnClipboard.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxView.h"

// Keeps the order of selection and skips whatever is not a report component, so element 0, which
// the alignment commands use as their reference, is the first report component selected. The list
// holds untyped pointers to TObject; casting to that same type before the dynamic_cast is
// required.
std::vector<TktxReportComponent*> TktxDesignerForm::SelectedViews() const {
  std::vector<TktxReportComponent*> result;
  for (Pointer p : FSelectedList.List())
    if (auto* obj = dynamic_cast<TktxReportComponent*>(static_cast<TObject*>(p)))
      result.push_back(obj);
  return result;
}

bool TktxDesignerForm::SelectionReady(Integer least) const {
  return Page && SelectedCount() >= least && FirstSelected() != Page;
}

// ---------------------------------------------------------------------------
// Clipboard and selection

TCustomEdit* TktxDesignerForm::TypingEdit() const {
  TInplaceMemo* inplace = FWorkspace->InplaceMemo();
  if (inplace->Visible() && inplace->Focused())
    return inplace;
  if (FInspector->Edit1->Focused())
    return FInspector->Edit1;
  return nullptr;
}

// A value the inspector has just placed (a row picked, a dialog confirmed)
// has no typing to take back: the undo is the report's then.
TCustomEdit* TktxDesignerForm::UndoingEdit() const {
  TCustomEdit* edit = TypingEdit();
  if (edit == FInspector->Edit1 && !edit->Modified())
    return nullptr;
  return edit;
}

TInnerEdit* TktxDesignerForm::TypingBox() const {
  auto* box = dynamic_cast<TCustomComboBox*>(ActiveControl());
  TInnerEdit* edit = box ? box->EditPart() : nullptr;
  return edit && edit->Focused() ? edit : nullptr;
}

namespace {

// The box's own handling of the edit key: the character the key gives.
void BoxKey(TInnerEdit* edit, char control) {
  edit->Perform(WM_CHAR, WPARAM(static_cast<unsigned char>(control)), 0);
}

}  // namespace

// Tries four targets in order: a focused combo box, a focused text edit, the code editor when no
// page is shown, and last the page's objects. Copy, paste and select all follow the same order.
void TktxDesignerForm::CutCmdExecute(TObject*) {
  if (TInnerEdit* box = TypingBox()) {
    // Ctrl with a letter gives the letter's place in the alphabet: X is 24, and likewise C is 3
    // and V is 22 in the commands below.
    BoxKey(box, 24);
    return;
  }
  if (TCustomEdit* edit = TypingEdit()) {
    edit->CutToClipboard();
    return;
  }
  if (!Page) {
    FCodeWindow->CutToClipboard();
    return;
  }
  // FClipboard works on the designer's own selection, so that list is brought up to date first;
  // the copy must also come before the deletion, which removes its source.
  SyncBaseLists();
  FClipboard->Copy();
  // The workspace reports the deletion as one change: one undo step.
  FWorkspace->DeleteObjects();
}

void TktxDesignerForm::CopyCmdExecute(TObject*) {
  if (TInnerEdit* box = TypingBox()) {
    BoxKey(box, 3);
    return;
  }
  if (TCustomEdit* edit = TypingEdit()) {
    edit->CopyToClipboard();
    return;
  }
  if (!Page) {
    FCodeWindow->CopyToClipboard();
    return;
  }
  SyncBaseLists();
  FClipboard->Copy();
  TimerTimer(this);
}

void TktxDesignerForm::PasteCmdExecute(TObject*) {
  if (TInnerEdit* box = TypingBox()) {
    BoxKey(box, 22);
    return;
  }
  if (TCustomEdit* edit = TypingEdit()) {
    edit->PasteFromClipboard();
    return;
  }
  if (!Page) {
    FCodeWindow->PasteFromClipboard();
    return;
  }
  SyncBaseLists();
  FClipboard->Paste();
  // The pasted objects join the page's list and become the selection.
  FObjectsList.Clear();
  // The casts to TObject matter: the list keeps untyped pointers, which must be read back as the
  // same type.
  for (TktxComponent* obj : Page->AllObjects())
    FObjectsList.Add(static_cast<TObject*>(obj));
  FObjectsList.Add(static_cast<TObject*>(Report));
  FObjectsList.Add(static_cast<TObject*>(Page));
  SelectObjects(SelectionList);
  FWorkspace->BringToFront();
  TktxComponent* first = FirstSelected();
  // Dialog controls stay where Paste put them, so the change is recorded here. When the page
  // itself is still first in the selection, there is nothing to drag and the report is not marked.
  if (dynamic_cast<TktxDialogComponent*>(first))
    SetModified(true);
  else if (first != Page) {
    // The user drops the pasted objects where wanted; the workspace reports
    // the change when they are dropped.
    FWorkspace->StartPasteDrag();
  }
  UpdateControls();
}

void TktxDesignerForm::TimerTimer(TObject*) {
  // The code page accepts plain text, so Paste stays enabled there; on other pages the clipboard
  // text must begin with the marker.
  if (PasteCmd)
    PasteCmd->SetEnabled(!Page || (FClipboard && FClipboard->PasteAvailable()));
}

void TktxDesignerForm::DeleteCmdExecute(TObject*) {
  if (Page)
    FWorkspace->DeleteObjects();
}

void TktxDesignerForm::SelectAllCmdExecute(TObject*) {
  if (TInnerEdit* box = TypingBox()) {
    box->SelectAll();
    return;
  }
  if (TCustomEdit* edit = TypingEdit()) {
    edit->SelectAll();
    return;
  }
  if (!Page) {
    FCodeWindow->SelectAll();
    return;
  }
  // One selected band, or one object inside a band, narrows the command to that band's objects;
  // otherwise the page's objects are taken. With one memo of a band selected, its siblings in that
  // band join it.
  TktxComponent* container = Page;
  if (SelectedCount() == 1) {
    TktxComponent* first = FirstSelected();
    if (dynamic_cast<TktxBand*>(first))
      container = first;
    else if (first && dynamic_cast<TktxBand*>(first->Parent()))
      container = first->Parent();
  }
  if (container->Objects().empty())
    return;
  SelectObjects(container->Objects());
  DoSelectionChanged(this);
}

// The group numbers are stored with the report: a change must be saved
// (and asked about on closing) like any other.
void TktxDesignerForm::GroupCmdExecute(TObject*) {
  if (!SelectionReady(1))
    return;
  FWorkspace->GroupSelection();
  SetModified(true);
}

void TktxDesignerForm::UngroupCmdExecute(TObject*) {
  if (!SelectionReady(1))
    return;
  FWorkspace->UngroupSelection();
  SetModified(true);
}

void TktxDesignerForm::EditCmdExecute(TObject*) {
  if (Page && SelectedCount() == 1)
    EditSelected();
}

void TktxDesignerForm::MoveInParent(bool toFront) {
  for (TktxReportComponent* obj : SelectedViews()) {
    TktxComponent* parent = obj->Parent();
    if (!parent || obj->Restrictions.Contains(rfDontMove))
      continue;
    // The front is the end of the parent's child list and the back is index 0. Objects with
    // rfDontMove are passed over.
    parent->SetChildIndex(obj, toFront ? Integer(parent->Objects().size()) : 0);
  }
  ReloadObjects();
  SetModified(true);
}

void TktxDesignerForm::BringToFrontCmdExecute(TObject*) {
  MoveInParent(true);
}

void TktxDesignerForm::SendToBackCmdExecute(TObject*) {
  MoveInParent(false);
}

void TktxDesignerForm::DeleteGuidesCmdExecute(TObject*) {
  auto* page = dynamic_cast<TktxReportPage*>(Page);
  if (!page)
    return;
  page->ClearGuides();
  FWorkspace->Repaint();
  SetModified(true);
}

// ---------------------------------------------------------------------------
// Alignment

namespace {

bool Movable(TktxComponent* obj) {
  return !obj->Restrictions.Contains(rfDontMove);
}
bool Sizable(TktxComponent* obj) {
  return !obj->Restrictions.Contains(rfDontSize);
}

using TAlignStep = std::function<void(TktxReportComponent* f, TktxReportComponent* o)>;

// Runs step on every selected object but the first (the reference) that
// allowed lets through; false when fewer than least objects are selected.
bool AlignEach(const std::vector<TktxReportComponent*>& views, size_t least,
               bool (*allowed)(TktxComponent*), const TAlignStep& step) {
  // The result tells whether enough objects were selected, not whether one has changed: with two
  // selected and the second locked, it is still true. The reference itself is not asked for
  // permission, since it stays as it is.
  if (views.size() < least)
    return false;
  for (size_t i = 1; i < views.size(); ++i)
    if (allowed(views[i]))
      step(views[0], views[i]);
  return true;
}

}  // namespace

void TktxDesignerForm::AlignLeftsBClick(TObject*) {
  if (AlignEach(SelectedViews(), 2, Movable, [](auto* f, auto* o) { o->SetLeft(f->Left()); }))
    SetModified(true);
}

void TktxDesignerForm::AlignHorzCentersBClick(TObject*) {
  // With a reference at 10 and 100 wide, an object 40 wide goes to 10 + 50 - 20 = 40.
  if (AlignEach(SelectedViews(), 2, Movable,
                [](auto* f, auto* o) { o->SetLeft(f->Left() + f->Width() / 2 - o->Width() / 2); }))
    SetModified(true);
}

void TktxDesignerForm::AlignRightsBClick(TObject*) {
  if (AlignEach(SelectedViews(), 2, Movable,
                [](auto* f, auto* o) { o->SetLeft(f->Left() + f->Width() - o->Width()); }))
    SetModified(true);
}

void TktxDesignerForm::AlignVertCentersBClick(TObject*) {
  if (AlignEach(SelectedViews(), 2, Movable,
                [](auto* f, auto* o) { o->SetTop(f->Top() + f->Height() / 2 - o->Height() / 2); }))
    SetModified(true);
}

void TktxDesignerForm::SameWidthBClick(TObject*) {
  if (AlignEach(SelectedViews(), 2, Sizable, [](auto* f, auto* o) { o->SetWidth(f->Width()); }))
    SetModified(true);
}

void TktxDesignerForm::SameHeightBClick(TObject*) {
  if (AlignEach(SelectedViews(), 2, Sizable, [](auto* f, auto* o) { o->SetHeight(f->Height()); }))
    SetModified(true);
}

// An object directly on the page takes the reference's absolute top (or
// bottom); one in another band is moved by the difference of the absolute
// positions, so that both line up on the page.
void TktxDesignerForm::AlignTopsOrBottoms(bool bottoms) {
  auto step = [bottoms](TktxReportComponent* f, TktxReportComponent* o) {
    // A reference 50 high and an object 20 high give 30, which brings the lower edges together;
    // for tops it is 0.
    const Extended extra = bottoms ? f->Height() - o->Height() : 0;
    // Equal Top and AbsTop mean that the object's parent adds no offset; the tolerance absorbs
    // rounding. Otherwise, with the reference at 230 and an object at 200 on the page and at 40 in
    // its band, the new Top is 230 - 200 + 40 = 70.
    if (std::fabs(o->Top() - o->AbsTop()) < 0.0001)
      o->SetTop(f->AbsTop() + extra);
    else
      o->SetTop(f->AbsTop() - o->AbsTop() + o->Top() + extra);
  };
  if (AlignEach(SelectedViews(), 2, Movable, step))
    SetModified(true);
}

void TktxDesignerForm::AlignTopsBClick(TObject*) {
  AlignTopsOrBottoms(false);
}

void TktxDesignerForm::AlignBottomsBClick(TObject*) {
  AlignTopsOrBottoms(true);
}

void TktxDesignerForm::SpaceEvenly(bool vertical) {
  std::vector<TktxReportComponent*> views = SelectedViews();
  // Two objects are both outermost and leave nothing to space; the check also keeps count - 1 from
  // being 0 below.
  if (views.size() < 3)
    return;
  auto pos = [vertical](TktxComponent* obj) { return vertical ? obj->Top() : obj->Left(); };
  // Sorted as "%4.4d" texts, equal keys allowed: 10000 sorts before 9999.
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.SetDuplicates(dupAccept);
  for (TktxReportComponent* obj : views)
    sorted.AddObject(Format("%4.4d", {Integer(std::lround(pos(obj)))}), static_cast<TObject*>(obj));
  auto at = [&sorted](Integer i) { return static_cast<TktxComponent*>(sorted.Objects(i)); };
  const Integer count = sorted.Count();
  // The outermost objects stay and the positions in between are spread evenly, regardless of
  // sizes: 10, 25 and 90 give a step of 40, so the middle one moves to 50.
  const Extended step = (pos(at(count - 1)) - pos(at(0))) / (count - 1);
  for (Integer i = 1; i < count - 1; ++i) {
    TktxComponent* obj = at(i);
    if (!Movable(obj))
      continue;
    // Measured from the neighbour's present position, so a locked object shifts those after it: in
    // 0, 10, 50, 90 with the second locked, the third goes to 10 + 30 = 40.
    const Extended value = pos(at(i - 1)) + step;
    if (vertical)
      obj->SetTop(value);
    else
      obj->SetLeft(value);
  }
  SetModified(true);
}

void TktxDesignerForm::SpaceHorzBClick(TObject*) {
  SpaceEvenly(false);
}

void TktxDesignerForm::SpaceVertBClick(TObject*) {
  SpaceEvenly(true);
}

void TktxDesignerForm::CenterOnBand(bool vertical) {
  std::vector<TktxReportComponent*> views = SelectedViews();
  if (views.empty())
    return;
  for (TktxReportComponent* obj : views) {
    if (!dynamic_cast<TktxView*>(obj) || !Movable(obj))
      continue;
    auto* band = dynamic_cast<TktxBand*>(obj->Parent());
    if (vertical) {
      // Without a band the workspace serves as the room; its size is in screen pixels and must be
      // divided by the zoom: 800 pixels at scale 2 are 400. An object 20 high in a band 100 high
      // goes to 40.
      const Extended room = band ? band->Height() : FWorkspace->Height() / FScale;
      obj->SetTop((room - obj->Height()) * 0.5);
    } else {
      const Extended room = band ? band->Width() : FWorkspace->Width() / FScale;
      obj->SetLeft((room - obj->Width()) * 0.5);
    }
  }
  SetModified(true);
}

void TktxDesignerForm::CenterHorzBClick(TObject*) {
  CenterOnBand(false);
}

void TktxDesignerForm::CenterVertBClick(TObject*) {
  CenterOnBand(true);
}
