// The report designer window: the settings component a host places beside
// its reports, and the form in which one report template (or one prepared
// page from the preview) is edited: its page tabs, the design surface or the
// code editor, the shared object and selection lists, modification tracking
// with undo and redo, the edit and alignment commands and the file commands.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "platform/runtime/IniFiles.h"
#include "platform/runtime/Lists.h"
#include "platform/runtime/Sets.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Printers.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Tabs.h"
#include "report/designer/ktxDesgnWorkspace1.h"
#include "report/designer/ktxScrollBox.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxComponent.h"
#include "report/engine/ktxPictureCache.h"
#include "report/engine/ktxView.h"

class TktxReport;
class TktxReportPage;
class TktxBand;
class TktxSyntaxMemo;
class TktxObjectInspector;
class TktxWatchForm;
class TktxUndoBuffer;
class TktxClipboard;
class TktxDockSite;
class TktxDialogForm;
class TktxFontComboBox;
class TktxDataTreeForm;
class TktxReportTreeForm;
class TktxRuler;
class TktxScriptDebugger;
class TMainMenu;
class TMenuItem;
class TPopupMenu;

// Operations a host may forbid; stored as a 16-bit set (bit n for value n).
enum class TktxDesignerRestriction {
  drDontInsertObject,
  drDontDeletePage,
  drDontCreatePage,
  drDontChangePageOptions,
  drDontCreateReport,
  drDontLoadReport,
  drDontSaveReport,
  drDontPreviewReport,
  drDontEditVariables,
  drDontChangeReportOptions,
  drDontEditReportData,
  drDontShowRecentFiles,
  drDontEditReportScript,
  drDontEditInternalDatasets
};
using enum TktxDesignerRestriction;
RUNTIME_ENUM_TYPE(TktxDesignerRestriction, drDontInsertObject, drDontDeletePage, drDontCreatePage,
                  drDontChangePageOptions, drDontCreateReport, drDontLoadReport, drDontSaveReport,
                  drDontPreviewReport, drDontEditVariables, drDontChangeReportOptions,
                  drDontEditReportData, drDontShowRecentFiles, drDontEditReportScript,
                  drDontEditInternalDatasets)
using TktxDesignerRestrictions = TSet<TktxDesignerRestriction, 16>;
RUNTIME_SET_TYPE(TktxDesignerRestrictions, TktxDesignerRestriction)

// The restrictions of a designer editing one prepared page: deleting and
// creating pages, creating, loading and previewing reports, editing
// variables and report options (the bit mask 950).
constexpr Word ktxPreviewDesignerRestrictions = 950;

using TktxLoadReportEvent = std::function<bool(TktxReport* report)>;
using TktxLoadRecentReportEvent =
    std::function<bool(TktxReport* report, const AnsiString& fileName)>;
using TktxSaveReportEvent = std::function<bool(TktxReport* report, bool saveAs)>;
using TktxGetTemplateListEvent = std::function<void(TStrings* list)>;
RUNTIME_METHOD_TYPE(TktxLoadReportEvent)
RUNTIME_METHOD_TYPE(TktxLoadRecentReportEvent)
RUNTIME_METHOD_TYPE(TktxSaveReportEvent)
RUNTIME_METHOD_TYPE(TktxGetTemplateListEvent)

// The designer's settings; the one created last is the current one.
class TktxDesigner : public TComponent {
  RUNTIME_CLASS(TktxDesigner, TComponent)
 public:
  explicit TktxDesigner(TComponent* owner);
  ~TktxDesigner() override;

  bool CloseQuery = true;
  AnsiString DefaultScriptLanguage = "PascalScript";
  TFont* DefaultFont() const { return FDefaultFont.get(); }
  // Copies the font's attributes.
  void SetDefaultFont(TFont* value) { FDefaultFont->Assign(value); }
  Extended DefaultLeftMargin = 10, DefaultRightMargin = 10;
  Extended DefaultTopMargin = 10, DefaultBottomMargin = 10;
  Integer DefaultPaperSize = 9;
  TPrinterOrientation DefaultOrientation = poPortrait;
  bool Gradient = false;
  TColor GradientEnd = TColor(11982554);
  TColor GradientStart = clWindow;
  AnsiString OpenDir, SaveDir;
  AnsiString TemplatesExt = "kt3";
  AnsiString TemplateDir;
  bool Standalone = false;
  TktxDesignerRestrictions Restrictions;
  bool RTLLanguage = false;
  bool MemoParentFont = false;

