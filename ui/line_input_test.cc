// Line input: what a typed line gives back and what is echoed.
#include "ui/line_input.h"

#include <gtest/gtest.h>

#include <string>

#include "db/state.h"
#include "platform/fake.h"

namespace ui {
namespace {

TEST(LineInputTest, TypedLines) {
  struct Case {
    std::string typed;
    size_t max;
    const char* line;
    const char* echo;
  } cases[] = {
      {"abc\r", 10, "abc", "abc\n"},
      {"ab\bc\r", 10, "ac", "ab\b \bc\n"},
      {"\b\bx\r", 10, "x", "x\n"},                   // nothing to remove
      {"abcdef\r", 3, "abc", "abc\n"},               // cut to the maximum
      {"a\x1b" "b\r", 10, "ab", "ab\n"},            // Esc is no text
      {std::string("a\0\x48" "b\r", 5), 10, "ab", "ab\n"},  // extended keys
      {"par", 10, "par", "par\n"},                   // end of input
  };
  for (const Case& c : cases) {
    platform::FakePlatform p;
    reset_state();
    p.console.type(c.typed);
    EXPECT_EQ(read_line(c.max), c.line) << c.typed;
    EXPECT_EQ(p.console.output(), c.echo) << c.typed;
  }
}

}  // namespace
}  // namespace ui
