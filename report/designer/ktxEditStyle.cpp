/*
 * Edits a private copy of a report's styles: FormShow copies them in, and FormHide hands them back
 * only after OK. The tree mirrors that copy, and its nodes hold bare pointers to the style items,
 * so code that frees styles must empty the tree first and call FillTree afterwards. The buttons,
 * the charset box and the painted sample follow the selected node through SelectedStyle. Styles
 * can also be loaded from and saved to a file.
 */
#include "report/designer/ktxEditStyle.h"

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEditFrame.h"
#include "report/designer/ktxSelectors.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxRes.h"

TktxStyleEditorForm::TktxStyleEditorForm(TComponent* owner)
    : TForm(owner), Styles(std::make_unique<TktxStyles>(nullptr)) {
  ktxAddToolWindowTexts();
  // Only an owner that is a designer supplies a report. FormShow and FormHide test the pointer, so
  // without one the dialog still edits styles and works with files.
  if (auto* designer = dynamic_cast<TktxCustomDesigner*>(owner))
    FReport = designer->Report;
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(Left(), Top(), 389, 251);
  SetKeyPreview(true);
  SetShowHint(true);
  SetCaption(GetResourceString(5100));
  CreateControls();
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { FormKeyDown(s, key, shift); };
}

TktxStyleEditorForm::~TktxStyleEditorForm() = default;

void TktxStyleEditorForm::CreateControls() {
  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  ToolBar->SetAlign(alTop);
  ToolBar->SetFlat(true);
  ToolBar->SetImages(GetResources()->GetDesignerImages());
  auto button = [this](Integer hint, Integer image, void (TktxStyleEditorForm::*click)(TObject*)) {
    auto* b = new TToolButton(this);
    b->SetParent(ToolBar);
    b->SetHint(GetResourceString(hint));
    b->SetImageIndex(image);
    b->OnClick = [this, click](TObject* sender) { (this->*click)(sender); };
    return b;
  };
  auto separator = [this] {
    auto* b = new TToolButton(this);
    b->SetParent(ToolBar);
    b->SetStyle(TToolButtonStyle::tbsSeparator);
  };
  AddB = button(5104, 89, &TktxStyleEditorForm::AddBClick);
  DeleteB = button(5105, 88, &TktxStyleEditorForm::DeleteBClick);
  EditB = button(5106, 68, &TktxStyleEditorForm::EditBClick);
  separator();
  LoadB = button(5107, 1, &TktxStyleEditorForm::LoadBClick);
  SaveB = button(5108, 2, &TktxStyleEditorForm::SaveBClick);
  separator();
  CancelB = button(2, 55, &TktxStyleEditorForm::CancelBClick);
  OkB = button(1, 56, &TktxStyleEditorForm::OkBClick);

  StylesTV = new TTreeView(this);
  StylesTV->SetParent(this);
  StylesTV->SetBounds(4, 30, 153, 190);
  // Keeps the selected style visible while the focus is on one of the buttons that act on it.
  StylesTV->SetHideSelection(false);
  StylesTV->SetShowRoot(false);
  StylesTV->OnClick = [this](TObject* sender) { StylesTVClick(sender); };
  // Covers selection changes that come without a click, such as the arrow keys. A click may
  // refresh the view twice, which does no harm because ShowSelection only reads the style.
  StylesTV->OnChange = [this](TObject* sender, TTreeNode*) { StylesTVClick(sender); };
  StylesTV->OnEdited = [this](TObject* s, TTreeNode* node, AnsiString& text) {
    StylesTVEdited(s, node, text);
  };

  // The three buttons share BClick, and the tag tells it which property to edit; a new button
  // needs its own tag and a case there.
  auto styleButton = [this](Integer tag, Integer caption, Integer top) {
    auto* b = new TButton(this);
    b->SetParent(this);
    b->SetBounds(164, top, 105, 23);
    b->SetTag(tag);
    b->SetCaption(GetResourceString(caption));
    b->OnClick = [this](TObject* sender) { BClick(sender); };
    return b;
  };
  ColorB = styleButton(tgColor, 5101, 34);
  FontB = styleButton(tgFont, 5102, 62);
  FrameB = styleButton(tgFrame, 5103, 90);

  DefCB = new TCheckBox(this);
  DefCB->SetParent(this);
  DefCB->SetBounds(276, 38, 105, 17);
  DefCB->SetCaption("Default charset");
  DefCB->SetChecked(true);
  DefCB->OnClick = [this](TObject* sender) { DefCBClick(sender); };

  PaintBox = new TPaintBox(this);
  PaintBox->SetParent(this);
  PaintBox->SetBounds(164, 130, 216, 78);
  PaintBox->OnPaint = [this](TObject* sender) { PaintBoxPaint(sender); };
}