  TktxLoadReportEvent OnLoadReport;
  TktxLoadRecentReportEvent OnLoadRecentReport;
  TktxSaveReportEvent OnSaveReport;
  TNotifyEvent OnShow;
  TNotifyEvent OnInsertObject;
  TktxGetTemplateListEvent OnGetTemplateList;
  TNotifyEvent OnShowStartupScreen;

 protected:
  // The default font goes into component streams by its values.
  void DefineProperties(TFiler* filer) override;

 private:
  std::unique_ptr<TFont> FDefaultFont;
};

// The current designer component, or nullptr.
TktxDesigner* ktxDesignerComp();

class TktxMemoView;
class TktxCustomMemoView;

// The look that new text objects copy: that of the text object changed last
// from the formatting toolbars.
class TSampleFormat : public TObject {
  RUNTIME_CLASS(TSampleFormat, TObject)
 public:
  TSampleFormat();
  ~TSampleFormat() override;
  // A fresh sample with the designer component's font and reading order.
  void Clear();
  void ApplySample(TktxCustomMemoView* view);
  void SetAsSample(TktxCustomMemoView* view);
  TktxMemoView* Memo() const { return FMemo.get(); }

 private:
  std::unique_ptr<TktxMemoView> FMemo;
};

// The units of the rulers and positions.
enum class TktxDesignerUnits : Byte { duCM, duInches, duPixels, duChars };
using enum TktxDesignerUnits;

class TktxDesignerForm : public TktxCustomDesigner, public TDesignerWorkspaceHost {
  RUNTIME_CLASS(TktxDesignerForm, TktxCustomDesigner)
 public:
  TktxDesignerForm(TComponent* owner, TktxReport* report, bool previewDesigner);
  ~TktxDesignerForm() override;

  // True when no designer component forbids the operation.
  static bool CheckOp(TktxDesignerRestriction op);

  // --- Overrides of the report's designer interface ---
  void SetModified(bool value) override;
  void SetPage(TktxPage* value) override;
  TStrings* GetCode() override;
  AnsiString EditExpression(const AnsiString& expr) override;
  void Lock() override;
  void ReloadPages(Integer index) override;
  void ReloadReport() override;
  void UpdateDataTree() override;
  void UpdatePage() override;

  // --- Pages, selection and modification ---
  void DoModify(TObject* sender);
  void DoSelectionChanged(TObject* sender);
  void EditSelected();
  void ReloadObjects();
  void UpdateControls();
  // Enables the commands by the selection, the page and the undo history.
  void UpdateCommands();
  // Save runs while the report is modified or a value is being typed into
  // the inspector.
  void UpdateSaveCommand();
  // Index of the current page among the report's pages, -1 for the code page.
  Integer GetPageIndex() const;
  // The page's size and margins to the workspace, scrolled to the start.
  void UpdatePageDimensions();
  // The same where the page is scrolled to.
  void PassPageDimensions();
  // Writes the code editor's text into the report's script.
  void StoreCode();
  // Moves the dragged tab to the target tab, and its page with it.
  void MoveTab(Integer fromTab, Integer toTab);
  // Hosts a dialog page's window in the page area, or lets it go: its
  // moves and sizes go to the page, its keys to the workspace.
  void AttachDialogForm(bool attach);
  void DialogFormModify(TObject* sender);
  // Ctrl with C, V, X, Z, Y, A or S runs its command; every key then goes
  // on to the workspace.
  void DialogFormKeyDown(TObject* sender, Word& key, TShiftState shift);
  TForm* DialogForm() const { return FDialogForm; }
  // New page, new dialog, delete page and page settings on the page tabs.
  TPopupMenu* TabPopup = nullptr;
  void SetScale(Extended value);
  Extended Scale() const { return FScale; }

