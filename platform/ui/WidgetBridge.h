// The Qt widget that is the window of a windowed control. It turns Qt's
// input into queued messages for the control (keys go to the window that has
// the focus, mouse messages to the window under the mouse or the capturing
// one), keeps the window's non-client part (border and scroll bars) and a
// backing image that the control paints into through WM_PAINT: invalid
// parts are repainted on the next paint event, and the image is what the
// screen shows. Code that draws on a control outside its paint draws into
// the backing image too, so XOR drawing and ScrollWindowEx work on pixels.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "platform/ui/Controls.h"

class QScrollBar;

class WidgetBridge : public QWidget {
 public:
  WidgetBridge(TWinControl* control, QWidget* parent, Qt::WindowFlags flags);
  ~WidgetBridge() override;

  TWinControl* Control() const { return FControl; }
  // The control is going away: the widget forgets it.
  void DetachControl() { FControl = nullptr; }

  DWORD Style() const { return FStyle; }
  DWORD ExStyle() const { return FExStyle; }
  void SetStyles(DWORD style, DWORD exStyle);

  // The client rectangle in widget coordinates (inside the border, the
  // menu bar of a form and the scroll bars).
  QRect ClientRectInWidget() const;
  // The non-client part (border, menu bar) is painted again.
  void InvalidateNonClient();

  // Invalidation and painting; regions in client coordinates.
  void InvalidateClient(const QRegion& region);
  void ValidateClient(const QRegion& region);
  const QRegion& InvalidRegion() const { return FInvalid; }
  // Paints the invalid part into the backing image now.
  void PaintNow();
  bool Redraw() const { return FRedraw; }
  void SetRedraw(bool value);
  QImage& Backing();
  // Moves pixels of the client area (client coordinates).
  void ScrollClient(Integer dx, Integer dy, const QRect& scrollRect, const QRect& clipRect,
                    QRegion& uncovered);
  // Canvases bound to the backing image outside a paint let go of it before
  // the widget paints.
  void AddBackingUser(TControlCanvas* canvas);
  void RemoveBackingUser(TControlCanvas* canvas);

  // Scroll bars (SB_HORZ / SB_VERT).
  TScrollInfo& ScrollInfo(Integer bar) { return FScrollInfo[bar]; }
  bool ScrollBarShown(Integer bar) const { return FBarShown[bar]; }
  void SetScrollBarForced(Integer bar, bool show);
  // Shows or hides the bars by their range and style; true when the client
  // area changed.
  bool UpdateScrollBars();

  // Caret drawing: the caret bar in client coordinates (empty: none).
  void SetCaretRect(const QRect& rect);

  // A layered top-level window: shown with the alpha, without the pixels
  // of the colour key (clNone: none).
  void SetLayered(TColor key, Byte alpha, DWORD flags);
  TColor LayeredKey() const { return FLayeredKey; }
  Byte LayeredAlpha() const { return FLayeredAlpha; }
  DWORD LayeredFlags() const { return FLayeredFlags; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  // The window manager's last word on a top-level window's size is what the
  // control follows, also when Qt keeps it to itself (below).
  void FollowWindowManagersSize();
  // Runs a call from the window system; an exception goes to the
  // application's handler.
  template <typename Call>
  void Guarded(Call call);
  bool HandleEvent(QEvent* event);
  void UpdateLayeredMask();
  void PaintNonClient(QPainter& painter);
  void LayoutScrollBars();
  void ScrollBarAction(Integer bar, int action);
  void ScrollBarReleased(Integer bar);
  void HandleKey(QKeyEvent* event, bool down);
  void HandleMouse(QMouseEvent* event);
  // A click on a form's menu bar.
  void QueueNonClientMouse(QMouseEvent* event);
  void HandleWheel(QWheelEvent* event);
  void HandleEnterLeave(bool enter);
  QMargins NonClientMargins() const;

  TWinControl* FControl;
  DWORD FStyle = 0;
  DWORD FExStyle = 0;
  QImage FBacking;
  QRegion FInvalid;
  bool FNonClientInvalid = true;
  bool FRedraw = true;
  std::vector<TControlCanvas*> FBackingUsers;
  TScrollInfo FScrollInfo[2];
  bool FBarShown[2] = {false, false};
  bool FBarForced[2] = {false, false};
  QScrollBar* FBars[2] = {nullptr, nullptr};
  bool FSettingBar = false;
  QRect FCaretRect;
  TColor FLayeredKey = clNone;
  Byte FLayeredAlpha = 255;
  DWORD FLayeredFlags = 0;
  // The size last followed by FollowWindowManagersSize.
  QSize FFollowedSize;
};
