#include "ledger/Preview_fm.h"

#include "app/Dm.h"
#include "app/MainForm.h"
#include "app/QZDm.h"
#include "app/QZPrms.h"
#include "app/QZUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ShellApi.h"
#include "platform/ui/WindowPos.h"
#include "report/designer/ktxDesgn.h"
#include "report/engine/ktxReport.h"
#include "report/output/ktxExportHTML.h"
#include "report/output/ktxExportODF.h"
#include "report/output/ktxExportPDF.h"
#include "report/output/ktxExportRTF.h"
#include "report/output/ktxExportXLS.h"
#include "report/output/ktxPassw.h"
#include "report/output/ktxPreview.h"
#include "report/output/ktxPreviewForm.h"
#include "report/output/ktxPrinter.h"

TPreview_fm* Preview_fm = nullptr;

namespace {

using TVariables = std::vector<std::pair<AnsiString, AnsiString>>;

const AnsiString kEmpty = "''";

// The income and the income-and-expense books of the simplified tax.
bool IsSimplifiedBook(const AnsiString& name) {
  for (const char* book : {"pr_orvek_d09", "pr_orvek_d13", "pr_orvek_d17", "pr_orvek_d24",
                           "pr_orvek09", "pr_orvek13", "pr_orvek17", "pr_orvek24"})
    if (name == book)
      return true;
  return false;
}

bool IsPatentOrAgriculturalBook(const AnsiString& name) {
  for (const char* book : {"pr_orvek_p09", "pr_orvek_p13", "pr_orvek_p17", "pr_orvek_p24",
                           "pr_orvek_e", "pr_orvek_e24"})
    if (name == book)
      return true;
  return false;
}

// A report expression's text literal: the text between single quotes, a
// quote inside it doubled so that the literal ends where the text does.
AnsiString TextLiteral(const AnsiString& text) {
  AnsiString literal = "'";
  for (char c : text) {
    literal += c;
    if (c == '\'')
      literal += '\'';
  }
  return literal + "'";
}

// Character i (1-based) of text, quoted; "''" past its end.
AnsiString QuotedChar(const AnsiString& text, Integer i) {
  return QuotedVar(Variant(Copy(text, i, 1)));
}

// name01_ .. nameNN_ with the characters of text, or all "''" when
// text is not the organisation's of this kind.
void AddDigits(TVariables& variables, const AnsiString& prefix, Integer count,
               const AnsiString& text, bool applies) {
  for (Integer i = 1; i <= count; ++i)
    variables.emplace_back(prefix + PadLeftVar(Variant(i), 2, '0') + "_",
                           applies ? QuotedChar(text, i) : kEmpty);
}

void AddDocumentListVariables(TVariables& variables) {
  TpTRMDataSet* book = Dm->qORVEK;
  for (const char* name : {"DF_", "DT_"})
    variables.emplace_back(name,
                           QuotedDate(book->ParamByName(name)->AsVariant(), "dd.mm.yyyy", true));
  const AnsiString filter = "/  " + VarToStr(book->ParamByName("KLIEN_")->AsVariant()) + "," +
                            VarToStr(book->ParamByName("OPERA_")->AsVariant()) + "," +
                            MarkText(book->ParamByName("STS_")->AsVariant()) + "  /";
  variables.emplace_back("FLT_", TextLiteral(filter));
}

void AddYearVariables(TVariables& variables) {
  variables.emplace_back("GOD_", QuotedVar(Variant(Dm->YearGod)));
  const Variant opened = Dm->qGOD->FieldByName("DAT_K")->Value();
  const bool known = !VarIsNull(opened) && !VarIsEmpty(opened);
  const std::pair<const char*, const char*> parts[] = {{"YY_", "yy"}, {"MM_", "mm"}, {"DD_", "dd"}};
  for (const auto& [name, format] : parts)
    variables.emplace_back(
        name, known ? QuotedVar(Variant(FormatDateTime(format, VarToDateTime(opened)))) : kEmpty);
}

void AddSimplifiedBookVariables(TVariables& variables) {
  TpTRMDataSet* office = Dm->qS_OFFIC;
  const bool organisation = office->FieldByName("LICO")->AsString() == "ul";
  const AnsiString inn = office->FieldByName("INN")->AsString();
  AddDigits(variables, "ulINN", 12, inn, organisation);
  AddDigits(variables, "ulKPP", 9, office->FieldByName("KPP")->AsString(), organisation);
  AddDigits(variables, "ipINN", 12, inn, !organisation);
}

// The patent period's date in words, or 20 blanks without one.
AnsiString PeriodDate(const char* field) {
  const Variant date = Dm->qGOD->FieldByName(field)->Value();
  if (VarIsNull(date) || VarIsEmpty(date))
    return QuotedVar(Variant(AnsiString(20, ' ')));
  return QuotedVar(Variant(DateInWords(date)));
}

void AddPatentBookVariables(TVariables& variables) {
  AddDigits(variables, "ipINN", 12, Dm->qS_OFFIC->FieldByName("INN")->AsString(), true);
  variables.emplace_back("DF_", PeriodDate("DAT_F"));
  variables.emplace_back("DT_", PeriodDate("DAT_T"));
}

}  // namespace

