// The program: configures and opens the window, runs the frame loop; the exit code.
#pragma once

int RunProgram();