  // --- Palette, insertion and bands ---
  // The size of a new object without a size of its own, in pixels.
  TExtPoint GetDefaultObjectSize() const;
  Extended GetDefaultBandHeight() const;
  // Presses a fixed tool of the palette; the workspace leaves insert mode.
  void SelectToolBClick(TktxDesignTool tool);
  // The palette from the object registry: the six fixed tools, the objects
  // without a category and the categories.
  void CreateObjectsToolbar();
  // Shows the buttons that suit the page shown; the select tool is pressed.
  void UpdateObjectsToolbar();
  // A palette button: a fixed tool, an object to insert, or a category
  // whose objects drop down.
  void PaletteButtonClick(TObject* sender);
  // The drop-down list of a category's objects (the registry index of the
  // category entry).
  void FillObjectsPopup(Integer categoryIndex);
  // The band menu of the palette's band button: the band kinds and a
  // submenu of vertical bands; bands a page has once are disabled when it
  // has one.
  void BandsPopupPopup(TObject* sender);
  // The extra-tools toolbar: one button per wizard of the registry that
  // asks for one; hidden without buttons.
  void CreateExtraToolsToolbar();
  // Runs the button's wizard; a changed report is marked modified.
  void ExtraToolClick(TObject* sender);
  TToolBar* ExtraToolsTB = nullptr;
  TToolBar* ObjectsTB1 = nullptr;
  TPopupMenu *ObjectsPopup = nullptr, *BandsPopup = nullptr;
  TktxDesignTool CurrentTool() const { return FTool; }
  // Chooses the palette entry of that registry index.
  void ObjectsButtonClick(Integer registryIndex);
  // Whether the registry entry, or a fixed tool, shows on the palette for
  // the page shown.
  bool PaletteEntryVisible(Integer registryIndex) const;
  bool FixedToolsVisible() const;
  void DoInsert(TObject* sender);
  // The band menu: tag modulo 100 is the band kind, 100 and more vertical.
  void InsertBandClick(Integer tag);
  // The band of the band menu's tag placed on the page and picked; nullptr
  // when no page is shown.
  TktxBand* InsertBand(Integer tag);
  // The rest of an insertion: the bands restacked, the change recorded.
  void BandInserted();
  bool BandEntryEnabled(Integer tag) const;
  void AddChildMIClick(TObject* sender);
  Extended NextFreeBandTop() const;

  // --- Zoom, units and status bar ---
  // The zoom box's text or item (6 page width, 7 whole page) applied.
  void ScaleCBClick(TObject* sender);
  TComboBox* ScaleCB() const { return FScaleCB; }
  // A wheel step over the window: with Ctrl it zooms, else it scrolls.
  void FormMouseWheel(TShiftState shift, Integer wheelDelta);
  void SetUnits(TktxDesignerUnits value);
  // A double click on the units panel steps cm, inches, pixels.
  void CycleUnits();
  Extended MmToUnits(bool isX, Extended value) const;
  Extended UnitsToMm(bool isX, Extended value) const;
  void DoNotifyPosition(const TExtRect& r);
  const AnsiString& StatusPosition() const { return FStatusPosition; }
  const AnsiString& StatusSize() const { return FStatusSize; }
  const AnsiString& StatusScale() const { return FStatusScale; }
  // The description of a single selected object for the status bar.
  AnsiString SelectionDescription() const;

  // --- Formatting toolbars ---
  // The action of the sender's tag on every selected object.
  void ToolButtonClick(TObject* sender);
  void ApplyFormat(Integer tag);
  // A rotation menu entry: its angle, then the rotation action.
  void RotationClick(Integer degrees);
  // The colour and frame style pickers hand their choice over here.
  void ColorSelected(Integer tag, TColor color);
  void LineStyleSelected(TktxFrameStyle style);
  // The colour selector under a colour button, starting at the colour of
  // the first selected view.
  void ShowColorSelector(TToolButton* button);
  void FrameStyleBClick(TObject* sender);
  // The highlight editor on the first selected object; the other selected
  // text objects take its highlight.
  void HighlightBClick(TObject* sender);
  TPopupMenu *RotationPopup = nullptr, *DMPPopup = nullptr;
  TToolButton *HighlightB = nullptr, *RotateB = nullptr, *FrameStyleB = nullptr, *FontB = nullptr;
  void UpdateStyleList();
  void UpdateFormatControls();
  TSampleFormat* SampleFormat() const { return FSampleFormat.get(); }
  TktxFontComboBox* FontNameCB = nullptr;
  TComboBox *FontSizeCB = nullptr, *FrameWidthCB = nullptr, *StyleCB = nullptr;
  TToolButton *BoldB = nullptr, *ItalicB = nullptr, *UnderlineB = nullptr;
  TToolButton *TextAlignLeftB = nullptr, *TextAlignCenterB = nullptr, *TextAlignRightB = nullptr,
              *TextAlignBlockB = nullptr;
  TToolButton *TextAlignTopB = nullptr, *TextAlignMiddleB = nullptr, *TextAlignBottomB = nullptr;
  TToolButton *FrameTopB = nullptr, *FrameBottomB = nullptr, *FrameLeftB = nullptr,
              *FrameRightB = nullptr;
  TToolButton *FrameAllB = nullptr, *FrameNoB = nullptr, *ShadowB = nullptr, *SetToGridB = nullptr;
  TToolButton *FontColorB = nullptr, *FillColorB = nullptr, *FrameColorB = nullptr;

