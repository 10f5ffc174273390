// The echo-list index and browser (see rosta_index.h).
#include "exchange/rosta_index.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "base/log.h"
#include "base/result.h"
#include "db/records.h"
#include "exchange/rosta.h"
#include "listing/display.h"
#include "platform/durable.h"
#include "platform/platform.h"
#include "ui/pick_list.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace exchange {

using platform::out;

void encode(const RostaIndexRecord& r, uint8_t* out) {
  std::copy(r.text, r.text + RostaIndexRecord::kTextLength, out);
  for (int i = 0; i < 4; ++i)
    out[RostaIndexRecord::kTextLength + i] = static_cast<uint8_t>(r.position >> (8 * i));
}

void decode(const uint8_t* in, RostaIndexRecord& r) {
  std::copy(in, in + RostaIndexRecord::kTextLength, r.text);
  r.position = 0;
  for (int i = 0; i < 4; ++i)
    r.position |= static_cast<uint32_t>(in[RostaIndexRecord::kTextLength + i]) << (8 * i);
}

namespace {

constexpr size_t kRecLen = RostaIndexRecord::kEncodedLength;

// The lines the index walk passes over between entries.
bool is_non_entry_line(std::string_view line, bool& skip_next) {
  skip_next = false;
  if (is_column_heading(line)) {
    skip_next = true;
    return true;
  }
  for (std::string_view p : {"Preface", "Copyright", "===", "The Int", "Master"})
    if (line.substr(0, p.size()) == p) return true;
  if (line.empty()) return true;
  char c = line[0];
  return c == '\f' || c == '*' || c == '|' || c == ' ' || c == '\t';
}

std::string index_record(std::string_view text, uint32_t position) {
  RostaIndexRecord r;
  std::copy_n(text.data(), std::min(text.size(), RostaIndexRecord::kTextLength), r.text);
  r.position = position;
  uint8_t buf[kRecLen];
  encode(r, buf);
  return std::string(reinterpret_cast<const char*>(buf), sizeof buf);
}

std::string str(std::string_view s) { return std::string(s); }

// The index records are written in pieces of about this size.
constexpr size_t kIndexBlock = 1 << 16;

}  // namespace

int build_rosta_index(const db::Config& cfg, const std::string& path) {
  base::log_message("Creating browsing index for %s", path.c_str());
  auto list = platform::fs().open(path, "rb");
  if (!list || platform::fs().is_directory(path)) {
    report_missing_list(path);
    return base::end_run(base::kExitOk);
  }
  // The browser opens the file under the name kept in record 0: a name cut
  // to fit would open another file, or none.
  if (path.size() > RostaIndexRecord::kTextLength) {
    platform::print(out(), "\nThe name %s is longer than %zu characters: no index written\n",
                    path.c_str(), RostaIndexRecord::kTextLength);
    return 1;
  }
  // The index is made anew beside the old one and takes its place whole.
  bool created = false;
  bool write_error = false;
  auto e = platform::replace_file(
      platform::fs(), {kRostaIndexFile, kRostaIndexWorkFile, "", true},
      [&](platform::File& index) {
        created = true;
        auto fail = [&] {
          write_error = true;
          return false;
        };
        std::string records;
        auto put = [&](std::string_view text, uint32_t position) {
          records += index_record(text, position);
          if (records.size() < kIndexBlock) return true;
          bool ok = index.put(records);
          records.clear();
          return ok;
        };
        if (!put(path, 0)) return fail();
        RostaReader in(*list);
        std::string line;
        db::v3echo scratch;
        for (;;) {
          int64_t at = in.tell();
          if (!in.raw_line(line)) break;
          bool skip_next = false;
          if (is_non_entry_line(line, skip_next)) {
            if (skip_next) in.raw_line(line);
            continue;
          }
          if (at > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) break;
          // The walk over the entry is the entry reader itself, so the index
          // and the browser always agree on where one entry ends and the next
          // begins.
          in.seek(at);
          if (read_entry(cfg, in, scratch) < 0) break;
          std::string tag(db::text(scratch.areatag));
          platform::print(out(), "\n%s", tag.c_str());
          if (!put(tag, static_cast<uint32_t>(at))) return fail();
        }
        if (!index.put(records) || !index.flush()) return fail();
        return true;
      });
  if (!e) return 0;
  if (!created) {
    platform::print(out(), "Can't create %s\n", kRostaIndexFile);
    base::log_message("Can't create %s: %s", e->path.c_str(), e->reason.c_str());
    return base::end_run(base::kExitOk);
  }
  if (write_error) {
    platform::print(out(), "\nError writing %s\n", kRostaIndexFile);
    base::log_message("Error writing %s", kRostaIndexFile);
  }
  base::report_write_failure(e->path, e->reason);
  return 1;
}

// --- the entry screen --------------------------------------------------------