TVariables ReportVariables(const AnsiString& reportName) {
  TVariables variables;
  if (reportName == "p_orvek") {
    AddDocumentListVariables(variables);
  } else if (IsSimplifiedBook(reportName) || IsPatentOrAgriculturalBook(reportName)) {
    AddYearVariables(variables);
    if (IsSimplifiedBook(reportName))
      AddSimplifiedBookVariables(variables);
    else
      AddPatentBookVariables(variables);
  }
  return variables;
}

TPreview_fm::TPreview_fm(TComponent* owner) : TForm(owner) {
  Font()->SetName("Verdana");
  Font()->SetHeight(-11);
  Font()->SetCharset(RUSSIAN_CHARSET);
  SetKeyPreview(false);
  // The window's look is set before it is shown: a border changed while
  // the window shows makes a new window, which would show it again.
  SetCaption(" Предварительный просмотр"_a);
  SetWindowState(wsMaximized);
  SetBorderIcons({biSystemMenu});
  SetBorderStyle(bsSizeable);

  pGridToolBar = new TPanel(this);
  pGridToolBar->SetParent(this);
  pGridToolBar->SetAlign(alTop);
  pGridToolBar->SetHeight(26);
  pGridToolBar->SetBevelOuter(bvNone);
  tbPreview = new TToolBar(this);
  tbPreview->SetParent(pGridToolBar);
  tbPreview->SetAlign(alLeft);
  tbPreview->SetAutoSize(true);
  tbPreview->SetBorderWidth(1);
  tbPreview->SetShowHint(true);
  tbPreview->SetImages(QZDm->ilEnableQZ);
  tbPrn = AddButton("tbPrn");
  tbZoomDefault = AddButton("tbZoomDefault");
  tbZoomPageWidth = AddButton("tbZoomPageWidth");
  tbZoomPageWhole = AddButton("tbZoomPageWhole");
  tbZoomPlus = AddButton("tbZoomPlus");
  tbZoomMinus = AddButton("tbZoomMinus");
  tbWord = AddButton("tbWord");
  tbExcel = AddButton("tbExcel");
  tbODT = AddButton("tbODT");
  tbODS = AddButton("tbODS");
  tbPDF = AddButton("tbPDF");
  tbHTML = AddButton("tbHTML");

  ktxPreview = new TktxPreview(this);
  ktxPreview->SetName("ktxPreview");
  ktxPreview->SetParent(this);
  ktxPreview->SetAlign(alClient);
  ktxPreview->SetTag(1);
  ktxPreview->SetOutlineVisible(false);
  ktxPreview->SetOutlineWidth(120);
  ktxPreview->SetThumbnailVisible(true);
  ktxPreview->UseReportHints = true;

  alPreview = new TActionList(this);
  alPreview->SetImages(QZDm->ilEnableQZ);
  aEsc = AddAction("aEsc", -1);
  aPrn = AddAction("aPrn", 0);
  aZoomDefault = AddAction("aZoomDefault", 1);
  aZoomPageWidth = AddAction("aZoomPageWidth", 2);
  aZoomPageWhole = AddAction("aZoomPageWhole", 3);
  aZoomPlus = AddAction("aZoomPlus", 4);
  aZoomMinus = AddAction("aZoomMinus", 5);
  aWord = AddAction("aWord", 6);
  aExcel = AddAction("aExcel", 7);
  aODT = AddAction("aODT", 22);
  aODS = AddAction("aODS", 21);
  aPDF = AddAction("aPDF", 8);
  aHTML = AddAction("aHTML", 9);
  aDesign = AddAction("aDesign", -1);

  OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
    FormKeyDown(sender, key, shift);
  };
  OnMouseWheel = [this](TObject* sender, TShiftState shift, Integer delta, TPoint pos,
                        bool& handled) { FormMouseWheel(sender, shift, delta, pos, handled); };
  OnShow = [this](TObject* sender) { FormShow(sender); };
}