  // --- Setters of the designer options ---
  // Grid steps (0 cm, 1 inches, 2 pixels, 3 dialog pages); a value not
  // greater than 0 is ignored.
  void SetGridSize(Integer index, Extended value);
  // Each also sets its toolbar button or View command.
  void SetShowGrid(bool value);
  void SetGridAlign(bool value);
  void SetShowRulers(bool value);
  void SetShowGuides(bool value);
  // Passed to the workspace unless a dialog page shows its own colour.
  void SetWorkspaceColor(TColor value);
  // Passed to the inspector, the data tree and the report tree.
  void SetToolsColor(TColor value);
  void OptionsCmdExecute(TObject* sender);
  void ReportDataCmdExecute(TObject* sender);
  void ReportStylesCmdExecute(TObject* sender);
  void NewItemCmdExecute(TObject* sender);
  void ConnectionsMIClick(TObject* sender);
  // The tab order of the dialog page's controls.
  void TabOrderMIClick(TObject* sender);
  // The evaluate window on the report's script, with the code editor's
  // selected text as the expression.
  void EvaluateBClick(TObject* sender);
  void ReportOptionsCmdExecute(TObject* sender);
  void VariablesCmdExecute(TObject* sender);
  void HelpContentsCmdExecute(TObject* sender);
  void AboutCmdExecute(TObject* sender);

  // --- Stored settings ---
  // Writes the options and placements into the report's settings storage.
  void SaveState();
  // Reads them back; the built-in layout when asked, or when nothing usable
  // is stored. FormOnly restores only the window's placement.
  void LoadState(bool useDefaults, bool formOnly);
  // The built-in layout as settings lines.
  static void GetDefaultState(TStrings* lines);
  // --- Toolbars and tool windows shown or hidden ---
  void StandardTBCmdExecute(TObject* sender);
  void TextTBCmdExecute(TObject* sender);
  void FrameTBCmdExecute(TObject* sender);
  void AlignTBCmdExecute(TObject* sender);
  void ExtraTBCmdExecute(TObject* sender);
  void InspectorTBCmdExecute(TObject* sender);
  void DataTreeTBCmdExecute(TObject* sender);
  void ReportTreeTBCmdExecute(TObject* sender);
  void ShowRulersCmdExecute(TObject* sender);
  void ShowGuidesCmdExecute(TObject* sender);
  // The toolbars submenu opens with the check marks of what is shown.
  void ToolbarsCmdExecute(TObject* sender);
  TAction *ToolbarsCmd = nullptr, *StandardTBCmd = nullptr, *TextTBCmd = nullptr,
          *FrameTBCmd = nullptr, *AlignTBCmd = nullptr, *ExtraTBCmd = nullptr,
          *InspectorTBCmd = nullptr, *DataTreeTBCmd = nullptr, *ReportTreeTBCmd = nullptr,
          *ShowRulersCmd = nullptr, *ShowGuidesCmd = nullptr;
  // The engine's image lists on the toolbars: the designer's pictures on
  // the command toolbars, the report objects' on the palette.
  void AssignImages();

  // The dock bars above and below the pages; only toolbars dock there.
  TPanel *DockTop = nullptr, *DockBottom = nullptr;
  // Fits the top dock bar to the toolbars shown in it.
  void ArrangeDockBars();
  TToolBar *StandardTB = nullptr, *AlignTB = nullptr, *CodeTB = nullptr;
  TToolButton *NewB = nullptr, *OpenB = nullptr, *SaveB = nullptr, *PreviewB = nullptr,
              *NewPageB = nullptr, *NewDialogB = nullptr, *DeletePageB = nullptr,
              *PageSettingsB = nullptr, *VariablesB = nullptr, *CutB = nullptr, *CopyB = nullptr,
              *PasteB = nullptr, *UndoB = nullptr, *RedoB = nullptr, *GroupB = nullptr,
              *UngroupB = nullptr, *ShowGridB = nullptr, *AlignToGridB = nullptr;
  TToolButton *AlignLeftsB = nullptr, *AlignHorzCentersB = nullptr, *AlignRightsB = nullptr,
              *AlignTopsB = nullptr, *AlignVertCentersB = nullptr, *AlignBottomsB = nullptr,
              *SpaceHorzB = nullptr, *SpaceVertB = nullptr, *CenterHorzB = nullptr,
              *CenterVertB = nullptr, *SameWidthB = nullptr, *SameHeightB = nullptr;
  TktxDataTreeForm* DataTree() const { return FDataTree; }
  TktxReportTreeForm* ReportTree() const { return FReportTree; }
  TktxRuler* TopRuler() const { return FTopRuler; }
  TktxRuler* LeftRuler() const { return FLeftRuler; }
  // The rulers' offsets follow the workspace's place in the scroll box.
  void ScrollBoxResize(TObject* sender);
  // Panel 1: the position and size texts with their pictures.
  void StatusBarDrawPanel(TStatusBar* bar, TStatusPanel* panel, const TRect& rect);
  // The caret of the code editor as "line; column" in the status bar.
  void CodePositionChanged(TObject* sender);
  // The data tree's drag into the workspace or the code editor.
  bool DataTreeDrag(TObject* source, TDataTreeDrag& drag) override;

