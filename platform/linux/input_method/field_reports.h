// What the program's field is told of the input method: the composition with its clauses, the
// candidates, whether the input method is on and in which mode, and committed text. Each call
// reports at once; the framework's reports reach these through the key queue, in order.
#pragma once

#include <string>

#include "platform/linux/input_method/ime_translation.h"

namespace platform::input_context::field_reports {

void Composition(const ime::Composition& composition);
void Candidates(const ime::CandidatePage& page);
void Mode(const ime::InputMode& mode);
void Commit(const std::string& utf8);
// The program clears its view of the input method around focus changes: it is told again.
void InputMethodOnAgain();
// The context is gone: the composition ends, no candidates show, the input method is off.
void ContextGone();

}  // namespace platform::input_context::field_reports
