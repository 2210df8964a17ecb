// The Win32 window's messages turned into the platform's input events: keys as scan codes,
// characters from WM_CHAR, mouse presses, activation, minimising, repaints and closing; and the
// pointer's state. The input method's messages go to imm_input.cpp.
// Uses: user32 (messages, key and cursor state), imm_input.cpp for the input method's messages.
// Cannot: be resized, maximised or made full-screen.
#include "platform/win32/win32_window.h"

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/input_dispatch.h"
#include "platform/core/session.h"
#include "platform/win32/imm_translation.h"
#include "platform/win32/msaa_accessible.h"

namespace platform::backend {
namespace {

constexpr WPARAM kScreenSaveCommand = 0xF140;
constexpr WPARAM kMonitorPowerCommand = 0xF170;

HDC paintDc = nullptr;      // inside WM_PAINT, where presenting draws
wchar_t highSurrogate = 0;  // the first half of a character that WM_CHAR sends in two

int Mods() {
  int mods = 0;
  if (GetKeyState(VK_SHIFT) < 0) mods |= kModShift;
  if (GetKeyState(VK_CONTROL) < 0) mods |= kModCtrl;
  if (GetKeyState(VK_MENU) < 0) mods |= kModAlt;
  if (GetKeyState(VK_CAPITAL) & 1) mods |= kModCaps;
  if (GetKeyState(VK_NUMLOCK) & 1) mods |= kModNum;
  return mods;
}

// The scan code in bits 16 to 23 of lParam; bit 24 marks the extended keys, which the program
// numbers from 0x80 on. A key injected by its virtual key alone (on-screen keyboards, tools)
// has none: the layout's scan code for the virtual key stands in, else 0.
int ScanCode(WPARAM virtualKey, LPARAM lParam) {
  int scan = static_cast<int>((lParam >> 16) & 0xFF);
  if (scan != 0) return (lParam & (1 << 24)) ? 0x80 | scan : scan;
  UINT mapped = MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC_EX);
  if ((mapped & 0xFF) == 0 || (mapped >> 8) == 0xE1) return 0;
  return (mapped >> 8) == 0xE0 ? 0x80 | (mapped & 0xFF) : static_cast<int>(mapped & 0xFF);
}

void Character(wchar_t unit) {
  if (IS_HIGH_SURROGATE(unit)) {
    highSurrogate = unit;
    return;
  }
  std::u16string text;
  if (IS_LOW_SURROGATE(unit) && highSurrogate != 0) text += static_cast<char16_t>(highSurrogate);
  highSurrogate = 0;
  // Control characters come from here as the layout makes them (Ctrl+C where the layout has
  // its C); Ctrl+@ (0) and Ctrl+Backspace (DEL) are none the queue takes.
  if (unit == 0 || unit == 127) return;
  text += static_cast<char16_t>(unit);
  DispatchInput({.kind = InputEvent::kText, .mods = Mods(), .text = imm::Utf16ToUtf8(text)});
}

int ButtonBit(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      return 1;
    case WM_RBUTTONDOWN:
      return 2;
    case WM_MBUTTONDOWN:
      return 4;
    default:
      return GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? 8 : 16;
  }
}

}  // namespace

HDC PaintDc() {
  return paintDc;
}

void ForgetHalfCharacter() {
  highSurrogate = 0;
}

