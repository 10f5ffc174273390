// The field routines through the fake console: the editing keys of text and
// number fields in both modes, the ending keys with field_index and
// last_key, what reaches the screen, and the yes/no field and check box.
#include "ui/fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/test_session.h"
#include "platform/fake.h"
#include "platform/keys.h"
#include "ui/screen_state.h"

namespace ui {
namespace {

namespace scan = platform::scan;

// A key script: literal characters, or an extended key by its scan code.
struct K {
  // Both constructors are implicit, so a script can mix text and scan codes in one braced list
  // such as {"abc", HOME, "x"}. The text ends at its first zero byte, so an extended key, which
  // starts with 0 on the console, has to come in through the int form.
  K(const char* t) : text(t) {}
  K(int s) : scan(s) {}
  std::string text;
  // Stays -1 for literal text; type() takes any value from 0 up as an extended key.
  int scan = -1;
};
// Plain ints, so a name converts to a K and can also be compared directly with the key an edit
// routine returns.
constexpr int HOME = scan::kHome, END = scan::kEnd, LEFT = scan::kLeft, RIGHT = scan::kRight,
              UP = scan::kUp, DOWN = scan::kDown, PGUP = scan::kPgUp, PGDN = scan::kPgDn,
              INS = scan::kIns, DEL = scan::kDel, F1 = scan::kF1, F10 = scan::kF10;

// Has to be the same byte as the fill character in fields.cc, which is local to that file. It is a
// string so that it can be joined to the literals of the expected output.
const std::string kFill = "\xB0";
std::string fill(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kFill;
  return s;
}

// The field routines take no console argument; they reach it through platform::console(), and the
// tests queue keys in p.console and read back what was written there.
class FieldsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_state(); }
  // Queues the whole script before the routine runs. Keys left over from an earlier case are
  // dropped first, or they would be read as the start of this one. A script that runs out without
  // an ending key gives end of input, which the field takes as Esc.
  void type(const std::vector<K>& keys) {
    p.console.keys.clear();
    for (const K& k : keys) {
      if (k.scan >= 0) {
        p.console.type_extended(k.scan);
      } else {
        p.console.type(k.text);
      }
    }
  }
  // Edits `value` in a field of `width` with the keys; returns the key.
  int edit(std::string& value, int width, const std::vector<K>& keys, bool masked = false) {
    type(keys);
    // edit_string may write up to width + 1 bytes, so both the width and the length of the start
    // value have to stay below 100.
    char buf[100] = {};
    std::strcpy(buf, value.c_str());
    // The label has 7 characters and starts in column 2, so the field itself starts in column 9;
    // the screen tests count from there.
    int r = edit_string(3, 2, "Title: ", buf, width, masked);
    value = buf;
    return r;
  }
  platform::FakePlatform p;
};