namespace {

// Collects what is written to it.
class TextSink : public platform::File {
 public:
  size_t read(void*, size_t) override { return 0; }
  size_t write(const void* buf, size_t n) override {
    text.append(static_cast<const char*>(buf), n);
    return n;
  }
  bool seek(int64_t, platform::Whence) override { return false; }
  int64_t tell() override { return static_cast<int64_t>(text.size()); }
  int64_t length() override { return static_cast<int64_t>(text.size()); }
  bool flush() override { return true; }
  bool truncate(int64_t) override { return false; }
  std::string text;
};

void address_and_domain(const db::Node& n) {
  if (n.net != 0) {
    platform::print(out(), "%d:%d/%d", n.zone, n.net, n.node);
    if (n.point != 0) platform::print(out(), ".%d", n.point);
  }
  if (!db::text(n.domain).empty())
    platform::print(out(), "%s%s", n.net != 0 ? "@" : "", str(db::text(n.domain)).c_str());
}

void co_moderator(const db::Node& n) {
  platform::print(out(), "\n    CoMod:     %-25.25s", str(db::text(n.name)).c_str());
  address_and_domain(n);
  platform::print(out(), "\n     email: %-65.65s", str(db::text(n.email)).c_str());
}

}  // namespace

void show_rosta_entry(const db::v3echo& e) {
  ui::move_cursor(1, 1);
  out().put("\n");
  platform::print(out(), "%-30.30s ", str(db::text(e.areatag)).c_str());
  platform::print(out(), "\n    %-55.55s", str(db::text(e.ShortDesc)).c_str());
  platform::print(out(), "\n    Moderator: %-25.25s", str(db::text(e.Mod[0].name)).c_str());
  address_and_domain(e.Mod[0]);
  platform::print(out(), "\n     email: %-65.65s", str(db::text(e.Mod[0].email)).c_str());
  co_moderator(e.Mod[1]);
  co_moderator(e.Mod[2]);
  platform::print(out(), "\n    Traffic: %5u/mo                  ", static_cast<unsigned>(e.traffic));
  platform::print(out(), "      Last Update: %d/%d/%d ", e.update.da_mon, e.update.da_day,
                  e.update.da_year);
  if (e.ActiveStatus == db::kActive) out().put("(Active)  ");
  else if (e.ActiveStatus == db::kUnlisted) out().put("(Unlisted)");
  else if (e.ActiveStatus == db::kDeleted) out().put("(Deleted) ");
  out().put("\n    Flags: ");
  static const std::pair<uint8_t, const char*> kFlags[] = {
      {db::kMembershipReq, "<Membership Req> "}, {db::kSysopsOnly, "<Sysops Only> "},
      {db::kModPermReq, "<Mod Perm Req> "},      {db::kReadOnly, "<Read Only> "},
      {db::kRealNamesOnly, "<Real Names> "}};
  for (const auto& [bit, text] : kFlags)
    if (e.RestFlag & bit) out().put(text);
  if (!db::text(e.RuleFile).empty()) out().put("[Has Rules] ");
  platform::print(out(), "\n    Notes: %-65.65s   ", str(db::text(e.Restr)).c_str());
  platform::print(out(), "\n    Origin: %-30.30s   Group: %-5.5s", str(db::text(e.OrigNetw)).c_str(),
                  str(db::text(e.group)).c_str());
  platform::print(out(), "\n    Distribution: %-55.55s", str(db::text(e.distribution)).c_str());
  platform::print(out(), "\n    Gateways:     %-55.55s", str(db::text(e.gates)).c_str());
  platform::print(out(), "\n    Language:     %-25.25s", str(db::text(e.Language)).c_str());
  platform::print(out(), "\n    Messenger: %-35.35s", str(db::text(e.Msgr.name)).c_str());
  if (e.Msgr.net != 0)
    platform::print(out(), "%d:%d/%d        ", e.Msgr.zone, e.Msgr.net, e.Msgr.node);
  out().put("\nStatus: ");
  if (e.ActiveStatus == db::kActive) out().put("Active  ");
  else if (e.ActiveStatus == db::kUnlisted) out().put("Unlisted");
  else if (e.ActiveStatus == db::kDeleted) out().put("Deleted ");
  platform::print(out(), "                Rule file: %-14.14s (F1 to view)",
                  str(db::text(e.RuleFile)).c_str());
  if (!db::text(e.LongDesc).empty()) {
    // The description wraps below the fields, but only seven lines of it fit
    // on the screen.
    TextSink wrapped;
    listing::wrap_description(e, wrapped, "\n       ", 55, "");
    size_t end = 0;
    for (int lines = 0; end < wrapped.text.size(); ++end)
      if (wrapped.text[end] == '\n' && ++lines > 7) break;
    out().put(std::string_view(wrapped.text).substr(0, end));
  }
  ui::move_cursor(1, 50);
  out().put("PgDn/PgUp/ESC");
}

