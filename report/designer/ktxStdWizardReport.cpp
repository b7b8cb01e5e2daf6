// The standard wizard's Finish: the report built on "Page1" from the
// chosen dataset, fields, groups, layout and style.
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"
#include "platform/ui/ComboBoxes.h"
#include "report/designer/ktxStdWizard.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"

namespace {

// Lengths are in report units, 96 to the inch: 5 mm is 5 / 25.4 * 96 = 18.898.
constexpr Extended k5mm = 18.89765;
constexpr Extended k6mm = 22.67718;
constexpr Extended k7mm = 26.45671;
constexpr Extended k2cm = 75.5906;
// The distance between band tops. It exceeds the 7 mm band height, so 7 mm bands placed one step
// apart do not overlap.
constexpr Extended kBandStep = 30;

// The column widths of the fields, in report units.
struct TColumnWidths {
  // The three lists run parallel to the field list: entry i holds the width of the caption, the
  // width of the data and the width the column finally gets.
  std::vector<Extended> Header, Data, Column;
  Extended MaxHeader = 0;
};

// Gives a text object the look of a style item (a missing item changes
// nothing).
void ApplyStyleItem(TktxCustomMemoView* memo, TktxStyles* styles, const AnsiString& name) {
  // Covers both a null style set and a name that the set does not hold.
  TktxStyleItem* item = styles ? styles->Find(name) : nullptr;
  if (!item)
    return;
  memo->Color = item->Color;
  memo->Font()->Assign(item->Font());
  memo->Frame()->Assign(item->Frame());
}

// The widths that captions and data need, squeezed to the page width when
// asked.
TColumnWidths CalcColumnWidths(const std::vector<AnsiString>& fields, TktxDataSet* dataSet,
                               TktxStyles* styles, bool dotMatrix, bool fitWidth,
                               Extended pageWidth) {
  // The two objects have no owner and serve only for measuring; they are freed on return. Styles
  // are applied before measuring, since the font decides the text width.
  std::unique_ptr<TktxCustomMemoView> header, data;
  if (dotMatrix) {
    header = std::make_unique<TktxDMPMemoView>(nullptr);
    data = std::make_unique<TktxDMPMemoView>(nullptr);
  } else {
    header = std::make_unique<TktxMemoView>(nullptr);
    data = std::make_unique<TktxMemoView>(nullptr);
    ApplyStyleItem(header.get(), styles, "Header");
    ApplyStyleItem(data.get(), styles, "Data");
  }
  TColumnWidths w;
  Extended total = 0, totalHeader = 0, excess = 0;
  for (const AnsiString& field : fields) {
    header->SetText(AnsiToWide(field));
    const Extended hw = header->CalcWidth();
    // Data is measured as a row of zeros as long as the field's display width, so 10 gives ten
    // zeros. Without a dataset, or with a negative width, the text is empty.
    const Integer digits = dataSet ? dataSet->GetDisplayWidth(field) : 0;
    data->SetText(AnsiToWide(AnsiString(size_t(std::max(digits, 0)), '0')));
    const Extended dw = data->CalcWidth();
    Extended cw = hw;
    if (dw >= hw) {
      cw = dw;
      excess += dw - hw;
    }
    w.Header.push_back(hw);
    w.Data.push_back(dw);
    w.Column.push_back(cw);
    total += cw;
    totalHeader += hw;
    w.MaxHeader = std::max(w.MaxHeader, hw);
  }
  // Captions that overflow the page by themselves shrink all columns in proportion: captions of
  // 400 and 200 on a page of 300 become 200 and 100. Otherwise only columns with data wider than
  // the caption give way, each by its share of the excess: captions 100 and 100 with data 300 and
  // 100 on that page leave 200 and 100. In this second case no column gets narrower than its
  // caption.
  if (fitWidth && total > pageWidth) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (totalHeader > pageWidth)
        w.Column[i] = w.Header[i] / (totalHeader / pageWidth);
      else if (w.Data[i] > w.Header[i])
        w.Column[i] -= (w.Data[i] - w.Header[i]) / excess * (total - pageWidth);
    }
  }
  return w;
}

