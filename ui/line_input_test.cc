// Line input: what a typed line gives back and what is echoed.
#include "ui/line_input.h"

#include <gtest/gtest.h>

#include <string>

#include "db/database.h"
#include "db/records.h"
#include "db/test_session.h"
#include "platform/fake.h"

namespace ui {
namespace {

TEST(LineInputTest, TypedLines) {
  struct Case {
    std::string typed;
    size_t max;
    const char* line;
    const char* echo;
    bool ended;  // input ended before Enter
  } cases[] = {
      {"abc\r", 10, "abc", "abc\n", false},
      {"ab\bc\r", 10, "ac", "ab\b \bc\n", false},
      {"\b\bx\r", 10, "x", "x\n", false},                   // nothing to remove
      {"abcdef\r", 3, "abc", "abc\n", false},               // cut to the maximum
      {"a\x1b" "b\r", 10, "ab", "ab\n", false},            // Esc is no text
      {std::string("a\0\x48" "b\r", 5), 10, "ab", "ab\n", false},  // extended keys
      {"\r", 10, "", "\n", false},                          // an empty answer ...
      {"", 10, "", "\n", true},                             // ... is not no answer
      {"par", 10, "par", "par\n", true},                     // end of input
      {std::string("p\0", 2), 10, "p", "p\n", true},         // ... inside an extended key
      {"a\x01" "b\tc\x7f\r", 10, "abc", "abc\n", false},   // control keys type nothing
      {"abc\x03" "def\r", 10, "", "abc\n", true},           // Ctrl-C: no answer
  };
  for (const Case& c : cases) {
    platform::FakePlatform p;
    reset_state();
    p.console.type(c.typed);
    bool ended = !c.ended;
    EXPECT_EQ(read_line(c.max, &ended), c.line) << c.typed;
    EXPECT_EQ(ended, c.ended) << c.typed;
    EXPECT_EQ(p.console.output(), c.echo) << c.typed;
    EXPECT_EQ(platform::interrupted(), c.typed.find('\x03') != std::string::npos) << c.typed;
  }
}

TEST(FindTypedEchoTest, AsksOnlyWhileTheMenuRuns) {
  platform::FakePlatform p;
  reset_state();
  std::string data;
  for (const char* tag : {"ONE", "TWO"}) {
    db::v3echo e;
    e.version = 3;
    db::set_text(e.areatag, tag);
    data += db::encoded(e);
  }
  p.fs.add_file("BRINDLE.DAT", data);
  session.db.open("BRINDLE.DAT", true);
  ASSERT_TRUE(session.db.is_open());
  ASSERT_EQ(db::build_index(session.db, test_echo), 0);
  p.console.type("two\r");
  EXPECT_EQ(find_typed_echo(session, test_echo), 1);  // outside the menu: no question
  EXPECT_EQ(p.console.keys.size(), 4u);
  session.menu_flag = 1;
  p.console.clear_output();
  EXPECT_EQ(find_typed_echo(session, test_echo), 0);
  EXPECT_EQ(p.console.output().substr(0, 25), "\nEnter areatag to find : ");
  EXPECT_EQ(db::text(test_echo.areatag), "TWO");
  reset_state();
}

}  // namespace
}  // namespace ui
