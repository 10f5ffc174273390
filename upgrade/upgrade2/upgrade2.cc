// The version 1 to 2 conversions (see upgrade2.h).
#include "upgrade/upgrade2/upgrade2.h"

#include "upgrade/common/program.h"

namespace upgrade2 {

using upgrade::backup_exists;
using upgrade::Files;
using upgrade::Job;
using upgrade::Result;
using upgrade::Verdict;

namespace {

// Describes each version 1 to 2 conversion as a Job, with its names, texts, record sizes, check
// and convert, and lets upgrade::convert_in_place carry it out. The *_from functions map decoded
// old records to new ones, with addrcpy joining each name to its address. A configuration
// conversion also picks up the database name on the way and goes on to convert that database. This
// value is the version byte that marks a file as too new.
constexpr int kVersion3 = 3;

// Version-1 echo and group records begin with text, so any first byte but 2
// (or 3, a file upgrade3 has converted already) means version 1; the file
// must hold at least `needed` bytes of it.
Verdict check(const uint8_t* first, size_t got, size_t needed) {
  // The version byte is tested before the length, so even a short file starting with 2 counts as
  // done. An empty file skips both byte tests and fails on length whenever needed is above 0.
  if (got > 0 && first[0] == v2::kVersion) return Verdict::kAlreadyDone;
  if (got > 0 && first[0] == kVersion3) return Verdict::kAlreadyNewer;
  if (got < needed) return Verdict::kWrongVersion;
  return Verdict::kConvert;
}

// Shared by both configurations, which differ only in their file and backup names.
Result convert_config(Files& files, const std::string& path, const std::string& backup,
                      std::ostream& out) {
  std::string database;
  Job job;
  job.path = path;
  job.backup = backup;
  job.already_done = "This is already a version 2 configuration file";
  job.already_newer = "This is already a version 3 configuration file";
  job.wrong_version = "This isn't a version 1 configuration file";
  job.converting = "\nConverting configuration file to version 2";
  job.saving_backup = "\nSaving backup of version 1 as " + backup;
  job.backup_exists = backup_exists(backup);
  job.in_size = v1::Config::kEncodedLength;
  job.out_size = v2::v2SavedConfig::kEncodedLength;
  job.one_record = true;
  // A configuration may be shorter than in_size; it needs just kConfigCopiedLength bytes, and the
  // rest of the record is taken as zeros.
  job.check = [](const uint8_t* first, size_t got) {
    return check(first, got, v1::kConfigCopiedLength);
  };
  // Captures database by reference, which works because convert_in_place calls this before it
  // returns, while the local variable is alive.
  job.convert = [&database](const uint8_t* in, uint8_t* made) {
    v1::Config old;
    v1::decode(in, old);
    v2::v2SavedConfig now = config_from(old);
    // Kept as a string of its own, since the record it comes from goes away when this call ends.
    database = std::string(db::text(now.database));
    v2::encode(now, made);
  };
  Result r = upgrade::convert_in_place(files, job, out);
  // The database follows only a configuration converted in this run. If the configuration was
  // already version 2, its database is left alone and has to be named on the command line.
  if (r != Result::kConverted) return r;
  // The database's result becomes the overall one; if it fails, the configuration stays converted.
  return ver2_database(files, database, out);
}

}  // namespace

// Version 1 keeps a person's name and network address in separate fields; version 2 holds both in
// one node.
v2::v2Node addrcpy(std::string_view name, const v1::NetAddress& address) {
  v2::v2Node n;
  n.zone = address.zone;
  n.net = address.net;
  n.node = address.node;
  n.point = address.point;
  db::set_text(n.domain, db::text(address.domain));
  db::set_text(n.name, name);
  return n;
}

v2::v2echo echo_from(const v1::echo& old) {
  v2::v2echo e;
  // This is the value check() looks for in the first byte, so a second run recognises the file as
  // done.
  e.version = v2::kVersion;
  db::set_text(e.areatag, db::text(old.areatag));
  db::set_text(e.ShortDesc, db::text(old.ShortDesc));
  db::set_text(e.Restr, db::text(old.Restr));
  db::set_text(e.LongDesc, db::text(old.LongDesc));
  e.Msgr = addrcpy(db::text(old.Msgr), old.MsgrAddr);
  // The three separately named moderators become one array, in the fixed order Mod, CoMod, Mod3.
  e.Mod[0] = addrcpy(db::text(old.Mod), old.ModAddr);
  e.Mod[1] = addrcpy(db::text(old.CoMod), old.CoModAddr);
  e.Mod[2] = addrcpy(db::text(old.Mod3), old.Mod3Addr);
  e.RestFlag = old.RestFlag;
  e.ActiveStatus = old.ActiveStatus;
  e.creation = old.creation;
  e.update = old.update;
  e.nodes = old.nodes;
  e.traffic = old.traffic;
  e.TrafficPeriod = old.TrafficPeriod;
  db::set_text(e.OrigNetw, db::text(old.OrigNetw));
  db::set_text(e.group, db::text(old.group));
  db::set_text(e.distribution, db::text(old.distribution));
  db::set_text(e.gates, db::text(old.gates));
  db::set_text(e.RuleFile, db::text(old.RuleFile));
  db::set_text(e.key, db::text(old.key));
  db::set_text(e.password, db::text(old.password));
  return e;
}

v2::v2group group_from(const v1::group& old) {
  v2::v2group g;
  g.version = v2::kVersion;
  db::set_text(g.abbr, db::text(old.abbr));
  db::set_text(g.ann_areatag, db::text(old.ann_areatag));
  db::set_text(g.listfile, db::text(old.listfile));
  db::set_text(g.uplinkfile, db::text(old.uplinkfile));
  g.ListKeeper = addrcpy(db::text(old.GroupListKeeper), old.GroupKeeperAddr);
  // The old record has a single contact, which takes the first slot; the function sets no other.
  g.Contact[0] = addrcpy(db::text(old.Contact), old.ContactAddr);
  db::set_text(g.network, db::text(old.network));
  g.zone = old.zone;
  db::set_text(g.ShortDesc, db::text(old.ShortDesc));
  db::set_text(g.Infofile, db::text(old.Infofile));
  db::set_text(g.Adfile, db::text(old.Adfile));
  g.ActiveStatus = old.ActiveStatus;
  return g;
}

// Joins the three name and address pairs into nodes and carries the other settings over under
// their old names.
v2::v2SavedConfig config_from(const v1::Config& old) {
  v2::v2SavedConfig c;
  c.version = v2::kVersion;
  c.ListKeeper = addrcpy(db::text(old.ListKeeper), old.KeeperAddr);
  c.OtherListKeeper = addrcpy(db::text(old.OtherListKeeper), old.OtherKeeperAddr);
  c.SubmitFrom = addrcpy(db::text(old.SubmitFrom), old.SubmitFromAddr);
  c.defbit = old.defbit;
  c.optionbit = old.optionbit;
  c.errorbit = old.errorbit;
  c.replybit = old.replybit;
  c.purgebit = old.purgebit;
  c.WarnPeriod = old.WarnPeriod;
  c.PurgePeriod = old.PurgePeriod;
  c.UpdatePeriod = old.UpdatePeriod;
  db::set_text(c.mailpath, db::text(old.mailpath));
  db::set_text(c.rcvdpath, db::text(old.rcvdpath));
  db::set_text(c.secure, db::text(old.secure));
  db::set_text(c.database, db::text(old.database));
  db::set_text(c.logfile, db::text(old.logfile));
  db::set_text(c.uplinkfile, db::text(old.uplinkfile));
  db::set_text(c.upl_hatchcmd, db::text(old.upl_hatchcmd));
  db::set_text(c.helpfile, db::text(old.helpfile));
  db::set_text(c.editcmd, db::text(old.editcmd));
  db::set_text(c.listfile, db::text(old.listfile));
  db::set_text(c.list_archivecmd, db::text(old.list_archivecmd));
  db::set_text(c.list_hatchcmd, db::text(old.list_hatchcmd));
  db::set_text(c.ann_areatag, db::text(old.ann_areatag));
  db::set_text(c.originline, db::text(old.originline));
  db::set_text(c.filespath, db::text(old.filespath));
  db::set_text(c.rulepath, db::text(old.rulepath));
  return c;
}

Result ver2_database(Files& files, const std::string& name, std::ostream& out) {
  Job job;
  job.path = name;
  // The backup name is the same for every database, whichever configuration named it. While
  // TALWORTH.V1D exists, converting another version 1 database stops with kBackupExists until that
  // file is moved or deleted.
  job.backup = "TALWORTH.V1D";
  job.already_done = "This is already a version 2 database";
  job.already_newer = "This is already a version 3 database";
  job.wrong_version = "This isn't a version 1 database";
  job.converting = "\nConverting database " + name + " to version 2";
  job.saving_backup = "\nSaving backup of version 1 as TALWORTH.V1D";
  job.backup_exists = backup_exists(job.backup);
  job.in_size = v1::echo::kEncodedLength;
  job.out_size = v2::v2echo::kEncodedLength;
  job.check = [](const uint8_t* first, size_t got) {
    // A whole first record is required here, so a file shorter than one echo record is reported as
    // the wrong version.
    return check(first, got, v1::echo::kEncodedLength);
  };
  // Wraps echo_from between decode and encode. one_record keeps its default of false, so the
  // conversion runs through the file record by record.
  job.convert = upgrade::record_conversion<v1::echo>(echo_from);
  return upgrade::convert_in_place(files, job, out);
}

Result ver2_groups(Files& files, std::ostream& out) {
  Job job;
  // Both names are fixed; unlike the database, the group file is not looked up in a configuration.
  job.path = "TALWORTH.GRP";
  job.backup = "TALWORTH.V1G";
  job.already_done = "This is already a version 2 group database";
  job.already_newer = "This is already a version 3 group database";
  job.wrong_version = "This isn't a version 1 group database";
  job.converting = "\nConverting group database to version 2";
  job.saving_backup = "\nSaving backup of version 1 as TALWORTH.V1G";
  job.backup_exists = backup_exists(job.backup);
  job.in_size = v1::group::kEncodedLength;
  job.out_size = v2::v2group::kEncodedLength;
  job.check = [](const uint8_t* first, size_t got) {
    return check(first, got, v1::group::kEncodedLength);
  };
  job.convert = upgrade::record_conversion<v1::group>(group_from);
  return upgrade::convert_in_place(files, job, out);
}

Result ver2_config(Files& files, std::ostream& out) {
  return convert_config(files, "TALWORTH.CFG", "TALWORTH.V1C", out);
}

Result ver2_brindle(Files& files, std::ostream& out) {
  return convert_config(files, "BRINDLE.CFG", "BRINDLE.V1C", out);
}

int run(const std::vector<std::string>& args, Files& files, std::ostream& out) {
  // The order must follow the fields of Conversions: config, groups, brindle, database. The first
  // three have the same signature, so the compiler would not notice a swap.
  return upgrade::run_conversion(args, files, out,
                                 {ver2_config, ver2_groups, ver2_brindle, ver2_database});
}

}  // namespace upgrade2
