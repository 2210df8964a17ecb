#include "platform/linux/input_context.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/session.h"
#include "platform/linux/framework_module.h"
#include "platform/linux/ibus_address.h"
#include "platform/linux/input_method_framework.h"

namespace platform::input_context {
namespace {

constexpr unsigned kControlMask = 1 << 2;
constexpr unsigned kAltMask = 1 << 3;  // Mod1
// A framework that has not answered a key by then is taken to have stalled.
constexpr std::chrono::milliseconds kKeyDeadline{2000};

using Clock = std::chrono::steady_clock;

struct PendingKey {
  int serial = 0;
  Clock::time_point sent;
  bool release = false;
  bool answered = false;
  bool handled = false;
  bool awaitingWindowEvent = true;
  std::vector<InputEvent> held;
  std::string text;
  std::vector<InputEvent> after;  // window events that came after the key
};

enum class State { kNone, kConnecting, kReady };

const Framework* framework = nullptr;  // the module whose context is ready or being made
State state = State::kNone;
std::vector<const char*> candidates;  // the modules still to try, in order
int connectAnswer = 0;                // 1 ready, -1 none: taken up at the end of the pump
bool wantFocus = false;
bool focused = false;  // what the ready context was told
bool lost = false;     // the framework went away; closed at the end of the pump
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool known = false;
} cursorRect;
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

// What the framework's module reports; nothing once its context is lost.
const FrameworkHost kHost{
    .connected = [](bool ready) { connectAnswer = ready ? 1 : -1; },
    .disconnected = [] { lost = true; },
    .keyAnswered =
        [](int serial, bool handled) {
          for (PendingKey& key : pending) {
            if (key.serial != serial) continue;
            key.answered = true;
            key.handled = handled;
            key.awaitingWindowEvent = false;
          }
        },
    .commit =
        [](std::string_view utf8) {
          if (lost || droppingCommits || utf8.empty()) return;
          DispatchInput({.kind = InputEvent::kText, .text = std::string(utf8)});
        },
    .keyTyped =
        [](unsigned keysym, unsigned keyState) {
          if (lost || (keyState & (kControlMask | kAltMask))) return;
          std::string text = ime::KeysymToUtf8(keysym);
          if (!text.empty()) DispatchInput({.kind = InputEvent::kText, .text = text});
        },
    .hideComposition =
        [] {
          if (!lost) ReportComposition({});
        },
    .hideCandidates =
        [] {
          if (!lost) ReportCandidates({});
        },
    .ibusPreedit =
        [](std::string_view utf8, const std::vector<ime::IbusAttribute>& attributes, int cursor) {
          if (!lost) ReportComposition(ime::FromIbusPreedit(utf8, attributes, cursor));
        },
    .ibusLookupTable =
        [](const std::vector<std::string>& texts, int cursor, bool cursorVisible,
           std::string_view auxiliaryText) {
          if (!lost)
            ReportCandidates(ime::FromIbusLookupTable(texts, cursor, cursorVisible, auxiliaryText));
        },
    .ibusMode =
        [](std::string_view key, std::string_view symbol) {
          if (lost) return;
          // An engine without an input mode is a plain keyboard.
          ReportMode(key.empty() ? ime::InputMode{.known = true, .open = false}
                                 : ime::FromIbusProperty(key, symbol));
        },
    .fcitxPreedit =
        [](const std::vector<ime::FcitxSegment>& segments, int cursor) {
          if (!lost) ReportComposition(ime::FromFcitxPreedit(segments, cursor));
        },
    .fcitxPanel =
        [](const std::vector<std::string>& texts, int cursor, std::string_view auxiliaryText,
           int pageSize) {
          if (!lost) ReportCandidates(ime::FromFcitxPanel(texts, cursor, auxiliaryText, pageSize));
        },
    .fcitxInputMethod =
        [](std::string_view uniqueName) {
          if (!lost) ReportMode({.known = true, .open = ime::FcitxInputMethodIsOpen(uniqueName)});
        },
};

// Loads each framework's module once, on first use.
const Framework* Module(const char* name) {
  static const Framework* ibus = nullptr;
  static const Framework* fcitx = nullptr;
  static bool ibusTried = false, fcitxTried = false;
  bool isIbus = std::strcmp(name, "ibus") == 0;
  const Framework*& module = isIbus ? ibus : fcitx;
  bool& tried = isIbus ? ibusTried : fcitxTried;
  if (!tried) module = LoadFrameworkModule(name, kHost);
  tried = true;
  return module;
}

// Starts a context with the next framework to try. An IBus daemon is asked only where one is
// listed for this display, so that no library of its client is loaded elsewhere.
bool ConnectNext() {
  while (!candidates.empty()) {
    const char* name = candidates.front();
    candidates.erase(candidates.begin());
    if (std::strcmp(name, "ibus") == 0 && ibus_address::Find().empty()) continue;
    const Framework* module = Module(name);
    if (module == nullptr || !module->connect()) continue;
    framework = module;
    state = State::kConnecting;
    return true;
  }
  framework = nullptr;
  state = State::kNone;
  return false;
}

// The context is of no more use: the program's picture of the input method goes with it,
// before the keys that waited for it type as without an input method.
void Abandon(const char* why) {
  LogUtf8(std::string("input method: ") + framework->name + " " + why);
  framework->close();
  framework = nullptr;
  state = State::kNone;
  focused = false;
  lost = false;
  connectAnswer = 0;
  if (CurrentSession().composing) ReportComposition({});
  ReportCandidates({});
  if (open) {
    open = false;
    ReportOpenStatus();
  }
  openReportDue = false;
  for (PendingKey& key : pending) key.answered = true;
  DispatchAnsweredKeys();
}

void ApplyFocus() {
  if (state != State::kReady || wantFocus == focused) return;
  focused = wantFocus;
  framework->setFocus(focused);
  // The program clears its open status around focus changes: tell it again once they are done.
  if (focused) openReportDue = true;
}

}  // namespace

