// The echo database file and its area index (see database.h).
#include "db/database.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/log.h"
#include "base/result.h"
#include "db/records.h"
#include "db/session.h"

namespace db {

namespace {

// Records read at a time in the sequential passes (about 256 KiB).
constexpr uint32_t kScanBlock = 106;
// The tag is bytes 1 to 36 of an encoded record.
constexpr size_t kTagOffset = 1;

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

std::string_view tag_view(const char* t) {
  return std::string_view(t, strnlen(t, Database::kTagBytes));
}

// Never 0, which marks an empty slot of the table.
uint8_t print_of(uint32_t hash) {
  const auto p = static_cast<uint8_t>(hash >> 24);
  return p != 0 ? p : 1;
}

}  // namespace

uint32_t hash_tag(std::string_view tag) {
  uint32_t h = 2166136261u;
  for (char c : tag) h = (h ^ upper(static_cast<uint8_t>(c))) * 16777619u;
  // Tags that differ only in their last characters must spread over the
  // table as well.
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  return h;
}

// Letter case aside (ASCII letters, as strncasecmp in the program's "C"
// locale), compared from the end: numbered tags differ there, and a lookup
// that reads the index through compares against every tag of its length.
bool same_tag(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = a.size(); i-- > 0;)
    if (upper(static_cast<uint8_t>(a[i])) != upper(static_cast<uint8_t>(b[i]))) return false;
  return true;
}

Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

Database::Open Database::open(std::string_view path, bool create) {
  close();
  auto& fs = platform::fs();
  platform::FileKind kind = fs.kind(path);
  if (kind == platform::FileKind::kDirectory || kind == platform::FileKind::kOther)
    return Open::kNotRegular;
  auto f = fs.open_random(path, true);
  Open result = Open::kOpened;
  // Only a missing file is created: a new file over one that exists but
  // could not be opened for update would empty it.
  if (!f && create && kind == platform::FileKind::kMissing) {
    if (auto made = fs.open(path, "w+b")) {
      made.reset();
      f = fs.open_random(path, true);
      result = Open::kCreated;
    }
  }
  if (!f) return fs.kind(path) == platform::FileKind::kOther ? Open::kNotRegular : Open::kFailed;
  file_ = std::move(f);
  path_ = std::string(path);
  writable_ = true;
  return result;
}

Database::Open Database::open_for_reading(std::string_view path) {
  close();
  auto& fs = platform::fs();
  platform::FileKind kind = fs.kind(path);
  if (kind == platform::FileKind::kDirectory || kind == platform::FileKind::kOther)
    return Open::kNotRegular;
  file_ = fs.open_random(path, false);
  if (!file_) return Open::kFailed;
  path_ = std::string(path);
  writable_ = false;
  return Open::kOpened;
}

void Database::attach(std::unique_ptr<platform::RandomFile> file, std::string path) {
  close();
  file_ = std::move(file);
  path_ = std::move(path);
  writable_ = true;
}

void Database::attach(std::unique_ptr<platform::File> file, std::string path) {
  attach(platform::random_access(std::move(file)), std::move(path));
}

void Database::close() {
  file_.reset();
  path_.clear();
  current_.reset();
  clear_index();
}

bool Database::version_ok(v3echo* first) {
  if (!file_ || file_->size() <= 0) return true;
  // A file shorter than one record still has a first byte to judge by.
  uint8_t buf[v3echo::kEncodedLength] = {};
  size_t got = file_->read_at(0, buf, sizeof buf);
  if (first) decode(buf, *first);
  return got == 0 || static_cast<int8_t>(buf[0]) == kRecordVersion;
}

int64_t Database::file_bytes() { return file_ ? file_->size() : 0; }

uint32_t Database::file_records() {
  int64_t len = file_bytes();
  return len > 0 ? static_cast<uint32_t>(len / kRecordBytes) : 0;
}

