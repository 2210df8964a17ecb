// The X paste reader against owners scripted through its X calls: increments asked for, reading
// that stops when the program has enough, the give-ups counted from the owner's last word and
// from the start, answers kept to their own paste, the types taken, and hostile owners.
#include "platform/linux/clipboard/selection_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fake_selection_server.h"

namespace {

using namespace platform::x11;
using fake_selection::server;

class SelectionReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { fake_selection::Reset(); }
  void TearDown() override { CancelSelectionRead(); }

  // Starts a read at now_ and returns its requestor.
  unsigned long Start(int serial = 1) {
    StartSelectionRead(serial, now_);
    return fake_selection::Requestor();
  }
  void Pump(int ms = 16) {
    now_ += ms;
    PumpSelectionRead(now_);
  }
  // The owner answers the request of window with its property in place.
  void Notify(unsigned long window, int kind = kUtf8Text, bool hasProperty = true) {
    OnSelectionNotify(window, kind, hasProperty, now_);
  }
  // The owner writes the next increment on window.
  void Piece(unsigned long window, const std::string& bytes) {
    fake_selection::Put(window, bytes);
    OnPropertyNewValue(window, now_);
  }
  static bool Logged(const std::string& part) {
    return std::any_of(server.logs.begin(), server.logs.end(),
                       [&](const std::string& line) { return line.find(part) != line.npos; });
  }

  int now_ = 1000;
};

TEST_F(SelectionReaderTest, IncrementsAreAskedForOneByOneUntilTheEmptyOne) {
  unsigned long window = Start();
  fake_selection::PutIncrement(window, 5);
  Notify(window);
  Pump();
  ASSERT_EQ(server.deletes, 1) << "deleting the INCR property asks for the first increment";
  Piece(window, "123");
  Pump();
  EXPECT_EQ(server.deletes, 2);
  Piece(window, "45");
  Pump();
  Piece(window, "");
  Pump();
  EXPECT_EQ(server.text, "12345");
  EXPECT_TRUE(server.ended);
  EXPECT_FALSE(SelectionReadUnderWay());
  EXPECT_EQ(server.destroyed, std::vector<unsigned long>{window});
}

// Once the program has what it can take, nothing more is read and no further increment is
// asked for, however much the owner still holds.
TEST_F(SelectionReaderTest, ReadingStopsOnceTheProgramHasEnough) {
  const std::string piece(256 * 1024, '7');
  for (bool incremental : {false, true}) {
    SCOPED_TRACE(incremental ? "in increments" : "whole");
    fake_selection::Reset();
    server.wantBytes = 1024;
    unsigned long window = Start();
    if (incremental) {
      fake_selection::PutIncrement(window, 6 << 20);
      Notify(window);
      Pump();
      Piece(window, piece);
    } else {
      fake_selection::Put(window, std::string(6 << 20, '7'));
      Notify(window);
    }
    for (int frame = 0; frame < 100 && SelectionReadUnderWay(); ++frame) Pump();
    EXPECT_FALSE(SelectionReadUnderWay());
    EXPECT_EQ(server.text.size(), 1024u);
    EXPECT_LE(server.bytesServed, 64 * 1024) << "the 6 MB went on being read";
    EXPECT_LE(server.deletes, incremental ? 1 : 0) << "a further increment was asked for";
  }
}