void TktxStyleEditorForm::FormShow(TObject*) {
  if (FReport)
    Styles->Assign(FReport->Styles());
  // Builds the tree after the copy, because its nodes point at items of the private collection,
  // not at the report's own styles.
  FillTree(0);
}

void TktxStyleEditorForm::FormHide(TObject*) {
  if (ModalResult() == mrOk && FReport)
    FReport->SetStyles(Styles.get());
}

void TktxStyleEditorForm::FormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_F1)
    GetResources()->Help(this);
  else if (key == VK_F2)
    EditBClick(this);
}

// Rebuilds the tree from Styles and selects the row nearest to index. It is the one place that
// creates nodes, so callers change the collection first and then come here.
void TktxStyleEditorForm::FillTree(Integer index) {
  StylesTV->Items()->BeginUpdate();
  StylesTV->Items()->Clear();
  for (Integer i = 0; i < Styles->Count(); ++i) {
    TTreeNode* node = StylesTV->Items()->AddChild(nullptr, Styles->Items(i)->Name());
    node->SetData(Styles->Items(i));
  }
  StylesTV->Items()->EndUpdate();
  const Integer count = StylesTV->Items()->Count();
  // Deleting the last of three styles asks for index 2, but two are left, so row 1 is selected.
  // With no styles the index becomes -1 and nothing is selected.
  index = std::min(index, count - 1);
  if (index >= 0)
    StylesTV->SetSelected(StylesTV->Items()->Item(index));
  // Called directly because an empty tree gets no selection, and the buttons and the sample must
  // still be updated.
  ShowSelection();
}

TktxStyleItem* TktxStyleEditorForm::SelectedStyle() const {
  TTreeNode* node = StylesTV->Selected();
  // Returns a pointer owned by Styles; it is valid only until that item is deleted or the
  // collection is reloaded.
  return node ? static_cast<TktxStyleItem*>(node->Data()) : nullptr;
}

void TktxStyleEditorForm::ShowSelection() {
  TktxStyleItem* style = SelectedStyle();
  for (TButton* b : {ColorB, FontB, FrameB})
    b->SetEnabled(style != nullptr);
  // The box is checked only if the style already has the default charset, so should DefCBClick run
  // in response, it sets the value that is already there. Without a style the box keeps its state.
  if (style)
    DefCB->SetChecked(style->Font()->Charset() == DEFAULT_CHARSET);
  PaintBox->Repaint();
}

void TktxStyleEditorForm::StylesTVClick(TObject*) {
  ShowSelection();
}

// Builds a temporary memo that looks like the selected style. The caller owns it, and
// PaintBoxPaint drops it after drawing.
std::unique_ptr<TktxMemoView> TktxStyleEditorForm::MakeSample() const {
  TktxStyleItem* style = SelectedStyle();
  if (!style)
    return nullptr;
  auto memo = std::make_unique<TktxMemoView>(nullptr);
  memo->Color = style->Color;
  memo->Font()->Assign(style->Font());
  memo->Frame()->Assign(style->Frame());
  memo->SetText(AnsiToWide(GetResources()->Get("dsStyleSample")));
  memo->GapX = 20;
  memo->GapY = 10;
  // Measured only after the font, text and gaps are set, since the size depends on them; the width
  // is set before the height is calculated.
  memo->SetWidth(memo->CalcWidth());
  memo->SetHeight(memo->CalcHeight());
  // Centres the sample in the paint box: in a box 216 wide, a sample of 100 starts at (216 - 100)
  // / 2 = 58. One of 300 starts at -42 and is cut off on both sides.
  memo->SetLeft(Extended((PaintBox->Width() - Integer(memo->Width())) / 2));
  memo->SetTop(Extended((PaintBox->Height() - Integer(memo->Height())) / 2));
  return memo;
}

void TktxStyleEditorForm::PaintBoxPaint(TObject*) {
  TCanvas* canvas = PaintBox->Canvas();
  const TRect box{0, 0, PaintBox->Width(), PaintBox->Height()};
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(box);
  canvas->Pen()->SetColor(TColor(0x808080));
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  // A clear brush makes Rectangle draw only the grey border and leave the background just filled.
  // The sample comes last so that it lies on top.
  canvas->Brush()->SetStyle(bsClear);
  canvas->Rectangle(box.Left, box.Top, box.Right, box.Bottom);
  if (std::unique_ptr<TktxMemoView> sample = MakeSample())
    sample->Draw(canvas, 1, 1, 0, 0);
}

void TktxStyleEditorForm::AddBClick(TObject*) {
  TktxStyleItem* style = Styles->Add();
  // The new style gets a name before FillTree runs, because the node takes its text from it.
  style->CreateUniqueName();
  // The new item is the last one, so its row is selected and opened for renaming straight away.
  FillTree(Styles->Count() - 1);
  if (TTreeNode* node = StylesTV->Selected())
    node->EditText();
}

