// Asks for a whole number within a range, again and again until it gets one.
#pragma once

// Returns a value from minValue to maxValue; minValue - 1 when the window is being closed;
// maxValue + 1 on Escape where cancelling is allowed; the number read, unchecked, when the
// window began closing between an entry and the range check.
int EnterNumber(int x, int y, int maxValue, int minValue, int cancelAllowed);

// The first signed decimal number in a text, as a 32-bit int (longer runs of digits wrap);
// -1 when the text holds no digit and no minus sign.
int ParseDecimal(const char* text);
