// The pick list's window moves, its drawing and keys on the fake console, and
// the file chooser on the fake file system.
#include "ui/pick_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/log.h"
#include "db/database.h"
#include "db/records.h"
#include "db/test_session.h"
#include "platform/fake.h"
#include "platform/keys.h"

namespace {

namespace scan = platform::scan;
using ui::PickWindow;

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// --- moving the bar ----------------------------------------------------------

struct MoveCase {
  const char* what;
  size_t count, visible, top, sel;
  int key;
  size_t want_top, want_sel;
};

TEST(PickWindowTest, KeysMoveTheBarAndTheWindow) {
  const MoveCase cases[] = {
      {"5 items: Down on the last goes to the first", 5, 5, 0, 4, scan::kDown, 0, 0},
      {"5 items: Up on the first goes to the last", 5, 5, 0, 0, scan::kUp, 0, 4},
      {"Right moves like Down", 5, 5, 0, 1, scan::kRight, 0, 2},
      {"Left moves like Up", 5, 5, 0, 1, scan::kLeft, 0, 0},
      {"30 in 19: End shows 11 to 29, bar on 29", 30, 19, 0, 3, scan::kEnd, 11, 18},
      {"30 in 19: Down on 29 shows 0 to 18, bar on 0", 30, 19, 11, 18, scan::kDown, 0, 0},
      {"30 in 19: Down at the window's foot scrolls", 30, 19, 0, 18, scan::kDown, 1, 18},
      {"30 in 19: Up at the window's head scrolls", 30, 19, 5, 0, scan::kUp, 4, 0},
      {"30 in 19: Up on item 0 wraps to 29", 30, 19, 0, 0, scan::kUp, 11, 18},
      {"Home", 30, 19, 9, 7, scan::kHome, 0, 0},
      {"PgDn in the middle goes to the foot", 30, 19, 0, 7, scan::kPgDn, 0, 18},
      {"PgDn at the foot scrolls, never past the end", 30, 19, 0, 18, scan::kPgDn, 11, 18},
      {"PgDn at the foot of 50 scrolls a whole window", 50, 19, 0, 18, scan::kPgDn, 19, 18},
      {"PgDn at the very end stays", 30, 19, 11, 18, scan::kPgDn, 11, 18},
      {"PgUp in the middle goes to the head", 30, 19, 8, 7, scan::kPgUp, 8, 0},
      {"PgUp at the head scrolls a whole window", 50, 19, 25, 0, scan::kPgUp, 6, 0},
      {"PgUp near the start goes to the top", 50, 19, 6, 0, scan::kPgUp, 0, 0},
      {"other keys do nothing", 30, 19, 4, 4, scan::kF1, 4, 4},
  };
  for (const MoveCase& c : cases) {
    PickWindow w{c.count, c.visible, c.top, c.sel};
    w.extended_key(c.key);
    EXPECT_EQ(w.top, c.want_top) << c.what;
    EXPECT_EQ(w.sel, c.want_sel) << c.what;
  }
}

TEST(PickWindowTest, JumpScrollsOnlyWhenTheItemIsOutsideTheWindow) {
  struct Case {
    const char* what;
    size_t top, sel, target, want_top, want_sel;
  } cases[] = {
      {"forwards inside the window", 0, 2, 10, 0, 10},
      {"forwards beyond the window", 0, 2, 25, 11, 14},  // top kept at count - V
      {"forwards just beyond", 0, 2, 20, 11, 9},
      {"backwards inside the window", 5, 10, 7, 5, 2},
      {"backwards above the window", 10, 3, 4, 4, 0},
  };
  for (const Case& c : cases) {
    PickWindow w{30, 19, c.top, c.sel};
    w.jump(c.target);
    EXPECT_EQ(w.top, c.want_top) << c.what;
    EXPECT_EQ(w.sel, c.want_sel) << c.what;
    EXPECT_EQ(w.current(), c.target) << c.what;
  }
}

// --- the list on the console -------------------------------------------------

class PickListTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_state(); }
  void TearDown() override { reset_state(); }

  static std::vector<std::string> numbered(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("ITEM" + std::to_string(i));
    return v;
  }
  static std::string keys_of(const std::vector<std::string>& items) {
    std::string k;
    for (const auto& i : items) k.push_back(i[0]);
    return k;
  }
  int pick(const std::vector<std::string>& items, int row = 2, int column = 40, int width = 20,
           std::string_view title = "BRINDLE.DAT") {
    return ui::pick_list(row, column, title, items, keys_of(items), width);
  }

  platform::FakePlatform p;
};

