// A fixed table of slots named by handles. A handle holds the slot's index (bits 0 to 15), the
// serial number the slot got when it was taken (bits 16 to 25) and the kind's type tag (bits 26
// to 30), so it is always positive. A handle of another kind, of a freed slot, or of a slot
// freed and taken again since finds nothing: a stale handle cannot reach a newer item.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

namespace platform {

template <typename Item, int kSlots, int kTag>
class HandleTable {
  static_assert(kSlots > 0 && kSlots <= 0x10000, "the slot index has 16 bits");
  static_assert(kTag > 0 && kTag < 32, "the type tag has 5 bits");

 public:
  // Puts the item into the first free slot: its handle, or -1 when every slot is taken.
  int Add(Item item) {
    for (int index = 0; index < kSlots; ++index) {
      Slot& slot = slots_[static_cast<size_t>(index)];
      if (slot.inUse) continue;
      slot.inUse = true;
      slot.serial = nextSerial_;
      nextSerial_ = (nextSerial_ + 1) % kSerials;
      slot.item = std::move(item);
      return HandleOf(index);
    }
    return -1;
  }

  Item* Find(int handle) {
    int index = IndexOf(handle);
    return index < 0 ? nullptr : &slots_[static_cast<size_t>(index)].item;
  }
  const Item* Find(int handle) const {
    int index = IndexOf(handle);
    return index < 0 ? nullptr : &slots_[static_cast<size_t>(index)].item;
  }

  // Frees the slot and drops its item: 0, or -1 for a handle that finds nothing.
  int Remove(int handle) {
    int index = IndexOf(handle);
    if (index < 0) return -1;
    Slot& slot = slots_[static_cast<size_t>(index)];
    slot.inUse = false;
    slot.item = Item{};
    return 0;
  }

  bool Empty() const {
    for (const Slot& slot : slots_)
      if (slot.inUse) return false;
    return true;
  }

  // The handles of the slots in use, in slot order, one at a time: a slot that visit frees is
  // left behind safely.
  template <typename Visit>
  void ForEachHandle(Visit visit) const {
    for (int index = 0; index < kSlots; ++index)
      if (slots_[static_cast<size_t>(index)].inUse) visit(HandleOf(index));
  }

 private:
  static constexpr int kSerials = 1023;  // serials 0 to 1022 fit the 10 bits

  struct Slot {
    bool inUse = false;
    int serial = 0;
    Item item{};
  };

  // The slot a handle names, or -1 where it finds nothing.
  int IndexOf(int handle) const {
    if (handle < 0 || ((handle >> 26) & 31) != kTag) return -1;
    int index = handle & 0xFFFF;
    if (index >= kSlots) return -1;
    const Slot& slot = slots_[static_cast<size_t>(index)];
    return slot.inUse && slot.serial == ((handle >> 16) & 1023) ? index : -1;
  }

  int HandleOf(int index) const {
    return index | (slots_[static_cast<size_t>(index)].serial << 16) | (kTag << 26);
  }

  std::array<Slot, kSlots> slots_{};
  int nextSerial_ = 0;
};

}  // namespace platform
