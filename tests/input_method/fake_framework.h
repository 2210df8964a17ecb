// A framework module that the client test scripts: built as tokinura-fcitx.so beside the test,
// it is found and loaded as the real one would be. What the test asks of it runs at the
// client's next pump, as a real framework's traffic does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/linux/input_method/framework.h"

struct FakeFramework {
  const platform::input_context::FrameworkHost* host = nullptr;
  bool connectFinds = true;  // what connect answers
  int connects = 0;
  int closes = 0;
  bool open = false;                  // an attempt is under way or ready: between connect and close
  std::vector<int> keySerials;        // of the keys sent to the attempt
  std::vector<std::string> restored;  // restoreInputMethod's names
  std::vector<std::string> calls;     // in order: "focus-in", "restore mozc", ...
  // Run at the next pump, then dropped.
  std::vector<std::function<void(const platform::input_context::FrameworkHost&)>> script;
};

extern "C" FakeFramework* fake_framework();
