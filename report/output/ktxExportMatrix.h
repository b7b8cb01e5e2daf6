// The export matrix of the table-based exports: it lays the views of the
// prepared pages into a grid of rows and columns in which every object
// occupies a rectangle of cells, with de-duplicated cell styles.
#pragma once

#include <QTemporaryFile>

#include <map>
#include <memory>
#include <vector>

#include "platform/ui/Graphics.h"
#include "platform/ui/Printers.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxWideStrings.h"

class TktxReport;
class TktxBand;
class TktxReportComponent;
class TktxView;

// The look of a cell: copies of the properties of the view it came from.
class TktxIEMStyle : public TObject {
  RUNTIME_CLASS(TktxIEMStyle, TObject)
 public:
  TktxIEMStyle();
  ~TktxIEMStyle() override;

  void Assign(const TktxIEMStyle* source);
  // Equal in everything the matrix compares (the thousand separator and
  // the font properties other than size, colour, name and style excluded).
  bool SameAs(const TktxIEMStyle* other) const;

  std::unique_ptr<TFont> Font;
  Extended LineSpacing = 0;
  TktxVAlign VAlign = vaTop;
  TktxHAlign HAlign = haLeft;
  TktxFrameTypes FrameTyp;
  float FrameWidth = 0;
  TColor FrameColor = clBlack;
  TktxFrameStyle FrameStyle = fsSolid;
  // clNone: transparent.
  TColor Color = clNone;
  Integer Rotation = 0;
  TBrushStyle BrushStyle = bsSolid;
  Extended ParagraphGap = 0;
  Extended GapX = 0;
  Extended GapY = 0;
  Extended CharSpacing = 0;
  bool WordBreak = false;
  Integer Charset = 0;
  std::unique_ptr<TktxFormat> DisplayFormat;
  bool WordWrap = false;
};

// One object placed in the grid: text, picture or an empty cell that only
// shows its style.
class TktxIEMObject : public TObject {
  RUNTIME_CLASS(TktxIEMObject, TObject)
 public:
  TktxIEMObject();
  ~TktxIEMObject() override;

  std::unique_ptr<TktxWideStrings> Lines;
  // "#anchor" links come out as "@" and the anchor's page number.
  AnsiString URL;
  Integer StyleNumber = -1;
  TktxIEMStyle* StyleRef = nullptr;
  bool HasText = true;
  bool HasRichText = false;
  Extended Left = 0, Top = 0, Width = 0, Height = 0;
  // The picture as a 24-bit bitmap, when made.
  std::unique_ptr<TBitmap> Bitmap;
  // The object a piece was split from.
  TktxIEMObject* Origin = nullptr;
  // Free for the exporters: 0 at creation.
  Integer Written = 0;
  TObject* LinkObject = nullptr;
  bool RightToLeft = false;
  bool InPageFooter = false;
  bool InPageHeader = false;
  AnsiString SourceName;
  // The text carries formatting tags.
  bool TaggedText = false;
  // The picture as a metafile; always present, empty unless drawn.
  std::unique_ptr<TMetafile> Vector;

  TBitmap* GetBitmap() const { return Bitmap.get(); }
  void SetBitmap(std::unique_ptr<TBitmap> value) { Bitmap = std::move(value); }
  void AssignLines(TWideStrings* lines) { Lines->Assign(lines); }
};

// One placement: an object and the cells it covers.
struct TktxIEMObjectList {
  std::unique_ptr<TktxIEMObject> Obj;
  Integer Column = 0, Row = 0, ColSpan = 1, RowSpan = 1;
  bool Settled = false;
};

// One recorded page.
struct TktxIEMPage {
  Extended BreakPos = 0;
  TPrinterOrientation Orientation = poPortrait;
  Extended Width = 0, Height = 0;
  Extended LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
  bool Mirrored = false;
};

