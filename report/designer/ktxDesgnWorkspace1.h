// The report page workspace: the design surface as the designer form uses
// it, with the tools of the object toolbar (select, hand, zoom, text, format
// copy), the page's guide lines and alignment hints, guides dropped from the
// rulers, the drop-down field list of memos in data bands, pasted objects
// hanging at the mouse, and the column lines of multi-column pages.
#pragma once

#include <vector>

#include "report/designer/ktxDesgnWorkspace.h"

class TListBox;
class TktxPopupForm;

enum class TktxDesignTool { dtSelect, dtHand, dtZoom, dtText, dtFormatCopy };
using enum TktxDesignTool;

// An item of the designer's data tree being dragged: its insert text
// ("<Customers.\"Name\">" for a field) and the tree's switches.
struct TDataTreeDrag {
  AnsiString InsertText;
  bool InsertField = false;    // the tree's "insert field" check box
  bool InsertCaption = false;  // the tree's "insert caption" check box
  bool DataTabShown = false;   // the tree shows its data tab
};

// What the workspace asks of the designer form around it.
class TDesignerWorkspaceHost {
 public:
  virtual ~TDesignerWorkspaceHost() = default;
  // Whether source is a tree of the designer's data tree window; fills drag.
  virtual bool DataTreeDrag(TObject* source, TDataTreeDrag& drag) {
    (void)source, (void)drag;
    return false;
  }
  // Whether the report allows inserting objects.
  virtual bool CanInsertObjects() { return true; }
  // The height of a new object of the default size.
  virtual Extended DefaultObjectHeight() { return 5 * kt01cm; }
  // Gives a new memo the designer's sample format.
  virtual void ApplySampleFormat(TktxCustomMemoView* memo) { (void)memo; }
  // The designer component's notice of an object inserted from the tree.
  virtual void ObjectInserted(TktxComponent* object) { (void)object; }
  // The designer's "DropFields" and "ShowGuides" options.
  virtual bool DropFieldsOption() const = 0;
  virtual bool ShowGuidesOption() const = 0;
  // Zooms the designer (which clamps the value and sets the surface's scale).
  virtual void SetDesignerScale(Extended value) = 0;
  // Reloads the page tabs after a page went away, keeping the page index.
  virtual void ReloadPages(Integer currentPage) = 0;
};

// One alignment hint line, in units.
struct TktxGuideItem {
  Extended X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// The alignment hints of one mouse step.
class TktxVirtualGuides {
 public:
  void Add(Extended x1, Extended y1, Extended x2, Extended y2) {
    FItems.push_back({x1, y1, x2, y2});
  }
  const TktxGuideItem& Items(Integer index) const { return FItems.at(index); }
  Integer Count() const { return Integer(FItems.size()); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<TktxGuideItem> FItems;
};

class TDesignerWorkspace : public TktxDesignerWorkspace {
  RUNTIME_CLASS(TDesignerWorkspace, TktxDesignerWorkspace)
 public:
  TDesignerWorkspace(TComponent* owner, TDesignerWorkspaceHost* host);
  ~TDesignerWorkspace() override;

  TktxDesignTool Tool = dtSelect;
  bool ShowGuides = false;
  bool FieldListShown = false;

  void SetTool(TktxDesignTool value) { Tool = value; }
  void SetShowGuides(bool value);
  TStrings* HGuides() const;
  TStrings* VGuides() const;
  const TktxVirtualGuides& VirtualGuides() const { return FVirtualGuides; }
  TktxMemoView* DropDownTarget() const { return FDropDownTarget; }
  TListBox* FieldList() const { return FFieldList; }
  void StartPasteDrag();

  void AdjustDelta(Extended& dx, Extended& dy, bool& cancel) override;
  void DrawObjects() override;
  void DeleteObjects() override;
  void ForgetObjects() override;
  void SetInsertion(TClass componentClass, Extended width, Extended height, Word flags) override;

  void DragOver(TObject* source, Integer x, Integer y, TDragState state, bool& accept) override;
  void DragDrop(TObject* source, Integer x, Integer y) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void DblClick() override;
  void KeyDown(Word& key, TShiftState shift) override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  // Tools.
  void ZoomRelease(TMouseButton button);
  void TextToolRelease();
  void FormatCopy(Integer x, Integer y);
  void PanBy(Integer x, Integer y);
  // The drop-down field list.
  bool OnDropDownButton(Extended px, Extended py) const;
  void ShowFieldList();
  void FieldClicked();
  void FindDropDownTarget(Extended px, Extended py);
  void DrawDropDownButton();
  void DrawColumnLines();
  // Guides.
  TStrings* GuideList(bool vertical) const;
  void DrawGuides();
  void DrawVirtualGuides();
  void HoverGuides(Extended px, Extended py);
  void DragGuide(Extended px, Extended py);
  void ReleaseGuide();
  void SnapV(Extended x, Extended& dx);
  void SnapH(Extended y, Extended& dy);
  void HintX(TktxComponent* c, Extended y, Extended x, Extended dx);
  void HintY(TktxComponent* c, Extended y, Extended x, Extended dy);
  void TakeSnapshot();
  // Dropping data tree items.
  void DragOverDataTree(const TDataTreeDrag& drag, Integer x, Integer y);
  void DropDataTreeItem(const TDataTreeDrag& drag);
  TktxCustomMemoView* NewFieldMemo();

  TDesignerWorkspaceHost* FHost;
  Integer FGuideIndex = -1;
  bool FGuideVertical = false;
  TListBox* FFieldList = nullptr;
  TktxMemoView* FDropDownTarget = nullptr;
  TktxPopupForm* FFieldPopup = nullptr;
  bool FPasteDrag = false;
  bool FTreeInsertionSet = false;  // a dragged tree item has its memo size
  TktxVirtualGuides FVirtualGuides;
  std::vector<TktxReportComponent*> FSnapshot;
};
