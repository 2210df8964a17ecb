// State shared by the platform's modules for the life of the window.
#pragma once

#include <array>
#include <string>

#include "platform/platform.h"

namespace platform {

// What the program sets before Init; it outlives a shutdown.
struct WindowSettings {
  int width = 640;
  int height = 480;
  int colorBits = 16;
  int refreshRate = 60;
  int windowed = 1;
  std::string caption;  // code page 932
};

struct Session {
  WindowSettings settings;
  WindowHooks hooks;

  bool initialised = false;
  bool open = false;   // the window exists and has not been closed
  bool active = true;  // has the input focus
  bool minimized = false;
  bool pumping = false;     // the after-pump hook is running
  bool textInput = false;   // the input method may compose for the window
  bool composing = false;   // a composition is under way
  int conversionMode = -1;  // the input method's mode where a backend reports it, else -1
  std::array<int, 4> imeRect{-1, -1, -1, -1};
  std::array<unsigned char, 256> keys{};     // 1 while a key (by scan code) is held
  std::array<unsigned char, 256> pressed{};  // 1 when pressed since the focus came
  std::array<int, 256> pressedFrame{};       // the frame in which it was pressed
  // 1 when it went down while a field took the keys: it typed there, and is no key of the
  // frames after the entry, neither held nor tapped, until it goes down again.
  std::array<unsigned char, 256> typedInField{};
  int frame = 0;           // frames presented so far
  int buttonsPressed = 0;  // mouse buttons pressed since the last button query
  // Counts what reached the program: window events, input method reports, clipboard text, a
  // screen reader's actions. A frame after none of them draws what the frame before drew.
  int inputSerial = 0;
  int inputSerialAtPresent = 0;  // as it was at the last present
  int quietPresents = 0;         // presents in a row that changed nothing, with no input between
  int wakeAtMs = -1;             // the frame asked to run again by this moment (Millis), -1 none
};

Session& CurrentSession();

// Presents the back buffer without waiting for the next frame: it becomes the front screen and
// the window shows it, whole or only where it differs from what the window showed. True when
// the window was given anything to show.
bool ShowBackBuffer(bool wholePicture);

// Something reached the program that a frame may have to answer.
inline void NoteInput() {
  ++CurrentSession().inputSerial;
}

// Returns once the window is active and not minimised, or has been closed; dispatches the
// window's events meanwhile, blocked on the window system between them.
void WaitWhileInactive();

}  // namespace platform
