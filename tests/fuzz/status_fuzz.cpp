// What a session bus may deliver to the accessibility status reader, from the bus daemon or
// from any peer: bytes of any kind, in pieces of any size. No fault, and the status is on, off
// or not known, nothing else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/linux/accessibility/accessibility_status.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  platform::accessibility::StopStatus();
  while (!input.Empty()) {
    // A piece's length, then the piece: the bus's bytes come as the socket gives them.
    std::string piece;
    for (unsigned length = 1 + input.Byte() * 4; length > 0 && !input.Empty(); --length)
      piece += static_cast<char>(input.Byte());
    const int status = platform::accessibility::TakeStatusBytes(piece);
    fuzz::Require(status >= -1 && status <= 1, "the status is on, off or not known");
  }
  platform::accessibility::StopStatus();
  return 0;
}
