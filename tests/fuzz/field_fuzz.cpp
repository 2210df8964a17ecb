// Turns its input into what an operator and a program can do to text fields: typed bytes and
// control codes, Shift, clipboard contents, field creations, activations, deletions and
// drawing; every field in use must stay sound after every step.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "number_entry/text_field.h"
#include "number_entry/typed_char_queue.h"
#include "number_entry/window_hooks.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "tests/field_invariants.h"

namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return position_ >= size_; }
  int Next() { return Empty() ? 0 : data_[position_++]; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

bool StartPlatform() {
  platform::headless::Reset();
  InstallNumberEntryHooks();
  if (platform::Init() != 0) std::abort();
  platform::SetDrawTarget(platform::kBackBuffer);
  platform::SetFontSize(32);
  return true;
}

// One of the handles made so far (there is at least one), chosen by the input.
int PickHandle(const std::vector<int>& handles, Input& input) {
  return handles[static_cast<std::size_t>(input.Next()) % handles.size()];
}

void CheckAll(const std::vector<int>& handles) {
  for (int handle : handles) {
    const InputField* field = FindInputField(handle);
    if (field == nullptr) continue;
    std::string violation = FieldInvariantViolation(*field);
    if (!violation.empty()) {
      std::fprintf(stderr, "field invariant broken: %s\n", violation.c_str());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool started = StartPlatform();
  (void)started;
  DeleteAllInputFields();
  ClearTypedChars();
  platform::headless::ClearClipboard();
  std::vector<int> handles;
  Input input(data, size);
  while (!input.Empty()) {
    int op = input.Next();
    switch (op % 16) {
      case 0: {
        int maxLength = input.Next() % 16;
        int flags = input.Next();
        int handle = MakeInputField(maxLength, flags & 1, (flags >> 1) & 1, (flags >> 2) & 1,
                                    (flags >> 3) & 1);
        if (handle > 0) handles.push_back(handle);
        break;
      }
      case 1:
        if (!handles.empty()) ActivateInputField(PickHandle(handles, input));
        break;
      case 2:
        ActivateInputField(-1);
        break;
      case 3:
        if (!handles.empty()) DeleteInputField(PickHandle(handles, input));
        break;
      case 4:
        if (input.Next() % 2)
          platform::headless::PushKeyDown(platform::key::kLeftShift);
        else
          platform::headless::PushKeyUp(platform::key::kLeftShift);
        break;
      case 5: {
        std::string text;
        for (int n = input.Next() % 12; n > 0; --n) text += static_cast<char>(input.Next());
        platform::headless::SetClipboardUtf8(text);
        break;
      }
      case 6:
        if (!handles.empty()) {
          int handle = PickHandle(handles, input);
          platform::SetDrawArea(0, 0, 1 + input.Next() * 2, 480);
          DrawInputField(input.Next() * 2 - 100, input.Next(), handle);
          platform::SetDrawArea(0, 0, 640, 480);
        }
        break;
      default:
        PutTypedChar(static_cast<unsigned char>(input.Next()));
        break;
    }
    platform::Pump();  // dispatches Shift and runs the active field's edit step
    CheckAll(handles);
  }
  return 0;
}