void TktxStyleEditorForm::DeleteBClick(TObject*) {
  TTreeNode* node = StylesTV->Selected();
  if (!node)
    return;
  // The index and the style are read while the node still exists; clearing the tree frees the
  // node.
  const Integer index = node->Index();
  TktxStyleItem* style = SelectedStyle();
  // Emptied before the delete, so that no node, and no selection event it causes, can lead to a
  // freed style. FillTree then rebuilds the tree and picks a neighbour.
  StylesTV->Items()->Clear();
  delete style;
  FillTree(index);
}

void TktxStyleEditorForm::EditBClick(TObject*) {
  if (TTreeNode* node = StylesTV->Selected())
    node->EditText();
}

void TktxStyleEditorForm::StylesTVEdited(TObject*, TTreeNode* node, AnsiString& text) {
  // The name goes straight into the private copy as soon as the edit ends, so Cancel discards
  // renames as well.
  if (auto* style = static_cast<TktxStyleItem*>(node->Data()))
    style->SetName(text);
}

void TktxStyleEditorForm::BClick(TObject* sender) {
  TktxStyleItem* style = SelectedStyle();
  if (!style)
    return;
  switch (static_cast<TComponent*>(sender)->Tag()) {
    case tgColor: {
      auto* selector = new TktxColorSelector(ColorB);
      // The selector reports its colour through this callback, and ColorChosen asks for the
      // selected style again at that moment, so no style pointer is held in between.
      selector->OnColorChanged = [this](TObject* s) {
        ColorChosen(static_cast<TktxColorSelector*>(s)->Color);
      };
      break;
    }
    case tgFont:
      EditFont(style);
      break;
    case tgFrame:
      EditFrame(style);
      break;
    default:
      break;
  }
}

void TktxStyleEditorForm::ColorChosen(TColor color) {
  if (TktxStyleItem* style = SelectedStyle()) {
    style->Color = color;
    PaintBox->Repaint();
  }
}

void TktxStyleEditorForm::EditFont(TktxStyleItem* style) {
  TFontDialog dialog(nullptr);
  dialog.SetFont(style->Font());
  TFontDialogOptions options = dialog.Options();
  options.Include(fdForceFontExist);
  dialog.SetOptions(options);
  if (dialog.Execute())
    style->SetFont(dialog.Font());
  // The font taken from the dialog brings its own charset, so a checked box puts the default one
  // back. This must follow SetFont, which would otherwise overwrite it.
  if (DefCB->Checked())
    style->Font()->SetCharset(DEFAULT_CHARSET);
  PaintBox->Repaint();
}

void TktxStyleEditorForm::EditFrame(TktxStyleItem* style) {
  TktxFrameEditorForm dialog(Owner());
  // The frame dialog works on its own copy, which is written to the style only after mrOk.
  dialog.Frame->Assign(style->Frame());
  if (dialog.ShowModal() == mrOk)
    style->SetFrame(dialog.Frame.get());
  PaintBox->Repaint();
}

void TktxStyleEditorForm::DefCBClick(TObject*) {
  TktxStyleItem* style = SelectedStyle();
  // Unchecking the box leaves the charset as it is; it only lets the next font chosen in EditFont
  // keep its own.
  if (DefCB->Checked() && style)
    style->Font()->SetCharset(DEFAULT_CHARSET);
}

AnsiString TktxStyleEditorForm::FileFilter() {
  return GetResources()->Get("dsStyleFile") + " (*.ks3)|*.ks3";
}

void TktxStyleEditorForm::LoadBClick(TObject*) {
  TOpenDialog dialog(nullptr);
  dialog.SetFilter(FileFilter());
  if (TktxDesigner* comp = ktxDesignerComp())
    dialog.SetInitialDir(comp->OpenDir);
  if (!dialog.Execute())
    return;
  // Loading frees every style, and a broken file leaves the collection
  // emptied or half read: no node may keep a style meanwhile.
  StylesTV->Items()->Clear();
  // FillTree runs even if loading throws, so the tree shows whatever the collection then holds;
  // the exception still goes on to the caller.
  TryFinally([&] { Styles->LoadFromFile(dialog.FileName()); }, [&] { FillTree(0); });
}

void TktxStyleEditorForm::SaveBClick(TObject*) {
  TSaveDialog dialog(nullptr);
  dialog.SetFilter(FileFilter());
  if (TktxDesigner* comp = ktxDesignerComp())
    dialog.SetInitialDir(comp->SaveDir);
  // The extension is forced whatever was typed: both "base" and "base.txt" are saved as
  // "base.ks3". The file gets the edited copy, including changes not yet accepted with OK.
  if (dialog.Execute())
    Styles->SaveToFile(ChangeFileExt(dialog.FileName(), ".ks3"));
}

void TktxStyleEditorForm::OkBClick(TObject*) {
  SetModalResult(mrOk);
}

void TktxStyleEditorForm::CancelBClick(TObject*) {
  SetModalResult(mrCancel);
}
