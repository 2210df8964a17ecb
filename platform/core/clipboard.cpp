// The plain-text clipboard, in code page 932 on the program's side.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/backend.h"
#include "platform/core/input_dispatch.h"
#include "platform/core/log.h"
#include "platform/core/session.h"
#include "platform/core/text_encoding.h"
#include "platform/platform.h"

namespace platform {
namespace {

int lastSerial = 0;
int readSerial = 0;      // the read under way, 0 for none
std::string unfinished;  // the start of a character cut between two pieces

bool ReadClipboard(std::string* text) {
  std::string utf8;
  if (!CurrentSession().initialised || !backend::GetClipboardUtf8(&utf8, std::string::npos))
    return false;
  *text = Utf8ToCp932(utf8);
  return true;
}

}  // namespace

int ClipboardTextSize() {
  std::string text;
  if (!ReadClipboard(&text)) return -1;
  return static_cast<int>(text.size()) + 1;
}

// Only the characters that fit are fetched and converted, so that a clipboard of megabytes
// costs what the destination holds. The text ends before a character that does not fit whole.
int GetClipboardText(char* destination, int size) {
  if (destination == nullptr || size <= 0 || !CurrentSession().initialised) return -1;
  const size_t room = static_cast<size_t>(size) - 1;
  std::string utf8;
  std::string text;
  size_t converted = 0;  // UTF-8 bytes turned into text so far
  // A code page 932 character never takes more bytes than in UTF-8: twice the room in UTF-8
  // usually holds enough; characters that the code page lacks take none, so ask again for more.
  for (size_t limit = 2 * room + 8;; limit = limit > room * 1024 ? std::string::npos : limit * 2) {
    if (!backend::GetClipboardUtf8(&utf8, limit)) return -1;
    bool whole = utf8.size() < limit;
    bool full = false;
    while (converted < utf8.size() && !full) {
      size_t end = Utf8PrefixLength(utf8, converted + 1);  // one whole character
      std::string character =
          Utf8ToCp932(std::string_view(utf8).substr(converted, end - converted));
      full = text.size() + character.size() > room;
      if (!full) {
        text += character;
        converted = end;
      }
    }
    if (full || whole || text.size() == room) break;
  }
  std::memcpy(destination, text.data(), text.size());
  destination[text.size()] = 0;
  return 0;
}

int RequestClipboardText() {
  if (!CurrentSession().initialised) return -1;
  lastSerial = lastSerial % 1'000'000'000 + 1;
  readSerial = lastSerial;
  unfinished.clear();
  backend::ReadClipboardUtf8(readSerial);
  return 0;
}

int CancelClipboardRequest() {
  if (readSerial != 0 && CurrentSession().initialised) backend::CancelClipboardRead();
  readSerial = 0;
  unfinished.clear();
  return 0;
}

void EndClipboardReadForTyping(const std::string& what) {
  if (readSerial == 0) return;
  LogUtf8("the paste ends: the user typed (" + what + ")");
  CancelClipboardRequest();
}

bool DispatchClipboardText(int serial, std::string_view utf8, bool last) {
  if (serial == 0 || serial != readSerial) return false;
  NoteInput();
  unfinished.append(utf8);
  size_t whole = last ? unfinished.size() : Utf8WholeLength(unfinished);
  std::string text = Utf8ToCp932(std::string_view(unfinished).substr(0, whole));
  unfinished.erase(0, whole);
  std::erase(text, '\0');  // the hook takes a 0-terminated text
  bool more = true;
  if (!text.empty())
    more =
        CurrentSession().hooks.clipboardText && CurrentSession().hooks.clipboardText(text.c_str());
  if (!more || last) {
    // Also when the hook asked for a new read meanwhile: that one goes on.
    if (serial == readSerial) {
      readSerial = 0;
      unfinished.clear();
    }
    return false;
  }
  return serial == readSerial;
}

void DispatchWholeClipboardText(int serial, std::string_view utf8) {
  constexpr size_t kPiece = 65536;
  for (size_t at = 0;; at += kPiece) {
    std::string_view piece = utf8.substr(std::min(at, utf8.size()), kPiece);
    if (!DispatchClipboardText(serial, piece, at + kPiece >= utf8.size())) return;
  }
}

int SetClipboardText(const char* text) {
  if (text == nullptr || !CurrentSession().initialised) return -1;
  return backend::SetClipboardUtf8(Cp932ToUtf8(text)) ? 0 : -1;
}

}  // namespace platform
