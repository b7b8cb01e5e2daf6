// The style editor: the report's named styles (a name with a colour, a
// font and a frame), edited on a copy that replaces the report's styles on
// OK, with a sample of the selected style and style files (".ks3").
#pragma once

#include <memory>

#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/TreeViews.h"

class TktxMemoView;
class TktxReport;
class TktxStyleItem;
class TktxStyles;

class TktxStyleEditorForm : public TForm {
  RUNTIME_CLASS(TktxStyleEditorForm, TForm)
 public:
  // What BClick does, by the button's tag.
  enum TTag : Integer { tgColor = 2, tgFont = 3, tgFrame = 4 };

  // owner is the designer form.
  explicit TktxStyleEditorForm(TComponent* owner);
  ~TktxStyleEditorForm() override;

  void FormShow(TObject* sender);
  void FormHide(TObject* sender);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void AddBClick(TObject* sender);
  void DeleteBClick(TObject* sender);
  void EditBClick(TObject* sender);
  void LoadBClick(TObject* sender);
  void SaveBClick(TObject* sender);
  void OkBClick(TObject* sender);
  void CancelBClick(TObject* sender);
  // The colour, font and frame buttons, told apart by tag.
  void BClick(TObject* sender);
  void DefCBClick(TObject* sender);
  void StylesTVClick(TObject* sender);
  // A duplicate name raises "clDupName"; the node keeps its text.
  void StylesTVEdited(TObject* sender, TTreeNode* node, AnsiString& text);
  void PaintBoxPaint(TObject* sender);
  // The colour picked in the colour selector under ColorB.
  void ColorChosen(TColor color);

  // One node per style, the node of index selected (clamped to the last).
  void FillTree(Integer index);
  // The style of the selected node, or nullptr.
  TktxStyleItem* SelectedStyle() const;
  // The sample text object of the selected style, sized and centred in the
  // paint box; nullptr without a selected style.
  std::unique_ptr<TktxMemoView> MakeSample() const;

  // The working copy of the report's styles.
  std::unique_ptr<TktxStyles> Styles;
  TToolBar* ToolBar = nullptr;
  TToolButton* AddB = nullptr;
  TToolButton* DeleteB = nullptr;
  TToolButton* EditB = nullptr;
  TToolButton* LoadB = nullptr;
  TToolButton* SaveB = nullptr;
  TToolButton* CancelB = nullptr;
  TToolButton* OkB = nullptr;
  TTreeView* StylesTV = nullptr;
  TButton* ColorB = nullptr;
  TButton* FontB = nullptr;
  TButton* FrameB = nullptr;
  TCheckBox* DefCB = nullptr;
  TPaintBox* PaintBox = nullptr;

 private:
  void CreateControls();
  // Enables the buttons and sets DefCB by the selected style, then
  // repaints the sample.
  void ShowSelection();
  void EditFont(TktxStyleItem* style);
  void EditFrame(TktxStyleItem* style);
  // "Стиль (*.ks3)|*.ks3"
  static AnsiString FileFilter();

  TktxReport* FReport = nullptr;
};
