// The input method through IMM32: its compositions, candidate lists, open status and conversion
// mode read from the window's input context and reported to the platform; the program's
// switches and hints passed to it; and a composition kept while the window is in the background
// and given back after the restore step (kept_composition.h).
// Uses: imm32, with imm_translation.h, candidate_notices.h and kept_composition.h for the parts
// tested without Windows.
// Cannot: draw the input method's own windows: the program draws the composition and candidates
// itself.
#include <windows.h>
// windows.h first: the headers below need its types.
#include <imm.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/input_dispatch.h"
#include "platform/core/log.h"
#include "platform/core/session.h"
#include "platform/win32/candidate_notices.h"
#include "platform/win32/imm_translation.h"
#include "platform/win32/kept_composition.h"
#include "platform/win32/win32_window.h"

namespace platform::backend {
namespace {

int sentPageSize = -1;
int sentPageStart = -1;
imm::CandidateWindows candidateWindows;
imm::KeptComposition keptComposition;
std::u16string compositionToGiveBack;
bool openOutsideFields = false;  // the input method was open when the last field closed
bool composedForWindow = false;  // the input method has composed in a field of the window

// The input method's context for the window, released when it goes out of scope.
class ImmContext {
 public:
  ImmContext() : window_(MainWindow()), context_(window_ ? ImmGetContext(window_) : nullptr) {}
  ~ImmContext() {
    if (context_) ImmReleaseContext(window_, context_);
  }
  ImmContext(const ImmContext&) = delete;
  ImmContext& operator=(const ImmContext&) = delete;
  HIMC get() const { return context_; }
  explicit operator bool() const { return context_ != nullptr; }

 private:
  HWND window_;
  HIMC context_;
};

template <typename T>
std::vector<T> CompositionData(HIMC context, DWORD which) {
  LONG bytes = ImmGetCompositionStringW(context, which, nullptr, 0);
  if (bytes <= 0) return {};
  std::vector<T> data((static_cast<size_t>(bytes) + sizeof(T) - 1) / sizeof(T));
  bytes = ImmGetCompositionStringW(context, which, data.data(), static_cast<DWORD>(bytes));
  if (bytes <= 0) return {};
  data.resize(static_cast<size_t>(bytes) / sizeof(T));
  return data;
}

// A result goes to the typed characters; the composition as it stands then, with its clauses,
// attributes and cursor, to the mirror.
void ReadComposition(LPARAM flags) {
  ImmContext context;
  if (!context) return;
  if (flags & GCS_RESULTSTR) {
    std::vector<char16_t> result = CompositionData<char16_t>(context.get(), GCS_RESULTSTR);
    std::string utf8 = imm::Utf16ToUtf8(std::u16string_view(result.data(), result.size()));
    if (!utf8.empty()) {
      imm::OnCommitted(&keptComposition);  // nothing is left to give back
      DispatchInput({.kind = InputEvent::kText, .text = utf8});
    }
  }
  std::vector<char16_t> text = CompositionData<char16_t>(context.get(), GCS_COMPSTR);
  std::vector<std::uint32_t> clauses =
      CompositionData<std::uint32_t>(context.get(), GCS_COMPCLAUSE);
  std::vector<unsigned char> attributes =
      CompositionData<unsigned char>(context.get(), GCS_COMPATTR);
  LONG cursor = ImmGetCompositionStringW(context.get(), GCS_CURSORPOS, nullptr, 0);
  imm::Composition composition = imm::TranslateComposition(
      {.text = std::u16string_view(text.data(), text.size()),
       .clauses = std::move(clauses),
       .attributes = std::move(attributes),
       .cursor = cursor < 0 ? static_cast<int>(text.size()) : static_cast<int>(cursor)});
  DispatchImeReport({.kind = ImeEvent::kComposition,
                     .text = composition.text.c_str(),
                     .cursorBytes = composition.cursorBytes,
                     .clauses = composition.clauses.data(),
                     .clauseCount = static_cast<int>(composition.clauses.size()),
                     .attributes = composition.attributes.data(),
                     .attributeCount = static_cast<int>(composition.attributes.size())});
}

void DropCandidates() {
  sentPageSize = -1;
  sentPageStart = -1;
  DispatchImeReport({.kind = ImeEvent::kCandidates});
}

void ReadCandidates(LPARAM lists) {
  ImmContext context;
  if (!context) return;
  DWORD index = 0;
  while (index < 31 && lists != 0 && !(lists & (LPARAM{1} << index))) ++index;
  DWORD size = ImmGetCandidateListW(context.get(), index, nullptr, 0);
  char line[160];
  if (size == 0) {
    std::snprintf(line, sizeof line, "漢字変換候補のデータサイズが０でした  DefHWND:%x IMC:%x\n",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(MainWindow())),
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(context.get())));
    LogUtf8(line);
    DropCandidates();
    return;
  }
  void* block = std::malloc(size);
  if (block == nullptr) {
    std::snprintf(line, sizeof line,
                  "漢字変換候補を保存するメモリの確保に失敗しました( 確保しようとしたサイズ %d "
                  "バイト )",
                  static_cast<int>(size));
    LogUtf8(line);
    ExitProcess(static_cast<UINT>(-1));
  }
  imm::CandidateList list;
  if (ImmGetCandidateListW(context.get(), index, static_cast<CANDIDATELIST*>(block), size) == 0 ||
      !imm::TranslateCandidateList(block, size, &list)) {
    std::free(block);
    std::snprintf(line, sizeof line, "漢字変換候補の取得に失敗しました  BufSize:%d\n",
                  static_cast<int>(size));
    LogUtf8(line);
    DropCandidates();
    return;
  }
  std::free(block);
  std::vector<const char*> texts;
  for (const std::string& candidate : list.candidates) texts.push_back(candidate.c_str());
  DispatchImeReport({.kind = ImeEvent::kCandidates,
                     .candidates = texts.data(),
                     .candidateCount = static_cast<int>(texts.size()),
                     .selectedCandidate = list.selection,
                     .firstCandidate = 0,
                     .totalCandidates = static_cast<int>(texts.size())});
}

