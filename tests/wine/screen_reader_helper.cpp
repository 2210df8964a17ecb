// A stand-in for NVDA's in-process helper under Wine: a DLL of the helper's name that does
// nothing but be loaded into the programs a global hook reaches, as the real helper is. The
// program then leaves the input method's speech to the screen reader.
#include <windows.h>

extern "C" __declspec(dllexport) LRESULT CALLBACK
    PassMessage(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