void Database::clear_index() {
  chunks_.clear();
  chunks_.shrink_to_fit();
  text_.clear();
  text_.shrink_to_fit();
  text_used_ = 0;
  count_ = 0;
  index_goal_ = 0;
  table_.clear();
  table_.shrink_to_fit();
  table_prints_.clear();
  table_prints_.shrink_to_fit();
  table_valid_ = false;
  table_used_ = 0;
  unindexed_finds_ = 0;
}

uint32_t Database::store_text(const char* t, size_t len) {
  if (text_.empty() || text_used_ + len > kTextChunk) {
    text_.push_back(std::make_unique<char[]>(kTextChunk));
    text_used_ = 0;
  }
  const uint32_t at = static_cast<uint32_t>((text_.size() - 1) * kTextChunk + text_used_);
  std::memcpy(text_.back().get() + text_used_, t, len);
  text_used_ += static_cast<uint32_t>(len);
  return at;
}

void Database::set_entry(uint32_t n, const uint8_t* tag36) {
  Entry& e = entry(n);
  const char* t = reinterpret_cast<const char*>(tag36);
  const size_t len = strnlen(t, kTagBytes);
  e.at = store_text(t, len);
  e.len = static_cast<uint8_t>(len);
  e.key = tag36[0];
  // The hash byte is kept only while the lookup table is.
  if (table_valid_) e.print = print_of(hash_tag(std::string_view(t, len)));
}

void Database::push_entry(const uint8_t* tag36) {
  if (count_ % kChunk == 0 && count_ / kChunk == chunks_.size())
    chunks_.push_back(std::make_unique<Entry[]>(kChunk));
  uint32_t n = count_++;
  set_entry(n, tag36);
  entry(n).mark = 0;
}

bool Database::load_index(v3echo* last) {
  clear_index();
  index_failed_ = false;
  if (!file_) return false;
  const uint32_t count = file_records();
  chunks_.reserve((count + kChunk - 1) / kChunk);
  bool ok = scan(0, [&](uint32_t n, const uint8_t* rec) {
    push_entry(rec + kTagOffset);
    if (last && n + 1 == count) decode(rec, *last);
    return n + 1 < count;
  });
  if (!ok || count_ != count) {
    clear_index();
    return false;
  }
  return true;
}

bool Database::load_index_later(v3echo* last) {
  clear_index();
  index_failed_ = false;
  if (!file_) return false;
  const uint32_t count = file_records();
  if (count == 0) return true;
  uint8_t buf[v3echo::kEncodedLength];
  if (!read_raw(count - 1, 1, buf)) return false;
  if (last) decode(buf, *last);
  chunks_.reserve((count + kChunk - 1) / kChunk);
  index_goal_ = count;
  return true;
}

void Database::read_rest_of_index() const {
  // The index is what the file holds: reading the part not read yet leaves
  // the database as it was.
  Database& self = const_cast<Database&>(*this);
  const uint32_t goal = index_goal_;
  // scan() takes each record it passes into the index.
  const bool whole = self.scan(count_, [goal](uint32_t n, const uint8_t*) { return n + 1 < goal; });
  if (!whole || count_ != goal) {
    self.clear_index();
    self.index_failed_ = true;
  }
  self.index_goal_ = 0;
}

std::string_view Database::tag(uint32_t n) const {
  complete_index();
  if (n >= count_) return {};
  const Entry& e = entry(n);
  return std::string_view(text_[e.at / kTextChunk].get() + e.at % kTextChunk, e.len);
}

uint8_t Database::key_letter(uint32_t n) const {
  complete_index();
  return n < count_ ? entry(n).key : 0;
}

uint8_t Database::mark(uint32_t n) const {
  complete_index();
  return n < count_ ? entry(n).mark : 0;
}

void Database::set_mark(uint32_t n, uint8_t m) {
  complete_index();
  if (n < count_) entry(n).mark = m;
}

