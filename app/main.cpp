#include "command_line.h"
#include "program.h"

// The program runs with no arguments; --help and --version answer without a window.
int main(int argc, char** argv) {
  int code = HandleCommandLine(argc, argv);
  if (code >= 0) return code;
  return RunProgram();
}
