// The echo-list reader (see rosta.h).
#include "exchange/rosta.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>
#include <strings.h>
#include <utility>
#include <vector>

#include "db/address.h"
#include "db/history.h"
#include "exchange/common.h"
#include "listing/display.h"

namespace exchange {

using platform::out;
using platform::Whence;

// --- the line reader ---------------------------------------------------------

namespace {

constexpr size_t kReadBlock = 32000;
constexpr int kCtrlZ = 26;

bool is_blank(int c) { return c >= 0 && (c <= ' ' || c == 127); }

}  // namespace

bool RostaReader::fill() {
  if (ended_) return false;
  base_ += static_cast<int64_t>(buf_.size());
  buf_.resize(kReadBlock);
  size_t got = file_.read(buf_.data(), buf_.size());
  buf_.resize(got);
  pos_ = 0;
  if (got == 0) ended_ = true;
  return got > 0;
}

int RostaReader::peek() {
  if (pos_ >= buf_.size() && !fill()) return -1;
  int c = static_cast<unsigned char>(buf_[pos_]);
  return c == kCtrlZ ? -1 : c;
}

int RostaReader::get() {
  int c = peek();
  if (c < 0) return c;
  ++pos_;
  // CR LF is one line feed, as in DOS text mode.
  if (c == '\r' && peek() == '\n') {
    ++pos_;
    return '\n';
  }
  return c;
}

bool RostaReader::seek(int64_t offset) {
  if (offset < 0) return false;
  // Inside the block already read: no need to read it again.
  if (offset >= base_ && offset <= base_ + static_cast<int64_t>(buf_.size())) {
    pos_ = static_cast<size_t>(offset - base_);
    if (pos_ < buf_.size()) ended_ = false;
    return true;
  }
  if (!file_.seek(offset, Whence::kSet)) return false;
  base_ = offset;
  buf_.clear();
  pos_ = 0;
  ended_ = false;
  return true;
}

bool RostaReader::at_end() { return peek() < 0; }

bool RostaReader::raw_line(std::string& line) {
  line.clear();
  int c = get();
  if (c < 0) return false;
  for (; c >= 0 && c != '\n'; c = get()) {
    if (line.size() >= kMaxLine) continue;
    if ((c < ' ' && c != '\t' && c != '\f') || c == 127) c = ' ';
    line.push_back(static_cast<char>(c));
  }
  // The run of line feeds after the line goes with it.
  for (;;) {
    int64_t at = tell();
    c = get();
    if (c == '\n') continue;
    if (c >= 0) seek(at);
    break;
  }
  return true;
}

bool RostaReader::next_line(std::string& line) {
  while (is_blank(peek())) get();
  return raw_line(line);
}

// --- scanning helpers --------------------------------------------------------

namespace {

bool starts(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view line, std::string_view part) {
  return line.find(part) != std::string_view::npos;
}

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The text after `prefix` with its leading white space skipped.
std::string_view after(std::string_view line, std::string_view prefix) {
  line.remove_prefix(std::min(prefix.size(), line.size()));
  while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
  return line;
}

std::string_view cut(std::string_view text, size_t width) { return text.substr(0, width); }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// The next word (white space before it skipped), or "".
std::string_view next_word(std::string_view line, size_t& i) {
  while (i < line.size() && is_space(line[i])) ++i;
  size_t start = i;
  while (i < line.size() && !is_space(line[i])) ++i;
  return line.substr(start, i - start);
}

// A decimal number as "%ld" reads it: white space, a sign, digits. The value
// is held within 32 bits. False when there are no digits.
bool scan_number(std::string_view text, size_t& i, int64_t& value) {
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  size_t at = i;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
  int64_t v = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
    v = std::min<int64_t>(v * 10 + (text[at] - '0'), int64_t{1} << 32);
  if (negative) v = -v;
  value = std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max());
  i = at;
  return true;
}

// Stores outside text in a field, cut to `width` characters (and to the
// field); tabs and form feeds become blanks.
template <size_t N>
void store(char (&field)[N], std::string_view text, size_t width = N - 1) {
  std::string t(cut(text, std::min(width, N - 1)));
  for (char& c : t)
    if (c == '\t' || c == '\f') c = ' ';
  db::set_text(field, t);
}

template <size_t N>
void trim_field(char (&field)[N]) {
  db::set_text(field, trimmed(db::text(field)));
}

// Up to three fields of a moderator line, separated by commas or tabs, as
// "%[^,\t]%*c %[^,\t]%*c %[^,\t]" reads them.
std::vector<std::string_view> moderator_fields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (i >= text.size()) break;
      ++i;  // the separator
      while (i < text.size() && is_space(text[i])) ++i;
    }
    size_t start = i;
    while (i < text.size() && text[i] != ',' && text[i] != '\t') ++i;
    if (i == start) break;
    fields.push_back(text.substr(start, i - start));
  }
  return fields;
}

// Sorts the fields into a person: an address has a "/", an e-mail address an
// "@", anything else is the name.
void fill_person(const db::Config& cfg, db::Node& person, const std::vector<std::string_view>& fields) {
  for (std::string_view f : fields) {
    f = trimmed(f);
    if (contains(f, "/")) {
      db::parse_address(cfg, f, person);
    } else if (contains(f, "@")) {
      store(person.email, f);
    } else {
      store(person.name, f);
    }
  }
}

