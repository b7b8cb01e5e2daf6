/*
 * Gives scripts the drawing side of the platform: colour constants, font, pen and brush types,
 * canvases, graphics and pictures. All declarations are made while TFunctions is being
 * constructed; later, script calls land in the registered lambdas, which cast the target object,
 * pick arguments by position and forward to the platform class. Constructor lambdas ignore the
 * target and return a new object instead. TCanvas and TGraphic must be declared before
 * DeclareMetafileAndBitmap runs, because it names them as parents.
 */
#include "script/GraphicsRTTI.h"

#include "platform/runtime/TypInfo.h"
#include "platform/ui/Graphics.h"
#include "script/HostModules.h"
#include "script/HostProperties.h"
#include "script/Script.h"

namespace mv_igraphicsrtti {

namespace {

using namespace mv_adapters;

// A separate record with an unsigned value is needed because system colours such as 0xFF00000F do
// not fit a signed 32-bit integer, and brace initialisation rejects a narrowing constant.
struct TColorConst {
  const char* Name;
  Cardinal Value;
};

// The runtime's colour table in its order: fixed colours as $00BBGGRR, system
// colours as $FF000000 plus the Windows system colour index.
constexpr Cardinal kSystem = 0xFF000000u;
// Blue is the high byte and red the low one, the reverse of web notation: clSkyBlue, 0xF0CAA6, has
// red A6, green CA and blue F0. clDefault and clNone are neither fixed colours nor system indexes.
constexpr TColorConst kColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clActiveBorder", kSystem + 10},
    {"clActiveCaption", kSystem + 2},
    {"clAppWorkSpace", kSystem + 12},
    {"clBackground", kSystem + 1},
    {"clBtnFace", kSystem + 15},
    {"clBtnHighlight", kSystem + 20},
    {"clBtnShadow", kSystem + 16},
    {"clBtnText", kSystem + 18},
    {"clCaptionText", kSystem + 9},
    {"clDefault", 0x20000000},
    {"clGradientActiveCaption", kSystem + 27},
    {"clGradientInactiveCaption", kSystem + 28},
    {"clGrayText", kSystem + 17},
    {"clHighlight", kSystem + 13},
    {"clHighlightText", kSystem + 14},
    {"clHotLight", kSystem + 26},
    {"clInactiveBorder", kSystem + 11},
    {"clInactiveCaption", kSystem + 3},
    {"clInactiveCaptionText", kSystem + 19},
    {"clInfoBk", kSystem + 24},
    {"clInfoText", kSystem + 23},
    {"clMenu", kSystem + 4},
    {"clMenuBar", kSystem + 30},
    {"clMenuHighlight", kSystem + 29},
    {"clMenuText", kSystem + 7},
    {"clNone", 0x1FFFFFFF},
    {"clScrollBar", kSystem + 0},
    {"cl3DDkShadow", kSystem + 21},
    {"cl3DLight", kSystem + 22},
    {"clWindow", kSystem + 5},
    {"clWindowFrame", kSystem + 6},
    {"clWindowText", kSystem + 8},
};

// Declares a class that a script can create without arguments but that gets no other members here;
// T must have a default constructor.
template <class T>
void DeclareGraphicsObject(TmvScript* script) {
  TmvClassVariable* cls = script->DeclareClass(T::StaticClass(), "TPersistent");
  // The new object leaves as a bare pointer inside the Variant. Nothing in this module keeps or
  // deletes it, so its lifetime is up to the script side.
  Constructor(cls, "constructor Create",
              [](TObject*, TmvMethodHelper*) { return mvObjectToVariant(new T()); });
}

// Adds the constructor and the shape and image calls to TCanvas. The lambdas cast to TCanvas and
// not to an exact class, so they also work on a TMetafileCanvas.
void DeclareCanvasDrawing(TmvClassVariable* canvas) {
  Constructor(canvas, "constructor Create",
              [](TObject*, TmvMethodHelper*) { return mvObjectToVariant(new TCanvas()); });
  // Coordinates come first and the graphic is argument 2; in StretchDraw, which takes four
  // coordinates, it is argument 4.
  Method(canvas, "procedure Draw(X, Y: Integer; Graphic: TGraphic)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TCanvas>(self)->Draw(IntArg(c, 0), IntArg(c, 1), As<TGraphic>(ObjectArg(c, 2)));
           return Variant();
         });
  Method(canvas, "procedure Ellipse(X1, Y1, X2, Y2: Integer)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TCanvas>(self)->Ellipse(IntArg(c, 0), IntArg(c, 1), IntArg(c, 2), IntArg(c, 3));
           return Variant();
         });
  // Takes only an end point: the line starts at the current pen position, which MoveTo sets and
  // LineTo moves on.
  Method(canvas, "procedure LineTo(X, Y: Integer)", [](TObject* self, TmvMethodHelper* c) {
    As<TCanvas>(self)->LineTo(IntArg(c, 0), IntArg(c, 1));
    return Variant();
  });
  Method(canvas, "procedure MoveTo(X, Y: Integer)", [](TObject* self, TmvMethodHelper* c) {
    As<TCanvas>(self)->MoveTo(IntArg(c, 0), IntArg(c, 1));
    return Variant();
  });
  Method(canvas, "procedure Rectangle(X1, Y1, X2, Y2: Integer)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TCanvas>(self)->Rectangle(IntArg(c, 0), IntArg(c, 1), IntArg(c, 2), IntArg(c, 3));
           return Variant();
         });
  // The first two points are the corners of the box; X3 and Y3 are the width and height of the
  // ellipse that rounds its corners, not a third point.
  Method(canvas, "procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TCanvas>(self)->RoundRect(IntArg(c, 0), IntArg(c, 1), IntArg(c, 2), IntArg(c, 3),
                                        IntArg(c, 4), IntArg(c, 5));
           return Variant();
         });
  Method(canvas, "procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic)",
         [](TObject* self, TmvMethodHelper* c) {
           // The script passes four numbers, which are packed into a rectangle here. They are
           // edges and not a size: 10, 10, 110, 60 gives an area 100 wide and 50 high.
           As<TCanvas>(self)->StretchDraw(
               Rect(IntArg(c, 0), IntArg(c, 1), IntArg(c, 2), IntArg(c, 3)),
               As<TGraphic>(ObjectArg(c, 4)));
           return Variant();
         });
}

