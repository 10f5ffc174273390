// The long and short displays of the current echo record, the description
// wrap they share with the format, HTML and submission renderings, the
// rule-file pager and the DISPLAY command.
#include "listing/display.h"

#include <strings.h>

#include <memory>
#include <optional>

#include "base/log.h"
#include "db/database.h"
#include "db/rule_file.h"
#include "db/state.h"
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

// The domain of a moderator: "@domain" after an address, the domain alone
// without one.
void put_domain(File& out, const db::Node& n) {
  std::string_view domain = db::text(n.domain);
  if (domain.empty()) return;
  if (n.net != 0) out.put("@");
  out.put(domain);
}

// The e-mail of a moderator or the messenger: ", email" after an address, the
// e-mail alone without one.
void put_email(File& out, const db::Node& n) {
  std::string_view email = db::text(n.email);
  if (email.empty()) return;
  if (n.net != 0) out.put(", ");
  out.put(email);
}

// A count, or "N/A  " for 0; counts are unsigned 32-bit values.
void put_count(File& out, int32_t value, const char* suffix) {
  if (value != 0)
    print(out, "%u%s", static_cast<uint32_t>(value), suffix);
  else
    out.put("N/A  ");
}

}  // namespace

const char* const month_names[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string_view month_name(int m) {
  if (m < 1 || m > 12) return "";
  return month_names[m];
}

std::string address_text(const db::Node& n) {
  if (n.net == 0) return {};
  std::string s = platform::format("%d:%d/%d", n.zone, n.net, n.node);
  if (n.point != 0) s += platform::format(".%d", n.point);
  return s;
}

void wrap_description(File& out, std::string_view prefix, int width,
                      std::string_view separator) {
  std::string_view desc = db::text(g.current_echo.LongDesc);
  size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  size_t pos = 0;
  while (pos < desc.size()) {
    out.put(prefix);
    std::string_view piece = desc.substr(pos, w);
    out.put(piece);
    for (size_t i = piece.size(); i < w; ++i) out.put_char(' ');
    pos += piece.size();
    if (pos < desc.size() && desc[pos] != ' ') {
      size_t end = desc.find(' ', pos);
      if (end == std::string_view::npos) end = desc.size();
      out.put(desc.substr(pos, end - pos));
      pos = end;
    }
    if (pos < desc.size()) {
      out.put(separator);
      ++pos;  // the one blank at the line end
    }
  }
}

void show_long(File& out) {
  const db::v3echo& e = g.current_echo;
  print(out, "\n%-20.20s", str(db::text(e.areatag)).c_str());
  print(out, "\n     %-70.70s", str(db::text(e.ShortDesc)).c_str());
  if (db::text(e.LongDesc).empty())
    out.put("\n          No Description given");
  else
    wrap_description(out, "\n          ", 55, "");

  out.put("\n          Status: ");
  switch (e.ActiveStatus) {
    case db::kActive: out.put("Active  "); break;
    case db::kUnlisted: out.put("Unlisted"); break;
    case db::kDeleted: out.put("Deleted "); break;
    default: break;
  }
  print(out, "\n     Origin:       %-30.30s    Group: %-5.5s", str(db::text(e.OrigNetw)).c_str(),
        str(db::text(e.group)).c_str());
  print(out, "\n     Distribution: %-55.55s", str(db::text(e.distribution)).c_str());
  print(out, "\n     Gateways:     %-55.55s", str(db::text(e.gates)).c_str());
  print(out, "\n     Language:     %-25.25s", str(db::text(e.Language)).c_str());
  out.put("\n     # Nodes: ");
  put_count(out, e.nodes, "  ");
  out.put("        Volume: ");
  put_count(out, e.traffic, "/mo");
  print(out, "        Rules: %-14.14s", str(db::text(e.RuleFile)).c_str());

  out.put("\n     Flags:");
  for (const auto& r : kRestrictionWords)
    if (e.RestFlag & r.bit) out.put(r.word);
  if (!db::text(e.RuleFile).empty()) out.put(" [Has Rules]");
  print(out, "\n     Notes: %-60.60s   ", str(db::text(e.Restr)).c_str());

  out.put("\n     Moderators:   ");
  for (int i = 0; i < 3; ++i) {
    const db::Node& m = e.Mod[i];
    std::string_view name = db::text(m.name);
    if (i == 0 || !name.empty()) {
      if (i > 0) out.put("\n                   ");
      out.put(name);
      out.put(", ");
      out.put(address_text(m));
      put_domain(out, m);
    }
    put_email(out, m);
  }

  print(out, "\n     Last changed: %d-%s-%d by ", e.update.da_day,
        str(month_name(e.update.da_mon)).c_str(), e.update.da_year);
  const db::Node& msgr = e.Msgr;
  if (!db::text(msgr.name).empty()) {
    out.put(db::text(msgr.name));
    out.put(", ");
  }
  out.put(address_text(msgr));
  if (!db::text(msgr.domain).empty()) {
    out.put(msgr.net != 0 ? "@" : ", ");
    out.put(db::text(msgr.domain));
  }
  put_email(out, msgr);
}

void show_short(File& out) {
  const db::v3echo& e = g.current_echo;
  print(out, "\n%-20.20s", str(db::text(e.areatag)).c_str());
  if (!db::text(e.group).empty())
    print(out, "(%-.5s) %-.52s", str(db::text(e.group)).c_str(),
          str(db::text(e.ShortDesc)).c_str());
  else
    print(out, "%-.55s", str(db::text(e.ShortDesc)).c_str());
}

void show_rules(File& out) {
  const db::v3echo& e = g.current_echo;
  ui::clear_screen();
  std::optional<std::string> path = db::rule_file_path(db::text(e.RuleFile));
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

int display_echo() {
  std::string tag(arg(2));
  base::log_message("Displaying echo %s", tag.c_str());
  if ((tag.empty() ? ui::find_typed_echo() : db::find_echo(tag.c_str())) != 0) return 1;
  std::string word(arg(3));
  File& out = platform::out();
  if (strcasecmp(word.c_str(), "LIKE") == 0) {
    if (g.arg_count < 5) return 1;
    if (load_format(arg(4)) != 0) return 1;
    show_format(out);
  } else if (strcasecmp(word.c_str(), "MODUPD") == 0) {
    mail::write_submission_form(out);
  } else if (strcasecmp(word.c_str(), "HTML") == 0) {
    show_html(out);
  } else if (strcasecmp(word.c_str(), "RULES") == 0) {
    show_rules(out);
  } else {
    show_long(out);
  }
  return 0;
}

}  // namespace listing
