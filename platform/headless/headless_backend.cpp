// The headless backend: no window; events come from the test's script.
// Uses: nothing beyond the C++ library; the tests script it through platform/headless.h.
// Cannot: show anything: what it is given to show is kept for the tests to read.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>

#include "platform/core/backend.h"
#include "platform/core/font.h"
#include "platform/core/input_dispatch.h"
#include "platform/core/session.h"
#include "platform/core/text_encoding.h"
#include "platform/headless.h"

namespace platform {
namespace {

constexpr int kIdleCyclesBeforeGivingUp = 100000;

struct Headless {
  std::deque<std::function<void()>> pending;
  std::function<void(int)> onPresent;
  std::function<void()> onWait;
  std::function<void(int)> onRest;
  int clock = 0;
  int presents = 0;
  int rests = 0;
  int idleCycles = 0;  // waits for activation in a row with nothing from the script
  int mouseX = 0;
  int mouseY = 0;
  int buttons = 0;
  bool openFails = false;
  bool threadRanDuringOpen = false;
  bool threadRanWhileEnvironmentWritten = false;
  bool textInput = false;
  bool hasClipboard = false;
  std::string clipboard;
  bool clipboardDeferred = false;  // reads wait for AnswerClipboardReads
  std::vector<int> unansweredReads;
  size_t clipboardBytesRead = 0;
  std::vector<std::uint32_t> shown;
  int shownWidth = 0;
  bool keepsPicture = true;  // as the SDL window's surface does; Windows' window does not
  int lastShowFirst = -1;
  int lastShowEnd = -1;
  std::array<bool, 256> held{};  // keys down in the script so far
  bool screenReaderReadsIme = false;
};

Headless script;

// The clipboard's text in pieces, as an owner sends a large text, until no more is wanted.
void AnswerRead(int serial) {
  constexpr size_t kPiece = 4096;
  if (!script.hasClipboard) {
    DispatchClipboardText(serial, "", true);
    return;
  }
  const std::string& text = script.clipboard;
  for (size_t at = 0;; at += kPiece) {
    std::string_view piece = std::string_view(text).substr(std::min(at, text.size()), kPiece);
    script.clipboardBytesRead += piece.size();
    if (!DispatchClipboardText(serial, piece, at + kPiece >= text.size())) return;
  }
}

void Push(InputEvent event) {
  script.pending.push_back([event] { DispatchInput(event); });
}

// Whether a Shift or Ctrl key is down in the script so far: a key pressed meanwhile carries
// them, as a real window system's key events carry the modifiers' state at that moment.
int HeldMods() {
  auto held = [](int a, int b) {
    return script.held[static_cast<size_t>(a)] || script.held[static_cast<size_t>(b)];
  };
  return (held(key::kLeftShift, key::kRightShift) ? kModShift : 0) |
         (held(key::kLeftCtrl, key::kRightCtrl) ? kModCtrl : 0);
}

}  // namespace

namespace backend {

void PrepareEnvironment() {
  script.threadRanWhileEnvironmentWritten = LoadingDefaultFontFace();
}

// As a real window, shown only once the face is loaded.
int Open(const std::string&, int width, int height) {
  script.threadRanDuringOpen = LoadingDefaultFontFace();
  FinishLoadingDefaultFontFace();
  if (script.openFails) return -1;
  script.shown.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  script.shownWidth = width;
  return 0;
}

void Close() {}
void Release() {}

void PollEvents() {
  // Only what is waiting now: events pushed while dispatching wait for the next pass.
  std::deque<std::function<void()>> batch;
  batch.swap(script.pending);
  for (auto& dispatch : batch) dispatch();
}

void PollEventsForQuery() {
  PollEvents();
}

void WaitEvents() {
  constexpr int kWaitMs = 25;
  if (script.pending.empty() && script.onWait) script.onWait();
  if (script.pending.empty()) {
    script.clock += kWaitMs;
    if (++script.idleCycles > kIdleCyclesBeforeGivingUp) {
      std::fprintf(stderr, "headless: waiting for activation, and the script sends nothing\n");
      std::abort();
    }
    return;
  }
  script.idleCycles = 0;
  PollEvents();
}

void Show(const Surface& picture, int firstRow, int endRow) {
  script.lastShowFirst = firstRow;
  script.lastShowEnd = endRow;
  script.shownWidth = picture.width;
  script.shown.resize(picture.pixels.size());
  std::copy(picture.pixels.begin() + static_cast<long>(firstRow) * picture.width,
            picture.pixels.begin() + static_cast<long>(endRow) * picture.width,
            script.shown.begin() + static_cast<long>(firstRow) * picture.width);
}

bool KeepsShownPicture() {
  return script.keepsPicture;
}

bool RowShown(const Surface& picture, int row) {
  const size_t at = static_cast<size_t>(row) * picture.width;
  if (picture.width != script.shownWidth || at + picture.width > script.shown.size()) return false;
  return std::equal(script.shown.begin() + static_cast<long>(at),
                    script.shown.begin() + static_cast<long>(at + picture.width),
                    picture.pixels.begin() + static_cast<long>(at));
}

void ReadShown(Surface* picture) {
  if (picture->width != script.shownWidth) return;
  std::copy_n(script.shown.begin(), std::min(script.shown.size(), picture->pixels.size()),
              picture->pixels.begin());
}

void PaceFrame() {
  script.clock += 16;
  ++script.presents;
  if (script.onPresent) script.onPresent(script.presents);
}

// A rest lasts, as a real one does, until something reaches the program or its moment comes:
// the hook is called again and again meanwhile. What the script pushes is dispatched here, as
// a real wait dispatches what woke it; with no moment asked for the clock stands still. A
// script that does not follow rests (no hook) sees the frames go on as before.
void Rest(int untilMs) {
  if (!script.onRest) return;
  const int serial = CurrentSession().inputSerial;
  for (int calls = 0;; ++calls) {
    ++script.rests;
    script.onRest(untilMs);
    if (!script.pending.empty()) {
      PollEvents();
      return;
    }
    if (CurrentSession().inputSerial != serial) return;
    if (untilMs >= 0) {
      if (untilMs - script.clock > 0) script.clock = untilMs;
      return;
    }
    if (calls > kIdleCyclesBeforeGivingUp) {
      std::fprintf(stderr, "headless: resting, and the script sends nothing\n");
      std::abort();
    }
  }
}

int Millis() {
  return script.clock;
}

void MousePosition(int* x, int* y) {
  *x = script.mouseX;
  *y = script.mouseY;
}

int MouseButtons() {
  return script.buttons;
}

bool GetClipboardUtf8(std::string* text, size_t limit) {
  if (!script.hasClipboard) return false;
  text->assign(script.clipboard, 0, Utf8PrefixLength(script.clipboard, limit));
  return true;
}

bool SetClipboardUtf8(const std::string& text) {
  script.hasClipboard = true;
  script.clipboard = text;
  return true;
}

void ReadClipboardUtf8(int serial) {
  if (script.clipboardDeferred)
    script.unansweredReads.push_back(serial);
  else
    AnswerRead(serial);
}

void CancelClipboardRead() {}

void SetTextInput(bool on) {
  script.textInput = on;
}
void ClearComposition() {}
void SetTextInputRect(int, int, int, int) {}
void SetCandidatePage(int, int) {}

bool ScreenReaderReadsInputMethod() {
  return script.screenReaderReadsIme;
}

}  // namespace backend

namespace headless {

void Reset() {
  script = Headless{};
}

void PushKeyDown(int keyCode, int mods, int keyChar) {
  Push({.kind = InputEvent::kKeyDown,
        .key = keyCode,
        .mods = mods | HeldMods(),
        .keyChar = keyChar >= 0 ? keyChar : UsLayoutCharacter(keyCode)});
  if (keyCode > 0 && keyCode < 256) script.held[static_cast<size_t>(keyCode)] = true;
}

void PushKeyUp(int keyCode) {
  Push({.kind = InputEvent::kKeyUp, .key = keyCode});
  if (keyCode > 0 && keyCode < 256) script.held[static_cast<size_t>(keyCode)] = false;
}

void PushKeyPress(int keyCode, int mods, int keyChar) {
  PushKeyDown(keyCode, mods, keyChar);
  PushKeyUp(keyCode);
}

void PushWindowsKeyDown(int virtualKey, int scanCode, int mods) {
  Push({.kind = InputEvent::kKeyDown,
        .key = scanCode,
        .mods = mods | HeldMods(),
        .virtualKey = virtualKey,
        .charactersSent = true});
}

void PushText(const std::string& utf8, int mods) {
  Push({.kind = InputEvent::kText, .mods = mods | HeldMods(), .text = utf8});
}

void PushEditing(const std::string& utf8, int start, int length) {
  Push({.kind = InputEvent::kEditing, .text = utf8, .start = start, .length = length});
}

void PushImeEvent(const ImeEvent& event) {
  // Keep owned copies of everything the event points to.
  auto text = std::make_shared<std::string>(event.text ? event.text : "");
  auto clauses =
      std::make_shared<std::vector<int>>(event.clauses, event.clauses + event.clauseCount);
  auto attributes = std::make_shared<std::vector<unsigned char>>(
      event.attributes, event.attributes + event.attributeCount);
  auto candidates = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < event.candidateCount; ++i) candidates->push_back(event.candidates[i]);
  script.pending.push_back([=] {
    NoteInput();
    std::vector<const char*> pointers;
    for (const auto& candidate : *candidates) pointers.push_back(candidate.c_str());
    ImeEvent copy = event;
    copy.text = text->c_str();
    copy.clauses = clauses->data();
    copy.attributes = attributes->data();
    copy.candidates = pointers.data();
    if (CurrentSession().hooks.ime) CurrentSession().hooks.ime(copy);
  });
}

void PushFocus(bool focused) {
  Push({.kind = focused ? InputEvent::kFocusGained : InputEvent::kFocusLost});
}

void PushMinimized(bool minimized) {
  Push({.kind = minimized ? InputEvent::kMinimized : InputEvent::kRestored});
}

void PushExposed() {
  Push({.kind = InputEvent::kExposed});
}

void PushClose() {
  Push({.kind = InputEvent::kClose});
}

void SetConversionMode(int mode) {
  CurrentSession().conversionMode = mode;
}

void SetScreenReaderReadsIme(bool reads) {
  script.screenReaderReadsIme = reads;
}

void SetMouse(int x, int y, int buttons) {
  script.mouseX = x;
  script.mouseY = y;
  script.buttons = buttons;
}

void PushClick(int x, int y, int buttons) {
  script.mouseX = x;
  script.mouseY = y;
  Push({.kind = InputEvent::kMouseDown, .key = buttons});
}

bool ThreadRanDuringOpen() {
  return script.threadRanDuringOpen;
}
bool ThreadRanWhileEnvironmentWritten() {
  return script.threadRanWhileEnvironmentWritten;
}
void SetOpenFails(bool fails) {
  script.openFails = fails;
}
void SetClock(int ms) {
  script.clock = ms;
}
void OnPresent(std::function<void(int)> hook) {
  script.onPresent = std::move(hook);
}
void OnWait(std::function<void()> hook) {
  script.onWait = std::move(hook);
}
void OnRest(std::function<void(int untilMs)> hook) {
  script.onRest = std::move(hook);
}
int RestCount() {
  return script.rests;
}
int PresentCount() {
  return script.presents;
}
const std::vector<std::uint32_t>& BackPixels() {
  return BackBuffer().pixels;
}
const std::vector<std::uint32_t>& FrontPixels() {
  return FrontScreen().pixels;
}
const std::vector<std::uint32_t>& ShownPixels() {
  return script.shown;
}
void SetWindowKeepsPicture(bool keeps) {
  script.keepsPicture = keeps;
}
bool LastShownRows(int* firstRow, int* endRow) {
  *firstRow = script.lastShowFirst;
  *endRow = script.lastShowEnd;
  script.lastShowFirst = script.lastShowEnd = -1;
  return *firstRow >= 0;
}

std::uint32_t BackPixel(int x, int y) {
  return BackBuffer().pixels[static_cast<size_t>(y) * BackBuffer().width + x];
}

bool TextInputOn() {
  return script.textInput;
}
std::string ClipboardUtf8() {
  return script.clipboard;
}

void SetClipboardUtf8(const std::string& text) {
  backend::SetClipboardUtf8(text);
}

void DeferClipboardReads(bool deferred) {
  script.clipboardDeferred = deferred;
}

int AnswerClipboardReads() {
  std::vector<int> reads;
  reads.swap(script.unansweredReads);
  for (int serial : reads) AnswerRead(serial);
  return static_cast<int>(reads.size());
}

size_t ClipboardBytesRead() {
  return script.clipboardBytesRead;
}

void ClearClipboard() {
  script.hasClipboard = false;
  script.clipboard.clear();
}

}  // namespace headless
}  // namespace platform
