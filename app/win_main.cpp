#include "program.h"

// The Windows GUI entry point. The program uses none of its arguments (instance, previous
// instance, command line, show state); they are declared without the Windows header, which
// only the platform includes.
extern "C" int __stdcall wWinMain(void*, void*, wchar_t*, int) {
  return RunProgram();
}
