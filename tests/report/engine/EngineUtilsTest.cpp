/*
 * Checks the report engine's helper functions against values written out in the tests or worked
 * out by the runtime, from page ranges and number formats to picture drawing and message boxes.
 * The process-wide decimal separator is changed only under a TDecimalSeparator guard. Drawing
 * tests first paint a small bitmap lime, so a lime pixel afterwards is one the call left alone.
 * Message box tests queue an answer before opening a box, then inspect the last dialog shown.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdint>

#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WindowPos.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"

namespace {

std::vector<std::string> Lines(const TStringList& list) {
  std::vector<std::string> lines;
  for (Integer i = 0; i < list.Count(); ++i)
    lines.push_back(list.Strings(i));
  return lines;
}

// Sets the process-wide decimal separator for the lifetime of the guard.
class TDecimalSeparator {
 public:
  explicit TDecimalSeparator(char c) : FSaved(FormatSettings.DecimalSeparator) {
    FormatSettings.DecimalSeparator = c;
  }
  ~TDecimalSeparator() { FormatSettings.DecimalSeparator = FSaved; }

 private:
  char FSaved;
};

}  // namespace

// An open end runs to the page count, so "3-" of 6 pages gives 3 to 6, and a reversed range gives
// nothing. Order and duplicates stay as typed. In "1-3-5" the last two numbers make the range and
// the 1 is dropped.
TEST(EngineUtils, PageRanges) {
  struct Case {
    const char* text;
    Integer pages;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"", 10, {}},
      {"3-", 6, {"3", "4", "5", "6"}},
      {"7-5", 10, {}},
      {"1,3,5-7", 10, {"1", "3", "5", "6", "7"}},
      {" 2 - 4 ", 10, {"2", "3", "4"}},
      {"1-3-5", 10, {"3", "4", "5"}},
      {"4,2,2", 10, {"4", "2", "2"}},
  };
  for (const Case& c : cases) {
    TStringList list;
    // The leftover entry shows that parsing replaces the list's contents, even for an empty text.
    list.Add("old");
    ParsePageRange(c.text, &list, c.pages);
    EXPECT_EQ(c.expected, Lines(list)) << c.text;
  }
  for (const char* bad : {"1,,3", "-5", "a", "2-x"}) {
    TStringList list;
    EXPECT_THROW(ParsePageRange(bad, &list, 10), EConvertError) << bad;
  }
}

// TextToFloat takes a comma or a point and ignores blanks, whatever the process-wide separator is.
// "1,000.5" holds both marks, so it fails rather than being read as a thousand.
TEST(EngineUtils, NumbersAsTextIgnoreTheUsersSeparators) {
  for (char separator : {',', '.'}) {
    TDecimalSeparator guard(separator);
    for (const char* text : {"1,5", "1.5", " 1 . 5 "})
      EXPECT_EQ(1.5L, TextToFloat(text)) << text;
    EXPECT_EQ(1234.5L, TextToFloat("1 234,5"));
    EXPECT_THROW(TextToFloat("1,000.5"), EConvertError);
    // FloatToFixedStr gets its separator as an argument. FloatToStrTwoPlaces uses the process-wide
    // one and drops the decimals of a whole number: 2 stays "2", 2.5 becomes "2.50".
    EXPECT_EQ("1234.50", FloatToFixedStr(2, '.', 1234.5));
    EXPECT_EQ("-0,125", FloatToFixedStr(3, ',', -0.125));
    EXPECT_EQ("1234567", FloatToFixedStr(0, '.', 1234567.4));
    EXPECT_EQ("2", FloatToStrTwoPlaces(2));
    EXPECT_EQ(std::string("2") + separator + "50", FloatToStrTwoPlaces(2.5));
  }
}

// Fixed-point text agrees with the runtime's formatting for every value:
// halves that round away from zero, values just beside a half, negatives
// that round to zero, huge, tiny and extended-precision values.
TEST(EngineUtils, FixedTextAgreesWithTheRuntime) {
  // 2.675 and 10.005 have no L suffix, so they start as doubles slightly below the half they are
  // written as.
  std::vector<Extended> values = {0.0L,   -0.0L,   0.125L,     -0.125L,      2.675,      10.005,
                                  1.005L, 0.0049L, -0.004L,    0.5L,         999999.995, 1e-30L,
                                  1e9L,   1e20L,   1.0L / 3,   -2.0L / 3,    841.89L,    595.2756L,
                                  0.015L, 0.025L,  4.0000005L, 1e9L - 0.005L};
  std::uint64_t seed = 7;
  for (int i = 0; i < 5000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const Extended unit = Extended(seed >> 11) / Extended(1ULL << 53);
    const int magnitude = int(seed % 13) - 4;  // 1e-4 .. 1e8
    // Worked example for the step below: 1.2344 becomes 1234.4, rounds to 1234, and (1234 + 0.5) /
    // 1000 gives 1.2345, a tie at three decimals; the last term moves it by -1e-12, 0 or 1e-12.
    Extended value = unit * std::pow(10.0L, magnitude);
    // Every fourth value sits on a half of the last decimal, or a hair beside it.
    if (i % 4 == 0)
      value = (std::round(value * 1000) + 0.5L) / 1000 + Extended(int(seed % 3) - 1) * 1e-12L;
    values.push_back(i % 3 == 0 ? -value : value);
  }
  for (const Extended value : values)
    for (const Integer digits : {0, 1, 2, 3, 4, 6}) {
      TFormatSettings settings = FormatSettings;
      settings.DecimalSeparator = ',';
      settings.ThousandSeparator = 0;
      EXPECT_EQ(FloatToStrF(value, ffFixed, 18, digits, settings),
                FloatToFixedStr(digits, ',', value))
          << double(value) << " to " << digits;
    }
}

// TColor keeps red in its low byte and blue in the third, the reverse of HTML order: 0x0080FF has
// red FF, green 80 and blue 00, and prints as #FF8000.
TEST(EngineUtils, ColoursAsHtml) {
  EXPECT_EQ("#FF0000", ColorToHtmlHex(clRed));
  EXPECT_EQ("#FF8000", ColorToHtmlHex(TColor(0x0080FF)));
  const Cardinal face = Cardinal(ColorToRGB(clBtnFace));
  char expected[16];
  std::snprintf(expected, sizeof expected, "#%02X%02X%02X", face & 0xFF, (face >> 8) & 0xFF,
                face >> 16);
  EXPECT_EQ(expected, ColorToHtmlHex(clBtnFace));
}

// Empty parts count at the front and in the middle, but a separator at the end adds none: "a;b;"
// gives two parts.
TEST(EngineUtils, SplitByChar) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"a;;b", {"a", "", "b"}}, {";a", {"", "a"}}, {"a;b;", {"a", "b"}}, {"", {}}};
  for (const auto& [text, expected] : cases) {
    TStringList list;
    SplitByChar(text, &list, ';');
    EXPECT_EQ(expected, Lines(list)) << text;
  }
}

// Positions count from 1, and stop is the closing bracket's position. In "[a[b]c] x" the inner
// pair closes at 5 and the outer one at 7. The Cyrillic word takes one byte a letter, so its
// bracket closes at 9. Without a bracket the result is empty and stop is 1.
TEST(EngineUtils, BracketedTextSkipsQuotedBrackets) {
  struct Case {
    AnsiString text;
    Integer start;
    AnsiString result;
    Integer stop;
  };
  const Case cases[] = {
      {"[a[b]c] x", 1, "a[b]c", 7},
      {"[a '[' b]", 1, "a '[' b", 9},
      {"[a \"]\" b] c", 1, "a \"]\" b", 9},
      {"x [Сумма] y"_a, 3, "Сумма"_a, 9},
      {"ab", 1, "", 1},
  };
  for (const Case& c : cases) {
    Integer start = c.start, stop = 0;
    EXPECT_EQ(c.result, ExtractBracketed(c.text, "[", "]", start, stop)) << c.text;
    EXPECT_EQ(c.stop, stop) << c.text;
  }
  // With two-character brackets the single < and > inside are plain text, and stop is the last
  // character of the closing pair, 9, not its first, 8.
  Integer start = 1, stop = 0;
  EXPECT_EQ(u"a<b>c", ExtractBracketedW(u"<<a<b>c>>", u"<<", u">>", start, stop));
  EXPECT_EQ(9, stop);
}

TEST(EngineUtils, ShiftedHighCharactersRoundTrip) {
  const AnsiString text = "Итого: 100 руб."_a;
  const AnsiString encoded = ShiftHighChars(text, true);
  // The cast matters where char is signed: a high character would be negative there and pass the
  // comparison unnoticed.
  for (char c : encoded)
    EXPECT_LT(Byte(c), 128);
  EXPECT_EQ(text, ShiftHighChars(encoded, false));
  EXPECT_EQ(AnsiString("a\1"), ShiftHighChars("a\1", false));  // a last #1 stays
}

// StreamCrc32 covers the stream from its start and puts the position back: the value is that of
// all nine bytes although the position was 4. StreamToHex also begins at the start but leaves the
// position at the end.
TEST(EngineUtils, StreamHexAndCrc) {
  TMemoryStream stream;
  EXPECT_EQ(0u, StreamCrc32(&stream));
  const std::string data = "123456789";
  stream.WriteBuffer(data.data(), 9);
  stream.SetPosition(4);
  EXPECT_EQ(0xCBF43926u, StreamCrc32(&stream));  // the published check value
  EXPECT_EQ(4, stream.Position());

  EXPECT_EQ("313233343536373839", StreamToHex(&stream));
  EXPECT_EQ(9, stream.Position());
  TMemoryStream copy;
  HexToStream("313233343536373839", &copy);
  EXPECT_EQ(data, std::string(static_cast<const char*>(copy.Memory()), 9));
  // Hex 41 overwrites the first byte and the other eight stay, so "1" turns into "A"; the 42 after
  // the bad pair is not reached.
  HexToStream("41zz42", &copy);  // stops at the first pair that is not hex
  EXPECT_EQ("A23456789", std::string(static_cast<const char*>(copy.Memory()), 9));
}

// Areas that share only an edge do not overlap, and OverlapX then gives null. Otherwise it fills
// just the horizontal extent, here 5 to 10, which is why Bottom is 0.
TEST(EngineUtils, RectAreas) {
  const TktxRectArea a(0, 0, 10, 10), touching(10, 0, 20, 10), inside(5, 5, 15, 15);
  EXPECT_FALSE(a.OverlapsX(touching));
  EXPECT_TRUE(a.OverlapsX(inside));
  EXPECT_TRUE(a.OverlapsY(inside));
  EXPECT_EQ(nullptr, a.OverlapX(touching));
  const auto common = a.OverlapX(inside);
  ASSERT_NE(nullptr, common);
  EXPECT_EQ(5, common->Left);
  EXPECT_EQ(10, common->Right);
  EXPECT_EQ(0, common->Bottom);
}

TEST(EngineUtils, TemporaryFilesAreNewAndEmpty) {
  const AnsiString first = NewTempFileName();
  const AnsiString second = NewTempFileNameIn(ExtractFilePath(first));
  EXPECT_NE(first, second);
  for (const AnsiString& name : {first, second}) {
    EXPECT_TRUE(FileExists(name));
    EXPECT_EQ("kt", ExtractFileName(name).substr(0, 2));
    TFileStream file(name, fmOpenRead);
    EXPECT_EQ(0, file.Size());
  }
  DeleteFile(first);
  DeleteFile(second);
  EXPECT_EQ('/', SystemTempDir().back());
}

TEST(EngineUtils, TransparentStretchKeepsTheCanvasUnderTheKeyColour) {
  // Each picture pixel is stretched to a 2 by 2 block: columns 0 and 1 come from the key-coloured
  // pixel and stay lime, 2 and 3 turn blue.
  TBitmap picture(2, 1);
  picture.Canvas()->SetPixels(0, 0, TColor(0x123456));
  picture.Canvas()->SetPixels(1, 0, clBlue);
  TBitmap target(4, 2);
  target.Canvas()->Brush()->SetColor(clLime);
  target.Canvas()->FillRect(TRect{0, 0, 4, 2});
  TransparentStretch(target.Canvas(), TRect{0, 0, 4, 2}, &picture, TColor(0x123456), false);
  EXPECT_EQ(clLime, target.Canvas()->Pixels(1, 1));
  EXPECT_EQ(clBlue, target.Canvas()->Pixels(2, 0));

  // A glyph keeps the canvas under its transparent (bottom-left) colour.
  TBitmap glyph(2, 1);
  glyph.Canvas()->SetPixels(0, 0, clRed);
  glyph.Canvas()->SetPixels(1, 0, clYellow);
  // The glyph covers (2,1) and (3,1). Its red left pixel is the transparent one, so the blue below
  // still shows, while the yellow one is painted. The null bitmap in the next call must be
  // accepted.
  DrawBitmapTransparent(target.Canvas(), 2, 1, &glyph);
  DrawBitmapTransparent(target.Canvas(), 0, 0, nullptr);
  EXPECT_EQ(clBlue, target.Canvas()->Pixels(2, 1));
  EXPECT_EQ(clYellow, target.Canvas()->Pixels(3, 1));
}

// A reference is the chain of names down from the form or data module; what the report itself owns
// goes by its bare name. Components made with new belong to the owner passed in and are freed with
// it, so nothing is deleted here.
TEST(EngineUtils, ComponentReferencesAsText) {
  TForm form(nullptr);
  form.SetName("MainForm");
  TDataModule module(nullptr);
  module.SetName("Dm");
  auto* onForm = new TComponent(&form);
  onForm->SetName("Grid");
  auto* onModule = new TComponent(&module);
  onModule->SetName("qBook");
  auto* frame = new TFrame(&form);
  frame->SetName("fmBook");
  auto* onFrame = new TComponent(frame);
  onFrame->SetName("dsBook");
  TComponent report(nullptr);
  report.SetName("Report");
  auto* own = new TComponent(&report);
  own->SetName("Memo1");

  for (TComponent* c : {onForm, onModule, onFrame, own}) {
    const AnsiString text = ComponentRefName(&report, c);
    EXPECT_EQ(c, FindComponentByRef(&report, text)) << text;
  }
  EXPECT_EQ("MainForm.Grid", ComponentRefName(&report, onForm));
  EXPECT_EQ("Dm.qBook", ComponentRefName(&report, onModule));
  EXPECT_EQ("MainForm.fmBook.dsBook", ComponentRefName(&report, onFrame));
  EXPECT_EQ("Memo1", ComponentRefName(&report, own));
  EXPECT_EQ("", ComponentRefName(&report, nullptr));
  EXPECT_EQ(nullptr, FindComponentByRef(&report, "Nobody.Grid"));
  EXPECT_EQ(nullptr, FindComponentByRef(nullptr, "Memo1"));
}

namespace {

TDialogAnswer AnswerWith(TModalResult result) {
  TDialogAnswer answer;
  answer.Result = result;
  return answer;
}

// The engine's boxes take their captions from the resource table (a language
// file may replace them) and map the button flags to buttons and back.
TEST(EngineMessageBoxes, CaptionsFromResourcesAndButtonFlags) {
  const struct {
    Integer flags;
    TModalResult answer;
    std::vector<AnsiString> captions;
  } cases[] = {
      {Integer(MB_OK), mrOk, {"ОК"_a}},
      {MB_OKCANCEL, mrCancel, {"ОК"_a, "Отмена"_a}},
      {MB_YESNO, mrNo, {"Да"_a, "Нет"_a}},
      {MB_YESNOCANCEL, mrYes, {"Да"_a, "Нет"_a, "Отмена"_a}},
      {MB_RETRYCANCEL, mrRetry, {"Отмена"_a, "Повторить"_a}},
  };
  for (const auto& c : cases) {
    AnswerNextDialog(AnswerWith(c.answer));
    EXPECT_EQ(c.answer, ShowConfirmBox("Сохранить отчёт?"_a, c.flags)) << c.flags;
    EXPECT_EQ(c.captions, LastShownDialog().Buttons);
    EXPECT_EQ("Подтверждение"_a, LastShownDialog().Caption);
  }

  AnswerNextDialog(AnswerWith(mrOk));
  ShowErrorBox("Не найден файл отчёта"_a);
  EXPECT_EQ("Ошибка"_a, LastShownDialog().Caption);
  EXPECT_EQ("Не найден файл отчёта"_a, LastShownDialog().Text);

  // Overriding one entry shows that the box reads its caption from the table when it opens. The
  // entry is set again afterwards, as the table outlives this test.
  GetResources()->Add("mbInfo", "Сведения"_a);
  AnswerNextDialog(AnswerWith(mrOk));
  ShowInfoBox("Отчёт сохранён"_a);
  EXPECT_EQ("Сведения"_a, LastShownDialog().Caption);
  GetResources()->Add("mbInfo", "Информация"_a);
  EXPECT_EQ(0, PendingDialogAnswers());
}

}  // namespace

// Making the report is enough to fill the Screen's cursor table. Comparing the two images catches
// one picture being installed under both numbers.
TEST(EngineCursors, AReportInstallsTheHandZoomAndFormatCursors) {
  TktxReport report(nullptr);
  EXPECT_EQ(Qt::PointingHandCursor, Screen->Cursors(crHand).shape());
  for (Integer cursor : {crZoom, crFormat}) {
    EXPECT_EQ(Qt::BitmapCursor, Screen->Cursors(cursor).shape()) << cursor;
    EXPECT_FALSE(Screen->Cursors(cursor).pixmap().isNull()) << cursor;
  }
  EXPECT_NE(Screen->Cursors(crZoom).pixmap().toImage(),
            Screen->Cursors(crFormat).pixmap().toImage());
}

// A report placed on a form reaches the form's components by their bare
// names, and names them so; an object's area is its place on the page.
TEST(EngineUtils, AReportOnAFormAndAnObjectsArea) {
  TForm form(nullptr);
  form.SetName("LedgerForm");
  auto* query = new TComponent(&form);
  query->SetName("qBook");
  // The form owns the report here, which is what allows bare names; with a report that has no
  // owner the same kind of component is written as MainForm.Grid.
  auto* report = new TktxReport(&form);
  report->SetName("Report1");
  EXPECT_EQ(query, FindComponentByRef(report, "qBook"));
  EXPECT_EQ("qBook", ComponentRefName(report, query));
  EXPECT_EQ(nullptr, FindComponentByRef(report, "qNone"));

  auto* page = new TktxReportPage(report);
  page->SetDefaults();
  auto* band = new TktxMasterData(report);
  band->SetParent(page);
  band->SetBounds(0, 100, 700, 40);
  auto* memo = new TktxMemoView(report);
  memo->SetParent(band);
  memo->SetBounds(30, 5, 120, 20);
  // The area is in page coordinates, while the memo's own 30 and 5 are relative to the band. It
  // spans rows 5 to 25 of a band 40 high, hence the overlap.
  const TktxRectArea area(memo);
  EXPECT_EQ(memo->AbsLeft(), area.Left);
  EXPECT_EQ(memo->AbsTop(), area.Top);
  EXPECT_EQ(memo->AbsLeft() + 120, area.Right);
  EXPECT_EQ(memo->AbsTop() + 20, area.Bottom);
  EXPECT_TRUE(area.OverlapsY(TktxRectArea(band)));
}

// A picture drawn transparent leaves the canvas under its transparent colour
// (a picture with see-through pixels: under those too), on screen, in high
// quality and in print alike; drawn opaque it covers the canvas.
TEST(EngineUtils, PicturesDrawnTransparentShowTheCanvasUnderTheirKeyColour) {
  // Both pictures have a blue left pixel. The right one is see-through in the PNG and white, the
  // key colour, in the bitmap, so both can share the expected colours.
  QImage image(2, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(0, 0, 255, 255));
  image.setPixel(1, 0, qRgba(0, 0, 0, 0));
  TPngImage png;
  png.SetImage(image);
  TBitmap bitmap(2, 1);
  bitmap.SetPixelFormat(pf24bit);
  bitmap.Canvas()->SetPixels(0, 0, clBlue);
  bitmap.Canvas()->SetPixels(1, 0, clWhite);
  const struct {
    const char* name;
    TGraphic* graphic;
    bool printing, highQuality, transparent;
    TColor right;
  } cases[] = {
      {"png", &png, false, false, true, clLime},
      {"png printed", &png, true, false, true, clLime},
      {"png high quality", &png, false, true, true, clLime},
      {"png high quality opaque", &png, false, true, false, clWhite},
      {"bitmap", &bitmap, false, false, true, clLime},
      {"bitmap printed", &bitmap, true, false, true, clLime},
      {"bitmap high quality", &bitmap, false, true, true, clLime},
      {"bitmap opaque", &bitmap, false, false, false, clWhite},
      {"bitmap printed opaque", &bitmap, true, false, false, clWhite},
  };
  for (const auto& c : cases) {
    // A bitmap drawn transparent once keeps its flag, and with it its own
    // key colour (the bottom-left pixel) when drawn through another bitmap.
    c.graphic->SetTransparent(false);
    TBitmap target(4, 2);
    target.SetPixelFormat(pf24bit);
    target.Canvas()->Brush()->SetColor(clLime);
    target.Canvas()->FillRect(TRect{0, 0, 4, 2});
    DrawGraphicScaled(target.Canvas(), TRect{0, 0, 4, 2}, c.graphic, c.printing, c.highQuality,
                      c.transparent, clWhite);
    EXPECT_EQ(clBlue, target.Canvas()->Pixels(0, 0)) << c.name;
    EXPECT_EQ(c.right, target.Canvas()->Pixels(3, 1)) << c.name;
    // The brush was lime before the call and is white after it, so code that draws next has to set
    // its own colour.
    EXPECT_EQ(clWhite, target.Canvas()->Brush()->Color()) << c.name;
  }
}
