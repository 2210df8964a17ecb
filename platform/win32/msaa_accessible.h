// The window's client area as Microsoft Active Accessibility sees it: one IAccessible whose
// children are the program's objects (accessible_tree.h), handed out for WM_GETOBJECT, and
// NotifyWinEvent for their changes.
#pragma once

#include <windows.h>

namespace platform::backend {

void StartAccessibility(HWND window);  // once the window exists
void StopAccessibility();              // before it goes: clients keep only dead references
LRESULT AccessibleObjectMessage(HWND hwnd, WPARAM wParam, LPARAM lParam);  // WM_GETOBJECT

}  // namespace platform::backend
