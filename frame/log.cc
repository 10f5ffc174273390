// The system log and the error log (see log.h).
#include "frame/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "db/state.h"
#include "platform/platform.h"

namespace frame {

namespace {

void write_line(platform::File* f, const char* fmt, va_list ap) {
  if (!f) return;
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  // The stamp: day, month and year of the standard 24-character time text,
  // then the hours and minutes.
  std::tm tm = platform::clock().local_time(platform::clock().now());
  char when[26];
  asctime_r(&tm, when);  // "Wed Jan 05 11:39:12 2000\n"
  std::string line;
  line.append(when + 8, 2);
  line += '-';
  line.append(when + 4, 3);
  line += '-';
  line.append(when + 22, 2);
  line.append(when + 10, 6);
  line += "  ";
  if (buf[0] != '\0') {
    line += buf;
    line += "\r\n";
  }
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
  write_line(g.system_log.get(), fmt, ap);
  va_end(ap);
  return 1;
}

int log_error(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  write_line(g.error_log.get(), fmt, ap);
  va_end(ap);
  return 1;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int open_log() {
  std::string path(db::text(g.cfg.logfile));
  return open_one(g.system_log, path.c_str(), "%s Version %s System Log File", log_message);
}
int open_error_log() {
  return open_one(g.error_log, "ERROR.LOG", "%s Version %s System Error Log", log_error);
}
#pragma GCC diagnostic pop

void close_logs() {
  g.system_log.reset();
  g.error_log.reset();
}

}  // namespace frame
