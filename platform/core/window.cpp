// The window's life cycle: settings, initialisation, the message pump, presenting, key and
// mouse queries, and shutdown, over whichever backend is linked in.
#include <cstdint>
#include <cstring>

#include "platform/core/accessible_tree.h"
#include "platform/core/backend.h"
#include "platform/core/canvas.h"
#include "platform/core/font.h"
#include "platform/core/input_dispatch.h"
#include "platform/core/log.h"
#include "platform/core/session.h"
#include "platform/core/text_encoding.h"
#include "platform/platform.h"

namespace platform {
namespace {

Session session;

}  // namespace

Session& CurrentSession() {
  return session;
}

void SetWindowHooks(const WindowHooks& hooks) {
  session.hooks = hooks;
}

int SetGraphicsMode(int width, int height, int colorBits, int refreshRate) {
  if (session.initialised || width <= 0 || height <= 0) return -1;
  session.settings.width = width;
  session.settings.height = height;
  session.settings.colorBits = colorBits;
  session.settings.refreshRate = refreshRate;
  return 0;
}

int SetCaption(const char* caption) {
  if (caption == nullptr) return -1;
  session.settings.caption = caption;
  return 0;
}

int SetWindowed(int windowed) {
  // There is no full-screen mode: the window is always a window.
  session.settings.windowed = windowed;
  return windowed == 1 ? 0 : -1;
}

int Init() {
  if (session.initialised) return 0;
  const WindowSettings& settings = session.settings;
  StartLog();
  LogUtf8("start: " + std::to_string(settings.width) + "x" + std::to_string(settings.height) +
          ", " + std::to_string(settings.colorBits) + " bits requested, 32 bits a pixel used");
  session = Session{.settings = settings, .hooks = session.hooks};
  accessible::ResetTree();
  // The backend writes the environment first (to start the input method its way), while no
  // thread of the platform's runs: setenv races with any thread that reads it. Then the face
  // loads alongside the window system's start; the backend waits for it before it shows the
  // window (which shows only once the program can draw and take clicks) and before it writes
  // the environment again.
  backend::PrepareEnvironment();
  if (StartLoadingDefaultFontFace() != 0) {
    backend::Release();
    StopLog();
    return -1;
  }
  if (backend::Open(Cp932ToUtf8(settings.caption), settings.width, settings.height) != 0) {
    backend::Release();
    UnloadDefaultFont();
    StopLog();
    return -1;
  }
  FinishLoadingDefaultFontFace();
  session.open = true;
  session.initialised = true;
  ResetCanvas(settings.width, settings.height);
  SetImeAvailable(0);
  if (session.hooks.initialise) session.hooks.initialise();
  LogUtf8("window ready");
  return 0;
}

int Shutdown() {
  if (!session.initialised) return -1;
  if (session.hooks.shutdown) session.hooks.shutdown();
  if (session.open) backend::Close();
  session.open = false;
  backend::Release();
  ReleaseCanvas();
  UnloadDefaultFont();
  LogUtf8("shutdown");
  StopLog();
  session.initialised = false;
  return 0;
}

int IsWindowOpen() {
  return session.open ? 1 : 0;
}

void WaitWhileInactive() {
  while (session.open && (!session.active || session.minimized)) backend::WaitEvents();
}

int Pump() {
  if (!session.initialised) return -1;
  if (session.pumping) return 0;  // never nested inside the after-pump hook
  WaitWhileInactive();
  backend::PollEvents();
  if (session.open && TakeFrontScreenChanged()) {
    backend::Show(FrontScreen(), 0, FrontScreen().height);
    DropShownFrontScreen();
  }
  if (!session.open) return -1;
  if (session.hooks.afterPump) {
    session.pumping = true;
    session.hooks.afterPump();
    session.pumping = false;
  }
  return session.open ? 0 : -1;
}

bool ShowBackBuffer(bool wholePicture) {
  const Surface& back = BackBuffer();
  // Only the rows that differ from the picture on display are sent to the window: an unchanged
  // frame costs a comparison, not a transfer. Where the window keeps its pixels they are what
  // each row is compared with; elsewhere, and while the front screen is drawn on, the front
  // screen's copy is, and takes the changed rows.
  Surface* front = FrontScreenHeld() ? &FrontScreen() : nullptr;
  wholePicture = TakeFrontScreenChanged() || wholePicture;
  const size_t rowBytes = static_cast<size_t>(back.width) * sizeof back.pixels[0];
  int firstChanged = -1;
  int endChanged = -1;
  for (int y = 0; y < back.height; ++y) {
    const std::uint32_t* from = &back.pixels[static_cast<size_t>(y) * back.width];
    if (front != nullptr) {
      std::uint32_t* to = &front->pixels[static_cast<size_t>(y) * front->width];
      if (!wholePicture && std::memcmp(from, to, rowBytes) == 0) continue;
      std::memcpy(to, from, rowBytes);
    } else if (!wholePicture && backend::RowShown(back, y)) {
      continue;
    }
    if (firstChanged < 0) firstChanged = y;
    endChanged = y + 1;
  }
  if (wholePicture) {
    firstChanged = 0;
    endChanged = back.height;
  }
  if (firstChanged >= 0) backend::Show(front != nullptr ? *front : back, firstChanged, endChanged);
  DropShownFrontScreen();
  return firstChanged >= 0;
}

namespace {

bool AnythingHeld() {
  for (unsigned char held : session.keys)
    if (held != 0) return true;
  return session.buttonsPressed != 0 || backend::MouseButtons() != 0;
}

// Two presents in a row that changed nothing, with no input since the one before and nothing
// held: every frame from here on would draw the same picture. Instead of drawing it again the
// loop rests until something reaches the program or a moment the frame asked for comes. Two,
// not one: what came in before a frame may show only in the frame after it (a tap counts until
// then, and the keys that open an entry open it at the next frame).
void RestWhileQuiet(bool shown) {
  const bool quiet = !shown && session.inputSerial == session.inputSerialAtPresent;
  session.inputSerialAtPresent = session.inputSerial;
  session.quietPresents = quiet ? session.quietPresents + 1 : 0;
  const int wakeAt = session.wakeAtMs;
  session.wakeAtMs = -1;
  if (session.quietPresents < 2 || !session.open || AnythingHeld()) return;
  backend::Rest(wakeAt);
}

}  // namespace

int Present() {
  if (!session.initialised) return -1;
  WaitWhileInactive();
  if (!session.open) return -1;
  const bool shown = ShowBackBuffer(false);
  ++session.frame;
  backend::PaceFrame();
  RestWhileQuiet(shown);
  return 0;
}

int WakeBy(int millis) {
  if (!session.initialised) return -1;
  if (session.wakeAtMs < 0 || millis - session.wakeAtMs < 0) session.wakeAtMs = millis;
  return 0;
}

// A press shorter than a frame (a tap, keys sent by a tool or a remote desktop) is over before
// the frame asks; it still counts as held at the key's queries until the end of the frame after
// the one it came in, so that keys tapped together count together even where their events
// straddle the frame's queries. Not later: a key pressed while nobody asked for it (during an
// entry) is not taken for one pressed now. A key that went down while a field took the keys
// typed there: it does not count after the entry either, even where the entry ended in the
// same frame (a total typed at machine speed with Enter right after it).
int KeyHeld(int keyCode) {
  if (!session.initialised) return 0;
  WaitWhileInactive();
  backend::PollEventsForQuery();
  if (keyCode < 0 || keyCode > 255) return 0;
  auto k = static_cast<size_t>(keyCode);
  if (session.typedInField[k]) return 0;
  bool tapped = session.pressed[k] && session.frame - session.pressedFrame[k] <= 1;
  return session.keys[k] || tapped ? 1 : 0;
}

int KeyState(int keyCode) {
  if (keyCode < 0 || keyCode > 255) return 0;
  return session.keys[static_cast<size_t>(keyCode)];
}

int MousePosition(int* x, int* y) {
  *x = 0;
  *y = 0;
  if (!session.initialised) return -1;
  backend::MousePosition(x, y);
  return 0;
}

// A press shorter than a frame (a tap, a click sent by a tool) is over before the frame asks;
// it still counts as held once, at the next query.
int MouseButtons() {
  if (!session.initialised) return 0;
  int buttons = backend::MouseButtons() | session.buttonsPressed;
  session.buttonsPressed = 0;
  return buttons;
}

int Millis() {
  return backend::Millis();
}

}  // namespace platform
