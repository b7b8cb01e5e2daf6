// The report engine's own preview window: a toolbar, a preview control
// filling the client area and a status bar with the page counter. Toolbar
// buttons, keys, the wheel and menu commands become operations of the
// preview; the export menu is built from the export-filter registry.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "report/engine/ktxReport.h"
#include "report/output/ktxPreview.h"
#include "report/output/ktxPreviewControls.h"

class TktxReport;

// A panel among toolbar buttons.
class TktxTBPanel : public TPanel {
  RUNTIME_CLASS(TktxTBPanel, TPanel)
 public:
  explicit TktxTBPanel(TComponent* owner);
  // Inside a panel of a side bar it stacks from the top, else from the left.
  void SetParent(TWinControl* parent) override;
};

class TktxPreviewForm : public TForm, public IktxStatusMessages {
  RUNTIME_CLASS(TktxPreviewForm, TForm)
 public:
  explicit TktxPreviewForm(TComponent* owner);
  ~TktxPreviewForm() override;

  // The report's preview options applied to the window; called once the
  // preview is bound to the report.
  void ApplyPreviewOptions();
  // Enables the buttons by the preview's state.
  void UpdateControls();
  void UpdatePageNumbers(TObject* sender, Integer pageNo);
  void UpdateZoom();
  void SetStatusMessage(const AnsiString& text, bool secondary) override;
  void SwitchToFullScreen();
  TktxReport* GetReport() const;

  TktxPreview* Preview() const { return FPreview; }
  bool FullScreen() const { return FFullScreen; }
  bool FreeOnClose = false;

  TToolBar* ToolBar;
  TToolButton *PrintB, *OpenB, *SaveB, *ExportB, *PdfB, *EmailB, *FindB, *Sep1;
  TToolButton *ZoomPlusB, *ZoomMinusB, *FullScreenBtn, *Sep2, *OutlineB, *ThumbB;
  TToolButton *PageSettingsB, *DesignerB, *Sep5, *FirstB, *PriorB, *NextB, *LastB;
  TktxTBPanel *Sep3, *Sep4, *ktTBPanel1;
  TktxComboBox* ZoomCB;
  TEdit* PageE;
  TSpeedButton* CancelB;
  TStatusBar* StatusBar;
  TPopupMenu* ExportPopup;
  TPopupMenu* HiddenMenu;
  TPopupMenu* RightMenu;
  TMenuItem *CollapseMI, *ExpandMI, *N1;

  void ZoomCBClick(TObject* sender);
  void PageEClick(TObject* sender);
  void CancelBClick(TObject* sender);
  void CollapseAllClick(TObject* sender);
  void ExpandAllClick(TObject* sender);

 protected:
  void WndProc(TMessage& message) override;

 private:
  void CreateToolBar();
  void CreateMenus();
  TToolButton* AddButton(Integer image, Integer caption, Integer hint,
                         void (TktxPreviewForm::*handler)(TObject*));
  TToolButton* AddSeparator();
  void BuildExportMenu(bool quickExport);
  void CopyButtonsToMenu();
  void SetDrillDown(bool expand);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void FormKeyPress(TObject* sender, char& key);
  void FormResize(TObject* sender);

  void PrintBClick(TObject*);
  void OpenBClick(TObject*);
  void SaveBClick(TObject*);
  void FindBClick(TObject*);
  void ZoomPlusBClick(TObject*);
  void ZoomMinusBClick(TObject*);
  void FirstBClick(TObject*);
  void PriorBClick(TObject*);
  void NextBClick(TObject*);
  void LastBClick(TObject*);
  void OutlineBClick(TObject*);
  void ThumbBClick(TObject*);
  void PageSettingsBClick(TObject*);
  void DesignerBClick(TObject*);
  void FullScreenBtnClick(TObject*);
  void PdfBClick(TObject*);
  void EmailBClick(TObject*);
  void ExportMIClick(TObject* sender);

  TktxPreview* FPreview = nullptr;
  bool FFullScreen = false;
  TFormBorderStyle FOldBorderStyle = bsSizeable;
  TWindowState FOldWindowState = wsNormal;
  TktxCustomExportFilter* FPdfFilter = nullptr;
  TktxCustomExportFilter* FEmailFilter = nullptr;
};

// The report's own preview window over its prepared pages, with the report's
// preview options: modal (freed when it closes) or modeless (freeing itself
// when closed). The report shows it when it has no preview control.
void ShowReportPreviewWindow(TktxReport* report);

// Posted to the window to show the zoom after a zoom command is done.
constexpr UINT WM_KTX_UPDATEZOOM = WM_USER + 1;
