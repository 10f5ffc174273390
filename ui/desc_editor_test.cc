// The long description editor: how a description is broken into edit lines
// and joined again, the line editor driven by scripted keys, and the import
// of lines from a text file.
#include "ui/desc_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/records.h"
#include "db/test_session.h"
#include "platform/fake.h"
#include "platform/keys.h"
#include "ui/screen_state.h"

namespace ui {
namespace {

namespace scan = platform::scan;

// Pads the expected lines to kDescLines, because split_description returns that many however short
// the text is; a case can then list just its filled lines and still be compared as a whole vector.
std::vector<std::string> lines_of(std::vector<std::string> first) {
  first.resize(kDescLines);
  return first;
}

// The search resumes one character after each hit, so overlapping matches count too. A text that
// never occurs gives 0.
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const std::string kShortWords =  // 24 words of four letters, 119 characters
    "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp qqqq rrrr "
    "ssss tttt uuuu vvvv wwww xxxx";

TEST(SplitDescription, LinesTakeFiftyCharactersAndWholeWordsBelowSixtyFive) {
  struct Case {
    const char* name;
    std::string desc;
    std::vector<std::string> lines;
  } cases[] = {
      {"the cut falls on a blank",
       kShortWords,
       {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm",
        "nnnn oooo pppp qqqq rrrr ssss tttt uuuu vvvv wwww xxxx"}},
      {"the word cut at the 50th character is finished on its line",
       "aa" + kShortWords,
       {"aaaaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll",
        "mmmm nnnn oooo pppp qqqq rrrr ssss tttt uuuu vvvv wwww xxxx"}},
      {"a blank as 51st character",
       std::string(50, 'x') + " yyy zzz",
       {std::string(50, 'x') + " yyy zzz"}},
      {"a short text is one line", "Just a few words.", {"Just a few words."}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split_description(c.desc), lines_of(c.lines));
  }
}

// Opening the editor and leaving it at once must not alter a description, so splitting and joining
// have to cancel out. The join puts one blank between lines, hence a split has to drop exactly one
// blank at each line end, and doubled blanks are where a slip would show.
TEST(SplitDescription, LoadAndJoinGiveTheTextBack) {
  // With 45 letters and a blank before it, the cut leaves 4 characters of this word on the line
  // and 36 to come; 50 + 36 = 86 exceeds the 77 a line holds, so the whole word moves down.
  const std::string url = "http://www.example.org/echoes/rules.html";  // 40 characters
  struct Case {
    const char* name;
    std::string desc;
  } cases[] = {
      {"short words", kShortWords},
      {"short words, shifted", "a" + kShortWords},
      {"short words, cut inside a word", "aa" + kShortWords},
      {"two blanks at the cut", std::string(49, 'x') + "  yyyy"},
      {"two blanks inside a line", std::string(50, 'x') + " a  b"},
      {"two blanks where a line ends", std::string(60, 'x') + " ab  " + std::string(30, 'c')},
      {"a leading blank, as an import leaves it", " one two"},
      // A word the cut goes through, too long to finish below 65 characters:
      // finished anyway while the line holds it, else moved whole.
      {"a long word's end still fits the line", std::string(45, 'a') + " abcdefghijklmnopqrstu end"},
      {"an address across the cut", std::string(45, 'a') + " " + url + " end"},
      {"a long word after a blank at the cut", std::string(49, 'a') + " " + url + " end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = split_description(c.desc);
    // The editor copies each line into a buffer of kDescLineWidth characters, and the join cuts at
    // the same width, so anything longer would lose its end.
    for (const auto& line : lines) EXPECT_LE(line.size(), static_cast<size_t>(kDescLineWidth));
    EXPECT_EQ(join_description(lines), c.desc);
  }
}

// Each line takes 13 words, 64 characters, and uses up 65 of the text, so 15 lines cover 975 of
// the 1099. The join stops earlier still: 13 lines give 844, the 14th brings it to 909, and the
// 15th is refused because 909 is past 896.
TEST(SplitDescription, TextBeyondFifteenLinesIsLeftOut) {
  std::string desc;
  while (desc.size() < 1100) desc += "word ";
  desc.pop_back();
  std::vector<std::string> lines = split_description(desc);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kDescLines));
  EXPECT_FALSE(lines.back().empty());
  std::string joined = join_description(lines);
  EXPECT_LT(joined.size(), desc.size());
  // Whatever is dropped must come off the end; a gap or an added blank in the middle would break
  // this prefix comparison.
  EXPECT_EQ(desc.substr(0, joined.size()), joined);
}

TEST(JoinDescription, EmptyLinesAreSkippedAndTheJoinStopsAt896) {
  // A skipped line brings no blank of its own, so "one" and "two" end up one blank apart.
  EXPECT_EQ(join_description(lines_of({"one", "", "two", "", "three"})), "one two three");
  // Full lines of 77: after 11 of them (857 characters) one more is taken.
  std::vector<std::string> full(kDescLines, std::string(77, 'x'));
  EXPECT_EQ(join_description(full).size(), 77u + 11u * 78u);
}

class DescEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_state(); }
  void set_desc(const std::string& d) { db::set_text(test_echo.LongDesc, d); }
  std::string desc() { return std::string(db::text(test_echo.LongDesc)); }
  // The same scan code as kF4 in the editor, which is local to that source and cannot be named
  // here.
  void f4() { p.console.type_extended(scan::kF1 + 3); }
  platform::FakePlatform p;
};

