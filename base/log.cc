// The system log and the error log (see log.h).
#include "base/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/platform.h"

namespace base {

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kErrorLogFile = "ERROR.LOG";

// The length of a log at its last whole line on disk, and which open file
// that was measured on: a failed write is cut back to it.
struct LogMark {
  const platform::File* file = nullptr;
  int64_t whole = -1;
  bool failed = false;  // a line could not be written since the mark
  std::string reason;   // the system's reason for that
};

// The logs of the run.
std::unique_ptr<platform::File> system_file, error_file;
LogMark system_mark, error_mark;
std::string system_path;
// A write to one of the program's files failed during this run (it was
// reported); the run then ends with a non-zero exit code.
bool failed_write = false;

// One of the two logs: its open file, its mark and its path for messages.
struct Log {
  std::unique_ptr<platform::File>& file;
  LogMark& mark;
  std::string path;
};

Log system_log() { return {system_file, system_mark, system_path}; }
Log error_log() { return {error_file, error_mark, kErrorLogFile}; }

// Measures the log when its file is not the one measured last (just opened,
// or put in place by a test).
void mark_if_new(Log log) {
  if (log.mark.file == log.file.get()) return;
  log.mark.file = log.file.get();
  log.mark.whole = log.file->length();
}

// A write to the log failed: what it took since its last whole line is cut
// off, the log is closed for the rest of the run (as a log that could not be
// opened) and the failure is reported.
void log_failed(Log log) {
  std::string reason = log.mark.failed ? log.mark.reason : platform::fs().last_error();
  if (log.mark.file == log.file.get() && log.mark.whole >= 0) log.file->truncate(log.mark.whole);
  log.file.reset();
  log.mark = LogMark();
  report_write_failure(log.path, reason);
}

__attribute__((format(printf, 2, 0))) void write_line(Log log, const char* fmt, va_list ap) {
  if (!log.file) return;
  mark_if_new(log);
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  // The stamp, 15 characters: the day (a blank before 1 to 9), the month,
  // the last two digits of the year, then the hours and minutes.
  // Lines of the same second share their stamp, made once.
  static struct {
    platform::Clock* clock = nullptr;
    std::time_t when = 0;
    std::string text;
  } stamp;
  platform::Clock& clock = platform::clock();
  const std::time_t now = clock.now();
  if (stamp.clock != &clock || stamp.when != now || stamp.text.empty()) {
    std::tm tm = clock.local_time(now);
    int month = tm.tm_mon >= 0 && tm.tm_mon < 12 ? tm.tm_mon : 0;
    int year = (tm.tm_year + 1900) % 100;
    if (year < 0) year += 100;
    stamp = {&clock, now, platform::format("%2d-%s-%02d %02d:%02d  ", tm.tm_mday, kMonths[month],
                                           year, tm.tm_hour, tm.tm_min)};
  }
  // One string for every line of the run, so that a line costs no allocation.
  static std::string line;
  line.assign(stamp.text);
  // An empty message still ends its line, so the next entry starts a line
  // of its own instead of running on behind this stamp.
  line += buf;
  line += "\r\n";
  // A failure is dealt with where the log is flushed, as a failure found by
  // the flush itself would be: the log is cut back to its last whole line.
  if (!log.file->put(line) && !log.mark.failed) {
    log.mark.failed = true;
    log.mark.reason = platform::fs().last_error();
  }
}

bool flush_log(Log log) {
  if (!log.file) return true;
  mark_if_new(log);
  if (log.mark.failed || !log.file->flush()) {
    log_failed(log);
    return false;
  }
  log.mark.whole = log.file->length();
  return true;
}

bool flush_both() {
  bool ok = flush_log(system_log());
  return flush_log(error_log()) && ok;
}

constexpr const char* kSeparator = "---------------------------------------------";

int open_one(Log log, const char* title, int (*write)(const char*, ...)) {
  log.file = platform::fs().open(log.path, "ab");
  if (log.file) {
    write("%s", kSeparator);
    return flush_log(log) ? 0 : end_run(kExitWriteFailed);
  }
  log.file = platform::fs().open(log.path, "w+b");
  if (!log.file) return 2;
  log.mark.file = log.file.get();
  log.mark.whole = 0;
  log.file->put("\r\n");
  write("%s", kSeparator);
  write(title, kProgramName, kVersionText);
  write("%s", kSeparator);
  if (log.file) log.file->put("\r\n");
  return flush_log(log) ? 0 : end_run(kExitWriteFailed);
}

// Reports in progress: a report whose own log line fails is not reported
// again and again.
int reporting = 0;

}  // namespace

int log_message(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  write_line(system_log(), fmt, ap);
  va_end(ap);
  return 1;
}

int log_error(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  write_line(error_log(), fmt, ap);
  va_end(ap);
  return 1;
}

int flush_logs() { return flush_both() ? 0 : end_run(kExitWriteFailed); }

void report_write_failure(const std::string& path, const std::string& reason) {
  failed_write = true;
  if (reporting > 0) return;
  ++reporting;
  platform::print(platform::out(), "\nCan't write %s: %s", path.c_str(), reason.c_str());
  // The line goes to the system log, or to the error log when the system log
  // is the one that failed, and to the disk at once.
  if (system_file) {
    log_message("Can't write %s: %s", path.c_str(), reason.c_str());
  } else {
    log_error("Can't write %s: %s", path.c_str(), reason.c_str());
  }
  flush_both();
  --reporting;
}

void set_write_failed(bool failed) { failed_write = failed; }
bool write_failed() { return failed_write; }

int exit_code_of_run(int code) { return code == 0 && failed_write ? kExitWriteFailed : code; }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int open_log(std::string_view path) {
  system_path = std::string(path);
  return open_one(system_log(), "%s Version %s System Log File", log_message);
}
int open_error_log() {
  return open_one(error_log(), "%s Version %s System Error Log", log_error);
}
#pragma GCC diagnostic pop

void close_logs() {
  flush_both();
  system_file.reset();
  error_file.reset();
  system_mark = LogMark();
  error_mark = LogMark();
}

void reset_logs() {
  // Dropped as they are, unflushed and unreported: a fresh program has no
  // logs yet.
  system_file.reset();
  error_file.reset();
  system_mark = LogMark();
  error_mark = LogMark();
  system_path.clear();
  failed_write = false;
}

void use_system_log(std::unique_ptr<platform::File> file) { system_file = std::move(file); }
platform::File* system_log_file() { return system_file.get(); }

}  // namespace base
