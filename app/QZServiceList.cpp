/*
 * Builds a dialog around a one-column grid of names and gives derived forms the pieces to run key,
 * toolbar and menu actions on the selected name. The constructor creates the controls that the
 * other methods work on. ConfirmSelected takes its name from SelectedName, which reads the row
 * FillRows or the user last selected, and keeps the actions off while the question and the work
 * last.
 */
#include "app/QZServiceList.h"

#include "app/QZDm.h"
#include "app/QZPrms.h"
#include "app/QZUtils.h"
#include "platform/runtime/Strings.h"

TQZServiceList::TQZServiceList(TComponent* owner, Integer clientWidth, Integer clientHeight,
                               Integer columnWidth)
    : TForm(owner) {
  SetBorderStyle(bsDialog);
  SetClientWidth(clientWidth);
  SetClientHeight(clientHeight);
  SetPosition(poMainFormCenter);
  SetColor(clBtnFace);
  Font()->SetName("Verdana");
  Font()->SetSize(8);
  Font()->SetCharset(RUSSIAN_CHARSET);

  alGrid = new TActionList(this);
  pmGrid = new TPopupMenu(this);

  tb1 = new TToolBar(this);
  tb1->SetParent(this);
  tb1->SetAlign(alTop);
  tb1->SetShowHint(true);
  // While QZDm is null the form still builds, with no pictures on the toolbar or the actions.
  if (QZDm) {
    tb1->SetImages(QZDm->ilEnableQZ);
    alGrid->SetImages(QZDm->ilEnableQZ);
  }

  p2 = new TPanel(this);
  p2->SetParent(this);
  p2->SetAlign(alBottom);
  p2->SetHeight(20);
  p2->SetBevelOuter(bvNone);
  p2->SetCaption("");

  g = new TStringGrid(this);
  g->SetParent(this);
  g->SetAlign(alClient);
  g->SetColCount(1);
  g->SetRowCount(1);
  g->SetFixedCols(0);
  g->SetFixedRows(0);
  g->SetColWidths(0, columnWidth);
  g->SetDefaultRowHeight(18);
  g->SetScrollBars(ssNone);
  g->SetPopupMenu(pmGrid);
}

TAction* TQZServiceList::AddAction(Word key, const AnsiString& caption, Integer imageIndex,
                                   TNotifyEvent onExecute) {
  auto* action = new TAction(this);
  action->SetActionList(alGrid);
  action->SetImageIndex(imageIndex);
  // An action without a caption gets neither a button nor a popup item, which leaves it to its
  // key.
  TToolButton* button = nullptr;
  if (!caption.empty()) {
    button = new TToolButton(this);
    button->SetParent(tb1);
  }
  SetupAction(caption.empty() ? nullptr : pmGrid, ShortCut(key, {}), action, std::move(onExecute),
              button, caption);
  return action;
}

TLabel* TQZServiceList::AddLegend(const AnsiString& text) {
  auto* label = new TLabel(this);
  label->SetParent(p2);
  label->SetCaption(text);
  label->SetLeft(FLegendLeft);
  label->SetTop(3);
  // The width counts only once the caption is set: a first label 50 wide at 4 puts the next one at
  // 62.
  FLegendLeft += label->Width() + 8;
  return label;
}

void TQZServiceList::PrepareList() {
  TGridOptions options = g->Options();
  options.Include(goRowSelect);
  options.Exclude(goRangeSelect);
  g->SetOptions(options);
}

void TQZServiceList::FillRows(const TStringList* names) {
  const Integer count = names->Count();
  g->SetRowCount(std::max<Integer>(count, 1));
  // Clears the one row that remains when names is empty, so that SelectedName returns an empty
  // text and ConfirmSelected does nothing.
  g->SetCells(0, 0, "");
  for (Integer i = 0; i < count; ++i)
    g->SetCells(0, i, names->Strings(i));
  g->SetRow(g->RowCount() - 1);
}

AnsiString TQZServiceList::SelectedName() const {
  if (g->Row() < 0 || g->Row() >= g->RowCount())
    return "";
  return g->Cells(0, g->Row());
}

void TQZServiceList::DisableList() {
  DisableActions(alGrid, p2);
}

void TQZServiceList::EnableList() {
  EnableActions(alGrid, p2);
}

void TQZServiceList::ConfirmSelected(const AnsiString& question,
                                     const std::function<void(const AnsiString& name)>& action) {
  // Read before the dialog opens, so action gets the row that was selected when the question was
  // asked.
  const AnsiString name = SelectedName();
  if (name.empty())
    return;
  DisableList();
  // The actions come back on even when the dialog or action throws.
  TryFinally(
      [&] {
        if (ConfirmDialog("", question, "", TDefaultButton::No, TPlacement::Centre, g))
          action(name);
      },
      [&] { EnableList(); });
}
