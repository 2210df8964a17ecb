// The real window on SDL2: a plain window surface (no GPU path), presenting paced to the
// display by an absolute monotonic deadline, events turned into the platform's input events.
#include <SDL.h>
#include <SDL_syswm.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/input_dispatch.h"
#include "platform/core/log.h"
#include "platform/core/session.h"
#include "platform/core/text_encoding.h"
#include "platform/linux/sdl_input_context.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/x11_desktop.h"

namespace platform::backend {
namespace {

SDL_Window* window = nullptr;
bool videoStarted = false;
int scale = 1;  // window pixels a screen pixel: 2 and more on high-density desktops
long long framePeriodNs = 1'000'000'000LL / 60;
timespec nextTick{};
bool tickStarted = false;

int SetOneCodeFor(SDL_Scancode scancode) {
  static const unsigned char kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return kLetters[scancode - SDL_SCANCODE_A];
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
    return 2 + (scancode - SDL_SCANCODE_1);
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
    return 59 + (scancode - SDL_SCANCODE_F1);
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return 1;
    case SDL_SCANCODE_MINUS:
      return 12;
    case SDL_SCANCODE_EQUALS:
      return 13;
    case SDL_SCANCODE_BACKSPACE:
      return 14;
    case SDL_SCANCODE_TAB:
      return 15;
    case SDL_SCANCODE_LEFTBRACKET:
      return 26;
    case SDL_SCANCODE_RIGHTBRACKET:
      return 27;
    case SDL_SCANCODE_RETURN:
      return 28;
    case SDL_SCANCODE_LCTRL:
      return 29;
    case SDL_SCANCODE_SEMICOLON:
      return 39;
    case SDL_SCANCODE_APOSTROPHE:
      return 40;
    case SDL_SCANCODE_GRAVE:
      return 41;
    case SDL_SCANCODE_LSHIFT:
      return 42;
    case SDL_SCANCODE_BACKSLASH:
      return 43;
    case SDL_SCANCODE_COMMA:
      return 51;
    case SDL_SCANCODE_PERIOD:
      return 52;
    case SDL_SCANCODE_SLASH:
      return 53;
    case SDL_SCANCODE_RSHIFT:
      return 54;
    case SDL_SCANCODE_KP_MULTIPLY:
      return 55;
    case SDL_SCANCODE_LALT:
      return 56;
    case SDL_SCANCODE_SPACE:
      return 57;
    case SDL_SCANCODE_CAPSLOCK:
      return 58;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return 69;
    case SDL_SCANCODE_SCROLLLOCK:
      return 70;
    case SDL_SCANCODE_KP_7:
      return 71;
    case SDL_SCANCODE_KP_8:
      return 72;
    case SDL_SCANCODE_KP_9:
      return 73;
    case SDL_SCANCODE_KP_MINUS:
      return 74;
    case SDL_SCANCODE_KP_4:
      return 75;
    case SDL_SCANCODE_KP_5:
      return 76;
    case SDL_SCANCODE_KP_6:
      return 77;
    case SDL_SCANCODE_KP_PLUS:
      return 78;
    case SDL_SCANCODE_KP_1:
      return 79;
    case SDL_SCANCODE_KP_2:
      return 80;
    case SDL_SCANCODE_KP_3:
      return 81;
    case SDL_SCANCODE_KP_0:
      return 82;
    case SDL_SCANCODE_KP_PERIOD:
      return 83;
    case SDL_SCANCODE_F11:
      return 87;
    case SDL_SCANCODE_F12:
      return 88;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return 86;  // the key beside the left Shift on ISO keyboards
    case SDL_SCANCODE_INTERNATIONAL1:
      return 0x73;  // ro, beside the right Shift on Japanese keyboards
    case SDL_SCANCODE_INTERNATIONAL2:
      return 0x70;  // kana
    case SDL_SCANCODE_INTERNATIONAL4:
      return 0x79;  // convert
    case SDL_SCANCODE_INTERNATIONAL5:
      return 0x7B;  // no convert
    case SDL_SCANCODE_INTERNATIONAL3:
      return 0x7D;  // yen
    case SDL_SCANCODE_KP_ENTER:
      return 0x9C;
    case SDL_SCANCODE_RCTRL:
      return 0x9D;
    case SDL_SCANCODE_KP_DIVIDE:
      return 0xB5;
    case SDL_SCANCODE_RALT:
      return 0xB8;
    case SDL_SCANCODE_HOME:
      return 0xC7;
    case SDL_SCANCODE_UP:
      return 0xC8;
    case SDL_SCANCODE_PAGEUP:
      return 0xC9;
    case SDL_SCANCODE_LEFT:
      return 0xCB;
    case SDL_SCANCODE_RIGHT:
      return 0xCD;
    case SDL_SCANCODE_END:
      return 0xCF;
    case SDL_SCANCODE_DOWN:
      return 0xD0;
    case SDL_SCANCODE_PAGEDOWN:
      return 0xD1;
    case SDL_SCANCODE_INSERT:
      return 0xD2;
    case SDL_SCANCODE_DELETE:
      return 0xD3;
    default:
      return 0;
  }
}

int ModsFrom(Uint16 mod) {
  int mods = 0;
  if (mod & KMOD_SHIFT) mods |= kModShift;
  if (mod & KMOD_CTRL) mods |= kModCtrl;
  if (mod & KMOD_ALT) mods |= kModAlt;
  if (mod & KMOD_CAPS) mods |= kModCaps;
  if (mod & KMOD_NUM) mods |= kModNum;
  return mods;
}

// SDL numbers the buttons left 1, middle 2, right 3, then the extra ones; the program's bits
// are left 1, right 2, middle 4, then the extra ones.
int ButtonBit(int sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 4;
    default:
      return 1 << (sdlButton - 1);
  }
}

