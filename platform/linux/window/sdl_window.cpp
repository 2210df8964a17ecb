// The real window on SDL2: its life from opening to release, SDL's events turned into the
// platform's input events, the pointer, and the input method's switches. Keys go through the
// key map (sdl_key_map.h), placement and scale through window_placement.h, the pixels through
// sdl_presenting.cpp and the clipboard through sdl_clipboard.cpp.
// Uses: SDL2 (video, events, text input), Xlib through window_placement.h, the single-instance
// lock and the program's own input context.
// Cannot: be resized or made full-screen (it has one size and is kept framed); page the input
// method's candidates (SDL's text input takes no such hint).
#include "platform/linux/window/sdl_window.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/font.h"
#include "platform/core/input_dispatch.h"
#include "platform/core/log.h"
#include "platform/core/notice.h"
#include "platform/core/session.h"
#include "platform/linux/accessibility/accessibility.h"
#include "platform/linux/input_method/sdl_input_context.h"
#include "platform/linux/keys/sdl_key_map.h"
#include "platform/linux/single_copy/display_name.h"
#include "platform/linux/single_copy/single_instance.h"
#include "platform/linux/system/environment.h"
#include "platform/linux/window/event_wait.h"
#include "platform/linux/window/screen_reader_keys.h"
#include "platform/linux/window/sdl_renderer_view.h"
#include "platform/linux/window/wayland_output.h"
#include "platform/linux/window/wayland_shm_view.h"
#include "platform/linux/window/window_placement.h"
#include "platform/linux/window/x11_desktop.h"
#include "platform/linux/window/x11_errors.h"
#include "platform/linux/window/x11_pixmap_view.h"

namespace platform::backend {
namespace {

SDL_Window* window = nullptr;
bool videoStarted = false;
std::string videoStartError;  // SDL's reason where the last driver tried did not start
int scale = 1;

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

// The whole scale the Wayland window is drawn at, logged when it changes.
void LogDrawScale() {
  static int logged = 0;
  int drawScale = shm_view::IsOpen() ? shm_view::DrawScale() : renderer_view::DrawScale();
  if (drawScale == logged) return;
  logged = drawScale;
  LogUtf8("drawn at whole scale " + std::to_string(drawScale));
}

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
      RouteSdlKey(e.key);
      if (!HoldForScreenReader(event) && !HoldForInputContext(event)) DispatchInput(event);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button >= 1 && e.button.button <= 8)
        DispatchInput({.kind = InputEvent::kMouseDown, .key = ButtonBit(e.button.button)});
      break;
    case SDL_MOUSEBUTTONUP:
      NoteInput();  // the boxes' outlines come back once the button is up: a frame is due
      break;
    case SDL_TEXTINPUT: {
      InputEvent text{.kind = InputEvent::kText, .text = e.text.text};
      if (!HoldTextForScreenReader(text)) DispatchInput(text);
      break;
    }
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
          if (!HoldBehindInputContextKeys(focus) && !HoldBehindScreenReaderKeys(focus))
            DispatchInput(focus);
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
          // The X server's pixmap holds the picture: no frame needs to show it again.
          if (pixmap_view::IsOpen())
            pixmap_view::Repaint();
          else
            DispatchInput({.kind = InputEvent::kExposed});
          break;
        case SDL_WINDOWEVENT_CLOSE:
          DispatchInput({.kind = InputEvent::kClose});
          break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          KeepFramed();
          // A Wayland buffer follows the output's scale: the picture is drawn into it anew.
          if (shm_view::IsOpen() || renderer_view::IsOpen()) {
            LogDrawScale();
            DispatchInput({.kind = InputEvent::kExposed});
          }
          break;
        default:
          break;
      }
      break;
    case SDL_QUIT:
      DispatchInput({.kind = InputEvent::kClose});
      break;
    case SDL_SYSWMEVENT:
      NoteSystemEvent(e);
      KeepFramedOnStateChange(e);
      // The screen reader hears a key first; the input context once it has left it.
      if (!OfferKeyToScreenReader(e)) RouteSystemEvent(e);
      break;
    default:
      break;
  }
}

// A start that fails is said in the log and, in the user's language, on the standard error.
void Fail(const std::string& english, const std::string& japanese) {
  LogUtf8(english);
  Notice(english, japanese);
}

}  // namespace

SDL_Window* SdlWindow() {
  return window;
}

bool VideoStarted() {
  return videoStarted;
}

int WindowScale() {
  return scale;
}