TEST_F(DescEditorTest, F4AtOnceGivesTheSameDescription) {
  set_desc(kShortWords);
  // store_description clears and refills the first 1000 bytes, so a mark at 1050 has to survive
  // the edit.
  test_echo.LongDesc[1050] = 'Z';  // past the rebuilt part
  ui::screen_state.field_index = 7;
  f4();
  edit_description(test_echo);
  EXPECT_EQ(desc(), kShortWords);
  EXPECT_EQ(test_echo.LongDesc[1050], 'Z');
  EXPECT_EQ(ui::screen_state.field_index, 7);
  std::string out = p.console.output();
  EXPECT_NE(out.find("\x1b[8;1H(F4 to end description edit)        \n"), std::string::npos);
  EXPECT_NE(out.find("> aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm" +
                     std::string(13, ' ') + "\n"),
            std::string::npos);
  // The heading ends in a line break and so does each printed row, which puts one in front of all
  // 15 rows, the empty ones included.
  EXPECT_EQ(count(out, "\n> "), 15u);
}

TEST_F(DescEditorTest, KeysMoveThroughTheLines) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // negative: an extended key
    std::string want;
  } cases[] = {
      {"Up on line 1 goes to line 15", {-scan::kUp, 'z'}, "first z"},
      {"Down on line 15 goes to line 1", {-scan::kUp, -scan::kDown, 'z'}, "firstz"},
      {"Enter goes to the next line", {'\r', 'z'}, "first z"},
      {"Esc drops the change of its line only and stays on it", {'a', 27, 'z'}, "firstz"},
      {"PgDn keeps the change and stays", {'a', -scan::kPgDn, 'z'}, "firstaz"},
      {"an earlier line keeps its change", {'a', '\r', 'z', 27}, "firsta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_desc("first");
    // Keys left over from a failed case would otherwise be typed into the next one.
    p.console.keys.clear();
    for (int k : c.keys) {
      if (k < 0)
        p.console.type_extended(-k);
      else
        p.console.type_key(k);
    }
    f4();
    edit_description(test_echo);
    EXPECT_EQ(desc(), c.want);
    // An editor that stopped before the closing F4 would leave keys in the queue.
    EXPECT_TRUE(p.console.keys.empty());
  }
}

TEST_F(DescEditorTest, EndOfInputEndsTheLineEditor) {
  set_desc("first");
  ui::screen_state.field_index = 9;
  p.console.type("\rsecond");  // then input ends, in the middle of line 2
  edit_description(test_echo);
  EXPECT_EQ(desc(), "first");
  EXPECT_EQ(ui::screen_state.field_index, 9);
  // The installed console is the fake one again.
  EXPECT_EQ(&platform::console(), &p.console);
}

// All keys are queued before the import runs, so they must follow the order of its prompts: file
// name, import question, then one answer for each line offered.
class ImportTest : public DescEditorTest {
 protected:
  // Types the file name and answers the import question with Y.
  void start(const char* name = "DESC.TXT") {
    p.console.type(name);
    p.console.type("\ry");
  }
};