void Database::table_insert(uint32_t n) const {
  const std::string_view t = tag(n);
  const uint32_t h = hash_tag(t);
  const Entry& mine = entry(n);
  mine.print = print_of(h);
  const size_t mask = table_.size() - 1;
  // The probes look at the fingerprints alone (a byte per slot, 0 for an
  // empty one): the record numbers and entries only where a print matches.
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const uint8_t p = table_prints_[i];
    if (p == 0) {
      table_[i] = n + 1;
      table_prints_[i] = mine.print;
      ++table_used_;
      return;
    }
    // An earlier record of the same tag is the one a lookup finds. The
    // slot's own fingerprint spares a visit to the entry of every other tag.
    if (p != mine.print) continue;
    const uint32_t slot = table_[i];
    const Entry& e = entry(slot - 1);
    if (e.len == mine.len && same_tag(tag(slot - 1), t)) {
      if (n < slot - 1) table_[i] = n + 1;
      return;
    }
  }
}

void Database::build_table() const {
  // Built at most half full: the lookups that find nothing (every new tag
  // of an import) stop after a probe or two, and as many records again can
  // be appended before the table is built anew.
  size_t cap = 16;
  while (cap / 2 < count_ + 1) cap *= 2;
  // The old table goes first: the two are never held at once.
  table_.clear();
  table_.shrink_to_fit();
  table_prints_.clear();
  table_prints_.shrink_to_fit();
  table_.assign(cap, 0);
  table_prints_.assign(cap, 0);
  table_used_ = 0;
  // Each insert goes to a slot anywhere in the table: the slot of a record
  // some way ahead is asked for from memory while this one goes in.
  constexpr uint32_t kAhead = 16;
  const size_t mask = cap - 1;
  for (uint32_t n = 0; n < count_; ++n) {
    if (n + kAhead < count_) {
      const size_t at = hash_tag(tag(n + kAhead)) & mask;
      __builtin_prefetch(&table_prints_[at], 1);
      __builtin_prefetch(&table_[at], 1);
    }
    table_insert(n);
  }
  table_valid_ = true;
}

std::optional<uint32_t> Database::find(std::string_view wanted) const {
  complete_index();
  if (count_ == 0) return std::nullopt;
  if (!table_valid_ && ++unindexed_finds_ == 1) {
    // One lookup alone (a start with -f) reads the index through; a second
    // one pays for the table that all later ones use.
    for (uint32_t n = 0; n < count_; ++n) {
      const Entry& e = entry(n);
      if (e.len == wanted.size() && same_tag(tag(n), wanted)) return n;
    }
    return std::nullopt;
  }
  if (!table_valid_) build_table();
  const size_t mask = table_.size() - 1;
  const uint32_t h = hash_tag(wanted);
  const uint8_t print = print_of(h);
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const uint8_t p = table_prints_[i];
    if (p == 0) return std::nullopt;
    if (p != print) continue;
    const uint32_t slot = table_[i];
    const Entry& e = entry(slot - 1);
    if (e.len == wanted.size() && same_tag(tag(slot - 1), wanted)) return slot - 1;
  }
}

void Database::prefetch_find(std::string_view wanted) const {
  if (!table_valid_ || table_.empty()) return;
  const size_t at = hash_tag(wanted) & (table_.size() - 1);
  __builtin_prefetch(&table_prints_[at]);
  __builtin_prefetch(&table_[at]);
}

bool Database::read_raw(uint32_t first, uint32_t count, uint8_t* buf) {
  if (!file_) return false;
  const size_t want = static_cast<size_t>(count) * v3echo::kEncodedLength;
  return file_->read_at(static_cast<int64_t>(first) * kRecordBytes, buf, want) == want;
}

bool Database::read(uint32_t n, v3echo& rec) {
  uint8_t buf[v3echo::kEncodedLength];
  if (!read_raw(n, 1, buf)) return false;
  decode(buf, rec);
  current_ = n;
  return true;
}

