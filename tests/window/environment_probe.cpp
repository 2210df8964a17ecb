// Starts and stops the real window and watches every change of the environment: the program's
// own setenv, unsetenv, putenv and clearenv go through the definitions here first. A change
// while the process has a second thread is unsafe (another thread's getenv may read an array
// that glibc has just moved) and is reported.
// Prints "writes N", "writes beside a thread N", and each variable of interest after the start
// as "NAME=value" or "NAME unset"; ends with the result of platform::Init.
#include <dirent.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/platform.h"

namespace {

int writes = 0;
int writesBesideThread = 0;

int Threads() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  int count = 0;
  while (dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
  closedir(tasks);
  return count;
}

void Count(const char* what, const char* name) {
  ++writes;
  int threads = Threads();
  if (threads != 1) {
    ++writesBesideThread;
    std::fprintf(stderr, "%s %s with %d threads\n", what, name != nullptr ? name : "", threads);
  }
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int setenv(const char* name, const char* value, int overwrite) {
  Count("setenv", name);
  return Next<int (*)(const char*, const char*, int)>("setenv")(name, value, overwrite);
}

extern "C" int unsetenv(const char* name) {
  Count("unsetenv", name);
  return Next<int (*)(const char*)>("unsetenv")(name);
}

extern "C" int putenv(char* text) {
  Count("putenv", text);
  return Next<int (*)(char*)>("putenv")(text);
}

extern "C" int clearenv() {
  Count("clearenv", nullptr);
  return Next<int (*)()>("clearenv")();
}

int main() {
  platform::SetGraphicsMode(640, 480, 32, 60);
  platform::SetCaption("environment probe");
  platform::SetWindowed(1);
  int started = platform::Init();
  if (started == 0) {
    for (int i = 0; i < 20; ++i) platform::Pump();
  }
  for (const char* name :
       {"XMODIFIERS", "SDL_IM_MODULE", "IBUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"}) {
    const char* value = std::getenv(name);
    if (value != nullptr)
      std::printf("%s=%s\n", name, value);
    else
      std::printf("%s unset\n", name);
  }
  if (started == 0) platform::Shutdown();
  std::printf("writes %d\nwrites beside a thread %d\ninit %d\n", writes, writesBesideThread,
              started);
  return 0;
}