// A text field starts with the cursor at the end of its value. For "backspace, insert", two LEFTs
// put it at 2, Backspace removes the b and steps to 1, and x goes in there: "axcd". In overwrite
// mode the same Backspace only blanks the b, giving "a cd".
TEST_F(FieldsTest, TextFieldEditingKeys) {
  struct Case {
    const char* name;
    bool insert;
    const char* start;
    int width;
    std::vector<K> keys;
    const char* value;
  } cases[] = {
      {"typed then Home, insert", true, "", 10, {"abc", HOME, "x", "\r"}, "xabc"},
      {"typed then Home, overwrite", false, "", 10, {"abc", HOME, "x", "\r"}, "xbc"},
      {"trailing blanks typed", true, "", 10, {"abc   ", "\r"}, "abc"},
      {"tab in overwrite mode", false, "abc", 10, {"\t", "d", "\r"}, "abcd"},
      {"tab, far from the end", true, "abcd", 10, {HOME, "\tx", "\r"}, "   xabcd"},
      {"tab pushes the last three off", true, "abcdefghij", 10, {HOME, "\t", "\r"}, "   abcdefg"},
      // Exactly three before the end: the cursor goes just past the field,
      // where typing is ignored; one place back is the last position, and
      // the gap before it is stored as blanks.
      {"tab, three before the end", true, "abcdefg", 10, {"\tx", LEFT, "y", "\r"}, "abcdefg  y"},
      {"tab, two before the end", true, "abcdefgh", 10, {"\tx", "\r"}, "abcdefghx"},
      {"backspace, insert", true, "abcd", 10, {LEFT, LEFT, "\b", "x", "\r"}, "axcd"},
      {"backspace, overwrite", false, "abcd", 10, {LEFT, LEFT, "\b", "\r"}, "a cd"},
      {"backspace, overwrite then type", false, "abcd", 10, {LEFT, LEFT, "\bx", "\r"}, "axcd"},
      {"backspace at the start", true, "abcd", 10, {HOME, "\b", "\r"}, "abcd"},
      {"backspace at the end, overwrite", false, "abcd", 10, {"\b\b", "\r"}, "ab"},
      {"ctrl-y empties", true, "abcd", 10, {"\x19z", "\r"}, "z"},
      {"del at the cursor", true, "abcd", 10, {HOME, DEL, "\r"}, "bcd"},
      {"del at the end", true, "abcd", 10, {DEL, "\r"}, "abcd"},
      {"end", true, "abcd", 10, {HOME, END, "x", "\r"}, "abcdx"},
      {"right stops at the end", true, "ab", 10, {HOME, RIGHT, RIGHT, RIGHT, "x", "\r"}, "abx"},
      {"left stops at 0", true, "ab", 10, {HOME, LEFT, "x", "\r"}, "xab"},
      {"ins toggles", true, "abc", 10, {HOME, INS, "x", "\r"}, "xbc"},
      {"insert into a full field", true, "abcde", 5, {HOME, "x", "\r"}, "xabcd"},
      {"typing at the end of a full field", true, "abcde", 5, {"x", "\r"}, "abcde"},
      {"control and high codes are text", true, "", 10, {"\x01\xe9\x7f", "\r"}, "\x01\xe9\x7f"},
      {"a typed shade is text", true, "", 10, {"a\xB0", "b", "\r"}, "a\xB0" "b"},
      {"blanks inside stay", true, "", 10, {"a b", "\r"}, "a b"},
  };
  for (const Case& c : cases) {
    // Set again for each case, because a text field keeps the mode it finds and the Ins case
    // leaves it switched.
    ui::screen_state.insert_mode = c.insert;
    std::string v = c.start;
    EXPECT_EQ(edit(v, c.width, c.keys), 13) << c.name;
    EXPECT_EQ(v, c.value) << c.name;
  }
}

// The x is typed at the end of "ab", where inserting and overwriting both give "abx", so the cases
// do not depend on the insert mode.
TEST_F(FieldsTest, TextFieldEndingKeys) {
  struct Case {
    std::vector<K> keys;
    int field_index_before;
    int result;
    // Kept apart from the result because Ctrl-C returns 0 while last_key records the code 3.
    int last_key;
    int field_index_after;
    bool stored;
  } cases[] = {
      {{"x\r"}, 4, 13, 13, 5, true},
      {{"x\x1a"}, 4, 26, 26, 4, true},
      {{"x\x1b"}, 4, 27, 27, 4, false},
      {{"x\x03"}, 4, 0, 3, 4, false},
      {{"x", UP}, 4, UP, UP, 3, true},
      {{"x", UP}, 0, UP, UP, 0, true},
      {{"x", DOWN}, 4, DOWN, DOWN, 5, true},
      {{"x", PGUP}, 4, PGUP, PGUP, 4, true},
      {{"x", PGDN}, 4, PGDN, PGDN, 4, true},
      {{"x", F1}, 4, F1, F1, 4, true},
      {{"x", F10}, 4, F10, F10, 4, true},
      {{"x\r"}, 255, 13, 13, 255, true},  // the top is not wrapped
      {{"x"}, 4, 27, 27, 4, false},       // end of input leaves like Esc
  };
  for (const Case& c : cases) {
    ui::screen_state.field_index = static_cast<uint8_t>(c.field_index_before);
    std::string v = "ab";
    EXPECT_EQ(edit(v, 10, c.keys), c.result) << c.result;
    EXPECT_EQ(ui::screen_state.last_key, c.last_key) << c.result;
    EXPECT_EQ(ui::screen_state.field_index, c.field_index_after) << c.result;
    EXPECT_EQ(v, c.stored ? "abx" : "ab") << c.result;
  }
}

// edit_string puts the terminator at text[width] before it reads a key, so the caller's text is
// already shortened when Esc returns without storing.
TEST_F(FieldsTest, LongTextIsCutOnEntryEvenWhenAbandoned) {
  std::string v(30, 'q');
  // Differing letters show that it is the first 25 characters that survive, not just that 25 are
  // left.
  for (int i = 0; i < 30; ++i) v[i] = static_cast<char>('a' + i % 26);
  // Taken before the edit, since edit() writes the result back into v.
  std::string cut = v.substr(0, 25);
  EXPECT_EQ(edit(v, 25, {"\x1b"}), 27);
  EXPECT_EQ(v, cut);
}

