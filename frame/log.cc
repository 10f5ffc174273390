// The system log and the error log (see log.h).
#include "frame/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "db/state.h"
#include "frame/exit.h"
#include "platform/platform.h"

namespace frame {

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kErrorLogFile = "ERROR.LOG";

// One of the two logs: its open file, its mark and its path for messages.
struct Log {
  std::unique_ptr<platform::File>& file;
  State::LogMark& mark;
  std::string path;
};

Log system_log() { return {g.system_log, g.system_log_mark, std::string(db::text(g.cfg.logfile))}; }
Log error_log() { return {g.error_log, g.error_log_mark, kErrorLogFile}; }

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
void log_failed(Log log, bool may_stop) {
  std::string reason = log.mark.failed ? log.mark.reason : platform::fs().last_error();
  if (log.mark.file == log.file.get() && log.mark.whole >= 0) log.file->truncate(log.mark.whole);
  log.file.reset();
  log.mark = State::LogMark();
  if (may_stop) {
    stop_after_write_failure(log.path, reason);
  } else {
    report_write_failure(log.path, reason);
  }
}

void write_line(Log log, const char* fmt, va_list ap) {
  if (!log.file) return;
  mark_if_new(log);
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
  // A failure is dealt with where the log is flushed, as a failure found by
  // the flush itself would be: the log is cut back to its last whole line.
  if (!log.file->put(line) && !log.mark.failed) {
    log.mark.failed = true;
    log.mark.reason = platform::fs().last_error();
  }
}

bool flush_log(Log log, bool may_stop) {
  if (!log.file) return true;
  mark_if_new(log);
  if (log.mark.failed || !log.file->flush()) {
    log_failed(log, may_stop);
    return false;
  }
  log.mark.whole = log.file->length();
  return true;
}

bool flush_both(bool may_stop) {
  bool ok = flush_log(system_log(), may_stop);
  return flush_log(error_log(), may_stop) && ok;
}

constexpr const char* kSeparator = "---------------------------------------------";

int open_one(Log log, const char* title, int (*write)(const char*, ...)) {
  log.file = platform::fs().open(log.path, "ab");
  if (log.file) {
    write("%s", kSeparator);
    flush_log(log, true);
    return 0;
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
  flush_log(log, true);
  return 0;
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

bool flush_logs() { return flush_both(true); }

void report_write_failure(const std::string& path, const std::string& reason) {
  g.write_failed = true;
  if (reporting > 0) return;
  ++reporting;
  platform::print(platform::out(), "\nCan't write %s: %s", path.c_str(), reason.c_str());
  // The line goes to the system log, or to the error log when the system log
  // is the one that failed, and to the disk at once.
  if (g.system_log) {
    log_message("Can't write %s: %s", path.c_str(), reason.c_str());
  } else {
    log_error("Can't write %s: %s", path.c_str(), reason.c_str());
  }
  flush_both(false);
  --reporting;
}

void stop_after_write_failure(const std::string& path, const std::string& reason) {
  report_write_failure(path, reason);
  if (g.stop_on_write_failure) end_program(kWriteFailedExit);
}

int exit_code_of_run(int code) { return code == 0 && g.write_failed ? kWriteFailedExit : code; }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int open_log() { return open_one(system_log(), "%s Version %s System Log File", log_message); }
int open_error_log() {
  return open_one(error_log(), "%s Version %s System Error Log", log_error);
}
#pragma GCC diagnostic pop

void close_logs() {
  flush_both(false);
  g.system_log.reset();
  g.error_log.reset();
  g.system_log_mark = State::LogMark();
  g.error_log_mark = State::LogMark();
}

}  // namespace frame