TEST_F(PickListTest, EnterChoosesEscAndEndOfInputLeave) {
  auto items = numbered(30);
  p.console.type("\r");
  EXPECT_EQ(pick(items), 0);

  p.console.type_extended(scan::kEnd);
  p.console.type_extended(scan::kDown);
  p.console.type_extended(scan::kUp);
  p.console.type("\r");
  EXPECT_EQ(pick(items), 29);  // every call starts again on the first item

  p.console.type_extended(scan::kDown);
  p.console.type("\x1b");
  EXPECT_EQ(pick(items), -1);

  EXPECT_EQ(pick(items), -1);  // no keys at all: input has ended
  p.console.type_key(0);       // an extended key cut off by the end
  EXPECT_EQ(pick(items), -1);
  EXPECT_NE(p.console.output().find("\x1b[23;1H"), std::string::npos);
}

TEST_F(PickListTest, TypedLettersWalkThroughTheItemsWithThatKey) {
  std::vector<std::string> items = {"BOATS", "ALPHA", "CATS", "ANTS", "AXES", "DOGS", "lower"};
  struct Case {
    const char* what;
    const char* typed;
    int want;
  } cases[] = {
      {"first A", "a", 1},
      {"second A", "aa", 3},
      {"third A", "aaa", 4},
      {"a fourth A stays on the third", "aaaa", 4},
      {"another letter, then A again from the first", "aada", 1},
      {"a letter no item has does nothing", "ax", 1},
      {"lower-case hot keys cannot be reached", "l", 0},
  };
  for (const Case& c : cases) {
    p.console.type(c.typed);
    p.console.type("\r");
    EXPECT_EQ(pick(items), c.want) << c.what;
  }
}

TEST_F(PickListTest, FrameAndPlacement) {
  // A title of 30 characters in a list of width 20 (inner width 21): full
  // stops, then the part from the last separator, 20 characters in all.
  auto items = numbered(3);
  pick(items, 2, 40, 20, "C:\\ECHOES\\MODERATOR\\FIDO01.DAT");
  std::string top = "\xD5" + std::string(9, '.') + "\\FIDO01.DAT" + "\xB8";
  EXPECT_EQ(p.console.direct.substr(0, top.size()), top);
  EXPECT_NE(p.console.output().find("\x1b[3;40H"), std::string::npos);  // row 2 raised to 3
  // Item rows: border, 20 columns of text, border, shadow; then the bottom
  // border with its shadow and the shadow row of 22 shades.
  EXPECT_NE(p.console.direct.find("\xB3ITEM0" + std::string(15, ' ') + "\xB3\xB1"),
            std::string::npos);
  EXPECT_NE(p.console.direct.find("\xC0" + std::string(20, '\xC4') + "\xD9\xB1"),
            std::string::npos);
  EXPECT_NE(p.console.direct.find(std::string(22, '\xB1')), std::string::npos);
  EXPECT_NE(p.console.output().find("\x1b[7;40H"), std::string::npos);  // bottom: R + V
  EXPECT_NE(p.console.output().find("\x1b[8;41H"), std::string::npos);  // shadow row

  // A title of odd length gets one double line so that it can be centred:
  // 9 + 1 characters in 21 columns leave five double lines on each side.
  p.console.direct.clear();
  pick(items, 5, 10, 20, "BRINDLE.D");
  EXPECT_EQ(p.console.direct.substr(0, 22),
            "\xD5\xCD\xCD\xCD\xCD\xCD" "BRINDLE.D" "\xCD\xCD\xCD\xCD\xCD\xCD\xB8");

  // Width 14 gives an inner width of 15; column 70 with width 20 moves left
  // to 57, a column below 3 is raised to 3, a row beyond 20 lowered to 20.
  p.console.direct.clear();
  pick(items, 4, 10, 14);
  EXPECT_NE(p.console.direct.find("\xC0" + std::string(14, '\xC4') + "\xD9\xB1"),
            std::string::npos);
  p.console.clear_output();
  pick(items, 4, 70, 20);
  EXPECT_NE(p.console.output().find("\x1b[4;57H"), std::string::npos);
  p.console.clear_output();
  pick(items, 30, 1, 20);
  EXPECT_NE(p.console.output().find("\x1b[20;3H"), std::string::npos);
}

TEST_F(PickListTest, AnEmptyListDrawsTheFrameAndReturnsAtOnce) {
  p.console.type("\r");
  EXPECT_EQ(pick({}), -1);
  EXPECT_EQ(p.console.keys.size(), 1u);  // no key read
  EXPECT_NE(p.console.direct.find("\xC0" + std::string(20, '\xC4') + "\xD9\xB1"),
            std::string::npos);
  EXPECT_EQ(p.console.direct.find('\xB3'), std::string::npos);
}

