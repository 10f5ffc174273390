// The long and short displays of an echo record, the description
// wrap they share with the format, HTML and submission renderings, and the
// rule-file pager.
#include "listing/display.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "db/database.h"
#include "db/rule_file.h"
#include "ui/screen.h"

namespace listing {

namespace {

using platform::File;
using platform::print;

std::string str(std::string_view v) { return std::string(v); }

// The restriction words of the long display, in bit order.
constexpr struct {
  uint8_t bit;
  const char* word;
} kRestrictionWords[] = {
    {db::kMembershipReq, " <Membership Req>"}, {db::kSysopsOnly, " <Sysops Only>"},
    {db::kModPermReq, " <Mod Perm Req>"},      {db::kReadOnly, " <Read Only>"},
    {db::kRealNamesOnly, " <Real Names Only>"},
};

// Gathers the pieces of one rendering in a buffer of its own and writes
// them in one piece: a display is built of a hundred small pieces, each of
// which would otherwise be a write of its own.
class Pieces {
 public:
  explicit Pieces(File& out) : out_(out) {}
  ~Pieces() { drain(); }
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;
  [[gnu::always_inline]] void append(std::string_view v) { append(v.data(), v.size()); }
  [[gnu::always_inline]] void append(const char* s, size_t n) {
    if (n > kSize - used_) [[unlikely]] {
      long_append(s, n);
      return;
    }
    std::memcpy(buf_ + used_, s, n);
    used_ += n;
  }
  void push_back(char c) {
    if (used_ == kSize) drain();
    buf_[used_++] = c;
  }
  // n blanks.
  void blanks(size_t n) {
    while (n > 0) {
      if (used_ == kSize) drain();
      const size_t k = std::min(n, kSize - used_);
      std::memset(buf_ + used_, ' ', k);
      used_ += k;
      n -= k;
    }
  }
  void drain() {
    if (used_ > 0) out_.put(std::string_view(buf_, used_));
    used_ = 0;
  }

