// COPY: echo records of the open database copied into another database file
// (created when it does not exist). The records are chosen by a selection
// much like LIST's; for a tag the destination already holds the record is
// skipped, updated or asked about; the password travels only on request; and
// a copied record can be marked deleted in the source ("moved").
#pragma once

#include "db/session.h"
#include <cstdint>
#include <memory>
#include <string_view>
#include <string>
#include <vector>

#include "db/database.h"
#include "exchange/common.h"
#include "platform/platform.h"

namespace commands {

// The options of one COPY command, all off at its start.
struct CopyOptions {
  bool auto_update = false;        // "/U": update an existing record unasked
  bool auto_skip = false;          // "/S": leave an existing record unasked
  bool auto_append = false;        // "/A", or a new destination: no search
  bool copy_passwords = false;     // "/P": the password travels with the copy
  bool delete_after_copy = false;  // "/D": mark the source record deleted
};

// The destination database of one COPY, with the index of the tags it holds.
struct CopyTarget {
  std::string name;
  db::Database db;
  // Set when a record could not be written: the command stops.
  bool write_failed = false;
  // A result that ends the run, met while copying (a question, the history):
  // the copy stops there.
  int stop = 0;
  bool halted() const { return write_failed || stop != 0; }
  // Copies to append that wait to go to the file together: their encoded
  // records, their tags (a few dozen at most) and a hash of each tag in
  // capitals, to pass over the others quickly.
  std::vector<uint8_t> pending;
  std::vector<std::string> pending_tags;
  std::vector<uint32_t> pending_hashes;
  // Whether a waiting copy has the tag, letters a to z taken as capitals.
  bool is_pending(std::string_view tag) const;
  // Reads the tags of the whole file once. False on a read failure.
  bool load_tags();
  // Appends the waiting copies in one write and reports each that went in
  // ("Copied record ..."); false (and write_failed) when not all did.
  bool flush();
};

// Copies `e` (read from record `source_record` of s.db) into the destination
// under the options; `e` is left as copied (no password unless passwords are
// copied; marked deleted once moved). 0 copied, 1 skipped or failed, 2
// updated, 99 when the destination cannot be positioned for an update. A
// failed write sets target.write_failed. A record is marked deleted in the
// source only once its copy is written whole. A question or history entry
// that ends the run returns its result at once.
[[nodiscard]] int copy_record(db::Session& s, db::v3echo& e, CopyTarget& target,
                              const CopyOptions& options, long source_record);

// The COPY command: slot 2 the selection, slot 3 the destination. 0; 1 when
// an input is missing, the switches contradict each other, the destination
// cannot be opened or created or is the open database itself, the source
// cannot be read or a record cannot be written (which stops the copy); 99 when an areas file fails.
// A result that ends the run stops the copy and is returned.
[[nodiscard]] int copy_echoes(db::Session& s);

}  // namespace commands