  // --- Code page and debugging ---
  TLabel* LangL = nullptr;
  TComboBox* LangCB = nullptr;
  TToolButton *OpenScriptB = nullptr, *SaveScriptB = nullptr, *RunScriptB = nullptr,
              *RunToCursorB = nullptr, *StepScriptB = nullptr, *StopScriptB = nullptr,
              *EvaluateB = nullptr, *BreakPointB = nullptr;
  TOpenDialog* OpenScriptDialog = nullptr;
  TSaveDialog* SaveScriptDialog = nullptr;
  // Another language asks first, as it empties the script.
  void LangCBClick(TObject* sender);
  // The editor's grammar and the script dialogs follow the report's
  // language.
  void UpdateScriptLanguage();
  void OpenScriptBClick(TObject* sender);
  void SaveScriptBClick(TObject* sender);
  // Run, or step when the sender is the step button.
  void RunScriptBClick(TObject* sender);
  void RunToCursorBClick(TObject* sender);
  void StopScriptBClick(TObject* sender);
  void BreakPointBClick(TObject* sender);
  void UpdateWatches();
  // A double click in the data tree: on the code page its text goes into
  // the code; on a page without data the report data dialog opens.
  void DataTreeDblClick(TObject* sender);
  void CodeChanged(TObject* sender);
  TktxScriptDebugger* Debugger() const { return FDebugger.get(); }

  // Where the tool windows dock: two sites at the left, one at the right
  // and one below the code editor.
  TktxDockSite *LeftDockSite1 = nullptr, *LeftDockSite2 = nullptr, *RightDockSite = nullptr,
               *CodeDockSite = nullptr;

  // --- What the workspace asks of the window ---
  bool DropFieldsOption() const override { return DropFields; }
  bool ShowGuidesOption() const override { return ShowGuides; }
  void SetDesignerScale(Extended value) override { SetScale(value); }
  bool CanInsertObjects() override { return CheckOp(drDontInsertObject); }
  Extended DefaultObjectHeight() override { return GetDefaultObjectSize().Y; }
  void ApplySampleFormat(TktxCustomMemoView* memo) override { FSampleFormat->ApplySample(memo); }
  // The designer component's OnInsertObject.
  void ObjectInserted(TktxComponent* object) override;

  // --- Edit and alignment commands ---
  // The edit box the user is typing in (the in-place editor or the
  // inspector's value), else nullptr: the edit commands and their keys act
  // on its text then.
  TCustomEdit* TypingEdit() const;
  // The edit box whose own undo Ctrl+Z and Edit > Undo reach: the typing
  // edit, but the inspector's value only with something typed into it.
  TCustomEdit* UndoingEdit() const;
  // The edit part of a toolbar box (zoom, font, size, frame width) the user
  // is typing in, else nullptr: the edit keys are the box's own then.
  TInnerEdit* TypingBox() const;
  void CutCmdExecute(TObject* sender);
  void CopyCmdExecute(TObject* sender);
  void PasteCmdExecute(TObject* sender);
  void DeleteCmdExecute(TObject* sender);
  void SelectAllCmdExecute(TObject* sender);
  void GroupCmdExecute(TObject* sender);
  void UngroupCmdExecute(TObject* sender);
  void EditCmdExecute(TObject* sender);
  void BringToFrontCmdExecute(TObject* sender);
  void SendToBackCmdExecute(TObject* sender);
  void DeleteGuidesCmdExecute(TObject* sender);
  void UndoCmdExecute(TObject* sender);
  void RedoCmdExecute(TObject* sender);
  void AlignLeftsBClick(TObject* sender);
  void AlignHorzCentersBClick(TObject* sender);
  void AlignRightsBClick(TObject* sender);
  void AlignTopsBClick(TObject* sender);
  void AlignVertCentersBClick(TObject* sender);
  void AlignBottomsBClick(TObject* sender);
  void SpaceHorzBClick(TObject* sender);
  void SpaceVertBClick(TObject* sender);
  void CenterHorzBClick(TObject* sender);
  void CenterVertBClick(TObject* sender);
  void SameWidthBClick(TObject* sender);
  void SameHeightBClick(TObject* sender);
  void TimerTimer(TObject* sender);

