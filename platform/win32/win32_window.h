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

void StartClock();
void StartPacing();
void StopPacing();
long long CounterFrequency();  // the performance counter's ticks a second

}  // namespace platform::backend
