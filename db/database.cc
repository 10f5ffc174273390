// The echo database file and its area index (see database.h).
#include "db/database.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include "db/records.h"
#include "db/state.h"
#include "frame/exit.h"
#include "frame/prompts.h"
#include "ui/line_input.h"

namespace db {

using platform::Whence;

constexpr long kRecLen = static_cast<long>(v3echo::kEncodedLength);

bool read_record(platform::File& file, v3echo& rec) {
  uint8_t buf[v3echo::kEncodedLength];
  if (file.read(buf, sizeof buf) != sizeof buf) return false;
  decode(buf, rec);
  return true;
}

bool write_record(platform::File& file, const v3echo& rec) {
  uint8_t buf[v3echo::kEncodedLength];
  encode(rec, buf);
  return file.write(buf, sizeof buf) == sizeof buf;
}

std::unique_ptr<platform::File> open_database(std::string_view path) {
  auto f = platform::fs().open(path, "r+b");
  // Only a missing file is created: "w+b" on one that exists but could not
  // be opened for update would empty it.
  if (!f && !platform::fs().exists(path)) f = platform::fs().open(path, "w+b");
  return f;
}

void check_version(platform::File& file) {
  if (g.skip_version) return;
  if (file.length() <= 0) return;
  file.seek(0, Whence::kSet);
  // A file shorter than one record still has a first byte to judge by.
  uint8_t buf[v3echo::kEncodedLength] = {};
  size_t got = file.read(buf, sizeof buf);
  decode(buf, g.current_echo);
  if (got > 0 && g.current_echo.version != kRecordVersion) {
    platform::print(platform::out(), "This is not a version %d database", kRecordVersion);
    platform::out().put("You need to update files with upgrade3\n");
    if (&file == g.db_file.get()) g.db_file.reset();
    frame::end_program(13);
  }
  file.seek(0, Whence::kSet);
}

void free_index() {
  g.name_index.clear();
  g.name_index.shrink_to_fit();
  g.key_letters.clear();
  g.pick_marks.clear();
  g.record_count = 0;
}

long file_record_count() {
  if (!g.db_file) return 0;
  int64_t len = g.db_file->length();
  return len > 0 ? static_cast<long>(len / kRecLen) : 0;
}

int build_index() {
  free_index();
  if (!g.db_file || !g.db_file->seek(0, Whence::kSet)) return 2;
  long count = file_record_count();
  if (count == 0) {
    platform::notices().put("\nNo entries in selected database");
    frame::wait_key();  // an extended key whole, so its scan code is not left behind
    return 0;
  }
  platform::print(platform::notices(), "\nAllocating index space for %ld entries in selected database",
                  count);
  g.name_index.assign(count, {});
  g.key_letters.assign(count + 1, 0);
  g.pick_marks.assign(count + 1, 0);
  // One sequential pass over the file, a block of records at a time.
  constexpr long kBlock = 12;  // about 30000 bytes
  std::vector<uint8_t> buf(kBlock * kRecLen);
  for (long n = 0; n < count;) {
    long k = std::min(kBlock, count - n);
    if (g.db_file->read(buf.data(), k * kRecLen) != static_cast<size_t>(k * kRecLen)) {
      free_index();
      return 1;
    }
    for (long i = 0; i < k; ++i, ++n) {
      const uint8_t* rec = buf.data() + i * kRecLen;
      // The tag is bytes 1..36 of the record.
      std::memcpy(g.name_index[n].data(), rec + 1, 36);
      g.key_letters[n] = static_cast<uint8_t>(g.name_index[n][0]);
      g.pick_marks[n] = 0;
      if (n == count - 1) decode(rec, g.current_echo);
    }
  }
  g.record_count = static_cast<uint32_t>(count);
  g.key_letters[count] = 0;
  return 0;
}

int find_echo(const char* tag) {
  std::string wanted;
  if (tag) {
    wanted.assign(tag, strnlen(tag, 39));
  } else {
    if (g.menu_flag == 0) return 1;
    platform::out().put("\nEnter areatag to find : ");
    wanted = ui::read_line(39);
  }
  if (!g.db_file) return 1;
  long count = std::min<long>(file_record_count(), static_cast<long>(g.name_index.size()));
  long n = 0;
  for (; n < count; ++n) {
    const auto& entry = g.name_index[n];
    std::string_view stored(entry.data(), strnlen(entry.data(), entry.size()));
    if (stored.size() == wanted.size() &&
        strncasecmp(stored.data(), wanted.data(), stored.size()) == 0)
      break;
  }
  if (n == count) return 1;
  return read_echo(n) == 0 ? 0 : 1;
}

int read_echo(long n) {
  if (!g.db_file || n < 0) return 1;
  if (!g.db_file->seek(static_cast<int64_t>(n) * kRecLen, Whence::kSet)) return 1;
  return read_record(*g.db_file, g.current_echo) ? 0 : 1;
}

int rewrite_current() {
  if (!g.db_file) return 1;
  if (!g.db_file->seek(-kRecLen, Whence::kCur)) return 1;
  return write_record(*g.db_file, g.current_echo) && g.db_file->flush() ? 0 : 1;
}

int save_working() {
  g.current_echo = g.working_echo;
  return rewrite_current();
}

int append_current() {
  if (!g.db_file) return 1;
  int64_t before = g.db_file->length();
  if (before < 0) return 1;
  // A partial record left over at the end would shift every later record;
  // new records start on a record boundary. The leftover bytes are kept
  // aside so that a failed append can put the file back as it was.
  int64_t start = before - before % kRecLen;
  std::string leftover;
  if (start != before) {
    leftover.resize(static_cast<size_t>(before - start));
    if (!g.db_file->seek(start, Whence::kSet) ||
        g.db_file->read(leftover.data(), leftover.size()) != leftover.size())
      return 1;
  }
  if (!g.db_file->seek(start, Whence::kSet)) return 1;
  if (write_record(*g.db_file, g.current_echo) && g.db_file->flush()) return 0;
  // Half a record must not stay behind: cut the file back.
  g.db_file->truncate(start);
  if (!leftover.empty() && g.db_file->seek(start, Whence::kSet)) {
    g.db_file->write(leftover.data(), leftover.size());
    g.db_file->flush();
  }
  g.db_file->seek(0, Whence::kEnd);
  return 1;
}

}  // namespace db
