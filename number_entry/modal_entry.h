// One line of text typed over a frozen picture of the screen, in a frame loop of its own.
#pragma once

// Returns 1 on Enter (destination holds the text), 2 on Escape where cancelling is allowed,
// 0 when no field could be made, -1 when the window is being closed. destination must hold
// maxLength + 1 bytes.
int EnterText(int x, int y, int maxLength, char* destination, int cancelAllowed, int singleByteOnly,
              int numericOnly, int doubleByteOnly);
