// The program's field told what the input method shows (field_reports.h).
// Uses: the platform's input dispatch and the session's field state.
// Cannot: show anything of its own: the field draws what it is told.
#include "platform/linux/input_method/field_reports.h"

#include <vector>

#include "platform/core/input_dispatch.h"
#include "platform/core/session.h"

namespace platform::input_context::field_reports {
namespace {

bool inputMethodOn = false;  // not a plain keyboard layout, not direct input
ime::CandidatePage shownCandidates;

void ReportInputMethodOn() {
  DispatchImeReport({.kind = ImeEvent::kOpenStatus, .open = inputMethodOn ? 1 : 0});
}

bool SameCandidates(const ime::CandidatePage& a, const ime::CandidatePage& b) {
  return a.texts == b.texts && a.first == b.first && a.total == b.total && a.selected == b.selected;
}

}  // namespace

void Composition(const ime::Composition& composition) {
  bool wasComposing = CurrentSession().composing;
  DispatchImeReport(composition.Event());
  if (composition.text.empty()) {
    shownCandidates = {};
    // The end of a composition closes the program's view of the input method; it stays on.
    if (wasComposing && inputMethodOn) ReportInputMethodOn();
  }
}

void Candidates(const ime::CandidatePage& page) {
  if (SameCandidates(page, shownCandidates)) return;
  shownCandidates = page;
  std::vector<const char*> pointers;
  DispatchImeReport(page.Event(&pointers));
}

void Mode(const ime::InputMode& mode) {
  if (!mode.known) return;
  CurrentSession().conversionMode = mode.open ? mode.conversionMode : -1;
  if (mode.open == inputMethodOn) return;
  inputMethodOn = mode.open;
  ReportInputMethodOn();
}

void Commit(const std::string& utf8) {
  DispatchInput({.kind = InputEvent::kText, .text = utf8});
}

void InputMethodOnAgain() {
  ReportInputMethodOn();
}

void ContextGone() {
  // The composition's end first: it drops the candidates in the program's view too.
  if (CurrentSession().composing) Composition({});
  Candidates({});
  if (inputMethodOn) {
    inputMethodOn = false;
    ReportInputMethodOn();
  }
}

}  // namespace platform::input_context::field_reports