namespace {

void StopVideo() {
  pixmap_view::Close();
  shm_view::Close();
  renderer_view::Close();
  if (window != nullptr) SDL_DestroyWindow(window);
  window = nullptr;
  if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoStarted = false;
}

// Whether the output's whole scale may be drawn at: on Wayland a scale between 1 and 2 (1.25,
// 1.5) is handed buffers of the whole scale above it, which the compositor shrinks unevenly;
// the largest whole scale below it is 1, a buffer of the window's own size.
bool WholeScaleAboveOne(const std::string& driver) {
  SDL_Rect layout{};
  if (driver != "wayland" || SDL_GetDisplayBounds(0, &layout) != 0) return true;
  double outputScale = wayland_output::FirstOutputScale(layout.w, layout.h);
  if (outputScale <= 1.01 || outputScale >= 1.99) return true;
  LogUtf8("the output's scale " + std::to_string(outputScale) +
          " is not a whole number: drawn at whole scale 1");
  return false;
}

// The window with the video driver that SDL's hint names: drawn on a plain window surface on
// X11 (no GPU path), elsewhere (Wayland has no plain surface) into buffers of its own. *why: the
// reason a driver gave no window, which leaves it to the next.
bool OpenWithDriver(const std::string& titleUtf8, int width, int height, std::string* why) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    videoStartError = SDL_GetError();
    *why = "no display: SDL cannot start video: " + videoStartError;
    LogUtf8(*why);
    return false;
  }
  videoStarted = true;
  std::string driver = SDL_GetCurrentVideoDriver();
  LogUtf8("video driver: " + driver);
  bool onX11 = driver == "x11";
  x11::InstallErrorHandlers();  // also over any handler that SDL set
  int desktopScale = DesktopScale();
  // Hidden until placed, so that the window manager's frame can be asked for first. Elsewhere
  // the buffer takes the output's whole scale.
  Uint32 density = onX11 || !WholeScaleAboveOne(driver) ? 0 : SDL_WINDOW_ALLOW_HIGHDPI;
  window = SDL_CreateWindow(titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                            SDL_WINDOWPOS_CENTERED_DISPLAY(0), width, height,
                            SDL_WINDOW_HIDDEN | density);
  if (window == nullptr) {
    *why = "the window cannot be created with the " + driver + " driver: " + SDL_GetError();
    LogUtf8(*why);
    return false;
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
  std::string reason;
  // Elsewhere shared-memory buffers on the window's own surface; SDL's renderer, which loads
  // OpenGL, only where those cannot be had.
  if (!onX11 && shm_view::Open(window, width, height, &reason) != 0) {
    LogUtf8("no shared-memory buffers with the " + driver + " driver: " + reason);
    if (renderer_view::Open(window, width, height, &reason) != 0) {
      *why = "the window has no surface to draw on with the " + driver + " driver: " + reason;
      LogUtf8(*why);
      return false;
    }
  }
  FinishLoadingDefaultFontFace();  // the window shows once the program can draw in it
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
  if (!onX11) {
    // A compositor keeps a window at its size only where its least and greatest sizes say so
    // (a tiling one floats it then); SDL sends neither for a window that is not resizable.
    SDL_SetWindowMinimumSize(window, width * scale, height * scale);
    SDL_SetWindowMaximumSize(window, width * scale, height * scale);
  }
  // On X11 the X server keeps the picture shown in a pixmap; SDL's window surface, a second
  // full-screen buffer in the program, only where the window's visual is not the picture's.
  SDL_Surface* surface = nullptr;
  if (onX11 && pixmap_view::Open(window, width, height, scale, &reason) != 0) {
    LogUtf8("no pixmap of the X server's for the picture: " + reason);
    surface = SDL_GetWindowSurface(window);
  }
  if (onX11 && !pixmap_view::IsOpen() && surface == nullptr) {
    const char* error = SDL_GetError();
    *why = "the window has no surface to draw on with the " + driver +
           " driver: " + (error[0] != '\0' ? error : "SDL gives no reason");
    LogUtf8(*why);
    return false;
  }
  StartInputContext(window);
  StartScreenReaderKeys();
  accessibility::StartAccessibility(titleUtf8.c_str(), [](int* x, int* y, int* pixels) {
    SDL_GetWindowPosition(window, x, y);
    *pixels = scale;
  });
  if (surface != nullptr) {
    SDL_FillRect(surface, nullptr, 0);
    SDL_UpdateWindowSurface(window);
  }
  // The desktop's own mode: SDL_GetWindowDisplayMode would give the full-screen mode.
  SDL_DisplayMode mode{};
  int displayIndex = std::max(0, SDL_GetWindowDisplayIndex(window));
  int refresh = SDL_GetDesktopDisplayMode(displayIndex, &mode) == 0 && mode.refresh_rate > 0
                    ? mode.refresh_rate
                    : 60;
  StartPacing(refresh);
  LogUtf8("window created, " + std::to_string(refresh) + " Hz, " + std::to_string(scale) +
          " window pixels a pixel, " +
          (pixmap_view::IsOpen() ? std::string("a pixmap of the X server's")
           : onX11 ? std::string("surface ") + SDL_GetPixelFormatName(surface->format->format)
           : shm_view::IsOpen() ? std::string("shared-memory buffers")
                                : "renderer " + renderer_view::Describe()));
  if (!onX11) LogDrawScale();
  return true;
}

}  // namespace

