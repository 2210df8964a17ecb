// The clipboard's text read from the X server without waiting (x11_clipboard.h).
// Uses: Xlib on a connection of its own, the CLIPBOARD selection as UTF8_STRING, INCR.
// Cannot: read a clipboard owner that offers no UTF-8 text, nor one that never answers.
#include "platform/linux/clipboard/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/core/input_dispatch.h"
#include "platform/core/log.h"

namespace platform::x11 {
namespace {

// An owner that sends nothing for this long is given up on; typing goes on meanwhile.
constexpr int kSilenceLimitMs = 3000;
// A property is read in pieces of this many 32-bit units (256 KB).
constexpr long kPieceUnits = 65536;

struct Read {
  int serial = 0;
  Window requestor = None;  // a window of its own: answers to an earlier read never reach it
  bool incremental = false;
  bool wanted = true;  // the program takes more
  int lastHeardMs = 0;
};

Display* display = nullptr;
Atom clipboardAtom = None;
Atom utf8Atom = None;
Atom incrAtom = None;
Atom propertyAtom = None;
Read read;

bool Connect() {
  if (display != nullptr) return true;
  display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  clipboardAtom = XInternAtom(display, "CLIPBOARD", False);
  utf8Atom = XInternAtom(display, "UTF8_STRING", False);
  incrAtom = XInternAtom(display, "INCR", False);
  propertyAtom = XInternAtom(display, "_TOKINURA_PASTE", False);
  return true;
}

void EndRead() {
  if (read.requestor != None) XDestroyWindow(display, read.requestor);
  read = Read{};
  XFlush(display);
}

// Hands a piece on; false once no more is wanted (the program may have ended the read inside).
bool Deliver(const unsigned char* data, unsigned long bytes, bool last) {
  const int serial = read.serial;
  bool more = DispatchClipboardText(
      serial, std::string_view(reinterpret_cast<const char*>(data), bytes), last);
  if (!more && read.serial == serial) read.wanted = false;
  return more && read.serial == serial;
}

// Reads the property piece by piece (deleting it when done or when delete is set): each piece
// goes on as it comes, until no more is wanted. Returns the bytes the property held at its
// start (0: empty), or -1 when it is not text.
long ReadProperty(bool lastIfWhole, bool deleteAfter) {
  long total = 0;
  for (long offset = 0;; offset += kPieceUnits) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, read.requestor, propertyAtom, offset, kPieceUnits, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) != Success)
      return -1;
    bool text = format == 8 && type != incrAtom;
    unsigned long bytes = text ? count : 0;
    total += static_cast<long>(bytes);
    bool more = text && (bytes == 0 || Deliver(data, bytes, lastIfWhole && after == 0));
    if (data != nullptr) XFree(data);
    if (!text) return -1;
    if (read.serial == 0) return total;  // the read ended meanwhile, with its window
    if (after == 0 || !more) break;
  }
  if (deleteAfter) XDeleteProperty(display, read.requestor, propertyAtom);
  return total;
}

void OnSelectionNotify(const XSelectionEvent& event) {
  if (event.property == None) {  // the owner has no text
    Deliver(nullptr, 0, true);
    EndRead();
    return;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, read.requestor, propertyAtom, 0, 0, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr)
    XFree(data);
  if (type == incrAtom) {
    // Deleting the property asks the owner for the first increment.
    read.incremental = true;
    LogUtf8("the clipboard's text comes in increments");
    XDeleteProperty(display, read.requestor, propertyAtom);
    XFlush(display);
    return;
  }
  // A text read whole ended with its last piece; an empty one or none ends here.
  if (ReadProperty(true, true) <= 0 && read.serial != 0) Deliver(nullptr, 0, true);
  if (read.serial != 0) EndRead();
}

// An increment: the text's next piece, or its end when empty. Deleting it asks for the next.
void OnIncrement() {
  long bytes = ReadProperty(false, true);
  if (read.serial == 0) return;  // the program ended the read inside the delivery
  if (bytes <= 0) Deliver(nullptr, 0, true);
  // Enough: the owner hears no more and gives up on its own.
  if (bytes <= 0 || !read.wanted) {
    EndRead();
    return;
  }
  XFlush(display);
}

}  // namespace

bool StartClipboardRead(int serial, int nowMs) {
  if (!Connect()) return false;
  if (read.serial != 0) EndRead();
  if (XGetSelectionOwner(display, clipboardAtom) == None) {
    DispatchClipboardText(serial, "", true);
    return true;
  }
  read.serial = serial;
  read.lastHeardMs = nowMs;
  read.requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, read.requestor, PropertyChangeMask);
  XConvertSelection(display, clipboardAtom, utf8Atom, propertyAtom, read.requestor, CurrentTime);
  XFlush(display);
  return true;
}

void CancelClipboardRead() {
  if (display != nullptr && read.serial != 0) EndRead();
}

void PumpClipboard(int nowMs) {
  if (display == nullptr) return;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (read.serial == 0 || event.xany.window != read.requestor) continue;
    read.lastHeardMs = nowMs;
    if (event.type == SelectionNotify && !read.incremental) {
      OnSelectionNotify(event.xselection);
    } else if (event.type == PropertyNotify && read.incremental &&
               event.xproperty.atom == propertyAtom && event.xproperty.state == PropertyNewValue) {
      OnIncrement();
    }
  }
  if (read.serial != 0 && nowMs - read.lastHeardMs > kSilenceLimitMs) {
    LogUtf8("the clipboard's owner did not answer: the paste is given up");
    DispatchClipboardText(read.serial, "", true);
    EndRead();
  }
}

int ClipboardWaitFd(int nowMs, int* timeoutMs) {
  if (display == nullptr) return -1;
  auto lower = [timeoutMs](int ms) {
    if (*timeoutMs < 0 || ms < *timeoutMs) *timeoutMs = ms;
  };
  if (XEventsQueued(display, QueuedAfterFlush) > 0) lower(0);
  if (read.serial != 0) lower(std::max(0, read.lastHeardMs + kSilenceLimitMs + 1 - nowMs));
  return ConnectionNumber(display);
}

void CloseClipboardConnection() {
  if (display == nullptr) return;
  if (read.serial != 0) EndRead();
  XCloseDisplay(display);
  display = nullptr;
}

}  // namespace platform::x11
