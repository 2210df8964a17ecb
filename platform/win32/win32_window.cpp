// The real window on Win32: a window class named after the caption (which also finds a running
// copy; a named mutex makes the test atomic), the changed rows presented with SetDIBitsToDevice,
// pacing by the compositor or a relative waitable timer on the performance counter's deadlines,
// keys as scan codes, characters from WM_CHAR, the clipboard as
// UTF-16 text, and the input method through IMM32.
#include <windows.h>
// windows.h first: the headers below need its types.
#include <dwmapi.h>
#include <imm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/frame_deadline.h"
#include "platform/core/input_dispatch.h"
#include "platform/core/log.h"
#include "platform/core/session.h"
#include "platform/win32/candidate_notices.h"
#include "platform/win32/imm_translation.h"
#include "platform/win32/kept_composition.h"
#include "platform/win32/wide_text.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform::backend {
namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;
constexpr WPARAM kScreenSaveCommand = 0xF140;
constexpr WPARAM kMonitorPowerCommand = 0xF170;
// Posted to the window to give a kept composition back once the restore step is over.
constexpr UINT kGiveBackComposition = WM_APP + 1;

HINSTANCE instance = nullptr;
HANDLE instanceMutex = nullptr;
HWND window = nullptr;
std::wstring className;
bool classRegistered = false;
bool opening = false;       // activation during creation does not count: the window starts active
HDC paintDc = nullptr;      // inside WM_PAINT, where presenting draws
wchar_t highSurrogate = 0;  // the first half of a character that WM_CHAR sends in two

bool screenSaverChanged = false;
BOOL screenSaverWasActive = FALSE;

HANDLE frameTimer = nullptr;
bool paceByCompositor = false;
int refreshRate = 60;
FrameDeadline frameDeadline;  // in performance counter ticks

LARGE_INTEGER counterFrequency{};
LARGE_INTEGER counterStart{};

int sentPageSize = -1;
int sentPageStart = -1;
imm::CandidateWindows candidateWindows;
imm::KeptComposition keptComposition;
std::u16string compositionToGiveBack;

void Fail(const std::string& reason) {
  LogUtf8(reason + " (error " + std::to_string(GetLastError()) + ")");
}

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

// The input method's context for the window, released when it goes out of scope.
class InputContext {
 public:
  InputContext() : context_(window ? ImmGetContext(window) : nullptr) {}
  ~InputContext() {
    if (context_) ImmReleaseContext(window, context_);
  }
  InputContext(const InputContext&) = delete;
  InputContext& operator=(const InputContext&) = delete;
  HIMC get() const { return context_; }
  explicit operator bool() const { return context_ != nullptr; }

 private:
  HIMC context_;
};

template <typename T>
std::vector<T> CompositionData(HIMC context, DWORD which) {
  LONG bytes = ImmGetCompositionStringW(context, which, nullptr, 0);
  if (bytes <= 0) return {};
  std::vector<T> data((static_cast<size_t>(bytes) + sizeof(T) - 1) / sizeof(T));
  bytes = ImmGetCompositionStringW(context, which, data.data(), static_cast<DWORD>(bytes));
  if (bytes <= 0) return {};
  data.resize(static_cast<size_t>(bytes) / sizeof(T));
  return data;
}

// A result goes to the typed characters; the composition as it stands then, with its clauses,
// attributes and cursor, to the mirror.
void ReadComposition(LPARAM flags) {
  InputContext context;
  if (!context) return;
  if (flags & GCS_RESULTSTR) {
    std::vector<char16_t> result = CompositionData<char16_t>(context.get(), GCS_RESULTSTR);
    std::string utf8 = imm::Utf16ToUtf8(std::u16string_view(result.data(), result.size()));
    if (!utf8.empty()) {
      imm::OnCommitted(&keptComposition);  // nothing is left to give back
      DispatchInput({.kind = InputEvent::kText, .text = utf8});
    }
  }
  std::vector<char16_t> text = CompositionData<char16_t>(context.get(), GCS_COMPSTR);
  std::vector<std::uint32_t> clauses =
      CompositionData<std::uint32_t>(context.get(), GCS_COMPCLAUSE);
  std::vector<unsigned char> attributes =
      CompositionData<unsigned char>(context.get(), GCS_COMPATTR);
  LONG cursor = ImmGetCompositionStringW(context.get(), GCS_CURSORPOS, nullptr, 0);
  imm::Composition composition = imm::TranslateComposition(
      {.text = std::u16string_view(text.data(), text.size()),
       .clauses = std::move(clauses),
       .attributes = std::move(attributes),
       .cursor = cursor < 0 ? static_cast<int>(text.size()) : static_cast<int>(cursor)});
  DispatchImeReport({.kind = ImeEvent::kComposition,
                     .text = composition.text.c_str(),
                     .cursorBytes = composition.cursorBytes,
                     .clauses = composition.clauses.data(),
                     .clauseCount = static_cast<int>(composition.clauses.size()),
                     .attributes = composition.attributes.data(),
                     .attributeCount = static_cast<int>(composition.attributes.size())});
}

