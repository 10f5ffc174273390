// Loading and saving the configuration record (see config.h).
#include "db/config.h"

#include "base/log.h"
#include "base/result.h"
#include "platform/durable.h"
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

// The configuration is read and written only as a regular file: a link,
// fifo, device or directory at its name is left alone.
bool config_is_usable() {
  platform::FileKind k = platform::fs().kind(kConfigFile);
  if (k == platform::FileKind::kMissing || k == platform::FileKind::kRegular) return true;
  platform::print(platform::out(), "\nCan't use %s: it is not a regular file", kConfigFile);
  return false;
}

// Writes the record through the durable replace: BRINDLE.CFG holds the whole
// old record or the whole new one at every instant.
std::optional<platform::FileError> write_config_file(const Config& cfg) {
  return platform::replace_file(platform::fs(), {kConfigFile, kConfigWorkFile, "", true},
                                [&](platform::File& f) { return write_config(f, cfg); });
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

int load_config(Config& cfg, const std::function<int()>& on_created) {
  cfg = default_config();
  if (!config_is_usable()) return 1;
  auto f = platform::fs().open(kConfigFile, "r+b");
  // A file that exists but cannot be opened for update (read-only) is read
  // as it is; creating it anew would throw the moderator's settings away.
  if (!f && platform::fs().exists(kConfigFile)) f = platform::fs().open(kConfigFile, "rb");
  if (f) {
    read_over(*f, cfg);
    f.reset();
  } else if (platform::fs().exists(kConfigFile)) {
    return 1;
  } else {
    if (write_config_file(cfg)) return 1;
    if (on_created)
      if (int r = on_created(); base::ends_run(r)) return r;
  }
  if (cfg.version != kRecordVersion) {
    platform::out().put("Need to update files with upgrade2");
    return base::end_run(base::kExitFailed);
  }
  if (text(cfg.SubmitFrom.name).empty())
    set_text(cfg.SubmitFrom.name, text(cfg.ListKeeper.name));
  if (cfg.SubmitFrom.net == 0) cfg.SubmitFrom = cfg.ListKeeper;
  return 0;
}

int reload_config(Config& cfg) {
  cfg = Config();
  if (!config_is_usable()) return 1;
  auto f = platform::fs().open(kConfigFile, "r+b");
  if (!f) f = platform::fs().open(kConfigFile, "rb");
  if (!f) return 1;
  read_over(*f, cfg);
  set_text(cfg.SubmitFrom.name, text(cfg.ListKeeper.name));
  cfg.SubmitFrom = cfg.ListKeeper;
  return 0;
}

bool save_config(const Config& cfg) {
  if (!config_is_usable()) {
    base::set_write_failed(true);
    return false;
  }
  auto e = write_config_file(cfg);
  if (!e) return true;
  // The file on disk is the old one, whole: the moderator must know that the
  // changes were not kept.
  base::set_write_failed(true);
  platform::print(platform::out(), "\nCan't save %s (%s): it is left as it was", kConfigFile,
                  e->text().c_str());
  base::log_message("Can't save %s (%s): it is left as it was", kConfigFile, e->text().c_str());
  return false;
}

}  // namespace db
