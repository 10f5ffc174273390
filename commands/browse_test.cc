// BROWSE on the fake console and file system: the chosen echo in the editor,
// a named database, one that cannot be opened, ROSTA and GROUPS.
#include "commands/browse.h"

#include <gtest/gtest.h>

#include <string>

#include "base/log.h"
#include "db/database.h"
#include "db/records.h"
#include "db/test_session.h"
#include "platform/fake.h"
#include "platform/keys.h"

namespace commands {
namespace {

namespace scan = platform::scan;

// Builds a minimal record: the description follows from the tag, so echo("FIRST") is described as
// "About FIRST".
db::v3echo echo(const char* tag) {
  db::v3echo e;
  e.version = 3;
  db::set_text(e.areatag, tag);
  db::set_text(e.ShortDesc, std::string("About ") + tag);
  return e;
}

class BrowseTest : public ::testing::Test {
 protected:
  // The session is shared between tests, so it is reset before the names, log and database are set
  // up. The two records give FIRST number 0 and SECOND number 1.
  void SetUp() override {
    reset_state();
    db::set_text(session.cfg.database, "BRINDLE.DAT");
    db::set_text(session.cfg.logfile, "BRINDLE.LOG");
    ASSERT_EQ(base::open_log(db::text(session.cfg.logfile)), 0);
    p.fs.add_file("BRINDLE.DAT", db::encoded(echo("FIRST")) + db::encoded(echo("SECOND")));
    session.db.open("BRINDLE.DAT", false);
    ASSERT_EQ(db::build_index(session.db, test_echo), 0);
    // Drops whatever the setup printed, so that a test sees only the output of its own call.
    p.console.clear_output();
  }
  void TearDown() override { reset_state(); }
  std::string log() { return p.fs.contents("BRINDLE.LOG").value_or(""); }
  platform::FakePlatform p;
};

// Down moves from FIRST to SECOND and Enter picks it; the log line then proves that record 1 was
// read and reached the editor. The empty key queue at the end shows that both Esc keys were
// needed.
TEST_F(BrowseTest, AChosenEchoIsReadAndOpenedInTheEditor) {
  p.console.type_extended(scan::kDown);
  p.console.type("\r");
  p.console.type("\x1b");   // leaves the editor
  p.console.type("\x1b");   // leaves the list
  EXPECT_EQ(browse_database(session, ""), 0);
  EXPECT_NE(log().find("Editing echo SECOND"), std::string::npos);
  EXPECT_NE(p.console.direct.find("BRINDLE.DAT"), std::string::npos);  // the title
  EXPECT_TRUE(p.console.keys.empty());
}

TEST_F(BrowseTest, ANamedDatabaseBecomesTheOpenOne) {
  p.fs.add_file("OTHER.DAT", db::encoded(echo("ELSEWHERE")));
  // Enter picks the only echo, the first Esc leaves the editor and the second leaves the list.
  p.console.type("\r\x1b\x1b");
  EXPECT_EQ(browse_database(session, "OTHER.DAT"), 0);
  EXPECT_EQ(db::text(session.cfg.database), "OTHER.DAT");
  // BRINDLE.DAT holds two records, so a size of 1 shows that the session now uses the other file.
  EXPECT_EQ(session.db.size(), 1u);
  EXPECT_NE(log().find("Editing echo ELSEWHERE"), std::string::npos);
}

TEST_F(BrowseTest, ADatabaseThatCannotBeOpenedChangesNothing) {
  // Answers the wait for a key after the error message.
  p.console.type("x");
  EXPECT_EQ(browse_database(session, "MISSING.DAT"), 1);
  EXPECT_NE(p.console.output().find("Error encountered while opening MISSING.DAT"),
            std::string::npos);
  EXPECT_TRUE(p.console.keys.empty());  // the key was waited for
  EXPECT_EQ(db::text(session.cfg.database), "BRINDLE.DAT");
  ASSERT_TRUE(session.db.is_open());
  // Later commands use the old database.
  EXPECT_EQ(db::find_echo(session.db, test_echo, "SECOND"), 0);
}

// The mixed-case word also checks that case is ignored. No ROSTA.IDX was created, so the message
// about INDEX shows that the call reached the echo-list browser instead of trying to open a file
// named Rosta.
TEST_F(BrowseTest, RostaBrowsesTheEchoListIndexAndKeepsTheDatabase) {
  EXPECT_EQ(browse_database(session, "Rosta"), 0);
  EXPECT_NE(p.console.output().find("Must use INDEX to create ROSTA.IDX"), std::string::npos);
  EXPECT_EQ(db::text(session.cfg.database), "BRINDLE.DAT");
  EXPECT_EQ(db::find_echo(session.db, test_echo, "FIRST"), 0);
}

TEST_F(BrowseTest, GroupsDoesNothing) {
  // This Enter is bait: a pick list would consume it, so finding it still queued, with nothing
  // drawn, proves that the command returned before opening the screen.
  p.console.type("\r");
  EXPECT_EQ(browse_database(session, "groups"), 0);
  EXPECT_EQ(p.console.direct, "");
  EXPECT_EQ(p.console.keys.size(), 1u);
}

}  // namespace
}  // namespace commands