void DropCandidates() {
  sentPageSize = -1;
  sentPageStart = -1;
  DispatchImeReport({.kind = ImeEvent::kCandidates});
}

void ReadCandidates(LPARAM lists) {
  InputContext context;
  if (!context) return;
  DWORD index = 0;
  while (index < 31 && lists != 0 && !(lists & (LPARAM{1} << index))) ++index;
  DWORD size = ImmGetCandidateListW(context.get(), index, nullptr, 0);
  char line[160];
  if (size == 0) {
    std::snprintf(line, sizeof line, "漢字変換候補のデータサイズが０でした  DefHWND:%x IMC:%x\n",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(window)),
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(context.get())));
    LogUtf8(line);
    DropCandidates();
    return;
  }
  void* block = std::malloc(size);
  if (block == nullptr) {
    std::snprintf(line, sizeof line,
                  "漢字変換候補を保存するメモリの確保に失敗しました( 確保しようとしたサイズ %d "
                  "バイト )",
                  static_cast<int>(size));
    LogUtf8(line);
    ExitProcess(static_cast<UINT>(-1));
  }
  imm::CandidateList list;
  if (ImmGetCandidateListW(context.get(), index, static_cast<CANDIDATELIST*>(block), size) == 0 ||
      !imm::TranslateCandidateList(block, size, &list)) {
    std::free(block);
    std::snprintf(line, sizeof line, "漢字変換候補の取得に失敗しました  BufSize:%d\n",
                  static_cast<int>(size));
    LogUtf8(line);
    DropCandidates();
    return;
  }
  std::free(block);
  std::vector<const char*> texts;
  for (const std::string& candidate : list.candidates) texts.push_back(candidate.c_str());
  DispatchImeReport({.kind = ImeEvent::kCandidates,
                     .candidates = texts.data(),
                     .candidateCount = static_cast<int>(texts.size()),
                     .selectedCandidate = list.selection,
                     .firstCandidate = 0,
                     .totalCandidates = static_cast<int>(texts.size())});
}

void ReadConversionMode() {
  InputContext context;
  DWORD conversion = 0, sentence = 0;
  if (context && ImmGetConversionStatus(context.get(), &conversion, &sentence))
    CurrentSession().conversionMode = imm::ConversionMode(conversion);
}

void ReadOpenStatus() {
  InputContext context;
  if (!context) return;
  DispatchImeReport(
      {.kind = ImeEvent::kOpenStatus, .open = ImmGetOpenStatus(context.get()) ? 1 : 0});
  ReadConversionMode();
}

