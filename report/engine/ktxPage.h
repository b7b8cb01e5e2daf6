// The pages of a report: the printable report page (paper, orientation,
// margins, columns, background, bands), the dialog window a report shows
// from its script, and the page that holds the report's datasets.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/Printers.h"
#include "report/engine/ktxComponent.h"
#include "report/engine/ktxDialogForm.h"
#include "report/engine/ktxReportOptions.h"

class TktxSubreport;
class TktxBand;
class TktxDataSet;
class TktxFrame;
class TktxPictureView;
class TWinControl;

RUNTIME_ENUM_TYPE(TPrinterOrientation, poPortrait, poLandscape)

// The common base of the report's pages.
class TktxPage : public TktxComponent {
  RUNTIME_CLASS(TktxPage, TktxComponent)
 public:
  using TktxComponent::TktxComponent;
};

// A dialog window the report shows from its script.
class TktxDialogPage : public TktxPage {
  RUNTIME_CLASS(TktxDialogPage, TktxPage)
 public:
  explicit TktxDialogPage(TComponent* owner);
  ~TktxDialogPage() override;

  // The window the page's controls live in.
  virtual TWinControl* Form() const;
  TktxDialogForm* Window() const { return FForm.get(); }
  bool OffsetsChildren() const override { return false; }

  TFormBorderStyle BorderStyle = bsSizeable;
  TPosition Position = poScreenCenter;
  TWindowState WindowState = wsNormal;
  const AnsiString& Caption() const { return FCaption; }
  void SetCaption(const AnsiString& value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  void SetLeft(Extended value) override;
  void SetTop(Extended value) override;
  void SetWidth(Extended value) override;
  void SetHeight(Extended value) override;
  Extended ClientWidth() const;
  void SetClientWidth(Extended value);
  Extended ClientHeight() const;
  void SetClientHeight(Extended value);
  TModalResult ModalResult() const;
  void SetModalResult(TModalResult value);
  void FontChanged() override;

  // Shows the window modally with its events bound to the page's script
  // procedures; the modal result.
  Integer ShowModal();

  AnsiString OnActivate, OnClick, OnDeactivate, OnHide, OnShow, OnResize;
  AnsiString OnCloseQuery, OnKeyDown, OnKeyUp, OnKeyPress;

 private:
  void BindWindowEvents();
  void CopyBoundsFromWindow();
  void RunEvent(const AnsiString& eventName, Variant& params);

  std::unique_ptr<TktxDialogForm> FForm;
  AnsiString FCaption;
  TColor FColor = clBtnFace;
  Extended FClientWidth = 0, FClientHeight = 0;
};

class TktxReportPage : public TktxPage {
  RUNTIME_CLASS(TktxReportPage, TktxPage)
 public:
  explicit TktxReportPage(TComponent* owner);
  ~TktxReportPage() override;

  // The sub-report object that embeds this page, if any.
  TktxSubreport* Subreport = nullptr;

  // Paper and margins in millimetres.
  Extended PaperWidth = 0, PaperHeight = 0;
  Extended LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
  Integer PaperSize = 9;
  // Rounded to 8 places; the paper becomes custom (256).
  virtual void SetPaperWidth(Extended value);
  virtual void SetPaperHeight(Extended value);
  // Below 256 the paper table gives the dimensions.
  virtual void SetPaperSize(Integer value);
  // Margins of 10 mm and the printer's default paper.
  virtual void SetDefaults();
  void AssignPaper(Integer paperSize, Extended paperWidth, Extended paperHeight);

  TPrinterOrientation Orientation() const { return FOrientation; }
  // Swaps the paper and turns the margins.
  void SetOrientation(TPrinterOrientation value);
  Integer Columns() const { return FColumns; }
  // Divides the printable width into equal columns.
  void SetColumns(Integer value);
  Extended ColumnWidth = 0;
  TStrings* ColumnPositions() const { return FColumnPositions.get(); }
  void SetColumnPositions(TStrings* value) { FColumnPositions->Assign(value); }
  Integer PageCount() const { return FPageCount; }
  // Values below 1 are ignored.
  void SetPageCount(Integer value);
  TPicture* BackPicture() const;
  void SetBackPicture(TPicture* value);
  TColor Color() const;
  void SetColor(TColor value);
  TktxFrame* Frame() const;
  void SetFrame(TktxFrame* value);
  TktxDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TktxDataSet* value);
  AnsiString DataSetName() const;
  void SetDataSetName(const AnsiString& value);
  TStrings* HGuides() const { return FHGuides.get(); }
  void SetHGuides(TStrings* value) { FHGuides->Assign(value); }
  TStrings* VGuides() const { return FVGuides.get(); }
  void SetVGuides(TStrings* value) { FVGuides->Assign(value); }

  bool MirrorMargins = false;
  Integer Bin = 7;
  Integer BinOtherPages = 7;
  bool BackPictureVisible = true;
  bool BackPicturePrintable = true;
  TktxDuplexMode Duplex = dmNone;
  bool EndlessHeight = false;
  bool EndlessWidth = false;
  bool LargeDesignHeight = false;
  AnsiString OutlineText;
  bool PrintIfEmpty = true;
  bool PrintOnPreviousPage = false;
  bool ResetPageNumbers = false;
  bool TitleBeforeHeader = true;
  AnsiString OnAfterPrint, OnBeforePrint, OnManualBuild;

  // The page's top-level master data bands, filled by the engine.
  std::vector<TktxBand*> SubBands;
  std::vector<TktxBand*> VerticalSubBands;

  // The first direct child of the class, or nil.
  TktxBand* FindBand(TClass bandClass) const;
  bool IsSubReport() const { return Subreport != nullptr; }
  void ClearGuides();
  // Sizes the bands to the printable area, then restores the paper size.
  void AlignChildren();
  void DrawBackground(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
                      Extended offsetY);
  AnsiString GetDescription() const override;
  // The page's size in pixels from the paper.
  void UpdateSize();

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  std::unique_ptr<TktxPictureView> FBackPictureView;
  std::unique_ptr<TStringList> FColumnPositions;
  std::unique_ptr<TStringList> FHGuides;
  std::unique_ptr<TStringList> FVGuides;
  TPrinterOrientation FOrientation = poPortrait;
  Integer FColumns = 0;
  Integer FPageCount = 1;
  TktxDataSet* FDataSet = nullptr;
  AnsiString FDataSetName;
};

// The page of the report's datasets, connections and other non-visual
// components.
class TktxDataPage : public TktxPage {
  RUNTIME_CLASS(TktxDataPage, TktxPage)
 public:
  explicit TktxDataPage(TComponent* owner);
  AnsiString GetDescription() const override;
};