 private:
  void long_append(const char* s, size_t n) {
    drain();
    if (n > kSize) {
      out_.put(std::string_view(s, n));
      return;
    }
    std::memcpy(buf_, s, n);
    used_ = n;
  }
  static constexpr size_t kSize = 4096;
  File& out_;
  size_t used_ = 0;
  char buf_[kSize];
};

// A number in decimal.
template <class Out>
void put_number(Out& out, uint32_t value) {
  char digits[10];
  char* p = digits + sizeof digits;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  out.append(p, static_cast<size_t>(digits + sizeof digits - p));
}

template <class Out>
void put_number(Out& out, int value) {
  if (value < 0) {
    out.push_back('-');
    put_number(out, static_cast<uint32_t>(-static_cast<int64_t>(value)));
  } else {
    put_number(out, static_cast<uint32_t>(value));
  }
}

void put_blanks(Pieces& out, size_t n) { out.blanks(n); }
void put_blanks(std::string& out, size_t n) { out.append(n, ' '); }

// A field in exactly `width` columns: cut there, or filled with blanks.
template <class Out>
void put_field(Out& out, std::string_view v, size_t width) {
  v = v.substr(0, width);
  out.append(v);
  put_blanks(out, width - v.size());
}

// The domain of a moderator: "@domain" after an address, the domain alone
// without one.
void put_domain(Pieces& out, const db::Node& n) {
  std::string_view domain = db::text(n.domain);
  if (domain.empty()) return;
  if (n.net != 0) out.push_back('@');
  out.append(domain);
}

// The e-mail of a moderator or the messenger: ", email" after an address, the
// e-mail alone without one.
void put_email(Pieces& out, const db::Node& n) {
  std::string_view email = db::text(n.email);
  if (email.empty()) return;
  if (n.net != 0) out.append(", ", 2);
  out.append(email);
}

// A count, or "N/A  " for 0; counts are unsigned 32-bit values.
void put_count(Pieces& out, int32_t value, std::string_view suffix) {
  if (value != 0) {
    put_number(out, static_cast<uint32_t>(value));
    out.append(suffix);
  } else {
    out.append("N/A  ", 5);
  }
}

template <class Out>
void append_address(Out& s, const db::Node& n) {
  if (n.net == 0) return;
  put_number(s, static_cast<int>(n.zone));
  s.push_back(':');
  put_number(s, static_cast<int>(n.net));
  s.push_back('/');
  put_number(s, static_cast<int>(n.node));
  if (n.point != 0) {
    s.push_back('.');
    put_number(s, static_cast<int>(n.point));
  }
}

template <class Put>
void wrap_pieces(const db::v3echo& echo, std::string_view prefix, int width,
                 std::string_view separator, Put put);

// The long display of `e`, written to `file` (see show_long).
void long_display(const db::v3echo& e, File& file) {
  Pieces out(file);
  using namespace std::string_view_literals;
  out.append("\n"sv);
  put_field(out, db::text(e.areatag), 20);
  out.append("\n     "sv);
  put_field(out, db::text(e.ShortDesc), 70);
  // (An empty text is one whose first byte ends it.)
  if (e.LongDesc[0] == '\0')
    out.append("\n          No Description given"sv);
  else
    wrap_pieces(e, "\n          "sv, 55, ""sv, [&](std::string_view v) { out.append(v); });

  out.append("\n          Status: "sv);
  switch (e.ActiveStatus) {
    case db::kActive: out.append("Active  "sv); break;
    case db::kUnlisted: out.append("Unlisted"sv); break;
    case db::kDeleted: out.append("Deleted "sv); break;
    default: break;
  }
  out.append("\n     Origin:       "sv);
  put_field(out, db::text(e.OrigNetw), 30);
  out.append("    Group: "sv);
  put_field(out, db::text(e.group), 5);
  out.append("\n     Distribution: "sv);
  put_field(out, db::text(e.distribution), 55);
  out.append("\n     Gateways:     "sv);
  put_field(out, db::text(e.gates), 55);
  out.append("\n     Language:     "sv);
  put_field(out, db::text(e.Language), 25);
  out.append("\n     # Nodes: "sv);
  put_count(out, e.nodes, "  "sv);
  out.append("        Volume: "sv);
  put_count(out, e.traffic, "/mo"sv);
  out.append("        Rules: "sv);
  put_field(out, db::text(e.RuleFile), 14);

  out.append("\n     Flags:"sv);
  for (const auto& r : kRestrictionWords)
    if (e.RestFlag & r.bit) out.append(std::string_view(r.word));
  if (e.RuleFile[0] != '\0') out.append(" [Has Rules]"sv);
  out.append("\n     Notes: "sv);
  put_field(out, db::text(e.Restr), 60);
  out.append("   "sv);

  out.append("\n     Moderators:   "sv);
  for (int i = 0; i < 3; ++i) {
    const db::Node& m = e.Mod[i];
    std::string_view name = db::text(m.name);
    if (i == 0 || !name.empty()) {
      if (i > 0) out.append("\n                   "sv);
      out.append(name);
      out.append(", "sv);
      append_address(out, m);
      put_domain(out, m);
    }
    put_email(out, m);
  }

  out.append("\n     Last changed: "sv);
  put_number(out, static_cast<int>(e.update.da_day));
  out.push_back('-');
  out.append(month_name(e.update.da_mon));
  out.push_back('-');
  put_number(out, static_cast<int>(e.update.da_year));
  out.append(" by "sv);
  const db::Node& msgr = e.Msgr;
  if (!db::text(msgr.name).empty()) {
    out.append(db::text(msgr.name));
    out.append(", "sv);
  }
  append_address(out, msgr);
  if (!db::text(msgr.domain).empty()) {
    out.append(msgr.net != 0 ? "@"sv : ", "sv);
    out.append(db::text(msgr.domain));
  }
  put_email(out, msgr);
}

}  // namespace

const char* const month_names[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string_view month_name(int m) {
  if (m < 1 || m > 12) return "";
  return month_names[m];
}

std::string address_text(const db::Node& n) {
  std::string s;
  append_address(s, n);
  return s;
}

namespace {

// The description wrap, handing each piece to put(piece) in turn (the prefix
// of each line on its own, as some writers count the lines by it).
template <class Put>
void wrap_pieces(const db::v3echo& echo, std::string_view prefix, int width,
                 std::string_view separator, Put put) {
  std::string_view desc = db::text(echo.LongDesc);
  size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  static const std::string blanks(64, ' ');
  size_t pos = 0;
  while (pos < desc.size()) {
    put(prefix);
    std::string_view piece = desc.substr(pos, w);
    put(piece);
    for (size_t fill = w - piece.size(); fill > 0;) {
      size_t n = std::min(fill, blanks.size());
      put(std::string_view(blanks).substr(0, n));
      fill -= n;
    }
    pos += piece.size();
    if (pos < desc.size() && desc[pos] != ' ') {
      // The rest of a word is a few characters: looked for byte by byte.
      size_t end = pos;
      while (end < desc.size() && desc[end] != ' ') ++end;
      put(desc.substr(pos, end - pos));
      pos = end;
    }
    if (pos < desc.size()) {
      put(separator);
      ++pos;  // the one blank at the line end
    }
  }
}

}  // namespace

void wrap_description(const db::v3echo& echo, std::string& out, std::string_view prefix,
                      int width, std::string_view separator) {
  wrap_pieces(echo, prefix, width, separator, [&](std::string_view v) { out.append(v); });
}

void wrap_description(const db::v3echo& echo, File& out, std::string_view prefix, int width,
                      std::string_view separator) {
  wrap_pieces(echo, prefix, width, separator, [&](std::string_view v) {
    if (!v.empty()) out.put(v);
  });
}

void show_long(const db::v3echo& echo, File& out) { long_display(echo, out); }

void show_short(const db::v3echo& e, File& out) {
  std::string line;
  line.reserve(96);
  line.push_back('\n');
  put_field(line, db::text(e.areatag), 20);
  std::string_view group = db::text(e.group);
  if (!group.empty()) {
    line.push_back('(');
    line.append(group.substr(0, 5));
    line.append(") ");
    line.append(db::text(e.ShortDesc).substr(0, 52));
  } else {
    line.append(db::text(e.ShortDesc).substr(0, 55));
  }
  out.put(line);
}

void show_rules(const db::Config& cfg, const db::v3echo& e, File& out) {
  ui::clear_screen();
  std::optional<std::string> path = db::rule_file_path(cfg, db::text(e.RuleFile));
  std::unique_ptr<File> file;
  if (path) file = platform::fs().open(*path, "r");
  if (!file) {
    ui::clear_screen();
    return;
  }
  std::string rule = str(db::text(e.RuleFile));
  std::string tag = str(db::text(e.areatag));
  std::string line;
  bool more = file->get_line(line, 80);
  while (more) {
    print(out, "\nReading rule file \"%s\" for area %s \n", rule.c_str(), tag.c_str());
    for (int shown = 0; shown < 22 && more; ++shown) {
      out.put(line);
      more = file->get_line(line, 80);
    }
    out.put("\n - any key - ");
    out.flush();
    int key = platform::console().read_key();
    if (key == 0) platform::console().read_key();  // the scan code of an extended key
    if (key == 'Q' || key == '\'' || key == platform::kEndOfInput) break;
  }
  file.reset();
  ui::clear_screen();
}

}  // namespace listing
