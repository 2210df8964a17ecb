// Reading the clipboard's text from its owner, one request at a time, over the X calls it makes
// (SelectionCalls): the real connection plays them in x11_clipboard.cpp, a test plays them in
// its place. Every answer belongs to the read that asked for it, by its requestor window; the
// owner is untrusted: a read ends, whatever it sends, after kReadLimitBytes or kTotalLimitMs.
#pragma once

#include <string>
#include <string_view>

namespace platform::x11 {

// The property types that the reader tells apart.
enum PropertyKind { kNoProperty, kUtf8Text, kLatin1Text, kIncrement, kOtherType };

// One stretch of the read's property, as XGetWindowProperty gives it.
struct PropertyPiece {
  int kind = kNoProperty;
  std::string typeName;  // the type's own name, for the log where it is refused
  int format = 0;        // 8, 16 or 32 bits an item
  unsigned long items = 0;
  unsigned long bytesAfter = 0;         // left beyond this stretch
  const unsigned char* data = nullptr;  // items of 8 bits; of 32 bits as longs, as Xlib gives
};

struct SelectionCalls {
  bool (*ownerPresent)();              // whether the clipboard has an owner at all
  unsigned long (*createRequestor)();  // a window hearing its property and destruction; 0: none
  void (*destroyRequestor)(unsigned long window);
  void (*convert)(unsigned long window, int kind);  // asks for the text as kUtf8Text or kLatin1Text
  // Reads up to units 32-bit units of the property from offsetUnits on, keeping it; false when
  // the request failed. The piece's data lasts until freePiece.
  bool (*getProperty)(unsigned long window, long offsetUnits, long units, PropertyPiece* piece);
  void (*freePiece)(PropertyPiece* piece);
  void (*deleteProperty)(unsigned long window);  // in an increment read, asks for the next one
  void (*flush)();
  // The failure of a request made since the read began, as a reason; "" for none.
  std::string (*takeError)();
  long long (*microseconds)();  // a steady clock, for a frame's share of the work
  // Hands text on; false once no more is wanted.
  bool (*deliver)(int serial, std::string_view utf8, bool last);
  void (*log)(const std::string& line);
};

// The most that a read takes from its owner in all, and for how long it may go on.
constexpr long kReadLimitBytes = 1 << 20;
constexpr int kTotalLimitMs = 10000;
// An owner that sends nothing for this long, while the reader waits for it, is given up on.
constexpr int kSilenceLimitMs = 3000;
// A frame's share: this many bytes or this much time, whichever comes first.
constexpr long kFrameBytes = 65536;
constexpr long long kFrameMicroseconds = 1000;

void UseSelectionCalls(const SelectionCalls& calls);

// Starts a read for a request (a read under way ends first); its text goes to deliver.
void StartSelectionRead(int serial, int nowMs);
void CancelSelectionRead();
bool SelectionReadUnderWay();
// How long the read can wait before its next pump: 0 while a piece is there to be read and
// readsNow (the pump after the wait reads it), else until its owner is given up on or its time
// is up; -1 with no read under way.
int SelectionReadDueInMs(int nowMs, bool readsNow);

// What the owner did, as the connection heard it.
void OnSelectionNotify(unsigned long requestor, int targetKind, bool hasProperty, int nowMs);
void OnPropertyNewValue(unsigned long requestor, int nowMs);
void OnRequestorDestroyed(unsigned long requestor);

// A frame's share of the work: reads what has come, up to the frame's share, and ends a read
// that failed, went silent, or reached its limits.
void PumpSelectionRead(int nowMs);

}  // namespace platform::x11