TEST_F(ImportTest, KeptLinesMakeTheDescription) {
  const std::string l79(79, 'x');
  struct Case {
    const char* name;
    std::string file;
    // Enter counts as keep, since just the second choice, D, discards a line.
    const char* answers;
    std::string want;
    size_t offered;
  } cases[] = {
      {"two kept lines, each after a blank", "one\ntwo\n", "k\r", " one two", 2},
      {"all discarded leaves it empty", "one\ntwo\n", "dd", "", 2},
      {"the last line without a line break", "one\ntwo", "dk", " two", 2},
      {"DOS line ends", "one\r\ntwo\r\n", "kk", " one two", 2},
      {"an empty line kept adds nothing", "one\n\ntwo\n", "kkk", " one two", 3},
      {"a long line comes in pieces of 79", std::string(100, 'y') + "\n", "kk",
       " " + std::string(79, 'y') + " " + std::string(21, 'y'), 2},
      {"a line of exactly 79 is offered once", l79 + "\nend\n", "kk", " " + l79 + " end", 2},
      {"lines stop being taken at 996",
       [&] {
         std::string f;
         for (int i = 0; i < 14; ++i) f += l79 + "\n";
         return f;
       }(),
       "kkkkkkkkkkkkkk",
       [&] {
         // Each kept line adds a blank and 79 characters, so 12 lines make 960. The 13th would
         // need 960 + 79 = 1039, not below 996, and is left out, yet all 14 lines are still
         // offered and need an answer.
         std::string d;
         for (int i = 0; i < 12; ++i) d += " " + l79;
         return d;
       }(),
       14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.console.clear_output();
    p.console.keys.clear();
    // The old text shows that opening the file already empties the description, even when every
    // line is then discarded.
    set_desc("old description");
    p.fs.add_file("DESC.TXT", c.file);
    start();
    p.console.type(c.answers);
    EXPECT_EQ(pick_description_lines(test_echo), 0);
    EXPECT_EQ(desc(), c.want);
    EXPECT_EQ(count(p.console.output(), "Keep/discard line (K/d)? "), c.offered);
    EXPECT_TRUE(p.console.keys.empty());
  }
}

// The old description is erased only after the file has been opened, so each of these ways out has
// to leave it untouched.
TEST_F(ImportTest, NothingIsImportedWithoutAFileAndAYes) {
  struct Case {
    const char* name;
    const char* keys;
  } cases[] = {
      {"a file that cannot be opened", "MISSING.TXT\ry"},
      {"N to the question", "DESC.TXT\rn"},
      {"Esc in the name field", "DESC.TXT\x1b"},
      {"an empty name", "\r"},
      {"a mask that matches no file", "*.DOC\r"},
      {"Esc in the file pick list", "*.TXT\r\x1b"},
  };
  // The file exists, so N and both Esc cases stop because of the key pressed and not for lack of a
  // file.
  p.fs.add_file("DESC.TXT", "one\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.console.clear_output();
    p.console.keys.clear();
    set_desc("old description");
    p.console.type(c.keys);
    EXPECT_EQ(pick_description_lines(test_echo), 0);
    EXPECT_EQ(desc(), "old description");
    EXPECT_EQ(count(p.console.output(), "Keep/discard"), 0u);
    EXPECT_TRUE(p.console.keys.empty());
    // The screen is cleared at the end, so neither the file list nor the
    // question stays around the form that is drawn next.
    const std::string out = p.console.output();
    const std::string clear = "\x1b[2J\n";
    // The size check comes first because the subtraction would wrap around on an output shorter
    // than the clear sequence.
    EXPECT_TRUE(out.size() >= clear.size() &&
                out.compare(out.size() - clear.size(), clear.size(), clear) == 0);
  }
}

// The list returns a bare name, "B.TXT", and mask_directory supplies the directory. Without it the
// open would fail, as no such file exists outside TEXTS, and the old description would remain.
TEST_F(ImportTest, AMaskOffersTheMatchingFiles) {
  p.fs.make_directory("TEXTS");
  p.fs.add_file("TEXTS/A.TXT", "from a\n");
  p.fs.add_file("TEXTS/B.TXT", "from b\n");
  set_desc("old description");
  p.console.type("TEXTS\\*.TXT\r");
  p.console.type_extended(scan::kDown);
  // Enter picks the file, "y" confirms the import and "k" keeps its single line.
  p.console.type("\ryk");
  EXPECT_EQ(pick_description_lines(test_echo), 0);
  // The second file of the list, opened in the mask's directory.
  EXPECT_EQ(desc(), " from b");
  EXPECT_TRUE(p.console.keys.empty());
}

}  // namespace
}  // namespace ui