bool Database::write(uint32_t n, const v3echo& rec) {
  if (!file_ || !writable_) return false;
  complete_index();
  const int64_t at = static_cast<int64_t>(n) * kRecordBytes;
  uint8_t old[v3echo::kEncodedLength];
  const bool had_old = at + kRecordBytes <= file_->size() && read_raw(n, 1, old);
  uint8_t buf[v3echo::kEncodedLength];
  encode(rec, buf);
  if (file_->write_at(at, buf, sizeof buf) != sizeof buf) {
    // Half a new record over half the old one is neither: put the old back.
    if (had_old) file_->write_at(at, old, sizeof old);
    return false;
  }
  current_ = n;
  if (n < count_) {
    const std::string_view now = tag_view(reinterpret_cast<const char*>(buf + kTagOffset));
    // The tag store keeps the text of an unchanged tag.
    if (tag(n) != now || entry(n).key != buf[kTagOffset]) {
      if (!same_tag(tag(n), now)) {
        table_valid_ = false;
        unindexed_finds_ = 0;
      }
      set_entry(n, buf + kTagOffset);
    }
  }
  return true;
}

bool Database::append(const v3echo& rec) {
  uint8_t buf[v3echo::kEncodedLength];
  encode(rec, buf);
  return append_encoded(buf, 1) == 1;
}

uint32_t Database::append_encoded(const uint8_t* recs, uint32_t count) {
  if (!file_ || !writable_ || count == 0) return 0;
  complete_index();
  const int64_t before = file_->size();
  if (before < 0) return 0;
  // New records start on a record boundary; a partial tail is kept aside so
  // that a failed append can put the file back as it was.
  const int64_t start = before - before % kRecordBytes;
  std::string tail;
  if (start != before) {
    tail.resize(static_cast<size_t>(before - start));
    if (file_->read_at(start, tail.data(), tail.size()) != tail.size()) return 0;
  }
  const size_t want = static_cast<size_t>(count) * v3echo::kEncodedLength;
  const size_t done = file_->write_at(start, recs, want);
  const uint32_t whole = static_cast<uint32_t>(done / v3echo::kEncodedLength);
  if (done != want) {
    // Half a record must not stay behind.
    file_->truncate(start + static_cast<int64_t>(whole) * kRecordBytes);
    if (whole == 0 && !tail.empty()) file_->write_at(start, tail.data(), tail.size());
  }
  const uint32_t first = static_cast<uint32_t>(start / kRecordBytes);
  if (whole > 0) current_ = first + whole - 1;
  // The index grows only when it describes the whole file.
  if (first == count_) {
    if (table_valid_) {
      // The slots of the new tags are asked for from memory all at once,
      // before they are filled one by one.
      const size_t mask = table_.size() - 1;
      for (uint32_t i = 0; i < whole; ++i) {
        const char* t = reinterpret_cast<const char*>(
            recs + static_cast<size_t>(i) * v3echo::kEncodedLength + kTagOffset);
        const size_t at = hash_tag(tag_view(t)) & mask;
        __builtin_prefetch(&table_prints_[at], 1);
        __builtin_prefetch(&table_[at], 1);
      }
    }
    for (uint32_t i = 0; i < whole; ++i) {
      push_entry(recs + static_cast<size_t>(i) * v3echo::kEncodedLength + kTagOffset);
      if (table_valid_) {
        if ((table_used_ + 1) * 10 > table_.size() * 8)
          build_table();
        else
          table_insert(first + i);
      }
    }
  }
  return whole;
}

