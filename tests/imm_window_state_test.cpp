// What the Windows window keeps of the input method between its messages: which candidate lists
// are open (so that placing the candidate window is not taken for an empty list), and the
// composition kept across the background for the restore step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/candidate_notices.h"
#include "platform/win32/kept_composition.h"

namespace {

using platform::imm::CandidateStep;
using platform::imm::CandidateWindows;
using platform::imm::KeptComposition;
namespace imm = platform::imm;

// Plays short sequences of events against the two pieces of state and checks what each sequence
// yields. Candidate notices go through a CandidateWindows, and every notice's step is compared.
// Calls around a deactivation go through a KeptComposition, where the text returned by the last
// call counts. Each table row starts from fresh state, so a result depends only on the order of
// events within its row.
constexpr int kChange = imm::kNotifyChangeCandidate;
constexpr int kClose = imm::kNotifyCloseCandidate;
constexpr int kOpen = imm::kNotifyOpenCandidate;
constexpr int kSetPos = imm::kNotifySetCandidatePos;
// A marker of this test: the loop catches it and calls ForgetCandidateWindows, so it never reaches
// OnCandidateNotice.
constexpr int kEnd = -1;  // the composition ends (WM_IME_ENDCOMPOSITION)

struct Notice {
  int command;
  // A bit mask of lists: 1 is the first, 2 the second. An open notice with 0 counts as the first
  // list.
  std::uint32_t lists;
  // Must be kNone for kEnd, which yields no step of its own.
  CandidateStep expected;
};

struct NoticeCase {
  const char* name;
  std::vector<Notice> notices;
};

// Placing a list reads it only while its bit is open, and doesn't open it. After {kOpen, 2},
// placing list 1 gives kNone and placing list 2 gives kRead. Open and change both mark a list as
// open; close and the end of the composition clear it.
TEST(CandidateNotices, ReadOnlyListsTheInputMethodAnnounced) {
  const CandidateStep none = CandidateStep::kNone, read = CandidateStep::kRead,
                      drop = CandidateStep::kDrop;
  const NoticeCase cases[] = {
      {"the program placing the candidate window, with no list, reads nothing (typing 137)",
       {{kSetPos, 1, none}, {kSetPos, 1, none}, {kSetPos, 1, none}, {kSetPos, 1, none}}},
      {"an opened list is read, and moving it reads it again",
       {{kSetPos, 1, none}, {kOpen, 1, read}, {kSetPos, 1, read}, {kChange, 1, read}}},
      {"a closed list is dropped and no longer read when placed",
       {{kOpen, 1, read}, {kClose, 1, drop}, {kSetPos, 1, none}}},
      {"a change announces a list of its own", {{kChange, 1, read}, {kSetPos, 1, read}}},
      {"a list given as none is the first", {{kOpen, 0, read}, {kSetPos, 1, read}}},
      {"placing another list than the open one reads nothing",
       {{kOpen, 2, read}, {kSetPos, 1, none}, {kSetPos, 2, read}}},
      {"the end of the composition closes every list",
       {{kOpen, 1, read}, {kEnd, 0, none}, {kSetPos, 1, none}}},
      {"other notices are not about candidates", {{8, 1, none}, {6, 1, none}, {kSetPos, 1, none}}},
  };
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.name);
    CandidateWindows windows;
    for (size_t i = 0; i < c.notices.size(); ++i) {
      const Notice& notice = c.notices[i];
      CandidateStep step = CandidateStep::kNone;
      if (notice.command == kEnd)
        imm::ForgetCandidateWindows(&windows);
      else
        step = imm::OnCandidateNotice(&windows, notice.command, notice.lists);
      // Compared as int so that a failure prints plain numbers.
      EXPECT_EQ(static_cast<int>(step), static_cast<int>(notice.expected)) << "notice " << i;
    }
  }
}

// The backend's view of the window and the input method, one letter a call:
// d deactivated while composing, i deactivated with no composition, a activated,
// n the input method commits text, c cancel,
// 0 switched off, 1 switched on, f a frame presented.
struct KeepCase {
  const char* name;
  const char* calls;
  std::u16string givenBack;  // by the last call
};

// In "dac01", d keeps the text, a marks the return, and c, 0, 1 in that order hand it back at the
// 1. The step may start up to two frames after the activation; with a third, as in "dafffc01", the
// text is lost. Once c has come, a single frame before the 1 ends the step, and a commit at any
// point before the 1 discards the text.
TEST(KeptComposition, TheRestoreStepGivesBackWhatWasComposedBeforeTheBackground) {
  const KeepCase cases[] = {
      {"away and back: the step (cancel, off, on) gives it back", "dac01", u"かんじ"},
      {"the step a frame after the activation", "dafc01", u"かんじ"},
      {"the step two frames after the activation", "daffc01", u"かんじ"},
      {"no composition when leaving: nothing to give back", "iac01", u""},
      {"committed while away: nothing to give back", "dnac01", u""},
      {"committed after the return, before the step: nothing to give back", "danc01", u""},
      {"given back once only", "dac01c01", u""},
      {"still away: no step, nothing given back", "dc01", u""},
      {"a field's cancel then later off and on is no step", "dafffc01", u""},
      {"the step's calls are never split by a frame", "dacf01", u""},
      {"the step's calls are never split by a frame (after off)", "dac0f1", u""},
      {"another order of the calls is no step", "da01c", u""},
      {"committed inside the step: nothing to give back", "dacn01", u""},
      {"left again before the step: the latest composition counts", "dadac01", u"かんじ"},
      {"left again without a composition: nothing", "daiac01", u""},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeptComposition kept;
    std::u16string last;
    for (const char* call = c.calls; *call != 0; ++call) {
      // Clears the previous result, so a row ending in a call that returns nothing compares as
      // empty. In "dac01c01" the text returned by the first 1 is gone, and the second 1 must
      // return none.
      last.clear();
      switch (*call) {
        case 'd':
          imm::KeepOnDeactivation(&kept, true, u"かんじ");
          break;
        case 'i':
          imm::KeepOnDeactivation(&kept, false, u"");
          break;
        case 'a':
          imm::OnReactivation(&kept);
          break;
        case 'n':
          imm::OnCommitted(&kept);
          break;
        case 'c':
          imm::OnCancel(&kept);
          break;
        case '0':
          last = imm::OnTextInput(&kept, false);
          break;
        case '1':
          last = imm::OnTextInput(&kept, true);
          break;
        case 'f':
          imm::OnFrame(&kept);
          break;
        default:
          FAIL() << "unknown call " << *call;
      }
    }
    // Compared to a bool, with just the length printed, so a failure message doesn't depend on how
    // UTF-16 text is printed.
    EXPECT_EQ(last == c.givenBack, true) << "given back " << last.size() << " units";
  }
}

// Keeping needs both conditions, a composition under way and some text. Each call here lacks one
// of them, so the stage has to stay kNone after both.
TEST(KeptComposition, ACompositionIsKeptOnlyWhenOneIsUnderWay) {
  KeptComposition kept;
  imm::KeepOnDeactivation(&kept, true, u"");
  EXPECT_EQ(kept.stage, KeptComposition::kNone) << "composing but no text yet";
  imm::KeepOnDeactivation(&kept, false, u"かな");
  EXPECT_EQ(kept.stage, KeptComposition::kNone) << "text left from an ended composition";
}

}  // namespace
