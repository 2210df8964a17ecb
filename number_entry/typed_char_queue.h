// The typed character queue: every byte typed in the window (characters in code page 932,
// a two-byte character as its lead byte then its second byte) and one-byte control codes for
// the editing keys, in a ring of 1025 bytes that holds at most 1024. Each byte keeps the Shift
// and Ctrl state of the key that typed it, for the field to act on as it was typed.
#pragma once

#include <array>

struct TypedCharQueue {
  std::array<unsigned char, 1025> ring;
  std::array<unsigned char, 1025> mods;  // platform::kModShift and kModCtrl, byte by byte
  int readPos;
  int writePos;
};

// Appends one byte typed with the Shift and Ctrl state mods; -1 when the queue is full and the
// byte is dropped.
int PutTypedChar(unsigned char byte, int mods);
// The same, with the Shift and Ctrl keys as they are held now (pasted text).
int PutTypedChar(unsigned char byte);
// How many more bytes the queue can hold.
int TypedCharRoom();
// Takes one whole character into out (up to two bytes and a 0); its size, or 0 for none.
// A lead byte whose second byte has not arrived stays in the queue. mods, where given, gets the
// Shift and Ctrl state the character was typed with.
int TakeTypedChar(char out[3], int* mods = nullptr);
// Pumps the window's messages that are waiting, discards everything typed so far.
int FlushTypedChars();
// Empties the queue without pumping.
void ClearTypedChars();

// The window's key-down (Windows virtual-key code) and character messages, with the Shift and
// Ctrl state of their key.
void OnKeyDownMessage(int virtualKey, int mods = 0);
void OnCharacterMessage(int code, int mods = 0);
