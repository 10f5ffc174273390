// The history file TALWORTH.HIS: one 86-byte entry per change of an echo
// (date, area tag, action word, who did it), shared in format with the list
// keeper's program. write_history appends an entry for an echo to the run's
// open history file; the HISTORY command prints the entries or packs the file.
// The open file is held by the caller (the session's history_file): empty
// until the first entry of a run opens it.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "db/records.h"
#include "platform/platform.h"

namespace db {

struct Session;

constexpr const char* kHistoryFile = "TALWORTH.HIS";
constexpr const char* kHistoryPackFile = "TALWORTH.NHS";

// One history entry as it lies in the file (86 bytes, packed).
struct HistoryEntry {
  static constexpr size_t kEncodedLength = 86;
  date when;            // offset 0
  char tag[36] = {};    // offset 4
  char action[10] = {}; // offset 40: at most 9 characters
  char name[36] = {};   // offset 50
  bool operator==(const HistoryEntry&) const = default;
};
void encode(const HistoryEntry& e, uint8_t* out);
void decode(const uint8_t* in, HistoryEntry& e);

// Today's date from the system clock, with a four-digit year.
date today();

// A stored year with four digits: below 100 adds 1900, and a year then still
// below 1980 adds 100 (99 -> 1999, 5 -> 2005, 1979 -> 2079).
int normalise_year(int year);

// Appends an entry for the tag of `echo` to the history file held in
// `history`: the action word cut to 9 characters, the name, today's date. A
// new file first gets the entry "History file" / "created" / "Talworth". 0,
// or end_run(kExitWriteFailed) (base/result.h) when the file cannot be opened
// or written whole, or when a log fails as the change is flushed: the command
// stops there and the caller hands the result up.
//
// The file is opened at the first entry of a run and kept open in `history`
// (opened again when it went away meanwhile); each entry is written whole (or
// the file is cut back) and reaches the disk with the log lines of the change
// before write_history returns. A failed write is reported with the path and
// the system's reason (base::report_write_failure) before that result.
[[nodiscard]] int write_history(std::unique_ptr<platform::File>& history, const v3echo& echo,
                  std::string_view action, std::string_view name);

// A run of changes reported together (records that went into the database
// in one write): while one lives, the entries of write_history wait in the
// buffer of the file held in `history` (the holder the entries are written
// through) and reach the disk, with the log lines, at end(), in one write. A
// batch left without end() (a command stopped by a failure) still puts what
// it holds into the file, without reporting.
class HistoryBatch {
 public:
  explicit HistoryBatch(std::unique_ptr<platform::File>& history);
  ~HistoryBatch();
  HistoryBatch(const HistoryBatch&) = delete;
  HistoryBatch& operator=(const HistoryBatch&) = delete;
  // The entries and the log lines to the disk; 0, or
  // end_run(kExitWriteFailed) when the history or a log could not take them
  // (reported as write_history reports it).
  [[nodiscard]] int end();

 private:
  std::unique_ptr<platform::File>& history_;
  bool ended_ = false;
};
// Closes the history file held in `history` (the end of a run, or before the
// file is packed).
void close_history(std::unique_ptr<platform::File>& history);

// The HISTORY command: argument slot 2 of the session a tag or a "from" date
// (month/day or month/day/year), slot 3 "PACK"; a pack first closes the
// session's history file. Prints the selected entries to `out`, or
// with PACK keeps only the entries from the date on. 0, or 2 when a file
// cannot be opened (1 when the packed copy cannot be written or put in place).
int history_report(Session& s, platform::File& out);

}  // namespace db
