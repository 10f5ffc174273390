// The echo database: one file of 2481-byte v3echo records without a header,
// and its in-memory index of area tags. A Database owns the open file, the
// record count and the index (the tag, key letter and pick mark of every
// record); nothing else in the program reads, writes or positions the file.
// Records are named by their number, counting from 0.
//
// The free functions below it work on a run's open database and the record
// a command works on, both handed to them, as the commands use them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.h"
#include "platform/durable.h"
#include "platform/platform.h"

namespace db {

constexpr int64_t kRecordBytes = static_cast<int64_t>(v3echo::kEncodedLength);

// Area tags are the same with letter case aside (the letters a to z as
// capitals), as the index compares them; the hash takes them alike too.
bool same_tag(std::string_view a, std::string_view b);
uint32_t hash_tag(std::string_view tag);

class Database {
 public:
  static constexpr size_t kTagBytes = sizeof(v3echo{}.areatag);

  Database() = default;
  Database(Database&&) noexcept;
  Database& operator=(Database&&) noexcept;
  ~Database();

  // How an open went.
  enum class Open {
    kOpened,      // the file was there and is open for update
    kCreated,     // there was none: a new, empty one is open
    kNotRegular,  // the name is a fifo, device or directory: left alone
    kFailed,      // it could not be opened (or created)
  };
  // Opens `path` for update; `create` makes a new empty file when there is
  // none (never over a file that exists but could not be opened).
  Open open(std::string_view path, bool create);
  // Opens `path` for reading only (a database to import from).
  Open open_for_reading(std::string_view path);
  // Takes an open file as the database (the stand-ins and test files).
  void attach(std::unique_ptr<platform::RandomFile> file, std::string path = {});
  void attach(std::unique_ptr<platform::File> file, std::string path = {});
  void close();
  bool is_open() const { return file_ != nullptr; }
  // The path given to open() ("" for an attached file).
  const std::string& path() const { return path_; }

  // The version check: true when the file is empty, or its first byte
  // (taken as a signed number) is the record version. The first record, or
  // as much of it as there is, is decoded into `first` when given.
  bool version_ok(v3echo* first = nullptr);

  // Whole records in the file (a partial record at the end does not count).
  uint32_t file_records();
  // The length of the file in bytes.
  int64_t file_bytes();

  // --- the index ---
  // Reads every tag in one sequential pass. false (and an empty index) when
  // a record cannot be read whole; `last` gets the last record when given.
  bool load_index(v3echo* last = nullptr);
  // The same, but the tags are read only when the index is first asked for,
  // or by the first pass over the records from the first (scan), which then
  // reads the file once for both. The last record is read now, into `last`
  // when given; false when it cannot be read. A later read that fails
  // leaves the index empty and index_failed() true, for the caller that
  // chose to read later to look at when its pass is over (no code that
  // writes the database may work on an index read later).
  bool load_index_later(v3echo* last = nullptr);
  bool index_failed() const { return index_failed_; }
  void clear_index();
  // Records known to the index.
  uint32_t size() const {
    complete_index();
    return count_;
  }
  // The tag of record n (its text up to the first NUL, at most 36 bytes).
  std::string_view tag(uint32_t n) const;
  // The first character of record n's tag; 0 for n == size().
  uint8_t key_letter(uint32_t n) const;
  // Record n's pick mark (0 = not marked).
  uint8_t mark(uint32_t n) const;
  void set_mark(uint32_t n, uint8_t m);
  // The lowest-numbered record whose whole tag equals `tag` without regard
  // to letter case; none when there is none.
  std::optional<uint32_t> find(std::string_view tag) const;
  // A hint that find(tag) comes soon: the part of the lookup table it looks
  // at first is asked for from memory now. Changes nothing.
  void prefetch_find(std::string_view tag) const;

  // --- records ---
  // Reads record n; it becomes the record the database stands after.
  bool read(uint32_t n, v3echo& rec);
  // Writes `rec` over record n and keeps the index in step. When the write
  // fails part-way the old bytes are put back.
  bool write(uint32_t n, const v3echo& rec);
  // Appends `rec` after the last whole record: the whole record or nothing
  // (a failure cuts the file back, a partial tail it had is kept). The index
  // grows by the new record, which becomes the record the database stands
  // after.
  bool append(const v3echo& rec);
  // Appends `count` encoded records in one write. Gives how many went in
  // whole, from the first; the rest (and any part of one) is cut off again,
  // as a failed append() would. The index grows by those written.
  uint32_t append_encoded(const uint8_t* recs, uint32_t count);
  // The record last read or appended (none before the first).
  std::optional<uint32_t> current() const { return current_; }
  void set_current(std::optional<uint32_t> n) { current_ = n; }
  // Where a stream over the file would stand: just past the current record.
  int64_t position() const { return current_ ? (*current_ + 1) * kRecordBytes : 0; }

