/*
 * Checks that report objects survive being turned into template text and back. Two tests build a
 * report in memory, save it through a string stream and load that text into a second report, then
 * compare the saved text and the restored properties and links. Another passes one object of each
 * listed class through the serializer alone, with defaults written out, and one asks a memo
 * directly whether its highlight would be stored. Tests that create objects from class names
 * register the container classes first.
 */
#include <gtest/gtest.h>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxView.h"
#include "report/engine/ktxXMLSerializer.h"

namespace {

// The static's initializer runs on the first call and later calls do nothing, so every test can
// call this itself and none depends on another having run before it.
void RegisterContainers() {
  static const bool registered = [] {
    RegisterClasses<TktxReport, TktxReportPage>();
    return true;
  }();
  (void)registered;
}

std::string SaveObject(TktxComponent* c) {
  TStringStream stream;
  c->SaveToStream(&stream);
  return stream.DataString();
}

void LoadObject(TktxComponent* c, const std::string& text) {
  TStringStream stream(text);
  c->LoadFromStream(&stream);
}

// A report with a page of bands, shapes and a dataset, as a bookkeeper's
// income book would have them.
void BuildIncomeBook(TktxReport* report) {
  auto* page = new TktxReportPage(report);
  page->SetName("Page1");
  auto* data = new TktxUserDataSet(page);
  data->SetName("UserData1");
  data->SetUserName("Доходы"_a);
  data->RangeEnd = reCount;
  data->RangeEndCount = 12;
  auto* title = new TktxReportTitle(page);
  title->SetName("ReportTitle1");
  title->SetBounds(0, 20, 718, 40.5);
  title->Stretched = true;
  auto* child = new TktxChild(page);
  child->SetName("Child1");
  // Links such as this one, the band's dataset and the subreport's page have to be found again
  // among the loaded objects, so each target needs a name.
  title->SetChild(child);
  auto* band = new TktxMasterData(page);
  band->SetName("MasterData1");
  band->SetBounds(0, 100, 718, 18.9);
  band->SetDataSet(data);
  band->Columns = 2;
  band->ColumnWidth = 350.5;
  auto* group = new TktxGroupHeader(page);
  group->SetName("GroupHeader1");
  // The quotes here, and the < in the memo's highlight condition, have to be escaped in the XML; a
  // bare quote would end the attribute early.
  group->Condition = "[Доходы.\"Месяц\"]"_a;
  group->DrillDown = true;
  auto* shape = new TktxShapeView(band);
  shape->SetName("Shape1");
  shape->SetBounds(10, 2, 100, 15);
  shape->Shape = skRoundRectangle;
  shape->Color = clYellow;
  shape->BrushStyle = bsFDiagonal;
  shape->TagStr = "Сумма [Итого]"_a;
  shape->Frame()->Typ = TktxFrameTypes{ftLeft, ftBottom};
  shape->Frame()->SetWidth(2);
  shape->Frame()->SetStyle(fsDouble);
  // Only the left line departs from the frame's width of 2, so the copy must show 3 on the left
  // and still 2 on top.
  shape->Frame()->LeftLine()->Width = 3;
  shape->Frame()->BottomLine()->Color = clRed;
  shape->Frame()->DropShadow = true;
  shape->Frame()->ShadowWidth = 6;
  shape->Align = baWidth;
  shape->OnBeforePrint = "Shape1OnBeforePrint";
  auto* memo = new TktxMemoView(band);
  memo->SetName("Memo1");
  memo->SetBounds(120, 0, 200, 18.9);
  memo->SetText(u"Книга учёта доходов и расходов\r\nза [Год] год");
  memo->HAlign = haBlock;
  // More than a full turn on purpose: 450 - 360 = 90, the angle expected from the copy.
  memo->SetRotation(450);
  memo->GapX = 4;
  memo->Highlight()->Condition = "Сумма < 0"_a;
  memo->Highlight()->Font()->SetStyle(TFontStyles{fsBold});
  memo->DisplayFormat()->Kind = fkNumeric;
  memo->DisplayFormat()->FormatStr = "%2.2n";
  memo->DisplayFormat()->DecimalSeparator = ",";
  memo->Font()->SetName("Times New Roman");
  // The memo flows to itself, so the link names an object that is itself still being read when the
  // template loads.
  memo->SetFlowTo(memo);
  auto* inner = new TktxReportPage(report);
  inner->SetName("Page2");
  auto* sub = new TktxSubreport(band);
  sub->SetName("Subreport1");
  sub->SetPage(inner);
  sub->PrintOnParent = true;
}

}  // namespace

