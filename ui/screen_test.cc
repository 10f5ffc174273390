// The screen layer byte for byte: cursor moves, colours with their attribute
// steps, the highlight, clearing and the dissolving text; and nothing but the
// text when standard output is not a terminal.
#include "ui/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "db/test_session.h"
#include "platform/fake.h"

namespace ui {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_state(); }
  std::string take() {
    std::string s = p.console.output();
    p.console.clear_output();
    return s;
  }
  platform::FakePlatform p;
};

TEST_F(ScreenTest, MoveCursorLeavesOutAZeroRowOrColumn) {
  struct Case {
    uint8_t row, column;
    const char* seq;
  } cases[] = {
      {3, 38, "\x1b[3;38H"}, {0, 5, "\x1b[;5H"}, {23, 0, "\x1b[23H"},
      {1, 1, "\x1b[1;1H"},   {25, 80, "\x1b[25;80H"}, {49, 0, "\x1b[49H"},
  };
  for (const Case& c : cases) {
    move_cursor(c.row, c.column);
    EXPECT_EQ(take(), c.seq) << int(c.row) << "," << int(c.column);
  }
}

TEST_F(ScreenTest, SetColorWritesTheAttributeStepsThenTheColours) {
  struct Case {
    int fg, bg;
    const char* seq;
  } cases[] = {
      {12, 0, "\x1b[0m\x1b[0m\x1b[1m\x1b[31m\x1b[40m"},
      {7, 0, "\x1b[0m\x1b[0m\x1b[37m\x1b[40m"},
      {14, 0, "\x1b[0m\x1b[0m\x1b[1m\x1b[33m\x1b[40m"},
      {1, 0, "\x1b[0m\x1b[0m\x1b[34m\x1b[40m"},
      {4, 0, "\x1b[0m\x1b[0m\x1b[31m\x1b[40m"},
      {3, 6, "\x1b[0m\x1b[0m\x1b[36m\x1b[43m"},  // cyan and brown swap places too
      {15, 1, "\x1b[0m\x1b[0m\x1b[1m\x1b[37m\x1b[44m"},
      {0, 7, "\x1b[0m\x1b[0m\x1b[30m\x1b[47m"},
      // Numbers beyond the 16 colours: blink from 16, reverse from 32.
      {20, 0, "\x1b[0m\x1b[5m\x1b[31m\x1b[40m"},
      {33, 0, "\x1b[0m\x1b[7m\x1b[34m\x1b[40m"},
      {61, 0, "\x1b[0m\x1b[7m\x1b[5m\x1b[1m\x1b[35m\x1b[40m"},
  };
  for (const Case& c : cases) {
    set_color(c.fg, c.bg);
    EXPECT_EQ(take(), c.seq) << c.fg << " on " << c.bg;
    EXPECT_EQ(p.console.foreground, c.fg);
    EXPECT_EQ(p.console.background, c.bg);
  }
}

TEST_F(ScreenTest, HighlightExchangesTheLastColours) {
  set_color(14, 0);
  take();
  highlight(true);
  EXPECT_EQ(take(), "\x1b[30;43m");
  EXPECT_EQ(p.console.foreground, 3);
  EXPECT_EQ(p.console.background, 0);
  highlight(false);
  EXPECT_EQ(take(), "\x1b[33;40m");
  EXPECT_EQ(p.console.foreground, 0);
  EXPECT_EQ(p.console.background, 3);
}

TEST_F(ScreenTest, HighlightBeforeAnyColourUsesBlackOnBlack) {
  highlight(true);
  EXPECT_EQ(take(), "\x1b[30;40m");
}

TEST_F(ScreenTest, ClearScreenAndClearToEndOfLine) {
  p.console.row = 12;
  clear_screen();
  EXPECT_EQ(take(), "\x1b[2J\n");
  EXPECT_EQ(p.console.clear_count, 1);
  EXPECT_EQ(p.console.cursor_row(), 1);  // the newline does not move it off row 1
  clear_to_eol();
  EXPECT_EQ(take(), "\x1b[K");
}

// The positions written by dissolve_text, in order.
std::vector<int> dissolve_order(const std::string& out, uint8_t row, std::string& shown) {
  std::vector<int> columns;
  std::string prefix = "\x1b[" + std::to_string(row) + ";";
  size_t at = 0;
  while (at < out.size()) {
    EXPECT_EQ(out.compare(at, prefix.size(), prefix), 0) << out.substr(at);
    at += prefix.size();
    size_t h = out.find('H', at);
    int column = std::stoi(out.substr(at, h - at));
    columns.push_back(column);
    if (shown.size() < static_cast<size_t>(column)) shown.resize(column, ' ');
    shown[column - 1] = out[h + 1];
    at = h + 2;
  }
  return columns;
}

