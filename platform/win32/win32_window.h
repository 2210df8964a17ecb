// What the Win32 window's files share: the window and its creation (win32_creation.cpp), the
// window procedure (win32_window.cpp), the input method through IMM32 (imm_input.cpp), and
// presenting with its clock (win32_presenting.cpp).
#pragma once

#include <windows.h>

#include <string>

namespace platform::backend {

// Posted to the window to give a kept composition back once the restore step is over.
constexpr UINT kGiveBackComposition = WM_APP + 1;

HWND MainWindow();     // nullptr while there is none
bool WindowOpening();  // activation during creation does not count: the window starts active
void Fail(const std::string& reason);  // logs the reason with the system's last error

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
HDC PaintDc();  // inside WM_PAINT, where presenting draws; else nullptr
void ForgetHalfCharacter();

// The messages of the input method (WM_IME_* and kGiveBackComposition).
LRESULT ImeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void KeepComposition();  // the window goes to the background
void OnReactivation();   // and comes back
void OnFrameForKeptComposition();
void ResetInputMethod();  // forgets all the input method's state
// No field is open, and the input method has composed in one: where it filters keys before
// they become messages it may be left in a composing mode that takes a key's press.
bool PressMayGoToInputMethod();

// The window's scale (win32_scale.cpp): window pixels a picture pixel, chosen for the DPI and
// work area of the window's monitor.
int WindowScale();
void SetPictureSize(int width, int height);
void FitWindowToMonitor(HWND window, const RECT* suggested);  // suggested: WM_DPICHANGED's

void StartClock();
void StartPacing();
void StopPacing();
long long CounterFrequency();  // the performance counter's ticks a second

}  // namespace platform::backend
