// Setting and removing environment variables, in one place (environment.h).
// Uses: the C library.
// Cannot: run beside another thread: setenv would race with its getenv.
#include "platform/linux/system/environment.h"

#include <cstdlib>

namespace platform::environment {

// No other thread runs while these do (environment.h).
void Set(const char* name, const char* value) {
  setenv(name, value, 1);  // NOLINT(concurrency-mt-unsafe)
}

void Unset(const char* name) {
  unsetenv(name);  // NOLINT(concurrency-mt-unsafe)
}

}  // namespace platform::environment
