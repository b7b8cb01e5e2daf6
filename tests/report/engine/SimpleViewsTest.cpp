/*
 * Checks how line, check box and picture views take their data, draw themselves and survive saving
 * in a template. Drawing tests put a view on a small white bitmap and probe single pixels or count
 * a colour in a rectangle, so the coordinates in the checks follow from the bounds set on the
 * view. Picture tests build their input in memory as encoded red rectangles, whole, cut short or
 * with a length prefix, and hand it over as a stream, a file or a blob field. The last test saves
 * a report, loads it into a second one and compares both the saved texts and the single
 * properties.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxChBox.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxPNG.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxReport.h"

namespace {

// A 160 by 120 canvas for one drawing. Tests take a new sheet when marks of an earlier drawing
// would disturb the probes.
class TWhiteSheet {
 public:
  TWhiteSheet() : Bitmap(160, 120) {
    // The fill gives each pixel a known colour, so a pixel that is not white afterwards was
    // painted by a view.
    Bitmap.Canvas()->Brush()->SetColor(clWhite);
    Bitmap.Canvas()->FillRect(TRect{0, 0, 160, 120});
  }
  void Draw(TktxView* view, const char* name) {
    // Scale 1 and offset 0 make the view's bounds equal to bitmap pixels: a line with its left at
    // 20 is probed at x 20.
    view->Draw(Bitmap.Canvas(), 1, 1, 0, 0);
    AnsiString path = ORVEK_BINARY_DIR;
    path.append("/report-view-").append(name).append(".bmp");
    // The drawing is also kept as a file in the build folder for looking at. Drawings under the
    // same name replace each other, so of the check box cases only the last one remains.
    TFileStream file(path, fmCreate);
    Bitmap.SaveToStream(&file);
  }
  TColor At(Integer x, Integer y) { return Bitmap.Canvas()->Pixels(x, y); }
  // Right and bottom are excluded: TRect{38, 38, 43, 43} covers 5 by 5, that is 25 pixels.
  Integer CountIn(const TRect& r, TColor color) {
    Integer n = 0;
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Left; x < r.Right; ++x)
        n += At(x, y) == color;
    return n;
  }
  TBitmap Bitmap;
};

// A red picture of width by height in the given encoding.
std::string PictureBytes(const char* kind, Integer width = 20, Integer height = 10) {
  TBitmap bitmap(width, height);
  bitmap.Canvas()->Brush()->SetColor(clRed);
  bitmap.Canvas()->FillRect(TRect{0, 0, width, height});
  TStringStream out;
  if (std::string(kind) == "bmp") {
    bitmap.SaveToStream(&out);
  } else if (std::string(kind) == "png") {
    TPNGObject png;
    png.Assign(&bitmap);
    png.SaveToStream(&out);
  } else {
    // Any kind other than "bmp" and "png" ends up here, so a mistyped kind yields JPEG bytes and
    // no error.
    TJPEGImage jpeg;
    jpeg.Assign(&bitmap);
    jpeg.SaveToStream(&out);
  }
  return out.DataString();
}

// Puts eight bytes before the data: four fixed ones, then the length with its lowest byte first,
// so 300 becomes 2C 01 00 00. The length is a separate argument so that a test can state one that
// does not match the data.
std::string LengthPrefixed(const std::string& data, Cardinal length) {
  std::string prefix = {1, 0, 0, 1};
  for (Integer i = 0; i < 4; ++i)
    prefix += char((length >> (8 * i)) & 0xFF);
  return prefix + data;
}

// A dataset of one blob field holding the given bytes.
class TBlobDataSet : public TktxUserDataSet {
  RUNTIME_CLASS(TBlobDataSet, TktxUserDataSet)
 public:
  using TktxUserDataSet::TktxUserDataSet;
  // Set this before the view's GetData, which asks for the bytes through AssignBlobTo.
  std::string Blob;
  // The field name is ignored here and below, so any DataField set on a view leads to the same
  // bytes.
  bool IsBlobField(const AnsiString&) override { return true; }
  void AssignBlobTo(const AnsiString&, TObject* target) override {
    // The cast is not checked at run time: the target has to be a TStream.
    static_cast<TStream*>(target)->WriteBuffer(Blob.data(), Integer(Blob.size()));
  }
};

}  // namespace

TEST(LineViews, AnAxisParallelLineTakesTheLongerSide) {
  TktxLineView line(nullptr);
  line.SetBounds(20, 10, 100, 100);  // equal sizes: vertical
  line.Frame()->SetWidth(1);
  TWhiteSheet sheet;
  sheet.Draw(&line, "line-vertical");
  // Drawing itself changes the object: the width drops from 100 to 0 and the line becomes the left
  // side of the frame.
  EXPECT_EQ(0.0L, line.Width());
  EXPECT_TRUE(line.Frame()->Typ.Contains(ftLeft));
  EXPECT_EQ(TColor(clBlack), sheet.At(20, 60));
  // The bounds are set anew because the first drawing changed them. Now 100 across beats 30 down,
  // so the line is horizontal at y 10. The first line ran down at x 20, so black at x 70 can come
  // only from this drawing.
  line.SetBounds(20, 10, 100, 30);
  line.Draw(sheet.Bitmap.Canvas(), 1, 1, 0, 0);
  EXPECT_EQ(0.0L, line.Height());
  EXPECT_EQ(TColor(clBlack), sheet.At(70, 10));
}

TEST(LineViews, ArrowHeadsSitAtTheEnds) {
  TktxLineView line(nullptr);
  line.SetBounds(10, 60, 120, 0);
  line.ArrowEnd = true;
  line.ArrowSolid = true;
  TWhiteSheet sheet;
  sheet.Draw(&line, "line-arrow");
  // A solid head 20 long and 10 wide ends at x 130.
  EXPECT_EQ(TColor(clBlack), sheet.At(120, 57));
  // The line ends at 10 + 120 = 130 and the head starts 20 before that, at x 110. At x 100 there
  // is only the thin line at y 60, which leaves y 57 white.
  EXPECT_EQ(TColor(clWhite), sheet.At(100, 57));
  EXPECT_EQ(TColor(clWhite), sheet.At(20, 57));  // no head at the start

  // Ends less than 9 pixels apart across: a head as on a vertical line.
  TktxLineView steep(nullptr);
  // The line runs from (50, 10) to (58, 110), only 8 across. The head's base lies at 110 - 20 =
  // 90, and the probes at x 54 and 62 are 4 to either side of the tip's x 58, within the half
  // width of 5.
  steep.SetBounds(50, 10, 8, 100);
  steep.Diagonal = true;
  steep.ArrowEnd = true;
  steep.ArrowSolid = true;
  TWhiteSheet other;
  other.Draw(&steep, "line-steep-arrow");
  EXPECT_EQ(TColor(clBlack), other.At(54, 91));  // the base is horizontal at y 90
  EXPECT_EQ(TColor(clBlack), other.At(62, 91));
}

TEST(LineViews, DesignerFlagsChooseDiagonalAndArrows) {
  // Flags is a number of a choice and not a set of bits: 3 gives a diagonal with an arrow at the
  // start, not the sum of 1 and 2, which would have it at the end.
  const struct {
    Integer Flags;
    bool Diagonal, Start, End;
  } cases[] = {{0, false, false, false},
               {1, true, false, false},
               {2, true, false, true},
               {3, true, true, false},
               {4, true, true, true}};
  for (const auto& c : cases) {
    // Created without an owner, so the test has to free the line itself.
    std::unique_ptr<TktxCustomLineView> line(
        TktxCustomLineView::CreateForDesigner(nullptr, c.Flags));
    EXPECT_EQ(c.Diagonal, line->Diagonal) << c.Flags;
    EXPECT_EQ(c.Start, line->ArrowStart) << c.Flags;
    EXPECT_EQ(c.End, line->ArrowEnd) << c.Flags;
  }
}

TEST(CheckBoxViews, CheckedFollowsTheFieldOrTheExpression) {
  TktxReport report(nullptr);
  auto* data = new TktxUserDataSet(&report);
  data->SetUserName("Книга"_a);
  Variant field = Null();
  // The handler refers to the local variable, so a new value in field is what the next GetData
  // reads.
  data->OnGetValue = [&](const AnsiString&, Variant& value) { value = field; };
  auto* box = new TktxCheckBoxView(&report);
  box->SetDataSet(data);
  box->DataField = "Оплачено"_a;
  box->GetData();
  EXPECT_FALSE(box->Checked);  // Null counts as unchecked
  field = Variant(true);
  box->GetData();
  EXPECT_TRUE(box->Checked);
  // The test sets no bounds, so this is the size the box has by itself.
  EXPECT_NEAR(18.89765, double(box->Width()), 1e-9);
}

TEST(CheckBoxViews, MarksByStyle) {
  // The last three columns say in which probe blue must appear. The row with csCross and usEmpty
  // while unchecked expects none: the check style must not show in an unchecked box.
  const struct {
    bool Checked;
    TktxCheckStyle Check;
    TktxUncheckStyle Uncheck;
    bool Centre, Corner, MiddleLeft;
  } cases[] = {
      {true, csCross, usEmpty, true, false, false},
      {true, csLineCross, usEmpty, true, true, false},
      {true, csPlus, usEmpty, true, false, true},
      {false, csCross, usEmpty, false, false, false},
      {false, csCross, usMinus, true, false, true},
      {false, csCross, usLineCross, true, true, false},
  };
  for (const auto& c : cases) {
    TktxCheckBoxView box(nullptr);
    box.SetBounds(10, 10, 60, 60);
    // A colour of its own for the mark keeps the box's other lines out of the counts.
    box.CheckColor = clBlue;
    box.Checked = c.Checked;
    box.CheckStyle = c.Check;
    box.UncheckStyle = c.Uncheck;
    TWhiteSheet sheet;
    sheet.Draw(&box, "check-box");
    // The box spans 10 to 70, so its middle is 40. The centre probe takes 38 to 42, the corner
    // probe 10 to 12, which only the line crosses reach, and the left probe rows 39 to 41, which
    // plus and minus cross.
    const Integer row = 40;
    EXPECT_EQ(c.Centre, sheet.CountIn(TRect{38, 38, 43, 43}, clBlue) > 0) << int(c.Check);
    EXPECT_EQ(c.Corner, sheet.CountIn(TRect{10, 10, 13, 13}, clBlue) > 0) << int(c.Check);
    EXPECT_EQ(c.MiddleLeft, sheet.CountIn(TRect{14, row - 1, 18, row + 2}, clBlue) > 0)
        << int(c.Check);
  }
}

TEST(PictureViews, FormatsAreToldByTheirFirstBytes) {
  const std::string jpeg = PictureBytes("jpg");
  // A null Kind marks input that must be refused. The five bytes are shorter than the eight-byte
  // prefix. The damaged PNG keeps its signature, so it is recognised, but 30 bytes end inside its
  // first chunk, which with the signature takes 33.
  const struct {
    const char* Name;
    std::string Data;
    HRESULT Result;
    TClass Kind;
  } cases[] = {
      {"bitmap", PictureBytes("bmp"), S_OK, TBitmap::StaticClass()},
      {"png", PictureBytes("png"), S_OK, TPNGObject::StaticClass()},
      {"jpeg", jpeg, S_OK, TJPEGImage::StaticClass()},
      {"prefixed jpeg", LengthPrefixed(jpeg, Cardinal(jpeg.size())), S_OK,
       TJPEGImage::StaticClass()},
      {"prefix of a wrong length", LengthPrefixed(jpeg, 7), E_INVALIDARG, nullptr},
      {"five bytes", std::string("\x01\x02\x03\x04\x05"), E_INVALIDARG, nullptr},
      {"damaged png", PictureBytes("png").substr(0, 30), E_INVALIDARG, nullptr},
  };
  for (const auto& c : cases) {
    TktxPictureView view(nullptr);
    // An old picture is put in first, so the refused cases also show that a failed load does not
    // leave it standing. The temporary bitmap dies at the end of this statement, so the test
    // relies on the picture not holding on to it.
    view.Picture()->SetGraphic(std::make_unique<TBitmap>(3, 3).get());
    TStringStream stream(c.Data);
    EXPECT_EQ(c.Result, view.LoadPictureFromStream(&stream, true)) << c.Name;
    TGraphic* graphic = view.Picture()->Graphic();
    if (c.Kind) {
      ASSERT_NE(nullptr, graphic) << c.Name;
      EXPECT_EQ(c.Kind, graphic->ClassType()) << c.Name;
      // 20 is the default width of PictureBytes; the 3 wide bitmap from before would fail here.
      EXPECT_EQ(20, view.Picture()->Width()) << c.Name;
    } else {
      EXPECT_TRUE(!graphic || graphic->Empty()) << c.Name;
    }
  }
}

TEST(PictureViews, FileLinksAndBlobsFillThePicture) {
  QTemporaryDir dir;
  const AnsiString folder = dir.path().toStdString();
  {
    // The inner block closes the file before the view opens it.
    TFileStream file(folder + "/logo.bmp", fmCreate);
    const std::string data = PictureBytes("bmp", 30, 15);
    file.WriteBuffer(data.data(), Integer(data.size()));
  }
  TktxReport report(nullptr);
  auto* view = new TktxPictureView(&report);
  view->FileLink = folder + "/logo.bmp";
  view->GetData();
  EXPECT_EQ(30, view->Picture()->Width());
  // The 30 wide logo is still loaded at this point, so width 0 below means that a missing file
  // clears the picture.
  view->FileLink = folder + "/нет такого.bmp"_a;
  view->GetData();
  EXPECT_EQ(0, view->Picture()->Width());
  // A damaged file shows no picture and the run names the object and why.
  view->SetName("Logo1");
  {
    TFileStream file(folder + "/damaged.png", fmCreate);
    const std::string data = PictureBytes("png").substr(0, 30);
    file.WriteBuffer(data.data(), Integer(data.size()));
  }
  // Loads a good picture again, so that the empty one after the damaged file is the effect of that
  // file and not left from the missing one.
  view->FileLink = folder + "/logo.bmp";
  view->GetData();
  view->FileLink = folder + "/damaged.png";
  EXPECT_NO_THROW(view->GetData());
  EXPECT_EQ(0, view->Picture()->Width());
  // Position 0 means that the error text opens with the object's name, which is why the view was
  // named before this load.
  EXPECT_EQ(0u, report.Errors->Text().find("Logo1: ")) << report.Errors->Text();

  auto* data = new TBlobDataSet(&report);
  const std::string png = PictureBytes("png", 12, 6);
  // The blob carries the length prefix, so GetData has to get past it just as a direct load from a
  // stream does.
  data->Blob = LengthPrefixed(png, Cardinal(png.size()));
  // With the file link emptied, the data field is the source of the picture.
  view->FileLink.clear();
  view->SetDataSet(data);
  view->DataField = "Логотип"_a;
  // Lowered by hand, so that finding it raised below is the work of this GetData alone.
  view->PictureChangedFlag = false;
  view->GetData();
  EXPECT_EQ(12, view->Picture()->Width());
  EXPECT_TRUE(view->PictureChangedFlag);
}

TEST(PictureViews, DrawingKeepsTheAspectRatioOnAWhiteBackground) {
  TktxPictureView view(nullptr);
  // A 20 by 10 picture grows five times to 100 by 50 in these bounds and covers y 10 to 60, which
  // leaves the lower half to the background.
  view.SetBounds(10, 10, 100, 100);
  TStringStream stream(PictureBytes("bmp", 20, 10));
  ASSERT_EQ(S_OK, view.LoadPictureFromStream(&stream, true));
  TWhiteSheet sheet;
  // On a yellow sheet the white found at y 90 must have been painted by the view.
  sheet.Bitmap.Canvas()->Brush()->SetColor(clYellow);
  sheet.Bitmap.Canvas()->FillRect(TRect{0, 0, 160, 120});
  sheet.Draw(&view, "picture");
  EXPECT_EQ(TColor(clRed), sheet.At(60, 30));    // upper half: the picture
  EXPECT_EQ(TColor(clWhite), sheet.At(60, 90));  // lower half: the white background
  // This also sets the view's Color to clNone, so code that needs a fill colour has to set it
  // afterwards.
  view.SetTransparent(true);
  EXPECT_EQ(TColor(clNone), view.Color);
  // Centring moves the 50 high picture down by (100 - 50) / 2 = 25, to y 35 to 85. So y 20 now
  // shows the sheet and y 60 the picture.
  view.Center = true;
  TWhiteSheet centred;
  centred.Draw(&view, "picture-centred");
  EXPECT_EQ(TColor(clWhite), centred.At(60, 20));
  EXPECT_EQ(TColor(clRed), centred.At(60, 60));
}

// The designer shows an empty picture object by the picture icon; a report
// prints it empty.
TEST(PictureViews, AnEmptyPictureShowsItsIconOnlyInTheDesigner) {
  TktxPictureView view(nullptr);
  view.SetBounds(10, 10, 60, 40);
  // The 16 by 16 pixels of the icon, just inside the view's top left corner.
  const TRect icon{11, 12, 27, 28};
  TWhiteSheet printed;
  printed.Draw(&view, "picture-empty");
  EXPECT_EQ(16 * 16, printed.CountIn(icon, clWhite));
  // The same view is drawn again, so the mark alone makes the difference between the two sheets.
  TktxComponent::MarkForDesigner(&view);
  TWhiteSheet designed;
  designed.Draw(&view, "picture-empty-designer");
  // At least 21 of the 256 pixels must differ from white; a few stray ones would not pass as an
  // icon.
  EXPECT_LT(designed.CountIn(icon, clWhite), 16 * 16 - 20) << "the icon's pixels";
  EXPECT_EQ(TColor(clWhite), designed.At(50, 40)) << "nothing beyond the icon";
}

TEST(PictureViews, DifferenceTextNamesThePictureByIndex) {
  TktxPictureView source(nullptr), view(nullptr);
  view.ImageIndex = 4;
  // The whole text is compared, so two new views must differ in nothing but the index.
  EXPECT_EQ("  ImageIndex=\"4\"", view.Diff(&source));
  view.SetTransparent(true);
  view.TransparentColor = clBlack;
  // Searched for as a part, since SetTransparent changes Color as well and the text may hold more.
  // The colour is written as a number, 0 for black.
  EXPECT_NE(AnsiString::npos, view.Diff(&source).find(" Transparent=\"1\" TransparentColor=\"0\""));
}

TEST(SimpleViews, TemplateRoundTrip) {
  RegisterClasses<TktxReport, TktxReportPage>();
  TktxReport report(nullptr);
  auto* page = new TktxReportPage(&report);
  page->SetName("Page1");
  auto* line = new TktxLineView(page);
  line->SetName("Line1");
  line->ArrowStart = true;
  line->ArrowWidth = 7;
  line->Diagonal = true;
  auto* box = new TktxCheckBoxView(page);
  box->SetName("CheckBox1");
  box->Expression = "Сумма > 0"_a;
  box->CheckStyle = csPlus;
  box->Checked = false;
  auto* picture = new TktxPictureView(page);
  picture->SetName("Picture1");
  // Backslashes, brackets, a space and Cyrillic letters all have to come back unchanged from the
  // saved text.
  picture->FileLink = "\\reports\\Логотип [Год].png"_a;
  picture->KeepAspectRatio = false;
  picture->SetTransparent(true);
  TStringStream png(PictureBytes("png", 16, 8));
  ASSERT_EQ(S_OK, picture->LoadPictureFromStream(&png, true));
  auto* logo = new TktxPictureView(page);
  logo->SetName("Picture2");
  TStringStream bmp(PictureBytes("bmp", 24, 12));
  ASSERT_EQ(S_OK, logo->LoadPictureFromStream(&bmp, true));
  // Without this call the copy could save a page that the first text lacks, and the comparison of
  // the two texts would fail.
  report.EnsureDataPage();  // as every loaded template has
  TStringStream out;
  report.SaveToStream(&out);
  TktxReport copy(nullptr);
  TStringStream in(out.DataString());
  copy.LoadFromStream(&in);
  TStringStream again;
  copy.SaveToStream(&again);
  // Equal texts show that loading loses nothing that was saved. A property left out of the saving
  // would be missing from both, so the properties are also checked one by one below.
  EXPECT_EQ(out.DataString(), again.DataString());
  auto* line2 = dynamic_cast<TktxLineView*>(copy.FindObject("Line1"));
  auto* box2 = dynamic_cast<TktxCheckBoxView*>(copy.FindObject("CheckBox1"));
  auto* picture2 = dynamic_cast<TktxPictureView*>(copy.FindObject("Picture1"));
  // Each cast gives null when the name is not found or the object has another type; the test has
  // to stop here before using the pointers.
  ASSERT_TRUE(line2 && box2 && picture2);
  EXPECT_TRUE(line2->ArrowStart && line2->Diagonal);
  EXPECT_EQ(7, line2->ArrowWidth);
  EXPECT_EQ("Сумма > 0"_a, box2->Expression);
  EXPECT_EQ(csPlus, box2->CheckStyle);
  EXPECT_FALSE(box2->Checked);
  EXPECT_EQ("\\reports\\Логотип [Год].png"_a, picture2->FileLink);
  EXPECT_FALSE(picture2->KeepAspectRatio);
  EXPECT_TRUE(picture2->Transparent());
  EXPECT_EQ(TColor(clNone), picture2->Color);
  // The pictures travel inside the template.
  ASSERT_NE(nullptr, picture2->Picture()->Graphic());
  // One PNG and one bitmap are saved to show that each keeps its own format and size and is not
  // converted to a common one.
  EXPECT_EQ(TPNGObject::StaticClass(), picture2->Picture()->Graphic()->ClassType());
  EXPECT_EQ(16, picture2->Picture()->Width());
  auto* logo2 = dynamic_cast<TktxPictureView*>(copy.FindObject("Picture2"));
  ASSERT_NE(nullptr, logo2);
  EXPECT_EQ(24, logo2->Picture()->Width());
  EXPECT_EQ(TBitmap::StaticClass(), logo2->Picture()->Graphic()->ClassType());
}
