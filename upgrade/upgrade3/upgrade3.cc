// The version 2 to 3 conversions (see upgrade3.h).
#include "upgrade/upgrade3/upgrade3.h"

#include "upgrade/common/program.h"

namespace upgrade3 {

using upgrade::backup_exists;
using upgrade::Files;
using upgrade::Job;
using upgrade::Result;
using upgrade::Verdict;

namespace {

// A database or group file: the first record must be complete to count as
// version 2.
Verdict check_records(const uint8_t* first, size_t got, size_t record) {
  // An empty file has no version byte, so this test has to come before first[0] is read.
  if (got == 0) return Verdict::kWrongVersion;
  // The version byte alone decides here, whatever the length, so a short file that begins with the
  // version-3 byte is also reported as already converted.
  if (first[0] == db::kRecordVersion) return Verdict::kAlreadyDone;
  // The length is compared because a file that ends inside its first record has nothing whole to
  // convert; a partial record later in the file does not matter to this check.
  if (first[0] == v2::kVersion && got == record) return Verdict::kConvert;
  return Verdict::kWrongVersion;
}

// A configuration may be the shorter record upgrade2 writes; it must hold at
// least the fields that are copied.
Verdict check_config(const uint8_t* first, size_t got) {
  if (got == 0) return Verdict::kWrongVersion;
  if (first[0] == db::kRecordVersion) return Verdict::kAlreadyDone;
  // At least, not exactly: v2Config and the shorter v2SavedConfig both begin with the v2ConfigHead
  // fields, and whatever follows them is not needed.
  if (first[0] == v2::kVersion && got >= v2::v2ConfigHead::kEncodedLength)
    return Verdict::kConvert;
  return Verdict::kWrongVersion;
}

// The configuration conversion shared by TALWORTH.CFG and BRINDLE.CFG.
Result convert_config(Files& files, const std::string& path, const std::string& backup,
                      const std::string& already_done, const std::string& wrong_version,
                      std::ostream& out) {
  // Declared outside the lambda because the conversion fills it by reference while
  // convert_in_place runs, and it is read again afterwards.
  std::string database;
  Job job;
  job.path = path;
  job.backup = backup;
  job.already_done = already_done;
  job.wrong_version = wrong_version;
  job.converting = "\nConverting configuration file to version 3";
  job.saving_backup = "\nSaving backup of version 2 as " + backup;
  job.backup_exists = backup_exists(backup);
  // This is the size of the longer record. A file holding the shorter one gives check_config a
  // smaller count, which it accepts as long as the head is complete.
  job.in_size = v2::v2Config::kEncodedLength;
  job.out_size = db::v3Config::kEncodedLength;
  job.one_record = true;
  job.check = check_config;
  job.convert = [&database](const uint8_t* in, uint8_t* made) {
    // Only the head is decoded, so the different tails of the two configuration layouts never have
    // to be told apart.
    v2::v2ConfigHead old;
    v2::decode(in, old);
    db::v3Config now = config_from(old);
    // The text is copied into a string that outlives `now`, which is gone when the lambda returns.
    database = std::string(db::text(now.database));
    db::encode(now, made);
  };
  Result r = upgrade::convert_in_place(files, job, out);
  // Only a configuration converted in this run leads on to its database. One that is already
  // version 3, or is held up by an existing backup, stops here; the database can still be
  // converted by giving its name as the argument.
  if (r != Result::kConverted) return r;
  return ver3_database(files, database, out);
}

}  // namespace

// Text goes through db::text and db::set_text instead of a raw array copy, so bytes after a
// terminator are left behind and a full field without one is cut to fit.
db::Node nodecopy(const v2::v2Node& old) {
  db::Node n;
  n.zone = old.zone;
  n.net = old.net;
  n.node = old.node;
  n.point = old.point;
  db::set_text(n.domain, db::text(old.domain));
  std::string_view name = db::text(old.name);
  db::set_text(n.name, name);
  if (name.find('@') != std::string_view::npos) db::set_text(n.email, name);
  return n;
}

// Starts from a new v3echo and assigns only what is carried over, so OtherFlag, deletion and space
// are dropped simply by not being mentioned. A field added to v3echo keeps its initial value until
// it is assigned here.
db::v3echo echo_from(const v2::v2echo& old) {
  db::v3echo e;
  // Set from the constant and not copied from the old record: this is the byte by which
  // check_records recognises a converted file on the next run.
  e.version = db::kRecordVersion;
  db::set_text(e.areatag, db::text(old.areatag));
  db::set_text(e.ShortDesc, db::text(old.ShortDesc));
  db::set_text(e.Restr, db::text(old.Restr));
  e.Msgr = nodecopy(old.Msgr);
  // The old record has room for more moderators than the three kept here; Mod[3] and Mod[4] are
  // dropped.
  for (int i = 0; i < 3; ++i) e.Mod[i] = nodecopy(old.Mod[i]);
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
  db::set_text(e.LongDesc, db::text(old.LongDesc));
  return e;
}

db::v3group group_from(const v2::v2group& old) {
  db::v3group g;
  g.version = db::kRecordVersion;
  db::set_text(g.abbr, db::text(old.abbr));
  db::set_text(g.ann_areatag, db::text(old.ann_areatag));
  db::set_text(g.listfile, db::text(old.listfile));
  db::set_text(g.uplinkfile, db::text(old.uplinkfile));
  g.ListKeeper = nodecopy(old.ListKeeper);
  // Only the first contact is carried over. Contact[1] and Empty are dropped, as are the long
  // description, password and dates.
  g.Contact[0] = nodecopy(old.Contact[0]);
  db::set_text(g.network, db::text(old.network));
  g.zone = old.zone;
  db::set_text(g.ShortDesc, db::text(old.ShortDesc));
  db::set_text(g.Infofile, db::text(old.Infofile));
  db::set_text(g.Adfile, db::text(old.Adfile));
  g.ActiveStatus = old.ActiveStatus;
  return g;
}

// Taking the head lets one function serve both configuration layouts, since it depends on nothing
// that comes after SubmitFrom.
db::v3Config config_from(const v2::v2ConfigHead& old) {
  db::v3Config c;
  c.version = db::kRecordVersion;
  c.ListKeeper = nodecopy(old.ListKeeper);
  c.OtherListKeeper = nodecopy(old.OtherListKeeper);
  c.SubmitFrom = nodecopy(old.SubmitFrom);
  c.defbit = old.defbit;
  c.optionbit = old.optionbit;
  c.errorbit = old.errorbit;
  // This and purgebit are stored in one byte in version 3, so the casts keep the low eight bits: 4
  // stays 4, but 260 would become 4 as well.
  c.replybit = static_cast<uint8_t>(old.replybit);
  c.purgebit = static_cast<uint8_t>(old.purgebit);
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

Result ver3_database(Files& files, const std::string& name, std::ostream& out) {
  Job job;
  job.path = name;
  // The backup name does not depend on the database name, so a second database converted in the
  // same directory is stopped until the first backup is moved away.
  job.backup = "TALWORTH.V2D";
  job.already_done = "\nThis is already a version 3 database";
  job.wrong_version = "\nThis isn't a version 2 database";
  job.converting = "\nConverting database " + name + " to version 3";
  job.saving_backup = "\nSaving backup of version 2 as TALWORTH.V2D";
  job.backup_exists = backup_exists(job.backup);
  job.in_size = v2::v2echo::kEncodedLength;
  job.out_size = db::v3echo::kEncodedLength;
  // The job passes only the bytes and their count, so the lambda supplies the record length that a
  // complete first record must have.
  job.check = [](const uint8_t* first, size_t got) {
    return check_records(first, got, v2::v2echo::kEncodedLength);
  };
  job.convert = upgrade::record_conversion<v2::v2echo>(echo_from);
  return upgrade::convert_in_place(files, job, out);
}

Result ver3_groups(Files& files, std::ostream& out) {
  Job job;
  job.path = "TALWORTH.GRP";
  job.backup = "TALWORTH.V2G";
  job.already_done = "\nThis is already a version 3 group database";
  job.wrong_version = "\nThis isn't a version 2 group database";
  job.converting = "\nConverting group database to version 3";
  job.saving_backup = "\nSaving backup of version 2 as TALWORTH.V2G";
  job.backup_exists = backup_exists(job.backup);
  job.in_size = v2::v2group::kEncodedLength;
  job.out_size = db::v3group::kEncodedLength;
  job.check = [](const uint8_t* first, size_t got) {
    return check_records(first, got, v2::v2group::kEncodedLength);
  };
  job.convert = upgrade::record_conversion<v2::v2group>(group_from);
  return upgrade::convert_in_place(files, job, out);
}

Result ver3_config(Files& files, std::ostream& out) {
  return convert_config(files, "TALWORTH.CFG", "TALWORTH.V2C",
                        "\nThis is already a version 3 configuration file",
                        "\nThis isn't a version 2 configuration file", out);
}

Result ver3_brindle(Files& files, std::ostream& out) {
  return convert_config(files, "BRINDLE.CFG", "BRINDLE.V2C",
                        "\nThis is already a version 3 brindle configuration file",
                        "\nThis isn't a version 2 brindle configuration file", out);
}

int run(const std::vector<std::string>& args, Files& files, std::ostream& out) {
  // The functions are matched by position. The first three have the same signature, so swapping
  // them would still compile but convert the wrong file for a given word.
  return upgrade::run_conversion(args, files, out,
                                 {ver3_config, ver3_groups, ver3_brindle, ver3_database});
}

}  // namespace upgrade3