// The cell map: the placement index of every cell, row by row. With the file
// cache it lives in a temporary file mapped into memory (a large export then
// keeps it out of the heap); the file goes with the map.
class TktxIEMCellMap {
 public:
  // tempDir: the folder of the file; empty for the system's.
  TktxIEMCellMap(bool useFileCache, const AnsiString& tempDir);
  ~TktxIEMCellMap();
  TktxIEMCellMap(const TktxIEMCellMap&) = delete;
  TktxIEMCellMap& operator=(const TktxIEMCellMap&) = delete;

  // count cells, each holding value. A file that cannot be made or grown
  // leaves the map in memory.
  void Assign(size_t count, Integer value);
  void Clear();
  Integer& operator[](size_t index) { return FData[index]; }
  Integer operator[](size_t index) const { return FData[index]; }
  Integer* Data() { return FData; }
  bool Empty() const { return FData == nullptr; }
  // The file holding the cells; empty while they are in memory. (The file
  // may be nameless in its folder until this asks for its name.)
  AnsiString FileName() const;

 private:
  bool FUseFileCache;
  AnsiString FTempDir;
  std::vector<Integer> FMemory;
  std::unique_ptr<QTemporaryFile> FFile;
  Integer* FData = nullptr;
};

class TktxIEMatrix : public TObject {
  RUNTIME_CLASS(TktxIEMatrix, TObject)
 public:
  // With useFileCache the cell map is kept in a temporary file in tempDir
  // (the report's temporary folder that filters pass), removed again when
  // the matrix is cleared or freed.
  TktxIEMatrix(bool useFileCache, const AnsiString& tempDir);
  ~TktxIEMatrix() override;

  // Settings, set before the first AddObject.
  bool ShowProgressWindow = true;
  Extended MaxRowHeight = 0;
  Extended MaxColumnWidth = 0;
  Extended PositionTolerance = 0;
  bool RotatedAsPicture = false;
  bool RichAsPlainText = true;
  bool ExportRichText = false;
  bool FillBackground = false;
  bool CropFill = false;
  bool DropDuplicateBorders = false;
  bool StripTags = false;
  bool PageBackgroundAsPicture = false;
  bool ExportBackground = false;
  TktxReport* Report = nullptr;
  bool IncludeNotPrintable = true;
  bool AllowPictures = true;
  bool WrappedText = false;
  bool KeepEmptyRows = true;
  TktxBand* PageHeaderBand = nullptr;
  TktxBand* PageFooterBand = nullptr;
  bool HatchAsPicture = true;
  bool MetafilePictures = false;
  bool DotMatrixFonts = false;

  // Adds the view as zero, one or several objects.
  void AddObject(TktxReportComponent* view);
  // Closes a page: later objects go below it. Margins in millimetres; with
  // MirrorMargins the odd (zero-based) pages keep them swapped.
  void RecordPage(TPrinterOrientation orientation, bool mirrorMargins, Extended width,
                  Extended height, Extended leftMargin, Extended topMargin, Extended rightMargin,
                  Extended bottomMargin, Integer pageIndex);
  void SetPageHeaderBand(TktxBand* band) { PageHeaderBand = band; }
  void SetPageFooterBand(TktxBand* band) { PageFooterBand = band; }
  // Builds the boundaries, the cell map, the rectangular pieces and styles.
  void Prepare();
  // Frees objects, styles, boundaries and pages; settings and extents stay.
  void Clear();

  // The placement index of a cell; -1 for an empty cell or one outside.
  Integer CellAt(Integer column, Integer row) const;
  TktxIEMObject* ObjectAt(Integer column, Integer row) const;
  TktxIEMObject* ObjectByIndex(Integer index) const;
  void PlacementOf(Integer index, Integer& column, Integer& row, Integer& colSpan,
                   Integer& rowSpan) const;
  Integer ObjectCount() const { return Integer(FPlacements.size()); }
  TktxExtRect ObjectBounds(const TktxIEMObject* obj) const;
  // Boundary coordinates; 0 outside the list.
  Extended ColumnLeft(Integer index) const;
  Extended RowTop(Integer index) const;
  TktxIEMStyle* StyleByIndex(Integer index) const;
  Integer StyleCount() const { return Integer(FStyles.size()); }

