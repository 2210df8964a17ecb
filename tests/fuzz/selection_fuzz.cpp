// The X paste reader against any owner: each case is a run of what the owner and the server do
// (answers of any type, format and size, increments, a destroyed window, failed requests, the
// clock going on). Whatever they do, a frame reads its share only, a read ends within its
// limits, nothing reaches a paste but its own answers, and no request names a window that has
// gone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../fake_selection_server.h"
#include "fuzz_input.h"
#include "platform/linux/clipboard/selection_reader.h"

namespace {

using namespace platform::x11;
using fake_selection::server;
using fuzz::Require;

constexpr long kStretchBytes = 16384;
constexpr long kMostBytes = 4 << 20;  // the largest answer a case puts up

int KindFrom(unsigned byte) {
  return static_cast<int>(byte % 5);  // kNoProperty to kOtherType
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  fake_selection::Reset();
  int now = static_cast<int>(in.Word());  // any start, the clock's wrap too
  int serial = 0;
  int startedAt = now;
  unsigned long window = 0;
  unsigned long earlier = 0;  // the window of the read before
  bool delivered = false;     // the current read's last piece went
  for (int step = 0; step < 256 && !in.Empty(); ++step) {
    const unsigned op = in.Byte();
    std::string before = server.text;
    const int lastSerial = server.lastSerial;
    switch (op % 11) {
      case 0:
        earlier = window;
        server.text.clear();
        before.clear();
        server.ended = false;
        StartSelectionRead(++serial, now);
        window = fake_selection::Requestor();
        startedAt = now;
        delivered = false;
        break;
      case 1: {
        unsigned byte = in.Byte();
        OnSelectionNotify(byte & 1 ? earlier : window, KindFrom((byte >> 1) & 7), byte & 0x10, now);
        break;
      }
      case 2: {
        unsigned shape = in.Byte();
        std::string piece = in.Text();
        long repeats = 1L << (in.Byte() % 24);
        std::string bytes;
        for (long i = 0; i < repeats && bytes.size() + piece.size() <= kMostBytes && !piece.empty();
             ++i)
          bytes += piece;
        static const int kFormats[] = {8, 8, 16, 32, 0, 7};
        fake_selection::Put(shape & 0x80 ? earlier : window, bytes, KindFrom(shape & 7),
                            shape & 0x40 ? "image/png" : "", kFormats[(shape >> 3) % 6]);
        break;
      }
      case 3:
        fake_selection::PutIncrement(window,
                                     static_cast<long>(static_cast<std::int32_t>(in.Word())));
        break;
      case 4:
        OnPropertyNewValue(in.Byte() & 1 ? earlier : window, now);
        break;
      case 5:
        server.windows.erase(window);
        OnRequestorDestroyed(window);
        break;
      case 6:
        server.error = in.Byte() & 1 ? "BadWindow in X_GetProperty" : "";
        break;
      case 7: {
        now = static_cast<int>(static_cast<unsigned>(now) + in.Byte() * 64u);
        const long served = server.bytesServed;
        PumpSelectionRead(now);
        Require(server.bytesServed - served <= kFrameBytes + kStretchBytes,
                "a frame reads no more than its share");
        break;
      }
      case 8:
        server.wantBytes = in.Byte() == 0 ? -1 : static_cast<long>(in.Byte()) * 64;
        break;
      case 9:
        CancelSelectionRead();
        break;
      default:
        server.failGets = in.Byte() & 1;
        server.usPerGet = in.Byte() * 10;
        break;
    }
    if (server.text != before || server.lastSerial != lastSerial) {
      Require(server.lastSerial == serial, "only the current paste hears of its answers");
      Require(!delivered, "nothing comes after the last piece");
    }
    if (server.ended && server.lastSerial == serial) delivered = true;
    Require(server.text.size() <= 2 * static_cast<std::size_t>(kReadLimitBytes),
            "a paste takes no more than its limit (Latin-1 doubled)");
    Require(server.requestsOnGone == 0, "no request names a window that has gone");
    if (SelectionReadUnderWay())
      Require(static_cast<unsigned>(now) - static_cast<unsigned>(startedAt) <=
                  static_cast<unsigned>(kTotalLimitMs),
              "a read ends within its time");
  }
  CancelSelectionRead();
  return 0;
}
