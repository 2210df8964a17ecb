// What the input method does while an entry is open, told to a screen reader as the overlay
// shows it: the conversion mode when the entry opens and when it changes, the composition as it
// grows, and the selected candidate with its place ("漢字 2/5") whenever the selection moves.
// Where a screen reader in the process reads the input method itself, none of it is said.
#pragma once

void StartImeSpeech();   // an entry opens: its mode is told afresh, or left to the screen reader
void SpeakImeChanges();  // at each pass of the entry, after the platform's reports