void KeepFramed();
void KeepFramedOnStateChange(const SDL_Event& e);

void Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      InputEvent event;
      event.kind = e.type == SDL_KEYDOWN ? InputEvent::kKeyDown : InputEvent::kKeyUp;
      event.key = SetOneCodeFor(e.key.keysym.scancode);
      event.mods = ModsFrom(e.key.keysym.mod);
      // The character the layout puts on the key: Ctrl combinations go by it, not by where the
      // key sits. A key without a code of its own still types it.
      event.keyChar = e.key.keysym.sym < 128 ? e.key.keysym.sym : 0;
      if (!HoldForInputContext(event)) DispatchInput(event);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button >= 1 && e.button.button <= 8)
        DispatchInput({.kind = InputEvent::kMouseDown, .key = ButtonBit(e.button.button)});
      break;
    case SDL_TEXTINPUT:
      DispatchInput({.kind = InputEvent::kText, .text = e.text.text});
      break;
    case SDL_TEXTEDITING:
      DispatchInput({.kind = InputEvent::kEditing,
                     .text = e.edit.text,
                     .start = e.edit.start,
                     .length = e.edit.length});
      break;
    case SDL_TEXTEDITING_EXT:
      DispatchInput({.kind = InputEvent::kEditing,
                     .text = e.editExt.text ? e.editExt.text : "",
                     .start = e.editExt.start,
                     .length = e.editExt.length});
      SDL_free(e.editExt.text);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
          bool gained = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          InputContextWindowFocus(gained);
          // After the keys pressed before it, so that none is left held.
          InputEvent focus{.kind = gained ? InputEvent::kFocusGained : InputEvent::kFocusLost};
          if (!HoldBehindInputContextKeys(focus)) DispatchInput(focus);
          break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
          DispatchInput({.kind = InputEvent::kMinimized});
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          DispatchInput({.kind = InputEvent::kRestored});
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          DispatchInput({.kind = InputEvent::kExposed});
          break;
        case SDL_WINDOWEVENT_CLOSE:
          DispatchInput({.kind = InputEvent::kClose});
          break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          KeepFramed();
          break;
        default:
          break;
      }
      break;
    case SDL_QUIT:
      DispatchInput({.kind = InputEvent::kClose});
      break;
    case SDL_SYSWMEVENT:
      KeepFramedOnStateChange(e);
      RouteSystemEvent(e);
      break;
    default:
      break;
  }
}

