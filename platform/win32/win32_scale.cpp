// The window's scale on high-density desktops: the largest whole factor, up to the monitor's
// own (its DPI over 96), at which the framed window fits the monitor's work area. Every pixel
// of the picture becomes a square block of that many window pixels.
// Uses: GetDpiForWindow where user32 has it (else the screen's LOGPIXELSX) and the monitor's
// work area.
// Cannot: scale by a fraction: a monitor at 150% shows the picture at one window pixel each.
#include <windows.h>

#include <string>

#include "platform/core/log.h"
#include "platform/win32/win32_window.h"

namespace platform::backend {
namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;
constexpr int kBaseDpi = 96;

int scale = 1;
int pictureWidth = 0;
int pictureHeight = 0;

// Windows 10's per-monitor functions, where the system has them.
using DpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

template <typename Function>
Function User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                : nullptr;
}

// The screen's DPI as the system gives it to the whole program (older systems, or a window not
// yet made).
int SystemDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : kBaseDpi;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kBaseDpi;
}

int WindowDpi(HWND window) {
  static const auto dpiForWindow = User32Function<DpiForWindowFunction>("GetDpiForWindow");
  UINT dpi = dpiForWindow && window ? dpiForWindow(window) : 0;
  return dpi > 0 ? static_cast<int>(dpi) : SystemDpi();
}

// The frame around a client area of that size, at that DPI.
RECT FramedRect(int clientWidth, int clientHeight, int dpi) {
  static const auto adjustForDpi = User32Function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
  RECT rect{0, 0, clientWidth, clientHeight};
  if (!adjustForDpi || !adjustForDpi(&rect, kStyle, FALSE, kExStyle, static_cast<UINT>(dpi)))
    AdjustWindowRectEx(&rect, kStyle, FALSE, kExStyle);
  return rect;
}

RECT WorkArea(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcWork;
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

int FittingScale(int dpi, const RECT& area) {
  int most = dpi / kBaseDpi;
  for (int s = most; s > 1; --s) {
    RECT framed = FramedRect(pictureWidth * s, pictureHeight * s, dpi);
    if (framed.right - framed.left <= area.right - area.left &&
        framed.bottom - framed.top <= area.bottom - area.top)
      return s;
  }
  return 1;
}

}  // namespace

int WindowScale() {
  return scale;
}

void SetPictureSize(int width, int height) {
  pictureWidth = width;
  pictureHeight = height;
}

// Sizes the window for the DPI of its monitor and places it: centred in the work area, or with
// its corner at where (a monitor change suggests the rectangle).
void FitWindowToMonitor(HWND window, const RECT* suggested) {
  int dpi = WindowDpi(window);
  HMONITOR monitor = suggested ? MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST)
                               : MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  RECT area = WorkArea(monitor);
  scale = FittingScale(dpi, area);
  RECT framed = FramedRect(pictureWidth * scale, pictureHeight * scale, dpi);
  int outerWidth = framed.right - framed.left;
  int outerHeight = framed.bottom - framed.top;
  // The client area's corner goes where centring the whole framed window would put it.
  int x = suggested ? suggested->left
                    : area.left + (area.right - area.left - outerWidth) / 2 + framed.left;
  int y = suggested ? suggested->top
                    : area.top + (area.bottom - area.top - outerHeight) / 2 + framed.top;
  SetWindowPos(window, nullptr, x, y, outerWidth, outerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  // Where the frame came out otherwise than asked, the client area is made right.
  RECT client{};
  GetClientRect(window, &client);
  int wantWidth = pictureWidth * scale;
  int wantHeight = pictureHeight * scale;
  if (client.right != wantWidth || client.bottom != wantHeight)
    SetWindowPos(window, nullptr, 0, 0, outerWidth + wantWidth - client.right,
                 outerHeight + wantHeight - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  HDC screen = GetDC(nullptr);
  int bits = screen ? GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  LogUtf8("desktop: " + std::to_string(bits) + " bits a pixel, " + std::to_string(dpi) + " dpi; " +
          std::to_string(scale) + " window pixels a pixel");
  InvalidateRect(window, nullptr, FALSE);
}

}  // namespace platform::backend
