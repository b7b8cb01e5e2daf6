// Dropping items of the designer's data tree on the report page: a memo
// bound to the dataset field (or showing the variable or expression in
// brackets), sized to the field's display width, with an optional caption
// memo above it.
#include <algorithm>
#include <memory>

#include "platform/runtime/MathUtils.h"
#include "report/designer/ktxDesgnWorkspace1.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxReport.h"

namespace {

// Object names are identifiers: Latin letters only.
bool IsNameLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// The letters, digits and underscores of the text, not starting with a
// digit; "Memo" when that leaves less than two thirds of it.
AnsiString NameFromText(const AnsiString& text) {
  AnsiString name;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsNameLetter(c) || (!name.empty() && c >= '0' && c <= '9'))
      name += ch;
  }
  if (Integer(name.size()) < Integer(text.size()) * 2 / 3)
    return "Memo";
  return name;
}

AnsiString Inner(const AnsiString& text) {
  return text.size() >= 2 ? text.substr(1, text.size() - 2) : AnsiString();
}

}  // namespace

void TDesignerWorkspace::DragOverDataTree(const TDataTreeDrag& drag, Integer x, Integer y) {
  if (!FTreeInsertionSet && (drag.InsertField || drag.InsertCaption || !drag.DataTabShown)) {
    TktxDataSet* dataSet = nullptr;
    AnsiString field;
    if (auto* report = dynamic_cast<TktxReport*>(Page->OwnerReport()))
      report->GetDataSetAndField(Inner(drag.InsertText), dataSet, field);
    Integer chars = 10;
    if (dataSet && !field.empty()) {
      try {
        chars = dataSet->GetDisplayWidth(field);
      } catch (const std::exception&) {
        chars = 10;
      }
    }
    chars = std::min<Integer>(chars, 50);
    SetInsertion(TktxMemoView::StaticClass(), Round(chars * 8 / GridX) * GridX,
                 FHost->DefaultObjectHeight(), 0);
    FTreeInsertionSet = true;
  }
  MouseMove(TShiftState(), x - 8, y - 8);
}

TktxCustomMemoView* TDesignerWorkspace::NewFieldMemo() {
  TktxCustomMemoView* memo;
  if (dynamic_cast<TktxDMPPage*>(Page))
    memo = new TktxDMPMemoView(Page);
  else
    memo = new TktxMemoView(Page);
  TktxComponent::MarkForDesigner(memo);
  return memo;
}

void TDesignerWorkspace::DropDataTreeItem(const TDataTreeDrag& drag) {
  SelectedObjects->Clear();
  const AnsiString& text = drag.InsertText;
  std::unique_ptr<TktxCustomMemoView> fieldMemo(NewFieldMemo());
  const AnsiString name = NameFromText(text);
  if (name == "Memo" || Page->OwnerReport()->FindObject(name)) {
    fieldMemo->BaseName = name;
    fieldMemo->CreateUniqueName();
  } else {
    fieldMemo->SetName(name);
  }
  TktxDataSet* dataSet = nullptr;
  AnsiString field;
  if (auto* report = dynamic_cast<TktxReport*>(Page->OwnerReport()))
    report->GetDataSetAndField(Inner(text), dataSet, field);

  TktxCustomMemoView* last = nullptr;
  auto place = [&](TktxCustomMemoView* memo) {
    memo->SetBounds(Round8(Insertion.Left), Round8(Insertion.Top), Round8(Insertion.Width),
                    Round8(Insertion.Height));
    if (FHost)
      FHost->ApplySampleFormat(memo);
    Objects->Add(memo);
    SelectedObjects->Add(memo);
    last = memo;
  };
  if (drag.DataTabShown && !drag.InsertField) {
    fieldMemo.reset();  // only a caption is wanted
  } else {
    fieldMemo->SetDataSet(dataSet);
    fieldMemo->DataField = field;
    if (!dataSet && field.empty())  // a variable, a function or an expression
      fieldMemo->SetAnsiText("[" + (text.starts_with("<") ? Inner(text) : text) + "]");
    place(fieldMemo.release());
    Insertion.Top -= Insertion.Height;
  }
  if (drag.DataTabShown && drag.InsertCaption) {
    TktxCustomMemoView* caption = NewFieldMemo();
    caption->CreateUniqueName();
    caption->SetAnsiText(field);
    place(caption);
  }
  if (last && FHost)
    FHost->ObjectInserted(last);
  SetInsertion(nullptr, 0, 0, 0);
}
