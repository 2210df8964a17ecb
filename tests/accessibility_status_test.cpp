// The socket that the accessibility status is asked over, from the session bus's address.
#include "platform/linux/accessibility/accessibility_status.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::accessibility::UnixSocketOf;

struct AddressCase {
  const char* address;
  std::string socket;
};

TEST(AccessibilityStatusTest, TheFirstUnixSocketOfTheAddressIsUsed) {
  const AddressCase cases[] = {
      {"unix:path=/run/user/1000/bus", "/run/user/1000/bus"},
      {"unix:abstract=/tmp/dbus-XYZ,guid=0123", std::string("\0/tmp/dbus-XYZ", 14)},
      {"unix:guid=0123,path=/tmp/a%20b%2cc", "/tmp/a b,c"},
      {"tcp:host=localhost,port=1;unix:path=/tmp/bus", "/tmp/bus"},
      {"unix:tmpdir=/tmp;unix:path=/tmp/second", "/tmp/second"},
      {"tcp:host=localhost,port=1", ""},
      {"disabled:", ""},
      {"", ""},
      {"unix:path=", ""},
      {"unix:path=/tmp/%zz", ""},
      {"unix:path=/tmp/%4", ""},
      {"unix:path=/tmp/%4A%", ""},
  };
  for (const AddressCase& c : cases) EXPECT_EQ(UnixSocketOf(c.address), c.socket) << c.address;
}

// Without a bus the answer is off at once, and asking again changes nothing.
TEST(AccessibilityStatusTest, NoBusIsOff) {
  for (const char* address : {"", "disabled:", "unix:path=/nonexistent/bus"}) {
    platform::accessibility::StartStatus(address);
    EXPECT_EQ(platform::accessibility::PollStatus(), 0) << address;
    EXPECT_EQ(platform::accessibility::PollStatus(), 0) << address;
    platform::accessibility::StopStatus();
  }
}

}  // namespace