// Builds the bands and objects on one page.
class TWizardReportBuilder {
 public:
  TWizardReportBuilder(TktxReport* report, TktxReportPage* page, bool dotMatrix)
      : FReport(report), FPage(page), FDotMatrix(dotMatrix) {}

  template <class B>
  B* AddBand(Extended top, Extended height) {
    // The height passed in may be provisional: the page header and master data bands get theirs
    // once their rows are laid out.
    auto* band = new B(FReport);
    band->SetParent(FPage);
    band->CreateUniqueName();
    band->SetBounds(0, top, 0, height);
    return band;
  }

  TktxCustomMemoView* AddMemo(TktxBand* band) {
    // Both kinds are handled through their common base, so the layout code is the same for
    // ordinary and dot-matrix pages.
    TktxCustomMemoView* memo = FDotMatrix
                                   ? static_cast<TktxCustomMemoView*>(new TktxDMPMemoView(FReport))
                                   : new TktxMemoView(FReport);
    memo->SetParent(band);
    memo->CreateUniqueName();
    return memo;
  }

  TktxCustomMemoView* AddMemo(TktxBand* band, Extended left, Extended top, Extended width,
                              Extended height, const AnsiString& style) {
    TktxCustomMemoView* memo = AddMemo(band);
    memo->SetBounds(left, top, width, height);
    memo->SetStyle(style);
    return memo;
  }

  TktxCustomMemoView* AddField(TktxBand* band, Extended left, Extended top, Extended width,
                               Extended height, TktxDataSet* dataSet, const AnsiString& field,
                               const AnsiString& style) {
    TktxCustomMemoView* memo = AddMemo(band, left, top, width, height, style);
    memo->SetDataSet(dataSet);
    memo->DataField = field;
    return memo;
  }

 private:
  TktxReport* FReport;
  TktxReportPage* FPage;
  bool FDotMatrix;
};

std::vector<AnsiString> ListItems(TStrings* items) {
  std::vector<AnsiString> result;
  for (Integer i = 0; i < items->Count(); ++i)
    result.push_back(items->Strings(i));
  return result;
}

}  // namespace