  // --- File and report commands ---
  void NewReportCmdExecute(TObject* sender);
  void ApplyNewReportDefaults();
  void OpenCmdExecute(TObject* sender);
  void SaveCmdExecute(TObject* sender);
  void SaveAsCmdExecute(TObject* sender);
  void NewPageCmdExecute(TObject* sender);
  void NewDialogCmdExecute(TObject* sender);
  void DeletePageCmdExecute(TObject* sender);
  void ExitCmdExecute(TObject* sender);
  // Runs the report from the designer and restores it afterwards.
  void PreviewCmdExecute(TObject* sender);
  void PageSettingsCmdExecute(TObject* sender);
  void LoadFile(const AnsiString& fileName, bool useEvent);
  bool SaveFile(bool saveAs, bool useEvent);
  // The Save and Save As commands: the value being typed in the inspector
  // is taken first; true when the report was saved.
  bool SaveReport(bool saveAs, bool useEvent);
  // Whether the report may be replaced: it is unmodified, or the user
  // answered No to "Save changes?", or Yes and save saved it.
  bool SaveCheckPasses(const std::function<bool()>& save);
  // Yes (6), No (7) or Cancel (2).
  Integer AskSave();
  // Whether the report may be written to its file: yes, unless the file was
  // read damaged and the user does not answer Yes to writing over it.
  bool MayWriteOverFile();
  AnsiString GetReportName() const;
  void UpdateCaption();
  void UpdateRecentFiles(const AnsiString& fileName);
  void GetTemplateList(TStrings* list);

  // --- Find and replace ---
  void FindCmdExecute(TObject* sender);
  void ReplaceCmdExecute(TObject* sender);
  // The next match from the search start: on a page the next text object
  // whose text holds the find text, on the code page the next place in
  // the code; in replace mode every match is offered for replacing.
  void FindNextCmdExecute(TObject* sender);

  // --- Menus and texts ---
  // The component editor's entries of the first selected object go into
  // the page popup as it opens.
  void PagePopupPopup(TObject* sender);
  void EditorMenuClick(TObject* sender);
  void RecentFileClick(TObject* sender);
  // The language submenu of the View menu, one entry per language file,
  // the stored choice checked; choosing one loads its texts.
  void BuildLanguageMenu();
  void LangSelectClick(TObject* sender);
  TMenuItem* LanguageMI = nullptr;
  // Captions of the commands and menus, hints of the toolbar buttons and
  // the script dialogs' filters from the designer's string table.
  void Localize();
  TMainMenu* MainMenu = nullptr;
  TMenuItem *FileMI = nullptr, *EditMI = nullptr, *ReportMI = nullptr, *ViewMI = nullptr,
            *HelpMI = nullptr;
  TPopupMenu* PagePopup = nullptr;
  TMenuItem *AddChildMI = nullptr, *TabOrderMI = nullptr;
  // View "Подключения...": shown only for a standalone designer.
  TMenuItem* ConnectionsMI = nullptr;

  // --- Parts of the window ---
  TTabSet* Tabs() const { return FTabs; }
  TDesignerWorkspace* Workspace() const { return FWorkspace; }
  TktxSyntaxMemo* CodeWindow() const { return FCodeWindow; }
  TktxScrollBox* ScrollBox() const { return FScrollBox; }
  TPanel* ScrollBoxPanel() const { return FScrollBoxPanel; }
  TPanel* CodePanel() const { return FCodePanel; }
  TStatusBar* StatusBar() const { return FStatusBar; }
  TktxObjectInspector* Inspector() const { return FInspector; }
  TktxWatchForm* WatchForm() const { return FWatchForm; }
  TktxUndoBuffer* UndoBuffer() const { return FUndoBuffer.get(); }
  TktxClipboard* Clipboard() const { return FClipboard.get(); }
  TktxPictureCache* PictureCache() const { return &FPictureCache; }
  TStringList* RecentFiles() const { return FRecentFiles.get(); }
  // The shared lists the workspace works on; the base's vectors follow them.
  TList* ObjectsList() { return &FObjectsList; }
  TList* SelectedList() { return &FSelectedList; }
  // The first selected object, or nullptr.
  TktxComponent* FirstSelected() const;
  // The number of selected objects: 1 with the page alone.
  Integer SelectedCount() const;
  void SelectObjects(const std::vector<TktxComponent*>& objects);

