// The area-tag pattern match, row by row, plus the cases that make it differ
// from file-name matching.
#include "ui/wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace ui {
namespace {

struct Case {
  const char* pattern;
  const char* text;
  int result;
};

TEST(Wildcard, Table) {
  const Case cases[] = {
      {"", "", 1},          // both end together
      {"", "A", 0},         // text left, no star
      {"*", "", 0},         // the text ends before the pattern
      {"*", "ANY", 1},      // pattern ends after its stars
      {"AB*", "ABC", 1},    //
      {"AB*", "AB", 0},     // a trailing star needs at least one character
      {"a?c", "ABC", 1},    // letters match in either case
      {"*B", "AB", 1},      //
      {"*b", "AB", 0},      // the character after a star keeps its case
      {"*B", "AXBYB", 1},   // the rest YB is tried again and matches
      {"A*B", "AXBYB", 0},  // the retry must start with A again
      {"*AB", "AAB", 1},    // the retry starts from the second A
      {"*?X", "ABX", 0},    // a star before "?" sets no retry
      {"??", "AB", 1},      //
      {"??", "ABC", 0},     // text left, no star
      // Beyond the table.
      {"***", "A", 1},            // runs of stars are one star
      {"FIDO*", "fido.ger", 1},   // letters after no star: any case
      {"*.GER", "FIDO.GER", 1},   // the usual suffix form
      {"*g", "FIDO.GER", 0},      // the first character after the star is exact
      {"*.ger", "FIDO.GER", 1},   // only that first character keeps its case
      {"A?", "A", 0},             // text ends inside the pattern
      {"1_2", "1_2", 1},          // non-letters only match themselves
      {"[", "{", 0},              // no folding outside A-Z / a-z
      {"@", "`", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wildcard_match(c.pattern, c.text), c.result)
        << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
}

TEST(Wildcard, LongTextRetriesWithoutExhaustingTheStack) {
  // Every "B" followed by a non-"C" forces a retry of the whole pattern.
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "BA";
  EXPECT_EQ(wildcard_match("*BC", text.c_str()), 0);
  text += "BC";
  EXPECT_EQ(wildcard_match("*BC", text.c_str()), 1);
}

}  // namespace
}  // namespace ui