// Silence is counted from the owner's last word; the paste as a whole ends after its limit
// whatever the owner keeps sending.
TEST_F(SelectionReaderTest, GivingUpCountsFromTheLastPieceAndTheStart) {
  struct Case {
    const char* name;
    int pieceEveryMs;  // 0: no piece after the first
    int endsAfterMs;   // from the start
    const char* why;
  } cases[] = {
      {"a slow owner still sending", 2000, kTotalLimitMs, "10 s"},
      {"an owner gone silent after a piece", 0, 2000 + kSilenceLimitMs, "did not answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_selection::Reset();
    const int start = now_;
    unsigned long window = Start();
    fake_selection::PutIncrement(window, 1 << 30);
    Notify(window);
    int lastPiece = now_;
    int pieces = 0;
    while (SelectionReadUnderWay() && now_ - start < 60000) {
      bool due = pieces == 0 ? now_ - start >= 2000 : now_ - lastPiece >= c.pieceEveryMs;
      if (server.deletes > pieces && due && (pieces == 0 || c.pieceEveryMs > 0)) {
        Piece(window, "1");
        lastPiece = now_;
        ++pieces;
      }
      Pump(100);
      if (SelectionReadUnderWay()) {
        EXPECT_LE(now_ - start, c.endsAfterMs + 300);
      } else {
        EXPECT_GT(now_ - start, c.endsAfterMs);
      }
    }
    EXPECT_FALSE(SelectionReadUnderWay());
    EXPECT_TRUE(Logged(c.why)) << server.logs.back();
    EXPECT_TRUE(server.ended) << "the program hears that the paste is over";
  }
}

// A quick second paste: the answer to the first never counts for the second.
TEST_F(SelectionReaderTest, AnAnswerBelongsToThePasteThatAskedForIt) {
  unsigned long first = Start(1);
  unsigned long second = Start(2);
  ASSERT_NE(first, second);
  EXPECT_EQ(server.destroyed, std::vector<unsigned long>{first});
  fake_selection::Put(second, "56");
  Notify(first);
  Pump();
  EXPECT_EQ(server.text, "") << "the first paste's answer was read for the second";
  EXPECT_FALSE(server.ended);
  Notify(second, kLatin1Text);  // an answer to a question not asked
  Pump();
  EXPECT_FALSE(server.ended);
  Notify(second);
  Pump();
  EXPECT_EQ(server.text, "56");
  EXPECT_EQ(server.lastSerial, 2);
}

// UTF-8 is asked for and taken; Latin-1 text is taken converted, also where the owner has no
// UTF-8 and is asked for it; any other type is refused and logged.
TEST_F(SelectionReaderTest, OnlyTextIsTakenAndLatin1IsConverted) {
  struct Case {
    const char* name;
    bool refusesUtf8;
    int kind;
    const char* typeName;
    int format;
    std::string bytes;
    std::string text;
    const char* logged;
  } cases[] = {
      {"UTF-8", false, kUtf8Text, "", 8, "7\xC3\xA9", "7\xC3\xA9", nullptr},
      {"Latin-1 for UTF-8", false, kLatin1Text, "", 8, "7\xE9", "7\xC3\xA9", nullptr},
      {"no UTF-8, Latin-1", true, kLatin1Text, "", 8, "8\xB5", "8\xC2\xB5", "Latin-1"},
      {"an image", false, kOtherType, "image/png", 8, "67", "", "image/png"},
      {"text in 16-bit items", false, kUtf8Text, "", 16, "6789", "", "16 bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_selection::Reset();
    unsigned long window = Start();
    ASSERT_EQ(server.converts.size(), 1u);
    EXPECT_EQ(server.converts[0].second, kUtf8Text);
    if (c.refusesUtf8) {
      Notify(window, kUtf8Text, false);
      ASSERT_EQ(server.converts.size(), 2u);
      EXPECT_EQ(server.converts[1].second, kLatin1Text);
    }
    fake_selection::Put(window, c.bytes, c.kind, c.typeName, c.format);
    Notify(window, c.refusesUtf8 ? kLatin1Text : kUtf8Text);
    Pump();
    EXPECT_EQ(server.text, c.text);
    EXPECT_TRUE(server.ended);
    if (c.logged != nullptr) {
      EXPECT_TRUE(Logged(c.logged));
    }
  }
}

// An owner that destroys the paste's window, or a request that fails: the paste ends, once,
// with its reason; the window is not destroyed again.
TEST_F(SelectionReaderTest, AFailureEndsThePasteWithItsReason) {
  for (bool destroyed : {true, false}) {
    SCOPED_TRACE(destroyed ? "window destroyed" : "request failed");
    fake_selection::Reset();
    unsigned long window = Start();
    if (destroyed) {
      server.windows.erase(window);
      OnRequestorDestroyed(window);
    } else {
      server.error = "BadWindow in X_GetProperty";
    }
    Pump();
    Pump(5000);
    EXPECT_FALSE(SelectionReadUnderWay());
    EXPECT_TRUE(server.ended);
    ASSERT_EQ(server.logs.size(), 1u);
    EXPECT_NE(server.logs[0].find(destroyed ? "destroyed" : "BadWindow"), std::string::npos);
    EXPECT_EQ(server.destroyed.size(), destroyed ? 0u : 1u);
  }
}

// 12 MB of what the program skips: each frame reads at most its share, in bytes and in time,
// and the whole read stops at its limit.
TEST_F(SelectionReaderTest, AFrameReadsItsShareAndAReadStopsAtItsLimit) {
  for (long long usPerGet : {0LL, 600LL}) {
    SCOPED_TRACE(usPerGet ? "slow requests" : "quick requests");
    fake_selection::Reset();
    server.usPerGet = usPerGet;
    unsigned long window = Start();
    fake_selection::Put(window, std::string(12 << 20, '\x01'));
    Notify(window);
    long most = 0;
    for (int frame = 0; frame < 1000 && SelectionReadUnderWay(); ++frame) {
      long before = server.bytesServed;
      Pump();
      most = std::max(most, server.bytesServed - before);
    }
    EXPECT_FALSE(SelectionReadUnderWay());
    EXPECT_LE(most, usPerGet ? 2 * 16384 : kFrameBytes);
    EXPECT_LE(server.bytesServed, kReadLimitBytes + 16384);
    EXPECT_TRUE(Logged("1 MB"));
    EXPECT_TRUE(server.ended);
  }
}

}  // namespace
