// Rule file paths: plain names are joined to the rules directory, anything
// that could name another place is refused.
#include "db/rule_file.h"

#include <gtest/gtest.h>

#include "db/test_session.h"
#include "platform/fake.h"

namespace {

TEST(RuleFilePath, PlainNameFollowsRulesDirectory) {
  platform::FakePlatform p;
  reset_state();
  db::set_text(session.cfg.rulepath, "RULES\\");
  EXPECT_EQ(db::rule_file_path(session.cfg, "FOO.RUL"), std::optional<std::string>("RULES\\FOO.RUL"));
  db::set_text(session.cfg.rulepath, "");
  EXPECT_EQ(db::rule_file_path(session.cfg, "FOO.RUL"), std::optional<std::string>("FOO.RUL"));
}

TEST(RuleFilePath, NamesThatLeaveTheDirectoryAreRefused) {
  platform::FakePlatform p;
  reset_state();
  db::set_text(session.cfg.rulepath, "RULES\\");
  for (const char* name : {"", ".", "..", "..\\BRINDLE.CFG", "../x", "SUB\\A.RUL",
                           "SUB/A.RUL", "C:AUTOEXEC", "A\tB"}) {
    EXPECT_FALSE(db::rule_file_path(session.cfg, name).has_value()) << name;
  }
  // Dots inside a name are ordinary.
  EXPECT_TRUE(db::rule_file_path(session.cfg, "A..B").has_value());
}

}  // namespace
