// The design surface of the report designer: a panel on which the objects
// of one page are drawn at a zoom factor, selected, moved, resized, inserted
// and deleted with mouse and keyboard; the paper frame behind it and the
// in-place text editor laid over a memo. It works on two lists that the
// designer shares with it (the page's objects and the selection) and tells
// the designer what happens through its events.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/Lists.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "report/designer/ktxUnicodeCtrls.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxUtils.h"

class TktxDesignerWorkspace;

struct TExtRect {
  Extended Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The units of the page's grid; each has its own grid drawing, caption
// strip height and gap between band groups.
enum class TktxGridType { gtPixels, gtCentimeters, gtInches, gtDialog, gtCharacters, gtData };
using enum TktxGridType;

// What the mouse is doing.
enum class TktxDesignMode {
  dmIdle,
  dmMove,        // moving the selection
  dmSize,        // resizing the one selected object by ResizeHandle
  dmBandEdge,    // moving a band's bottom (or right) edge
  dmScaleGroup,  // scaling a group by its corner object's corner
  dmAltEdit,     // Alt over a memo: a click opens the in-place editor
  dmRubberBand,  // drawing a selection rectangle
  dmPlace,       // placing a palette object
  dmDrawLine,    // drawing a new line
  dmGuide,       // dragging a page guide
  dmContainer    // a container object handles the mouse itself
};
using enum TktxDesignMode;

enum class TktxInsertionState { isNone, isPalette, isDragIn };
using enum TktxInsertionState;

// The pencil of line drawing; the hand, zoom and format-copy tools show the
// engine's cursors (crHand, crZoom, crFormat).
constexpr TCursor crPencil = 11;

// Resize handles: 1 top-left, 2 bottom-right, 3 top-right, 4 bottom-left,
// 5 right middle, 6 left middle, 7 top middle, 8 bottom middle, 9 and 10
// the start and end of a diagonal line; 0 none.
using TktxResizeHandle = Byte;

struct TktxInsertion {
  TClass ComponentClass = nullptr;
  Extended Left = 0, Top = 0, Width = 0, Height = 0;
  Extended DefaultWidth = 0, DefaultHeight = 0;
  Word Flags = 0;  // the palette item's flags; non-zero for a diagonal line
};

struct TExtPoint {
  Extended X = 0, Y = 0;
};

// The borderless editor laid over a memo to type its text on the page.
class TInplaceMemo : public TUnicodeMemo {
  RUNTIME_CLASS(TInplaceMemo, TUnicodeMemo)
 public:
  explicit TInplaceMemo(TktxDesignerWorkspace* workspace);
  void Edit(TktxCustomMemoView* memo);
  void Done();
  TktxCustomMemoView* EditedMemo() const { return FMemo; }

 protected:
  void Change() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;

 private:
  TktxDesignerWorkspace* FWorkspace;
  TktxCustomMemoView* FMemo = nullptr;
  TSize FStartSize{};
  bool FEditing = false;
};

// The sheet of paper behind the workspace: full paper size, the printable
// area dotted, and the mouse handed on to the workspace.
class TMarginsPanel : public TPanel {
  RUNTIME_CLASS(TMarginsPanel, TPanel)
 public:
  explicit TMarginsPanel(TComponent* owner);
  TktxDesignerWorkspace* Workspace = nullptr;

  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;

 protected:
  void Paint() override;
  void Dispatch(TMessage& message) override;

 private:
  TPoint WorkspaceOffset() const;
};

class TktxDesignerWorkspace : public TPanel {
  RUNTIME_CLASS(TktxDesignerWorkspace, TPanel)
 public:
  explicit TktxDesignerWorkspace(TComponent* owner);
  ~TktxDesignerWorkspace() override;

  Extended BandHeaderHeight = 0;
  TColor Color = clWhite;
  TktxResizeHandle ResizeHandle = 0;
  bool FreeBandsPlacement = false;
  Integer BandsGap = 0;
  bool GridAlign = true;
  bool GridLCD = false;
  TktxGridType GridType = gtCentimeters;
  Extended GridX = kt01cm, GridY = kt01cm;
  TktxInsertion Insertion;
  TExtPoint LastMousePoint;
  TRect Margins{};
  TktxInsertionState InsertionState = isNone;
  TktxDesignMode Mode = dmIdle;
  bool Modified = false;
  bool ButtonDown = false;
  // Shared with the designer, which owns them: every object of the page
  // (bands first), then the report and the page; and the selection, never
  // empty (the page when nothing else is selected).
  TList* Objects = nullptr;
  TList* SelectedObjects = nullptr;
  TktxPage* Page = nullptr;
  Integer PageHeight = 0, PageWidth = 0;
  Extended Scale = 1;
  TExtRect SelectionRect, StartSelectionRect;
  TExtRect SelectionBand;  // control pixels
  bool ShowBandCaptions = false;
  bool ShowGrid = true;

  TNotifyEvent OnModify, OnEdit, OnInsert, OnSelectionChanged, OnTopLeftChanged;
  std::function<void(const TExtRect&)> OnNotifyPosition;

  TInplaceMemo* InplaceMemo() const { return FInplaceMemo; }
  TMarginsPanel* MarginsPanel() const { return FMarginsPanel; }
  TktxCustomMemoView* EditedMemo() const { return FEditedMemo; }
  TktxBand* ResizedBand() const { return FResizedBand; }
  bool Locked() const { return FDesignLocked; }

