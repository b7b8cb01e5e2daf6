/*
 * Builds the shared surroundings of a ledger grid and runs the operations that work on them.
 * BuildLedgerGrid fills a TLedgerGridParts, and the routines for actions, legends and deletion
 * read their controls from it, so it has to run before them. The host form or frame owns the
 * controls made here, which ties their lifetime to it. DisableActions and EnableActions bracket
 * modal work, and the deletion routine chooses between the current row and the selection by how
 * many rows are selected.
 */
#include "ledger/LedgerGrid.h"

#include "app/MainForm.h"
#include "app/QZDm.h"
#include "app/QZPrms.h"
#include "platform/data/DataSet.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

#include <type_traits>

TDateTime CurrentWorkDate() {
  return MainForm ? MainForm->WorkDate : Date();
}

namespace {

void StyleVerdana(TFont* font) {
  font->SetName("Verdana");
  font->SetSize(8);
  font->SetCharset(RUSSIAN_CHARSET);
}

// The host owns the panel and frees it; parent only decides where it is shown, which lets a caller
// nest it deeper.
TPanel* MakePanel(TWinControl* host, TWinControl* parent, TAlign align, Integer height) {
  auto* panel = new TPanel(host);
  panel->SetParent(parent);
  panel->SetAlign(align);
  panel->SetHeight(height);
  panel->SetBevelOuter(bvNone);
  panel->SetCaption("");
  return panel;
}

TToolBar* MakeToolBar(TWinControl* host, TWinControl* parent, TAlign align) {
  auto* bar = new TToolBar(host);
  bar->SetParent(parent);
  bar->SetAlign(align);
  // Sized to its buttons: an empty bar on the right leaves the left one
  // uncovered in a narrow list.
  bar->SetAutoSize(true);
  bar->SetShowHint(true);
  bar->SetFlat(true);
  if (QZDm)
    bar->SetImages(QZDm->ilEnableQZ);
  return bar;
}

// The data grid of a list or frame. While the grid library does not paint
// cells yet the grid class is abstract; a stand-in that draws nothing then
// takes its place, and goes once the grid paints.
template <class TGrid>
TGrid* NewDataGrid(TComponent* owner) {
  // The branch not taken is discarded when the template is instantiated, so "new TGrid" is not
  // compiled for an abstract grid class.
  if constexpr (std::is_abstract_v<TGrid>) {
    struct TUnpaintedGrid : TGrid {
      using TGrid::TGrid;
      void DrawCell(Integer, Integer, const TRect&, TGridDrawState) override {}
    };
    return new TUnpaintedGrid(owner);
  } else {
    return new TGrid(owner);
  }
}

}  // namespace

void BuildLedgerList(TForm* form, TLedgerGridParts& parts, TNotifyEvent onDblClick) {
  form->SetBorderStyle(bsSizeable);
  form->SetBorderIcons({biSystemMenu});
  form->SetColor(clBtnFace);
  form->Font()->SetName("Verdana");
  form->Font()->SetSize(8);
  form->Font()->SetCharset(RUSSIAN_CHARSET);
  BuildLedgerGrid(form, parts);
  // The grid exists only once BuildLedgerGrid has run, so its handler is attached last.
  parts.g->OnDblClick = std::move(onDblClick);
}

void BuildLedgerGrid(TWinControl* host, TLedgerGridParts& parts) {
  parts.p1 = MakePanel(host, host, alTop, 26);
  parts.tb1 = MakeToolBar(host, parts.p1, alLeft);
  parts.tb2 = MakeToolBar(host, parts.p1, alRight);
  parts.p2 = MakePanel(host, host, alBottom, 25);
  StyleVerdana(parts.p2->Font());

  parts.g = NewDataGrid<TDBGridXo>(host);
  parts.g->SetParent(host);
  parts.g->SetAlign(alClient);
  parts.g->SetFlat(true);
  StyleVerdana(parts.g->Font());
  StyleVerdana(parts.g->TitleFont());
  StyleVerdana(parts.g->FooterFont());
  parts.g->SetFooterColor(clWindow);
  parts.g->SetIndicatorOptions({});
  // Multiple selection is not among these options; a section that wants it adds dgMultiSelect
  // itself, as the book does on opening.
  parts.g->SetOptions({dgTitles, dgColumnResize, dgColLines, dgRowLines, dgRowSelect,
                       dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit});
  parts.g->SetTitleHeight(25);

  parts.pmGrid = new TPopupMenu(host);
  parts.alGrid = new TActionList(host);
  if (QZDm)
    parts.alGrid->SetImages(QZDm->ilEnableQZ);
  parts.Selected = parts.g->SelectedRows();
}

