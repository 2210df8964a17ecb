// Which of the input method's WM_IME_NOTIFY candidate messages mean a candidate list to read.
// IMM32 also sends IMN_SETCANDIDATEPOS when the program itself places the candidate window,
// with no list open: that one is read only while a list is open. No Windows header, so that
// this is tested on any platform.
#pragma once

#include <cstdint>

namespace platform::imm {

// IMN_* values of WM_IME_NOTIFY.
constexpr int kNotifyChangeCandidate = 3;
constexpr int kNotifyCloseCandidate = 4;
constexpr int kNotifyOpenCandidate = 5;
constexpr int kNotifySetCandidatePos = 9;

enum class CandidateStep {
  kNone,  // nothing to do with the candidates
  kRead,  // a list was announced: read it; an empty one is worth a log line
  kDrop,  // the list closed
};

struct CandidateWindows {
  std::uint32_t open = 0;  // a bit per candidate list the input method has opened
};

// lists: the message's lParam, a bit per candidate list it concerns (none given means list 0).
CandidateStep OnCandidateNotice(CandidateWindows* windows, int command, std::uint32_t lists);

// The composition ended or the input method was switched off: no list is open any more.
void ForgetCandidateWindows(CandidateWindows* windows);

}  // namespace platform::imm
