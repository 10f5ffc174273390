// Switch words of the exchange commands and the in-memory tag lookup.
#include "exchange/common.h"

#include <gtest/gtest.h>

namespace exchange {
namespace {

TEST(ExchangeSwitches, OnlySwitchWordsCount) {
  struct Case {
    const char* line;
    char letter;
    bool given;
  };
  const Case cases[] = {
      {"COPY ALL OUT.DAT /U", 'U', true},
      {"COPY ALL OUT.DAT /u", 'U', true},
      {"COPY ALL OUT.DAT /U/P", 'P', true},
      {"COPY ALL OUT.DAT /U /P", 'U', true},
      {"COPY /U ALL OUT.DAT", 'U', true},
      {"COPY ALL OUT.DAT /UP", 'P', false},       // one word, not two switches
      {"COPY ALL /USR/DB.DAT", 'U', false},       // paths switch nothing on
      {"COPY ALL USR/SA.DAT", 'S', false},
      {"COPY ALL OUT/D", 'D', false},
      {"COPY ALL OUT.DAT /", 'U', false},
      {"COPY ALL OUT.DAT //U", 'U', false},
  };
  for (const auto& c : cases) EXPECT_EQ(switch_given(c.line, c.letter), c.given) << c.line;
}

}  // namespace
}  // namespace exchange
