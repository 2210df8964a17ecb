#include "calc_state.h"

// The program takes no command line.
int main() {
  return RunProgram();
}