TEST(ReportObjects, TemplateRoundTripKeepsTheObjectTree) {
  RegisterContainers();
  TktxReport report(nullptr);
  report.EngineOptions()->UseProcessDataSetList = false;
  BuildIncomeBook(&report);
  report.EnsureDataPage();  // as every loaded template has
  const std::string text = SaveObject(&report);
  // The set of sides is written as a bit mask: left and bottom take the bits 1 and 8, which gives
  // 9.
  EXPECT_NE(std::string::npos, text.find("Frame.Typ=\"9\"")) << text;
  EXPECT_NE(std::string::npos, text.find("Frame.LeftLine.Width=\"3\"")) << text;
  EXPECT_EQ(std::string::npos, text.find("Frame.TopLine.Width")) << text;  // as the frame's
  // Colours are written as decimal numbers with red in the low byte, so clRed is 255.
  EXPECT_NE(std::string::npos, text.find("Frame.BottomLine.Color=\"255\"")) << text;
  EXPECT_NE(std::string::npos, text.find("Shape=\"skRoundRectangle\"")) << text;
  EXPECT_EQ(std::string::npos, text.find("Printable=")) << text;  // at its default
  EXPECT_EQ(std::string::npos, text.find("GapY=")) << text;
  EXPECT_EQ(std::string::npos, text.find("ExpressionDelimiters=")) << text;

  TktxReport copy(nullptr);
  LoadObject(&copy, text);
  // Comparing the whole text also covers properties not checked one by one below. It needs the
  // data page added before the first save; otherwise the copy would write a page that the original
  // text lacks.
  EXPECT_EQ(text, SaveObject(&copy));
  auto* band = dynamic_cast<TktxMasterData*>(copy.FindObject("MasterData1"));
  auto* data = dynamic_cast<TktxUserDataSet*>(copy.FindObject("UserData1"));
  auto* title = dynamic_cast<TktxReportTitle*>(copy.FindObject("ReportTitle1"));
  auto* shape = dynamic_cast<TktxShapeView*>(copy.FindObject("Shape1"));
  auto* sub = dynamic_cast<TktxSubreport*>(copy.FindObject("Subreport1"));
  auto* group = dynamic_cast<TktxGroupHeader*>(copy.FindObject("GroupHeader1"));
  // A cast gives null both for a missing name and for an object of the wrong class, so this stops
  // the test before the pointers are used.
  ASSERT_TRUE(band && data && title && shape && sub && group);
  EXPECT_EQ("Доходы"_a, data->UserName());
  EXPECT_EQ(12, data->RangeEndCount);
  // Compared with the copy's own dataset, so a link to nothing or to another object fails.
  EXPECT_EQ(data, band->DataSet());
  EXPECT_EQ(2, band->Columns);
  // 350.5 is exact in binary, as is the title's 40.5, so plain equality works; the 18.9 heights
  // are compared only through the text.
  EXPECT_EQ(350.5L, band->ColumnWidth);
  EXPECT_EQ(copy.FindObject("Child1"), title->Child());
  EXPECT_TRUE(title->Stretched);
  EXPECT_EQ(40.5L, title->Height());
  EXPECT_EQ("[Доходы.\"Месяц\"]"_a, group->Condition);
  EXPECT_EQ(skRoundRectangle, shape->Shape);
  EXPECT_EQ(TColor(clYellow), shape->Color);
  EXPECT_EQ(bsFDiagonal, shape->BrushStyle);
  EXPECT_EQ("Сумма [Итого]"_a, shape->TagStr);
  EXPECT_EQ(baWidth, shape->Align);
  EXPECT_EQ("Shape1OnBeforePrint", shape->OnBeforePrint);
  EXPECT_EQ(fsDouble, shape->Frame()->Style());
  EXPECT_EQ(3.0L, shape->Frame()->LeftLine()->Width);
  // This width is absent from the text, so the copy has to take it from the frame's width of 2.
  EXPECT_EQ(2.0L, shape->Frame()->TopLine()->Width);
  EXPECT_EQ(TColor(clRed), shape->Frame()->BottomLine()->Color);
  EXPECT_EQ(TColor(clBlack), shape->Frame()->LeftLine()->Color);
  EXPECT_TRUE(shape->Frame()->DropShadow);
  EXPECT_EQ(6.0L, shape->Frame()->ShadowWidth);
  auto* memo = dynamic_cast<TktxMemoView*>(copy.FindObject("Memo1"));
  ASSERT_NE(nullptr, memo);
  // The text was set without a final line break; reading it as lines joined again adds one after
  // the last line.
  EXPECT_EQ(u"Книга учёта доходов и расходов\r\nза [Год] год\r\n", memo->Text());
  EXPECT_EQ(haBlock, memo->HAlign);
  EXPECT_EQ(90, memo->Rotation());
  EXPECT_EQ(4.0L, memo->GapX);
  EXPECT_EQ("Сумма < 0"_a, memo->Highlight()->Condition);
  EXPECT_TRUE(memo->Highlight()->Font()->Style().Contains(fsBold));
  EXPECT_EQ(fkNumeric, memo->DisplayFormat()->Kind);
  EXPECT_EQ(",", memo->DisplayFormat()->DecimalSeparator);
  EXPECT_EQ("Times New Roman", memo->Font()->Name());
  EXPECT_FALSE(memo->ParentFont());
  EXPECT_EQ(memo, memo->FlowTo());
  EXPECT_EQ(copy.FindObject("Page2"), sub->Page());
  // The builder sets only the subreport's page; the page's link back has to follow from that, in
  // the loaded report too.
  EXPECT_EQ(sub, static_cast<TktxReportPage*>(copy.FindObject("Page2"))->Subreport);
  EXPECT_TRUE(sub->PrintOnParent);
}

