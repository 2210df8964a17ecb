/*
 * Keeps a flat model of the window for assistive technology: up to 16 objects, plus one text entry
 * that, while open, has the index right after them. The program changes the model through the
 * platform functions, which convert its code page 932 texts to UTF-8 and tell a single listener
 * the index and kind of a change. The functions in the accessible namespace read the model by
 * index and send button presses back as counts, which the program collects with
 * TakeAccessibleActions. Objects have to be added while no entry is open.
 */
#include "platform/core/accessible_tree.h"

#include <array>

#include "platform/core/message_language.h"
#include "platform/core/session.h"
#include "platform/core/text_encoding.h"
#include "platform/platform.h"

namespace platform {
namespace accessible {
namespace {

constexpr int kSlots = 16;
constexpr int kAccessibleTag = 11;

struct Slot {
  Object object;
  // Stays 0 only in a slot not yet used, since serials are given out from 1.
  int serial = 0;
  int actions = 0;  // asked for and not yet taken by the program
};

struct Tree {
  std::array<Slot, kSlots> slots{};
  int count = 0;
  int nextSerial = 1;
  bool entryOpen = false;
  Object entry{.role = kEntry};
  std::string entryName{};  // UTF-8, for the next entry
  std::string entryDescription{};
  std::string windowDescription{};
  std::string announcement{};
  int focus = -1;
  bool focusTold = true;  // the focus as it is now was told: false once an entry took it
  Listener listener = nullptr;
};

Tree tree;

void Tell(int index, Change change) {
  if (tree.listener != nullptr) tree.listener(index, change);
}

int Handle(int slot, int serial) {
  // Bits 0 to 15 hold the slot, 16 to 25 the serial and 26 to 30 the tag, so a handle is never
  // negative: slot 2 with serial 5 gives 2 + 327680 + 738197504 = 738525186.
  return slot | (serial << 16) | (kAccessibleTag << 26);
}

Slot* Find(int handle) {
  if (handle < 0 || ((handle >> 26) & 31) != kAccessibleTag) return nullptr;
  int slot = handle & 0xFFFF;
  if (slot >= tree.count) return nullptr;
  Slot& found = tree.slots[static_cast<size_t>(slot)];
  return found.serial == ((handle >> 16) & 1023) ? &found : nullptr;
}

// The number of whole characters in the first bytes of a code page 932 text.
int Characters(const char* text, int bytes) {
  // Converts a byte offset to a character offset: 3 bytes that hold a two-byte character and a
  // digit count as 2.
  int characters = 0;
  for (int at = 0, size = 0; (size = CharLength(text + at, bytes - at)) > 0; at += size)
    ++characters;
  return characters;
}

// A text in the user's language: Japanese (code page 932) or English, as UTF-8.
std::string InUserLanguage(const char* japanese, const char* english) {
  // The language is chosen at the time of the call; a text already stored does not follow a later
  // change.
  return Cp932ToUtf8(JapaneseMessages() ? japanese : english);
}

int IndexOf(const Slot* slot) {
  return static_cast<int>(slot - tree.slots.data());
}

}  // namespace

int ObjectCount() {
  return tree.count + (tree.entryOpen ? 1 : 0);
}

const Object* ObjectAt(int index) {
  if (index >= 0 && index < tree.count) return &tree.slots[static_cast<size_t>(index)].object;
  if (tree.entryOpen && index == tree.count) return &tree.entry;
  return nullptr;
}

int EntryIndex() {
  return tree.entryOpen ? tree.count : -1;
}

int RequestAction(int index) {
  if (index < 0 || index >= tree.count) return -1;
  Slot& slot = tree.slots[static_cast<size_t>(index)];
  if (slot.object.role != kButton) return -1;
  // Presses add up, so two that come before the program looks are both reported.
  ++slot.actions;
  NoteInput();  // taken at the next frame, also after a rest
  return 0;
}

int FocusIndex() {
  return tree.focus;
}

const std::string& WindowDescription() {
  return tree.windowDescription;
}

const std::string& Announcement() {
  return tree.announcement;
}

void SetListener(Listener listener) {
  tree.listener = listener;
}

void ResetTree() {
  // The listener outlives the reset, but it is not told that the objects are gone.
  Listener listener = tree.listener;
  tree = Tree{};
  tree.listener = listener;
}

}  // namespace accessible

using accessible::tree;

int AddAccessible(int role, const char* name, int x, int y, int width, int height) {
  if (name == nullptr ||
      (role != kAccessibleValue && role != kAccessibleButton && role != kAccessibleLabel))
    return -1;
  // An object added during an entry would take the index under which the listener knows that
  // entry.
  if (tree.count >= accessible::kSlots || tree.entryOpen || width < 0 || height < 0) return -1;
  int index = tree.count++;
  accessible::Slot& slot = tree.slots[static_cast<size_t>(index)];
  int serial = tree.nextSerial;
  // Runs from 1 to 1023 and then back to 1, which fits the handle's ten bits and skips 0.
  tree.nextSerial = tree.nextSerial % 1023 + 1;
  const accessible::Role kind = role == kAccessibleValue    ? accessible::kValue
                                : role == kAccessibleButton ? accessible::kButton
                                                            : accessible::kLabel;
  slot = {.object = {.role = kind,
                     .name = Cp932ToUtf8(name),
                     .x = x,
                     .y = y,
                     .width = width,
                     .height = height},
          .serial = serial};
  // A label's text is what it shows: its name.
  if (kind == accessible::kLabel) slot.object.text = slot.object.name;
  return accessible::Handle(index, serial);
}

int SetAccessibleText(int handle, const char* text) {
  accessible::Slot* slot = accessible::Find(handle);
  if (slot == nullptr || text == nullptr) return -1;
  std::string utf8 = Cp932ToUtf8(text);
  // An unchanged text is not told again, so the program may set it every frame.
  if (utf8 == slot->object.text) return 0;
  slot->object.text = utf8;
  accessible::Tell(accessible::IndexOf(slot), accessible::kTextChanged);
  return 0;
}

int LabelAccessible(int label, int value) {
  accessible::Slot* named = accessible::Find(value);
  accessible::Slot* naming = accessible::Find(label);
  if (named == nullptr || naming == nullptr || naming->object.role != accessible::kLabel ||
      named == naming)
    return -1;
  // The link is stored on both sides, as indexes rather than handles, so that it can be followed
  // from the label or from the value.
  naming->object.labelFor = accessible::IndexOf(named);
  named->object.labelledBy = accessible::IndexOf(naming);
  return 0;
}

int SetAccessibleWindowDescription(const char* japanese, const char* english) {
  if (japanese == nullptr || english == nullptr) return -1;
  tree.windowDescription = accessible::InUserLanguage(japanese, english);
  return 0;
}

int SetAccessibleEntryDescription(const char* japanese, const char* english) {
  if (japanese == nullptr || english == nullptr) return -1;
  // Copied into the entry when it opens, so a change made during an entry shows only in the next
  // one.
  tree.entryDescription = accessible::InUserLanguage(japanese, english);
  return 0;
}

int FocusAccessible(int handle) {
  accessible::Slot* slot = accessible::Find(handle);
  if (slot == nullptr || tree.entryOpen) return -1;
  const int index = accessible::IndexOf(slot);
  // An entry takes the focus without changing tree.focus. If object 0 had it before, focusing
  // object 0 after the entry closes must be told again, although the index is the same.
  if (index == tree.focus && tree.focusTold) return 0;
  tree.focus = index;
  tree.focusTold = true;
  accessible::Tell(index, accessible::kFocusMoved);
  return 0;
}

int AnnounceAccessible(const char* japanese, const char* english) {
  if (japanese == nullptr || english == nullptr) return -1;
  tree.announcement = accessible::InUserLanguage(japanese, english);
  // Index -1 stands for no object. The same text is told each time, unlike a repeated object text.
  accessible::Tell(-1, accessible::kAnnounced);
  return 0;
}

int TakeAccessibleActions(int handle) {
  accessible::Slot* slot = accessible::Find(handle);
  if (slot == nullptr) return -1;
  int actions = slot->actions;
  slot->actions = 0;
  return actions;
}

int SetAccessibleEntryName(const char* name) {
  if (name == nullptr) return -1;
  tree.entryName = Cp932ToUtf8(name);
  return 0;
}

int OpenAccessibleEntry(int x, int y, int width, int height) {
  // The listener hears the old entry close before the new one opens under the same index.
  if (tree.entryOpen) CloseAccessibleEntry();
  tree.entry = {.role = accessible::kEntry,
                .name = tree.entryName,
                .x = x,
                .y = y,
                .width = width,
                .height = height,
                .description = tree.entryDescription};
  tree.entryOpen = true;
  tree.focusTold = false;
  accessible::Tell(tree.count, accessible::kEntryOpened);
  return 0;
}

int SetAccessibleEntryText(const char* text, int caretBytes) {
  if (!tree.entryOpen || text == nullptr) return -1;
  std::string utf8 = Cp932ToUtf8(text);
  // caretBytes counts bytes of the code page 932 text, so the caret is worked out from that text
  // and not from the UTF-8 copy.
  int caret = accessible::Characters(text, caretBytes);
  if (utf8 != tree.entry.text) {
    tree.entry.text = utf8;
    // The caret is stored before the listener is told, so one text change covers both and no
    // separate caret move follows.
    tree.entry.caret = caret;
    accessible::Tell(tree.count, accessible::kTextChanged);
  } else if (caret != tree.entry.caret) {
    tree.entry.caret = caret;
    accessible::Tell(tree.count, accessible::kCaretMoved);
  }
  return 0;
}

int CloseAccessibleEntry() {
  if (!tree.entryOpen) return -1;
  // Told while entryOpen is still set, so that the listener can still reach the entry through
  // ObjectAt. The name and description set for entries stay in the tree for the next one.
  accessible::Tell(tree.count, accessible::kEntryClosing);
  tree.entryOpen = false;
  tree.entry = {.role = accessible::kEntry};
  return 0;
}

}  // namespace platform
