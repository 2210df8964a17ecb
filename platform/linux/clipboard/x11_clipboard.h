// The clipboard's text read from the X server without waiting for its owner: a selection
// request on a connection of the program's own, answered in one property or in increments.
#pragma once

namespace platform::x11 {

// Starts reading the clipboard for a request; its text goes to DispatchClipboardText as it
// arrives, at PumpClipboard. A read under way is dropped. False where there is no X display
// to ask (the caller reads the clipboard another way).
bool StartClipboardRead(int serial, int nowMs);
void CancelClipboardRead();
// Takes what the clipboard's owner has sent, without blocking and a frame's share at a time;
// gives up on an owner that has sent nothing for a while, and ends a read at its limits
// (selection_reader.h).
// readShare: read the frame's share of a paste's text too; false while a frame is paced, when
// only the owner's answers are taken, so that a frame's share holds for the whole frame.
void PumpClipboard(int nowMs, bool readShare = true);
void CloseClipboardConnection();
// The clipboard's own connection to the X server for a wait to watch, or -1 where there is
// none; *timeoutMs lowered to the moment a silent owner is given up on (0: events are queued
// already). PumpClipboard takes what arrived.
// readsNow: the caller pumps with readShare when the wait ends (a rest), so a text that can be
// read now is a reason not to wait; else the next frame reads it.
int ClipboardWaitFd(int nowMs, int* timeoutMs, bool readsNow);

}  // namespace platform::x11
