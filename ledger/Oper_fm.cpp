/*
 * Shows a short list of answers and returns the one picked as a short code. The caller sets Mode
 * and shows the form; DoShow fills the grid with that mode's rows. Enter or a double click turns
 * the current row into Choice and closes with mrOk, while Esc empties Choice and closes with
 * mrCancel. Texts and codes come from one table, so a row's index links what is shown to what is
 * returned.
 */
#include "ledger/Oper_fm.h"

#include <vector>

#include "app/QZUtils.h"
#include "platform/runtime/CodePages.h"

TOper_fm* Oper_fm = nullptr;

namespace {

// Text is UTF-8 and converted for display; Choice is handed back as it stands.
struct TPickerRow {
  const char* Text;
  const char* Choice;
};

// The tables are static, so the returned pointer stays valid after the call. An unknown mode gives
// null, which both callers test.
const std::vector<TPickerRow>* RowsOf(const AnsiString& mode) {
  static const std::vector<TPickerRow> orvek = {{"   Доход", "d"}, {"   Расход", "k"}};
  static const std::vector<TPickerRow> buf = {{"   Отметить все", "++"},
                                              {"   Снять все метки", "--"}};
  static const std::vector<TPickerRow> kva = {
      {"   1 квартал", "1"}, {"   2 квартал", "2"}, {"   3 квартал", "3"}, {"   4 квартал", "4"}};
  if (mode == "ORVEK")
    return &orvek;
  if (mode == "BUF")
    return &buf;
  if (mode == "KVA")
    return &kva;
  return nullptr;
}

}  // namespace

AnsiString OperChoice(const AnsiString& mode, Integer row) {
  const std::vector<TPickerRow>* rows = RowsOf(mode);
  // The sign is tested before the cast below, which would turn a negative row into a huge index.
  if (!rows || row < 0 || row >= static_cast<Integer>(rows->size()))
    return "";
  return (*rows)[static_cast<std::size_t>(row)].Choice;
}

TOper_fm::TOper_fm(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsDialog);
  SetClientWidth(192);
  SetClientHeight(282);
  SetPosition(poMainFormCenter);
  SetColor(clBtnFace);
  Font()->SetName("Verdana");
  Font()->SetSize(8);
  Font()->SetCharset(RUSSIAN_CHARSET);

  tb1 = new TToolBar(this);
  tb1->SetParent(this);
  tb1->SetAlign(alTop);
  p2 = new TPanel(this);
  p2->SetParent(this);
  p2->SetAlign(alBottom);
  p2->SetHeight(20);
  p2->SetBevelOuter(bvNone);
  p2->SetAlignment(taLeftJustify);
  p2->SetCaption("  Ent");
  g = new TStringGrid(this);
  g->SetParent(this);
  g->SetAlign(alClient);
  g->SetColCount(1);
  g->SetRowCount(1);
  g->SetFixedCols(0);
  g->SetFixedRows(0);
  g->SetDefaultColWidth(188);
  g->SetDefaultRowHeight(18);
  g->SetScrollBars(ssNone);
  g->OnDblClick = [this](TObject*) {
    if (aEnt->Enabled())
      aEnt->Execute();
  };

  alGrid = new TActionList(this);
  aEsc = new TAction(this);
  aEsc->SetActionList(alGrid);
  aEnt = new TAction(this);
  aEnt->SetActionList(alGrid);
}

void TOper_fm::DoShow() {
  SetupAction(
      nullptr, ShortCut(VK_ESCAPE, {}), aEsc, [this](TObject* s) { aEscExecute(s); }, nullptr, "");
  SetupAction(
      nullptr, ShortCut(VK_RETURN, {}), aEnt, [this](TObject* s) { aEntExecute(s); }, nullptr, "");
  TGridOptions options = g->Options();
  options.Exclude(goRangeSelect);
  options.Include(goRowSelect);
  g->SetOptions(options);
  g->SetColCount(1);
  if (const std::vector<TPickerRow>* rows = RowsOf(Mode)) {
    SetCaption(" ");
    g->SetRowCount(static_cast<Integer>(rows->size()));
    for (std::size_t i = 0; i < rows->size(); ++i)
      g->SetCells(0, static_cast<Integer>(i), Utf8ToAnsi((*rows)[i].Text));
  }
  // Emptied on each showing, so that an earlier answer cannot be read as this one's.
  Choice = "";
  TForm::DoShow();
}

void TOper_fm::aEscExecute(TObject*) {
  Choice = "";
  SetModalResult(mrCancel);
}

// In mode "KVA" with the third row current, Row is 2 and Choice becomes "3".
void TOper_fm::aEntExecute(TObject*) {
  Choice = OperChoice(Mode, g->Row());
  SetModalResult(mrOk);
}
