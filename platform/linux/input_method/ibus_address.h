// Where the IBus daemon of this display listens, found without its client library, so that the
// library is loaded only where a daemon runs; and whether it answers there.
#pragma once

#include <string>

namespace platform::ibus_address {

// IBUS_ADDRESS, else the address in the daemon's address file for this display when the
// daemon named there is alive; empty when there is none.
std::string Find();
// Whether the daemon at a D-Bus address answers a first authentication line within the time.
bool Answers(const std::string& address, int timeoutMs);

}  // namespace platform::ibus_address
