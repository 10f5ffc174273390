// Format files: loading a template and rendering a record with it.
//
// A directive is "%", a keyword (a run of "-", letters, "2" and "3") and
// optionally "." and a width (a run of digits). A keyword is matched against
// the keyword table by prefix, letter case ignored, and every matching entry
// acts, in table order. How the open corners of the template language are
// read (none of them can read past the template's end):
//  - "%%" writes one "%";
//  - a "%" not followed by a keyword character (a blank, another digit, the
//    end of the template) is written as a plain "%";
//  - a "." after a keyword that is not followed by a digit is not part of the
//    directive and is written as text;
//  - a keyword run is consumed whole however long it is; matching only looks
//    at its beginning, so a long run acts like its first letters;
//  - a width run is consumed whole; its first five digits give the width
//    (at most 99999), further digits are ignored.
#include "listing/format.h"

#include <strings.h>

#include <string>

#include "db/records.h"
#include "listing/display.h"

namespace listing {

namespace {

using platform::File;

// The loaded template: exactly the bytes of the last successful load. It
// belongs to this renderer alone, so it is kept here rather than in `g`.
std::string format_text;

bool keyword_char(char c) {
  return c == '-' || c == '2' || c == '3' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool starts_with(std::string_view keyword, std::string_view name) {
  return keyword.size() >= name.size() && strncasecmp(keyword.data(), name.data(), name.size()) == 0;
}

void put_blanks(File& out, size_t n) {
  static const std::string kBlanks(64, ' ');
  while (n > 0) {
    size_t k = n < kBlanks.size() ? n : kBlanks.size();
    out.write(kBlanks.data(), k);
    n -= k;
  }
}

// Field text: exactly `width` columns when a width is given, else as stored.
void put_text(File& out, std::string_view text, size_t width) {
  if (width == 0) {
    out.put(text);
  } else if (text.size() >= width) {
    out.put(text.substr(0, width));
  } else {
    out.put(text);
    put_blanks(out, width - text.size());
  }
}

// A count: at least `width` digits, leading zeros filling the rest.
void put_number(File& out, int32_t value, size_t width) {
  std::string digits = std::to_string(static_cast<uint32_t>(value));
  if (digits.size() < width) out.put(std::string(width - digits.size(), '0'));
  out.put(digits);
}

// A moderator's or the messenger's contact for "Addr", "Addr2", "Addr3" and
// "Msga".
void put_contact(File& out, const db::Node& n) {
  out.put(address_text(n));
  std::string_view domain = db::text(n.domain);
  if (!domain.empty()) {
    if (n.net != 0) out.put("@");
    out.put(domain);
  }
  std::string_view email = db::text(n.email);
  if (!email.empty()) {
    out.put(", ");
    out.put(email);
  }
}

std::string restriction_text(const db::v3echo& e) {
  static constexpr struct {
    uint8_t bit;
    const char* word;
  } kWords[] = {
      {db::kMembershipReq, " <Membership Req>"}, {db::kSysopsOnly, " <Sysops Only>"},
      {db::kModPermReq, " <Mod Perm Req>"},      {db::kReadOnly, " <Read Only>"},
      {db::kRealNamesOnly, " <Real Names>"},
  };
  std::string s;
  for (const auto& w : kWords)
    if (e.RestFlag & w.bit) s += w.word;
  if (!db::text(e.RuleFile).empty()) s += " [Has Rules]";
  return s;
}

// The moderator block of "Mods".
void put_moderator_block(File& out, const db::v3echo& e) {
  for (int i = 0; i < 3; ++i) {
    const db::Node& m = e.Mod[i];
    std::string_view name = db::text(m.name);
    if (!name.empty()) {
      out.put(i == 0 ? "\nModerators: " : "\n            ");
      out.put(name);
      if (m.net != 0) {
        out.put(", ");
        out.put(address_text(m));
      }
      std::string_view domain = db::text(m.domain);
      if (!domain.empty()) {
        if (m.net != 0) out.put("@");
        out.put(domain);
      }
    }
    std::string_view email = db::text(m.email);
    if (!email.empty()) {
      out.put(", ");
      out.put(email);
    }
  }
  out.put("\n");
}

enum class Key {
  kTag, kTitl, kDesc, kMod, kCoMod, kPass, kTot, kVol, kRest, kOrig, kDist, kGate, kSeen,
  kPath, kKill, kGroup, kRule, kFrom, kStop, kAddr, kAddr2, kCrea, kUpda, kMsgr, kMsga,
  kHelp, kTraf, kArea, kOption, kNote, kMod2, kMod3, kAddr3, kLang, kMods,
};

// The keyword table; the order decides which actions a keyword runs.
constexpr struct {
  const char* name;
  Key key;
} kKeywords[] = {
    {"Tag", Key::kTag},       {"Titl", Key::kTitl},   {"Desc", Key::kDesc},
    {"Mod", Key::kMod},       {"CoMod", Key::kCoMod}, {"Pass", Key::kPass},
    {"Tot", Key::kTot},       {"Vol", Key::kVol},     {"Rest", Key::kRest},
    {"Orig", Key::kOrig},     {"Dist", Key::kDist},   {"Gate", Key::kGate},
    {"Seen", Key::kSeen},     {"Path", Key::kPath},   {"Kill", Key::kKill},
    {"Group", Key::kGroup},   {"Rule", Key::kRule},   {"From", Key::kFrom},
    {"---", Key::kStop},      {"Addr", Key::kAddr},   {"Addr2", Key::kAddr2},
    {"Crea", Key::kCrea},     {"Upda", Key::kUpda},   {"Msgr", Key::kMsgr},
    {"Msga", Key::kMsga},     {"Help", Key::kHelp},   {"Traf", Key::kTraf},
    {"Area", Key::kArea},     {"Option", Key::kOption}, {"Note", Key::kNote},
    {"Mod2", Key::kMod2},     {"Mod3", Key::kMod3},   {"Addr3", Key::kAddr3},
    {"Lang", Key::kLang},     {"Mods", Key::kMods},
};
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 35);

void run_action(const db::v3echo& e, bool show_passwords, File& out, Key key,
                std::string_view keyword, size_t w) {
  switch (key) {
    case Key::kTag: put_text(out, db::text(e.areatag), w); break;
    case Key::kTitl: put_text(out, db::text(e.ShortDesc), w); break;
    case Key::kDesc:
      if (db::text(e.LongDesc).empty())
        out.put("       No Description given\n");
      else
        wrap_description(e, out, "       ", w ? static_cast<int>(w) : 55, "\n");
      break;
    case Key::kMod:
      if (!starts_with(keyword, "MOD2") && !starts_with(keyword, "MOD3") &&
          !starts_with(keyword, "MODS"))
        put_text(out, db::text(e.Mod[0].name), w);
      break;
    case Key::kCoMod: put_text(out, db::text(e.Mod[1].name), w); break;
    case Key::kPass:
      if (show_passwords) put_text(out, db::text(e.password), w);
      break;
    case Key::kTot: put_number(out, e.nodes, w); break;
    case Key::kVol: put_number(out, e.traffic, w); break;
    case Key::kRest: put_text(out, restriction_text(e), w); break;
    case Key::kOrig: put_text(out, db::text(e.OrigNetw), w); break;
    case Key::kDist: put_text(out, db::text(e.distribution), w); break;
    case Key::kGate: put_text(out, db::text(e.gates), w); break;
    case Key::kGroup: put_text(out, db::text(e.group), w); break;
    case Key::kRule: put_text(out, db::text(e.RuleFile), w); break;
    case Key::kAddr:
      if (!starts_with(keyword, "ADDR2") && !starts_with(keyword, "ADDR3"))
        put_contact(out, e.Mod[0]);
      break;
    case Key::kAddr2: put_contact(out, e.Mod[1]); break;
    case Key::kCrea:
      platform::print(out, "%d/%d/%d", e.creation.da_mon, e.creation.da_day, e.creation.da_year);
      break;
    case Key::kUpda:
      platform::print(out, "%d-%s-%d", e.update.da_day,
                      std::string(month_name(e.update.da_mon)).c_str(), e.update.da_year);
      break;
    case Key::kMsgr: put_text(out, db::text(e.Msgr.name), w); break;
    case Key::kMsga: put_contact(out, e.Msgr); break;
    case Key::kNote: put_text(out, db::text(e.Restr), w); break;
    case Key::kMod2: put_text(out, db::text(e.Mod[1].name), w); break;
    case Key::kMod3: put_text(out, db::text(e.Mod[2].name), w); break;
    case Key::kAddr3: put_contact(out, e.Mod[2]); break;
    case Key::kLang: put_text(out, db::text(e.Language), w); break;
    case Key::kMods: put_moderator_block(out, e); break;
    case Key::kSeen: case Key::kPath: case Key::kKill: case Key::kFrom: case Key::kStop:
    case Key::kHelp: case Key::kTraf: case Key::kArea: case Key::kOption:
      break;
  }
}

}  // namespace

int load_format(std::string_view name) {
  format_text.clear();
  auto file = platform::fs().open(name, "r");
  if (!file && name.find('.') == std::string_view::npos)
    file = platform::fs().open(std::string(name) + ".FMT", "r");
  if (!file) return 1;
  char buf[kFormatSize];
  size_t got = 0;
  while (got < kFormatSize) {
    size_t n = file->read(buf + got, kFormatSize - got);
    if (n == 0) break;
    got += n;
  }
  if (got == 0) return 1;
  format_text.assign(buf, got);
  return 0;
}

void show_format(const db::v3echo& echo, bool show_passwords, File& out) {
  std::string_view t = format_text;
  size_t i = 0;
  while (i < t.size()) {
    size_t pct = t.find('%', i);
    if (pct == std::string_view::npos) pct = t.size();
    out.put(t.substr(i, pct - i));
    if (pct == t.size()) break;
    i = pct + 1;
    if (i < t.size() && t[i] == '%') {
      out.put("%");
      ++i;
      continue;
    }
    size_t start = i;
    while (i < t.size() && keyword_char(t[i])) ++i;
    if (i == start) {  // no keyword: the "%" is plain text
      out.put("%");
      continue;
    }
    std::string_view keyword = t.substr(start, i - start);
    size_t width = 0;
    if (i + 1 < t.size() && t[i] == '.' && is_digit(t[i + 1])) {
      ++i;
      for (int digits = 0; i < t.size() && is_digit(t[i]); ++i, ++digits)
        if (digits < 5) width = width * 10 + static_cast<size_t>(t[i] - '0');
    }
    if (starts_with(keyword, "---")) return;
    for (const auto& k : kKeywords)
      if (starts_with(keyword, k.name))
        run_action(echo, show_passwords, out, k.key, keyword, width);
  }
}

}  // namespace listing