TEST_F(ScreenTest, DissolveTextWritesEachCharacterOnceInScatteredPasses) {
  struct Case {
    std::string text;
    uint8_t offset;
    std::vector<int> first;  // the first columns written
  } cases[] = {
      {"abcdefghijkl", 0, {1, 7, 2, 8, 3, 9}},             // 12: Q 2, P 6
      {"Brindle Version 3.31", 0, {1, 6, 11, 16, 2, 7}},  // 20: Q 4, P 5
      {"Hello world, seventeen", 10, {11, 16, 21, 26, 31, 12}},  // 22: Q 4, P 5
      {"abcd", 0, {1, 2, 3, 4}},  // shorter than 5: one pass
  };
  for (const Case& c : cases) {
    dissolve_text(c.text, 17, c.offset);
    std::string shown;
    std::vector<int> order = dissolve_order(take(), 17, shown);
    ASSERT_EQ(order.size(), c.text.size()) << c.text;
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + c.first.size()), c.first) << c.text;
    EXPECT_EQ(shown, std::string(c.offset, ' ') + c.text);
  }
}

// Redirected output holds only the text: no sequence of this layer, no
// newline after the clear, while the console's own colours still follow.
TEST_F(ScreenTest, NotATerminalWritesOnlyText) {
  p.console.out_is_terminal = false;
  EXPECT_FALSE(screen_active());
  move_cursor(3, 38);
  set_color(12, 1);
  EXPECT_EQ(p.console.foreground, 12);
  EXPECT_EQ(p.console.background, 1);
  highlight(true);
  highlight(false);
  clear_screen();
  clear_to_eol();
  dissolve_text("Brindle Version 3.31", 17, 0);
  EXPECT_EQ(take(), "Brindle Version 3.31");
  // The colours chosen meanwhile are the ones a terminal would exchange.
  p.console.out_is_terminal = true;
  highlight(true);
  EXPECT_EQ(take(), "\x1b[34;41m");
}

TEST_F(ScreenTest, FullScreenNeedsAnEightyByTwentyFiveTerminal) {
  struct Case {
    int rows, columns;
    std::string keys;
    bool ready;
    const char* shown;  // the size line, or nothing
  } cases[] = {
      {25, 80, "", true, ""},
      {40, 100, "", true, ""},
      {24, 80, "a\x1b", false,
       "Brindle needs a terminal of at least 80x25 (this one is 80x24): enlarge it, or press Esc"},
      {25, 79, "\x03", false, "(this one is 79x25)"},
      {10, 40, "\x1b", false, "(this one is 40x10)"},
  };
  for (const Case& c : cases) {
    p.console.clear_output();
    p.console.rows = c.rows;
    p.console.columns = c.columns;
    p.console.full_screen_entries = 0;
    p.console.type(c.keys);
    platform::clear_interrupt();
    {
      FullScreen outer;
      EXPECT_EQ(outer.ready(), c.ready) << c.rows << "x" << c.columns;
      EXPECT_TRUE(p.console.full_screen);
      {
        FullScreen inner;  // nested work stays on the same screen
        EXPECT_TRUE(inner.ready());
      }
      EXPECT_TRUE(p.console.full_screen);
    }
    EXPECT_FALSE(p.console.full_screen);
    EXPECT_EQ(p.console.full_screen_entries, 1);
    EXPECT_NE(p.console.output().find(c.shown), std::string::npos) << c.rows << "x" << c.columns;
    if (c.ready) {
      EXPECT_EQ(p.console.output().find("Brindle needs"), std::string::npos);
    }
    EXPECT_EQ(platform::interrupted(), c.keys == "\x03");
  }
  // Redirected output: no screen to switch.
  p.console.out_is_terminal = false;
  p.console.full_screen_entries = 0;
  {
    FullScreen fs;
    EXPECT_TRUE(fs.ready());
  }
  EXPECT_EQ(p.console.full_screen_entries, 0);
}

TEST_F(ScreenTest, FinishOutputLineEndsAnUnfinishedLine) {
  p.console.out().put("text");
  finish_output_line();
  EXPECT_EQ(take(), "text\n");
  finish_output_line();  // at a line start already
  EXPECT_EQ(take(), "");
}

}  // namespace
}  // namespace ui
