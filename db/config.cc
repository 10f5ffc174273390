// Loading and saving the configuration record (see config.h).
#include "db/config.h"

#include "base/result.h"
#include "db/state.h"
#include "platform/platform.h"

namespace db {

namespace {

void set_address(Node& n, const DefaultAddress& a) {
  n.zone = a.zone;
  n.net = a.net;
  n.node = a.node;
}

// Reads up to the record's length from an open file over `cfg`.
void read_over(platform::File& f, Config& cfg) {
  uint8_t buf[Config::kEncodedLength];
  encode(cfg, buf);
  f.read(buf, sizeof buf);
  decode(buf, cfg);
}

bool write_config(platform::File& f, const Config& cfg) {
  uint8_t buf[Config::kEncodedLength];
  encode(cfg, buf);
  return f.write(buf, sizeof buf) == sizeof buf && f.flush();
}

}  // namespace

Config default_config() {
  Config c;
  set_text(c.ListKeeper.name, "F. H. Messenger");
  set_address(c.ListKeeper, kDefaultModeratorAddress);
  set_text(c.OtherListKeeper.name, "FERNHOLM");
  set_address(c.OtherListKeeper, kDefaultListKeeperAddress);
  set_text(c.database, "BRINDLE.DAT");
  set_text(c.logfile, "BRINDLE.LOG");
  set_text(c.mailpath, "MAIL\\");
  set_text(c.rulepath, "RULES\\");
  c.version = kRecordVersion;
  return c;
}

int load_config(void (*on_created)()) {
  g.cfg = default_config();
  auto f = platform::fs().open(kConfigFile, "r+b");
  // A file that exists but cannot be opened for update (read-only) is read
  // as it is; creating it anew would throw the moderator's settings away.
  if (!f && platform::fs().exists(kConfigFile)) f = platform::fs().open(kConfigFile, "rb");
  if (f) {
    read_over(*f, g.cfg);
    f.reset();
  } else if (platform::fs().exists(kConfigFile)) {
    return 1;
  } else {
    auto created = platform::fs().open(kConfigFile, "w+b");
    if (!created) return 1;
    write_config(*created, g.cfg);
    created.reset();
    if (on_created) on_created();
  }
  if (g.cfg.version != kRecordVersion) {
    platform::out().put("Need to update files with upgrade2");
    return base::end_run(base::kExitFailed);
  }
  if (text(g.cfg.SubmitFrom.name).empty())
    set_text(g.cfg.SubmitFrom.name, text(g.cfg.ListKeeper.name));
  if (g.cfg.SubmitFrom.net == 0) g.cfg.SubmitFrom = g.cfg.ListKeeper;
  return 0;
}

int reload_config() {
  g.cfg = Config();
  auto f = platform::fs().open(kConfigFile, "r+b");
  if (!f) f = platform::fs().open(kConfigFile, "rb");
  if (!f) return 1;
  read_over(*f, g.cfg);
  set_text(g.cfg.SubmitFrom.name, text(g.cfg.ListKeeper.name));
  g.cfg.SubmitFrom = g.cfg.ListKeeper;
  return 0;
}

bool save_config() {
  auto f = platform::fs().open(kConfigFile, "w+b");
  return f && write_config(*f, g.cfg);
}

}  // namespace db
