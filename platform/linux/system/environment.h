// The program's writes to its own environment, in one place. setenv and unsetenv race with any
// thread that reads the environment (getenv, in every library), so they run only while the
// program has no thread but its main one: in the backend's PrepareEnvironment, before the font
// loader starts (core/window.cpp), and once the backend has waited for the loader to end.
#pragma once

namespace platform::environment {

void Set(const char* name, const char* value);
void Unset(const char* name);

}  // namespace platform::environment