TToolButton* TPreview_fm::AddButton(const char* name) {
  auto* button = new TToolButton(this);
  button->SetName(name);
  button->SetParent(tbPreview);
  return button;
}

TAction* TPreview_fm::AddAction(const char* name, Integer imageIndex) {
  auto* action = new TAction(this);
  action->SetName(name);
  action->SetActionList(alPreview);
  action->SetImageIndex(imageIndex);
  return action;
}

void TPreview_fm::SetupActions() {
  struct TActionRow {
    TAction* Action;
    TShortCut Key;
    void (TPreview_fm::*Handler)(TObject*);
    TToolButton* Button;
    const char* Caption;  // UTF-8
  };
  const TShiftState alt{ssAlt};
  const TActionRow rows[] = {
      {aEsc, ShortCut(VK_ESCAPE, {}), &TPreview_fm::aEscExecute, nullptr, ""},
      {aPrn, ShortCut('P', {ssCtrl}), &TPreview_fm::aPrnExecute, tbPrn, "Печать"},
      {aZoomDefault, 0, &TPreview_fm::aZoomDefaultExecute, tbZoomDefault, "Реальный размер"},
      {aZoomPageWidth, 0, &TPreview_fm::aZoomPageWidthExecute, tbZoomPageWidth, "По ширине"},
      {aZoomPageWhole, 0, &TPreview_fm::aZoomPageWholeExecute, tbZoomPageWhole, "По высоте"},
      {aZoomPlus, ShortCut(VK_ADD, {}), &TPreview_fm::aZoomPlusExecute, tbZoomPlus, "Увеличить"},
      {aZoomMinus, ShortCut(VK_SUBTRACT, {}), &TPreview_fm::aZoomMinusExecute, tbZoomMinus,
       "Уменьшить"},
      {aWord, ShortCut('W', alt), &TPreview_fm::aWordExecute, tbWord, "Экспорт в Word"},
      {aExcel, ShortCut('X', alt), &TPreview_fm::aExcelExecute, tbExcel, "Экспорт в Excel"},
      {aODT, ShortCut('T', alt), &TPreview_fm::aODTExecute, tbODT, "Экспорт в ODT"},
      {aODS, ShortCut('S', alt), &TPreview_fm::aODSExecute, tbODS, "Экспорт в ODS"},
      {aPDF, ShortCut('P', alt), &TPreview_fm::aPDFExecute, tbPDF, "Экспорт в PDF"},
      {aHTML, ShortCut('H', alt), &TPreview_fm::aHTMLExecute, tbHTML, "Экспорт в HTML"},
      {aDesign, ShortCut(VK_RETURN, {ssCtrl, ssShift, ssAlt}), &TPreview_fm::aDesignExecute,
       nullptr, "Редактор"},
  };
  for (const TActionRow& row : rows) {
    auto handler = row.Handler;
    SetupAction(
        nullptr, row.Key, row.Action, [this, handler](TObject* s) { (this->*handler)(s); },
        row.Button, Utf8ToAnsi(row.Caption));
  }
}