  void Lock();
  void Unlock();
  // Lets go of every object of the page it refers to (the in-place editor's
  // memo, unsaved, the memo to edit, the band being sized): the designer
  // calls it before it frees or reloads them.
  virtual void ForgetObjects();
  void UpdateView();
  void SetScale(Extended value);
  void SetPageDimensions(Integer width, Integer height, const TRect& margins);
  void SetOrigin(const TPoint& p);
  void SetColor(TColor value);
  void SetShowGrid(bool value);
  void SetShowBandCaptions(bool value);
  void SetGridType(TktxGridType value);
  Integer SelectedCount() const;
  void GetSelectionBounds(TExtRect& r) const;
  TktxReportComponent* GetCornerObject() const;
  void DoModify();
  void SelectionChanged();
  void GroupSelection();
  void UngroupSelection();
  void HideInsertionMarker();

  virtual void AdjustDelta(Extended& dx, Extended& dy, bool& cancel);
  virtual void DrawObjects();
  virtual void DeleteObjects();
  virtual void EditObject();
  virtual void SetInsertion(TClass componentClass, Extended width, Extended height, Word flags);

  // Keyboard operations.
  void MoveSelection(bool inPixels, Extended dy, Extended dx);
  void SizeSelection(Extended dy, Extended dx);
  void AlignToNeighbour(Integer dx, Integer dy);
  void SelectNearest(Integer dx, Integer dy);
  void SelectNext();

  // Band stacking and object parenting.
  void AdjustBands(bool stick);
  void FitBandToObjects(TktxBand* band);

  // Paints the surface as it shows at its current size into canvas.
  void PaintOn(TCanvas* canvas);

  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void DblClick() override;
  void SetParent(TWinControl* value) override;

  // The report object of list item index (nullptr for anything else).
  static TktxReportComponent* ObjectAt(const TList* list, Integer index);
  TktxReportComponent* Selected(Integer index) const { return ObjectAt(SelectedObjects, index); }

 protected:
  void Paint() override;
  void Dispatch(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;

  // The drawing canvas while painting.
  TCanvas* DrawCanvas = nullptr;
  TktxCustomMemoView* FEditedMemo = nullptr;

  void UpdateBandHeaderHeight();
  // Drag helpers shared with derived surfaces.
  bool CheckDelta(Extended& dx, Extended& dy, TShiftState shift);
  bool PointInObject(TktxReportComponent* obj, Extended px, Extended py) const;
  // The object's area widened by 4 units across a zero extent.
  static bool InMemoZone(const TktxComponent* obj, Extended px, Extended py);
  static bool IsContainer(const TktxComponent* obj);
  bool ObjectInBand(TktxReportComponent* obj, const TExtRect& band) const;

 private:
  // Painting.
  void DrawGrid();
  void DrawLineGrid();
  void DrawDotGrid();
  void DrawObject(TktxReportComponent* obj);
  void DrawHorizontalBand(TktxBand* band);
  void DrawVerticalBand(TktxBand* band);
  void DrawCornerMarks(TktxView* view);
  void DrawEventMarker(TktxReportComponent* obj);
  void DrawSelectionHandles(TktxReportComponent* obj);

  // Mouse steps.
  // The press gives the keyboard to the page shown.
  void TakeKeys();
  void SelectByPress(TShiftState shift, Extended px, Extended py);
  void StartRubberBand(Integer x, Integer y);
  TktxReportComponent* ContainerTarget(TktxReportComponent* container, Integer x, Integer y);
  bool MoveInContainer(TShiftState shift, Integer x, Integer y);
  void ArmHandles(Extended px, Extended py);
  void ArmBandEdges(Extended px, Extended py);
  bool DragBandEdge(TShiftState shift, Extended px, Extended py, TExtRect& r);
  bool MoveInsertion(TShiftState shift, Extended px, Extended py, TExtRect& r);
  bool DragSelection(TShiftState shift, Extended px, Extended py, TExtRect& r);
  bool ResizeObject(TShiftState shift, Extended px, Extended py, TExtRect& r);
  bool ScaleGroup(TShiftState shift, Extended px, Extended py, TExtRect& r);
  bool MoveLineInsertion(TShiftState shift, Extended px, Extended py, TExtRect& r);
  void AutoScroll(Integer x, Integer y);
  void FinishInsertion();
  void SelectInRubberBand();
  void DrawInsertionFrame();
  void DrawLineCross(Integer x, Integer y);

  // Band stacking.
  void ReparentBand(TktxBand* band, bool stick);
  void NestDialogControl(Integer index);

  void RemoveWithChildren(TktxComponent* obj);
  TktxReportComponent* ObjectAtPoint(Extended px, Extended py) const;

  bool FDesignLocked = false;
  bool FDblClicked = false;
  std::vector<TktxAlign> FSavedAligns;
  TInplaceMemo* FInplaceMemo = nullptr;
  TMarginsPanel* FMarginsPanel = nullptr;
  TktxBand* FResizedBand = nullptr;
  std::vector<TExtRect> FStartRects;  // group scaling, per selected object
  bool FDestroying = false;
};

// Rounds to 8 decimal places, as stored positions are kept.
Extended Round8(Extended value);