// --- browsing ----------------------------------------------------------------

namespace {

constexpr int kScanF1 = 59, kScanPgUp = 73, kScanPgDn = 81;

struct Browse {
  Browse(db::Session& session, int& count) : s(session), mod_count(count) {}
  db::Session& s;
  int& mod_count;
  RostaReader* in = nullptr;
  std::vector<std::string> tags;
  std::vector<uint32_t> positions;
  // The entry last read, and the copy of it that the screen shows.
  db::v3echo entry;
  db::v3echo shown;

  // Reads entry k of the list into `entry`; false when it cannot.
  bool load(size_t k) {
    return in->seek(positions[k]) && read_rosta_entry(s.cfg, entry, *in, mod_count) == 0;
  }

  // The full-screen view of the entry just read (entry k).
  void view(size_t k) {
    ui::clear_screen();
    ui::screen_state.ansi_mode = true;
    ui::clear_screen();
    ui::set_color(7, 0);
    ui::screen_state.field_index = 2;
    shown = entry;
    auto& con = platform::console();
    for (;;) {
      show_rosta_entry(shown);
      int key = con.read_key();
      if (key == platform::kEndOfInput || key == 27) return;
      if (key != 0) continue;
      int scan = con.read_key();
      if (scan == platform::kEndOfInput) return;
      if (scan == kScanPgUp || scan == kScanPgDn) {
        // PgUp on the first entry shows it again; PgDn on the last leaves.
        size_t next = scan == kScanPgUp ? (k > 0 ? k - 1 : 0) : k + 1;
        if (next >= positions.size() || !load(next)) return;
        k = next;
        shown = entry;
      } else if (scan == kScanF1) {
        listing::show_rules(s.cfg, entry, out());
      }
      ui::clear_screen();
    }
  }
};

}  // namespace

int browse_rosta(db::Session& s, std::string_view title, int& mod_count) {
  auto index = platform::fs().open(kRostaIndexFile, "rb");
  if (!index) {
    out().put("Must use INDEX to create ROSTA.IDX");
    return 0;
  }
  uint8_t buf[kRecLen];
  if (index->read(buf, sizeof buf) != sizeof buf) return 1;
  RostaIndexRecord head;
  decode(buf, head);
  int64_t len = index->length();
  size_t n = len > 0 ? static_cast<size_t>(len / static_cast<int64_t>(kRecLen)) - 1 : 0;

  Browse b(s, mod_count);
  std::string hot_keys;
  std::string records;
  try {
    b.tags.reserve(n);
  } catch (const std::bad_alloc&) {
    out().put("Too many entries for browsing");
    return 1;
  }
  auto no_memory = [] {
    out().put("can't callocate");
    if (int k = ui::wait_key(); base::ends_run(k)) return k;
    return 1;
  };
  try {
    b.positions.reserve(n);
    hot_keys.reserve(n);
    records.resize(n * kRecLen);
  } catch (const std::bad_alloc&) {
    return no_memory();
  }

  std::string path(db::text(head.text));
  auto list = platform::fs().open(path, "rb");
  if (!list || platform::fs().is_directory(path)) {
    report_missing_list(path);
    return base::end_run(base::kExitOk);
  }
  RostaReader in(*list);
  b.in = &in;

  if (n > 0 && index->read(records.data(), records.size()) != records.size()) return 1;
  try {
    for (size_t i = 0; i < n; ++i) {
      RostaIndexRecord r;
      decode(reinterpret_cast<const uint8_t*>(records.data() + i * kRecLen), r);
      // The index is a file on disk: a control character in a tag is shown
      // as a blank, never sent to the terminal.
      std::string& t = b.tags.emplace_back(db::text(r.text));
      for (char& c : t)
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') c = ' ';
      hot_keys.push_back(b.tags.back().empty() ? '\0' : b.tags.back()[0]);
      b.positions.push_back(r.position);
    }
  } catch (const std::bad_alloc&) {  // the text of a tag
    return no_memory();
  }
  records.clear();

  if (n == 0) {
    out().put("\nNo entries in database");
    if (int k = ui::wait_key(); base::ends_run(k)) return k;
  } else {
    ui::FullScreen screen;
    if (!screen.ready()) return 0;
    for (;;) {
      int k = ui::pick_list(2, 40, title, b.tags, hot_keys, 20);
      if (k < 0 || static_cast<size_t>(k) >= n) break;
      if (!b.load(static_cast<size_t>(k))) {
        base::log_message("Error scanning echo %s", b.tags[k].c_str());
        break;
      }
      ui::set_color(7, 0);
      b.view(static_cast<size_t>(k));
    }
  }
  ui::set_color(7, 0);
  return 0;
}

}  // namespace exchange
