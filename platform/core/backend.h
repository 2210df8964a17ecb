// What a backend gives the platform: a real window on SDL, or the headless stand-in that the
// tests script. Events reach the platform through DispatchInput (input_dispatch.h).
#pragma once

#include <string>

#include "platform/core/canvas.h"

namespace platform::backend {

// Writes what the window system's start reads into the environment; called before any thread
// of the platform's runs. Release puts it back where Open is not reached or fails.
void PrepareEnvironment();
// Opens the window while the face loads (core/font.h); waits for the face before it shows the
// window or writes the environment again. Logs why it failed.
int Open(const std::string& titleUtf8, int width, int height);
void Close();    // the window goes; the backend stays usable
void Release();  // everything the backend holds
void PollEvents();
void PollEventsForQuery();  // before a key query; may skip a poll made within the last moment
void WaitEvents();          // blocks until the window system sends an event, then dispatches
// Shows rows [firstRow, endRow) of the picture in the window; the rest stays as shown before.
void Show(const Surface& picture, int firstRow, int endRow);
// Whether the window keeps the pixels it shows exactly (0x00RRGGBB, each pixel whole), so that
// the platform needs no copy of the picture on display; then RowShown and ReadShown answer from
// the window's own memory.
bool KeepsShownPicture();
bool RowShown(const Surface& picture, int row);  // row of the picture is what the window shows
void ReadShown(Surface* picture);                // the picture on display, into picture's size
// Sleeps until the display's next frame is due; what the buses send meanwhile is answered.
void PaceFrame();
// No frame is due: blocks until something reaches the program (dispatched here, or left for
// the next poll) or the Millis clock reaches untilMs (-1: no moment of the program's own).
void Rest(int untilMs);
int Millis();
void MousePosition(int* x, int* y);
int MouseButtons();
// The clipboard's text: at least its first limit bytes, ending on a whole character, or all of
// it; a backend may give more. False when the clipboard holds no text.
bool GetClipboardUtf8(std::string* text, size_t limit);
bool SetClipboardUtf8(const std::string& text);
// Starts reading the clipboard's text for a request: the backend hands it to
// DispatchClipboardText (input_dispatch.h) with the request's serial, at once or while it
// dispatches later events. A new read or CancelClipboardRead ends the one under way.
void ReadClipboardUtf8(int serial);
void CancelClipboardRead();
void SetTextInput(bool on);
void ClearComposition();
void SetTextInputRect(int x, int y, int width, int height);
void SetCandidatePage(int pageSize, int pageStart);  // where the input method takes the hint
// A screen reader in the program's process reads the input method on its own.
bool ScreenReaderReadsInputMethod();

}  // namespace platform::backend
