// The long and short displays of an echo record, the description
// wrap they share with the format, HTML and submission renderings, the
// rule-file pager and the DISPLAY command.
#include "listing/display.h"

#include <strings.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "base/log.h"
#include "db/database.h"
#include "db/rule_file.h"
#include "listing/format.h"
#include "listing/html.h"
#include "mail/submission_form.h"
#include "ui/line_input.h"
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

// A field in exactly `width` columns: cut there, or filled with blanks.
void put_field(std::string& out, std::string_view v, size_t width) {
  v = v.substr(0, width);
  out.append(v);
  out.append(width - v.size(), ' ');
}

// The domain of a moderator: "@domain" after an address, the domain alone
// without one.
void put_domain(std::string& out, const db::Node& n) {
  std::string_view domain = db::text(n.domain);
  if (domain.empty()) return;
  if (n.net != 0) out.append("@");
  out.append(domain);
}

// The e-mail of a moderator or the messenger: ", email" after an address, the
// e-mail alone without one.
void put_email(std::string& out, const db::Node& n) {
  std::string_view email = db::text(n.email);
  if (email.empty()) return;
  if (n.net != 0) out.append(", ");
  out.append(email);
}

// A count, or "N/A  " for 0; counts are unsigned 32-bit values.
void put_count(std::string& out, int32_t value, const char* suffix) {
  if (value != 0) {
    out.append(std::to_string(static_cast<uint32_t>(value)));
    out.append(suffix);
  } else {
    out.append("N/A  ");
  }
}

void append_address(std::string& s, const db::Node& n) {
  if (n.net == 0) return;
  s.append(std::to_string(n.zone));
  s.push_back(':');
  s.append(std::to_string(n.net));
  s.push_back('/');
  s.append(std::to_string(n.node));
  if (n.point != 0) {
    s.push_back('.');
    s.append(std::to_string(n.point));
  }
}

// The long display, built in one piece (see show_long).
std::string long_display(const db::v3echo& e) {
  std::string out;
  out.reserve(2048);
  out.append("\n");
  put_field(out, db::text(e.areatag), 20);
  out.append("\n     ");
  put_field(out, db::text(e.ShortDesc), 70);
  if (db::text(e.LongDesc).empty())
    out.append("\n          No Description given");
  else
    wrap_description(e, out, "\n          ", 55, "");

  out.append("\n          Status: ");
  switch (e.ActiveStatus) {
    case db::kActive: out.append("Active  "); break;
    case db::kUnlisted: out.append("Unlisted"); break;
    case db::kDeleted: out.append("Deleted "); break;
    default: break;
  }
  out.append("\n     Origin:       ");
  put_field(out, db::text(e.OrigNetw), 30);
  out.append("    Group: ");
  put_field(out, db::text(e.group), 5);
  out.append("\n     Distribution: ");
  put_field(out, db::text(e.distribution), 55);
  out.append("\n     Gateways:     ");
  put_field(out, db::text(e.gates), 55);
  out.append("\n     Language:     ");
  put_field(out, db::text(e.Language), 25);
  out.append("\n     # Nodes: ");
  put_count(out, e.nodes, "  ");
  out.append("        Volume: ");
  put_count(out, e.traffic, "/mo");
  out.append("        Rules: ");
  put_field(out, db::text(e.RuleFile), 14);

  out.append("\n     Flags:");
  for (const auto& r : kRestrictionWords)
    if (e.RestFlag & r.bit) out.append(r.word);
  if (!db::text(e.RuleFile).empty()) out.append(" [Has Rules]");
  out.append("\n     Notes: ");
  put_field(out, db::text(e.Restr), 60);
  out.append("   ");

  out.append("\n     Moderators:   ");
  for (int i = 0; i < 3; ++i) {
    const db::Node& m = e.Mod[i];
    std::string_view name = db::text(m.name);
    if (i == 0 || !name.empty()) {
      if (i > 0) out.append("\n                   ");
      out.append(name);
      out.append(", ");
      append_address(out, m);
      put_domain(out, m);
    }
    put_email(out, m);
  }

  out.append("\n     Last changed: ");
  out.append(std::to_string(e.update.da_day));
  out.push_back('-');
  out.append(month_name(e.update.da_mon));
  out.push_back('-');
  out.append(std::to_string(e.update.da_year));
  out.append(" by ");
  const db::Node& msgr = e.Msgr;
  if (!db::text(msgr.name).empty()) {
    out.append(db::text(msgr.name));
    out.append(", ");
  }
  append_address(out, msgr);
  if (!db::text(msgr.domain).empty()) {
    out.append(msgr.net != 0 ? "@" : ", ");
    out.append(db::text(msgr.domain));
  }
  put_email(out, msgr);
  return out;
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
      size_t end = desc.find(' ', pos);
      if (end == std::string_view::npos) end = desc.size();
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

void show_long(const db::v3echo& echo, File& out) { out.put(long_display(echo)); }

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

int display_echo(db::Session& s) {
  std::string tag(s.arg(2));
  base::log_message("Displaying echo %s", tag.c_str());
  db::v3echo e;
  if ((tag.empty() ? ui::find_typed_echo(s, e) : db::find_echo(s.db, e, tag.c_str())) != 0) return 1;
  std::string word(s.arg(3));
  File& out = platform::out();
  if (strcasecmp(word.c_str(), "LIKE") == 0) {
    if (s.arg_count < 5) return 1;
    if (load_format(s.arg(4)) != 0) return 1;
    show_format(e, s.show_passwords, out);
  } else if (strcasecmp(word.c_str(), "MODUPD") == 0) {
    mail::write_submission_form(e, out);
  } else if (strcasecmp(word.c_str(), "HTML") == 0) {
    show_html(e, out);
  } else if (strcasecmp(word.c_str(), "RULES") == 0) {
    show_rules(s.cfg, e, out);
  } else {
    show_long(e, out);
  }
  return 0;
}

}  // namespace listing