bool Database::scan(uint32_t first, const std::function<bool(uint32_t, const uint8_t*)>& visit) {
  if (!file_) return false;
  const uint32_t count = file_records();
  if (first >= count) return true;
  std::vector<uint8_t> buf(static_cast<size_t>(std::min(kScanBlock, count - first)) *
                           v3echo::kEncodedLength);
  for (uint32_t n = first; n < count;) {
    const uint32_t k = std::min(kScanBlock, count - n);
    const size_t want = static_cast<size_t>(k) * v3echo::kEncodedLength;
    const size_t got = file_->read_at(static_cast<int64_t>(n) * kRecordBytes, buf.data(), want);
    const uint32_t whole = static_cast<uint32_t>(got / v3echo::kEncodedLength);
    for (uint32_t i = 0; i < whole; ++i) {
      const uint8_t* rec = buf.data() + static_cast<size_t>(i) * v3echo::kEncodedLength;
      // A pass over the records the index has not read yet reads them for it.
      if (n + i == count_ && count_ < index_goal_) push_entry(rec + kTagOffset);
      if (!visit(n + i, rec)) return true;
    }
    if (got != want) return false;
    n += k;
  }
  return true;
}

std::optional<platform::FileError> Database::replace(
    const std::string& work, const std::string& backup, bool keep_backup,
    const std::function<bool(platform::File&)>& write) {
  auto& fs = platform::fs();
  const std::string path = path_;
  platform::ReplacePlan plan{path, work, backup, keep_backup};
  // The new file takes the name the old one has on disk, letter case
  // included, whatever case the configuration or the command line used.
  if (auto st = fs.stat(path)) {
    size_t cut = path.find_last_of("/\\:");
    plan.target = (cut == std::string::npos ? std::string() : path.substr(0, cut + 1)) + st->name;
  }
  clear_index();
  auto e = platform::replace_file(fs, plan, [&](platform::File& f) { return write(f); });
  // Whichever file the name now holds is opened again.
  file_.reset();
  current_.reset();
  file_ = fs.open_random(path, true);
  if (!file_) path_.clear();
  return e;
}

std::string Database::last_error() const { return platform::fs().last_error(); }

// ------------------------------------------------- a run's open database

bool check_version(Session& s) {
  if (s.skip_version) return true;
  if (s.db.version_ok()) return true;
  platform::print(platform::out(), "This is not a version %d database", kRecordVersion);
  platform::out().put("You need to update files with upgrade3\n");
  return false;
}

int check_version_or_end(Session& s) {
  if (check_version(s)) return 0;
  s.db.close();
  return base::end_run(base::kExitOldDatabase);
}

void free_index(Database& db) { db.clear_index(); }

long file_record_count(Database& db) { return static_cast<long>(db.file_records()); }

int build_index(Database& db, v3echo& echo, IndexRead when) {
  free_index(db);
  if (!db.is_open()) return 2;
  long count = file_record_count(db);
  if (count == 0) {
    platform::notice("\nNo entries in selected database");
    // Any key; an extended key whole, so its scan code is not left behind.
    if (platform::console().read_key() == 0) platform::console().read_key();
    return 0;
  }
  platform::notice("\nAllocating index space for " + std::to_string(count) +
                   " entries in selected database");
  const bool read = when == IndexRead::kNow ? db.load_index(&echo) : db.load_index_later(&echo);
  if (!read) return 1;
  db.set_current(static_cast<uint32_t>(count - 1));
  return 0;
}

int find_echo(Database& db, v3echo& echo, const char* tag) {
  if (!tag) return 1;
  std::string wanted(tag, strnlen(tag, 39));
  if (!db.is_open()) return 1;
  auto n = db.find(wanted);
  if (!n || *n >= db.file_records()) return 1;
  return read_echo(db, echo, *n) == 0 ? 0 : 1;
}

int read_echo(Database& db, v3echo& echo, long n) {
  if (!db.is_open() || n < 0) return 1;
  return db.read(static_cast<uint32_t>(n), echo) ? 0 : 1;
}

int rewrite_current(Database& db, const v3echo& echo) {
  if (!db.is_open() || !db.current()) return 1;
  return db.write(*db.current(), echo) ? 0 : 1;
}

void report_write_failure(const Session& s, std::string_view tag) {
  base::report_write_failure(
      "area " + std::string(tag) + " to the database " + std::string(text(s.cfg.database)),
      s.db.last_error());
}

int append_current(Database& db, const v3echo& echo) { return db.append(echo) ? 0 : 1; }

}  // namespace db