// A new mode is input as a report is: a resting entry wakes to show its name and say it.
void ReadConversionMode() {
  ImmContext context;
  DWORD conversion = 0, sentence = 0;
  if (!context || !ImmGetConversionStatus(context.get(), &conversion, &sentence)) return;
  const int mode = imm::ConversionMode(conversion);
  if (mode == CurrentSession().conversionMode) return;
  CurrentSession().conversionMode = mode;
  NoteInput();
}

void ReadOpenStatus() {
  ImmContext context;
  if (!context) return;
  DispatchImeReport(
      {.kind = ImeEvent::kOpenStatus, .open = ImmGetOpenStatus(context.get()) ? 1 : 0});
  ReadConversionMode();
}

LRESULT ImeNotify(HWND hwnd, WPARAM command, LPARAM lParam) {
  switch (command) {
    case IMN_CHANGECANDIDATE:
    case IMN_OPENCANDIDATE:
    case IMN_SETCANDIDATEPOS:
    case IMN_CLOSECANDIDATE:
      switch (imm::OnCandidateNotice(&candidateWindows, static_cast<int>(command),
                                     static_cast<std::uint32_t>(lParam))) {
        case imm::CandidateStep::kRead:
          ReadCandidates(lParam);
          break;
        case imm::CandidateStep::kDrop:
          DropCandidates();
          break;
        case imm::CandidateStep::kNone:
          break;
      }
      return 0;
    case IMN_SETOPENSTATUS: {
      LRESULT result = DefWindowProcW(hwnd, WM_IME_NOTIFY, command, lParam);
      ReadOpenStatus();
      return result;
    }
    case IMN_SETCONVERSIONMODE:
      ReadConversionMode();
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, WM_IME_NOTIFY, command, lParam);
}

}  // namespace

// The window goes to the background: a composition under way is kept for the restore step.
void KeepComposition() {
  std::u16string text;
  if (CurrentSession().composing) {
    ImmContext context;
    if (context) {
      std::vector<char16_t> units = CompositionData<char16_t>(context.get(), GCS_COMPSTR);
      text.assign(units.begin(), units.end());
    }
  }
  imm::KeepOnDeactivation(&keptComposition, CurrentSession().composing, text);
  if (keptComposition.stage == imm::KeptComposition::kKept)
    LogUtf8("the window went to the background while composing: the composition is kept");
}

// The restore step is over: the input method composes the kept text again, and reports it as
// any composition of its own.
void GiveBackComposition() {
  std::u16string text = std::move(compositionToGiveBack);
  compositionToGiveBack.clear();
  ImmContext context;
  if (text.empty() || !context) return;
  ImmSetOpenStatus(context.get(), TRUE);
  if (ImmSetCompositionStringW(context.get(), SCS_SETSTR, text.data(),
                               static_cast<DWORD>(text.size() * sizeof(char16_t)), nullptr, 0))
    LogUtf8("the kept composition is given back to the input method");
  else
    Fail("the kept composition cannot be given back to the input method");
}

