// The history file (see history.h).
#include "db/history.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "base/log.h"
#include "base/result.h"
#include "db/session.h"
#include "platform/durable.h"

namespace db {

using platform::fs;
using platform::Whence;

constexpr size_t kEntryLen = HistoryEntry::kEncodedLength;

void encode(const HistoryEntry& e, uint8_t* out) {
  std::memset(out, 0, kEntryLen);
  encode(e.when, out);
  std::memcpy(out + 4, e.tag, sizeof e.tag);
  std::memcpy(out + 40, e.action, sizeof e.action);
  std::memcpy(out + 50, e.name, sizeof e.name);
}

void decode(const uint8_t* in, HistoryEntry& e) {
  decode(in, e.when);
  std::memcpy(e.tag, in + 4, sizeof e.tag);
  std::memcpy(e.action, in + 40, sizeof e.action);
  std::memcpy(e.name, in + 50, sizeof e.name);
}

date today() {
  std::tm t = platform::clock().local_time(platform::clock().now());
  date d;
  d.da_year = static_cast<int16_t>(t.tm_year + 1900);
  d.da_mon = static_cast<int8_t>(t.tm_mon + 1);
  d.da_day = static_cast<int8_t>(t.tm_mday);
  return d;
}

int normalise_year(int year) {
  if (year < 100) year += 1900;
  if (year < 1980) year += 100;
  return year;
}

namespace {

HistoryEntry make_entry(std::string_view tag, std::string_view action, std::string_view name) {
  HistoryEntry e;
  e.when = today();
  set_text(e.tag, tag);
  set_text(e.action, action);  // the field keeps 9 characters
  set_text(e.name, name);
  return e;
}

// Days compare as (year, month, day).
bool on_or_after(int y, int m, int d, int fy, int fm, int fd) {
  if (y != fy) return y > fy;
  if (m != fm) return m > fm;
  return d >= fd;
}

// Reads up to three numbers, each after at most one separating character, as
// "12/31/99" or "3-15". Returns how many were read.
int read_date_numbers(std::string_view text, int (&numbers)[3]) {
  size_t i = 0;
  int count = 0;
  while (count < 3) {
    if (count > 0) {
      if (i >= text.size()) break;
      ++i;  // the separator, whatever it is
    }
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) break;
    long value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      if (value < 100000) value = value * 10 + (text[i] - '0');
      ++i;
    }
    numbers[count++] = static_cast<int>(negative ? -value : value);
  }
  return count;
}

// The history is read and written only as a regular file (or created where
// there is none); a link, fifo, device or directory at its name is left
// alone.
bool history_is_regular() {
  platform::FileKind k = fs().kind(kHistoryFile);
  return k == platform::FileKind::kMissing || k == platform::FileKind::kRegular;
}

constexpr const char* kNotRegular = "it is not a regular file";
// The packed entries are written in pieces of about this size.
constexpr size_t kPackBlock = 1 << 16;

// The same for the report and the pack, which say so.
bool history_is_usable() {
  if (history_is_regular()) return true;
  platform::print(platform::out(), "\nCan't use %s: %s", kHistoryFile, kNotRegular);
  base::log_message("Can't use %s: %s", kHistoryFile, kNotRegular);
  return false;
}

}  // namespace

void close_history(std::unique_ptr<platform::File>& history) { history.reset(); }

namespace {

// An open batch (see HistoryBatch) and the length of the history file with
// what the batch has put into it (-1: not known yet).
int batch_depth = 0;
int64_t batch_length = -1;

// After a failed write the file is cut back to `before`, or to the last
// whole entry that reached it when a batch's earlier entries did not all
// get there (a cut never lengthens the file).
void cut_back(platform::File& f, int64_t before) {
  if (before < 0) return;
  if (batch_depth > 0) {
    const int64_t now = f.length();
    if (now >= 0 && now < before) before = now - now % static_cast<int64_t>(kEntryLen);
  }
  f.truncate(before);
}

}  // namespace

int write_history(std::unique_ptr<platform::File>& history, const v3echo& echo,
                  std::string_view action, std::string_view name) {
  // The file stays open for the run; it is opened again when it went away
  // meanwhile (a file that was removed has no length any more). Within a
  // batch the length is known from its first entry on.
  std::unique_ptr<platform::File>& f = history;
  int64_t before = -1;
  if (f) before = batch_depth > 0 && batch_length >= 0 ? batch_length : f->length();
  if (before < 0) f.reset();
  if (!f) {
    if (!history_is_regular()) {
      base::report_write_failure(kHistoryFile, kNotRegular);
      return base::end_run(base::kExitWriteFailed);
    }
    f = fs().open(kHistoryFile, "ab");
    if (!f) {
      base::report_write_failure(kHistoryFile, fs().last_error());
      return base::end_run(base::kExitWriteFailed);
    }
    before = f->length();
  }
  // A new file starts with the creation entry. An empty file counts as new:
  // it is what a first write that failed leaves behind.
  // A piece of an entry at the end (a write of another program cut short)
  // would shift every entry written after it, and the report would read them
  // all askew: new entries start on an entry boundary.
  if (before > 0 && before % static_cast<int64_t>(kEntryLen) != 0) {
    before -= before % static_cast<int64_t>(kEntryLen);
    if (!f->truncate(before)) {
      std::string reason = fs().last_error();
      f.reset();
      batch_length = -1;
      base::report_write_failure(kHistoryFile, reason);
      return base::end_run(base::kExitWriteFailed);
    }
  }
  uint8_t bytes[2 * kEntryLen];
  size_t used = 0;
  if (before == 0) {
    encode(make_entry("History file", "created", "Talworth"), bytes);
    used = kEntryLen;
  }
  encode(make_entry(text(echo.areatag), action, name), bytes + used);
  used += kEntryLen;
  // The entry ends the record's change: it and the log lines of the change
  // go to the disk now (at the end of the batch, within one).
  if (f->put(std::string_view(reinterpret_cast<const char*>(bytes), used))) {
    if (batch_depth > 0) {
      batch_length = before + static_cast<int64_t>(used);
      return 0;
    }
    if (f->flush()) return base::flush_logs();
  }
  // Part of an entry would shift every later one: cut the file back.
  std::string reason = fs().last_error();
  cut_back(*f, before);
  f.reset();
  batch_length = -1;
  base::report_write_failure(kHistoryFile, reason);
  return base::end_run(base::kExitWriteFailed);
}