int month_number(std::string_view letters) {
  for (int m = 1; m <= 12; ++m) {
    std::string_view name = listing::month_name(m);
    if (letters.size() == 3 && name.size() >= 3 && strncasecmp(letters.data(), name.data(), 3) == 0)
      return m;
  }
  return 0;
}

// A run of at least one of the characters "- ".
bool skip_dashes(std::string_view text, size_t& i) {
  size_t start = i;
  while (i < text.size() && (text[i] == '-' || text[i] == ' ')) ++i;
  return i > start;
}

// "Last changed: %d%*[- ]%3c%*[- ]%d by <fields>": the update date and the
// messenger, as far as the line has them.
void read_last_changed(const db::Config& cfg, std::string_view line, db::v3echo& rec) {
  std::string_view t = after(line, "Last changed:");
  size_t i = 0;
  int64_t day = 0, year = 0;
  if (!scan_number(t, i, day)) return;
  rec.update.da_day = static_cast<int8_t>(std::clamp<int64_t>(day, 0, 127));
  if (!skip_dashes(t, i) || i + 3 > t.size()) return;
  rec.update.da_mon = static_cast<int8_t>(month_number(t.substr(i, 3)));
  i += 3;
  if (!skip_dashes(t, i) || !scan_number(t, i, year)) return;
  year = std::clamp<int64_t>(year, 0, 9999);
  rec.update.da_year = static_cast<int16_t>(db::normalise_year(static_cast<int>(year)));
  while (i < t.size() && is_space(t[i])) ++i;
  if (t.substr(i, 2) != "by") return;
  t = after(t.substr(i), "by");
  fill_person(cfg, rec.Msgr, moderator_fields(t));
}

