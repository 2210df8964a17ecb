// What an input method framework module gives the program's input context, and how it reports
// back. Each framework's client is a module of its own (tokinura-ibus.so, tokinura-fcitx.so),
// loaded only where that framework is used, so that its libraries (GLib, GIO, IBus) are mapped
// only there. The module reports the framework's data as sent; the program turns it into its
// own terms (ime_translation.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/ime_translation.h"
#include "platform/linux/input_context.h"

namespace platform::input_context {

// The program's side, called by the module from its Pump only.
struct FrameworkHost {
  // The answer to Connect: a fresh input context is ready, or none can be made now.
  void (*connected)(bool ready);
  void (*disconnected)();  // the framework went away
  void (*keyAnswered)(int serial, bool handled);
  void (*commit)(std::string_view utf8);
  void (*keyTyped)(unsigned keysym, unsigned state);  // a key the framework hands back
  void (*hideComposition)();
  void (*hideCandidates)();
  // IBus: the preedit with its attributes (ranges in characters), the lookup table, and the
  // input mode property (key "" for an engine without one: a plain keyboard).
  void (*ibusPreedit)(std::string_view utf8, const std::vector<ime::IbusAttribute>& attributes,
                      int cursorCharacters);
  void (*ibusLookupTable)(const std::vector<std::string>& utf8Candidates, int cursor,
                          bool cursorVisible, std::string_view auxiliaryText);
  void (*ibusMode)(std::string_view key, std::string_view symbol);
  // Fcitx5: the formatted preedit, the client-side panel, the current input method.
  void (*fcitxPreedit)(const std::vector<ime::FcitxSegment>& segments, int cursorUtf8Bytes);
  void (*fcitxPanel)(const std::vector<std::string>& utf8Candidates, int cursor,
                     std::string_view auxiliaryText, int pageSize);
  void (*fcitxInputMethod)(std::string_view uniqueName);
};

// The module's side. Nothing blocks: what needs the framework's answer is answered through the
// host at a later Pump.
struct Framework {
  const char* name;
  // Starts making a fresh input context; false when there is nothing to connect to at all.
  bool (*connect)();
  // Drops the context and any connection being made: nothing of it reports again, and what
  // was sent to it and not yet answered is never answered.
  void (*close)();
  void (*setFocus)(bool focused);
  void (*reset)();
  void (*setCursorRect)(int x, int y, int width, int height);
  void (*activateProperty)(const char* name);
  void (*processKey)(const Key& key, int serial);  // answered through keyAnswered
  void (*pump)();                                  // runs the traffic that has arrived
};

// What each module exports, by this name.
using FrameworkEntry = const Framework* (*)(const FrameworkHost* host);
constexpr const char* kFrameworkEntry = "tokinura_input_method_framework";

}  // namespace platform::input_context