  // Reads records in order from `first`, a block at a time, and gives each
  // to visit(number, encoded bytes); visit returns false to stop. false when
  // a record cannot be read whole (the records before it were visited).
  bool scan(uint32_t first, const std::function<bool(uint32_t, const uint8_t*)>& visit);
  // The records the index would count, read in one call: count records
  // from `first` into `buf` (count × 2481 bytes).
  bool read_raw(uint32_t first, uint32_t count, uint8_t* buf);

  // Writes a new version of the whole file through the durable replace
  // (platform/durable.h): `work` and `backup` are names beside the file.
  // The database is closed while the names change and opened again on the
  // new file (or on the old one when the replace failed). The index is
  // cleared; the caller rebuilds it.
  std::optional<platform::FileError> replace(const std::string& work, const std::string& backup,
                                             bool keep_backup,
                                             const std::function<bool(platform::File&)>& write);

  // The system's reason for the last failure.
  std::string last_error() const;

 private:
  // One record of the index: where its tag text lies in the tag store, its
  // length, the key letter and the pick mark. Eight bytes plus the text, so
  // that the index of a large database stays small.
  struct Entry {
    uint32_t at;
    uint8_t len;
    uint8_t key;
    uint8_t mark;
    // The top bits of the tag's hash, to pass over other tags quickly; set
    // while the lookup table is built.
    mutable uint8_t print;
  };
  static constexpr uint32_t kChunk = 4096;         // entries per allocation
  static constexpr uint32_t kTextChunk = 1 << 16;  // tag store bytes per allocation

  Entry& entry(uint32_t n) { return chunks_[n / kChunk][n % kChunk]; }
  const Entry& entry(uint32_t n) const { return chunks_[n / kChunk][n % kChunk]; }
  void push_entry(const uint8_t* tag36);
  void set_entry(uint32_t n, const uint8_t* tag36);
  // Keeps a tag's text in the tag store; gives its place.
  uint32_t store_text(const char* text, size_t len);
  // Reads the tags that load_index_later left for later, if any.
  void complete_index() const {
    if (count_ < index_goal_) read_rest_of_index();
  }
  void read_rest_of_index() const;
  // The tag table for find(), built on the first lookup.
  void build_table() const;
  void table_insert(uint32_t n) const;

  std::unique_ptr<platform::RandomFile> file_;
  std::string path_;
  bool writable_ = false;
  uint32_t count_ = 0;
  // The records the index will hold once load_index_later's reading is done
  // (while count_ is below it), else 0.
  uint32_t index_goal_ = 0;
  // A reading of the index left for later failed.
  bool index_failed_ = false;
  std::vector<std::unique_ptr<Entry[]>> chunks_;
  std::vector<std::unique_ptr<char[]>> text_;
  uint32_t text_used_ = 0;  // bytes used in the last piece of the tag store
  std::optional<uint32_t> current_;
  // Open addressing with linear probing, built half full and at most 80 %
  // full as records are appended: record number + 1 per slot; the size is a
  // power of two.
  mutable std::vector<uint32_t> table_;
  // The fingerprint of each slot's tag, never 0; 0 = an empty slot.
  mutable std::vector<uint8_t> table_prints_;
  mutable bool table_valid_ = false;
  mutable uint32_t table_used_ = 0;
  mutable uint32_t unindexed_finds_ = 0;  // lookups since the table went
};

// --- a run's open database and the record a command works on ---

struct Session;

// The version check of the session's database. Prints the two-part message
// and gives false for a wrong version, unless "/T" set the session's
// skip-version flag.
bool check_version(Session& s);

// The same for the commands that switch databases: 0, or for a wrong
// version the database is closed and the result ends the run with 13
// (base::end_run).
int check_version_or_end(Session& s);

// Builds the index of `db`: 0 on success (also when empty), 1 on an
// allocation or read failure, 2 when no database is open. `echo` gets the
// last record, which becomes the one last read. kWithFirstPass leaves the
// tags to the first pass over the records (Database::load_index_later): for
// a run that only lists, which then reads the file once.
enum class IndexRead { kNow, kWithFirstPass };
int build_index(Database& db, v3echo& echo, IndexRead when = IndexRead::kNow);
void free_index(Database& db);

// Number of whole records in `db`.
long file_record_count(Database& db);

// Finds the record of `db` whose whole tag equals `tag` (letter case ignored)
// and reads it into `echo` (ui::find_typed_echo asks for the tag). 0 when
// found, 1 otherwise (also for a null tag).
int find_echo(Database& db, v3echo& echo, const char* tag);

// Reads record n of `db` into `echo`; 0 on success.
int read_echo(Database& db, v3echo& echo, long n);
// Writes `echo` over the record of `db` last read (or appended).
int rewrite_current(Database& db, const v3echo& echo);
// Appends `echo` at the end of `db`, growing the index. A failed append
// leaves the file as it was.
int append_current(Database& db, const v3echo& echo);

// Reports a record of the session's database that could not be written, on
// the console and in the log, naming the configured database and the
// system's reason: "Can't write area TAG to the database PATH: REASON".
void report_write_failure(const Session& s, std::string_view tag);


}  // namespace db
