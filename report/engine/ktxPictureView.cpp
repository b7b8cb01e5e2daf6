/*
 * Holds a report object's picture, loads it from a linked file, a blob field or another stream,
 * and draws it in the object's box. For stream data the first bytes decide which graphic class
 * reads it. Loading errors go to the report's error list and leave the object without a picture. A
 * change of picture only sets a flag; Diff later uses it to hand the picture to the preview pages
 * and writes just its number.
 */
#include "report/engine/ktxPictureView.h"

#include <array>
#include <cstring>

#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxPNG.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"

namespace {

using P = TktxPictureView;

[[maybe_unused]] const bool kPictureProperties = RegisterProperties<P>(
    ktx_published::Cursor(), Property("AutoSize", &P::AutoSize, &P::SetAutoSize).Default(false),
    Property("Center", &P::Center, &P::Center).Default(false), ktx_published::DataField(),
    ktx_published::DataSet(), ktx_published::DataSetName(), ktx_published::Frame(),
    Property("FileLink", &P::FileLink, &P::FileLink),
    Property("ImageIndex", &P::ImageIndex, &P::ImageIndex),
    Property("KeepAspectRatio", &P::KeepAspectRatio, &P::KeepAspectRatio).Default(true),
    Property("Picture", &P::Picture, &P::SetPicture).Stored(&P::IsPictureStored),
    Property("Stretched", &P::Stretched, &P::Stretched).Default(true), ktx_published::TagStr(),
    ktx_published::URL(), Property("HightQuality", &P::HightQuality, &P::HightQuality),
    Property("Transparent", &P::Transparent, &P::SetTransparent),
    Property("TransparentColor", &P::TransparentColor, &P::TransparentColor)
        .TypeName("TColor")
        .Default(clWhite));

[[maybe_unused]] const bool kPictureClasses = (RegisterClasses<TktxPictureView>(), true);

enum class TPictureKind { None, Bitmap, Jpeg, Png, Metafile, EnhancedMetafile, Icon };

// Reads count bytes at the stream's position and goes back; empty when
// fewer remain.
std::vector<Byte> Peek(TStream* stream, Int64 count) {
  const Int64 at = stream->Position();
  // Short data gives an empty vector, which the callers test before indexing, so a tiny stream
  // fails the format tests instead of throwing.
  if (stream->Size() - at < count)
    return {};
  std::vector<Byte> bytes(static_cast<size_t>(count));
  stream->ReadBuffer(bytes.data(), Integer(count));
  stream->SetPosition(at);
  return bytes;
}

// Lowest byte first: 20 45 4D 46 gives 0x464D4520.
Cardinal Dword(const std::vector<Byte>& b, size_t at) {
  return Cardinal(b[at]) | Cardinal(b[at + 1]) << 8 | Cardinal(b[at + 2]) << 16 |
         Cardinal(b[at + 3]) << 24;
}

Word WordAt(const std::vector<Byte>& b, size_t at) {
  return Word(b[at] | b[at + 1] << 8);
}

// The order matters, as the icon test is weak: it only asks that the second word be 0 or 1. An
// enhanced metafile starts with 01 00 00 00 and would pass it, so it is tested earlier. Peek
// restores the position, so loading can start at the same place.
TPictureKind SniffPicture(TStream* stream) {
  static const Byte kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The picture system's own metafile format, which a metafile picture is
  // saved in.
  static const Byte kOwnMetafileSignature[] = {'O', 'R', 'V', 'K', 'E', 'M', 'F', '1'};
  if (auto b = Peek(stream, 14); !b.empty() && WordAt(b, 0) == 0x4D42)
    return TPictureKind::Bitmap;
  if (auto b = Peek(stream, 2); !b.empty() && b[0] == 0xFF && b[1] == 0xD8)
    return TPictureKind::Jpeg;
  if (auto b = Peek(stream, 8); !b.empty() && std::memcmp(b.data(), kPngSignature, 8) == 0)
    return TPictureKind::Png;
  if (auto b = Peek(stream, 22); !b.empty() && Dword(b, 0) == 0x9AC6CDD7)
    return TPictureKind::Metafile;
  if (auto b = Peek(stream, 8); !b.empty() && std::memcmp(b.data(), kOwnMetafileSignature, 8) == 0)
    return TPictureKind::Metafile;
  if (auto b = Peek(stream, 100); !b.empty() && Dword(b, 40) == 0x464D4520)
    return TPictureKind::EnhancedMetafile;
  if (auto b = Peek(stream, 6); !b.empty() && WordAt(b, 2) < 2)
    return TPictureKind::Icon;
  return TPictureKind::None;
}

std::unique_ptr<TGraphic> NewGraphic(TPictureKind kind) {
  switch (kind) {
    case TPictureKind::Bitmap:
      return std::make_unique<TBitmap>();
    case TPictureKind::Jpeg:
      return std::make_unique<TJPEGImage>();
    case TPictureKind::Png:
      return std::make_unique<TPNGObject>();
    case TPictureKind::Metafile:
    case TPictureKind::EnhancedMetafile:
      return std::make_unique<TMetafile>();
    case TPictureKind::Icon:
      return std::make_unique<TIcon>();
    case TPictureKind::None:
      break;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<TGraphic> NewPictureGraphic(TStream* stream) {
  return NewGraphic(SniffPicture(stream));
}

TktxPictureView::TktxPictureView(TComponent* owner)
    : TktxView(owner), FPicture(std::make_unique<TPicture>()) {
  ObjectStyle.Exclude(osWriteAll);
  Color = clWhite;
  FPicture->OnChange = [this](TObject*) { PictureChanged(); };
}

TktxPictureView::~TktxPictureView() {
  // Unhooks the callback, which holds this view's pointer, before FPicture is destroyed as a
  // member.
  FPicture->OnChange = nullptr;
}

void TktxPictureView::PictureChanged() {
  PictureChangedFlag = true;
}

void TktxPictureView::SetAutoSize(bool value) {
  FAutoSize = value;
  TGraphic* graphic = FPicture->Graphic();
  // Sizes the box once, from the picture present now; without one, or when value is false, the
  // size stays. The qualified calls reach the base setters directly, past any override.
  if (value && graphic && !graphic->Empty()) {
    TktxView::SetWidth(FPicture->Width());
    TktxView::SetHeight(FPicture->Height());
  }
}

void TktxPictureView::SetTransparent(bool value) {
  FTransparent = value;
  // Replaces whatever background colour was set before; turning transparency off gives white, not
  // the earlier colour.
  Color = value ? clNone : clWhite;
}

AnsiString TktxPictureView::GetDescription() const {
  return GetResources()->Get("obPicture");
}

HRESULT TktxPictureView::LoadPictureFromStream(TStream* stream, bool fromStart) {
  const Int64 start = fromStart ? 0 : stream->Position();
  stream->SetPosition(start);
  // A blob may carry an 8-byte header: 1, 256, then the length that follows.
  if (auto b = Peek(stream, 8);
      !b.empty() && WordAt(b, 0) == 1 && WordAt(b, 2) == 256 && Dword(b, 4) + 8 == stream->Size())
    stream->SetPosition(start + 8);
  std::unique_ptr<TGraphic> graphic = NewPictureGraphic(stream);
  if (graphic) {
    try {
      graphic->LoadFromStream(stream);
    } catch (const Exception& e) {
      // Damaged or oversized data shows as no picture; the report's run
      // tells why, naming the object.
      graphic.reset();
      if (TktxReport* report = Report())
        report->Errors->Add(Name() + ": " + e.Message());
    }
  }
  // Reached by an unknown format and by a failed load alike; only the failed load has added a line
  // to Errors.
  if (!graphic) {
    FPicture->SetGraphic(nullptr);
    return E_INVALIDARG;
  }
  FPicture->SetGraphic(graphic.get());
  if (dynamic_cast<TPNGObject*>(FPicture->Graphic()))
    PictureChanged();
  return S_OK;
}

void TktxPictureView::GetData() {
  TktxView::GetData();
  // A file link wins over a data field: this branch returns before the blob is looked at, even
  // when the file is missing.
  if (!FileLink.empty()) {
    // Expanding a copy keeps the expression in FileLink, so the next record can give another name.
    AnsiString name = FileLink;
    if (name.find('[') != AnsiString::npos)
      ExpandTagExpressions(name);
    if (!FileExists(name)) {
      FPicture->SetGraphic(nullptr);
      return;
    }
    // A damaged file shows as no picture, as damaged blob data does.
    try {
      FPicture->LoadFromFile(name);
    } catch (const Exception& e) {
      FPicture->SetGraphic(nullptr);
      if (TktxReport* report = Report())
        report->Errors->Add(Name() + ": " + e.Message());
    }
    return;
  }
  if (HasDataBinding() && DataSet()->IsBlobField(DataField)) {
    TMemoryStream blob;
    DataSet()->AssignBlobTo(DataField, &blob);
    LoadPictureFromStream(&blob, true);
  }
}

TRect TktxPictureView::PlacedRect() const {
  TRect rect{X, Y, X1, Y1};
  const Integer width = FPicture->Width(), height = FPicture->Height();
  if (Stretched) {
    if (KeepAspectRatio && width > 0 && height > 0) {
      const Extended kx = Extended(DX) / width, ky = Extended(DY) / height;
      // The smaller factor wins, so the picture fits both ways. A 100 by 100 picture in a 200 by
      // 100 box has kx 2 and ky 1: the height stays, the width becomes 100, and Center then moves
      // it right by 50.
      if (ky > kx)
        rect.Bottom = rect.Top + RoundPixel(height * kx);
      else
        rect.Right = rect.Left + RoundPixel(width * ky);
      if (Center) {
        const Integer dx = (DX - (rect.Right - rect.Left)) / 2;
        const Integer dy = (DY - (rect.Bottom - rect.Top)) / 2;
        rect = TRect{rect.Left + dx, rect.Top + dy, rect.Right + dx, rect.Bottom + dy};
      }
    }
    return rect;
  }
  const Integer scaledWidth = RoundPixel(FScaleX * width);
  const Integer scaledHeight = RoundPixel(FScaleY * height);
  if (Center) {
    // A picture larger than the box gives a negative shift and sticks out on both sides: 300 wide
    // in 200 moves left by 50. Draw clips what lies outside.
    rect.Left += (DX - scaledWidth) / 2;
    rect.Top += (DY - scaledHeight) / 2;
  }
  return TRect{rect.Left, rect.Top, rect.Left + scaledWidth, rect.Top + scaledHeight};
}

void TktxPictureView::Draw(TCanvas* canvas, Extended scaleX, Extended scaleY, Extended offsetX,
                           Extended offsetY) {
  BeginDraw(canvas, scaleX, scaleY, offsetX, offsetY);
  DrawBackground();
  TGraphic* graphic = FPicture->Graphic();
  if (graphic && !graphic->Empty()) {
    const TRect target = PlacedRect();
    auto draw = [&] {
      DrawGraphicScaled(canvas, target, graphic, IsPrinting, HightQuality, FTransparent,
                        TransparentColor);
    };
    if (Stretched) {
      draw();
    } else {
      // Only an unstretched picture can reach past the box, so only it is clipped. The saved state
      // is restored even if drawing throws, or the clip would also cut later drawing on this
      // canvas.
      const Integer saved = canvas->SaveDC();
      canvas->IntersectClipRect(TRect{X, Y, X1, Y1});
      TryFinally(draw, [&] { canvas->RestoreDC(saved); });
    }
  } else if (IsDesigning) {
    // An empty picture shows the picture object's icon in the designer.
    GetResources()->GetObjectImages()->Draw(canvas, X + 1, Y + 2, 3);
  }
  DrawFrame();
}

AnsiString TktxPictureView::Diff(TktxComponent* sourceComponent) {
  // The prepared page keeps only the picture's number in the store's cache.
  TktxReport* report = Report();
  // Must run before ImageIndex is written below, as storing the picture is what gives the number.
  // Clearing the flag lets later calls reuse the number instead of storing the same picture again;
  // with no preview pages the flag stays set.
  if (PictureChangedFlag && report && report->PreviewPages()) {
    report->PreviewPages()->AddPicture(this);
    PictureChangedFlag = false;
  }
  AnsiString text = " " + TktxView::Diff(sourceComponent);
  AddDiffAttr(text, "ImageIndex", IntToStr(ImageIndex));
  // Transparent and TransparentColor are left out at false and white, while ImageIndex is added
  // without such a test.
  if (FTransparent)
    AddDiffAttr(text, "Transparent", "1");
  if (TransparentColor != clWhite)
    AddDiffAttr(text, "TransparentColor", IntToStr(TransparentColor));
  return text;
}