void OnReactivation() {
  imm::OnReactivation(&keptComposition);
}

void OnFrameForKeptComposition() {
  imm::OnFrame(&keptComposition);
}

bool PressMayGoToInputMethod() {
  return composedForWindow && !CurrentSession().textInput;
}

void ResetInputMethod() {
  sentPageSize = -1;
  sentPageStart = -1;
  candidateWindows = {};
  keptComposition = {};
  compositionToGiveBack.clear();
  openOutsideFields = false;
  composedForWindow = false;
}

LRESULT ImeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_IME_SETCONTEXT:  // the program draws the composition and the candidates itself
      return DefWindowProcW(hwnd, message, wParam, 0);
    case WM_IME_STARTCOMPOSITION:  // the composition starts with its first text
      composedForWindow = true;
      ReadConversionMode();
      return 0;
    case WM_IME_COMPOSITION:
      ReadComposition(lParam);
      return 0;
    case WM_IME_ENDCOMPOSITION:  // a composition without text ends it
      imm::ForgetCandidateWindows(&candidateWindows);
      DispatchImeReport({.kind = ImeEvent::kComposition, .text = ""});
      return 0;
    case WM_IME_NOTIFY:
      return ImeNotify(hwnd, wParam, lParam);
    case WM_IME_CHAR:  // results are read from the composition message
      return 0;
    case kGiveBackComposition:
      GiveBackComposition();
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// Without an input context the input method does not compose for the window at all.
// Switching it off and on right after a cancel is the restore step, which gives a composition
// kept from before the window went to the background back to the input method.
//
// While no field is open the input method is also closed, its open state kept for the next
// field: where the input method filters keys before they become messages (an X input method
// under Wine), an open one would take the idle screen's keys although the window has no
// context.
void SetTextInput(bool on) {
  HWND window = MainWindow();
  if (window == nullptr) return;
  std::u16string giveBack = imm::OnTextInput(&keptComposition, on);
  if (!on) {
    imm::ForgetCandidateWindows(&candidateWindows);
    ImmContext context;
    if (context) {
      openOutsideFields = ImmGetOpenStatus(context.get()) != FALSE;
      if (openOutsideFields) ImmSetOpenStatus(context.get(), FALSE);
    }
  }
  ImmAssociateContextEx(window, nullptr, on ? IACE_DEFAULT : 0);
  if (on) {
    ImmContext context;
    // What an input method that filters keys took from the idle screen is no text of the
    // field: it is dropped.
    if (context && composedForWindow) ImmNotifyIME(context.get(), NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    if (context && openOutsideFields) ImmSetOpenStatus(context.get(), TRUE);
    openOutsideFields = false;
  }
  if (on) ReadConversionMode();
  // After the step has reset the program's mirror of the composition, not inside it.
  if (!giveBack.empty()) {
    compositionToGiveBack = std::move(giveBack);
    PostMessageW(window, kGiveBackComposition, 0, 0);
  }
}

void ClearComposition() {
  imm::OnCancel(&keptComposition);
  ImmContext context;
  if (context) ImmNotifyIME(context.get(), NI_COMPOSITIONSTR, CPS_CANCEL, 0);
}

void SetTextInputRect(int x, int y, int width, int height) {
  ImmContext context;
  if (!context) return;
  const int scale = WindowScale();  // the input method's windows go by window pixels
  x *= scale;
  y *= scale;
  width *= scale;
  height *= scale;
  COMPOSITIONFORM composition{};
  composition.dwStyle = CFS_POINT;
  composition.ptCurrentPos = {x, y};
  ImmSetCompositionWindow(context.get(), &composition);
  CANDIDATEFORM candidates{};
  candidates.dwIndex = 0;
  candidates.dwStyle = CFS_EXCLUDE;
  candidates.ptCurrentPos = {x, y + height};
  candidates.rcArea = {x, y, x + width, y + height};
  ImmSetCandidateWindow(context.get(), &candidates);
}

// Told only when the page changes: the input method may answer with a changed candidate list.
void SetCandidatePage(int pageSize, int pageStart) {
  if (pageSize == sentPageSize && pageStart == sentPageStart) return;
  ImmContext context;
  if (!context) return;
  sentPageSize = pageSize;
  sentPageStart = pageStart;
  ImmNotifyIME(context.get(), NI_SETCANDIDATE_PAGESIZE, 0, static_cast<DWORD>(pageSize));
  ImmNotifyIME(context.get(), NI_SETCANDIDATE_PAGESTART, 0, static_cast<DWORD>(pageStart));
}

}  // namespace platform::backend