  Integer PageCount() const { return Integer(FPages.size()); }
  const TktxIEMPage& PageAt(Integer index) const;
  Extended PageBreakAt(Integer index) const { return PageAt(index).BreakPos; }
  Extended PageWidthAt(Integer index) const { return PageAt(index).Width; }
  Extended PageHeightAt(Integer index) const { return PageAt(index).Height; }
  Extended PageLeftMarginAt(Integer index) const { return PageAt(index).LeftMargin; }
  Extended PageTopMarginAt(Integer index) const { return PageAt(index).TopMargin; }
  Extended PageRightMarginAt(Integer index) const { return PageAt(index).RightMargin; }
  Extended PageBottomMarginAt(Integer index) const { return PageAt(index).BottomMargin; }
  TPrinterOrientation PageOrientationAt(Integer index) const { return PageAt(index).Orientation; }

  Integer ColumnCount() const { return FColumnCount; }
  Integer RowCount() const { return FRowCount; }
  Extended MaxRight() const { return FMaxRight; }
  Extended MaxBottom() const { return FMaxBottom; }
  Extended MinLeft() const { return FMinLeft; }
  Extended MinTop() const { return FMinTop; }
  Extended LeftMark() const { return FLeftMark; }
  Extended TopMark() const { return FTopMark; }
  // The temporary file of the cell map; empty when it is in memory.
  AnsiString CellMapFile() const { return FCells.FileName(); }

 private:
  bool IsTextView(TktxView* view) const;
  bool IsFrameLine(TktxView* view) const;
  bool IsPlainRectangle(TktxView* view) const;
  void AddShadow(TktxCustomMemoView* memo);
  void AddRectangleParts(TktxView* view);
  void TakeText(TktxIEMObject* obj, TktxCustomMemoView* memo);
  void TakeFrameLine(TktxIEMObject* obj);
  void TakePicture(TktxIEMObject* obj, TktxView* view);
  void UpdateExtents(const TktxIEMObject* obj);
  Integer StyleOfView(TktxView* view);
  Integer FindOrAddStyle(std::unique_ptr<TktxIEMStyle> style);
  Integer ResolvedCharset(TFont* font);
  static void AddPosition(std::vector<Extended>& list, Extended value);
  void MergePositions(std::vector<Extended>& list, bool isRows);
  static Integer FindPosition(const std::vector<Extended>& list, Extended value);
  void AddBackgroundObject();
  void ResolvePlacements();
  void BuildCellMap();
  void FillCells(Integer index);
  void DeleteEmptyRows();
  void DeleteRow(Integer row);
  void SplitToRectangles();
  void MeasureRectangle(Integer column, Integer row, Integer& width, Integer& height) const;
  void SplitPlacement(Integer index, Integer column, Integer row, Integer width, Integer height);
  void ReplaceInRectangle(Integer from, Integer to, Integer column, Integer row, Integer width,
                          Integer height);
  void InheritFrameSides(Integer index, Integer pieceIndex);
  void RemoveDuplicateBorders();
  void SetObjectStyle(TktxIEMObject* obj, Integer styleNumber);

  std::vector<TktxIEMObjectList> FPlacements;
  std::vector<std::unique_ptr<TktxIEMStyle>> FStyles;
  std::vector<Extended> FColumns;
  std::vector<Extended> FRows;
  std::vector<TktxIEMPage> FPages;
  TktxIEMCellMap FCells;
  // Font names and the character set each resolves to.
  std::map<AnsiString, Integer> FCharsetCache;
  Integer FColumnCount = 0;
  Integer FRowCount = 0;
  Extended FMaxRight = 0, FMaxBottom = 0;
  Extended FMinLeft = 100000, FMinTop = 100000;
  Extended FLeftMark = 0, FTopMark = 0;
  Extended FPageOffset = 0;
};
