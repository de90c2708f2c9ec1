/*
 * Checks the wire format that carries a TextScreen from encoder to viewer and keys the other way.
 * Most tests capture a screen, encode it to bytes, run those through a ShareMessageReader and
 * either hand the messages to a ScreenShareViewer, which draws on a second TextScreen, or decode
 * them as keys. A rows message is encoded against an earlier capture, so the viewer must already
 * have applied that capture for the copy to match. The remaining tests feed malformed streams and
 * payloads, which must be refused.
 */
#include "platform/screen_share.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// A screen with text in several colours, the cursor somewhere, a bell rung.
TextScreen SampleScreen() {
  TextScreen screen;
  screen.SetAttribute(0x1E);
  screen.Write("Yellow on blue");
  screen.DirectWrite(1, 25, " Status line ", 0x70);
  screen.PutCell(80, 12, 0xDB, 0x8C);
  screen.MoveCursor(5, 7);
  screen.Write("\a");
  return screen;
}

// Stops at the first point where Next() has nothing to give, so a cut or broken tail only shortens
// the list; callers that care check its size.
std::vector<ShareMessage> ReadAll(std::string_view bytes) {
  ShareMessageReader reader;
  reader.Feed(bytes);
  std::vector<ShareMessage> messages;
  while (std::optional<ShareMessage> message = reader.Next()) messages.push_back(*message);
  return messages;
}

// Bell counts are left out on purpose: the viewer starts counting at its first message, so a copy
// of the sample screen has rung none while the original has rung one.
void ExpectSameScreen(const TextScreen& copy, const TextScreen& original) {
  EXPECT_TRUE(std::equal(copy.Memory().begin(), copy.Memory().end(), original.Memory().begin()));
  EXPECT_EQ(copy.CursorColumn(), original.CursorColumn());
  EXPECT_EQ(copy.CursorRow(), original.CursorRow());
  EXPECT_EQ(copy.CursorVisible(), original.CursorVisible());
}

TEST(ScreenShare, AWholeScreenAndThenItsChangedRowsRebuildTheScreen) {
  TextScreen original = SampleScreen();
  TextScreen copy;
  ScreenShareViewer viewer(copy);
  const SharedScreen first = CaptureScreen(original);
  std::vector<ShareMessage> messages = ReadAll(EncodeHello() + EncodeScreen(first));
  ASSERT_EQ(messages.size(), 2u);
  for (const ShareMessage& message : messages) ASSERT_TRUE(viewer.Apply(message));
  EXPECT_TRUE(viewer.greeted());
  ExpectSameScreen(copy, original);

  original.DirectWrite(1, 3, "row three", 0x0F);
  original.DirectWrite(1, 24, "row twenty-four", 0x4F);
  // The cursor travels in the state bytes, so hiding it adds no third row to the message.
  original.SetCursorVisible(false);
  const std::string rows = EncodeRows(CaptureScreen(original), first);
  // Two rows of 1 + 160 bytes after the header and the state.
  EXPECT_EQ(rows.size(), 3u + 7u + 2u * 161u);
  messages = ReadAll(rows);
  ASSERT_EQ(messages.size(), 1u);
  ASSERT_TRUE(viewer.Apply(messages[0]));
  ExpectSameScreen(copy, original);
}

TEST(ScreenShare, ABellRingsTheCopyOnceForEachMessageThatCountedOne) {
  TextScreen original;
  TextScreen copy;
  ScreenShareViewer viewer(copy);
  // The count the first message carries is where counting starts.
  original.Write("\a\a");
  SharedScreen before = CaptureScreen(original);
  ASSERT_TRUE(viewer.Apply(ReadAll(EncodeScreen(before))[0]));
  EXPECT_EQ(copy.BellCount(), 0u);
  original.Write("\a");
  ASSERT_TRUE(viewer.Apply(ReadAll(EncodeRows(CaptureScreen(original), before))[0]));
  EXPECT_EQ(copy.BellCount(), 1u);
  // Captured again so that old and new are equal: the message then has no rows and repeats the
  // count of 3, which must not ring the copy a second time.
  before = CaptureScreen(original);
  ASSERT_TRUE(viewer.Apply(ReadAll(EncodeRows(CaptureScreen(original), before))[0]));
  EXPECT_EQ(copy.BellCount(), 1u);
}

