#include "platform/core/accessible_tree.h"

#include <array>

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
  Listener listener = nullptr;
};

Tree tree;

void Tell(int index, Change change) {
  if (tree.listener != nullptr) tree.listener(index, change);
}

int Handle(int slot, int serial) {
  return slot | (serial << 16) | (kAccessibleTag << 26);
}

Slot* Find(int handle) {
  if (handle < 0 || ((handle >> 26) & 31) != kAccessibleTag) return nullptr;
  int slot = handle & 0xFFFF;
  if (slot >= tree.count) return nullptr;
  Slot& found = tree.slots[static_cast<size_t>(slot)];
  return found.serial == ((handle >> 16) & 1023) ? &found : nullptr;
}

// The number of characters in the first bytes of a code page 932 text.
int Characters(const char* text, int bytes) {
  int characters = 0;
  for (int i = 0; i < bytes && text[i] != 0; ++i, ++characters)
    if (IsLeadByte(static_cast<unsigned char>(text[i])) && text[i + 1] != 0) ++i;
  return characters;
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
  ++slot.actions;
  NoteInput();  // taken at the next frame, also after a rest
  return 0;
}

void SetListener(Listener listener) {
  tree.listener = listener;
}

void ResetTree() {
  Listener listener = tree.listener;
  tree = Tree{};
  tree.listener = listener;
}

}  // namespace accessible

using accessible::tree;

int AddAccessible(int role, const char* name, int x, int y, int width, int height) {
  if (name == nullptr || (role != kAccessibleValue && role != kAccessibleButton)) return -1;
  if (tree.count >= accessible::kSlots || tree.entryOpen || width < 0 || height < 0) return -1;
  int index = tree.count++;
  accessible::Slot& slot = tree.slots[static_cast<size_t>(index)];
  int serial = tree.nextSerial;
  tree.nextSerial = tree.nextSerial % 1023 + 1;
  slot = {.object = {.role = role == kAccessibleValue ? accessible::kValue : accessible::kButton,
                     .name = Cp932ToUtf8(name),
                     .x = x,
                     .y = y,
                     .width = width,
                     .height = height},
          .serial = serial};
  return accessible::Handle(index, serial);
}

int SetAccessibleText(int handle, const char* text) {
  accessible::Slot* slot = accessible::Find(handle);
  if (slot == nullptr || text == nullptr) return -1;
  std::string utf8 = Cp932ToUtf8(text);
  if (utf8 == slot->object.text) return 0;
  slot->object.text = utf8;
  accessible::Tell(static_cast<int>(slot - tree.slots.data()), accessible::kTextChanged);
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
  if (tree.entryOpen) CloseAccessibleEntry();
  tree.entry = {.role = accessible::kEntry,
                .name = tree.entryName,
                .x = x,
                .y = y,
                .width = width,
                .height = height};
  tree.entryOpen = true;
  accessible::Tell(tree.count, accessible::kEntryOpened);
  return 0;
}

int SetAccessibleEntryText(const char* text, int caretBytes) {
  if (!tree.entryOpen || text == nullptr) return -1;
  std::string utf8 = Cp932ToUtf8(text);
  int caret = accessible::Characters(text, caretBytes);
  if (utf8 != tree.entry.text) {
    tree.entry.text = utf8;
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
  accessible::Tell(tree.count, accessible::kEntryClosing);
  tree.entryOpen = false;
  tree.entry = {.role = accessible::kEntry};
  return 0;
}

}  // namespace platform
