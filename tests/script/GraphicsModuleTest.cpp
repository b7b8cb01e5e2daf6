// Graphics from scripts: the colour and style constants as the host knows
// them, and a bitmap drawn on through its canvas, saved and loaded again.
#include <QTemporaryDir>

#include "platform/ui/Graphics.h"
#include "tests/script/HostModulesSupport.h"

namespace {

using script_test::HostModulesTest;
using script_test::Source;

using GraphicsModule = HostModulesTest;

// SetUp has registered the host modules by now, and that has to come first: ExpectConstants makes
// a fresh script whose AddRTTI brings the names in, then looks each one up.
TEST_F(GraphicsModule, ConstantsCarryTheHostValues) {
  // The styles are expected as bit values, 2 and 8, because a script joins them with "or". The
  // names compared through a cast carry the host enum's own ordinal.
  const std::pair<const char*, Integer> constants[] = {
      {"clRed", clRed},
      {"clMoneyGreen", static_cast<Integer>(0xC0DCC0)},
      {"clBtnFace", clBtnFace},
      {"clWindowText", clWindowText},
      {"clDefault", clDefault},
      {"clNone", clNone},
      {"fsItalic", 2},
      {"fsStrikeout", 8},
      {"pmNotXor", static_cast<Integer>(pmNotXor)},
      {"bsDiagCross", static_cast<Integer>(bsDiagCross)},
      {"psInsideFrame", static_cast<Integer>(psInsideFrame)},
  };
  ExpectConstants(constants);
}

TEST_F(GraphicsModule, ScriptsDrawOnABitmapAndLoadItAsAPicture) {
  // The directory and both bitmap files are removed when folder goes out of scope, also after a
  // failed assertion.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const AnsiString path = FromQPath(folder.filePath("рисунок.bmp"));
  // A bitmap takes its first size from a file: one side set alone leaves it empty.
  const AnsiString blank = FromQPath(folder.filePath("пусто.bmp"));
  // The width of 30 differs from the 40 the script sets later, while the height of 20 comes from
  // this file alone. The final 40 by 20 so proves both the load and the change.
  TBitmap(30, 20).SaveToFile(blank);
  // Compiled is used instead of Run because the run ends in an exception. Run would lose the
  // script while unwinding, and its variables are still needed below.
  auto script = Compiled("PascalScript",
                         Source({
                             "var b: TBitmap; g: TGraphic; p: TPicture; f: TFont;",
                             "  kind: String; corner, dot, wide, w, h: Integer;",
                             "begin",
                             "  b := TBitmap.Create;",
                             "  kind := b.ClassName;",
                             "  b.LoadFromFile(Blank);",
                             "  b.Width := 40;",
                             "  b.Canvas.Brush.Color := clWhite;",
                             "  b.Canvas.Pen.Color := clRed;",
                             "  b.Canvas.Rectangle(0, 0, 40, 20);",
                             "  corner := b.Canvas.Pixels[0, 0];",
                             "  b.Canvas.Pixels[5, 5] := clBlue;",
                             "  dot := b.Canvas.Pixels[5, 5];",
                             "  f := TFont.Create;",
                             "  f.Name := 'Arial'; f.Size := 12; f.Style := fsBold or fsItalic;",
                             "  b.Canvas.Font := f;",
                             "  wide := b.Canvas.TextWidth('Доход');",
                             "  b.SaveToFile(Path);",
                             "  p := TPicture.Create;",
                             "  p.LoadFromFile(Path);",
                             "  w := p.Width; h := p.Height;",
                             "  g := TGraphic.Create;",
                             "  f.Free; p.Free; b.Free",
                             "end.",
                         }),
                         [&](TmvScript& s) {
                           // Both names have to exist before the text is compiled, otherwise Path
                           // and Blank would be undeclared identifiers.
                           s.DeclareVariable("Path", "String", path);
                           s.DeclareVariable("Blank", "String", blank);
                         });
  // TGraphic itself cannot be made: the run stops at its constructor.
  EXPECT_THROW(script->Execute(), Exception);
  EXPECT_EQ(script->LastErrorPos, "22:3") << script->LastError;
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "kind"), "TBitmap"));
  // The pixel at 0, 0 lies on the rectangle's outline, so it has the colour of the pen and not the
  // white of the brush.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "corner"), clRed));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "dot"), clBlue));
  // Only a lower bound is checked, since the exact width of the five letters depends on the fonts
  // installed.
  EXPECT_GT(static_cast<Integer>(ValueOf(*script, "wide")), 20);
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "w"), 40));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "h"), 20));
  auto* font = dynamic_cast<TFont*>(mvVariantToObject(ValueOf(*script, "f")));
  ASSERT_NE(font, nullptr);
  // The script assigned an integer made with "or"; the host sees it as a set of two elements.
  EXPECT_EQ(font->Style(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(font->Size(), 12);
  // The run stopped before the script's own Free calls, so the test deletes these three. The
  // variable g is left out because its constructor failed. Each object is forgotten while its
  // pointer is still valid, then deleted.
  for (const char* name : {"f", "p", "b"}) {
    TObject* left = mvVariantToObject(ValueOf(*script, name));
    mvForgetObject(left);
    delete left;
  }
}

// A metafile canvas made by a script records what the script draws.
TEST_F(GraphicsModule, AMetafileCanvasRecordsTheScriptsText) {
  // The script frees the canvas but keeps the metafile, so m still refers to a live object after
  // the run and the test has to delete it.
  auto script = Run("PascalScript", Source({
                                        "var m: TMetafile; c: TMetafileCanvas;",
                                        "begin",
                                        "  m := TMetafile.Create;",
                                        "  m.Width := 200; m.Height := 100;",
                                        "  c := TMetafileCanvas.Create(m, 0);",
                                        "  c.Font.Name := 'Arial';",
                                        "  c.TextOut(10, 20, 'Итого: 1 500,00');",
                                        "  c.Free",
                                        "end.",
                                    }));
  auto* metafile = dynamic_cast<TMetafile*>(mvVariantToObject(ValueOf(*script, "m")));
  ASSERT_NE(metafile, nullptr);
  // A fatal check, because the lines below read element 0.
  ASSERT_EQ(metafile->TextRecords().size(), 1u);
  // The record holds wide text, so the Windows-1251 literal is widened before the two are
  // compared.
  EXPECT_EQ(metafile->TextRecords()[0].Text, AnsiToWide("Итого: 1 500,00"_a));
  EXPECT_EQ(metafile->TextRecords()[0].Origin, Point(10, 20));
  EXPECT_EQ(metafile->Width(), 200);
  mvForgetObject(metafile);
  delete metafile;
}

}  // namespace
