// The program's one wait on Linux (event_wait.h).
// Uses: poll on the X display's connection (ConnectionNumber, with Xlib's queue looked at first)
// or the Wayland display's (wl_display_prepare_read, read_events or cancel_read, so that SDL's
// own dispatch finds what was read), the modules' descriptors (GLib's main contexts), the
// accessibility status socket and the clipboard's connection.
// Cannot: watch SDL's own input method client (TOKINURA_IM=sdl): its D-Bus connection is SDL's;
// while it serves an entry the wait looks at SDL's events every kUnseenInputMethodMs.
#include "platform/linux/window/event_wait.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <time.h>
#include <wayland-client.h>

#include "platform/core/backend.h"
#include "platform/core/session.h"
#include "platform/linux/accessibility/accessibility.h"
#include "platform/linux/input_method/sdl_input_context.h"
#include "platform/linux/window/screen_reader_keys.h"
#include "platform/linux/window/sdl_window.h"

namespace platform::backend {
namespace {

constexpr int kMaxFds = 64;
constexpr long long kMs = 1'000'000;
// SDL's X11 driver hands a focus change on up to 200 ms after the X server sent it.
constexpr long long kFocusSettleNs = 250 * kMs;
constexpr long long kUnseenInputMethodMs = 50;

long long focusSettlesAtNs = -1;

struct WindowConnection {
  Display* x11 = nullptr;
  wl_display* wayland = nullptr;
};

WindowConnection ConnectionOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return {};
  if (info.subsystem == SDL_SYSWM_X11) return {.x11 = info.info.x11.display};
  if (info.subsystem == SDL_SYSWM_WAYLAND) return {.wayland = info.info.wl.display};
  return {};
}

void RunBuses() {
  PumpInputContext();
  PumpClipboard(false);  // the paste's text is read at the frame's own pumps: a share a frame
  accessibility::PumpAccessibility();
  PumpScreenReaderKeys();
}

timespec Relative(long long ns) {
  if (ns < 0) ns = 0;
  return {static_cast<time_t>(ns / 1'000'000'000LL), static_cast<long>(ns % 1'000'000'000LL)};
}

}  // namespace

long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

void NoteSystemEvent(const SDL_Event& event) {
  const SDL_SysWMmsg* message = event.syswm.msg;
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  int type = message->msg.x11.event.type;
  if (type == FocusIn || type == FocusOut) focusSettlesAtNs = MonotonicNs() + kFocusSettleNs;
}

void WaitUntil(long long deadlineNs, bool untilInput) {
  if (!VideoStarted()) return;
  const Session& session = CurrentSession();
  const int serial = session.inputSerial;
  const WindowConnection window = ConnectionOf(SdlWindow());
  for (;;) {
    const long long now = MonotonicNs();
    long long due = deadlineNs;
    auto lower = [&due](long long at) {
      if (at >= 0 && (due < 0 || at < due)) due = at;
    };
    pollfd fds[kMaxFds];
    int count = 0;
    int timeoutMs = -1;
    count += InputContextWaitFds(fds + count, kMaxFds - count, &timeoutMs);
    count += accessibility::AccessibilityWaitFds(fds + count, kMaxFds - count, &timeoutMs);
    int clipboard = ClipboardWaitFd(&timeoutMs, untilInput);
    if (clipboard >= 0 && count < kMaxFds)
      fds[count++] = {.fd = clipboard, .events = POLLIN, .revents = 0};
    if (timeoutMs >= 0) lower(now + timeoutMs * kMs);
    // A key held for the screen reader goes on at its limit, answered or not.
    if (int keyDue = ScreenReaderKeysDueInMs(); keyDue >= 0) lower(now + keyDue * kMs);
    int windowFd = -1;
    int windowSlot = -1;
    if (untilInput) {
      if (focusSettlesAtNs >= 0) lower(focusSettlesAtNs);
      if (SdlInputMethodInUse()) lower(now + kUnseenInputMethodMs * kMs);
      // What is queued already is no reason to wait: it is dispatched first.
      bool queued = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
      if (!queued && window.x11 != nullptr) {
        queued = XEventsQueued(window.x11, QueuedAfterFlush) > 0;
        windowFd = ConnectionNumber(window.x11);
      } else if (!queued && window.wayland != nullptr) {
        // Between a prepared read and its end nothing else reads the display: what SDL has not
        // dispatched yet keeps the read from being prepared, and is dispatched first.
        queued = wl_display_prepare_read(window.wayland) != 0;
        if (!queued) {
          wl_display_flush(window.wayland);
          windowFd = wl_display_get_fd(window.wayland);
        }
      }
      if (queued) due = now;
      if (windowFd >= 0 && count < kMaxFds) {
        windowSlot = count;
        fds[count++] = {.fd = windowFd, .events = POLLIN, .revents = 0};
      }
    }
    // A poll cut short (a signal) comes round again like any other wake.
    if (due < 0 || due > now) {
      timespec timeout = Relative(due - now);
      ppoll(fds, static_cast<nfds_t>(count), due < 0 ? nullptr : &timeout, nullptr);
    }
    if (window.wayland != nullptr && windowFd >= 0) {
      if (windowSlot >= 0 && (fds[windowSlot].revents & POLLIN) != 0)
        wl_display_read_events(window.wayland);
      else
        wl_display_cancel_read(window.wayland);
    }
    const long long after = MonotonicNs();
    if (untilInput) {
      if (focusSettlesAtNs >= 0 && after >= focusSettlesAtNs) focusSettlesAtNs = -1;
      PollEvents();  // the window's events, then the buses
      if (session.inputSerial != serial || !session.open) return;
    } else {
      RunBuses();
    }
    if (deadlineNs >= 0 && after >= deadlineNs) return;
  }
}

void Rest(int untilMs) {
  long long deadline = -1;
  if (untilMs >= 0) deadline = MonotonicNs() + static_cast<long long>(untilMs - Millis()) * kMs;
  WaitUntil(deadline, true);
}

}  // namespace platform::backend
