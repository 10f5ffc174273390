// The submission form (see submission_form.h).
#include "mail/submission_form.h"

#include "listing/display.h"

namespace mail {

namespace {

using platform::print;

// Turns one echo record into keyword lines on a stream. TAGname, TITLe and the first MODerator
// line are written even when their values are empty, while the other lines appear only when their
// field is set. Each line starts with its own "\n", so the text ends without one and a caller can
// append password_line, which the form itself leaves out.
std::string str(std::string_view s) { return std::string(s); }

struct RestrictionWord {
  uint8_t bit;
  const char* word;
};
// Table order, not bit value, decides the order of the words on the RESTrictions line.
constexpr RestrictionWord kRestrictionWords[] = {
    {db::kMembershipReq, " /MEMber"}, {db::kSysopsOnly, " /SYSop"},
    {db::kModPermReq, " /MOD-apvl"},  {db::kReadOnly, " /ACC"},
    {db::kRealNamesOnly, " /REAL"},
};

// "\n<keyword> <value>" when the value is not empty.
void optional_line(platform::File& out, const char* keyword, std::string_view value) {
  if (value.empty()) return;
  print(out, "\n%s %s", keyword, str(value).c_str());
}

}  // namespace

std::string moderator_item(const db::Node& m) {
  std::string s(db::text(m.name));
  // Net 0 means no address: zone, node and point are then ignored. With 2:250/7, point 3 and
  // domain "fidonet" the item gains ", 2:250/7.3@fidonet".
  if (m.net != 0) {
    s += platform::format(", %d:%d/%d", m.zone, m.net, m.node);
    if (m.point != 0) s += platform::format(".%d", m.point);
  }
  std::string_view domain = db::text(m.domain);
  if (!domain.empty()) {
    if (m.net != 0) s += '@';
    s += domain;
  }
  std::string_view email = db::text(m.email);
  if (!email.empty()) {
    s += ", ";
    s += email;
  }
  return s;
}

std::string password_line(const db::v3echo& rec) {
  std::string_view pw = db::text(rec.password);
  if (pw.empty()) return std::string();
  return "\nPASSword " + str(pw);
}

int write_submission_form(const db::v3echo& e, platform::File& out) {
  optional_line(out, "FROM", db::text(e.Msgr.email));
  print(out, "\nTAGname %s", str(db::text(e.areatag)).c_str());
  print(out, "\nTITLe   %s", str(db::text(e.ShortDesc)).c_str());
  print(out, "\nMODerator %s", moderator_item(e.Mod[0]).c_str());
  // Each entry is tested by itself, so an empty entry 1 does not hide entry 2. Later entries are
  // not written.
  for (int i = 1; i <= 2; ++i)
    if (!db::text(e.Mod[i].name).empty())
      print(out, "\nModerator %s", moderator_item(e.Mod[i]).c_str());
  if (!db::text(e.LongDesc).empty()) listing::wrap_description(e, out, "\nDESC ", 55, "");
  if (e.nodes != 0) print(out, "\nTOTalnodes %d", static_cast<int>(e.nodes));
  if (e.traffic != 0) print(out, "\nVOLume %d/month", static_cast<int>(e.traffic));
  // The keyword depends on the whole flag byte, so 0xE0, which matches no table entry, gives a
  // bare "RESTrictions".
  if (e.RestFlag != 0) {
    out.put("\nRESTrictions");
    for (const RestrictionWord& r : kRestrictionWords)
      if (e.RestFlag & r.bit) out.put(r.word);
  }
  // Free text gets a second RESTrictions line, separate from the flag words.
  optional_line(out, "RESTrictions", db::text(e.Restr));
  optional_line(out, "ORIGin", db::text(e.OrigNetw));
  optional_line(out, "DISTribution", db::text(e.distribution));
  optional_line(out, "GROUP", db::text(e.group));
  optional_line(out, "GATEway", db::text(e.gates));
  optional_line(out, "RULEfile", db::text(e.RuleFile));
  return 0;
}

}  // namespace mail