  TActionList* ActionList() const { return FActionList; }
  TAction *UndoCmd, *RedoCmd, *CutCmd, *CopyCmd, *PasteCmd, *DeleteCmd, *SelectAllCmd;
  TAction *GroupCmd, *UngroupCmd, *EditCmd, *BringToFrontCmd, *SendToBackCmd, *DeleteGuidesCmd;
  TAction *NewReportCmd, *NewItemCmd, *NewPageCmd, *NewDialogCmd, *OpenCmd, *SaveCmd, *SaveAsCmd;
  TAction *PreviewCmd, *PageSettingsCmd, *DeletePageCmd, *ExitCmd;
  TAction *ReportDataCmd, *VariablesCmd, *ReportStylesCmd, *ReportOptionsCmd;
  TAction *OptionsCmd, *AboutCmd;
  TAction *FindCmd, *ReplaceCmd, *FindNextCmd, *HelpContentsCmd;

  // Stored designer state.
  TktxDesignerUnits Units = duCM;
  TktxDesignerUnits ReportPageUnits = duCM;
  Extended GridSize[4] = {3.77953, 9.6, 8, 4};
  TColor WorkspaceColor = clWhite;
  bool ShowGrid = true;
  bool ShowGuides = false;
  bool DropFields = true;
  bool EditAfterInsert = false;
  bool FreeBands = false;
  bool GridAlign = true;
  bool ShowRulers = true;
  bool UseObjectFont = true;
  AnsiString MemoFontName = "Arial";
  Integer MemoFontSize = 10;
  TColor ToolsColor = clWindow;
  AnsiString WatchList;
  bool ShowStartup = false;
  AnsiString TemplatesExt = "kt3";
  AnsiString TemplateDir;

