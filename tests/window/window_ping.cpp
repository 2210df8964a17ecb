// Pings a window the way a window manager does (_NET_WM_PING) for a while and prints how
// long the slowest answer took, in milliseconds, and how many answers came:
//   window_ping WINDOW_ID SECONDS
// One ping at a time, the next 20 ms after the answer; an answer that never comes counts as
// the whole time left.
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long Milliseconds(Clock::duration duration) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s WINDOW_ID SECONDS\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  const Clock::time_point end = Clock::now() + std::chrono::seconds(std::atoi(argv[2]));
  const Window root = DefaultRootWindow(display);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  // The window answers to the root window, as the protocol has it.
  XSelectInput(display, root, SubstructureNotifyMask);
  long worst = 0;
  int answers = 0;
  for (long serial = 1; Clock::now() < end; ++serial) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = serial;  // the timestamp, which the answer carries back
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    const Clock::time_point sent = Clock::now();
    bool answered = false;
    while (!answered && Clock::now() < end + std::chrono::seconds(5)) {
      while (!answered && XPending(display) > 0) {
        XEvent answer;
        XNextEvent(display, &answer);
        answered = answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                   static_cast<Atom>(answer.xclient.data.l[0]) == ping &&
                   answer.xclient.data.l[1] == serial;
      }
      if (answered) break;
      pollfd waiting{.fd = ConnectionNumber(display), .events = POLLIN, .revents = 0};
      poll(&waiting, 1, 10);
    }
    const long took = Milliseconds(Clock::now() - sent);
    if (took > worst) worst = took;
    if (!answered) break;
    ++answers;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::printf("%ld %d\n", worst, answers);
  XCloseDisplay(display);
  return 0;
}