TEST(ReportObjects, AHighlightWithABlankConditionIsNotStored) {
  TktxMemoView memo(nullptr);
  memo.Highlight()->Condition = "   ";
  // The colour is changed so that the blank condition alone can be what keeps the highlight from
  // being stored; the same colour is stored once a condition is given.
  memo.Highlight()->Color = clRed;
  EXPECT_FALSE(memo.IsHighlightStored());
  memo.Highlight()->Condition = "Итого > 0"_a;
  EXPECT_TRUE(memo.IsHighlightStored());
}

// Every stored property of the report's own classes, written with its value
// even at its default, reads back: the object read writes the same text and
// no attribute is refused.
TEST(ReportObjects, EveryStoredPropertyOfEachClassReadsBack) {
  RegisterContainers();
  for (const char* name :
       {"TktxMemoView",    "TktxSysMemoView",  "TktxLineView",    "TktxShapeView",
        "TktxPictureView", "TktxCheckBoxView", "TktxSubreport",   "TktxReportTitle",
        "TktxMasterData",  "TktxGroupHeader",  "TktxGroupFooter", "TktxHeader",
        "TktxPageFooter",  "TktxChild",        "TktxOverlay",     "TktxUserDataSet",
        "TktxDBDataset",   "TktxReportPage",   "TktxDMPMemoView", "TktxDMPPage"}) {
    SCOPED_TRACE(name);
    TktxReport report(nullptr);
    auto* page = new TktxReportPage(&report);
    page->SetName("Page1");
    auto* written = static_cast<TktxComponent*>(CreateObject(name, &report));
    written->SetName("Written");
    TktxXMLSerializer writer(nullptr);
    writer.Owner = &report;
    writer.WriteDefaults = true;
    const AnsiString text = writer.PropertiesToText(written, "");
    auto* read = static_cast<TktxComponent*>(CreateObject(name, &report));
    read->SetName("Read");
    TktxXMLSerializer reader(nullptr);
    reader.Owner = &report;
    {
      // The inner block limits the loading flag to the read itself, so the object is written again
      // below in its normal state.
      TFlagSetter loading(read->IsLoading);  // as a template read sets it
      reader.PropertiesFromText(text, read);
    }
    // Refused attributes are collected in the reader's errors, so they have to be checked here.
    EXPECT_EQ("", AnsiToUtf8(reader.Errors.Text()));
    // The two objects have different names, so the texts can match only while PropertiesToText
    // leaves the name out.
    EXPECT_EQ(AnsiToUtf8(text), AnsiToUtf8(writer.PropertiesToText(read, "")));
  }
}

// A dialog page inserted and saved at its first size keeps that size when
// read back: its Width and Height are the window's, not 0.
TEST(ReportObjects, ADialogPageKeepsItsFirstSizeThroughATemplate) {
  RegisterContainers();
  TktxReport report(nullptr);
  auto* dialog = new TktxDialogPage(&report);
  // The size is deliberately left unset, so the 115 by 59 expected below is the dialog's initial
  // client size.
  dialog->SetName("Dialog1");
  const std::string saved = SaveObject(&report);
  TktxReport read(nullptr);
  LoadObject(&read, saved);
  auto* page = static_cast<TktxDialogPage*>(read.FindObject("Dialog1"));
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(115, page->ClientWidth());
  EXPECT_EQ(59, page->ClientHeight());
  // A loaded report gains its data page; the dialog page is written as before.
  const auto dialogElement = [](const std::string& text) {
    // Cuts from the opening tag to the first "/>", which covers the whole element as long as it
    // has no children. If the element is missing, substr throws and the test fails.
    const size_t start = text.find("<TktxDialogPage");
    return text.substr(start, text.find("/>", start) - start);
  };
  EXPECT_EQ(dialogElement(saved), dialogElement(SaveObject(&read)));
}
