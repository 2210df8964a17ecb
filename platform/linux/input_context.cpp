#include "platform/linux/input_context.h"

#include <glib.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/session.h"
#include "platform/linux/input_method_framework.h"

namespace platform::input_context {
namespace {

constexpr unsigned kControlMask = 1 << 2;
constexpr unsigned kAltMask = 1 << 3;  // Mod1

struct PendingKey {
  int serial = 0;
  bool release = false;
  bool answered = false;
  bool handled = false;
  bool awaitingWindowEvent = true;
  std::vector<InputEvent> held;
  std::string text;
  std::vector<InputEvent> after;  // window events that came after the key
};

const Framework* framework = nullptr;
bool focused = false;
bool lost = false;  // the framework went away; closed at the end of the pump
bool open = false;  // the input method is on (not a plain keyboard layout, not direct input)
bool openReportDue = false;
bool droppingCommits = false;
int nextSerial = 1;
std::deque<PendingKey> pending;
ime::CandidatePage shownCandidates;

void ReportOpenStatus() {
  DispatchImeReport({.kind = ImeEvent::kOpenStatus, .open = open ? 1 : 0});
}

// Answered keys leave in the order they were pressed; a key the framework left does what it
// would have done without an input method.
void DispatchAnsweredKeys() {
  while (!pending.empty() && pending.front().answered) {
    PendingKey key = std::move(pending.front());
    pending.pop_front();
    if (key.release || !key.handled) {
      for (const InputEvent& event : key.held) DispatchInput(event);
      if (!key.release && !key.text.empty())
        DispatchInput({.kind = InputEvent::kText, .text = key.text});
    }
    for (const InputEvent& event : key.after) DispatchInput(event);
  }
}

bool SameCandidates(const ime::CandidatePage& a, const ime::CandidatePage& b) {
  return a.texts == b.texts && a.first == b.first && a.total == b.total && a.selected == b.selected;
}

// Whether the desktop names Fcitx as its input method, as Fcitx's own set-up does.
bool DesktopNamesFcitx() {
  for (const char* variable : {"XMODIFIERS", "GTK_IM_MODULE", "QT_IM_MODULE"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && std::strstr(value, "fcitx") != nullptr) return true;
  }
  return false;
}

}  // namespace

bool Open() {
  if (framework != nullptr) return true;
  // Fcitx is asked only where the desktop names it, and then first: its IBus emulation would
  // otherwise answer for IBus. Elsewhere no connection to the session bus is made for it.
  const Framework* order[2] = {&IbusFramework(), nullptr};
  if (DesktopNamesFcitx()) {
    order[0] = &FcitxFramework();
    order[1] = &IbusFramework();
  }
  for (const Framework* candidate : order) {
    if (candidate != nullptr && candidate->open()) {
      framework = candidate;
      LogUtf8(std::string("input method: own input context with ") + framework->name);
      return true;
    }
  }
  return false;
}

void Close() {
  if (framework == nullptr) return;
  framework->close();
  framework = nullptr;
  focused = false;
  pending.clear();
}

bool IsOpen() {
  return framework != nullptr;
}

const char* FrameworkName() {
  return framework != nullptr ? framework->name : "";
}

void SetFocus(bool focus) {
  if (framework == nullptr || focus == focused) return;
  focused = focus;
  framework->setFocus(focus);
  // The program clears its open status around focus changes: tell it again once they are done.
  if (focus) openReportDue = true;
}

bool Focused() {
  return focused;
}

void Reset() {
  if (framework == nullptr) return;
  framework->reset();
  // Some engines commit the composition when reset; the program asked for it to be dropped.
  droppingCommits = true;
}

void SetCursorRect(int x, int y, int width, int height) {
  if (framework != nullptr) framework->setCursorRect(x, y, width, height);
}

void ActivateProperty(const char* name) {
  if (framework != nullptr) framework->activateProperty(name);
}

void SendKey(const Key& key, const std::string& text) {
  if (framework == nullptr) return;
  PendingKey entry;
  entry.serial = nextSerial++;
  entry.release = key.release;
  if (!(key.state & (kControlMask | kAltMask))) entry.text = text;
  pending.push_back(std::move(entry));
  if (!key.release) droppingCommits = false;
  framework->processKey(key, pending.back().serial);
}

bool HoldForLastKey(const InputEvent& event) {
  if (pending.empty() || !pending.back().awaitingWindowEvent) return false;
  PendingKey& key = pending.back();
  if (key.release != (event.kind == InputEvent::kKeyUp)) return false;
  key.awaitingWindowEvent = false;
  key.held.push_back(event);
  return true;
}

bool HoldBehindPendingKeys(const InputEvent& event) {
  if (pending.empty()) return false;
  pending.back().after.push_back(event);
  return true;
}

void Pump() {
  if (framework == nullptr) return;
  // Bounded, so that a flood of messages cannot hold the frame.
  for (int i = 0; i < 256 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
  if (lost) {
    // Keys that will never be answered do what they would do without an input method.
    for (PendingKey& key : pending) key.answered = true;
    DispatchAnsweredKeys();
    lost = false;
    Close();
    return;
  }
  DispatchAnsweredKeys();
  if (openReportDue && framework != nullptr) {
    openReportDue = false;
    ReportOpenStatus();
  }
}

void KeyAnswered(int serial, bool handled) {
  for (PendingKey& key : pending) {
    if (key.serial != serial) continue;
    key.answered = true;
    key.handled = handled;
    key.awaitingWindowEvent = false;
  }
}

void ReportCommit(std::string_view utf8) {
  if (droppingCommits || utf8.empty()) return;
  DispatchInput({.kind = InputEvent::kText, .text = std::string(utf8)});
}

void ReportComposition(const ime::Composition& composition) {
  bool wasComposing = CurrentSession().composing;
  DispatchImeReport(composition.Event());
  if (composition.text.empty()) {
    shownCandidates = {};
    // The end of a composition closes the program's view of the input method; it stays on.
    if (wasComposing && open) ReportOpenStatus();
  }
}

void ReportCandidates(const ime::CandidatePage& page) {
  if (SameCandidates(page, shownCandidates)) return;
  shownCandidates = page;
  std::vector<const char*> pointers;
  DispatchImeReport(page.Event(&pointers));
}

void ReportMode(const ime::InputMode& mode) {
  if (!mode.known) return;
  CurrentSession().conversionMode = mode.open ? mode.conversionMode : -1;
  if (mode.open == open) return;
  open = mode.open;
  ReportOpenStatus();
}

void ReportKeyTyped(unsigned keysym, unsigned state) {
  if (state & (kControlMask | kAltMask)) return;
  std::string text = ime::KeysymToUtf8(keysym);
  if (!text.empty()) DispatchInput({.kind = InputEvent::kText, .text = text});
}

void ReportDisconnected() {
  LogUtf8(std::string("input method: ") + FrameworkName() + " went away");
  lost = true;
}

}  // namespace platform::input_context
