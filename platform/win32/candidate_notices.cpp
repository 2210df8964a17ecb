// Which WM_IME_NOTIFY candidate messages mean a list to read (candidate_notices.h).
// Uses: the C++ library only: tested on any platform.
// Cannot: read the list itself: imm_input.cpp does.
#include "platform/win32/candidate_notices.h"

namespace platform::imm {

CandidateStep OnCandidateNotice(CandidateWindows* windows, int command, std::uint32_t lists) {
  if (lists == 0) lists = 1;
  switch (command) {
    case kNotifyOpenCandidate:
    case kNotifyChangeCandidate:  // a list that changed is one that is there
      windows->open |= lists;
      return CandidateStep::kRead;
    case kNotifySetCandidatePos:
      return (windows->open & lists) != 0 ? CandidateStep::kRead : CandidateStep::kNone;
    case kNotifyCloseCandidate:
      windows->open &= ~lists;
      return CandidateStep::kDrop;
    default:
      return CandidateStep::kNone;
  }
}

void ForgetCandidateWindows(CandidateWindows* windows) {
  windows->open = 0;
}

}  // namespace platform::imm
