// Creating the Win32 window: the single-instance check (a named mutex, then a window of the
// class named after the caption), the window class, the window centred with its frame, and the
// screen saver held off while it is open; and taking all that down again.
// Uses: user32, kernel32 (the mutex) and the other Win32 window files through win32_window.h.
// Cannot: see a copy that runs in another session or as another user (the mutex is per session).
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/core/backend.h"
#include "platform/core/log.h"
#include "platform/core/notice.h"
#include "platform/win32/msaa_accessible.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_window.h"

namespace platform::backend {
namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;

HINSTANCE instance = nullptr;
HANDLE instanceMutex = nullptr;
HWND window = nullptr;
std::wstring className;
bool classRegistered = false;
bool opening = false;

bool screenSaverChanged = false;
BOOL screenSaverWasActive = FALSE;

// The session's namespace: another user's copy on the same machine does not count.
std::wstring InstanceMutexName() {
  std::wstring name = L"Local\\" + className + L" single instance";
  std::replace(name.begin() + 6, name.end(), L'\\', L'/');
  return name;
}

}  // namespace

HWND MainWindow() {
  return window;
}

bool WindowOpening() {
  return opening;
}

void Fail(const std::string& reason) {
  LogUtf8(reason + " (error " + std::to_string(GetLastError()) + ")");
}

int Open(const std::string& titleUtf8, int width, int height) {
  instance = GetModuleHandleW(nullptr);
  StartClock();
  className = WideFromUtf8(titleUtf8);
  // Looking for the window and making one are two steps: of two copies started at once, only
  // the one that creates the mutex goes on to them.
  instanceMutex = CreateMutexW(nullptr, FALSE, InstanceMutexName().c_str());
  if (instanceMutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
    if (instanceMutex == nullptr)
      Fail("the single-instance mutex cannot be created");
    else
      LogUtf8("another copy of the program is starting or running: no window is made");
    if (instanceMutex != nullptr) NoticeAnotherCopyRuns("");
    if (instanceMutex != nullptr) CloseHandle(instanceMutex);
    instanceMutex = nullptr;
    return -1;
  }
  // The window class is named after the caption: a window of it means another copy runs.
  if (FindWindowW(className.c_str(), nullptr) != nullptr) {
    LogUtf8("another copy of the program is running: no window is made");
    NoticeAnotherCopyRuns("");
    CloseHandle(instanceMutex);
    instanceMutex = nullptr;
    return -1;
  }
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = className.c_str();
  if (RegisterClassExW(&windowClass) == 0) {
    Fail("the window class cannot be registered");
    return -1;
  }
  classRegistered = true;
  // The client area's corner goes where centring the whole framed window would put it.
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  const int outerWidth = frame.right - frame.left;
  const int outerHeight = frame.bottom - frame.top;
  const int clientX = (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2;
  const int clientY = (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2;
  opening = true;
  SetPictureSize(width, height);
  window = CreateWindowExW(kExStyle, className.c_str(), className.c_str(), kStyle,
                           clientX + frame.left, clientY + frame.top, outerWidth, outerHeight,
                           nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    opening = false;
    Fail("the window cannot be created");
    return -1;
  }
  // Sized and placed for its monitor's DPI before it is shown.
  FitWindowToMonitor(window, nullptr);
  ShowWindow(window, SW_SHOW);
  BringWindowToTop(window);
  SetForegroundWindow(window);
  UpdateWindow(window);
  opening = false;
  if (SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &screenSaverWasActive, 0) &&
      screenSaverWasActive) {
    // For this logon only: the user's setting is not written.
    screenSaverChanged = SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
  }
  StartPacing();
  StartAccessibility(window);
  RECT client{};
  GetClientRect(window, &client);
  POINT corner{0, 0};
  ClientToScreen(window, &corner);
  LogUtf8("window created, client area " + std::to_string(client.right) + "x" +
          std::to_string(client.bottom) + " at " + std::to_string(corner.x) + "," +
          std::to_string(corner.y) + " on the screen");
  return 0;
}

void Close() {
  StopAccessibility();
  HWND closing = window;
  window = nullptr;
  if (closing != nullptr) DestroyWindow(closing);
}

void Release() {
  Close();
  if (classRegistered) UnregisterClassW(className.c_str(), instance);
  classRegistered = false;
  if (screenSaverChanged) SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
  screenSaverChanged = false;
  StopPacing();
  if (instanceMutex != nullptr) CloseHandle(instanceMutex);
  instanceMutex = nullptr;
  ForgetHalfCharacter();
  ResetInputMethod();
}

}  // namespace platform::backend
