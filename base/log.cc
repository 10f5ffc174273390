// The system log and the error log (see log.h).
#include "base/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace base {

namespace {

// The two logs, open for the whole run.
std::unique_ptr<platform::File> system_log;
std::unique_ptr<platform::File> error_log;

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void write_line(platform::File* f, const char* fmt, va_list ap) {
  if (!f) return;
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  // The stamp, 15 characters: the day (a blank before 1 to 9), the month,
  // the last two digits of the year, then the hours and minutes.
  std::tm tm = platform::clock().local_time(platform::clock().now());
  int month = tm.tm_mon >= 0 && tm.tm_mon < 12 ? tm.tm_mon : 0;
  int year = (tm.tm_year + 1900) % 100;
  if (year < 0) year += 100;
  std::string line = platform::format("%2d-%s-%02d %02d:%02d  ", tm.tm_mday, kMonths[month],
                                      year, tm.tm_hour, tm.tm_min);
  // An empty message still ends its line, so the next entry starts a line
  // of its own instead of running on behind this stamp.
  line += buf;
  line += "\r\n";
  f->put(line);
  f->flush();
}

constexpr const char* kSeparator = "---------------------------------------------";

int open_one(std::unique_ptr<platform::File>& slot, const char* path, const char* title,
             int (*log)(const char*, ...)) {
  slot = platform::fs().open(path, "ab");
  if (slot) {
    log("%s", kSeparator);
    return 0;
  }
  slot = platform::fs().open(path, "w+b");
  if (!slot) return 2;
  slot->put("\r\n");
  log("%s", kSeparator);
  log(title, kProgramName, kVersionText);
  log("%s", kSeparator);
  slot->put("\r\n");
  slot->flush();
  return 0;
}

}  // namespace

int log_message(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  write_line(system_log.get(), fmt, ap);
  va_end(ap);
  return 1;
}

int log_error(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  write_line(error_log.get(), fmt, ap);
  va_end(ap);
  return 1;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int open_log(std::string_view path) {
  return open_one(system_log, std::string(path).c_str(), "%s Version %s System Log File", log_message);
}
int open_error_log() {
  return open_one(error_log, "ERROR.LOG", "%s Version %s System Error Log", log_error);
}
#pragma GCC diagnostic pop

void use_system_log(std::unique_ptr<platform::File> file) { system_log = std::move(file); }
platform::File* system_log_file() { return system_log.get(); }

void close_logs() {
  system_log.reset();
  error_log.reset();
}

}  // namespace base