long long Nanoseconds(const timespec& t) {
  return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

timespec FromNanoseconds(long long ns) {
  return {static_cast<time_t>(ns / 1'000'000'000LL), static_cast<long>(ns % 1'000'000'000LL)};
}

// The X display and window behind SDL's window, where the driver is X11.
bool X11Window(Display** display, Window* xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return true;
}

// The desktop's scale for high-density screens, read from its own connection to the display
// before any window exists.
int DesktopScale() {
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) return 1;
  Display* display = XOpenDisplay(nullptr);
  int desktopScale = x11::DesktopScale(display);
  if (display != nullptr) XCloseDisplay(display);
  return desktopScale;
}

// The scale and place of the whole window, frame included: the largest whole scale up to the
// desktop's at which it fits the work area of the primary display, and the centre of that area.
// On X11 the frame is asked for before the window is shown, and the unmapped window is moved to
// where the frame's corner goes: the window manager puts the frame there (north-west gravity).
int FitAndPlace(int width, int height, int desktopScale) {
  SDL_Rect area{};
  if (SDL_GetDisplayUsableBounds(0, &area) != 0 && SDL_GetDisplayBounds(0, &area) != 0) return 1;
  Display* display = nullptr;
  Window xwindow = 0;
  x11::FrameExtents frame;
  bool onX11 = X11Window(&display, &xwindow);
  if (onX11) x11::RequestFrameExtents(display, xwindow, &frame);
  int fitting = x11::FittingScale(desktopScale, width, height, frame, area.w, area.h);
  SDL_SetWindowSize(window, width * fitting, height * fitting);
  if (!onX11) {
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(0));
    return fitting;
  }
  int outerWidth = width * fitting + frame.left + frame.right;
  int outerHeight = height * fitting + frame.top + frame.bottom;
  // A window larger than the area keeps its title bar on it.
  XMoveWindow(display, xwindow, std::max(area.x, area.x + (area.w - outerWidth) / 2),
              std::max(area.y, area.y + (area.h - outerHeight) / 2));
  XFlush(display);
  return fitting;
}

// The window is framed at its one size: a window manager's full-screen state is taken back.
void KeepFramed() {
  Display* display = nullptr;
  Window xwindow = 0;
  if (X11Window(&display, &xwindow) && x11::LeaveFullScreen(display, xwindow))
    LogUtf8("the window manager made the window full-screen; asked it to take that back");
}

// A window manager may set the full-screen state without moving or resizing the window (its size
// is fixed): the change of the state itself is looked at too.
void KeepFramedOnStateChange(const SDL_Event& e) {
  const SDL_SysWMmsg* message = e.syswm.msg;
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& xevent = message->msg.x11.event;
  if (xevent.type == PropertyNotify &&
      xevent.xproperty.atom == XInternAtom(xevent.xproperty.display, "_NET_WM_STATE", False))
    KeepFramed();
}

void Fail(const std::string& reason) {
  LogUtf8(reason);
  std::fprintf(stderr, "tokinura: %s\n", reason.c_str());
}

}  // namespace

