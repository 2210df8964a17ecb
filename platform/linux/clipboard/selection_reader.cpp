// Reading the clipboard's text from an untrusted owner (selection_reader.h).
// Uses: only the calls it is given, so that a test can play the owner and the X server.
// Cannot: read a type other than UTF-8 or Latin-1 text, nor more than kReadLimitBytes.
#include "platform/linux/clipboard/selection_reader.h"

#include <algorithm>

namespace platform::x11 {
namespace {

// A property is read in stretches of this many 32-bit units (16 KB), so that a frame's share
// is measured finely.
constexpr long kStretchUnits = 4096;

enum Phase { kIdle, kAsked, kReading, kWaitingPiece };

struct Read {
  int serial = 0;
  unsigned long requestor = 0;  // a window of the read's own: answers to others never reach it
  Phase phase = kIdle;
  int askedKind = kUtf8Text;
  bool incremental = false;
  long offsetBytes = 0;  // into the property being read
  long totalBytes = 0;   // taken from the owner in all
  int startMs = 0;
  int lastHeardMs = 0;
};

SelectionCalls calls{};
Read read;
unsigned generation = 0;  // changes with every start and end, also inside a delivery

// Milliseconds from then to now, also across the clock's wrap.
unsigned Elapsed(int thenMs, int nowMs) {
  return static_cast<unsigned>(nowMs) - static_cast<unsigned>(thenMs);
}

// Ends the read: its window goes (unless its owner took it), and where told the program
// hears that no more comes.
void End(bool tellProgram, const std::string& why, bool windowGone = false) {
  if (!why.empty()) calls.log(why);
  const Read ended = read;
  read = Read{};
  ++generation;
  if (ended.requestor != 0 && !windowGone) calls.destroyRequestor(ended.requestor);
  calls.flush();
  if (tellProgram) calls.deliver(ended.serial, "", true);
}

void AppendLatin1(const unsigned char* bytes, unsigned long count, std::string* utf8) {
  utf8->reserve(utf8->size() + 2 * count);
  for (unsigned long i = 0; i < count; ++i) {
    unsigned char c = bytes[i];
    if (c < 0x80) {
      utf8->push_back(static_cast<char>(c));
    } else {
      utf8->push_back(static_cast<char>(0xC0 | (c >> 6)));
      utf8->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

// Hands text on; false when the read is over (it wanted no more, or ended or changed inside).
bool Hand(const unsigned char* bytes, unsigned long count, int kind, bool last) {
  std::string latin1;
  std::string_view text(reinterpret_cast<const char*>(bytes), count);
  if (kind == kLatin1Text) {
    AppendLatin1(bytes, count, &latin1);
    text = latin1;
  }
  const unsigned before = generation;
  bool more = calls.deliver(read.serial, text, last);
  if (generation != before) return false;
  // The program has closed its side already: only the window is left to go.
  if (!more || last) {
    End(false, "");
    return false;
  }
  return true;
}

std::string TypeName(const PropertyPiece& piece) {
  if (piece.kind == kIncrement) return "INCR within increments";
  std::string name = piece.typeName.empty() ? "an unnamed type" : piece.typeName.substr(0, 64);
  if (piece.kind == kUtf8Text || piece.kind == kLatin1Text)
    name += " in items of " + std::to_string(piece.format) + " bits";
  return name;
}

// Takes one stretch of the property; counts its bytes into taken.
void TakeStretch(const PropertyPiece& piece, long askedUnits, int nowMs, long* taken) {
  const bool first = read.offsetBytes == 0;
  if (first && piece.kind == kIncrement && !read.incremental) {
    read.incremental = true;
    calls.log("the clipboard's text comes in increments");
    calls.deleteProperty(read.requestor);  // which asks for the first increment
    calls.flush();
    read.phase = kWaitingPiece;
    read.lastHeardMs = nowMs;
    return;
  }
  if (piece.kind == kNoProperty) {
    if (!read.incremental) {
      End(true, "");  // no text at all
    } else {
      read.phase = kWaitingPiece;  // the increment went before it was read: wait for the next
      read.lastHeardMs = nowMs;
    }
    return;
  }
  if ((piece.kind != kUtf8Text && piece.kind != kLatin1Text) || piece.format != 8) {
    End(true, "the clipboard's owner answered with " + TypeName(piece) +
                  ", not text: the paste is refused");
    return;
  }
  // The server never gives more than was asked; a count beyond it is no answer to trust.
  const unsigned long asked = static_cast<unsigned long>(askedUnits) * 4;
  if (piece.items > asked || (piece.bytesAfter > 0 && piece.items != asked)) {
    End(true, "the clipboard's answer does not add up: the paste failed");
    return;
  }
  const long bytes = static_cast<long>(piece.items);
  const long take = std::min(bytes, kReadLimitBytes - read.totalBytes);
  read.totalBytes += take;
  read.offsetBytes += bytes;
  *taken += bytes;
  const bool end = piece.bytesAfter == 0;
  const bool lastOfText = !read.incremental && end;
  if (read.incremental && first && bytes == 0 && end) {  // the empty increment: the text's end
    calls.deleteProperty(read.requestor);
    End(true, "");
    return;
  }
  const bool overLimit = take < bytes || (read.totalBytes >= kReadLimitBytes && !lastOfText);
  if (take > 0 &&
      !Hand(piece.data, static_cast<unsigned long>(take), piece.kind, lastOfText && !overLimit))
    return;
  if (overLimit) {
    End(true, "the paste stops at " + std::to_string(kReadLimitBytes >> 20) +
                  " MB: the rest of the clipboard is left");
    return;
  }
  if (!end) return;
  calls.deleteProperty(read.requestor);  // in increments, this asks for the next one
  calls.flush();
  read.offsetBytes = 0;
  if (lastOfText) {
    End(true, "");  // an empty text (a text with bytes ended with them)
    return;
  }
  read.phase = kWaitingPiece;
  read.lastHeardMs = nowMs;
}

// Reads the property for one frame's share: stretch by stretch until the share is used.
void ReadShare(int nowMs) {
  const long long begun = calls.microseconds();
  const unsigned reading = generation;
  long taken = 0;
  for (int stretches = 0; generation == reading && read.phase == kReading; ++stretches) {
    if (stretches > 0 &&
        (taken >= kFrameBytes || calls.microseconds() - begun >= kFrameMicroseconds))
      return;
    PropertyPiece piece;
    if (!calls.getProperty(read.requestor, read.offsetBytes / 4, kStretchUnits, &piece)) {
      std::string error = calls.takeError();
      End(true,
          "the paste failed: " +
              (error.empty() ? std::string("the clipboard's answer could not be read") : error));
      return;
    }
    TakeStretch(piece, kStretchUnits, nowMs, &taken);
    calls.freePiece(&piece);
  }
}

}  // namespace

void UseSelectionCalls(const SelectionCalls& given) {
  calls = given;
  read = Read{};
}

void StartSelectionRead(int serial, int nowMs) {
  if (read.serial != 0) End(false, "");
  if (!calls.ownerPresent()) {
    calls.deliver(serial, "", true);
    return;
  }
  unsigned long window = calls.createRequestor();
  if (window == 0) {
    calls.log("the paste failed: no window for the clipboard's answer");
    calls.deliver(serial, "", true);
    return;
  }
  ++generation;
  read = Read{.serial = serial,
              .requestor = window,
              .phase = kAsked,
              .askedKind = kUtf8Text,
              .startMs = nowMs,
              .lastHeardMs = nowMs};
  calls.convert(window, kUtf8Text);
  calls.flush();
}

void CancelSelectionRead() {
  if (read.serial != 0) End(false, "");
}

bool SelectionReadUnderWay() {
  return read.serial != 0;
}

void OnSelectionNotify(unsigned long requestor, int targetKind, bool hasProperty, int nowMs) {
  if (read.serial == 0 || requestor != read.requestor || read.phase != kAsked ||
      targetKind != read.askedKind)
    return;
  read.lastHeardMs = nowMs;
  if (hasProperty) {
    read.phase = kReading;
    read.offsetBytes = 0;
  } else if (read.askedKind == kUtf8Text) {
    calls.log("the clipboard's owner offers no UTF-8 text: its Latin-1 text is asked for");
    read.askedKind = kLatin1Text;
    calls.convert(read.requestor, kLatin1Text);
    calls.flush();
  } else {
    End(true, "");  // the owner has no text
  }
}

void OnPropertyNewValue(unsigned long requestor, int nowMs) {
  if (read.serial == 0 || requestor != read.requestor || read.phase != kWaitingPiece) return;
  read.phase = kReading;
  read.offsetBytes = 0;
  read.lastHeardMs = nowMs;
}

void OnRequestorDestroyed(unsigned long requestor) {
  if (read.serial == 0 || requestor != read.requestor) return;
  End(true, "the paste failed: the clipboard's owner destroyed the window of its answer", true);
}

int SelectionReadDueInMs(int nowMs, bool readsNow) {
  if (read.serial == 0) return -1;
  if (read.phase == kReading && readsNow) return 0;
  const long total = kTotalLimitMs + 1 - static_cast<long>(Elapsed(read.startMs, nowMs));
  const long silence = kSilenceLimitMs + 1 - static_cast<long>(Elapsed(read.lastHeardMs, nowMs));
  return static_cast<int>(std::max(0L, std::min(total, silence)));
}

void PumpSelectionRead(int nowMs) {
  if (read.serial == 0) return;
  if (std::string error = calls.takeError(); !error.empty()) {
    End(true, "the paste failed: " + error);
    return;
  }
  if (Elapsed(read.startMs, nowMs) > static_cast<unsigned>(kTotalLimitMs)) {
    End(true,
        "the paste went on for " + std::to_string(kTotalLimitMs / 1000) + " s: it stops there");
    return;
  }
  if (read.phase == kReading) ReadShare(nowMs);
  if (read.serial != 0 && read.phase != kReading &&
      Elapsed(read.lastHeardMs, nowMs) > static_cast<unsigned>(kSilenceLimitMs))
    End(true, "the clipboard's owner did not answer: the paste is given up");
}

}  // namespace platform::x11