void TktxStdWizardForm::BuildReport() {
  // Stays null when nothing is chosen in the list; the report is then built with an empty dataset
  // list.
  TktxDataSet* dataSet = nullptr;
  if (const Integer i = DatasetsCB->ItemIndex(); i >= 0 && i < DatasetsCB->Items()->Count())
    dataSet = static_cast<TktxDataSet*>(DatasetsCB->Items()->Objects(i));
  // The columns come from AvailableFieldsLB and the groups from GroupsLB. A field that stands only
  // in GroupsLB gets a group header but no column.
  const std::vector<AnsiString> fields = ListItems(AvailableFieldsLB->Items());
  const std::vector<AnsiString> groups = ListItems(GroupsLB->Items());
  const bool columnar = ColumnarRB->Checked();
  TktxStyles* styles = nullptr;
  if (!FDotMatrix && StyleLB->ItemIndex() >= 0)
    styles = FStyleSheet->Find(StyleLB->Items()->Strings(StyleLB->ItemIndex()));

  FDesigner->Lock();
  // The reload stands in the finally part, so it also runs after an exception and after the early
  // return for a missing page.
  TryFinally(
      [&] {
        FReport->FileName.clear();
        FReport->DotMatrixReport = FDotMatrix;
        FReport->DataSets->Clear();
        if (dataSet)
          FReport->DataSets->Add(dataSet);

        auto* page = dynamic_cast<TktxReportPage*>(FReport->Pages(1));
        if (!page)
          return;
        page->SetOrientation(PortraitRB->Checked() ? poPortrait : poLandscape);
        // Turns the printable width from millimetres into report units: 210 mm paper with two 10
        // mm margins gives 190 * 96 / 25.4 = 718.1. It is read after the orientation is set, so
        // that a paper width changed by that counts.
        const Extended pageWidth =
            (page->PaperWidth - page->LeftMargin - page->RightMargin) * 96 / 25.4;
        const TColumnWidths w =
            CalcColumnWidths(fields, dataSet, styles, FDotMatrix, FitWidthCB->Checked(), pageWidth);
        TWizardReportBuilder b(FReport, page, FDotMatrix);

        // Report title.
        auto* title = b.AddBand<TktxReportTitle>(0, k7mm);
        Extended y = kBandStep;
        TktxCustomMemoView* titleText = b.AddMemo(title, 0, 0, 0, k6mm, "Title");
        titleText->Align = baWidth;
        titleText->HAlign = haCenter;
        titleText->VAlign = vaCenter;
        titleText->SetText(u"Report");

        // Column captions.
        if (!columnar) {
          auto* header = b.AddBand<TktxPageHeader>(y, k7mm);
          // Spans the whole header, so its height can be set only after the captions are laid out
          // in rows. Dot-matrix pages do not keep it.
          TktxCustomMemoView* line = b.AddMemo(header, 0, 0, pageWidth, 0, "Header line");
          Extended x = 0, row = 0;
          for (size_t i = 0; i < fields.size(); ++i) {
            // The tolerance of 1 keeps rounding in squeezed widths from wrapping the last column.
            // Three columns of 300 on a page of 718 put the third on a second row. Master data
            // uses the same widths and the same test, so its fields wrap as their captions do.
            if (x + w.Column[i] > pageWidth + 1) {
              x = 0;
              row += k6mm;
            }
            b.AddMemo(header, x, row, w.Column[i], k6mm, "Header")->SetText(AnsiToWide(fields[i]));
            x += w.Column[i];
          }
          header->SetHeight(row + k6mm);
          line->SetHeight(header->Height());
          if (FDotMatrix)
            delete line;
          y += header->Height();
        }

        // Group headers, the outermost first.
        for (const AnsiString& field : groups) {
          auto* group = b.AddBand<TktxGroupHeader>(y, k7mm);
          // Dataset Orders and field City give the condition Orders."City".
          group->Condition = (dataSet ? dataSet->UserName() : AnsiString()) + ".\"" + field + "\"";
          y += kBandStep;
          TktxCustomMemoView* text =
              b.AddField(group, 0, 0, 0, k6mm, dataSet, field, "Group header");
          text->Align = baWidth;
          text->VAlign = vaCenter;
        }

        // Master data.
        auto* master = b.AddBand<TktxMasterData>(y, 0);
        master->SetDataSet(dataSet);
        y += kBandStep;
        Extended x = 0, row = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
          if (columnar) {
            b.AddMemo(master, 0, row, w.MaxHeader, k5mm, "Header")->SetText(AnsiToWide(fields[i]));
            b.AddField(master, w.MaxHeader + k5mm, row, w.Data[i], k5mm, dataSet, fields[i],
                       "Data");
            row += k5mm;
          } else {
            if (x + w.Column[i] > pageWidth + 1) {
              x = 0;
              row += k5mm;
            }
            b.AddField(master, x, row, w.Column[i], k5mm, dataSet, fields[i], "Data");
            x += w.Column[i];
          }
        }
        // In tabular layout, row is the top of the last row, so this adds that row's height. In
        // columnar layout, row is already past the last field, so one blank row is left to
        // separate the records.
        master->SetHeight(row + k5mm);

        // Group footers, created from the bottom up.
        y = 1000;
        for (size_t i = 0; i < groups.size(); ++i) {
          b.AddBand<TktxGroupFooter>(y, 0);
          y -= kBandStep;
        }

        // Page footer: a rule, the date and time, the page number.
        auto* footer = b.AddBand<TktxPageFooter>(1000, k7mm);
        TktxCustomMemoView* rule = b.AddMemo(footer);
        rule->Align = baWidth;
        rule->Frame()->Typ = TktxFrameTypes{ftTop};
        rule->Frame()->SetWidth(2);
        TktxCustomMemoView* date = b.AddMemo(footer, 0, 1, 0, k6mm, "");
        date->SetAutoWidth(true);
        date->SetText(u"[Date] [Time]");
        TktxCustomMemoView* pageNo = b.AddMemo(footer, 100, 1, k2cm, k6mm, "");
        pageNo->Align = baRight;
        pageNo->HAlign = haRight;
        pageNo->SetText(u"Page [Page#]");

        // The objects already carry their style names; the style set is handed over last, when all
        // of them exist. It is null if no style was chosen.
        if (!FDotMatrix)
          FReport->SetStyles(styles);
      },
      [&] { FDesigner->ReloadReport(); });
}