TEST_F(PickListTest, MovingInsideTheWindowRedrawsOnlyTwoLines) {
  auto items = numbered(30);
  p.console.type_extended(scan::kDown);
  p.console.type("\r");
  ASSERT_EQ(pick(items), 1);
  // ITEM0: the frame, the bar, written back; ITEM1: the frame, the bar;
  // ITEM2 only with the frame.
  EXPECT_EQ(count_of(p.console.direct, "ITEM0 "), 3u);
  EXPECT_EQ(count_of(p.console.direct, "ITEM1 "), 2u);
  EXPECT_EQ(count_of(p.console.direct, "ITEM2 "), 1u);

  // Scrolling redraws the whole window.
  p.console.direct.clear();
  p.console.type_extended(scan::kPgDn);
  p.console.type_extended(scan::kPgDn);
  p.console.type("\r");
  ASSERT_EQ(pick(items), 29);
  EXPECT_EQ(count_of(p.console.direct, "ITEM2 "), 1u);     // scrolled out of view
  EXPECT_EQ(count_of(p.console.direct, "ITEM20 "), 1u);    // scrolled into view
  EXPECT_EQ(count_of(p.console.direct, "ITEM29 "), 2u);    // drawn, then the bar
}

TEST_F(PickListTest, TaggingListMarksWithSpace) {
  auto items = numbered(30);
  std::vector<uint8_t> marks;  // made as long as the items
  p.console.type(" ");
  p.console.type_extended(scan::kDown);
  p.console.type_extended(scan::kDown);
  p.console.type(" ");
  p.console.type_extended(scan::kDown);
  p.console.type("  \r");  // marked and unmarked again
  EXPECT_EQ(ui::tag_list(2, 40, "BRINDLE.DAT", items, keys_of(items), marks, 20), 2);
  ASSERT_EQ(marks.size(), 30u);
  EXPECT_EQ(std::count(marks.begin(), marks.end(), 1), 2);
  EXPECT_EQ(marks[0], 1);
  EXPECT_EQ(marks[2], 1);
  EXPECT_NE(p.console.direct.find("\xFB"), std::string::npos);

  // Marked items keep their check mark when the window scrolls back to
  // them; Esc puts the marks back as they were.
  p.console.direct.clear();
  p.console.type_extended(scan::kEnd);
  p.console.type(" ");
  p.console.type_extended(scan::kHome);
  p.console.type("\x1b");
  EXPECT_EQ(ui::tag_list(2, 40, "BRINDLE.DAT", items, keys_of(items), marks, 20), -1);
  EXPECT_NE(p.console.direct.find("\xFB" "ITEM0 "), std::string::npos);
  EXPECT_EQ(marks[29], 0);
  EXPECT_EQ(std::count(marks.begin(), marks.end(), 1), 2);
}

// --- the file chooser --------------------------------------------------------

// The name the file chooser gives for `mask`, or nothing.
std::optional<std::string> picked(std::string_view mask) {
  std::string name;
  if (ui::pick_file(2, 25, mask, name) != 0) return std::nullopt;
  return name;
}

TEST_F(PickListTest, FileChooserOffersNormalFilesSortedWithoutCase) {
  p.fs.add_file("zeta.dat", "");
  p.fs.add_file("Alpha.dat", "");
  p.fs.add_file("beta.DAT", "");
  p.fs.add_file(".hidden.dat", "");
  p.fs.add_file("notes.txt", "");
  p.fs.make_directory("dirs.dat");
  p.console.type_extended(scan::kEnd);
  p.console.type("\r");
  EXPECT_EQ(picked("*.dat"), "zeta.dat");
  for (const char* shown : {"Alpha.dat", "beta.DAT", "zeta.dat"})
    EXPECT_NE(p.console.direct.find(shown), std::string::npos) << shown;
  for (const char* hidden : {".hidden", "notes", "dirs"})
    EXPECT_EQ(p.console.direct.find(hidden), std::string::npos) << hidden;

  // Lower-case names are reached by typing their letter.
  p.console.type("b\r");
  EXPECT_EQ(picked("*.dat"), "beta.DAT");
  p.console.type("\x1b");
  EXPECT_EQ(picked("*.dat"), std::nullopt);
}

TEST_F(PickListTest, FileChooserGivesTheNameWithoutTheMasksDirectory) {
  p.fs.make_directory("OLD");
  p.fs.add_file("OLD/ARCHIVE.DAT", "");
  p.console.type("\r");
  EXPECT_EQ(picked("OLD\\*.DAT"), "ARCHIVE.DAT");
  EXPECT_EQ(ui::mask_directory("OLD\\*.DAT"), "OLD\\");
  EXPECT_EQ(ui::mask_directory("a/b/*.dat"), "a/b/");
  EXPECT_EQ(ui::mask_directory("*.dat"), "");
}

TEST_F(PickListTest, FileChooserWithoutAMatchDrawsNothing) {
  p.fs.add_file("notes.txt", "");
  p.console.type("\r");
  EXPECT_EQ(picked("*.dat"), std::nullopt);
  EXPECT_EQ(p.console.direct, "");
  EXPECT_EQ(p.console.keys.size(), 1u);
}

TEST_F(PickListTest, FileChooserOffersAtMostTheFirst255Names) {
  for (int i = 0; i < 300; ++i) p.fs.add_file(platform::format("F%03d.DAT", i), "");
  p.console.type_extended(scan::kEnd);
  p.console.type("\r");
  EXPECT_EQ(picked("*.DAT"), "F254.DAT");
}

}  // namespace
