// Single-line text input fields in a fixed table of 256 slots, named by handles that carry the
// slot index, a serial number and the type tag 9. The active field takes the typed characters
// and editing codes in the message pump's pass (CheckInputField).
#pragma once

#include <array>
#include <memory>

struct InputField {
  int isEnded;
  int isCancelled;
  int textLength;
  int maxLength;
  int selAnchor;  // -1 when there is no selection
  int selEnd;     // -1 when there is no selection
  int scrollStart;
  int cursorPos;
  std::unique_ptr<char[]> text;  // maxLength + 1 bytes, code page 932
  int cancelAllowed;
  int singleByteOnly;
  int numericOnly;
  int doubleByteOnly;
};

// The handle of the field that takes the typed characters, or -1; changed by the functions
// below.
int ActiveField();

int MakeInputField(int maxLength, int cancelAllowed, int singleByteOnly, int numericOnly,
                   int doubleByteOnly);
int ActivateInputField(int handle);
int CheckInputField();
int OnClipboardText(const char* text);  // a piece of a paste; 1 while the queue has room
int DrawInputField(int x, int y, int handle);
int GetInputFieldState(int handle);  // 2 cancelled, 1 ended, 0 open
int GetInputFieldText(int handle, char* destination);
int DeleteInputField(int handle);
int DeleteAllInputFields();
void InitInputFieldSystem();

// The field behind a handle, or nullptr for a bad handle; for inspection.
const InputField* FindInputField(int handle);
