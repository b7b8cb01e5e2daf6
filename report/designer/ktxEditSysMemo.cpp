/*
 * Runs the dialog for the text of a system text object and builds the aggregate call it may hold.
 * FormShow fills the lists from the designer and the report, then picks the radio button that fits
 * Text; from there on the controls hold the state. A chosen band passes its data set on to the
 * data set box, which in turn fills the field list. FormHide turns the controls back into Text, so
 * a caller sets Text and AggregateOnly before showing the form and reads Text after mrOk. The
 * sample and the result both come from AggregateText.
 */
#include "report/designer/ktxEditSysMemo.h"

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"

AnsiString ktxAggregateCallText(const TktxAggregateCall& call) {
  // CountInvisible alone gives 1, RunningTotal alone 2, both together 3; a zero is left out of the
  // call.
  const Integer flags = (call.CountInvisible ? 1 : 0) + (call.RunningTotal ? 2 : 0);
  AnsiString text = call.Function + "(";
  // COUNT takes a band and no expression, so its flags come second, where the other functions have
  // them third. The comparison is case-sensitive.
  if (call.Function != "COUNT") {
    // An expression wins over the chosen field. Without one, data set Sales and field Amount give
    // <Sales."Amount">.
    text += !call.Expression.empty() ? call.Expression
                                     : "<" + call.DataSet + ".\"" + call.DataField + "\">";
    // Arguments go by position, so without a band the flags are dropped too: they would land in
    // the band's place.
    if (!call.DataBand.empty()) {
      text += "," + call.DataBand;
      if (flags != 0)
        text += "," + IntToStr(flags);
    }
  } else {
    text += call.DataBand;
    if (flags != 0)
      text += "," + IntToStr(flags);
  }
  return text + ")";
}

TktxSysMemoEditorForm::TktxSysMemoEditorForm(TComponent* owner) : TForm(owner) {
  ktxAddToolWindowTexts();
  // With another kind of owner FReport stays null, so the methods below test it before use.
  if (auto* designer = dynamic_cast<TktxCustomDesigner*>(owner))
    FReport = designer->Report;
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(352);
  SetClientHeight(365);
  SetCaption(GetResourceString(3300));
  SetKeyPreview(true);
  CreateControls();
  // FormShow searches these six entries to tell a system variable from free text.
  for (Integer i = 1; i <= 6; ++i)
    SysVariableCB->Items()->Add(GetResources()->Get("vt" + IntToStr(i)));
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  OnKeyDown = [this](TObject*, Word& key, TShiftState) {
    if (key == VK_F1)
      GetResources()->Help(this);
  };
}

