// Loading BRINDLE.CFG: a missing file is created with the defaults (and the
// editor hook runs), a short file is filled over the defaults, a wrong
// version stops the program, SubmitFrom follows ListKeeper; reload and save.
#include "db/config.h"

#include <gtest/gtest.h>

#include <string>

#include "base/log.h"
#include "base/result.h"
#include "db/test_session.h"
#include "platform/fake.h"

namespace db {
namespace {

int created_runs = 0;
int count_created() {
  ++created_runs;
  return 0;
}

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    created_runs = 0;
  }
  std::string file() { return p.fs.contents(kConfigFile).value_or(""); }
  platform::FakePlatform p;
};

TEST_F(ConfigTest, MissingFileIsCreatedWithTheDefaultsAndTheEditorRuns) {
  ASSERT_EQ(load_config(session.cfg, count_created), 0);
  EXPECT_EQ(created_runs, 1);
  EXPECT_EQ(file().size(), Config::kEncodedLength);
  EXPECT_EQ(file(), encoded(default_config()));

  const Config& c = session.cfg;
  EXPECT_EQ(c.version, 3);
  EXPECT_EQ(text(c.ListKeeper.name), "F. H. Messenger");
  EXPECT_EQ(c.ListKeeper.zone, kDefaultModeratorAddress.zone);
  EXPECT_EQ(c.ListKeeper.net, kDefaultModeratorAddress.net);
  EXPECT_EQ(c.ListKeeper.node, kDefaultModeratorAddress.node);
  EXPECT_EQ(text(c.OtherListKeeper.name), "FERNHOLM");
  EXPECT_EQ(c.OtherListKeeper.net, kDefaultListKeeperAddress.net);
  EXPECT_EQ(text(c.database), "BRINDLE.DAT");
  EXPECT_EQ(text(c.logfile), "BRINDLE.LOG");
  EXPECT_EQ(text(c.mailpath), "MAIL\\");
  EXPECT_EQ(text(c.rulepath), "RULES\\");
  // SubmitFrom is not part of the defaults; it follows ListKeeper at load.
  EXPECT_EQ(c.SubmitFrom, c.ListKeeper);

  // An existing file is read, not created again.
  ASSERT_EQ(load_config(session.cfg, count_created), 0);
  EXPECT_EQ(created_runs, 1);
}

// The editor that runs on a new file may end the run (a question nobody can
// answer): its result comes back at once.
TEST_F(ConfigTest, AnEditorThatEndsTheRunHandsItsResultUp) {
  const int stop = base::end_run(base::kExitNoAnswer);
  EXPECT_EQ(load_config(session.cfg, [] { return base::end_run(base::kExitNoAnswer); }), stop);
  // Any other result of the editor leaves the loading to go on.
  p.fs = platform::FakeFileSystem();
  EXPECT_EQ(load_config(session.cfg, [] { return 13; }), 0);
}

TEST_F(ConfigTest, FileThatCanBeNeitherOpenedNorCreatedGivesOne) {
  p.fs.deny_open(kConfigFile);
  EXPECT_EQ(load_config(session.cfg, count_created), 1);
  EXPECT_EQ(created_runs, 0);
}

TEST_F(ConfigTest, WrongVersionStops) {
  Config c = default_config();
  c.version = 2;
  p.fs.add_file(kConfigFile, encoded(c));
  int r = load_config(session.cfg);
  ASSERT_TRUE(base::ends_run(r)) << r;
  EXPECT_EQ(base::exit_code_of(r), 1);
  EXPECT_NE(p.console.output().find("Need to update files with upgrade2"), std::string::npos);
}

TEST_F(ConfigTest, ShortFileFillsItsLengthAndTheNextSaveWritesTheWholeRecord) {
  Config c = default_config();
  set_text(c.logfile, "OTHER.LOG");
  set_text(c.InternetGateway.name, "Gate");  // the last field before the tail
  c.InternetGateway.net = 9;
  std::string bytes = encoded(c).substr(0, v3Config::kEncodedLength);
  p.fs.add_file(kConfigFile, bytes);

  ASSERT_EQ(load_config(session.cfg), 0);
  EXPECT_EQ(text(session.cfg.logfile), "OTHER.LOG");
  EXPECT_EQ(text(session.cfg.InternetGateway.name), "Gate");
  EXPECT_EQ(session.cfg.InternetGateway.net, 9);
  EXPECT_EQ(text(session.cfg.tail), "");
  EXPECT_EQ(file().size(), v3Config::kEncodedLength);  // loading does not write

  ASSERT_TRUE(save_config(session.cfg));
  EXPECT_EQ(file().size(), Config::kEncodedLength);
  EXPECT_EQ(file().substr(0, v3Config::kEncodedLength), encoded(session.cfg).substr(0, 4501));
}