bool Listed() {
  return DesktopNamesFcitx() || !ibus_address::Find().empty();
}

bool Connect() {
  if (framework != nullptr) return true;
  // Fcitx is asked only where the desktop names it, and then first: its IBus emulation would
  // otherwise answer for IBus. Elsewhere no connection to the session bus is made for it.
  candidates.clear();
  if (DesktopNamesFcitx()) candidates.push_back("fcitx");
  candidates.push_back("ibus");
  return ConnectNext();
}

void Retry() {
  if (framework == nullptr) Connect();
}

void Close() {
  if (framework == nullptr) return;
  framework->close();
  framework = nullptr;
  state = State::kNone;
  focused = false;
  pending.clear();
}

bool IsOpen() {
  return state == State::kReady;
}

const char* FrameworkName() {
  return framework != nullptr ? framework->name : "";
}

void SetFocus(bool focus) {
  wantFocus = focus;
  ApplyFocus();
}

bool Focused() {
  return state == State::kReady && focused;
}

void Reset() {
  if (state != State::kReady) return;
  framework->reset();
  // Some engines commit the composition when reset; the program asked for it to be dropped.
  droppingCommits = true;
}

void SetCursorRect(int x, int y, int width, int height) {
  cursorRect = {x, y, width, height, true};
  if (state == State::kReady) framework->setCursorRect(x, y, width, height);
}

void ActivateProperty(const char* name) {
  if (state == State::kReady) framework->activateProperty(name);
}

void SendKey(const Key& key, const std::string& text) {
  if (state != State::kReady) return;
  PendingKey entry;
  entry.serial = nextSerial++;
  entry.sent = Clock::now();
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
  framework->pump();
  if (lost) {
    bool wasReady = state == State::kReady;
    Abandon("went away");
    // It may have been replaced already (a restart); else it is looked for at the next entry.
    // One that goes while its context is being made is not asked again before then.
    if (wasReady) Connect();
    return;
  }
  if (state == State::kReady && !pending.empty() && !pending.front().answered &&
      Clock::now() - pending.front().sent > kKeyDeadline) {
    // Whatever it does with those keys when it wakes, no one listens: a fresh context is made
    // once it answers again.
    Abandon("did not answer a key in time");
    Connect();
    return;
  }
  if (connectAnswer < 0) {
    connectAnswer = 0;
    ConnectNext();
  } else if (connectAnswer > 0) {
    connectAnswer = 0;
    state = State::kReady;
    LogUtf8(std::string("input method: own input context with ") + framework->name);
    if (cursorRect.known)
      framework->setCursorRect(cursorRect.x, cursorRect.y, cursorRect.width, cursorRect.height);
    ApplyFocus();
  }
  DispatchAnsweredKeys();
  if (openReportDue && state == State::kReady) {
    openReportDue = false;
    ReportOpenStatus();
  }
}

}  // namespace platform::input_context
