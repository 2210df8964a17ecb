#include "reference_frames.h"

#include <functional>

#include "app/calc_state.h"
#include "number_entry/window_hooks.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

using namespace platform::headless;

struct Values {
  int total, teams, left;
};

// An entry opened over a screen: `during` pushes what the operator and the input method do at
// the first frame of the entry; the frame is taken a few frames later, then the window closes.
struct EntryState {
  CalcMode mode;
  std::function<void()> during;
};

struct State {
  const char* name;
  Values values;
  const EntryState* entry;
};

// Code page 932 texts: 日本語 in two clauses, the first being converted, and its candidates.
const char kConverted[] = "\x93\xfa\x96\x7b\x8c\xea";
const int kClauses[] = {0, 4, 6};
const unsigned char kAttributes[] = {1, 1, 1, 1, 0, 0};
const char* const kCandidates[] = {"\x93\xfa\x96\x7b", "\x93\xf1\x96\x7b", "\x82\x51\x96\x7b"};

void OpenInputMethod(int conversionMode) {
  SetConversionMode(conversionMode);
  platform::ImeEvent open;
  open.kind = platform::ImeEvent::kOpenStatus;
  open.open = 1;
  PushImeEvent(open);
}

const EntryState kTypedTotal{ModeEnterTotal, [] { PushText("1234"); }};
const EntryState kModeName{ModeEnterTeams, [] { OpenInputMethod(0x09); }};
const EntryState kComposition{ModeEnterTeams, [] {
                                OpenInputMethod(0x09);
                                platform::ImeEvent event;
                                event.kind = platform::ImeEvent::kStartComposition;
                                PushImeEvent(event);
                                event.kind = platform::ImeEvent::kComposition;
                                event.text = kConverted;
                                event.cursorBytes = 0;
                                event.clauses = kClauses;
                                event.clauseCount = 3;
                                event.attributes = kAttributes;
                                event.attributeCount = 6;
                                PushImeEvent(event);
                                platform::ImeEvent list;
                                list.kind = platform::ImeEvent::kCandidates;
                                list.candidates = kCandidates;
                                list.candidateCount = 3;
                                list.selectedCandidate = 1;
                                PushImeEvent(list);
                              }};

// start; each value set in turn, the last two with a result; an entry with digits typed; the
// input method's mode name; a composition with its clauses and candidate box.
const State kStates[] = {
    {"start", {0, 0, 0}, nullptr},
    {"total", {137, 0, 0}, nullptr},
    {"teams", {137, 4, 0}, nullptr},
    {"three_left", {137, 4, 3}, nullptr},
    {"entry_open", {137, 4, 3}, &kTypedTotal},
    {"mode_name", {137, 4, 3}, &kModeName},
    {"composition", {137, 4, 3}, &kComposition},
};

constexpr int kTakenAtFrame = 4;  // frames into the entry: its cursor shown, all events handled

// One frame of the program's loop.
void ProgramFrame() {
  platform::Clear();
  UpdateFrame();
  platform::Present();
  platform::Pump();
}

}  // namespace

const std::vector<std::string>& ReferenceFrameNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const State& state : kStates) list.emplace_back(state.name);
    return list;
  }();
  return names;
}

int RenderReferenceFrame(const std::string& name, std::vector<std::uint32_t>* pixels) {
  const State* state = nullptr;
  for (const State& candidate : kStates) {
    if (name == candidate.name) state = &candidate;
  }
  if (state == nullptr) return -1;
  Reset();
  platform::SetWindowHooks({});
  calcState = {};
  InstallNumberEntryHooks();
  platform::SetGraphicsMode(640, 480, 16, 60);
  if (platform::Init() != 0) return -1;
  platform::SetDrawTarget(platform::kBackBuffer);
  platform::SetFilterMode(1);
  SetMouse(-100, -100, 0);
  calcState.totalPlayers = state->values.total;
  calcState.teamCount = state->values.teams;
  calcState.leftPlayers = state->values.left;
  for (int frame = 0; frame < 2; ++frame) ProgramFrame();
  if (state->entry != nullptr) {
    int opened = PresentCount();
    const EntryState* entry = state->entry;
    OnPresent([opened, entry, pixels](int presents) {
      if (presents == opened + 1) entry->during();
      if (presents != opened + kTakenAtFrame) return;
      *pixels = ShownPixels();
      PushClose();  // ends the entry and the program
    });
    calcState.mode = entry->mode;
    ProgramFrame();
    OnPresent(nullptr);
  } else {
    *pixels = ShownPixels();
  }
  platform::Shutdown();
  return static_cast<int>(pixels->size()) == 640 * 480 ? 0 : -1;
}
