// The history file (see history.h).
#include "db/history.h"

#include <cstring>

#include "db/state.h"

namespace db {

void encode(const HistoryEntry& e, uint8_t* out) {
  std::memset(out, 0, HistoryEntry::kEncodedLength);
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

int write_history(std::string_view, std::string_view) { return 2; }

int history_report(platform::File&) { return 2; }

}  // namespace db
