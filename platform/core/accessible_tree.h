// What a screen reader is told about the screen, the same on every platform: the program
// describes its values and buttons and the open entry through platform.h's flat operations,
// and the platform's accessibility layer reads the objects here and hears of their changes.
#pragma once

#include <string>

namespace platform::accessible {

enum Role { kValue = 1, kButton = 2, kEntry = 3, kLabel = 4 };

enum Change {
  kTextChanged,  // a value's or the entry's text (the entry's caret moves with it)
  kCaretMoved,   // the entry's caret alone
  kNameChanged,
  kEntryOpened,   // the entry is the last object and has the focus
  kEntryClosing,  // the entry is still the last object; it goes after this notice
  kFocusMoved,    // the object that holds the focus while no entry is open (-1 the window)
  kAnnounced,     // Announcement() holds a message to be spoken once, whatever has the focus
};

struct Object {
  Role role = kValue;
  std::string name{};  // UTF-8
  std::string text{};  // UTF-8; a value's number as shown, "" before it is shown
  int x = 0;           // the place on the program's picture, in its pixels; the platform
  int y = 0;           // multiplies by the window's scale
  int width = 0;
  int height = 0;
  int caret = 0;              // the entry's caret, in characters
  std::string description{};  // UTF-8, in the user's language
  int labelFor = -1;          // a label: the index of the object it names
  int labelledBy = -1;        // the index of the label that names this object
};

// The objects in reading order: those the program added, then the entry while it is open.
int ObjectCount();
const Object* ObjectAt(int index);  // nullptr outside the tree
int EntryIndex();                   // the entry's index, or -1 while none is open
// The object that has the focus while no entry is open, or -1 for the window itself.
int FocusIndex();
const std::string& WindowDescription();  // UTF-8, in the user's language
const std::string& Announcement();       // UTF-8: the last message announced

// A screen reader does a button's action: it is counted for the program, which takes it up in
// its next frame under the same rules as a click. -1 for an object that is not a button.
int RequestAction(int index);

// The platform's accessibility layer hears of each change as it is made, in order.
using Listener = void (*)(int index, Change change);
void SetListener(Listener listener);

// Drops every object: the program describes its screen afresh after each Init.
void ResetTree();

}  // namespace platform::accessible
