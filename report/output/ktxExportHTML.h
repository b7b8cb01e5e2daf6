// The HTML export: the prepared pages laid into the export matrix and
// written as HTML 4.01 tables, one document for all pages or one per page,
// optionally inside a frameset with a page-turning bar; pictures as image
// files beside it.
#pragma once

#include <memory>

#include "report/engine/ktxClass.h"
#include "report/engine/ktxProgress.h"
#include "report/output/ktxExportMatrix.h"
#include "report/output/ktxPictureWriters.h"

class TktxHTMLExport : public TktxCustomExportFilter {
  RUNTIME_CLASS(TktxHTMLExport, TktxCustomExportFilter)
 public:
  explicit TktxHTMLExport(TComponent* owner);
  ~TktxHTMLExport() override;

  // Published.
  bool OpenAfterExport = false;
  bool FixedWidth = true;
  bool ExportPictures = true;
  bool PicsInSameFolder = false;
  bool ExportStyles = true;
  bool Navigator = false;
  bool Multipage = false;
  // Stored only.
  bool MozillaFrames = false;
  bool AbsLinks = false;
  bool Background = false;
  bool Centered = false;
  bool EmptyLines = true;
  AnsiString URLTarget;
  bool Print = false;
  TktxPictureType PictureType = gpPNG;
  TStringList* HTMLDocumentBegin() const { return FDocumentBegin.get(); }
  TStringList* HTMLDocumentBody() const { return FDocumentBody.get(); }
  TStringList* HTMLDocumentEnd() const { return FDocumentEnd.get(); }

  AnsiString GetDescription() const override;
  TModalResult ShowModal() override;
  bool Start() override;
  void ExportObject(TktxComponent* obj) override;
  void Finish() override;
  void FinishPage(TktxReportPage* page, Integer index) override;
  void StartPage(TktxReportPage* page, Integer index) override;

 private:
  void WritePage(TStream* out);
  void WriteHead(TStream* out);
  void WriteStyle(TStream* out, Integer index);
  AnsiString Cell(TktxIEMObject* obj, Integer index);
  AnsiString CellContent(TktxIEMObject* obj);
  void WriteNavigator();
  void WriteFrameset();
  // The folder prefix of the extra files: "D/N.files/" or "D/N.".
  AnsiString PictureFolderPath() const;
  AnsiString LinkPrefix() const;
  AnsiString FramePrefix() const;
  AnsiString NameOnly() const;
  AnsiString Title() const;
  bool WriteSingleDocument();
  // Creates the file, lists it among the written files.
  std::unique_ptr<TFileStream> CreateOutput(const AnsiString& fileName);

  std::unique_ptr<TStringList> FDocumentBegin;
  std::unique_ptr<TStringList> FDocumentBody;
  std::unique_ptr<TStringList> FDocumentEnd;
  std::unique_ptr<TktxIEMatrix> FMatrix;
  // Shown while a single document is prepared and written.
  std::unique_ptr<TktxProgress> FProgress;
  std::unique_ptr<TBitmap> FBackground;
  bool FHasPageBackground = false;
  Integer FPageCounter = 0;
  Integer FPictureCounter = 0;
};

// CR LF as "<br>", other CR dropped, the HTML specials escaped.
AnsiString EscapeHtmlText(const AnsiString& utf8);
// The text with its formatting tags turned into b, i, u, s and coloured
// span elements; UTF-8.
AnsiString FormatTaggedText(const WideString& text);
// Letters and digits kept, every other byte as %XX.
AnsiString UrlEncode(const AnsiString& text);