HistoryBatch::HistoryBatch(std::unique_ptr<platform::File>& history) : history_(history) {
  ++batch_depth;
}

HistoryBatch::~HistoryBatch() {
  if (ended_) return;
  if (--batch_depth == 0) {
    batch_length = -1;
    if (history_) history_->flush();
  }
}

int HistoryBatch::end() {
  ended_ = true;
  if (--batch_depth > 0) return 0;
  const int64_t known = batch_length;
  batch_length = -1;
  std::unique_ptr<platform::File>& f = history_;
  if (f && !f->flush()) {
    std::string reason = fs().last_error();
    ++batch_depth;  // the cut looks at what reached the file
    cut_back(*f, known >= 0 ? known : f->length());
    --batch_depth;
    f.reset();
    base::report_write_failure(kHistoryFile, reason);
    return base::end_run(base::kExitWriteFailed);
  }
  return base::flush_logs();
}

int history_report(Session& s, platform::File& out) {
  std::string_view a = s.arg(2);
  std::string filter;
  bool has_filter = false;
  int from_month = 1, from_day = 1, from_year = 1980;
  if (!a.empty()) {
    int numbers[3] = {0, 0, 0};
    int count = std::isdigit(static_cast<unsigned char>(a[0])) ? read_date_numbers(a, numbers) : 0;
    if (count < 2) {
      has_filter = true;
      filter.assign(a);
      platform::print(out, "\nReading history for %s", filter.c_str());
    } else {
      from_month = numbers[0];
      from_day = numbers[1];
      if (count == 3) {
        from_year = numbers[2];
        platform::print(out, "\nReading history from %d/%d/%d", from_month, from_day, from_year);
      } else {
        from_year = today().da_year;
      }
    }
  }
  from_year = normalise_year(from_year);

  if (!history_is_usable()) return 2;
  auto his = fs().open(kHistoryFile, "rb");
  if (!his) return 2;
  int64_t length = his->length();
  long count = length > 0 ? static_cast<long>(length / static_cast<int64_t>(kEntryLen)) : 0;
  bool pack = strcasecmp(std::string(s.arg(3)).c_str(), "PACK") == 0;
  // Packing drops every entry before the date, so a mistyped date that no
  // calendar has (13/45) must not empty the file: it packs nothing.
  if (pack && (from_month < 1 || from_month > 12 || from_day < 1 || from_day > 31)) {
    platform::print(out, "\nNo such date: %d/%d; history not packed", from_month, from_day);
    base::log_message("No such date: %d/%d; history not packed", from_month, from_day);
    return 1;
  }

  // The packed copy is TALWORTH.NHS until it takes TALWORTH.HIS's place in
  // one step: at every instant TALWORTH.HIS holds the whole old history or
  // the whole packed one.
  if (pack) {
    close_history(s.history_file);
    his.reset();
    auto e = platform::replace_file(
        fs(), {kHistoryFile, kHistoryPackFile, "", true}, [&](platform::File& packed) {
          auto old = fs().open(kHistoryFile, "rb");
          if (!old) return false;
          int64_t old_length = old->length();
          int64_t entries = old_length > 0 ? old_length / static_cast<int64_t>(kEntryLen) : 0;
          std::string kept;
          uint8_t buf[kEntryLen];
          for (int64_t n = 0; n < entries; ++n) {
            if (old->read(buf, kEntryLen) != kEntryLen) return false;
            HistoryEntry e;
            decode(buf, e);
            int year = normalise_year(e.when.da_year);
            if (!on_or_after(year, e.when.da_mon, e.when.da_day, from_year, from_month, from_day))
              continue;
            e.when.da_year = static_cast<int16_t>(year);
            encode(e, buf);
            kept.append(reinterpret_cast<const char*>(buf), kEntryLen);
            if (kept.size() >= kPackBlock) {
              if (!packed.put(kept)) return false;
              kept.clear();
            }
          }
          return packed.put(kept);
        });
    if (e) {
      base::report_write_failure(e->path, e->reason);
      return 1;
    }
    return 0;
  }

  uint8_t buf[kEntryLen];
  for (long n = 0; n < count; ++n) {
    if (his->read(buf, kEntryLen) != kEntryLen) break;
    HistoryEntry e;
    decode(buf, e);
    int year = normalise_year(e.when.da_year);
    if (!on_or_after(year, e.when.da_mon, e.when.da_day, from_year, from_month, from_day))
      continue;
    std::string_view tag = text(e.tag);
    if (has_filter && (tag.size() != filter.size() ||
                       strncasecmp(tag.data(), filter.data(), tag.size()) != 0))
      continue;
    platform::print(out, "\n    %-20.20s was %-9.9s by %-20.20s on ", std::string(tag).c_str(),
                    std::string(text(e.action)).c_str(), std::string(text(e.name)).c_str());
    platform::print(out, "%d/%d/%d", e.when.da_mon, e.when.da_day, year);
  }
  return 0;
}

}  // namespace db