LRESULT ImeNotify(HWND hwnd, WPARAM command, LPARAM lParam) {
  switch (command) {
    case IMN_CHANGECANDIDATE:
    case IMN_OPENCANDIDATE:
    case IMN_SETCANDIDATEPOS:
    case IMN_CLOSECANDIDATE:
      switch (imm::OnCandidateNotice(&candidateWindows, static_cast<int>(command),
                                     static_cast<std::uint32_t>(lParam))) {
        case imm::CandidateStep::kRead:
          ReadCandidates(lParam);
          break;
        case imm::CandidateStep::kDrop:
          DropCandidates();
          break;
        case imm::CandidateStep::kNone:
          break;
      }
      return 0;
    case IMN_SETOPENSTATUS: {
      LRESULT result = DefWindowProcW(hwnd, WM_IME_NOTIFY, command, lParam);
      ReadOpenStatus();
      return result;
    }
    case IMN_SETCONVERSIONMODE:
      ReadConversionMode();
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, WM_IME_NOTIFY, command, lParam);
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

// The window goes to the background: a composition under way is kept for the restore step.
void KeepComposition() {
  std::u16string text;
  if (CurrentSession().composing) {
    InputContext context;
    if (context) {
      std::vector<char16_t> units = CompositionData<char16_t>(context.get(), GCS_COMPSTR);
      text.assign(units.begin(), units.end());
    }
  }
  imm::KeepOnDeactivation(&keptComposition, CurrentSession().composing, text);
  if (keptComposition.stage == imm::KeptComposition::kKept)
    LogUtf8("the window went to the background while composing: the composition is kept");
}

// The restore step is over: the input method composes the kept text again, and reports it as
// any composition of its own.
void GiveBackComposition() {
  std::u16string text = std::move(compositionToGiveBack);
  compositionToGiveBack.clear();
  InputContext context;
  if (text.empty() || !context) return;
  ImmSetOpenStatus(context.get(), TRUE);
  if (ImmSetCompositionStringW(context.get(), SCS_SETSTR, text.data(),
                               static_cast<DWORD>(text.size() * sizeof(char16_t)), nullptr, 0))
    LogUtf8("the kept composition is given back to the input method");
  else
    Fail("the kept composition cannot be given back to the input method");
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
    case WM_ACTIVATE:
      if (!opening) {
        bool inactive = LOWORD(wParam) == WA_INACTIVE;
        if (inactive)
          KeepComposition();
        else
          imm::OnReactivation(&keptComposition);
        DispatchInput({.kind = inactive ? InputEvent::kFocusLost : InputEvent::kFocusGained});
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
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
    case WM_IME_SETCONTEXT:  // the program draws the composition and the candidates itself
      return DefWindowProcW(hwnd, message, wParam, 0);
    case WM_IME_STARTCOMPOSITION:  // the composition starts with its first text
      ReadConversionMode();
      return 0;
    case WM_IME_COMPOSITION:
      ReadComposition(lParam);
      return 0;
    case WM_IME_ENDCOMPOSITION:  // a composition without text ends it
      imm::ForgetCandidateWindows(&candidateWindows);
      DispatchImeReport({.kind = ImeEvent::kComposition, .text = ""});
      return 0;
    case WM_IME_NOTIFY:
      return ImeNotify(hwnd, wParam, lParam);
    case WM_IME_CHAR:  // results are read from the composition message
      return 0;
    case kGiveBackComposition:
      GiveBackComposition();
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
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

// The session's namespace: another user's copy on the same machine does not count.
std::wstring InstanceMutexName() {
  std::wstring name = L"Local\\" + className + L" single instance";
  std::replace(name.begin() + 6, name.end(), L'\\', L'/');
  return name;
}

}  // namespace

int Open(const std::string& titleUtf8, int width, int height) {
  instance = GetModuleHandleW(nullptr);
  QueryPerformanceFrequency(&counterFrequency);
  QueryPerformanceCounter(&counterStart);
  className = WideFromUtf8(titleUtf8);
  // Looking for the window and making one are two steps: of two copies started at once, only
  // the one that creates the mutex goes on to them.
  instanceMutex = CreateMutexW(nullptr, FALSE, InstanceMutexName().c_str());
  if (instanceMutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
    if (instanceMutex == nullptr)
      Fail("the single-instance mutex cannot be created");
    else
      LogUtf8("another copy of the program is starting or running: no window is made");
    if (instanceMutex != nullptr) CloseHandle(instanceMutex);
    instanceMutex = nullptr;
    return -1;
  }
  // The window class is named after the caption: a window of it means another copy runs.
  if (FindWindowW(className.c_str(), nullptr) != nullptr) {
    LogUtf8("another copy of the program is running: no window is made");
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
  window = CreateWindowExW(kExStyle, className.c_str(), className.c_str(), kStyle | WS_VISIBLE,
                           clientX + frame.left, clientY + frame.top, outerWidth, outerHeight,
                           nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    opening = false;
    Fail("the window cannot be created");
    return -1;
  }
  RECT client{};
  GetClientRect(window, &client);
  if (client.right != width || client.bottom != height) {
    SetWindowPos(window, nullptr, 0, 0, outerWidth + width - client.right,
                 outerHeight + height - client.bottom, SWP_NOMOVE | SWP_NOZORDER);
  }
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
  GetClientRect(window, &client);
  POINT corner{0, 0};
  ClientToScreen(window, &corner);
  LogUtf8("window created, client area " + std::to_string(client.right) + "x" +
          std::to_string(client.bottom) + " at " + std::to_string(corner.x) + "," +
          std::to_string(corner.y) + " on the screen");
  return 0;
}

void Close() {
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
  if (frameTimer != nullptr) CloseHandle(frameTimer);
  frameTimer = nullptr;
  if (instanceMutex != nullptr) CloseHandle(instanceMutex);
  instanceMutex = nullptr;
  highSurrogate = 0;
  sentPageSize = -1;
  sentPageStart = -1;
  candidateWindows = {};
  keptComposition = {};
  compositionToGiveBack.clear();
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
  if (lastPoll != 0 && (now.QuadPart - lastPoll) * 1000 < counterFrequency.QuadPart) return;
  lastPoll = now.QuadPart;
  PollEvents();
}

// No timeout: activation, closing and repaints all arrive as messages.
void WaitEvents() {
  WaitMessage();
  PollEvents();
}

void Show(const Surface& picture, int firstRow, int endRow) {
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
  HDC dc = paintDc != nullptr ? paintDc : GetDC(window);
  if (dc == nullptr) return;
  SetDIBitsToDevice(dc, 0, firstRow, static_cast<DWORD>(picture.width), static_cast<DWORD>(rows), 0,
                    0, 0, static_cast<UINT>(rows),
                    &picture.pixels[static_cast<size_t>(firstRow) * picture.width], &info,
                    DIB_RGB_COLORS);
  if (dc != paintDc) ReleaseDC(window, dc);
}

// With composition on, DwmFlush returns at the compositor's next frame; else the thread sleeps
// to the next deadline on the performance counter, which a change of the clock does not move,
// for a relative time of at most one frame; a late frame moves the deadline on.
void PaceFrame() {
  imm::OnFrame(&keptComposition);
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

int Millis() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  if (counterFrequency.QuadPart == 0) QueryPerformanceFrequency(&counterFrequency);
  return static_cast<int>((now.QuadPart - counterStart.QuadPart) * 1000 /
                          counterFrequency.QuadPart);
}

void MousePosition(int* x, int* y) {
  POINT point;
  if (window == nullptr || !GetCursorPos(&point) || !ScreenToClient(window, &point)) return;
  *x = point.x;
  *y = point.y;
}

int MouseButtons() {
  if (window == nullptr) return 0;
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

namespace {

// Another program may hold the clipboard for a moment.
bool OpenClipboardSoon() {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (OpenClipboard(window)) return true;
    Sleep(2);
  }
  return false;
}

}  // namespace

bool GetClipboardUtf8(std::string* text, size_t limit) {
  if (window == nullptr || !IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboardSoon())
    return false;
  bool found = false;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
      // Each UTF-16 unit makes at least one UTF-8 byte: limit units are enough, and a huge
      // clipboard is neither measured nor converted whole.
      size_t capacity = GlobalSize(data) / sizeof(wchar_t);
      size_t most = std::min(capacity, limit);
      size_t length = 0;
      while (length < most && wide[length] != 0) ++length;
      if (length > 0 && length < capacity && IS_HIGH_SURROGATE(wide[length - 1])) ++length;
      *text = Utf8FromWide(std::wstring_view(wide, length));
      GlobalUnlock(data);
      found = true;
    }
  }
  CloseClipboard();
  return found;
}

bool SetClipboardUtf8(const std::string& text) {
  if (window == nullptr) return false;
  std::wstring wide = WideFromUtf8(text);
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
  if (data == nullptr) return false;
  auto* to = static_cast<wchar_t*>(GlobalLock(data));
  std::copy(wide.begin(), wide.end(), to);
  to[wide.size()] = 0;
  GlobalUnlock(data);
  if (!OpenClipboardSoon()) {
    GlobalFree(data);
    return false;
  }
  EmptyClipboard();
  bool set = SetClipboardData(CF_UNICODETEXT, data) != nullptr;
  CloseClipboard();
  if (!set) GlobalFree(data);
  return set;
}

// Without an input context the input method does not compose for the window at all.
// Switching it off and on right after a cancel is the restore step, which gives a composition
// kept from before the window went to the background back to the input method.
void SetTextInput(bool on) {
  if (window == nullptr) return;
  std::u16string giveBack = imm::OnTextInput(&keptComposition, on);
  if (!on) imm::ForgetCandidateWindows(&candidateWindows);
  ImmAssociateContextEx(window, nullptr, on ? IACE_DEFAULT : 0);
  if (on) ReadConversionMode();
  // After the step has reset the program's mirror of the composition, not inside it.
  if (!giveBack.empty()) {
    compositionToGiveBack = std::move(giveBack);
    PostMessageW(window, kGiveBackComposition, 0, 0);
  }
}

void ClearComposition() {
  imm::OnCancel(&keptComposition);
  InputContext context;
  if (context) ImmNotifyIME(context.get(), NI_COMPOSITIONSTR, CPS_CANCEL, 0);
}

void SetTextInputRect(int x, int y, int width, int height) {
  InputContext context;
  if (!context) return;
  COMPOSITIONFORM composition{};
  composition.dwStyle = CFS_POINT;
  composition.ptCurrentPos = {x, y};
  ImmSetCompositionWindow(context.get(), &composition);
  CANDIDATEFORM candidates{};
  candidates.dwIndex = 0;
  candidates.dwStyle = CFS_EXCLUDE;
  candidates.ptCurrentPos = {x, y + height};
  candidates.rcArea = {x, y, x + width, y + height};
  ImmSetCandidateWindow(context.get(), &candidates);
}

// Told only when the page changes: the input method may answer with a changed candidate list.
void SetCandidatePage(int pageSize, int pageStart) {
  if (pageSize == sentPageSize && pageStart == sentPageStart) return;
  InputContext context;
  if (!context) return;
  sentPageSize = pageSize;
  sentPageStart = pageStart;
  ImmNotifyIME(context.get(), NI_SETCANDIDATE_PAGESIZE, 0, static_cast<DWORD>(pageSize));
  ImmNotifyIME(context.get(), NI_SETCANDIDATE_PAGESTART, 0, static_cast<DWORD>(pageStart));
}

}  // namespace platform::backend