 protected:
  void Dispatch(TMessage& message) override;
  void DoClose(TCloseAction& action) override;
  // A hosted dialog window freed with its page is forgotten.
  void Notification(TComponent* component, TOperation operation) override;
  // The window's own keys, seen before the focused control's.
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);

 private:
  void CreateControls();
  void CreateDockBars();
  void CreateStandardToolbar();
  void CreateAlignToolbar();
  void CreateRulers();
  void CreateToolWindows();
  // The toolbar's visibility flipped with its command's check mark.
  void ToggleToolbar(TToolBar* bar, TAction* command);
  // The tool windows go on top of other windows or off top.
  void SetToolWindowsOnTop(bool onTop);
  // A toolbar button bound to a command.
  TToolButton* ActionButton(TToolBar* bar, const char* name, TAction* action);
  TToolButton* ClickButton(TToolBar* bar, const char* name, Integer imageIndex,
                           void (TktxDesignerForm::*handler)(TObject*));
  void CreateFormatPopups();
  void CreateTabPopup();
  void LocalizeToolbars();
  void CreateCodeToolbar();
  void InsertIntoCode(const AnsiString& text);
  void DMPMenuClick(TObject* sender);
  void FontBClick(TObject* sender);
  void CreateActions();
  TAction* NewAction(const char* name, const AnsiString& caption, const char* shortCut,
                     void (TktxDesignerForm::*handler)(TObject*));
  void FormShow(TObject* sender);
  void FormCloseQuery(TObject* sender, bool& canClose);
  // Commits a value typed into the inspector and not yet applied.
  void EndInspectorEdit();
  void FormClose(TObject* sender, TCloseAction& action);
  void SetupPreviewMode();
  void ApplyRestrictions();
  void TabChanging(TObject* sender, Integer newTab, bool& allowChange);
  void TabChange(Integer newTab);
  void StoreScrollPosition(Integer tab);
  void RestoreScrollPosition(Integer tab);
  void SyncBaseLists();
  // The tab texts from the report's pages, the current tab kept.
  void ReloadTabTexts();
  void ShowCodePage();
  void MakeNewPage();
  void EmptyReport();
  bool SelectionReady(Integer least) const;
  std::vector<TktxReportComponent*> SelectedViews() const;
  void AlignTopsOrBottoms(bool bottoms);
  void SpaceEvenly(bool vertical);
  void CenterOnBand(bool vertical);
  void MoveInParent(bool toFront);
  void StartSearch(bool replace);
  // The tool's mode on the workspace, the palette's buttons left alone.
  void ApplyTool(TktxDesignTool tool);
  TToolButton* AddPaletteButton(Integer tag, Integer imageIndex, const AnsiString& hint);
  void CreateBandsPopup();
  void CreateMenus();
  void CreateDockSites();
  void CreateViewActions();
  // Shows or hides a tool window; in a dock site its width is remembered
  // by the site while it is hidden.
  void ToggleToolWindow(TForm* window, TAction* command);
  // The dock sites are saved only while the tool windows keep their own
  // component names.
  bool ToolWindowsHaveStandardNames() const;
  // The toolbars and the tool windows dock by dragging.
  void MakeDockable();
  void CreatePagePopup();
  // The File menu's recent-file entries from the list.
  void UpdateRecentMenu();
  // One match from the search start on; false when there is none.
  bool FindOnPage();
  bool FindInCode();
  // Replaces the match just found.
  void ReplaceFound();

  TTabSet* FTabs = nullptr;
  TPanel* FBackPanel = nullptr;
  TPanel* FTabPanel = nullptr;
  TPanel* FScrollBoxPanel = nullptr;
  TPanel* FCodePanel = nullptr;
  TktxScrollBox* FScrollBox = nullptr;
  TDesignerWorkspace* FWorkspace = nullptr;
  TktxSyntaxMemo* FCodeWindow = nullptr;
  TStatusBar* FStatusBar = nullptr;
  TktxObjectInspector* FInspector = nullptr;
  TktxWatchForm* FWatchForm = nullptr;
  TktxDataTreeForm* FDataTree = nullptr;
  TktxReportTreeForm* FReportTree = nullptr;
  TktxRuler *FTopRuler = nullptr, *FLeftRuler = nullptr;
  // A press in the status bar fell into the units panel.
  bool FStatusUnitsPressed = false;
  TActionList* FActionList = nullptr;
  TTimer* FTimer = nullptr;
  TComboBox* FScaleCB = nullptr;
  TToolBar *FTextTB = nullptr, *FFrameTB = nullptr;
  std::unique_ptr<TSampleFormat> FSampleFormat;
  TColor FLastColor = clBlack;
  TktxFrameStyle FLastFrameStyle = fsSolid;
  Integer FLastRotation = 0;
  // A dot-matrix menu entry sets its style bit (it was not checked) or
  // clears it; the font dialog's choice while its action runs.
  bool FDMPStyleOn = false;
  std::unique_ptr<TFont> FChosenFont;
  bool FUpdatingFormat = false;
  void CreateFormatControls(TWinControl* parent);
  TToolButton* NewToolButton(TToolBar* bar, Integer tag, const AnsiString& hint, bool check);
  void ApplyFormatTo(TktxComponent* obj, Integer tag);
  void ShowFormatOfSelection();
  void ApplyState(TCustomIniFile* ini, bool formOnly);
  // The inspector's two splitters: names and values, list and hint.
  void ApplyInspectorSplits(TCustomIniFile* ini);
  // The stored recent files: listed, except those of other program folders,
  // which are kept aside while they exist.
  void LoadRecentFiles(const AnsiString& commaText);
  // Whether the file lies in or below the folder of another installation of
  // the program (a folder that holds the program file and is not ours).
  static bool InOtherProgramFolder(const AnsiString& fileName);
  AnsiString FStatusPosition, FStatusSize, FStatusScale;

  TList FObjectsList, FSelectedList;
  mutable TktxPictureCache FPictureCache;
  std::unique_ptr<TktxUndoBuffer> FUndoBuffer;
  std::unique_ptr<TktxClipboard> FClipboard;
  std::unique_ptr<TStringList> FRecentFiles;
  // The stored recent files of other program folders (each installation
  // lists its own): kept in the settings while they exist, never listed.
  std::unique_ptr<TStringList> FOtherRecentFiles;
  std::unique_ptr<TktxDesigner> FPreviewDesigner;
  std::unique_ptr<TktxScriptDebugger> FDebugger;
  TktxDesigner* FOldDesignerComp = nullptr;
  std::array<AnsiString, 256> FScrollPositions;
  TObject* FModifiedBy = nullptr;
  bool FUpdatingTabs = false;
  // A left press on the page tabs may start dragging a tab.
  bool FTabDragArmed = false;
  // Set while the inspector, the data tree or the report tree is dragged
  // to dock: the dock bars take nothing meanwhile.
  bool FDockBarsClosed = false;
  TktxDialogForm* FDialogForm = nullptr;
  bool FScriptRunning = false;
  bool FShown = false;
  Integer FLastTab = -1;
  TktxDesignTool FTool = dtSelect;
  Extended FScale = 1;
  // The search state: on a page an index into the objects, on the code
  // page an offset into the code.
  bool FCaseSensitive = false;
  Integer FSearchStart = 0;
  bool FReplaceMode = false;
  AnsiString FReplaceText, FFindText;
  TktxCustomMemoView* FFoundMemo = nullptr;
  TMenuItem* FRecentSeparator = nullptr;
  // The fixed tools' buttons, by tool; the band button apart.
  std::array<TToolButton*, 5> FToolButtons{};
  TToolButton* FBandButton = nullptr;
  TMenuItem *FEditMI = nullptr, *FEditorSeparator = nullptr, *FEditorEndSeparator = nullptr;
};

// Makes the report's design operations open this window; done at start-up.
void ktxRegisterDesigner();
// The designer's texts into the engine's table; done when the first window
// is made.
void ktxAddDesignerTexts();
