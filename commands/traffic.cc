// Traffic counts into the open database (see traffic.h).
#include "commands/traffic.h"

#include <cctype>
#include <memory>

#include "base/log.h"
#include "base/result.h"
#include "db/database.h"
#include "db/history.h"
#include "db/records.h"
#include "exchange/common.h"
#include "platform/platform.h"

namespace commands {

using namespace exchange;

namespace {

using platform::out;
using platform::print;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view next_word(std::string_view s, size_t& i) {
  while (i < s.size() && blank(s[i])) ++i;
  size_t start = i;
  while (i < s.size() && !blank(s[i])) ++i;
  return s.substr(start, i - start);
}

// A signed decimal number at the start of s: a sign, then at least one digit.
bool starts_with_number(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));
}

// The number at the start of s (blanks before it skipped), read as a 16-bit
// number: 32768 to 65535 keep their 16 bits (they show as negative counts but
// are stored as written, since the stored traffic is the low 16 bits), and a
// number beyond what 16 bits hold is held at 65535 or -32768 instead of
// wrapping round to a small count.
std::optional<int16_t> read_count(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && blank(s[i])) ++i;
  s = s.substr(i);
  if (!starts_with_number(s)) return std::nullopt;
  i = 0;
  bool negative = false;
  if (s[i] == '-' || s[i] == '+') negative = s[i++] == '-';
  long value = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
    if (value <= 65536) value = value * 10 + (s[i] - '0');
  if (negative) value = -value;
  if (value > 65535) value = 65535;
  if (value < -32768) value = -32768;
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

}  // namespace

std::optional<TrafficLine> parse_traffic_line(std::string_view line) {
  size_t i = 0;
  std::string_view first = next_word(line, i);
  while (i < line.size() && blank(line[i])) ++i;
  std::string_view rest = line.substr(i);
  if (first.empty() || rest.empty()) return std::nullopt;
  if (starts_with_number(rest)) {
    auto count = read_count(rest);
    return TrafficLine{std::string(first), *count};
  }
  size_t k = 0;
  std::string_view tag = next_word(rest, k);
  auto count = read_count(rest.substr(k));
  if (tag.empty() || !count) return std::nullopt;
  return TrafficLine{std::string(tag), *count};
}

int traffic_import(db::Session& s) {
  const std::string name(s.arg(2));
  base::log_message("Importing traffic counts from %s", name.c_str());
  std::unique_ptr<platform::File> file;
  if (!name.empty()) file = platform::fs().open(name, "r");
  if (!file) {
    print(out(), "Can't find file %s\n", name.c_str());
    out().put("Please check your files or read\n");
    out().put("the documentation for more information.\n");
    return 1;
  }
  print(out(), "\nReading %s . . .", name.c_str());

  std::string line, part;
  for (;;) {
    line.clear();
    bool got = false;
    while (file->get_line(part, 4096)) {
      got = true;
      line += part;
      if (line.back() == '\n') break;
    }
    if (!got) break;
    auto entry = parse_traffic_line(line);
    if (!entry) continue;
    const char* tag = entry->tag.c_str();
    print(out(), "\n%s got %d messages", tag, entry->count);
    const auto found = s.db.find(entry->tag);
    const long n = found ? static_cast<long>(*found) : -1;
    db::v3echo e;
    if (n < 0 || db::read_echo(s.db, e, n) != 0) continue;
    e.traffic = static_cast<int32_t>(static_cast<uint16_t>(entry->count));
    base::log_message("Updating traffic count (%d) for area %s", entry->count, tag);
    print(out(), "\nUpdating traffic count (%d) for area %s", entry->count, tag);
    if (!s.db.write(static_cast<uint32_t>(n), e)) {
      print(out(), "\nCan't write area %s to the database", tag);
      base::log_message("Can't write area %s to the database", tag);
      return 1;
    }
    if (int r = db::write_history(s.history_file, e, "counted", "Talworth");
        base::ends_run(r))
      return r;
  }
  return 0;
}

}  // namespace commands
