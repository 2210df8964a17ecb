// Handles with a slot index, a serial and a type tag, as images and fields are named.
#include "platform/handle_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Table = platform::HandleTable<int, 4, 5>;

// A handle holds the slot from bit 0, the serial from bit 16 and the tag from bit 26. The second
// item gets slot 1 and serial 1, and tag 5 leaves the sign bit clear, so the handle is positive.
TEST(HandleTableTest, HandlesArePositiveAndCarryTheSlotTheSerialAndTheTag) {
  Table table;
  int first = table.Add(10);
  int second = table.Add(20);
  EXPECT_EQ(first, 0 | (0 << 16) | (5 << 26));
  EXPECT_EQ(second, 1 | (1 << 16) | (5 << 26));
  ASSERT_NE(table.Find(second), nullptr);
  EXPECT_EQ(*table.Find(second), 20);
}

TEST(HandleTableTest, StaleForeignAndMadeUpHandlesFindNothing) {
  Table table;
  int stale = table.Add(1);
  ASSERT_EQ(table.Remove(stale), 0);
  int reused = table.Add(2);
  // Only the slot is equal: the serial has moved from 0 to 1, which is what tells the two handles
  // apart.
  EXPECT_EQ(reused & 0xFFFF, stale & 0xFFFF) << "the freed slot is taken again";
  EXPECT_NE(reused, stale);
  EXPECT_EQ(table.Find(stale), nullptr) << "a stale handle does not reach the newer item";
  EXPECT_EQ(table.Remove(stale), -1);
  EXPECT_EQ(*table.Find(reused), 2);
  platform::HandleTable<int, 4, 9> otherKind;
  Table fresh;
  int own = fresh.Add(3);
  int foreign = otherKind.Add(3);
  // The mask keeps the low 26 bits, slot and serial, so the tags 9 and 5 are the sole difference.
  EXPECT_EQ(foreign & 0x3FFFFFF, own & 0x3FFFFFF) << "the same slot and serial";
  EXPECT_EQ(fresh.Find(foreign), nullptr) << "a handle of another kind";
  EXPECT_EQ(fresh.Remove(foreign), -1);
  // In turn: a negative value, no tag, slot 4 of a table whose slots are 0 to 3, tag 4 in place of
  // 5, and serial 2 where the slot holds 1.
  for (int handle : {-1, 0, 4 | (5 << 26), reused ^ (1 << 26), reused + (1 << 16)})
    EXPECT_EQ(table.Find(handle), nullptr) << handle;
}

TEST(HandleTableTest, AFullTableRefusesAndEveryHandleCanBeVisitedAndRemoved) {
  Table table;
  std::vector<int> handles;
  for (int i = 0; i < 4; ++i) handles.push_back(table.Add(i + 1));
  EXPECT_EQ(table.Add(9), -1);
  EXPECT_FALSE(table.Empty());
  std::vector<int> visited;
  // The callback removes the handle it is visiting, so the walk must go on correctly from a slot
  // that has just been emptied.
  table.ForEachHandle([&](int handle) {
    visited.push_back(handle);
    table.Remove(handle);
  });
  EXPECT_EQ(visited, handles);
  EXPECT_TRUE(table.Empty());
  int again = table.Add(7);
  EXPECT_GT(again, 0);
}

// The table's copy of the pointer makes the count 2. Remove has to destroy that copy at once;
// merely marking the slot free would leave the count at 2.
TEST(HandleTableTest, RemovingReleasesWhatTheItemHeld) {
  platform::HandleTable<std::shared_ptr<int>, 2, 5> table;
  auto held = std::make_shared<int>(1);
  int handle = table.Add(held);
  EXPECT_EQ(held.use_count(), 2);
  ASSERT_EQ(table.Remove(handle), 0);
  EXPECT_EQ(held.use_count(), 1);
}

}  // namespace
