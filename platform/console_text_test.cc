// The console's character conversion: code page 437 in UTF-8, in ASCII
// stand-ins and in an 8-bit character set, with the control characters of
// ordinary text made visible and the program's own sequences untouched.
#include "platform/console_text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

namespace platform {
namespace {

std::string text(const ConsoleEncoder& e, std::string_view in) {
  std::string out;
  e.text(in, out);
  return out;
}

std::string direct(const ConsoleEncoder& e, std::string_view in) {
  std::string out;
  e.direct(in, out);
  return out;
}

TEST(ConsoleEncoder, ControlCharactersOfTextAreShownInCaretForm) {
  const ConsoleEncoder utf8 = ConsoleEncoder::utf8(), ascii = ConsoleEncoder::ascii();
  struct Case {
    std::string in, shown;
  } cases[] = {
      {"\x1b]0;x\x07Title", "^[]0;x^GTitle"},
      {"\x1b[8mhidden", "^[[8mhidden"},
      {"line\r\n\tnext", "line\r\n\tnext"},  // line ends, returns and tabs pass
      {"a\bb", "a^Hb"},
      {std::string("\0\x1f\x7f", 3), "^@^_^?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(utf8, c.in), c.shown) << c.in;
    EXPECT_EQ(text(ascii, c.in), c.shown) << c.in;
  }
  std::string seq;
  ConsoleEncoder::control("\x1b[2J\a\b", seq);
  EXPECT_EQ(seq, "\x1b[2J\a\b");
}

// Long text goes through in runs and blocks of many bytes: a character that
// needs converting is found wherever it stands in the block.
TEST(ConsoleEncoder, LongTextIsConvertedWhereverTheCharacterStands) {
  const ConsoleEncoder utf8 = ConsoleEncoder::utf8();
  const std::string plain = "An echo about the moderation of echoes.\r\n\tMore text here.";
  EXPECT_TRUE(utf8.text_passes(plain));
  EXPECT_EQ(text(utf8, plain), plain);
  for (size_t at = 0; at < plain.size(); ++at) {
    for (char odd : {'\x1b', '\x7f', '\xfb', '\x00'}) {
      std::string in = plain;
      in[at] = odd;
      std::string want = plain.substr(0, at) + text(utf8, std::string(1, odd)) +
                         plain.substr(at + 1);
      EXPECT_FALSE(utf8.text_passes(in)) << at;
      EXPECT_EQ(text(utf8, in), want) << at;
    }
  }
}

// Every byte value at every place of texts of the lengths around each of
// the scan's block sizes.
TEST(ConsoleEncoder, EveryByteIsJudgedWhereverItStands) {
  const ConsoleEncoder utf8 = ConsoleEncoder::utf8();
  std::string text;
  while (text.size() < 150) text += "Lines of text\r\n\tand ~tabs~ ";
  for (size_t length : {1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 95, 96, 97, 150}) {
    const std::string plain = text.substr(0, length);
    ASSERT_TRUE(utf8.text_passes(plain)) << length;
    for (size_t at = 0; at < length; ++at) {
      for (int b = 0; b < 256; ++b) {
        std::string in = plain;
        in[at] = static_cast<char>(b);
        const bool passes = (b >= 0x20 && b < 0x7f) || b == '\n' || b == '\r' || b == '\t';
        EXPECT_EQ(utf8.text_passes(in), passes) << "byte " << b << " at " << at << " of " << length;
        // The start that passes never reaches past a byte that does not.
        EXPECT_EQ(utf8.text_passing(in), passes ? length : std::min(utf8.text_passing(in), at))
            << "byte " << b << " at " << at << " of " << length;
      }
    }
  }
}

TEST(ConsoleEncoder, HighCharactersFollowTheCharacterSet) {
  const ConsoleEncoder utf8 = ConsoleEncoder::utf8(), ascii = ConsoleEncoder::ascii();
  struct Case {
    const char* in;
    const char* as_utf8;
    const char* as_ascii;
  } cases[] = {
      {"\xfb", "\u221a", "x"},                       // the check mark
      {"\xb0\xb1\xb2", "\u2591\u2592\u2593", "..."},  // the shades (a field's fill)
      {"\xd5\xcd\xb8\xb3\xc0\xc4\xd9", "\u2552\u2550\u2555\u2502\u2514\u2500\u2518", "+-+|+-+"},
      {"\xdb\xdc", "\u2588\u2584", "##"},
      {"Gro\xe1", "Gro\u00df", "Gro?"},
      {"\xff", "\u00a0", " "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(utf8, c.in), c.as_utf8) << c.in;
    EXPECT_EQ(text(ascii, c.in), c.as_ascii) << c.in;
  }
  // A Latin-1 locale has the sharp s, not the frames.
  std::array<std::string, 128> latin1;
  latin1[0xe1 - 0x80] = "\xdf";
  const ConsoleEncoder e = ConsoleEncoder::with_table(latin1);
  EXPECT_EQ(text(e, "Gro\xe1 \xc4"), "Gro\xdf -");
  EXPECT_EQ(e.keyboard_map()[0xdf - 0x80], 0xe1);  // typed back as the same character
  EXPECT_EQ(e.keyboard_map()[0xc4 - 0x80], -1);
}

TEST(ConsoleEncoder, DirectOutputKeepsOneColumnPerByte) {
  EXPECT_EQ(direct(ConsoleEncoder::utf8(), "a\x1b\x01\xfb"), "a\u2190\u263a\u221a");
  EXPECT_EQ(direct(ConsoleEncoder::utf8(), std::string("\0", 1)), " ");
  EXPECT_EQ(direct(ConsoleEncoder::ascii(), "a\x1b\x01\xfb"), "a??x");
}

}  // namespace
}  // namespace platform
