// What the calculator tells a screen reader: its four labels and values and its two boxes,
// described to the platform whenever it holds no description (after each Init), and kept up to
// date.
#pragma once

// Describes the screen where needed and sets the values' texts to the numbers drawn; then
// gives the result the focus after an entry, and announces a box's press.
void UpdateScreenDescription();
void NoteEntryEnded();  // an entry ended in this frame
void NoteBoxStepped();  // a box counted in this frame
// The actions a screen reader asked of the plus and minus boxes since the last call.
int TakePlusBoxActions();
int TakeMinusBoxActions();
// Names the entry that opens next after the value it sets (0 total, 1 teams).
void NameNextEntry(int row);
