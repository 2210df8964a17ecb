// Choosing the framework and keeping its context: which module to ask, the attempt being made,
// the context in use, and what is done when it goes away or stalls. Keys and reports travel
// through the key queue; the program's view is kept by field_reports.
// Uses: the framework modules (module_loader.h), the IBus address check, the key queue and
// the steady clock for the stall deadline.
// Cannot: use two frameworks at once: the first that gives a context is the one used.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/log.h"
#include "platform/linux/input_method/field_reports.h"
#include "platform/linux/input_method/framework.h"
#include "platform/linux/input_method/ibus_address.h"
#include "platform/linux/input_method/input_context.h"
#include "platform/linux/input_method/key_queue.h"
#include "platform/linux/modules/module_folders.h"
#include "platform/linux/modules/session_bus.h"

namespace platform::input_context {
namespace {

using key_queue::Clock;

constexpr unsigned kControlMask = 1 << 2;
constexpr unsigned kAltMask = 1 << 3;  // Mod1
// A framework that answers nothing for this long while a key waits is taken to have stalled.
// Counted from its last answer of any kind, so that a backlog it works through is not a stall.
constexpr std::chrono::milliseconds kStallDeadline{2000};

enum class Attempt { kNone, kConnecting, kReady };
enum class ConnectAnswer { kNone, kReady, kNoContext };  // taken up at the end of the pump

const Framework* framework = nullptr;  // the module whose context is ready or being made
Attempt attempt = Attempt::kNone;
std::vector<const char*> candidates;  // the modules still to try, in order
ConnectAnswer connectAnswer = ConnectAnswer::kNone;
Clock::time_point lastAnswer;  // when the framework last said anything
bool wantFocus = false;
bool focused = false;  // what the ready context was told
bool lost = false;     // the framework went away; closed at the end of the pump
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool known = false;
} cursorRect;
bool inputMethodOnReportDue = false;
bool droppingCommits = false;
// The input method last in use, for a fresh context of the same framework.
const Framework* inputMethodOf = nullptr;
std::string inputMethod;

// Whether the desktop names Fcitx as its input method, as Fcitx's own set-up does.
bool DesktopNamesFcitx() {
  for (const char* variable : {"XMODIFIERS", "GTK_IM_MODULE", "QT_IM_MODULE"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && std::strstr(value, "fcitx") != nullptr) return true;
  }
  return false;
}

// A report of the framework: it goes out in its place among the keys (key_queue.h). Nothing
// is taken from a context that is lost.
void Report(std::function<void()> report) {
  lastAnswer = Clock::now();
  if (!lost) key_queue::PushReport(std::move(report));
}

// What the framework's module reports.
const FrameworkHost kHost{
    .version = kFrameworkInterfaceVersion,
    .size = sizeof(FrameworkHost),
    .sessionBusAddress = SessionBusAddressForModules,
    .connected =
        [](bool ready) {
          lastAnswer = Clock::now();
          connectAnswer = ready ? ConnectAnswer::kReady : ConnectAnswer::kNoContext;
        },
    .disconnected = [] { lost = true; },
    .keyAnswered =
        [](int serial, bool handled) {
          lastAnswer = Clock::now();
          key_queue::Answer(serial, handled);
        },
    .commit =
        [](std::string_view utf8) {
          if (droppingCommits || utf8.empty()) return;
          Report([text = std::string(utf8)] { field_reports::Commit(text); });
        },
    .keyTyped =
        [](unsigned keysym, unsigned keyState) {
          if (keyState & (kControlMask | kAltMask)) return;
          std::string text = ime::KeysymToUtf8(keysym);
          if (!text.empty()) Report([text] { field_reports::Commit(text); });
        },
    .hideComposition = [] { Report([] { field_reports::Composition({}); }); },
    .hideCandidates = [] { Report([] { field_reports::Candidates({}); }); },
    .ibusPreedit =
        [](std::string_view utf8, const std::vector<ime::IbusAttribute>& attributes, int cursor) {
          Report([composition = ime::FromIbusPreedit(utf8, attributes, cursor)] {
            field_reports::Composition(composition);
          });
        },
    .ibusLookupTable =
        [](const std::vector<std::string>& texts, int cursor, bool cursorVisible,
           std::string_view auxiliaryText) {
          Report([page = ime::FromIbusLookupTable(texts, cursor, cursorVisible, auxiliaryText)] {
            field_reports::Candidates(page);
          });
        },
    .ibusMode =
        [](std::string_view key, std::string_view symbol) {
          // An engine without an input mode is a plain keyboard.
          ime::InputMode mode = key.empty() ? ime::InputMode{.known = true, .open = false}
                                            : ime::FromIbusProperty(key, symbol);
          Report([mode] { field_reports::Mode(mode); });
        },
    .fcitxPreedit =
        [](const std::vector<ime::FcitxSegment>& segments, int cursor) {
          Report([composition = ime::FromFcitxPreedit(segments, cursor)] {
            field_reports::Composition(composition);
          });
        },
    .fcitxPanel =
        [](const std::vector<std::string>& texts, int cursor, std::string_view auxiliaryText,
           int pageSize) {
          Report([page = ime::FromFcitxPanel(texts, cursor, auxiliaryText, pageSize)] {
            field_reports::Candidates(page);
          });
        },
    .fcitxInputMethod =
        [](std::string_view uniqueName) {
          if (!lost) {
            inputMethodOf = framework;
            inputMethod = uniqueName;
          }
          Report([on = ime::FcitxInputMethodIsOn(uniqueName)] {
            field_reports::Mode({.known = true, .open = on});
          });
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
  if (!tried) module = LoadFrameworkModule(name, kHost, ModuleFolders());
  tried = true;
  return module;
}

// Closes the attempt or context of the module in use: nothing of it reports again.
void CloseAttempt() {
  if (framework != nullptr) framework->close();
  framework = nullptr;
  attempt = Attempt::kNone;
  focused = false;
  lost = false;
  connectAnswer = ConnectAnswer::kNone;
}

// Starts a context with the next framework to try, closing the attempt before it. An IBus
// daemon is asked only where one is listed for this display, so that no library of its client
// is loaded elsewhere.
bool ConnectNext() {
  CloseAttempt();
  while (!candidates.empty()) {
    const char* name = candidates.front();
    candidates.erase(candidates.begin());
    if (std::strcmp(name, "ibus") == 0 && ibus_address::Find().empty()) continue;
    const Framework* module = Module(name);
    if (module == nullptr || !module->connect()) continue;
    framework = module;
    attempt = Attempt::kConnecting;
    return true;
  }
  return false;
}

// The context is of no more use: the program's picture of the input method goes with it,
// before the keys that waited for it type as without an input method.
void Abandon(const char* why) {
  LogUtf8(std::string("input method: ") + framework->name + " " + why);
  CloseAttempt();
  inputMethodOnReportDue = false;
  key_queue::PushReport(field_reports::ContextGone);
  key_queue::AnswerAll();
  key_queue::DispatchReady();
}

void ApplyFocus() {
  if (attempt != Attempt::kReady || wantFocus == focused) return;
  focused = wantFocus;
  framework->setFocus(focused);
  if (focused) inputMethodOnReportDue = true;
}

// Nothing heard from the framework for the deadline while a key waited for it.
bool Stalled() {
  Clock::time_point sent;
  if (attempt != Attempt::kReady || !key_queue::OldestUnanswered(&sent)) return false;
  return Clock::now() - std::max(sent, lastAnswer) > kStallDeadline;
}

void TakeReadyContext() {
  attempt = Attempt::kReady;
  LogUtf8(std::string("input method: own input context with ") + framework->name);
  if (cursorRect.known)
    framework->setCursorRect(cursorRect.x, cursorRect.y, cursorRect.width, cursorRect.height);
  // A fresh context of a framework that keeps the input method per context starts with it
  // off; it gets the one the user had.
  if (inputMethodOf == framework && !inputMethod.empty())
    framework->restoreInputMethod(inputMethod);
  ApplyFocus();
}

}  // namespace

bool DesktopNamesFramework() {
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
  CloseAttempt();
  key_queue::Clear();
}

bool Ready() {
  return attempt == Attempt::kReady;
}

const char* FrameworkName() {
  return framework != nullptr ? framework->name : "";
}

void SetFocus(bool focus) {
  wantFocus = focus;
  ApplyFocus();
}

bool Focused() {
  return attempt == Attempt::kReady && focused;
}

void Reset() {
  if (attempt != Attempt::kReady) return;
  framework->reset();
  // Some engines commit the composition when reset; the program asked for it to be dropped.
  droppingCommits = true;
}

void SetCursorRect(int x, int y, int width, int height) {
  cursorRect = {x, y, width, height, true};
  if (attempt == Attempt::kReady) framework->setCursorRect(x, y, width, height);
}

void ActivateProperty(const char* name) {
  if (attempt == Attempt::kReady) framework->activateProperty(name);
}

void SendKey(const Key& key, const std::string& text) {
  if (attempt != Attempt::kReady) return;
  int serial =
      key_queue::Push(key.release, key.state & (kControlMask | kAltMask) ? std::string() : text);
  if (!key.release) droppingCommits = false;
  framework->processKey(key, serial);
}

bool SendHeldKey(const Key& key, const std::string& text, int serial) {
  if (!Focused()) return false;
  key_queue::Resend(serial, key.state & (kControlMask | kAltMask) ? std::string() : text);
  if (!key.release) droppingCommits = false;
  framework->processKey(key, serial);
  return true;
}

bool HoldForLastKey(const InputEvent& event) {
  return key_queue::HoldForLastKey(event);
}

bool HoldBehindPendingKeys(const InputEvent& event) {
  return key_queue::HoldBehindQueue(event);
}

int WaitFds(pollfd* fds, int capacity, int* timeoutMs) {
  if (framework == nullptr) return 0;
  int count = framework->pollFds(fds, capacity, timeoutMs);
  Clock::time_point sent;
  if (attempt == Attempt::kReady && key_queue::OldestUnanswered(&sent)) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(
        kStallDeadline - (Clock::now() - std::max(sent, lastAnswer)));
    // Stalled() asks for more than the deadline: a millisecond past it.
    int ms = static_cast<int>(std::max<long long>(0, left.count() + 1));
    if (*timeoutMs < 0 || ms < *timeoutMs) *timeoutMs = ms;
  }
  return count;
}

void Pump() {
  if (framework == nullptr) return;
  framework->pump();
  if (lost) {
    bool wasReady = attempt == Attempt::kReady;
    Abandon("went away");
    // It may have been replaced already (a restart); else it is looked for at the next entry.
    // One that goes while its context is being made is not asked again before then.
    if (wasReady) Connect();
    return;
  }
  if (Stalled()) {
    // Whatever it does with those keys when it wakes, no one listens: a fresh context is made
    // once it answers again.
    Abandon("answered nothing in time while a key waited");
    Connect();
    return;
  }
  if (connectAnswer == ConnectAnswer::kNoContext) {
    ConnectNext();
  } else if (connectAnswer == ConnectAnswer::kReady) {
    connectAnswer = ConnectAnswer::kNone;
    TakeReadyContext();
  }
  if (inputMethodOnReportDue && attempt == Attempt::kReady) {
    // The program clears its view of the input method around focus changes.
    inputMethodOnReportDue = false;
    key_queue::PushReport(field_reports::InputMethodOnAgain);
  }
  key_queue::DispatchReady();
}

}  // namespace platform::input_context
