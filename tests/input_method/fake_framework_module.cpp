/*
 * Implements a framework table whose functions record the client's calls in one shared state,
 * which the test reaches through fake_framework(). Handing out the table also stores the host,
 * which must happen before Pump runs any scripted step against it. Keys are only noted by serial;
 * answers come from those steps.
 */
#include "tests/input_method/fake_framework.h"

using platform::input_context::Framework;
using platform::input_context::FrameworkHost;
using platform::input_context::Key;

#ifndef FAKE_FRAMEWORK_NAME
#define FAKE_FRAMEWORK_NAME "Fake"
#endif
#ifndef FAKE_INTERFACE_VERSION
#define FAKE_INTERFACE_VERSION platform::input_context::kFrameworkInterfaceVersion
#endif

namespace {

FakeFramework fake;

bool Connect() {
  if (fake.open) ++fake.closes;  // a fresh attempt closes the one before
  ++fake.connects;
  fake.open = fake.connectFinds;
  return fake.connectFinds;
}

void Close() {
  // Counts only when an attempt is open, so a repeated Close, or one after a Connect that found
  // nothing, leaves the count alone.
  if (fake.open) ++fake.closes;
  fake.open = false;
  fake.keySerials.clear();
  fake.script.clear();
}

void SetFocus(bool focused) {
  fake.calls.push_back(focused ? "focus-in" : "focus-out");
}

void Reset() {
  fake.calls.push_back("reset");
}

void SetCursorRect(int, int, int, int) {}

void ActivateProperty(const char* name) {
  fake.calls.push_back(std::string("property ") + name);
}

void RestoreInputMethod(std::string_view name) {
  fake.restored.emplace_back(name);
  fake.calls.push_back("restore " + std::string(name));
}

void ProcessKey(const Key&, int serial) {
  fake.keySerials.push_back(serial);
}

void Pump() {
  // Taken out before running, because a step that leads to Close clears fake.script, and one that
  // adds a step could reallocate it mid-loop. Steps added now wait for the next pump.
  auto script = std::move(fake.script);
  fake.script.clear();
  for (auto& step : script) step(*fake.host);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) FakeFramework* fake_framework() {
  return &fake;
}

// A library that is no module exports its table under another name.
#ifdef FAKE_WITHOUT_ENTRY
#define FAKE_ENTRY fake_framework_table
#else
#define FAKE_ENTRY tokinura_input_method_framework
#endif
extern "C" __attribute__((visibility("default"))) const Framework* FAKE_ENTRY(
    const FrameworkHost* host) {
  static const Framework kFake{
      .version = FAKE_INTERFACE_VERSION,
      .size = sizeof(Framework),
      .name = FAKE_FRAMEWORK_NAME,
      .connect = Connect,
      .close = Close,
      .setFocus = SetFocus,
      .reset = Reset,
      .setCursorRect = SetCursorRect,
      .activateProperty = ActivateProperty,
      .restoreInputMethod = RestoreInputMethod,
      .processKey = ProcessKey,
      .pump = Pump,
      .pollFds = [](pollfd*, int, int*) { return 0; },  // its answers come from the test's pumps
  };
  // Keeps the pointer, not a copy, so the host must outlive every later Pump.
  fake.host = host;
  return &kFake;
}