TEST_F(ConfigTest, SubmitFromFollowsListKeeperAtLoad) {
  struct Case {
    const char* name;
    const char* submit_name;
    uint16_t submit_net;
    const char* want_name;
    uint16_t want_net;
  } cases[] = {
      {"net 0: the whole node is copied", "Old Name", 0, "Moderator", 250},
      {"empty name: only the name", "", 77, "Moderator", 77},
      {"set: kept", "Other", 77, "Other", 77},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reset_state();
    Config c = default_config();
    set_text(c.ListKeeper.name, "Moderator");
    c.ListKeeper.net = 250;
    set_text(c.SubmitFrom.name, k.submit_name);
    c.SubmitFrom.net = k.submit_net;
    p.fs.add_file(kConfigFile, encoded(c));
    ASSERT_EQ(load_config(session.cfg), 0);
    EXPECT_EQ(text(session.cfg.SubmitFrom.name), k.want_name);
    EXPECT_EQ(session.cfg.SubmitFrom.net, k.want_net);
  }
}

TEST_F(ConfigTest, ReloadStartsFromZerosAndSetsSubmitFrom) {
  Config c;  // all zeros: no defaults come in on a reload
  c.version = 3;
  set_text(c.ListKeeper.name, "Moderator");
  c.ListKeeper.net = 250;
  p.fs.add_file(kConfigFile, encoded(c).substr(0, v3Config::kEncodedLength));
  session.cfg = default_config();
  set_text(session.cfg.tail, "in memory only");

  ASSERT_EQ(reload_config(session.cfg), 0);
  EXPECT_EQ(text(session.cfg.database), "");
  EXPECT_EQ(text(session.cfg.tail), "");
  EXPECT_EQ(session.cfg.SubmitFrom, session.cfg.ListKeeper);

  p.fs.files.clear();
  EXPECT_EQ(reload_config(session.cfg), 1);
}

TEST_F(ConfigTest, SaveFailureIsReported) {
  session.cfg = default_config();
  p.fs.fail_writes_after(100);
  EXPECT_FALSE(save_config(session.cfg));
}

// A save that cannot be completed leaves BRINDLE.CFG byte for byte as it
// was, says so and marks the run as failed; a stale or planted work name
// does not matter.
TEST_F(ConfigTest, AFailedSaveLeavesTheFileAsItWas) {
  const std::string old = encoded(default_config());
  p.fs.add_file(kConfigFile, old);
  p.fs.links[kConfigWorkFile] = "/etc/passwd";
  session.cfg = default_config();
  set_text(session.cfg.logfile, "NEW.LOG");
  p.fs.fail_writes_after(1024);
  EXPECT_FALSE(save_config(session.cfg));
  EXPECT_EQ(file(), old);
  EXPECT_EQ(p.fs.kind(kConfigWorkFile), platform::FileKind::kMissing);
  EXPECT_EQ(p.console.output(),
            "\nCan't save BRINDLE.CFG (BRINDLE.NCF: No space left on device): it is left as "
            "it was");
  EXPECT_TRUE(base::write_failed());

  p.fs.fail_writes_after(-1);
  EXPECT_TRUE(save_config(session.cfg));
  EXPECT_EQ(file(), encoded(session.cfg));
}

// BRINDLE.CFG as a link or a fifo is neither read, replaced nor renamed.
TEST_F(ConfigTest, AConfigurationThatIsNoRegularFileIsRefused) {
  for (bool is_link : {true, false}) {
    SCOPED_TRACE(is_link ? "link" : "fifo");
    reset_state();
    p.fs = platform::FakeFileSystem();
    p.console.clear_output();
    if (is_link) {
      p.fs.links[kConfigFile] = "/elsewhere";
    } else {
      p.fs.specials.insert(kConfigFile);
    }
    EXPECT_EQ(load_config(session.cfg), 1);
    EXPECT_EQ(reload_config(session.cfg), 1);
    EXPECT_FALSE(save_config(session.cfg));
    EXPECT_EQ(p.fs.kind(kConfigFile),
              is_link ? platform::FileKind::kLink : platform::FileKind::kOther);
    EXPECT_NE(p.console.output().find("Can't use BRINDLE.CFG: it is not a regular file"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace db