namespace {

std::array<bool, 256> downSeen{};  // by scan code: the key's press came as a message
// Releases of keys whose presses the input method took, held back for kReleaseHeldBackMs.
std::vector<InputEvent> releasesHeldBack;
constexpr UINT_PTR kReleaseTimer = 1;
constexpr UINT kReleaseHeldBackMs = 100;

void DispatchHeldBackReleases(HWND hwnd) {
  KillTimer(hwnd, kReleaseTimer);
  std::vector<InputEvent> releases;
  releases.swap(releasesHeldBack);
  for (const InputEvent& release : releases) DispatchInput(release);
}

}  // namespace

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      // The key's characters follow as WM_CHAR, control characters too.
      InputEvent event{.kind = down ? InputEvent::kKeyDown : InputEvent::kKeyUp,
                       .key = ScanCode(wParam, lParam),
                       .mods = Mods(),
                       .virtualKey = static_cast<int>(wParam),
                       .charactersSent = true};
      if (wParam == VK_PROCESSKEY) event.mods |= kModImeProcessed;
      if (event.key > 0 && event.key < 256) {
        bool& seen = downSeen[static_cast<size_t>(event.key)];
        // An input method that filters keys before they become messages (an X input method
        // under Wine) takes the press of a key while it is open, even where the window has no
        // context and no field is open; the release still comes. The key was pressed on the
        // idle screen all the same: it counts as held from its release for a moment, so that
        // keys held together count together although their releases come a frame apart.
        if (!down && !seen && PressMayGoToInputMethod()) {
          DispatchInput({.kind = InputEvent::kKeyDown,
                         .key = event.key,
                         .mods = event.mods | kModImeProcessed,
                         .virtualKey = VK_PROCESSKEY,
                         .charactersSent = true});
          releasesHeldBack.push_back(event);
          SetTimer(hwnd, kReleaseTimer, kReleaseHeldBackMs, nullptr);
          return 0;
        }
        seen = down;
      }
      DispatchInput(event);
      // Alt+F4 and Alt+Space are the system's.
      if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP)
        return DefWindowProcW(hwnd, message, wParam, lParam);
      return 0;
    }
    case WM_CHAR:
      Character(static_cast<wchar_t>(wParam));
      return 0;
    case WM_SYSCHAR:  // Alt with a key does nothing but open the system menu with Space
      return wParam == L' ' ? DefWindowProcW(hwnd, message, wParam, lParam) : 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      DispatchInput({.kind = InputEvent::kMouseDown, .key = ButtonBit(message, wParam)});
      return message == WM_XBUTTONDOWN ? TRUE : 0;
    // The buttons are read as held from the system; a release still ends a rest, as the boxes'
    // outlines come back once the button is up. Wine tells the held state late: a rest may have
    // begun with the button still down.
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
      NoteInput();
      return message == WM_XBUTTONUP ? TRUE : 0;
    case WM_ACTIVATE:
      if (!WindowOpening()) {
        bool inactive = LOWORD(wParam) == WA_INACTIVE;
        if (inactive) DispatchHeldBackReleases(hwnd);
        if (inactive)
          KeepComposition();
        else
          OnReactivation();
        DispatchInput({.kind = inactive ? InputEvent::kFocusLost : InputEvent::kFocusGained});
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_TIMER:
      if (wParam == kReleaseTimer) DispatchHeldBackReleases(hwnd);
      return 0;
    case WM_DPICHANGED:  // moved to a monitor of another DPI
      FitWindowToMonitor(hwnd, reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_SIZE:
      DispatchInput(
          {.kind = wParam == SIZE_MINIMIZED ? InputEvent::kMinimized : InputEvent::kRestored});
      return 0;
    case WM_ERASEBKGND:  // black until the first frame; then every repaint presents
      return CurrentSession().open ? 1 : DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT paint;
      paintDc = BeginPaint(hwnd, &paint);
      DispatchInput({.kind = InputEvent::kExposed});
      EndPaint(hwnd, &paint);
      paintDc = nullptr;
      return 0;
    }
    case WM_GETOBJECT:  // a screen reader asks for the client area's objects
      return AccessibleObjectMessage(hwnd, wParam, lParam);
    case WM_CLOSE:  // the close button, the system menu and Alt+F4
      DispatchInput({.kind = InputEvent::kClose});
      return 0;
    case WM_SYSCOMMAND: {
      WPARAM command = wParam & 0xFFF0;
      if ((command == kScreenSaveCommand || command == kMonitorPowerCommand) &&
          CurrentSession().active)
        return 0;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_IME_SETCONTEXT:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_NOTIFY:
    case WM_IME_CHAR:
    case kGiveBackComposition:
      return ImeMessage(hwnd, message, wParam, lParam);
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void PollEvents() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      DispatchInput({.kind = InputEvent::kClose});
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// A frame asks for several keys within microseconds; one pass over the queue a millisecond
// sees the same messages.
void PollEventsForQuery() {
  static LONGLONG lastPoll = 0;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  if (lastPoll != 0 && (now.QuadPart - lastPoll) * 1000 < CounterFrequency()) return;
  lastPoll = now.QuadPart;
  PollEvents();
}

// No timeout: activation, closing and repaints all arrive as messages.
void WaitEvents() {
  WaitMessage();
  PollEvents();
}

// No frame is due: one wait on the thread's messages (input, the input method's, a screen
// reader's requests, COM's) and the program's own moment. What arrives is dispatched here, so
// a screen reader is answered at once; the rest ends when something reached the program.
void Rest(int untilMs) {
  const Session& session = CurrentSession();
  const int serial = session.inputSerial;
  while (session.open) {
    DWORD timeout = INFINITE;
    if (untilMs >= 0) {
      const int left = untilMs - Millis();
      if (left <= 0) return;
      timeout = static_cast<DWORD>(left);
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    PollEvents();
    if (session.inputSerial != serial) return;
  }
}

void MousePosition(int* x, int* y) {
  POINT point;
  if (MainWindow() == nullptr || !GetCursorPos(&point) || !ScreenToClient(MainWindow(), &point))
    return;
  // A click lands on the picture's pixel under it, whatever the window's scale.
  const int scale = WindowScale();
  *x = point.x >= 0 ? point.x / scale : (point.x - scale + 1) / scale;
  *y = point.y >= 0 ? point.y / scale : (point.y - scale + 1) / scale;
}

int MouseButtons() {
  if (MainWindow() == nullptr) return 0;
  // GetAsyncKeyState reads the physical buttons; with them swapped the right one is the left.
  bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  auto held = [](int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; };
  int buttons = 0;
  if (held(swapped ? VK_RBUTTON : VK_LBUTTON)) buttons |= 1;
  if (held(swapped ? VK_LBUTTON : VK_RBUTTON)) buttons |= 2;
  if (held(VK_MBUTTON)) buttons |= 4;
  if (held(VK_XBUTTON1)) buttons |= 8;
  if (held(VK_XBUTTON2)) buttons |= 16;
  return buttons;
}

}  // namespace platform::backend
