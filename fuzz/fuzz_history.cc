// The history file TALWORTH.HIS: the input is the file, printed whole, by
// tag and from a date, packed, and appended to.
#include "db/history.h"
#include "fuzz/support.h"

namespace {

// Each input is used twice: as bare records through the round-trip check, then as the history file
// of a session in which the program runs six times. The runs share one in-memory file system, so
// the file as PACK leaves it is what the later HISTORY and TRAFFIC runs start from. The seeds are
// encoded records, whole or cut.
std::string entry(db::date when, const char* tag, const char* action, const char* name) {
  db::HistoryEntry e;
  e.when = when;
  db::set_text(e.tag, tag);
  db::set_text(e.action, action);
  db::set_text(e.name, name);
  std::string s(db::HistoryEntry::kEncodedLength, '\0');
  db::encode(e, reinterpret_cast<uint8_t*>(s.data()));
  return s;
}

void make_seeds(fuzz::SeedWriter& w) {
  std::string h = entry({1998, 1, 2}, "History file", "created", "Talworth") +
                  entry({2025, 30, 11}, "ALPHA", "added", "Jo Moderator") +
                  entry({2026, 20, 12}, "GAMMA", "updated", "Jo Moderator") +
                  entry({99, 1, 1}, "ALPHA", "dropped", "Someone");
  w.add("four", h);
  w.add("cut", h.substr(0, 200));
  // Dates are given as year, day, month, so the first is day 40 of month 13 in year -5.
  w.add("bad-dates", entry({-5, 40, 13}, "ALPHA", "added", "X") + entry({32767, 0, 0}, "B", "a", "Y"));
}

}  // namespace

BRINDLE_FUZZ_SEEDS(make_seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::check_round_trip<db::HistoryEntry>(data, size);
  fuzz::Session s;
  s.add_standard_files();
  s.add_file(db::kHistoryFile, fuzz::bytes(data, size));
  s.run({"HISTORY"});
  s.run({"HISTORY", "ALPHA"});
  s.run({"HISTORY", "12/1"});
  s.run({"HISTORY", "1/1/99", "PACK"});
  s.run({"HISTORY"});
  // NONE.TXT is not among the session's files, so the command gets a count file that does not
  // exist.
  s.run({"TRAFFIC", "NONE.TXT"});
  return 0;
}