// A shorter value must not leave the tail of the longer one behind its
// terminator: the field is saved with the record byte for byte.
TEST_F(FieldsTest, StoredValueClearsTheRestOfTheField) {
  // Width 10 plus the terminator makes 11 bytes; the twelfth is a guard that shows a write past
  // the field.
  char buf[12];
  // Filling with Z makes any byte that the store fails to clear visible.
  std::memset(buf, 'Z', sizeof buf);
  std::strcpy(buf, "Messenger");
  // Ctrl-Y is a literal of its own because a hex escape takes in every hex digit that follows, and
  // the A of "Ann" is one.
  type({"\x19", "Ann\r"});  // Ctrl-Y empties the field
  EXPECT_EQ(edit_string(3, 2, "Name: ", buf, 10), 13);
  // Built with an explicit length so that the comparison goes on past the terminator: 3 letters
  // and 8 zero bytes are the 11 bytes of the field.
  EXPECT_EQ(std::string(buf, 11), std::string("Ann") + std::string(8, '\0'));
  EXPECT_EQ(buf[11], 'Z');  // past width + 1: not the field's
}

// Compares the complete output, so it also fixes the order: the field is redrawn and the cursor
// placed before each key is read, while the final drawing on acceptance is not followed by a
// cursor move.
TEST_F(FieldsTest, TextFieldOnScreen) {
  std::string v = "abc";
  edit(v, 6, {"d\r"});
  EXPECT_EQ(p.console.output(),
            "\x1b[3;2HTitle: "                     // the label
            "\x1b[3;9Habc" + fill(3) + "\x1b[3;12H"  // the field, cursor at the end
            "\x1b[3;9Habcd" + fill(2) + "\x1b[3;13H"
            "\x1b[3;9Habcd  ");                    // accepted: the fill disappears
}

TEST_F(FieldsTest, EscLeavesTheEditedTextAndFillOnScreen) {
  std::string v = "abc";
  edit(v, 6, {"\b\x1b"});
  std::string out = p.console.output();
  // Four fill positions need insert mode, where Backspace removes the c; in overwrite mode it
  // would leave a blank and only three. The cursor stands after two characters, in column 9 + 2 =
  // 11.
  std::string last = "\x1b[3;9Hab" + fill(4) + "\x1b[3;11H";
  EXPECT_EQ(out.substr(out.size() - last.size()), last);
  EXPECT_EQ(v, "abc");
}

TEST_F(FieldsTest, MaskedFieldShowsAsterisksAndStoresTheText) {
  std::string v = "pw";
  EXPECT_EQ(edit(v, 5, {"x\r"}, true), 13);
  EXPECT_EQ(v, "pwx");
  std::string out = p.console.output();
  // Searches everything written, so the plain text may not appear even in the first drawing,
  // before a key is read.
  EXPECT_EQ(out.find("pw"), std::string::npos);
  EXPECT_NE(out.find("\x1b[3;9H**" + fill(3)), std::string::npos);
  EXPECT_NE(out.find("\x1b[3;9H***" + fill(2)), std::string::npos);
  EXPECT_NE(out.find("\x1b[3;9H***  "), std::string::npos);
}

class NumberFieldTest : public FieldsTest {
 protected:
  // The pointer type selects the overload: uint16_t here, int32_t in edit32.
  int edit16(uint16_t& v, int width, const std::vector<K>& keys) {
    type(keys);
    return edit_number(7, 2, "Nodes: ", &v, width);
  }
  int edit32(int32_t& v, int width, const std::vector<K>& keys) {
    type(keys);
    return edit_number(7, 2, "Traffic: ", &v, width);
  }
};

// Digits overwrite from the first position. In width 3, "1234" fills 1, 2 and 3, then the cursor
// stays on the last position and 4 replaces 3, giving 124. 65535 is shown as -1 and stored back
// through its low 16 bits; 70000 keeps 70000 - 65536 = 4464.
TEST_F(NumberFieldTest, SixteenBitValues) {
  struct Case {
    const char* name;
    uint16_t start;
    int width;
    std::vector<K> keys;
    uint16_t value;
  } cases[] = {
      {"cursor starts on the first digit", 45, 5, {"7\r"}, 75},
      {"only digits", 45, 5, {"a-\t", "9\r"}, 95},
      {"the last position takes every further digit", 0, 3, {"1234\r"}, 124},
      {"cut to the width when shown", 123, 2, {"\r"}, 12},
      {"cut, with another ending key", 123, 2, {PGDN}, 12},
      {"ctrl-y then a digit", 812, 5, {"\x19" "9\r"}, 9},
      {"empty is 0", 812, 5, {"\x19\r"}, 0},
      {"shown signed, stored back", 65535, 6, {"\r"}, 65535},
      {"from 32768 up", 40000, 6, {"\r"}, 40000},
      {"del", 123, 5, {DEL, "\r"}, 23},
      {"backspace in overwrite mode", 123, 5, {END, "\b\r"}, 12},
      {"a blank inside ends the digits", 123, 5, {END, LEFT, "\b\r"}, 1},
      {"ins then digits are inserted", 5, 5, {INS, "12\r"}, 125},
      {"low 16 bits of a larger number", 0, 5, {"\x19" "70000\r"}, 4464},
  };
  for (const Case& c : cases) {
    // Turned on before each case to show that a number field switches it off: typing 7 on 45 gives
    // 75, where inserting would give 745.
    ui::screen_state.insert_mode = 1;
    uint16_t v = c.start;
    edit16(v, c.width, c.keys);
    EXPECT_EQ(v, c.value) << c.name;
  }
}