void TktxSysMemoEditorForm::CreateControls() {
  // The radio buttons share one click handler because the sample depends on which of them is
  // chosen.
  auto radio = [this](TWinControl* parent, Integer top, Integer caption) {
    auto* rb = new TRadioButton(this);
    rb->SetParent(parent);
    rb->SetBounds(8, top, 200, 17);
    rb->SetCaption(GetResourceString(caption));
    rb->OnClick = [this](TObject*) { UpdateSample(); };
    return rb;
  };
  auto combo = [this](TWinControl* parent, Integer top,
                      void (TktxSysMemoEditorForm::*change)(TObject*)) {
    auto* c = new TComboBox(this);
    c->SetParent(parent);
    c->SetBounds(120, top, 200, 21);
    c->OnChange = [this, change](TObject* sender) { (this->*change)(sender); };
    return c;
  };
  SysVariableRB = radio(this, 8, 3307);
  SysVariableCB = new TComboBox(this);
  SysVariableCB->SetParent(this);
  SysVariableCB->SetBounds(24, 28, 300, 21);

  AggregateRB = radio(this, 56, 3306);
  AggregateGB = new TGroupBox(this);
  AggregateGB->SetParent(this);
  AggregateGB->SetBounds(8, 76, 336, 200);
  DataBandCB = combo(AggregateGB, 16, &TktxSysMemoEditorForm::DataBandCBChange);
  DataSetCB = combo(AggregateGB, 42, &TktxSysMemoEditorForm::DataSetCBChange);
  DataFieldCB = combo(AggregateGB, 68, &TktxSysMemoEditorForm::DataFieldCBChange);
  FunctionCB = combo(AggregateGB, 94, &TktxSysMemoEditorForm::FunctionCBChange);
  for (const char* f : {"SUM", "MIN", "MAX", "AVG", "COUNT"})
    FunctionCB->Items()->Add(f);
  FunctionCB->SetText("SUM");
  ExpressionE = new TEdit(this);
  ExpressionE->SetParent(AggregateGB);
  ExpressionE->SetBounds(120, 120, 176, 21);
  ExpressionB = new TSpeedButton(this);
  ExpressionB->SetParent(AggregateGB);
  ExpressionB->SetBounds(298, 120, 21, 21);
  ExpressionB->SetCaption("...");
  ExpressionB->OnClick = [this](TObject* sender) { ExpressionEButtonClick(sender); };
  auto check = [this](Integer top, Integer caption) {
    auto* cb = new TCheckBox(this);
    cb->SetParent(AggregateGB);
    cb->SetBounds(8, top, 300, 17);
    cb->SetCaption(GetResourceString(caption));
    // The check boxes change just the flags of the call, so they borrow the function box's
    // handler, which does no more than refresh the sample.
    cb->OnClick = [this](TObject* sender) { FunctionCBChange(sender); };
    return cb;
  };
  CountInvisibleCB = check(146, 3308);
  RunningTotalCB = check(164, 3310);
  SampleL = new TLabel(this);
  SampleL->SetParent(AggregateGB);
  SampleL->SetBounds(8, 182, 320, 16);
  SampleL->SetColor(clInfoBk);
  Integer top = 16;
  // The five captions run down the rows at 16, 42, 68, 94 and 120, the tops of the four combo
  // boxes and the expression box. A row added above must move both.
  for (Integer caption = 3301; caption <= 3305; ++caption, top += 26) {
    auto* label = new TLabel(this);
    label->SetParent(AggregateGB);
    label->SetBounds(8, top + 2, 110, 16);
    label->SetCaption(GetResourceString(caption));
  }

  TextRB = radio(this, 282, 3309);
  TextE = new TUnicodeEdit(this);
  TextE->SetParent(this);
  TextE->SetBounds(24, 302, 300, 21);

  OkB = new TButton(this);
  OkB->SetParent(this);
  OkB->SetBounds(188, 332, 75, 25);
  OkB->SetCaption(GetResourceString(1));
  // FormHide tests for this result before it writes Text.
  OkB->SetModalResult(mrOk);
  OkB->SetDefault(true);
  CancelB = new TButton(this);
  CancelB->SetParent(this);
  CancelB->SetBounds(269, 332, 75, 25);
  CancelB->SetCaption(GetResourceString(2));
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);
}

void TktxSysMemoEditorForm::FormShow(TObject*) {
  auto* designer = dynamic_cast<TktxCustomDesigner*>(Owner());
  // Cleared first, so that showing the form again does not list the bands twice.
  DataBandCB->Items()->Clear();
  if (designer)
    for (TktxComponent* object : designer->Objects)
      if (object && object->InheritsFrom(TktxDataBand::StaticClass()))
        DataBandCB->Items()->Add(object->Name());
  if (FReport)
    FReport->GetDataSetList(DataSetCB->Items(), false);
  // Drops the last two characters of the incoming text; a shorter text becomes empty. The tests
  // below work on what is left.
  if (!Text.empty())
    Text.resize(Text.size() >= 2 ? Text.size() - 2 : 0);
  // A system variable is 8-bit text; anything the code page cannot hold is
  // free text.
  const AnsiString variable = WideToAnsi(Text);
  // Converting there and back must give the same text, or a character lost in the conversion could
  // make free text match a list entry.
  const bool isVariable =
      AnsiToWide(variable) == Text && SysVariableCB->Items()->IndexOf(variable) >= 0;

  if (AggregateOnly) {
    SetCaption(GetResources()->Get("agAggregate"));
    // The button is checked although it is hidden below: UpdateSample and FormHide read it to
    // choose the aggregate call.
    AggregateRB->SetChecked(true);
    for (TControl* c :
         std::initializer_list<TControl*>{SysVariableRB, AggregateRB, TextRB, SysVariableCB, TextE})
      c->SetVisible(false);
    AggregateGB->SetTop(4);
    // Closes the gap the hidden controls leave. With the group 200 high, the buttons go to 218 and
    // the form becomes 251 high.
    OkB->SetTop(AggregateGB->Height() + 18);
    CancelB->SetTop(AggregateGB->Height() + 18);
    SetClientHeight(CancelB->Top() + 33);
  } else if (!Text.empty() && !isVariable) {
    // A bracketed aggregate call that is not in the variable list lands here too: it is not taken
    // apart into the combo boxes but edited as free text.
    TextRB->SetChecked(true);
    TextE->SetWideText(Text);
    if (TextE->CanFocus())
      TextE->SetFocus();
  } else {
    SysVariableRB->SetChecked(true);
    SysVariableCB->SetText(variable);
  }
  UpdateSample();
}