void TPreview_fm::FormShow(TObject*) {
  SetupActions();

  const AnsiString path = QZDm->ProgramPath("\\reports\\" + ReportName + ".kt3");
  if (!FileExists(path))
    ShowInfoDialog("", "Файл отчета не найден."_a, ReportName,
                   MainForm ? MainForm->Panel1 : nullptr);

  TktxReport* report = QZDm->ktxReport;
  ktxPreview->SetVisible(false);
  ktxPreview->SetZoomMode(zmDefault);
  report->SetPreview(ktxPreview);
  report->LoadFromFile(path, false);
  // A template that could not be read leaves the report holding the one
  // shown before, which must not run under this report's name.
  if (report->FileName != path) {
    report->Clear();
    report->FileName.clear();
  }
  Dm->qCurrentTime->Reload();

  report->Variables.Clear();
  for (const auto& [name, value] : ReportVariables(ReportName))
    report->Variables.SetVariable(name, Variant(value));

  // The HTML export is set up but not offered.
  aHTML->SetVisible(false);
  aHTML->SetEnabled(false);
  ShowAndPrepare();
}

void TPreview_fm::ShowAndPrepare() {
  ktxPreview->SetVisible(true);
  // While the form is being shown its window is put on screen before the
  // run, so that the preview shows the first page as soon as it is prepared
  // and the rest fill in behind it.
  if (FormState().Contains(fsShowing))
    ShowWindow(Handle(), SW_SHOWMAXIMIZED);
  // The engine reports the run's errors itself.
  QZDm->ktxReport->PrepareReport(true);
}

void TPreview_fm::FormKeyDown(TObject*, Word& key, TShiftState) {
  switch (key) {
    case VK_PRIOR:
      ktxPreview->Prior();
      break;
    case VK_NEXT:
      ktxPreview->Next();
      break;
    case VK_HOME:
      ktxPreview->First();
      break;
    case VK_END:
      ktxPreview->Last();
      break;
    case VK_UP:
      ktxPreview->MouseWheelScroll(100, false, false);
      break;
    case VK_DOWN:
      ktxPreview->MouseWheelScroll(-100, false, false);
      break;
    case VK_LEFT:
      ktxPreview->MouseWheelScroll(100, true, false);
      break;
    case VK_RIGHT:
      ktxPreview->MouseWheelScroll(-100, true, false);
      break;
    default:
      break;
  }
}

void TPreview_fm::FormMouseWheel(TObject*, TShiftState, Integer wheelDelta, TPoint, bool&) {
  ktxPreview->MouseWheelScroll(wheelDelta, false, false);
}

// The preview shows the first pages while the rest are prepared and takes
// input meanwhile: Esc then ends the run as well as the window, and the
// commands that would print the pages or change the template under the run
// wait for its end, as the preview control's own commands do.
void TPreview_fm::aEscExecute(TObject*) {
  ktxPreview->Cancel();
  SetModalResult(mrCancel);
}

void TPreview_fm::aPrnExecute(TObject*) {
  if (ktxPreview->Running())
    return;
  TktxReport* report = QZDm->ktxReport;
  if (report->PreviewPages())
    report->PreviewPages()->ShownPageIndex = ktxPreview->PageNo();
  TryFinally([&] { report->Print(); }, [&] { ktxPreview->Unlock(); });
}

void TPreview_fm::aZoomDefaultExecute(TObject*) {
  ktxPreview->SetZoom(1.0);
}

void TPreview_fm::aZoomPageWidthExecute(TObject*) {
  ktxPreview->SetZoomMode(zmPageWidth);
}