// The parser holds the digits at 2147483648 and lowers that by one only for a positive number, so
// the smallest 32-bit value survives being shown and stored. Deleting the first position of "-5"
// removes the sign and leaves 5.
TEST_F(NumberFieldTest, ThirtyTwoBitValues) {
  struct Case {
    int32_t start;
    int width;
    std::vector<K> keys;
    int32_t value;
  } cases[] = {
      {-5, 5, {"\r"}, -5},
      {-5, 5, {DEL, "\r"}, 5},
      {123456, 10, {END, "7\r"}, 1234567},
      {0, 10, {"9999999999\r"}, 2147483647},  // held within 32 bits
      {-2147483647 - 1, 11, {"\r"}, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    int32_t v = c.start;
    edit32(v, c.width, c.keys);
    EXPECT_EQ(v, c.value) << c.start;
  }
}

// Starting from 1, the typed 9 replaces the digit. Esc and Ctrl-C leave the 1 in place, and every
// other ending key stores 9, even those that do not move the field index.
TEST_F(NumberFieldTest, EndingKeysAndWhatIsStored) {
  struct Case {
    std::vector<K> keys;
    int result;
    int field_index;
    uint16_t value;
  } cases[] = {
      {{"9\r"}, 13, 6, 9}, {{"9\x1a"}, 26, 5, 9}, {{"9\x1b"}, 27, 5, 1},
      {{"9\x03"}, 0, 5, 1}, {{"9", UP}, UP, 4, 9}, {{"9", DOWN}, DOWN, 6, 9},
      {{"9", F1}, F1, 5, 9},
  };
  for (const Case& c : cases) {
    ui::screen_state.field_index = 5;
    uint16_t v = 1;
    EXPECT_EQ(edit16(v, 3, c.keys), c.result);
    EXPECT_EQ(ui::screen_state.field_index, c.field_index) << c.result;
    EXPECT_EQ(v, c.value) << c.result;
  }
}

// The mode is shared state that outlives a field. The number field leaves it at 0, so x replaces
// the a; Ins then turns it on, y is inserted before the x, and the mode is still on after Enter.
TEST_F(NumberFieldTest, LeavesOverwriteModeForTheNextTextField) {
  uint16_t n = 1;
  edit16(n, 3, {"\r"});
  EXPECT_EQ(ui::screen_state.insert_mode, 0);
  std::string v = "abc";
  edit(v, 10, {HOME, "x\r"});
  EXPECT_EQ(v, "xbc");
  edit(v, 10, {HOME, INS, "y\r"});
  EXPECT_EQ(v, "yxbc");
  EXPECT_EQ(ui::screen_state.insert_mode, 1);
}

TEST_F(NumberFieldTest, OnScreen) {
  uint16_t n = 42;
  edit16(n, 4, {"\r"});
  EXPECT_EQ(p.console.output(), "\x1b[7;2HNodes: \x1b[7;9H42" + fill(2) +
                                    "\x1b[7;9H"  // on the first digit
                                    "\x1b[7;9H42  ");
}

class FlagFieldTest : public FieldsTest {};

// Y and N store and leave at once, moving to the next field. Leaving by another key does not touch
// the flag, so a 3 stays 3 after Enter and is not reduced to 1.
TEST_F(FlagFieldTest, YesNoField) {
  struct Case {
    uint8_t start;
    std::vector<K> keys;
    int result;
    uint8_t flag;
    int field_index;
  } cases[] = {
      {0, {"y"}, 'Y', 1, 6}, {5, {"n"}, 'N', 0, 6}, {0, {"Y"}, 'Y', 1, 6},
      {3, {"\r"}, 13, 3, 6}, {1, {"\x1b"}, 27, 1, 5}, {1, {UP}, UP, 1, 4},
      {1, {LEFT}, LEFT, 1, 4}, {1, {RIGHT}, RIGHT, 1, 6}, {1, {DOWN}, DOWN, 1, 6},
      {1, {PGUP}, PGUP, 1, 5}, {1, {PGDN}, PGDN, 1, 5},
      {0, {"xH ", F1, HOME, "\t", "y"}, 'Y', 1, 6},  // other keys are ignored
      {1, {}, 27, 1, 5},                            // end of input: Esc
  };
  for (const Case& c : cases) {
    ui::screen_state.field_index = 5;
    uint8_t flag = c.start;
    type(c.keys);
    EXPECT_EQ(edit_yes_no(9, 2, "Active: ", &flag), c.result);
    // Small letters are raised before last_key is set, so it equals the returned key even when "y"
    // was typed.
    EXPECT_EQ(ui::screen_state.last_key, c.result);
    EXPECT_EQ(flag, c.flag) << c.result;
    EXPECT_EQ(ui::screen_state.field_index, c.field_index) << c.result;
  }
}

// The index stops at 0, but UP is still returned, so the caller sees the key although the index
// did not change.
TEST_F(FlagFieldTest, YesNoUpAtTheFirstField) {
  ui::screen_state.field_index = 0;
  uint8_t flag = 0;
  type({UP});
  EXPECT_EQ(edit_yes_no(9, 2, "Active: ", &flag), UP);
  EXPECT_EQ(ui::screen_state.field_index, 0);
}

// The label has 8 characters, which puts the letter in column 10. Y is written over the N there,
// and no further cursor move follows.
TEST_F(FlagFieldTest, YesNoOnScreen) {
  uint8_t flag = 0;
  type({"y"});
  edit_yes_no(9, 2, "Active: ", &flag);
  EXPECT_EQ(p.console.output(), "\x1b[9;2HActive: N\x1b[9;10H\x1b[9;10HY");
}

// Unlike the yes/no field, Y, N, Space and Del change the flag and stay in the box, so a script
// needs a separate ending key. The change goes straight to the caller's flag, which is why Esc
// does not undo it.
TEST_F(FlagFieldTest, CheckBox) {
  struct Case {
    uint8_t start;
    std::vector<K> keys;
    int result;
    uint8_t flag;
    int field_index;
  } cases[] = {
      {0, {"  \r"}, 13, 0, 6},   // Space twice: back where it was
      {0, {" \x1b"}, 27, 1, 5},  // Esc keeps the change
      {0, {"y\r"}, 13, 1, 6},    {1, {"n\r"}, 13, 0, 6},
      {1, {DEL, "\r"}, 13, 0, 6}, {0, {"Y", UP}, UP, 1, 4},
      {0, {LEFT}, LEFT, 0, 4},   {0, {RIGHT}, RIGHT, 0, 6},
      {0, {DOWN}, DOWN, 0, 6},   {0, {PGUP}, PGUP, 0, 5},
      {0, {PGDN}, PGDN, 0, 5},   {0, {"x", F1, "\t\r"}, 13, 0, 6},
      {1, {" "}, 27, 0, 5},      // end of input: Esc
  };
  for (const Case& c : cases) {
    ui::screen_state.field_index = 5;
    uint8_t flag = c.start;
    type(c.keys);
    EXPECT_EQ(edit_check_box(11, 4, " Restricted", &flag), c.result);
    EXPECT_EQ(flag, c.flag) << c.result;
    EXPECT_EQ(ui::screen_state.field_index, c.field_index) << c.result;
  }
}

// The mark takes column 4 and the label brings its own leading blank, so an unchecked box begins
// with two blanks. Enter leaves without another drawing, so the output ends with the cursor back
// on the mark.
TEST_F(FlagFieldTest, CheckBoxOnScreen) {
  uint8_t flag = 0;
  type({" \r"});
  edit_check_box(11, 4, " Restricted", &flag);
  EXPECT_EQ(p.console.output(),
            "\x1b[11;4H  Restricted\x1b[11;4H"
            "\x1b[11;4H\xFB Restricted\x1b[11;4H");
}

// Needs no fixture, as the function touches neither console nor shared state. The 200 shows that
// any non-zero flag counts as yes, not only 1.
TEST(YesNoCharTest, Letters) {
  EXPECT_EQ(yes_no_char(0), 'N');
  EXPECT_EQ(yes_no_char(1), 'Y');
  EXPECT_EQ(yes_no_char(200), 'Y');
}

}  // namespace
}  // namespace ui