TEST(ScreenShare, MessagesSplitAnywhereComeOutWhole) {
  const std::string stream =
      EncodeHello() + EncodeScreen(CaptureScreen(SampleScreen())) + EncodeKey({0, scan::kPgUp}) + EncodeRefused("no");
  ShareMessageReader reader;
  std::vector<ShareMessage> messages;
  // One byte at a time puts a split at every place in each header and payload; an incomplete
  // message must give nothing yet, without marking the reader broken.
  for (char byte : stream) {
    reader.Feed(std::string_view(&byte, 1));
    while (std::optional<ShareMessage> message = reader.Next()) messages.push_back(*message);
  }
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[1].type, ShareMessageType::kScreen);
  EXPECT_EQ(DecodeKey(messages[2]), (BiosKey{0, scan::kPgUp}));
  EXPECT_EQ(messages[3].payload, "no");
  EXPECT_FALSE(reader.broken());
}

TEST(ScreenShare, AStreamOfSomethingElseBreaksTheReader) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The first case needs its explicit length because a zero byte inside the literal would end the
  // string early. The second is a bare header announcing 65535 bytes: the reader must break at
  // once rather than wait for them.
  const std::vector<Case> cases = {
      {"unknown type", std::string("Q\x01\x00x", 4)},
      {"longer than any message", std::string("S\xFF\xFF", 3)},
      {"an HTTP request", "GET / HTTP/1.0\r\n\r\n"},
  };
  for (const Case& c : cases) {
    ShareMessageReader reader;
    reader.Feed(c.bytes);
    EXPECT_FALSE(reader.Next().has_value()) << c.name;
    EXPECT_TRUE(reader.broken()) << c.name;
  }
}

TEST(ScreenShare, PayloadsThatDoNotFitTheirTypeAreRejectedAndChangeNothing) {
  const SharedScreen shared = CaptureScreen(SampleScreen());
  std::string screen_payload = EncodeScreen(shared).substr(3);
  // The default SharedScreen as the earlier state makes the payload hold at least one row, which
  // the row 26 case below relies on. substr(3) takes off the type byte and the two length bytes.
  std::string rows_payload = EncodeRows(shared, SharedScreen{}).substr(3);
  struct Case {
    const char* name;
    ShareMessageType type;
    std::string payload;
  };
  // The two-byte key has a valid size, so it is refused for its type alone.
  std::vector<Case> cases = {
      {"screen one byte short", ShareMessageType::kScreen, screen_payload.substr(1)},
      {"rows cut inside a row", ShareMessageType::kRows, rows_payload.substr(0, rows_payload.size() - 1)},
      {"hello without a version", ShareMessageType::kHello, ""},
      {"a key sent to the watcher", ShareMessageType::kKey, "ab"},
  };
  std::string bad_column = screen_payload;
  bad_column[0] = 81;
  cases.push_back({"cursor past column 80", ShareMessageType::kScreen, bad_column});
  std::string bad_row = rows_payload;
  // The state fills bytes 0 to 6, so byte 7 is the number of the first row; 26 is one past the
  // last.
  bad_row[7] = 26;
  cases.push_back({"row 26", ShareMessageType::kRows, bad_row});
  std::string row_zero = rows_payload;
  row_zero[1] = 0;
  cases.push_back({"cursor on row 0", ShareMessageType::kRows, row_zero});

  for (const Case& c : cases) {
    TextScreen copy;
    const ScreenImage before = copy.Save();
    ScreenShareViewer viewer(copy);
    EXPECT_FALSE(viewer.Apply(ShareMessage{c.type, c.payload})) << c.name;
    EXPECT_EQ(copy.Save(), before) << c.name;
  }
}

TEST(ScreenShare, KeysCarryBothHalvesOfTheBiosKey) {
  // The last key has its top bit set and must come through the string's plain char bytes
  // unchanged.
  for (const BiosKey key :
       {BiosKey{'a', 0x1E}, BiosKey{0, scan::kCtrlPgUp}, BiosKey{0, scan::kAltC}, BiosKey{0xE1, 0}}) {
    const std::vector<ShareMessage> messages = ReadAll(EncodeKey(key));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(DecodeKey(messages[0]), key);
  }
  EXPECT_FALSE(DecodeKey(ShareMessage{ShareMessageType::kKey, "abc"}).has_value());
  EXPECT_FALSE(DecodeKey(ShareMessage{ShareMessageType::kHello, "\x01"}).has_value());
}

}  // namespace
}  // namespace platform