// "# Nodes: %ld", the volume with its period, and the rule file.
void read_nodes_line(std::string_view line, db::v3echo& rec) {
  std::string_view t = after(line, "# Nodes:");
  size_t i = 0;
  int64_t value = 0;
  if (scan_number(t, i, value)) rec.nodes = static_cast<int32_t>(value);
  size_t v = t.find('V');
  if (v == 0 || v == std::string_view::npos || !starts(t.substr(v), "Volume:")) return;
  std::string_view volume = after(t.substr(v), "Volume:");
  i = 0;
  if (scan_number(volume, i, value)) {
    // The count is kept per month: weeks and days are converted, cut
    // towards zero (4.33 weeks to the month). A count without "/period"
    // is a count per month.
    if (i < volume.size() && volume[i] == '/') {
      ++i;
      std::string_view period = next_word(volume, i);
      if (period.size() >= 2 && strncasecmp(period.data(), "we", 2) == 0) value = value * 433 / 100;
      else if (period.size() >= 2 && strncasecmp(period.data(), "da", 2) == 0) value *= 30;
    }
    rec.traffic = static_cast<int32_t>(std::clamp<int64_t>(
        value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  }
  size_t r = volume.find('R');
  if (r == 0 || r == std::string_view::npos || !starts(volume.substr(r), "Rule File:")) return;
  std::string_view rule = after(volume.substr(r), "Rule File:");
  if (!rule.empty()) store(rec.RuleFile, rule, 12);
}

void read_flags_line(std::string_view line, db::v3echo& rec) {
  static const std::pair<const char*, uint8_t> kFlags[] = {
      {"<Mem", db::kMembershipReq}, {"<Sys", db::kSysopsOnly}, {"<Mod", db::kModPermReq},
      {"<Read", db::kReadOnly},     {"<Real", db::kRealNamesOnly}};
  for (const auto& [text, bit] : kFlags)
    if (contains(line, text)) rec.RestFlag |= bit;
  if (contains(line, "<From")) db::set_text(rec.group, "Z2");
}

// "Origin: <origin> Group: <group>". The published layout puts the group
// after an origin column of 35 characters; the origin ends where the group
// label begins, so a shorter origin column gives the same fields.
void read_origin_line(std::string_view line, db::v3echo& rec) {
  std::string_view t = after(line, "Origin:");
  size_t gp = t.find("Group: ");
  if (gp != std::string_view::npos) {
    store(rec.OrigNetw, t.substr(0, gp), 35);
    std::string_view group = after(t.substr(gp), "Group:");
    store(rec.group, group, 5);
  } else {
    store(rec.OrigNetw, t, 35);
  }
}

// What every entry gets once read, complete or cut off.
void finish_entry(db::v3echo& rec) {
  rec.creation = db::today();
  rec.ActiveStatus = db::kActive;
  trim_field(rec.ShortDesc);
  trim_field(rec.areatag);
  trim_field(rec.distribution);
  trim_field(rec.gates);
  trim_field(rec.OrigNetw);
  trim_field(rec.group);
  trim_field(rec.Restr);
  trim_field(rec.RuleFile);
  trim_field(rec.Language);
}

}  // namespace

void trim_right(std::string& text) { text.resize(trimmed(text).size()); }

bool is_column_heading(std::string_view line) {
  if (!starts(line, "TAG")) return false;
  if (line.size() == 3) return true;
  unsigned char c = static_cast<unsigned char>(line[3]);
  return !std::isalnum(c) && c != '_' && c != '-' && c != '.' && c != '!' && c < 128;
}

bool is_preamble_line(std::string_view line, bool& skip_next) {
  skip_next = false;
  if (is_column_heading(line)) {
    skip_next = true;
    return true;
  }
  for (const char* p : {"Preface", "Copyright", "The Int", "Master"})
    if (starts(line, p)) return true;
  if (line.empty()) return true;
  char c = line[0];
  return c == '\f' || c == '*' || c == '|' || c == ' ' || c == '\t' || c == '=';
}

int read_entry(const db::Config& cfg, RostaReader& in, db::v3echo& rec) {
  rec = db::v3echo{};
  int mods = 0;
  std::string line;
  do {
    if (!in.next_line(line)) return -1;
  } while (starts(line, "|"));

  // Tag line: the area tag and the key word.
  size_t i = 0;
  store(rec.areatag, next_word(line, i), 35);
  store(rec.key, next_word(line, i), 8);

  // Title; a line marked "*" or "!" is followed by the real one.
  if (!in.next_line(line)) return -1;
  if (starts(line, "*") && !in.next_line(line)) return -1;
  if (starts(line, "!") && !in.next_line(line)) return -1;
  store(rec.ShortDesc, line, 55);

  // From here on an entry cut off by the end of the text is kept as read.
  auto cut_off = [&] {
    finish_entry(rec);
    return mods;
  };

  // Description, up to the origin line.
  constexpr size_t kDescriptionLimit = 890;
  constexpr size_t kDescriptionLine = 80;
  std::string desc;
  bool first = true;
  for (;;) {
    if (!in.next_line(line)) {
      store(rec.LongDesc, desc);
      return cut_off();
    }
    if (starts(line, "Origin:")) break;
    // The first line read is the first description line, also when it is a
    // status line that is dropped; every later one is cut to its width.
    std::string_view part = first ? std::string_view(line) : cut(line, kDescriptionLine);
    first = false;
    if (contains(part, "Status:")) continue;
    if (desc.size() < kDescriptionLimit) {
      desc.append(part);
      desc.push_back(' ');
    }
  }
  store(rec.LongDesc, desc);
  read_origin_line(line, rec);

  if (!in.next_line(line)) return cut_off();
  if (starts(line, "Distribution:")) {
    std::string_view d = after(line, "Distribution:");
    if (!d.empty()) store(rec.distribution, d, 55);
  }
  while (!starts(line, "Gateways:"))
    if (!in.next_line(line)) return cut_off();
  if (std::string_view gw = after(line, "Gateways:"); !gw.empty()) store(rec.gates, gw, 35);

  if (!in.next_line(line)) return cut_off();
  if (starts(line, "Language:")) {
    std::string_view lang = after(line, "Language:");
    if (!lang.empty()) store(rec.Language, lang, 25);
  }
  while (!starts(line, "# Nodes:"))
    if (!in.next_line(line)) return cut_off();
  read_nodes_line(line, rec);

  // Flags, then the notes.
  if (!in.next_line(line)) return cut_off();
  read_flags_line(line, rec);
  if (contains(line, "Flags") && !in.next_line(line)) return cut_off();
  if (size_t at = line.find("Notes: "); at != std::string::npos) {
    store(rec.Restr, after(std::string_view(line).substr(at), "Notes:"), 71);
    if (!in.next_line(line)) return cut_off();
  }

  // Moderators, up to three, until the last-changed line.
  bool held_is_moderator = false;
  if (starts(line, "Moderators:")) {
    auto fields = moderator_fields(after(line, "Moderators:"));
    if (!fields.empty()) {
      fill_person(cfg, rec.Mod[0], fields);
      mods = 1;
      held_is_moderator = true;
    }
  }
  // An entry without a Moderators line may already hold its last-changed
  // line; passing over it would run into the next entry.
  if (held_is_moderator || !starts(line, "Last changed:")) {
    if (!in.next_line(line)) return cut_off();
  }
  while (!starts(line, "Last changed:")) {
    if (mods < 3) {
      std::string_view text =
          starts(line, "Moderators:") ? after(line, "Moderators:") : std::string_view(line);
      fill_person(cfg, rec.Mod[mods], moderator_fields(trimmed(text)));
      ++mods;
    }
    if (!in.next_line(line)) return cut_off();
  }
  read_last_changed(cfg, line, rec);
  finish_entry(rec);
  return mods;
}

int read_rosta_entry(const db::Config& cfg, db::v3echo& echo, RostaReader& in, int& mod_count) {
  mod_count = 0;
  int mods = read_entry(cfg, in, echo);
  if (mods < 0) return 1;
  mod_count = mods;
  return 0;
}

void report_missing_list(const std::string& path) {
  platform::print(out(), "Can't find file %s\n", path.c_str());
  out().put("Please check your files or read\n");
  out().put("the documentation for more information.\n");
}

}  // namespace exchange