TAction* AddGridAction(TLedgerGridParts& parts, TShortCut shortCut, const AnsiString& caption,
                       TToolBar* toolBar, Integer imageIndex, TPopupMenu* menu,
                       TNotifyEvent onExecute) {
  auto* action = new TAction(parts.alGrid->Owner());
  action->SetActionList(parts.alGrid);
  // A negative index leaves the action's image alone. The image belongs to the action, so it is
  // set even when no tool button is made, as for the book's mark action with image 13 and no tool
  // bar.
  if (imageIndex >= 0)
    action->SetImageIndex(imageIndex);
  TToolButton* button = nullptr;
  if (toolBar) {
    button = new TToolButton(parts.alGrid->Owner());
    button->SetParent(toolBar);
  }
  SetupAction(menu, shortCut, action, std::move(onExecute), button, caption);
  return action;
}

TLabel* AddLegend(TLedgerGridParts& parts, const AnsiString& text, bool right) {
  auto* label = new TLabel(parts.p2->Owner());
  label->SetParent(parts.p2);
  label->SetCaption(text);
  label->SetTop(5);
  if (right) {
    label->SetAlign(alRight);
    return label;
  }
  // The new label starts at the right edge of the furthest left-hand label: after labels at 0
  // (width 30) and 30 (width 45) it goes to 75. It is itself among the controls already, hence the
  // test against label, and right-aligned ones are passed over because they would push it to the
  // far end.
  Integer left = 0;
  for (Integer i = 0; i < parts.p2->ControlCount(); ++i) {
    TControl* control = parts.p2->Controls(i);
    if (control != label && control->Align() != alRight)
      left = std::max(left, control->Left() + control->Width());
  }
  label->SetLeft(left);
  return label;
}

void WithActionsOff(TLedgerGridParts& parts, const std::function<void()>& body) {
  DisableActions(parts.alGrid, parts.p2);
  // A return inside body leaves only body, so callers can give up early and still get their
  // actions back.
  TryFinally(body, [&] { EnableActions(parts.alGrid, parts.p2); });
}

void DeleteGridRows(TLedgerGridParts& parts, TDataSet* dataSet, TPlacement placement,
                    const std::function<bool()>& skip) {
  // With no row or one row selected, the data set's current row is deleted; the selection's
  // bookmark is not consulted. skip is asked before the question, so an untouchable row raises no
  // dialog.
  if (parts.Selected->Count() < 2) {
    if (skip())
      return;
    if (!ConfirmDialog("", "Удалить"_a, "", TDefaultButton::No, placement, parts.g))
      return;
    try {
      dataSet->Delete();
    } catch (const Exception&) {
      ShowErrorDialog("Запрет"_a, nullptr);
    }
    return;
  }
  if (!ConfirmDialog("", "Удалить \"выделенные\""_a, "", TDefaultButton::No, placement, parts.g))
    return;
  THourGlass hourGlass;
  // Bookmarks are taken before any row goes, so each still finds its row.
  std::vector<TBookmarkStr> rows;
  for (Integer i = 0; i < parts.Selected->Count(); ++i)
    rows.push_back(parts.Selected->Items(i));
  for (const TBookmarkStr& row : rows) {
    try {
      // skip and Delete both work on the current row, so the bookmark must be applied first. The
      // try block is inside the loop so that one refusal does not stop the rest.
      dataSet->SetBookmark(row);
      if (!skip())
        dataSet->Delete();
    } catch (const Exception&) {
      // A refused row of a selection stays.
    }
  }
  // Bookmarks of deleted rows must not linger in the selection; rows that were refused or skipped
  // lose their highlight too.
  parts.Selected->Clear();
}
