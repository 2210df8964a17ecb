#pragma once

// What the command line asks for: a run of the program, or an answer printed without a window.
// Returns -1 to run the program, else the exit code after printing the version, the usage
// (0) or what is wrong with the command line (2, on standard error). The usage is in Japanese
// when the locale's messages are Japanese.
int HandleCommandLine(int argc, char** argv);
