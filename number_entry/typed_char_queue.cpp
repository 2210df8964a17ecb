/*
 * Turns key and character messages into bytes in a ring and hands them back as whole characters.
 * The message handlers write at writePos and the field's edit step reads at readPos; both arrays
 * use these positions, so a byte and its modifier state share an index. Flushing pumps the window,
 * so other hooks can run before the ring is emptied.
 */
#include "typed_char_queue.h"

#include <cstddef>

#include "platform/platform.h"

namespace {

// One place stays unused, so that equal positions can only mean an empty queue; the value must
// match the array sizes in TypedCharQueue.
constexpr int kRingSize = 1025;

TypedCharQueue queue{};

constexpr char kBufferErrorText[] =
    "\x95\xb6\x8e\x9a\x83o\x83"
    "b\x83t\x83@\x83G\x83\x89\x81[\n";  // 文字バッファエラー

int Next(int position) {
  return (position + 1) % kRingSize;
}
bool IsEmpty() {
  return queue.readPos == queue.writePos;
}
bool IsFull() {
  return Next(queue.writePos) == queue.readPos;
}

}  // namespace

int PutTypedChar(unsigned char byte, int mods) {
  if (IsFull()) return -1;
  queue.ring[static_cast<std::size_t>(queue.writePos)] = byte;
  queue.mods[static_cast<std::size_t>(queue.writePos)] =
      static_cast<unsigned char>(mods & (platform::kModShift | platform::kModCtrl));
  queue.writePos = Next(queue.writePos);
  return 0;
}

int PutTypedChar(unsigned char byte) {
  using namespace platform::key;
  bool shift = platform::KeyState(kLeftShift) != 0 || platform::KeyState(kRightShift) != 0;
  bool ctrl = platform::KeyState(kLeftCtrl) != 0 || platform::KeyState(kRightCtrl) != 0;
  return PutTypedChar(byte, (shift ? platform::kModShift : 0) | (ctrl ? platform::kModCtrl : 0));
}

int TypedCharRoom() {
  // Adding kRingSize keeps the count right after a wrap: readPos 1000 and writePos 10 give 35
  // bytes held and room for 989.
  return kRingSize - 1 - (queue.writePos - queue.readPos + kRingSize) % kRingSize;
}

int TakeTypedChar(char out[3], int* mods) {
  if (IsEmpty()) return 0;
  unsigned char first = queue.ring[static_cast<std::size_t>(queue.readPos)];
  if (mods != nullptr) *mods = queue.mods[static_cast<std::size_t>(queue.readPos)];
  queue.readPos = Next(queue.readPos);
  out[0] = static_cast<char>(first);
  out[1] = 0;
  if (!platform::IsLeadByte(first)) return 1;
  if (IsEmpty()) {
    // A step back from 0 has to land on 1024, hence kRingSize is added before the remainder.
    queue.readPos = (queue.readPos + kRingSize - 1) % kRingSize;  // wait for the second byte
    out[0] = 0;
    return 0;
  }
  out[1] = static_cast<char>(queue.ring[static_cast<std::size_t>(queue.readPos)]);
  out[2] = 0;
  queue.readPos = Next(queue.readPos);
  return 2;
}

int FlushTypedChars() {
  // Keys still waiting as window messages must reach the queue first, or they would turn up after
  // the flush.
  int result = platform::Pump();
  while (result == 0 && !IsEmpty()) {
    unsigned char byte = queue.ring[static_cast<std::size_t>(queue.readPos)];
    queue.readPos = Next(queue.readPos);
    if (byte == 0xFF) platform::Log(kBufferErrorText);
    result = platform::Pump();
  }
  ClearTypedChars();
  return 0;
}

void ClearTypedChars() {
  queue.readPos = 0;
  queue.writePos = 0;
}

void OnKeyDownMessage(int virtualKey, int mods) {
  if (IsFull()) return;
  for (const platform::control::KeyCode& entry : platform::control::kKeyCodes) {
    if (entry.virtualKey == virtualKey) {
      PutTypedChar(entry.code, mods);
      return;
    }
  }
}

void OnCharacterMessage(int code, int mods) {
  using namespace platform::control;
  if (code == kLineFeed) {  // Ctrl+Enter
    PutTypedChar(kEnter, mods);
    return;
  }
  if (code >= 32) {
    PutTypedChar(static_cast<unsigned char>(code), mods);
    return;
  }
  // Other codes below 32 are dropped unless they are listed here.
  for (const CtrlCode& entry : kCtrlCodes) {
    if (entry.code == code) {
      PutTypedChar(entry.code, mods);
      return;
    }
  }
}
