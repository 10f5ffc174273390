// The key decoder: the byte sequences of the usual terminals, a lone Esc,
// sequences that arrive in pieces, and UTF-8 input.
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Feeds bytes (optionally followed by a pause) and collects the key codes.
std::vector<int> decode(const std::string& bytes, bool pause = true) {
  KeyDecoder d;
  for (unsigned char b : bytes) d.feed(b);
  if (pause) d.timeout();
  std::vector<int> keys;
  for (int k; d.pop(k);) keys.push_back(k);
  return keys;
}

std::vector<int> ext(int scan) { return {0, scan}; }

TEST(KeyDecoder, TerminalSequences) {
  struct Case {
    const char* terminal;
    std::string bytes;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"xterm up", "\x1b[A", ext(scan::kUp)},
      {"xterm down", "\x1b[B", ext(scan::kDown)},
      {"xterm right", "\x1b[C", ext(scan::kRight)},
      {"xterm left", "\x1b[D", ext(scan::kLeft)},
      {"xterm home", "\x1b[H", ext(scan::kHome)},
      {"xterm end", "\x1b[F", ext(scan::kEnd)},
      {"xterm application up", "\x1bOA", ext(scan::kUp)},
      {"xterm application home", "\x1bOH", ext(scan::kHome)},
      {"xterm application end", "\x1bOF", ext(scan::kEnd)},
      {"xterm F1", "\x1bOP", ext(59)},
      {"xterm F2", "\x1bOQ", ext(60)},
      {"xterm F3", "\x1bOR", ext(61)},
      {"xterm F4", "\x1bOS", ext(62)},
      {"xterm F5", "\x1b[15~", ext(63)},
      {"xterm F6", "\x1b[17~", ext(64)},
      {"xterm F7", "\x1b[18~", ext(65)},
      {"xterm F8", "\x1b[19~", ext(66)},
      {"xterm F9", "\x1b[20~", ext(67)},
      {"xterm F10", "\x1b[21~", ext(scan::kF10)},
      {"xterm ctrl-up", "\x1b[1;5A", ext(scan::kUp)},
      {"xterm shift-F1", "\x1b[1;2P", ext(59)},
      {"vt220 insert", "\x1b[2~", ext(scan::kIns)},
      {"vt220 delete", "\x1b[3~", ext(scan::kDel)},
      {"vt220 page up", "\x1b[5~", ext(scan::kPgUp)},
      {"vt220 page down", "\x1b[6~", ext(scan::kPgDn)},
      {"vt220 home", "\x1b[1~", ext(scan::kHome)},
      {"vt220 end", "\x1b[4~", ext(scan::kEnd)},
      {"vt220 F1", "\x1b[11~", ext(59)},
      {"vt220 F4", "\x1b[14~", ext(62)},
      {"linux F1", "\x1b[[A", ext(59)},
      {"linux F5", "\x1b[[E", ext(63)},
      {"linux home", "\x1b[1~", ext(scan::kHome)},
      {"rxvt home", "\x1b[7~", ext(scan::kHome)},
      {"rxvt end", "\x1b[8~", ext(scan::kEnd)},
      {"tmux home", "\x1b[1~", ext(scan::kHome)},
      {"tmux end", "\x1b[4~", ext(scan::kEnd)},
      {"tmux F1", "\x1bOP", ext(59)},
      {"unknown sequence dropped", "\x1b[200~x", {'x'}},
      {"two keys in one read", "\x1b[A\x1b[B", {0, scan::kUp, 0, scan::kDown}},
      {"Enter", "\r", {13}},
      {"line feed from a pipe", "\n", {13}},
      {"Backspace (DEL)", "\x7f", {8}},
      {"Backspace (BS)", "\b", {8}},
      {"Tab", "\t", {9}},
      {"Ctrl-Y", "\x19", {25}},
      {"letters", "aZ", {'a', 'Z'}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.terminal;
}

TEST(KeyDecoder, EscapeOnItsOwn) {
  EXPECT_EQ(decode("\x1b"), std::vector<int>{27});
  EXPECT_EQ(decode("\x1b\x1b"), (std::vector<int>{27, 27}));
  EXPECT_EQ(decode("\x1bx"), (std::vector<int>{27, 'x'}));  // Alt-x: Esc, then x
  EXPECT_EQ(decode("\x1b["), (std::vector<int>{27, '['}));  // cut off after "["
  // Without a pause a lone Esc is still held back: it may begin a sequence.
  EXPECT_TRUE(decode("\x1b", false).empty());
}

TEST(KeyDecoder, SequencesSplitAcrossReads) {
  for (std::string seq : {"\x1b[A", "\x1b[15~", "\x1bOP", "\x1b[[A", "\x1b[1;5A"}) {
    KeyDecoder d;
    int k;
    for (size_t i = 0; i + 1 < seq.size(); ++i) {
      d.feed(static_cast<unsigned char>(seq[i]));
      EXPECT_TRUE(d.pending());
      EXPECT_FALSE(d.pop(k)) << "a key came out of an unfinished sequence";
    }
    d.feed(static_cast<unsigned char>(seq.back()));
    EXPECT_FALSE(d.pending());
    ASSERT_TRUE(d.pop(k));
    EXPECT_EQ(k, 0);
    ASSERT_TRUE(d.pop(k));
    EXPECT_NE(k, 0);
  }
}

TEST(KeyDecoder, Utf8InputBecomesCodePage437) {
  struct Case {
    std::string bytes;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"\xc3\xa9", {0x82}},          // é
      {"\xc3\xbc", {0x81}},          // ü
      {"\xc2\xa3", {0x9c}},          // £
      {"\xe2\x94\x80", {0xc4}},      // ─
      {"\xe2\x88\x9a", {0xfb}},      // √
      {"\xe2\x82\xac", {}},          // € has no place in code page 437
      {"\xf0\x9f\x98\x80" "a", {'a'}},  // nor has an emoji
      {"\xc3" "a", {'a'}},           // a broken sequence is dropped
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.keys);
  // Split across reads: nothing until the last byte.
  KeyDecoder d;
  int k;
  d.feed(0xe2);
  d.feed(0x94);
  EXPECT_TRUE(d.pending());
  EXPECT_FALSE(d.pop(k));
  d.feed(0x80);
  ASSERT_TRUE(d.pop(k));
  EXPECT_EQ(k, 0xc4);
}

