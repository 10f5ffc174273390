// Choosing another database file: the mask, the file list, the switch of the
// open database, and what stays when nothing is chosen or the file fails.
#include "listing/choose_database.h"

#include <gtest/gtest.h>

#include "db/database.h"
#include "db/records.h"
#include "db/test_session.h"
#include "platform/fake.h"
#include "platform/keys.h"

namespace {

db::v3echo echo(const char* tag) {
  db::v3echo e;
  e.version = 3;
  db::set_text(e.areatag, tag);
  return e;
}

class ChooseDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    db::set_text(session.cfg.database, "BRINDLE.DAT");
    p.fs.add_file("BRINDLE.DAT", db::encoded(echo("HOME")));
    p.fs.add_file("OTHER.DAT", db::encoded(echo("AWAY")) + db::encoded(echo("ABROAD")));
    p.fs.make_directory("OLD");
    p.fs.add_file("OLD/ARCHIVE.DAT", db::encoded(echo("BYGONE")));
    session.db.open("BRINDLE.DAT", false);
    ASSERT_EQ(db::build_index(session.db, test_echo), 0);
    p.console.clear_output();
  }
  void TearDown() override { reset_state(); }
  // The mask typed over the preset "*.dat".
  void type_mask(const char* mask) {
    p.console.type("\b\b\b\b\b");
    p.console.type(mask);
    p.console.type("\r");
  }

  platform::FakePlatform p;
};

TEST_F(ChooseDatabaseTest, TheChosenFileBecomesTheOpenAndConfiguredDatabase) {
  p.console.type("\r");  // the preset mask
  p.console.type_extended(platform::scan::kDown);
  p.console.type("\r");  // BRINDLE.DAT, OTHER.DAT: the second
  EXPECT_EQ(listing::choose_database(session), 0);
  ASSERT_EQ(db::build_index(session.db, test_echo), 0);  // as DATABASE does next
  EXPECT_EQ(db::text(session.cfg.database), "OTHER.DAT");
  EXPECT_EQ(session.db.size(), 2u);
  EXPECT_EQ(db::find_echo(session.db, test_echo, "ABROAD"), 0);
  EXPECT_NE(p.console.output().find("Files: "), std::string::npos);
}

TEST_F(ChooseDatabaseTest, AFileFromTheMasksDirectoryIsOpenedThere) {
  // Another file of the same name in the current directory must not be the
  // one opened.
  p.fs.add_file("ARCHIVE.DAT", db::encoded(echo("WRONG")));
  type_mask("OLD\\*.DAT");
  p.console.type("\r");
  EXPECT_EQ(listing::choose_database(session), 0);
  ASSERT_EQ(db::build_index(session.db, test_echo), 0);  // as DATABASE does next
  EXPECT_EQ(db::text(session.cfg.database), "OLD\\ARCHIVE.DAT");
  EXPECT_EQ(db::find_echo(session.db, test_echo, "BYGONE"), 0);
}

TEST_F(ChooseDatabaseTest, NothingChosenKeepsTheOpenDatabase) {
  struct Case {
    const char* what;
    const char* mask;
    const char* list_keys;
  } cases[] = {
      {"no file matches", "*.xyz", ""},
      {"Esc in the list", "*.dat", "\x1b"},
      {"end of input", "*.dat", ""},
  };
  for (const Case& c : cases) {
    type_mask(c.mask);
    p.console.type(c.list_keys);
    EXPECT_EQ(listing::choose_database(session), 0) << c.what;
    EXPECT_EQ(db::text(session.cfg.database), "BRINDLE.DAT") << c.what;
    EXPECT_EQ(db::find_echo(session.db, test_echo, "HOME"), 0) << c.what;
    EXPECT_TRUE(p.console.keys.empty()) << c.what;
  }
}

TEST_F(ChooseDatabaseTest, AFileThatCannotBeOpenedLeavesTheOldOneInUse) {
  p.fs.deny_open("OTHER.DAT");
  p.console.type("\r");
  p.console.type_extended(platform::scan::kDown);
  p.console.type("\r");
  EXPECT_EQ(listing::choose_database(session), 13);
  EXPECT_NE(p.console.output().find("Error encountered while opening OTHER.DAT"),
            std::string::npos);
  EXPECT_EQ(db::text(session.cfg.database), "BRINDLE.DAT");
  ASSERT_TRUE(session.db.is_open());
  EXPECT_EQ(db::find_echo(session.db, test_echo, "HOME"), 0);
}

}  // namespace