// Adds text output, text measurement and pixel access to the class that DeclareCanvasDrawing has
// already been given.
void DeclareCanvasText(TmvClassVariable* canvas) {
  // The measure depends on the canvas font at the time of the call, so a script has to set the
  // font before it measures.
  Method(canvas, "function TextHeight(const Text: string): Integer",
         [](TObject* self, TmvMethodHelper* c) {
           return Variant(As<TCanvas>(self)->TextHeight(StrArg(c, 0)));
         });
  Method(canvas, "procedure TextOut(X, Y: Integer; const Text: string)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TCanvas>(self)->TextOut(IntArg(c, 0), IntArg(c, 1), StrArg(c, 2));
           return Variant();
         });
  Method(canvas, "function TextWidth(const Text: string): Integer",
         [](TObject* self, TmvMethodHelper* c) {
           return Variant(As<TCanvas>(self)->TextWidth(StrArg(c, 0)));
         });
  // The type list names two indexes, so they occupy arguments 0 and 1 and the colour to write
  // becomes argument 2. Pixels[3, 4] := clRed arrives as 3, 4 and 255.
  IndexedProperty(
      canvas, "Pixels", "Integer,Integer", "TColor",
      [](TObject* self, TmvMethodHelper* c) {
        return Variant(As<TCanvas>(self)->Pixels(IntArg(c, 0), IntArg(c, 1)));
      },
      [](TObject* self, TmvMethodHelper* c) {
        As<TCanvas>(self)->SetPixels(IntArg(c, 0), IntArg(c, 1), IntArg(c, 2));
        return Variant();
      });
}

// Puts creation, file access and size on TGraphic, so that TBitmap and TMetafile, declared below
// it, need not repeat them.
void DeclareGraphic(TmvScript* script) {
  TmvClassVariable* graphic = script->DeclareClass(TGraphic::StaticClass(), "TPersistent");
  Constructor(graphic, "constructor Create", [](TObject*, TmvMethodHelper* c) {
    // The class to create is taken from the call through NamedClass and is not fixed as in
    // DeclareGraphicsObject. One constructor can therefore serve TGraphic's descendants.
    return mvObjectToVariant(CreateNamed(NamedClass(c, TGraphic::StaticClass())));
  });
  Method(graphic, "procedure LoadFromFile(const Filename: string)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TGraphic>(self)->LoadFromFile(StrArg(c, 0));
           return Variant();
         });
  Method(graphic, "procedure SaveToFile(const Filename: string)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TGraphic>(self)->SaveToFile(StrArg(c, 0));
           return Variant();
         });
  // Height and Width can be written here, unlike those of TPicture, whose size is that of the
  // graphic it holds.
  Property(
      graphic, "Height", "Integer",
      [](TObject* self) { return Variant(As<TGraphic>(self)->Height()); },
      [](TObject* self, const Variant& v) {
        As<TGraphic>(self)->SetHeight(static_cast<Integer>(v));
      });
  Property(
      graphic, "Width", "Integer",
      [](TObject* self) { return Variant(As<TGraphic>(self)->Width()); },
      [](TObject* self, const Variant& v) {
        As<TGraphic>(self)->SetWidth(static_cast<Integer>(v));
      });
}

