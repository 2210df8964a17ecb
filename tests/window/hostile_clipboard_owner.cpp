// A clipboard owner that answers a paste the way a hostile or broken program would. Prints
// "ready" once it owns the clipboard, then a line for what it saw, and runs until killed.
// Usage: hostile_clipboard_owner MODE [WINDOW]
//   destroy   destroys the window that the paste's answer should go to
//   kill      has the server close the connection that made that window
//   endless   answers in increments that never end, 1000 letters each; "ended after N pieces"
//             once the paste's window goes
//   controls  12 MB of control characters in one answer, while it asks WINDOW for
//             _NET_WM_PING after _NET_WM_PING; "pings answered while read: N" once the paste's
//             window goes
//   png       answers with image/png; "read" once the paste's window goes
//   killclaim has the server close the connection that holds the selection WINDOW names, then
//             ends, owning nothing
//   latin1    refuses UTF-8 and answers STRING with Latin-1 text; "read" once the paste's
//             window goes
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Display* display = nullptr;
Atom utf8 = None;
Atom incr = None;

int IgnoreError(Display*, XErrorEvent*) {
  return 0;  // the requestor may be gone: that is the point
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void Notify(const XSelectionRequestEvent& request, Atom property) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.property = property;
  reply.xselection.time = request.time;
  XSendEvent(display, request.requestor, False, 0, &reply);
  XFlush(display);
}

void Put(Window window, Atom property, Atom type, const std::string& bytes) {
  XChangeProperty(display, window, property, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes.data()),
                  static_cast<int>(bytes.size()));
}

// Waits for the next event up to ms; false when none came.
bool NextEvent(XEvent* event, int ms) {
  if (XPending(display) == 0) {
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    if (poll(&fd, 1, ms) <= 0 && XPending(display) == 0) return false;
  }
  XNextEvent(display, event);
  return true;
}

// Asks window for a ping and waits for its answer on the root; false when it did not come.
bool Ping(Window window, int ms) {
  static long stamp = 1;
  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(ping);
  event.xclient.data.l[1] = ++stamp;
  event.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  for (XEvent answer; NextEvent(&answer, ms);) {
    if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
        answer.xclient.data.l[1] == stamp)
      return true;
  }
  return false;
}

// Waits until the paste's window goes: the program has read the answer.
void WaitGone(Window requestor) {
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == DestroyNotify && event.xdestroywindow.window == requestor) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  XSetErrorHandler(IgnoreError);
  utf8 = XInternAtom(display, "UTF8_STRING", False);
  incr = XInternAtom(display, "INCR", False);
  if (mode == "killclaim" && argc > 2) {
    Window holder = XGetSelectionOwner(display, XInternAtom(display, argv[2], False));
    if (holder == None) return 1;
    XKillClient(display, holder);
    XSync(display, False);
    Say("killed");
    return 0;
  }
  Window self = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  XSetSelectionOwner(display, clipboard, self, CurrentTime);
  if (XGetSelectionOwner(display, clipboard) != self) return 1;
  Say("ready");
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != SelectionRequest) continue;
    const XSelectionRequestEvent request = event.xselectionrequest;
    Window requestor = request.requestor;
    if (mode == "destroy") {
      XDestroyWindow(display, requestor);
      XFlush(display);
      Say("destroyed");
    } else if (mode == "kill") {
      XKillClient(display, requestor);
      XFlush(display);
      Say("killed");
    } else if (mode == "png") {
      XSelectInput(display, requestor, StructureNotifyMask);
      Put(requestor, request.property, XInternAtom(display, "image/png", False), "67");
      Notify(request, request.property);
      WaitGone(requestor);
      Say("read");
    } else if (mode == "latin1") {
      if (request.target == XA_STRING) {
        XSelectInput(display, requestor, StructureNotifyMask);
        Put(requestor, request.property, XA_STRING,
            "4\xB5"
            "5");
        Notify(request, request.property);
        WaitGone(requestor);
        Say("read");
      } else {
        Notify(request, None);
      }
    } else if (mode == "endless") {
      XSelectInput(display, requestor, PropertyChangeMask | StructureNotifyMask);
      long size = 1 << 30;
      XChangeProperty(display, requestor, request.property, incr, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&size), 1);
      Notify(request, request.property);
      int pieces = 0;
      for (XEvent next;;) {
        XNextEvent(display, &next);
        if (next.type == DestroyNotify && next.xdestroywindow.window == requestor) break;
        if (next.type == PropertyNotify && next.xproperty.window == requestor &&
            next.xproperty.atom == request.property && next.xproperty.state == PropertyDelete) {
          Put(requestor, request.property, utf8, std::string(1000, 'x'));
          XFlush(display);
          if (++pieces == 1) Say("sending");
        }
      }
      Say("ended after " + std::to_string(pieces) + " pieces");
    } else if (mode == "controls" && argc > 2) {
      Window window = std::strtoul(argv[2], nullptr, 0);
      XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
      XSelectInput(display, requestor, StructureNotifyMask);
      Put(requestor, request.property, utf8, std::string(12 << 20, '\x01'));
      Notify(request, request.property);
      int answered = 0;
      bool gone = false;
      while (!gone) {
        bool pinged = Ping(window, 30000);
        // Whatever came meanwhile: the paste's window may have gone.
        XWindowAttributes attributes;
        gone = XGetWindowAttributes(display, requestor, &attributes) == 0;
        if (pinged && !gone) ++answered;
        if (!pinged) break;
      }
      Say("pings answered while read: " + std::to_string(answered));
    }
  }
}
