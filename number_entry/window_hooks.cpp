/*
 * Hands the platform one set of callbacks, through which messages fill the queue and the step
 * after each pump lets the active field consume it.
 */
#include "window_hooks.h"

#include "ime_composition.h"
#include "platform/platform.h"
#include "text_field.h"
#include "typed_char_queue.h"

void InstallNumberEntryHooks() {
  platform::WindowHooks hooks;
  hooks.keyDown = OnKeyDownMessage;
  hooks.character = OnCharacterMessage;
  hooks.ime = OnImeMessage;
  hooks.activated = OnWindowActivated;
  hooks.afterPump = CheckInputField;
  hooks.clipboardText = OnClipboardText;
  hooks.initialise = InitInputFieldSystem;
  hooks.shutdown = [] { DeleteAllInputFields(); };
  platform::SetWindowHooks(hooks);
}