TEST(KeyDecoder, InterruptTakesCtrlCAndWhatCameBefore) {
  KeyDecoder d;
  for (unsigned char b : std::string("ab\x1b[A"))  // a, b, Up
    d.feed(b);
  EXPECT_FALSE(d.take_interrupt());
  d.feed(3);
  d.feed('z');
  EXPECT_TRUE(d.take_interrupt());
  int k;
  ASSERT_TRUE(d.pop(k));
  EXPECT_EQ(k, 'z');  // typed after Ctrl-C: kept
  EXPECT_FALSE(d.pop(k));
}

TEST(KeyDecoder, SingleByteCharacterSet) {
  std::array<int16_t, 128> latin1;
  latin1.fill(-1);
  latin1[0xE9 - 0x80] = 0x82;  // e acute
  KeyDecoder d;
  d.set_single_byte_map(&latin1);
  for (unsigned char b : std::string("\xe9t\xe9\xa4!"))  // the currency sign has no equal
    d.feed(b);
  std::string got;
  for (int k; d.pop(k);) got.push_back(static_cast<char>(k));
  EXPECT_EQ(got, "\x82t\x82!");
}

TEST(KeyDecoder, NulIsAnExtendedKeyOfItsOwn) {
  // A lone 0 would begin an extended key and take the next key as its scan
  // code: Ctrl-@ followed by "H" (72) would read as the Up arrow.
  EXPECT_EQ(decode(std::string("\0H", 2)), (std::vector<int>{0, 3, 'H'}));
  // A long UTF-8 form of U+0000 is dropped, as is any other broken sequence.
  EXPECT_EQ(decode("\xe0\x80\x80H"), (std::vector<int>{'H'}));
}

TEST(KeyDecoder, ClearDropsEverything) {
  KeyDecoder d;
  d.feed('a');
  d.feed(0x1b);
  d.clear();
  int k;
  EXPECT_FALSE(d.pending());
  EXPECT_FALSE(d.pop(k));
}

}  // namespace
}  // namespace platform
