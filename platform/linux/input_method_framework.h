// What each input method framework gives the program's input context, and how it reports back.
#pragma once

#include <string_view>

#include "platform/linux/ime_translation.h"
#include "platform/linux/input_context.h"

namespace platform::input_context {

struct Framework {
  const char* name;
  bool (*open)();
  void (*close)();
  void (*setFocus)(bool focused);
  void (*reset)();
  void (*setCursorRect)(int x, int y, int width, int height);
  void (*activateProperty)(const char* name);
  void (*processKey)(const Key& key, int serial);  // answered through KeyAnswered
};

const Framework& IbusFramework();
const Framework& FcitxFramework();

// Reports from the framework, in the order they arrive.
void KeyAnswered(int serial, bool handled);
void ReportCommit(std::string_view utf8);
void ReportComposition(const ime::Composition& composition);
void ReportCandidates(const ime::CandidatePage& page);
void ReportMode(const ime::InputMode& mode);
void ReportKeyTyped(unsigned keysym, unsigned state);  // a key the framework hands back
void ReportDisconnected();

}  // namespace platform::input_context
