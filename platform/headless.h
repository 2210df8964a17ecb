// Scripting and inspection of the headless platform: the same operations as the real window,
// with no window. Events wait until the platform next dispatches (a pump pass, a key query or a
// wait for activation); the clock moves only when told, and by 16 ms at every present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::headless {

void Reset();  // no events, hooks or clipboard; clock at 0; the next Init succeeds

// mods: the kMod* bits of input_dispatch.h; Shift and Ctrl keys down in the script are added.
// keyChar: the character the layout puts on the key, -1 for a US layout's.
void PushKeyDown(int keyCode, int mods = 0, int keyChar = -1);
void PushKeyUp(int keyCode);
void PushKeyPress(int keyCode, int mods = 0, int keyChar = -1);  // down, then up
// A key as Windows reports it: its virtual-key code, its scan code (0 for a key injected by its
// virtual key alone), its characters following as messages of their own (PushText).
void PushWindowsKeyDown(int virtualKey, int scanCode, int mods = 0);
void PushText(const std::string& utf8, int mods = 0);  // typed or committed text
void PushEditing(const std::string& utf8, int start, int length);
void PushImeEvent(const ImeEvent& event);  // copied; candidates and all
void PushFocus(bool focused);
void PushMinimized(bool minimized);
void PushClose();
void PushExposed();  // the window system asks for a repaint
void SetConversionMode(int mode);
// Whether a screen reader in the process reads the input method itself (off after Reset).
void SetScreenReaderReadsIme(bool reads);
void SetMouse(int x, int y, int buttons);
// Moves the pointer and sends a press and a release of the buttons at once, as a tap does.
void PushClick(int x, int y, int buttons);
void SetOpenFails(bool fails);
// Whether a thread of the platform's own ran while the backend wrote the environment (where a
// real backend may), and while it opened the window (the face loads meanwhile).
bool ThreadRanWhileEnvironmentWritten();
bool ThreadRanDuringOpen();

void SetClock(int ms);

// Called after each present with the number of presents so far; may push further events.
void OnPresent(std::function<void(int presents)> hook);
// Called in each wait for activation (a wait moves the clock by 25 ms); may push further events.
void OnWait(std::function<void()> hook);

// Called while the frame loop rests (nothing changed, nothing came, nothing held) with the
// moment it is to wake by (-1: none), again and again until the hook pushes an event (then
// dispatched at once) or something else reaches the program; where a moment was asked for, the
// clock moves on to it and the loop goes on. Without a hook the loop never rests.
void OnRest(std::function<void(int untilMs)> hook);
int RestCount();

int PresentCount();
const std::vector<std::uint32_t>& BackPixels();
const std::vector<std::uint32_t>& FrontPixels();
const std::vector<std::uint32_t>& ShownPixels();  // what the window last showed
// Whether the window keeps the pixels it shows (the SDL window's surface does, the default) or
// not (Windows' window): then the platform keeps a copy of them.
void SetWindowKeepsPicture(bool keeps);
// The rows [*firstRow, *endRow) of the last show since the last call; false when none was.
bool LastShownRows(int* firstRow, int* endRow);
std::uint32_t BackPixel(int x, int y);

bool TextInputOn();
std::string ClipboardUtf8();
void SetClipboardUtf8(const std::string& text);
void ClearClipboard();
// With deferred reads the clipboard's owner answers only when AnswerClipboardReads is called:
// then every read asked for so far gets its answer, dropped ones too. Returns how many.
void DeferClipboardReads(bool deferred);
int AnswerClipboardReads();
size_t ClipboardBytesRead();  // UTF-8 bytes the clipboard's owner has sent so far

}  // namespace platform::headless