int Open(const std::string& titleUtf8, int width, int height) {
  std::string reason;
  int locked = AcquireSingleInstance(titleUtf8, &reason);
  LogUtf8(reason);
  if (locked != 0) return -1;
  // The lock's folder depends on the environment, which launchers set differently; every copy
  // for this user on the display meets the display's claim.
  x11::EndOnLostConnection();
  int claimed =
      x11::ClaimDisplay("_TOKINURA_S" + std::to_string(getuid()) + "_" + titleUtf8, &reason);
  LogUtf8(reason);
  if (claimed != 0) return -1;
  // The software frame goes straight to the X server; no GPU path.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  // Only a real display: SDL would otherwise fall back to its offscreen driver and run with
  // no window at all. SDL_VIDEODRIVER in the environment still overrides this.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,wayland", SDL_HINT_DEFAULT);
  PrepareInputContext();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    Fail(std::string("no display: SDL cannot start video: ") + SDL_GetError());
    return -1;
  }
  videoStarted = true;
  LogUtf8(std::string("video driver: ") + SDL_GetCurrentVideoDriver());
  x11::EndOnLostConnection();  // also over any handler that SDL set
  int desktopScale = DesktopScale();
  // Hidden until placed, so that the window manager's frame can be asked for first.
  window = SDL_CreateWindow(titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                            SDL_WINDOWPOS_CENTERED_DISPLAY(0), width, height, SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    Fail(std::string("the window cannot be created: ") + SDL_GetError());
    return -1;
  }
  Display* display = nullptr;
  Window xwindow = 0;
  if (X11Window(&display, &xwindow)) {
    x11::SetLegacyName(display, xwindow, titleUtf8);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // the window manager's changes of its state
  }
  scale = FitAndPlace(width, height, desktopScale);
  if (scale < desktopScale)
    LogUtf8("the desktop's scale " + std::to_string(desktopScale) + " does not fit the screen; " +
            std::to_string(scale) + " does");
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) {
    Fail(std::string("the window has no surface to draw on: ") + SDL_GetError());
    return -1;
  }
  StartInputContext(window);
  SDL_FillRect(surface, nullptr, 0);
  SDL_UpdateWindowSurface(window);
  // The desktop's own mode: SDL_GetWindowDisplayMode would give the full-screen mode.
  SDL_DisplayMode mode{};
  int displayIndex = std::max(0, SDL_GetWindowDisplayIndex(window));
  int refresh = SDL_GetDesktopDisplayMode(displayIndex, &mode) == 0 && mode.refresh_rate > 0
                    ? mode.refresh_rate
                    : 60;
  framePeriodNs = 1'000'000'000LL / refresh;
  tickStarted = false;
  LogUtf8("window created, " + std::to_string(refresh) + " Hz, " + std::to_string(scale) +
          " window pixels a pixel, surface " + SDL_GetPixelFormatName(surface->format->format));
  return 0;
}

void Close() {
  StopInputContext();
  if (window != nullptr) SDL_DestroyWindow(window);
  window = nullptr;
}

void Release() {
  Close();
  if (videoStarted) {
    SDL_EnableScreenSaver();
    SDL_Quit();
  }
  videoStarted = false;
  x11::ReleaseDisplayClaim();
  ReleaseSingleInstance();
}

void PollEvents() {
  if (!videoStarted) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) Translate(event);
  PumpInputContext();
}

// A frame asks for several keys within microseconds; pumping the window system once per
// millisecond for them sees the same events at a fraction of the system calls.
void PollEventsForQuery() {
  static Uint64 lastPollUs = 0;
  Uint64 nowUs = SDL_GetPerformanceCounter() * 1'000'000 / SDL_GetPerformanceFrequency();
  if (nowUs - lastPollUs < 1000) return;
  lastPollUs = nowUs;
  PollEvents();
}

// No timeout: activation, closing and repaints all arrive as events, so a window in the
// background costs no wake-ups.
void WaitEvents() {
  if (!videoStarted) return;
  SDL_Event event;
  if (SDL_WaitEvent(&event)) {
    Translate(event);
    PollEvents();
  }
}

// Each pixel as a block of scale by scale window pixels, nearest neighbour.
void ShowScaled(SDL_Surface* surface, const Surface& picture, int firstRow, int endRow) {
  int width = std::min(surface->w / scale, picture.width);
  endRow = std::min({endRow, surface->h / scale, picture.height});
  if (firstRow >= endRow) return;
  std::vector<std::uint32_t> row(static_cast<size_t>(width) * scale);
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  for (int y = firstRow; y < endRow; ++y) {
    const std::uint32_t* from = &picture.pixels[static_cast<size_t>(y) * picture.width];
    for (int x = 0; x < width; ++x)
      std::fill_n(&row[static_cast<size_t>(x) * scale], scale, from[x]);
    for (int copy = 0; copy < scale; ++copy) {
      char* to = static_cast<char*>(surface->pixels) +
                 static_cast<long>(y * scale + copy) * surface->pitch;
      SDL_ConvertPixels(width * scale, 1, SDL_PIXELFORMAT_RGB888, row.data(), width * scale * 4,
                        surface->format->format, to, surface->pitch);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_Rect rows{0, firstRow * scale, width * scale, (endRow - firstRow) * scale};
  SDL_UpdateWindowSurfaceRects(window, &rows, 1);
}

void Show(const Surface& picture, int firstRow, int endRow) {
  if (window == nullptr) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  if (scale > 1) {
    ShowScaled(surface, picture, firstRow, endRow);
    return;
  }
  int width = std::min(surface->w, picture.width);
  endRow = std::min({endRow, surface->h, picture.height});
  if (firstRow >= endRow) return;
  const std::uint32_t* from = &picture.pixels[static_cast<size_t>(firstRow) * picture.width];
  char* to = static_cast<char*>(surface->pixels) + static_cast<long>(firstRow) * surface->pitch;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
      surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
    for (int y = firstRow; y < endRow; ++y, from += picture.width, to += surface->pitch)
      std::memcpy(to, from, static_cast<size_t>(width) * 4);
  } else {
    SDL_ConvertPixels(width, endRow - firstRow, SDL_PIXELFORMAT_RGB888, from, picture.width * 4,
                      surface->format->format, to, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_Rect rows{0, firstRow, width, endRow - firstRow};
  SDL_UpdateWindowSurfaceRects(window, &rows, 1);
}

void PaceFrame() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  long long nowNs = Nanoseconds(now);
  long long tick = tickStarted ? Nanoseconds(nextTick) + framePeriodNs : nowNs + framePeriodNs;
  if (tick <= nowNs) tick = nowNs + framePeriodNs;  // late: move on, never burst
  nextTick = FromNanoseconds(tick);
  tickStarted = true;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &nextTick, nullptr) == EINTR) {
  }
}