void TPreview_fm::aZoomPageWholeExecute(TObject*) {
  ktxPreview->SetZoomMode(zmWholePage);
}

void TPreview_fm::aZoomPlusExecute(TObject*) {
  ktxPreview->SetZoom(ktxPreview->Zoom() + 0.2);
}

void TPreview_fm::aZoomMinusExecute(TObject*) {
  ktxPreview->SetZoom(ktxPreview->Zoom() - 0.2);
}

void TPreview_fm::ExportTo(TktxCustomExportFilter* filter, bool& openAfterExport) {
  filter->DefaultPath = QZDm->ProgramPath("\\temp");
  // The preview opens the file itself, so that it can tell the user where
  // the file is when no program of the desktop opens it.
  const bool open = openAfterExport;
  openAfterExport = false;
  bool exported = false;
  TryFinally([&] { exported = ktxPreview->Export(filter); }, [&] { openAfterExport = open; });
  // A failed or cancelled export has said so already, and a file left from
  // an earlier one is not this one.
  if (open && exported)
    OpenExportedFile(filter->FileName);
}

void TPreview_fm::OpenExportedFile(const AnsiString& fileName) {
  if (!FileExists(fileName))
    return;
  if (ShellExecute(nullptr, "open", fileName, "", "", SW_SHOWNORMAL) <= 32)
    ShowInfoDialog("Отчет сохранен в файл"_a, fileName,
                   "Программа, которая открывает такие файлы, не найдена"_a, ktxPreview);
}

void TPreview_fm::aWordExecute(TObject*) {
  ExportTo(QZDm->ktxRTF, QZDm->ktxRTF->OpenAfterExport);
}

void TPreview_fm::aExcelExecute(TObject*) {
  ExportTo(QZDm->ktxXLS, QZDm->ktxXLS->OpenExcelAfterExport);
}

void TPreview_fm::aODTExecute(TObject*) {
  ExportTo(QZDm->ktxODT, QZDm->ktxODT->OpenAfterExport);
}

void TPreview_fm::aODSExecute(TObject*) {
  ExportTo(QZDm->ktxODS, QZDm->ktxODS->OpenAfterExport);
}

void TPreview_fm::aPDFExecute(TObject*) {
  ExportTo(QZDm->ktxPDF, QZDm->ktxPDF->OpenAfterExport);
}

void TPreview_fm::aHTMLExecute(TObject*) {
  ExportTo(QZDm->ktxHTML, QZDm->ktxHTML->OpenAfterExport);
}

void TPreview_fm::aDesignExecute(TObject*) {
  if (ktxPreview->Running())
    return;
  QZDm->ktxReport->DesignReport(true, false);
  ShowAndPrepare();
}

namespace {

Integer ShowPreviewForm(const AnsiString& name, Integer tag) {
  Application->CreateForm(Preview_fm);
  TPreview_fm* form = Preview_fm;
  Integer result = mrNone;
  TryFinally(
      [&] {
        form->ReportName = name;
        form->ReportTag = tag;
        result = form->ShowModal();
      },
      [&] { form->Release(); });
  return result;
}

// The engine's own preview window, for a report run without a preview
// control (the designer's preview of a report outside this form).
TForm* MakeEnginePreviewWindow(TktxReport* report, TktxCustomPreview*& preview) {
  auto* form = new TktxPreviewForm(Application);
  report->SetPreview(form->Preview());
  form->ApplyPreviewOptions();
  preview = form->Preview();
  return form;
}

}  // namespace

void RegisterReportPreview() {
  ReportPreview = ShowPreviewForm;
  ktxPreviewFormClass() = MakeEnginePreviewWindow;
  ktxRegisterDesigner();
}

// The printer layer and the report password prompt install themselves when
// their units are linked in; this reference links them.
extern const void* const ReportSelfRegisteringUnits[];
const void* const ReportSelfRegisteringUnits[] = {
    reinterpret_cast<const void*>(&ktxGetPrinters),
    reinterpret_cast<const void*>(&AskReportPassword)};
