// Code page 437 to Unicode: the table is one-to-one and the output form is
// the UTF-8 a terminal expects.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

TEST(Cp437, OutputAsUtf8) {
  EXPECT_EQ(cp437_to_utf8("plain text\r\n\x1b[0m"), "plain text\r\n\x1b[0m");
  EXPECT_EQ(cp437_to_utf8("\xfb"), "\xe2\x88\x9a");          // check mark: √
  EXPECT_EQ(cp437_to_utf8("\xc4\xb3\xdb"), "─│█");
  EXPECT_EQ(cp437_to_utf8("\x82\x9c\xe1"), "é£ß");
  EXPECT_EQ(cp437_to_utf8("\xff"), "\xc2\xa0");               // no-break space
  EXPECT_EQ(cp437_to_utf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Cp437, TableIsOneToOne) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t u = cp437_to_unicode(static_cast<unsigned char>(b));
    EXPECT_TRUE(seen.insert(u).second) << "byte " << b;
    EXPECT_EQ(unicode_to_cp437(u), b);
  }
  EXPECT_EQ(unicode_to_cp437(0x20ac), -1);  // euro sign
}

}  // namespace
}  // namespace platform