void TktxSysMemoEditorForm::FormHide(TObject*) {
  // Any other result leaves Text as FormShow cut it, so it counts as a result after mrOk alone.
  if (ModalResult() != mrOk)
    return;
  if (SysVariableRB->Checked())
    Text = AnsiToWide(SysVariableCB->Text());
  else if (AggregateRB->Checked())
    Text = AnsiToWide("[" + AggregateText() + "]");
  else
    Text = TextE->WideText();
}

AnsiString TktxSysMemoEditorForm::AggregateText() const {
  TktxAggregateCall call;
  call.Function = FunctionCB->Text();
  call.Expression = ExpressionE->Text();
  call.DataSet = DataSetCB->Text();
  call.DataField = DataFieldCB->Text();
  call.DataBand = DataBandCB->Text();
  call.CountInvisible = CountInvisibleCB->Checked();
  call.RunningTotal = RunningTotalCB->Checked();
  return ktxAggregateCallText(call);
}

void TktxSysMemoEditorForm::UpdateSample() {
  SampleL->SetCaption(AggregateRB->Checked() ? AggregateText() : AnsiString());
}

// Picks up the data set of the chosen band. Without a page, a report or a usable data set the
// other boxes stay as they are.
void TktxSysMemoEditorForm::DataBandCBChange(TObject* sender) {
  auto* designer = dynamic_cast<TktxCustomDesigner*>(Owner());
  if (!designer || !designer->Page || !FReport)
    return;
  // A name of another kind of object is not a data band: nothing to take.
  auto* band = dynamic_cast<TktxDataBand*>(designer->Page->FindObject(DataBandCB->Text()));
  if (!band || !band->DataSet() || dynamic_cast<TktxUserDataSet*>(band->DataSet()))
    return;
  // The alias goes into the box because DataSetCBChange looks the data set up by that text. The
  // handler is called directly to reload the fields and refresh the sample.
  DataSetCB->SetText(FReport->GetAlias(band->DataSet()));
  DataSetCBChange(sender);
}

void TktxSysMemoEditorForm::DataSetCBChange(TObject*) {
  DataFieldCB->Items()->Clear();
  if (TktxDataSet* dataSet = FReport ? FReport->GetDataset(DataSetCB->Text()) : nullptr)
    dataSet->GetFieldList(DataFieldCB->Items());
  // An expression left over would hide the newly chosen data set, since it takes precedence in the
  // call. DataFieldCBChange clears it for the same reason.
  ExpressionE->SetText("");
  UpdateSample();
}

void TktxSysMemoEditorForm::DataFieldCBChange(TObject*) {
  ExpressionE->SetText("");
  UpdateSample();
}

void TktxSysMemoEditorForm::FunctionCBChange(TObject*) {
  UpdateSample();
}

void TktxSysMemoEditorForm::ExpressionEButtonClick(TObject*) {
  if (auto* designer = dynamic_cast<TktxCustomDesigner*>(Owner())) {
    const AnsiString result = designer->EditExpression(ExpressionE->Text());
    // An empty result keeps the old expression, so the box can be emptied by hand but not from the
    // expression editor.
    if (!result.empty())
      ExpressionE->SetText(result);
  }
  UpdateSample();
}
