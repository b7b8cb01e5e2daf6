// Placing, showing and redrawing windows, and layered (translucent) windows.
//
// A window here is a windowed control's handle, so these calls act on the
// control: a window's position and size are the control's bounds (client
// coordinates of the parent for a child, screen coordinates for a top-level
// window), and whether a window shows is the control's Visible. A popup
// window (see Controls.h) never takes activation however it is shown; a form
// shown through these calls becomes active like Show.
#pragma once

#include "platform/ui/Controls.h"

// --- showing ---------------------------------------------------------------
constexpr Integer SW_HIDE = 0;
constexpr Integer SW_SHOWNORMAL = 1;
constexpr Integer SW_NORMAL = 1;
constexpr Integer SW_SHOWMINIMIZED = 2;
constexpr Integer SW_SHOWMAXIMIZED = 3;
constexpr Integer SW_MAXIMIZE = 3;
constexpr Integer SW_SHOWNOACTIVATE = 4;
constexpr Integer SW_SHOW = 5;
constexpr Integer SW_MINIMIZE = 6;
constexpr Integer SW_SHOWMINNOACTIVE = 7;
constexpr Integer SW_SHOWNA = 8;
constexpr Integer SW_RESTORE = 9;

// Shows or hides the window (SW_HIDE makes the control invisible, the
// other commands visible; the minimise and maximise commands set a form's
// WindowState). Answers whether it was visible before.
bool ShowWindow(HWND handle, Integer command);

// --- placing -----------------------------------------------------------------
// The place in the z-order SetWindowPos puts a window at.
const HWND HWND_TOP = nullptr;
extern const HWND HWND_BOTTOM;
extern const HWND HWND_TOPMOST;
extern const HWND HWND_NOTOPMOST;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;

// Moves and sizes the window, changes its place in the z-order (HWND_TOP,
// HWND_BOTTOM, a sibling to go behind, or HWND_TOPMOST / HWND_NOTOPMOST for a
// top-level window) and shows or hides it, as the flags say. With
// SWP_NOREDRAW nothing is invalidated by the move itself; SWP_FRAMECHANGED
// applies the styles set with SetWindowLong and repaints the frame.
bool SetWindowPos(HWND handle, HWND insertAfter, Integer x, Integer y, Integer width,
                  Integer height, UINT flags);
bool MoveWindow(HWND handle, Integer x, Integer y, Integer width, Integer height, bool repaint);

// Sets GWL_STYLE or GWL_EXSTYLE; the new styles take effect on the window's
// frame, scroll bars and (WS_EX_LAYERED, WS_EX_TOPMOST) on a top-level
// window. Answers the old value.
LongInt SetWindowLong(HWND handle, Integer index, LongInt value);

// The window rectangle for a client rectangle of a window with these styles:
// the border (WS_BORDER 1, WS_DLGFRAME or WS_EX_DLGMODALFRAME 3, WS_THICKFRAME
// 4 pixels), the edges (WS_EX_CLIENTEDGE 2, WS_EX_STATICEDGE 1), the caption
// (a small one for WS_EX_TOOLWINDOW) and a menu bar added around it.
bool AdjustWindowRectEx(TRect& rect, DWORD style, bool menu, DWORD exStyle);

// --- redrawing ---------------------------------------------------------------
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// Invalidates (RDW_INVALIDATE) or validates (RDW_VALIDATE) rect, or the
// whole client area when rect is nullptr, of the window and with
// RDW_ALLCHILDREN of its child windows; RDW_FRAME repaints the non-client
// part too and RDW_UPDATENOW paints at once.
bool RedrawWindow(HWND handle, const TRect* rect, HRGN region, UINT flags);
// The bounds of the part waiting to be painted; false when nothing waits.
bool GetUpdateRect(HWND handle, TRect* rect, bool erase);
// Holds the painting of one window (nullptr lets it go and repaints it).
// False when another window is locked already.
bool LockWindowUpdate(HWND handle);

// --- the speaker -------------------------------------------------------------
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
// Sounds the window system's bell.
bool MessageBeep(UINT type);

// --- layered windows ----------------------------------------------------------
constexpr DWORD LWA_COLORKEY = 0x00000001;
constexpr DWORD LWA_ALPHA = 0x00000002;
// Whether top-level windows can be translucent here (always).
bool LayeredWindowsAvailable();
// A top-level window with WS_EX_LAYERED shows with the alpha (LWA_ALPHA,
// 0..255) and without the pixels of the colour key (LWA_COLORKEY).
bool SetLayeredWindowAttributes(HWND handle, TColor key, Byte alpha, DWORD flags);
bool GetLayeredWindowAttributes(HWND handle, TColor* key, Byte* alpha, DWORD* flags);