void PrepareEnvironment() {
  // The Wayland app id, by which the desktop finds the desktop entry and its icon.
  environment::Set("SDL_VIDEO_WAYLAND_WMCLASS", "tokinura");
  PrepareInputContext();
}

int Open(const std::string& titleUtf8, int width, int height) {
  std::string reason;
  // One copy a user and display; on Wayland, with no X display to claim, the lock alone.
  const std::string displayName = DisplayName();
  int locked = AcquireSingleInstance(titleUtf8, displayName, &reason);
  LogUtf8(reason);
  // The lock's folder depends on the environment, which launchers set differently; every copy
  // for this user on the display meets the display's claim.
  if (locked == 0) {
    x11::InstallErrorHandlers();
    locked = x11::ClaimDisplay("_TOKINURA_S" + std::to_string(getuid()) + "_" + titleUtf8, &reason);
    LogUtf8(reason);
  }
  if (locked != 0) {
    NoticeAnotherCopyRuns(displayName);
    return -1;
  }
  // The software frame goes straight to the X server; no GPU path.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  // Only a real display: SDL would otherwise fall back to its offscreen driver and run with
  // no window at all. SDL_VIDEODRIVER in the environment still overrides this.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,wayland", SDL_HINT_DEFAULT);
  // A driver that gives no window to draw on leaves the window to the next one: the one asked
  // for first, then X11 (XWayland on a Wayland desktop), then Wayland.
  std::vector<std::string> tried;
  for (const char* next : {"", "x11", "wayland"}) {
    if (next[0] != '\0') {
      if (std::find(tried.begin(), tried.end(), next) != tried.end()) continue;
      LogUtf8(std::string("trying the ") + next + " video driver");
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, next, SDL_HINT_OVERRIDE);
    }
    std::string asked = SDL_GetHint(SDL_HINT_VIDEODRIVER) ? SDL_GetHint(SDL_HINT_VIDEODRIVER) : "";
    videoStartError.clear();
    if (OpenWithDriver(titleUtf8, width, height, &reason)) return 0;
    // A driver that started failed alone; one that did not start stands for all it names.
    if (videoStarted) {
      tried.push_back(SDL_GetCurrentVideoDriver());
    } else {
      for (size_t from = 0; from <= asked.size();) {
        size_t comma = std::min(asked.find(',', from), asked.size());
        tried.push_back(asked.substr(from, comma - from));
        from = comma + 1;
      }
    }
    StopVideo();
  }
  if (videoStartError.empty())
    Fail("no video driver gives the window a surface; the last said: " + reason,
         "どの映像ドライバーでもウィンドウに描画面がありません。最後の理由: " + reason);
  else
    Fail("no display: SDL cannot start video: " + videoStartError,
         "ディスプレイがありません。SDL の映像を開始できません: " + videoStartError);
  return -1;
}

void Close() {
  accessibility::StopAccessibility();
  StopScreenReaderKeys();
  StopInputContext();
  shm_view::Close();
  renderer_view::Close();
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
  CloseClipboard();
  x11::ReleaseDisplayClaim();
  ReleaseSingleInstance();
}

void PollEvents() {
  if (!videoStarted) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) Translate(event);
  PumpInputContext();
  PumpClipboard();
  accessibility::PumpAccessibility();
  PumpScreenReaderKeys();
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

// No timeout: activation, closing and repaints all arrive as events, and a screen reader's
// calls are answered inside the wait, so a window in the background costs no wake-ups.
void WaitEvents() {
  WaitUntil(-1, true);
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
