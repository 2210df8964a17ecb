// The clipboard's text read from the X server without waiting (x11_clipboard.h): the X calls of
// the selection reader (selection_reader.h) on a connection of the program's own.
// Uses: Xlib, the CLIPBOARD selection as UTF8_STRING (STRING where the owner has no UTF-8),
// INCR; the program's X error handler (x11_errors.h) for the failures of its requests.
// Cannot: read a clipboard owner that offers neither UTF-8 nor Latin-1 text.
#include "platform/linux/clipboard/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

#include "platform/core/input_dispatch.h"
#include "platform/core/log.h"
#include "platform/linux/clipboard/selection_reader.h"
#include "platform/linux/window/x11_errors.h"

namespace platform::x11 {
namespace {

Display* display = nullptr;
Atom clipboardAtom = None;
Atom utf8Atom = None;
Atom incrAtom = None;
Atom propertyAtom = None;
unsigned long firstSerial = 0;  // the first request of the read under way

int KindOf(Atom type) {
  if (type == None) return kNoProperty;
  if (type == utf8Atom) return kUtf8Text;
  if (type == XA_STRING) return kLatin1Text;
  if (type == incrAtom) return kIncrement;
  return kOtherType;
}

bool OwnerPresent() {
  return XGetSelectionOwner(display, clipboardAtom) != None;
}

unsigned long CreateRequestor() {
  firstSerial = NextRequest(display);
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  // Its destruction is heard too: any client may destroy it.
  XSelectInput(display, window, PropertyChangeMask | StructureNotifyMask);
  return window;
}

void DestroyRequestor(unsigned long window) {
  XDestroyWindow(display, window);
}

void Convert(unsigned long window, int kind) {
  XConvertSelection(display, clipboardAtom, kind == kLatin1Text ? XA_STRING : utf8Atom,
                    propertyAtom, window, CurrentTime);
}

bool GetProperty(unsigned long window, long offsetUnits, long units, PropertyPiece* piece) {
  Atom type = None;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, propertyAtom, offsetUnits, units, False, AnyPropertyType,
                         &type, &piece->format, &piece->items, &piece->bytesAfter,
                         &data) != Success)
    return false;
  piece->kind = KindOf(type);
  piece->data = data;
  if (piece->kind == kOtherType) {
    char* name = XGetAtomName(display, type);
    if (name != nullptr) piece->typeName = name;
    if (name != nullptr) XFree(name);
  }
  return true;
}

void FreePiece(PropertyPiece* piece) {
  if (piece->data != nullptr) XFree(const_cast<unsigned char*>(piece->data));  // NOLINT
  piece->data = nullptr;
}

void DeleteProperty(unsigned long window) {
  XDeleteProperty(display, window, propertyAtom);
}

void Flush() {
  XFlush(display);
}

std::string TakeError() {
  if (ConnectionLost(display)) return "the connection to the X display for the clipboard was lost";
  return TakeRequestError(display, firstSerial);
}

// A lost connection is closed; the next paste opens a new one.
void CloseIfLost() {
  if (display == nullptr || !ConnectionLost(display)) return;
  CloseClipboardConnection();
}

long long Microseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Log(const std::string& line) {
  LogUtf8(line);
}

bool Connect() {
  if (display != nullptr) return true;
  display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  KeepErrorsFor(display);
  clipboardAtom = XInternAtom(display, "CLIPBOARD", False);
  utf8Atom = XInternAtom(display, "UTF8_STRING", False);
  incrAtom = XInternAtom(display, "INCR", False);
  propertyAtom = XInternAtom(display, "_TOKINURA_PASTE", False);
  UseSelectionCalls({.ownerPresent = OwnerPresent,
                     .createRequestor = CreateRequestor,
                     .destroyRequestor = DestroyRequestor,
                     .convert = Convert,
                     .getProperty = GetProperty,
                     .freePiece = FreePiece,
                     .deleteProperty = DeleteProperty,
                     .flush = Flush,
                     .takeError = TakeError,
                     .microseconds = Microseconds,
                     .deliver = DispatchClipboardText,
                     .log = Log});
  return true;
}

}  // namespace

bool StartClipboardRead(int serial, int nowMs) {
  CloseIfLost();
  if (!Connect()) return false;
  StartSelectionRead(serial, nowMs);
  return true;
}

void CancelClipboardRead() {
  if (display != nullptr) CancelSelectionRead();
}

void PumpClipboard(int nowMs, bool readShare) {
  if (display == nullptr) return;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == SelectionNotify && event.xselection.selection == clipboardAtom) {
      Atom target = event.xselection.target;
      OnSelectionNotify(event.xselection.requestor,
                        target == utf8Atom    ? kUtf8Text
                        : target == XA_STRING ? kLatin1Text
                                              : kOtherType,
                        event.xselection.property != None, nowMs);
    } else if (event.type == PropertyNotify && event.xproperty.atom == propertyAtom &&
               event.xproperty.state == PropertyNewValue) {
      OnPropertyNewValue(event.xproperty.window, nowMs);
    } else if (event.type == DestroyNotify) {
      OnRequestorDestroyed(event.xdestroywindow.window);
    }
  }
  // A lost connection ends the read with its reason before the connection is closed.
  if (readShare || ConnectionLost(display)) PumpSelectionRead(nowMs);
  CloseIfLost();
}

int ClipboardWaitFd(int nowMs, int* timeoutMs, bool readsNow) {
  if (display == nullptr) return -1;
  auto lower = [timeoutMs](int ms) {
    if (*timeoutMs < 0 || ms < *timeoutMs) *timeoutMs = ms;
  };
  if (XEventsQueued(display, QueuedAfterFlush) > 0) lower(0);
  if (int due = SelectionReadDueInMs(nowMs, readsNow); due >= 0) lower(due);
  return ConnectionNumber(display);
}

void CloseClipboardConnection() {
  if (display == nullptr) return;
  CancelSelectionRead();
  XCloseDisplay(display);  // still kept: a loss noticed only now ends nothing
  ForgetErrorsOf(display);
  display = nullptr;
}

}  // namespace platform::x11
