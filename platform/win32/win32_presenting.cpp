// Presenting on Win32: the changed rows drawn with SetDIBitsToDevice (stretched by whole
// factors on high-density desktops), and frames paced by the
// compositor or a relative waitable timer on the performance counter's deadlines, which is also
// the program's clock.
// Uses: GDI (SetDIBitsToDevice), dwmapi (DwmFlush), kernel32's waitable timers and performance
// counter.
// Cannot: scale the picture itself for high-density screens: the program does not declare
// itself DPI-aware, so Windows stretches its window there.
#include <windows.h>
// windows.h first: the headers below need its types.
#include <dwmapi.h>

#include <algorithm>
#include <string>

#include "platform/core/backend.h"
#include "platform/core/frame_deadline.h"
#include "platform/core/log.h"
#include "platform/win32/win32_window.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform::backend {
namespace {

HANDLE frameTimer = nullptr;
bool paceByCompositor = false;
int refreshRate = 60;
FrameDeadline frameDeadline;  // in performance counter ticks

LARGE_INTEGER counterFrequency{};
LARGE_INTEGER counterStart{};

}  // namespace

void StartClock() {
  QueryPerformanceFrequency(&counterFrequency);
  QueryPerformanceCounter(&counterStart);
}

long long CounterFrequency() {
  return counterFrequency.QuadPart;
}

void StartPacing() {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  int refresh = 60;
  if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1)
    refresh = static_cast<int>(mode.dmDisplayFrequency);
  refreshRate = refresh;
  frameDeadline = {};
  BOOL composition = FALSE;
  paceByCompositor = SUCCEEDED(DwmIsCompositionEnabled(&composition)) && composition;
  if (!paceByCompositor) {
    frameTimer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
    if (frameTimer == nullptr) frameTimer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  }
  LogUtf8("presenting paced " +
          std::string(paceByCompositor ? "by the compositor" : "by a relative timer") + ", " +
          std::to_string(refresh) + " Hz");
}

void StopPacing() {
  if (frameTimer != nullptr) CloseHandle(frameTimer);
  frameTimer = nullptr;
}

void Show(const Surface& picture, int firstRow, int endRow) {
  HWND window = MainWindow();
  if (window == nullptr) return;
  endRow = std::min(endRow, picture.height);
  if (firstRow >= endRow) return;
  const int rows = endRow - firstRow;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -rows;  // top-down, starting at the first changed row
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC paintDc = PaintDc();
  HDC dc = paintDc != nullptr ? paintDc : GetDC(window);
  if (dc == nullptr) return;
  const void* bits = &picture.pixels[static_cast<size_t>(firstRow) * picture.width];
  const int scale = WindowScale();
  if (scale == 1) {
    SetDIBitsToDevice(dc, 0, firstRow, static_cast<DWORD>(picture.width), static_cast<DWORD>(rows),
                      0, 0, 0, static_cast<UINT>(rows), bits, &info, DIB_RGB_COLORS);
  } else {
    // Each pixel a sharp square block: no smoothing between them.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 0, firstRow * scale, picture.width * scale, rows * scale, 0, 0, picture.width,
                  rows, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  }
  if (dc != paintDc) ReleaseDC(window, dc);
}

// GDI keeps no picture of the window's that the program could read: the platform keeps its copy.
bool KeepsShownPicture() {
  return false;
}
bool RowShown(const Surface&, int) {
  return false;
}
void ReadShown(Surface*) {}

// With composition on, DwmFlush returns at the compositor's next frame; else the thread sleeps
// to the next deadline on the performance counter, which a change of the clock does not move,
// for a relative time of at most one frame; a late frame moves the deadline on.
void PaceFrame() {
  OnFrameForKeptComposition();
  if (paceByCompositor && SUCCEEDED(DwmFlush())) return;
  if (counterFrequency.QuadPart == 0) QueryPerformanceFrequency(&counterFrequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  long long wait = NextFrameWait(&frameDeadline, now.QuadPart,
                                 std::max(1LL, counterFrequency.QuadPart / refreshRate));
  long long units = TicksToHundredNanoseconds(wait, counterFrequency.QuadPart);
  // The timeout is a guard only: the timer itself fires within the frame.
  const DWORD frameMillis = static_cast<DWORD>(units / 10'000 + 1);
  LARGE_INTEGER due;
  due.QuadPart = -units;  // negative: relative to now
  if (frameTimer != nullptr && SetWaitableTimer(frameTimer, &due, 0, nullptr, nullptr, FALSE))
    WaitForSingleObject(frameTimer, frameMillis);
  else
    Sleep(frameMillis - 1);
}

// The window's start reads nothing of the environment that the program would set.
void PrepareEnvironment() {}

int Millis() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  if (counterFrequency.QuadPart == 0) QueryPerformanceFrequency(&counterFrequency);
  return static_cast<int>((now.QuadPart - counterStart.QuadPart) * 1000 /
                          counterFrequency.QuadPart);
}

}  // namespace platform::backend
