// The plain-text clipboard, in code page 932 on the program's side.
#include <cstring>
#include <string>

#include "platform/core/backend.h"
#include "platform/core/session.h"
#include "platform/core/text_encoding.h"
#include "platform/platform.h"

namespace platform {
namespace {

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

int SetClipboardText(const char* text) {
  if (text == nullptr || !CurrentSession().initialised) return -1;
  return backend::SetClipboardUtf8(Cp932ToUtf8(text)) ? 0 : -1;
}

}  // namespace platform
