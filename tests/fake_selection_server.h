// The X calls of the selection reader played by a test: windows with their one property, the
// clipboard's owner as the test scripts it, a clock, and what the program was handed.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/clipboard/selection_reader.h"

namespace fake_selection {

using platform::x11::PropertyPiece;

struct Property {
  bool exists = false;
  int kind = platform::x11::kUtf8Text;
  std::string typeName;
  int format = 8;
  std::string bytes;  // format 8
  long items32 = 0;   // format 32: one item (an INCR's size)
};

struct Server {
  bool ownerPresent = true;
  std::map<unsigned long, Property> windows;  // the requestors alive, by id
  unsigned long nextWindow = 0x400001;
  std::vector<unsigned long> destroyed;
  int requestsOnGone = 0;  // requests that name a window no longer there
  std::vector<std::pair<unsigned long, int>> converts;  // window, kind asked for
  int deletes = 0;                                      // property deletions: pieces asked for
  long bytesServed = 0;                                 // property bytes handed to the reader
  long long clockUs = 0;
  long long usPerGet = 0;  // how long a property request takes
  std::string error;       // the next takeError's answer
  bool failGets = false;
  // What the program was handed.
  std::string text;
  int lastSerial = 0;
  bool ended = false;
  long wantBytes = -1;  // the program takes this many bytes, then wants no more; -1: all
  std::vector<std::string> logs;
};

inline Server server;

inline bool OwnerPresent() {
  return server.ownerPresent;
}
inline unsigned long CreateRequestor() {
  unsigned long window = server.nextWindow++;
  server.windows[window] = Property{};
  return window;
}
inline void CountGone(unsigned long window) {
  if (server.windows.count(window) == 0) ++server.requestsOnGone;
}
inline void DestroyRequestor(unsigned long window) {
  CountGone(window);
  server.destroyed.push_back(window);
  server.windows.erase(window);
}
inline void Convert(unsigned long window, int kind) {
  CountGone(window);
  server.converts.emplace_back(window, kind);
}
inline bool GetProperty(unsigned long window, long offsetUnits, long units, PropertyPiece* piece) {
  server.clockUs += server.usPerGet;
  CountGone(window);
  auto found = server.windows.find(window);
  if (server.failGets || found == server.windows.end() || offsetUnits < 0 || units < 0)
    return false;
  const Property& property = found->second;
  *piece = PropertyPiece{};
  if (!property.exists) return true;
  piece->kind = property.kind;
  piece->typeName = property.typeName;
  piece->format = property.format;
  if (property.format == 32) {
    piece->items = offsetUnits == 0 ? 1 : 0;
    piece->data = reinterpret_cast<const unsigned char*>(&property.items32);
    return true;
  }
  const size_t from = std::min(property.bytes.size(), static_cast<size_t>(offsetUnits) * 4);
  const size_t count = std::min(property.bytes.size() - from, static_cast<size_t>(units) * 4);
  piece->items = count;
  piece->bytesAfter = property.bytes.size() - from - count;
  piece->data = reinterpret_cast<const unsigned char*>(property.bytes.data() + from);
  server.bytesServed += static_cast<long>(count);
  return true;
}
inline void FreePiece(PropertyPiece* piece) {
  piece->data = nullptr;
}
inline void DeleteProperty(unsigned long window) {
  ++server.deletes;
  CountGone(window);
  auto found = server.windows.find(window);
  if (found != server.windows.end()) found->second = Property{};
}
inline void Flush() {}
inline std::string TakeError() {
  std::string error = server.error;
  server.error.clear();
  return error;
}
inline long long Microseconds() {
  return server.clockUs;
}
inline bool Deliver(int serial, std::string_view utf8, bool last) {
  server.lastSerial = serial;
  if (server.wantBytes >= 0) {
    long room = server.wantBytes - static_cast<long>(server.text.size());
    utf8 = utf8.substr(0, static_cast<size_t>(std::max(0L, room)));
  }
  server.text.append(utf8);
  if (last) server.ended = true;
  return !last &&
         (server.wantBytes < 0 || static_cast<long>(server.text.size()) < server.wantBytes);
}
inline void Log(const std::string& line) {
  server.logs.push_back(line);
}

// A fresh server, with the reader using it.
inline void Reset() {
  server = Server{};
  platform::x11::UseSelectionCalls({.ownerPresent = OwnerPresent,
                                    .createRequestor = CreateRequestor,
                                    .destroyRequestor = DestroyRequestor,
                                    .convert = Convert,
                                    .getProperty = GetProperty,
                                    .freePiece = FreePiece,
                                    .deleteProperty = DeleteProperty,
                                    .flush = Flush,
                                    .takeError = TakeError,
                                    .microseconds = Microseconds,
                                    .deliver = Deliver,
                                    .log = Log});
}

// The window of the read under way (the last made), 0 for none.
inline unsigned long Requestor() {
  return server.windows.empty() ? 0 : server.windows.rbegin()->first;
}

// The owner puts a property on a requestor: text, or the INCR that starts increments.
inline void Put(unsigned long window, std::string bytes, int kind = platform::x11::kUtf8Text,
                std::string typeName = "", int format = 8) {
  auto found = server.windows.find(window);
  if (found == server.windows.end()) return;
  found->second = Property{.exists = true,
                           .kind = kind,
                           .typeName = std::move(typeName),
                           .format = format,
                           .bytes = std::move(bytes)};
}
inline void PutIncrement(unsigned long window, long size) {
  auto found = server.windows.find(window);
  if (found == server.windows.end()) return;
  Property increment;
  increment.exists = true;
  increment.kind = platform::x11::kIncrement;
  increment.format = 32;
  increment.items32 = size;
  found->second = increment;
}

}  // namespace fake_selection