int Millis() {
  return static_cast<int>(SDL_GetTicks64());
}

namespace {

// While the pointer is over the window, SDL's state from the window's own events is current
// (events are dispatched before every query); elsewhere only the X server knows, at the price
// of a round trip.
bool PointerOverWindow() {
  return window != nullptr && SDL_GetMouseFocus() == window;
}

// Window pixels to screen pixels, rounding down also left of and above the window.
int ToScreen(int windowPixels) {
  return windowPixels >= 0 ? windowPixels / scale : -((-windowPixels + scale - 1) / scale);
}

}  // namespace

void MousePosition(int* x, int* y) {
  if (window == nullptr) return;
  int windowX = 0, windowY = 0;
  if (PointerOverWindow()) {
    SDL_GetMouseState(&windowX, &windowY);
  } else {
    int globalX = 0, globalY = 0, originX = 0, originY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(window, &originX, &originY);
    windowX = globalX - originX;
    windowY = globalY - originY;
  }
  *x = ToScreen(windowX);
  *y = ToScreen(windowY);
}

int MouseButtons() {
  if (window == nullptr) return 0;
  Uint32 sdl = PointerOverWindow() ? SDL_GetMouseState(nullptr, nullptr)
                                   : SDL_GetGlobalMouseState(nullptr, nullptr);
  int buttons = 0;
  if (sdl & SDL_BUTTON_LMASK) buttons |= 1;
  if (sdl & SDL_BUTTON_RMASK) buttons |= 2;
  if (sdl & SDL_BUTTON_MMASK) buttons |= 4;
  if (sdl & SDL_BUTTON_X1MASK) buttons |= 8;
  if (sdl & SDL_BUTTON_X2MASK) buttons |= 16;
  return buttons;
}

// SDL fetches the whole text; only the start that was asked for is kept.
bool GetClipboardUtf8(std::string* text, size_t limit) {
  if (!videoStarted || !SDL_HasClipboardText()) return false;
  char* utf8 = SDL_GetClipboardText();
  if (utf8 == nullptr) return false;
  std::string_view whole(utf8);
  text->assign(whole.substr(0, Utf8PrefixLength(whole, limit)));
  SDL_free(utf8);
  return true;
}

bool SetClipboardUtf8(const std::string& text) {
  return videoStarted && SDL_SetClipboardText(text.c_str()) == 0;
}

void SetTextInput(bool on) {
  if (SetInputContextTextInput(on)) return;
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

void ClearComposition() {
  if (ResetInputContext()) return;
  SDL_ClearComposition();
}

void SetTextInputRect(int x, int y, int width, int height) {
  SDL_Rect rect{x * scale, y * scale, width * scale, height * scale};
  SetInputContextRect(rect.x, rect.y, rect.w, rect.h);
  SDL_SetTextInputRect(&rect);
}

void SetCandidatePage(int, int) {}  // SDL's text input has no such hint

}  // namespace platform::backend
