// What an input method framework module gives the program's input context, and how it reports
// back. Each framework's client is a module of its own (tokinura-ibus.so, tokinura-fcitx.so),
// loaded only where that framework is used, so that its libraries (GLib, GIO, IBus) are mapped
// only there. The module reports the framework's data as sent; the program turns it into its
// own terms (ime_translation.h).
//
// Both modules run on GLib's default main context, which the program iterates from its own
// pump (bus_connection.h): every report below arrives from inside Framework::pump, never from
// another thread and never while the program is in one of the module's other operations.
#pragma once

#include <poll.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/input_method/ime_translation.h"
#include "platform/linux/input_method/input_context.h"
#include "platform/linux/modules/module_loader.h"

namespace platform::input_context {

// Raised whenever either table below changes: a module built against another layout is refused
// by the loader (and refuses the host) instead of calling through the wrong slots.
constexpr int kFrameworkInterfaceVersion = 4;

// The program's side, called by the module from its pump only, and only for the context that is
// being made or is ready: nothing of a closed attempt reports.
struct FrameworkHost {
  int version;       // kFrameworkInterfaceVersion
  std::size_t size;  // sizeof(FrameworkHost)
  // The session bus the module may use (session_bus.h), "" for none: one rule for every module.
  const char* (*sessionBusAddress)();
  // The answer to connect: a fresh input context is ready, or none can be made now.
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
// host at a later pump.
struct Framework {
  int version;       // kFrameworkInterfaceVersion
  std::size_t size;  // sizeof(Framework)
  const char* name;
  // Starts a fresh attempt at an input context, closing any before it; false when there is
  // nothing to connect to at all (then nothing of the attempt is left open).
  bool (*connect)();
  // Closes the attempt: its connection, subscriptions and handlers. Nothing of it reports
  // again, and what was sent to it and not yet answered is never answered.
  void (*close)();
  void (*setFocus)(bool focused);
  void (*reset)();
  void (*setCursorRect)(int x, int y, int width, int height);
  void (*activateProperty)(const char* name);
  // Gives a fresh context the input method the user had in the one it replaces (a unique
  // name as reported through fcitxInputMethod); where the framework keeps it per context.
  void (*restoreInputMethod)(std::string_view uniqueName);
  void (*processKey)(const Key& key, int serial);  // answered through keyAnswered
  void (*pump)();                                  // runs the traffic that has arrived
  // What the program's wait watches for the module: at most capacity descriptors (how many are
  // returned), and *timeoutMs lowered to the module's next timeout (-1: none). Traffic on any
  // of them is run by pump.
  int (*pollFds)(pollfd* fds, int capacity, int* timeoutMs);
};

// What each module exports, by this name. The module answers null to a host of another layout.
using FrameworkEntry = const Framework* (*)(const FrameworkHost* host);
constexpr const char* kFrameworkEntry = "tokinura_input_method_framework";

// True when a table of the other side was built against this layout; the loader
// (module_loader.h) checks the module's, the module checks the host's.
template <typename Table>
bool SameLayout(const Table* table) {
  return platform::SameLayout(table, kFrameworkInterfaceVersion);
}

// module: "ibus" or "fcitx"; folders: as ModuleFolders (module_folders.h) gives them. Null when
// no folder has a module of this layout; a module once loaded stays loaded.
inline const Framework* LoadFrameworkModule(const char* module, const FrameworkHost& host,
                                            const std::vector<std::string>& folders) {
  return LoadModule<Framework>("input method", module, kFrameworkEntry, host,
                               kFrameworkInterfaceVersion, folders);
}

}  // namespace platform::input_context
