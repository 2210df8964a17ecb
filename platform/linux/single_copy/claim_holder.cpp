// Whose client holds the display's claim (claim_holder.h).
// Uses: the X-Resource extension's QueryClientIds through Xlib's own request calls (the
// extension's library is not needed for one request), /proc for the process's user.
// Cannot: name the process of a client over the network, nor one in another process namespace.
#include "platform/linux/single_copy/claim_holder.h"

#include <X11/Xlibint.h>
#include <X11/extensions/XResproto.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace platform::x11 {
namespace {

bool LocalConnection(Display* display) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  return getsockname(ConnectionNumber(display), reinterpret_cast<sockaddr*>(&address), &length) ==
             0 &&
         address.ss_family == AF_UNIX;
}

// The extension's major opcode where the server has client ids (version 1.2), else -1.
int ResourceOpcode(Display* dpy) {
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(dpy, XRES_NAME, &opcode, &event, &error)) return -1;
  LockDisplay(dpy);
  xXResQueryVersionReq* req = nullptr;
  GetReq(XResQueryVersion, req);
  req->reqType = static_cast<CARD8>(opcode);
  req->XResReqType = X_XResQueryVersion;
  req->client_major = 1;
  req->client_minor = 2;
  xXResQueryVersionReply reply{};
  bool answered = _XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, xTrue) != 0;
  UnlockDisplay(dpy);
  SyncHandle();
  bool clientIds =
      answered && (reply.server_major > 1 || (reply.server_major == 1 && reply.server_minor >= 2));
  return clientIds ? opcode : -1;
}

// The process of the client that made resource, as the server knows it; -1 where it does not.
long ClientProcess(Display* dpy, int opcode, XID resource) {
  LockDisplay(dpy);
  xXResQueryClientIdsReq* req = nullptr;
  GetReqExtra(XResQueryClientIds, sz_xXResClientIdSpec, req);
  req->reqType = static_cast<CARD8>(opcode);
  req->XResReqType = X_XResQueryClientIds;
  req->numSpecs = 1;
  auto* clientId = reinterpret_cast<CARD32*>(req + 1);
  clientId[0] = static_cast<CARD32>(resource);
  clientId[1] = X_XResLocalClientPIDMask;
  xXResQueryClientIdsReply reply{};
  long pid = -1;
  if (_XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, xFalse) != 0) {
    // Each id: its client and mask, its length in bytes, then its value in whole words.
    constexpr CARD32 kMostWords = 64;
    if (reply.length > kMostWords) {
      _XEatDataWords(dpy, reply.length);
    } else {
      CARD32 words[kMostWords];
      _XRead(dpy, reinterpret_cast<char*>(words), static_cast<long>(reply.length) * 4);
      for (CARD32 at = 0, n = 0; n < reply.numIds && at + 3 <= reply.length; ++n) {
        CARD32 mask = words[at + 1];
        CARD32 count = (words[at + 2] + 3) / 4;
        if (count > reply.length - at - 3) break;
        if ((mask & X_XResLocalClientPIDMask) != 0 && words[at + 2] == 4) pid = words[at + 3];
        at += 3 + count;
      }
    }
  }
  UnlockDisplay(dpy);
  SyncHandle();
  return pid;
}

}  // namespace

int ClaimHolderOf(Display* display, Window window, std::string* who) {
  if (!LocalConnection(display)) {
    *who = "the display is not local: its clients' processes are not to be seen";
    return kHolderUnknown;
  }
  int opcode = ResourceOpcode(display);
  if (opcode < 0) {
    *who = "the X server does not name its clients' processes";
    return kHolderUnknown;
  }
  long pid = ClientProcess(display, opcode, window);
  if (pid <= 0) {
    *who = "a client whose process the X server does not know";
    return kHolderUnknown;
  }
  struct stat info {};
  if (stat(("/proc/" + std::to_string(pid)).c_str(), &info) != 0) {
    *who = "process " + std::to_string(pid) + ", not to be seen here";
    return kHolderUnknown;
  }
  *who = "process " + std::to_string(pid) + " of user " + std::to_string(info.st_uid);
  return info.st_uid == getuid() ? kHolderThisUser : kHolderOtherUser;
}

}  // namespace platform::x11