// TPicture descends from TPersistent and not from TGraphic, so the file methods and sizes have to
// be declared again with casts to TPicture.
void DeclarePicture(TmvScript* script) {
  TmvClassVariable* picture = script->DeclareClass(TPicture::StaticClass(), "TPersistent");
  Method(picture, "procedure LoadFromFile(const Filename: string)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TPicture>(self)->LoadFromFile(StrArg(c, 0));
           return Variant();
         });
  Method(picture, "procedure SaveToFile(const Filename: string)",
         [](TObject* self, TmvMethodHelper* c) {
           As<TPicture>(self)->SaveToFile(StrArg(c, 0));
           return Variant();
         });
  // Read-only, as no setter is given; the same holds for Width.
  Property(picture, "Height", "Integer",
           [](TObject* self) { return Variant(As<TPicture>(self)->Height()); });
  Property(picture, "Width", "Integer",
           [](TObject* self) { return Variant(As<TPicture>(self)->Width()); });
}

// Adds the two concrete graphics and the canvas that records into a metafile. The bitmap needs no
// such canvas class, since it offers its own through a property.
void DeclareMetafileAndBitmap(TmvScript* script) {
  script->DeclareClass(TMetafile::StaticClass(), "TGraphic");
  // As a descendant of TCanvas it takes over the drawing and text methods, so only the
  // constructor, which needs a metafile, is declared here.
  TmvClassVariable* canvas = script->DeclareClass(TMetafileCanvas::StaticClass(), "TCanvas");
  // The reference device is a canvas handed to the script, or 0 for the screen.
  Constructor(canvas, "constructor Create(AMetafile: TMetafile; ReferenceDevice: Integer)",
              [](TObject*, TmvMethodHelper* c) {
                return mvObjectToVariant(new TMetafileCanvas(As<TMetafile>(ObjectArg(c, 0)),
                                                             AsOrNil<TCanvas>(ObjectArg(c, 1))));
              });
  TmvClassVariable* bitmap = script->DeclareClass(TBitmap::StaticClass(), "TGraphic");
  // Hands out the bitmap's own canvas, not a new one, so drawing on it changes the bitmap and the
  // script must not free it.
  Property(bitmap, "Canvas", "TCanvas",
           [](TObject* self) { return mvObjectToVariant(As<TBitmap>(self)->Canvas()); });
}

}  // namespace

TFunctions::TFunctions(TmvScript* script) : TmvRTTIModule(script) {
  // TIcon, TJPEGImage and TPngImage are registered for creation although they get no class
  // declaration in this module. TFont, TPen, TBrush and the canvases are absent because their
  // constructor lambdas create them directly.
  RegisterCreatable<TGraphic, TBitmap, TMetafile, TIcon, TJPEGImage, TPngImage, TPicture>();
  mvPublishHostProperties();
  // The cast keeps the 32 bits but changes the sign of system colours: clBtnFace, 0xFF00000F,
  // becomes -16777201 in the script. Fixed colours stay positive.
  for (const TColorConst& color : kColors)
    script->DeclareConst(color.Name, "Integer", static_cast<Integer>(color.Value));
  // As the members have no explicit numbers, their order in this set and in the enumerations below
  // must follow the platform types; pmCopy, fifth in TPenMode, has ordinal 4.
  script->DeclareSet("TFontStyles", "fsBold, fsItalic, fsUnderline, fsStrikeout");
  script->DeclareEnum("TFontPitch", "fpDefault, fpVariable, fpFixed");
  script->DeclareEnum("TPenStyle",
                      "psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame");
  script->DeclareEnum("TPenMode",
                      "pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, "
                      "pmMaskPenNot, pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, "
                      "pmNotMask, pmXor, pmNotXor");
  script->DeclareEnum("TBrushStyle",
                      "bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, "
                      "bsCross, bsDiagCross");
  DeclareGraphicsObject<TFont>(script);
  DeclareGraphicsObject<TPen>(script);
  DeclareGraphicsObject<TBrush>(script);
  // The class variable is kept because two functions add members to the same TCanvas declaration.
  TmvClassVariable* canvas = script->DeclareClass(TCanvas::StaticClass(), "TPersistent");
  DeclareCanvasDrawing(canvas);
  DeclareCanvasText(canvas);
  DeclareGraphic(script);
  DeclarePicture(script);
  DeclareMetafileAndBitmap(script);
}

}  // namespace mv_igraphicsrtti
