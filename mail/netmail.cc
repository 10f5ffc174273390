// Stored netmail messages (see netmail.h): message numbers, the FTS-0001
// header with its kludge lines, the text-mode body and the closing.
#include "mail/netmail.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "base/log.h"
#include "platform/durable.h"

namespace mail {

namespace {

using platform::fs;
using platform::print;

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Number 1 is the highwater mark of *.MSG mail processors: they never send
// it and may overwrite it, so the program never writes it.
constexpr int kFirstMessageNumber = 2;

// A MSGID serial is eight hexadecimal digits.
constexpr size_t kSerialDigits = 8;

// The number of a plain "N.MSG" name (any letter case), or -1 for any other
// name (README.MSG, 1a.MSG, a number too long for an 8.3 name).
int plain_message_number(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 8) return -1;
  std::string_view ext = name.substr(dot + 1);
  if (ext.size() != 3 || std::toupper(static_cast<unsigned char>(ext[0])) != 'M' ||
      std::toupper(static_cast<unsigned char>(ext[1])) != 'S' ||
      std::toupper(static_cast<unsigned char>(ext[2])) != 'G')
    return -1;
  int n = 0;
  for (char c : name.substr(0, dot)) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

void put_u16(std::string& s, size_t offset, uint16_t v) {
  s[offset] = static_cast<char>(v & 0xFF);
  s[offset + 1] = static_cast<char>(v >> 8);
}

template <size_t N>
void put_text(std::string& s, size_t offset, const char (&field)[N]) {
  std::string_view t = db::text(field);
  if (t.size() > N - 1) t = t.substr(0, N - 1);
  std::memcpy(s.data() + offset, t.data(), t.size());
}

// The scan shared by highmail and highrcvd: prints the count line and gives
// the highest plain number found.
int scan_and_report(std::string_view directory) {
  int count = 0;
  int highest = scan_message_numbers(directory, &count);
  if (count > 0)
    platform::notice("\n" + std::to_string(count) + (count == 1 ? " message" : " messages") +
                     " found in mail area " + std::string(directory));
  return highest;
}

// The serial kept in kSerialFile by an earlier message; 0 when the file is
// missing or does not start with eight hexadecimal digits.
uint32_t stored_serial() {
  auto f = fs().open(kSerialFile, "rb");
  if (!f) return 0;
  char digits[kSerialDigits];
  if (f->read(digits, sizeof digits) != sizeof digits) return 0;
  uint32_t serial = 0;
  for (char c : digits) {
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (v < 0) return 0;
    serial = serial << 4 | static_cast<uint32_t>(v);
  }
  return serial;
}

// Rewrites kSerialFile with the serial through the durable replace, so that
// after a crash it holds the old serial or the new one, never a torn mix
// that would let a later run hand out a serial already used. A file that
// cannot be written costs nothing but the memory of the last serial: the
// clock still decides.
void store_serial(uint32_t serial) {
  std::string digits = platform::format("%08x", static_cast<unsigned>(serial));
  platform::replace_file(fs(), {kSerialFile, kSerialWorkFile, "", false},
                         [&](platform::File& f) { return f.put(digits); });
}

}  // namespace

std::string encode(const NetmailHeader& h) {
  std::string s(NetmailHeader::kEncodedLength, '\0');
  put_text(s, 0, h.from);
  put_text(s, 36, h.to);
  put_text(s, 72, h.subject);
  put_text(s, 144, h.date);
  put_u16(s, 164, h.times_read);
  put_u16(s, 166, h.dest_node);
  put_u16(s, 168, h.orig_node);
  put_u16(s, 170, h.cost);
  put_u16(s, 172, h.orig_net);
  put_u16(s, 174, h.dest_net);
  put_u16(s, 176, h.dest_zone);
  put_u16(s, 178, h.orig_zone);
  put_u16(s, 180, h.dest_point);
  put_u16(s, 182, h.orig_point);
  put_u16(s, 184, h.reply_to);
  put_u16(s, 186, h.attribute);
  put_u16(s, 188, h.next_reply);
  return s;
}

int scan_message_numbers(std::string_view directory, int* count) {
  std::string pattern = platform::format("%s%s", std::string(directory).c_str(), "*.MSG");
  int n = 0, highest = 0;
  for (const platform::DirEntry& e : fs().find(pattern)) {
    if (e.is_directory) continue;
    ++n;
    highest = std::max(highest, plain_message_number(e.name));
  }
  if (count) *count = n;
  return highest;
}

void highmail(db::Session& s) {
  s.highmail = scan_and_report(db::text(s.cfg.mailpath));
  s.msg_counter = std::max(s.highmail + 1, kFirstMessageNumber);
}

void highrcvd(db::Session& s) { s.highrcvd = scan_and_report(db::text(s.cfg.rcvdpath)); }

std::string next_msgname(int& msg_counter, std::string_view directory) {
  std::string dir(directory);
  while (true) {
    if (msg_counter < kFirstMessageNumber) msg_counter = kFirstMessageNumber;
    // Past the largest number a file name holds there is no free name left;
    // the caller's create then fails rather than reusing a number.
    if (msg_counter > kMaxMessageNumber) return std::string();
    std::string path = platform::format("%s%d.msg", dir.c_str(), msg_counter);
    ++msg_counter;
    if (!fs().exists(path)) return path;
  }
}

void give_back_msgname(int& msg_counter) {
  if (msg_counter > kFirstMessageNumber) --msg_counter;
}

std::string message_file_name(std::string_view path) {
  size_t cut = path.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

void set_subject(NetmailHeader& h, std::string_view subject) {
  db::set_text(h.subject, subject.substr(0, kSubjectMax));
}

void netmail_attribute(db::Session& s) {
  uint16_t a = kAttrLocal;
  uint8_t r = s.cfg.replybit;
  if (r & db::kReplyPrivate) a |= kAttrPrivate;
  if (r & db::kReplyCrash) a |= kAttrCrash;
  if (r & db::kReplyKillSent) a |= kAttrKillSent;
  if (r & db::kReplyHold) a |= kAttrHold;
  s.netmail_header.attribute = a;
}

std::string msgid_serial(uint32_t& last_msgid, std::time_t now) {
  uint32_t serial = now <= 0 ? 0 : now >= 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(now);
  // The file tells a run's first message what earlier runs handed out; after
  // that the run's own last serial is the newer one.
  uint32_t last = last_msgid != 0 ? last_msgid : stored_serial();
  if (serial <= last && last != 0xFFFFFFFF) serial = last + 1;
  last_msgid = serial;
  store_serial(serial);
  return platform::format("%08x", static_cast<unsigned>(serial));
}

std::string fido_date(const std::tm& t) {
  int mon = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
  return platform::format("%02d %s %02d  %02d:%02d:08", t.tm_mday, kMonths[mon],
                          (t.tm_year + 1900) % 100, t.tm_hour, t.tm_min);
}

namespace {

// The message being written. It lives under its temporary name until
// close_netmail has written its end: a mail processor that scans the
// directory meanwhile never sees a message that is not complete.
struct PendingMessage {
  std::string path;                    // the final name
  const platform::File* body = nullptr;  // the open body, once reopened
};
PendingMessage pending;

}  // namespace

std::string message_temp_name(std::string_view path) { return std::string(path) + ".tmp"; }

std::unique_ptr<platform::File> create_netmail(db::Session& s, std::string& path, int* error) {
  if (error) *error = 0;
  path = next_msgname(s.msg_counter, db::text(s.cfg.mailpath));
  pending = PendingMessage();
  if (path.empty()) return nullptr;
  // The name search above may leave errno set; only the creation's own
  // reason counts.
  errno = 0;
  platform::FileError failure;
  std::unique_ptr<platform::File> file =
      platform::begin_complete(fs(), message_temp_name(path), failure);
  if (!file) {
    if (error) *error = errno;
    return nullptr;
  }
  pending.path = path;
  return file;
}

void report_failure(std::string text, int error) {
  if (error != 0) {
    text += ": ";
    text += std::strerror(error);
  }
  print(platform::out(), "\n%s", text.c_str());
  base::log_message("%s", text.c_str());
}

void report_create_failure(const db::Config& cfg, const std::string& path, int error) {
  if (path.empty()) {
    report_failure(platform::format("Can't create a message in %s: no free message number",
                                    std::string(db::text(cfg.mailpath)).c_str()));
  } else {
    report_failure(platform::format("Can't create %s", path.c_str()), error);
  }
}

int write_netmail_header(db::Session& s, const db::Node& from, const db::Node& to,
                         platform::File& file) {
  platform::Clock& clock = platform::clock();
  const std::time_t now = clock.now();
  const std::tm t = clock.local_time(now);
  NetmailHeader& h = s.netmail_header;

  db::set_text(h.from, db::text(from.name));
  h.orig_zone = from.zone;
  h.orig_net = from.net;
  h.orig_node = from.node;
  h.orig_point = from.point;

  const db::Node& gate = s.cfg.InternetGateway;
  const bool has_email = !db::text(to.email).empty();
  if (has_email && gate.net != 0) {
    db::set_text(h.to, db::text(gate.name));
    h.dest_zone = gate.zone;
    h.dest_net = gate.net;
    h.dest_node = gate.node;
    h.dest_point = gate.point;
  } else {
    db::set_text(h.to, db::text(to.name).empty() ? db::text(to.email) : db::text(to.name));
    h.dest_zone = to.zone;
    h.dest_net = to.net;
    h.dest_node = to.node;
    h.dest_point = to.point;
  }
  if (h.dest_zone == 0) h.dest_zone = h.orig_zone;
  db::set_text(h.date, fido_date(t));
  h.times_read = 0;
  h.cost = 0;
  h.reply_to = 0;
  h.next_reply = 0;

  if (!file.put(encode(h))) return 1;
  bool ok = print(file, "%cINTL %d:%d/%d ", 1, h.dest_zone, h.dest_net, h.dest_node);
  ok = print(file, "%d:%d/%d\r\n", h.orig_zone, h.orig_net, h.orig_node) && ok;
  if (h.orig_point != 0) ok = print(file, "%cFMPT %d\r\n", 1, h.orig_point) && ok;
  if (h.dest_point != 0) ok = print(file, "%cTOPT %d\r\n", 1, h.dest_point) && ok;

  // The serial is made from the time taken above; the pause puts the next
  // message's reading at least one second later.
  clock.sleep_seconds(1);
  ok = print(file, "%cMSGID: %d:%d/%d", 1, h.orig_zone, h.orig_net, h.orig_node) && ok;
  if (h.orig_point != 0) ok = print(file, ".%d", h.orig_point) && ok;
  std::string domain(db::text(from.domain));
  if (!domain.empty()) ok = print(file, "@%s", domain.c_str()) && ok;
  ok = print(file, " %s\r\n", msgid_serial(s.last_msgid, now).c_str()) && ok;
  ok = print(file, "%cPID: %s %s\r\n", 1, base::kProgramName, base::kVersionText) && ok;
  if (has_email) ok = print(file, "\nTo: %s\r\n", std::string(db::text(to.email)).c_str()) && ok;
  // A buffered file takes the writes above without touching the disk; only
  // the flush tells whether the header is really in the file.
  ok = file.flush() && ok;
  return ok ? 0 : 1;
}

void abandon_netmail(db::Session& s, std::unique_ptr<platform::File>& file,
                     const std::string& path) {
  file.reset();
  // The message never got its final name: only its temporary file goes (a
  // file of that number that another program made is not ours to remove).
  if (pending.path == path) {
    fs().remove(message_temp_name(path));
    pending = PendingMessage();
  } else {
    fs().remove(path);
  }
  give_back_msgname(s.msg_counter);
}

std::unique_ptr<platform::File> reopen_for_body(std::unique_ptr<platform::File>& file,
                                                const std::string& path) {
  if (file) file->flush();
  file.reset();
  if (pending.path != path) return fs().open(path, "a");
  std::unique_ptr<platform::File> body = fs().open(message_temp_name(path), "a");
  pending.body = body.get();
  return body;
}

int close_netmail(std::unique_ptr<platform::File>& file) {
  if (!file) return 1;
  bool ok = print(*file, "\r--- %s %s\r", base::kProgramName, base::kVersionText);
  ok = file->write("\0\0", 2) == 2 && ok;
  ok = file->flush() && ok;
  if (!pending.body || file.get() != pending.body) {
    file.reset();
    return ok ? 0 : 1;
  }
  // The message is whole: synced, it takes its final name.
  const std::string path = pending.path;
  pending.body = nullptr;
  if (!ok) {
    file.reset();
    return 1;  // the caller abandons it, which removes the temporary file
  }
  if (platform::finish_complete(fs(), file, message_temp_name(path), path)) return 1;
  pending = PendingMessage();
  return 0;
}

HeaderFooter load_hdrftr(std::string_view word) {
  auto load = [&](const char* ext) -> std::optional<std::string> {
    auto f = fs().open(std::string(word) + ext, "r");
    if (!f) return std::nullopt;
    std::string text;
    char buf[1024];
    for (size_t n; (n = f->read(buf, sizeof buf)) > 0;) text.append(buf, n);
    return text;
  };
  HeaderFooter texts;
  texts.header = load(".HDR");
  texts.footer = load(".FTR");
  return texts;
}

HeaderFooter load_hdrftr(db::Session& s, std::string_view word) {
  HeaderFooter texts = load_hdrftr(word);
  s.hdr_text = texts.header;
  s.ftr_text = texts.footer;
  return texts;
}

}  // namespace mail
