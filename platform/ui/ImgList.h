// Image lists: a row of equally sized images with their masks, drawn
// normally or greyed (the look of a disabled button or menu item), and the
// change links through which tool bars, menus and actions learn that the
// images changed.
#pragma once

#include <QImage>

#include <vector>

#include "platform/ui/Graphics.h"

class TCustomImageList;

// Tells its owner (a tool bar, a menu) that the image list changed.
class TChangeLink : public TObject {
  RUNTIME_CLASS(TChangeLink, TObject)
 public:
  ~TChangeLink() override;
  TCustomImageList* Sender() const { return FSender; }
  void Change();
  TNotifyEvent OnChange;

 private:
  friend class TCustomImageList;
  TCustomImageList* FSender = nullptr;
};

enum class TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
using enum TDrawingStyle;
enum class TImageType { itImage, itMask };
using enum TImageType;

class TCustomImageList : public TComponent {
  RUNTIME_CLASS(TCustomImageList, TComponent)
 public:
  explicit TCustomImageList(TComponent* owner);
  TCustomImageList(Integer width, Integer height);
  ~TCustomImageList() override;

  void Assign(TPersistent* source) override;

  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  // A new size empties the list.
  void SetWidth(Integer value);
  void SetHeight(Integer value);
  void SetSize(Integer width, Integer height);
  Integer Count() const { return static_cast<Integer>(FImages.size()); }
  // The colour under the images when drawn; clNone draws them transparent.
  TColor BkColor() const { return FBkColor; }
  void SetBkColor(TColor value);
  TColor BlendColor() const { return FBlendColor; }
  void SetBlendColor(TColor value) { FBlendColor = value; }
  bool Masked() const { return FMasked; }
  void SetMasked(bool value) { FMasked = value; }
  Integer AllocBy() const { return FAllocBy; }
  void SetAllocBy(Integer value) { FAllocBy = value; }
  TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
  void SetDrawingStyle(TDrawingStyle value) { FDrawingStyle = value; }

  // Adds the images of a bitmap (one per Width pixels of it); mask pixels
  // that are white leave the image's pixel out. Answers the first new index.
  Integer Add(TBitmap* image, TBitmap* mask);
  // As Add, leaving out the pixels of maskColor (clDefault: the colour of
  // the bottom-left pixel; clNone: nothing is left out).
  Integer AddMasked(TBitmap* image, TColor maskColor);
  void Replace(Integer index, TBitmap* image, TBitmap* mask);
  void ReplaceMasked(Integer index, TBitmap* image, TColor maskColor);
  void Delete(Integer index);
  void Clear();
  void Move(Integer curIndex, Integer newIndex);

  // Draws image `index` with its top left at (x, y); a disabled image is
  // drawn in the embossed grey of disabled items.
  void Draw(TCanvas* canvas, Integer x, Integer y, Integer index, bool enabled = true);
  void Draw(TCanvas* canvas, Integer x, Integer y, Integer index, TDrawingStyle style,
            TImageType type, bool enabled = true);
  // Copies image `index` into bitmap (sized to the list's images; left-out
  // pixels take BkColor, or clBtnFace when it is clNone).
  void GetBitmap(Integer index, TBitmap* image);
  // The image with its mask in the alpha channel (empty for a bad index).
  QImage Image(Integer index) const;
  // The disabled look of image `index`.
  QImage DisabledImage(Integer index) const;

  void RegisterChanges(TChangeLink* link);
  void UnRegisterChanges(TChangeLink* link);
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  TNotifyEvent OnChange;

 protected:
  virtual void Change();

 private:
  Integer AddImages(const QImage& image, const QImage& mask);
  void CheckIndex(Integer index) const;

  Integer FWidth = 16;
  Integer FHeight = 16;
  TColor FBkColor = clNone;
  TColor FBlendColor = clNone;
  bool FMasked = true;
  Integer FAllocBy = 4;
  TDrawingStyle FDrawingStyle = dsNormal;
  Integer FUpdateCount = 0;
  bool FChanged = false;
  std::vector<QImage> FImages;
  std::vector<TChangeLink*> FLinks;
};

class TImageList : public TCustomImageList {
  RUNTIME_CLASS(TImageList, TCustomImageList)
 public:
  using TCustomImageList::TCustomImageList;
};
