// The HTML fragment of an echo record: a paragraph with a named
// anchor and a three-column table (title, moderators, description beside
// group, volume and nodes, origin and gates, last update and a link to the
// top of the page).
//
// Record text comes from other people's databases and the published list, so
// every field is HTML-escaped where it is inserted: "&", "<" and ">"
// everywhere, and '"' as well inside attribute values (the anchor name and
// the mailto link), so no record can add markup or scripts to the page.
#include "listing/html.h"

#include <string>

#include "db/records.h"
#include "listing/display.h"

namespace listing {

namespace {

using platform::File;

void put_escaped(File& out, std::string_view text, bool attribute) {
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = attribute ? "&quot;" : nullptr; break;
      default: break;
    }
    if (!entity) continue;
    out.put(text.substr(from, i - from));
    out.put(entity);
    from = i + 1;
  }
  out.put(text.substr(from));
}

// Passes everything written through put_escaped, so the shared description
// wrap can write into the fragment.
class EscapingFile : public File {
 public:
  explicit EscapingFile(File& to) : to_(to) {}
  size_t read(void*, size_t) override { return 0; }
  size_t write(const void* buf, size_t n) override {
    put_escaped(to_, std::string_view(static_cast<const char*>(buf), n), false);
    return n;
  }
  bool seek(int64_t, platform::Whence) override { return false; }
  int64_t tell() override { return -1; }
  int64_t length() override { return -1; }
  bool flush() override { return to_.flush(); }
  bool truncate(int64_t) override { return false; }

 private:
  File& to_;
};

void put_contact(File& out, const db::Node& m) {
  if (m.net != 0) {
    out.put(address_text(m));
    std::string_view domain = db::text(m.domain);
    if (!domain.empty()) {
      out.put("@");
      put_escaped(out, domain, false);
    }
  }
  std::string_view email = db::text(m.email);
  if (!email.empty()) {
    out.put(", <A HREF=\"mailto:");
    put_escaped(out, email, true);
    out.put("\">");
    put_escaped(out, email, false);
    out.put("</A>");
  }
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

void show_html(const db::v3echo& e, File& out) {
  std::string_view tag = db::text(e.areatag);

  out.put("\n<p>\n<a name=\"");
  if (tag.empty() || !is_letter(tag[0])) out.put("d");
  put_escaped(out, tag, true);
  out.put("\">");
  out.put("\n<table border=2 CELLPADDING=2 WIDTH=95%>");
  out.put("\n<tr><th width=30%>");
  put_escaped(out, tag, false);
  out.put("</th><td colspan=2>");
  put_escaped(out, db::text(e.ShortDesc), false);
  out.put("</td></tr>");

  out.put("\n<tr><td>Moderator:  ");
  put_escaped(out, db::text(e.Mod[0].name), false);
  out.put("</td><td>");
  put_contact(out, e.Mod[0]);
  for (int i = 1; i < 3; ++i) {
    std::string_view name = db::text(e.Mod[i].name);
    if (name.empty()) continue;
    out.put("</td></tr>\n<tr><td>Moderator:  ");
    put_escaped(out, name, false);
    out.put("</td><td>");
    put_contact(out, e.Mod[i]);
  }
  out.put("</td></tr>");

  out.put("\n<tr><td colspan=2 rowspan=3>");
  if (db::text(e.LongDesc).empty()) {
    out.put("\n          No Description given");
  } else {
    EscapingFile escaped(out);
    wrap_description(e, escaped, "\n          ", 55, "");
  }
  out.put("<br>");
  if (e.RestFlag != 0) out.put("\nRestrictions apply");
  out.put("</td><td align=center>Group: ");
  put_escaped(out, db::text(e.group), false);
  out.put("</td></tr>");

  out.put("\n<tr><td align=center>Volume: ");
  if (e.traffic != 0)
    platform::print(out, "%u/mo", static_cast<uint32_t>(e.traffic));
  else
    out.put("N/A  ");
  out.put("</td></tr>");
  out.put("\n<tr><td align=center>Nodes:  ");
  if (e.nodes != 0)
    platform::print(out, "%u  ", static_cast<uint32_t>(e.nodes));
  else
    out.put("N/A  ");
  out.put("</td></tr>");

  out.put("\n<tr><td>Origin: ");
  put_escaped(out, db::text(e.OrigNetw), false);
  out.put("</td><td colspan=2>Gates:  ");
  if (!db::text(e.gates).empty()) {
    out.put("<cite>");
    put_escaped(out, db::text(e.gates), false);
    out.put("</cite>");
  }
  out.put("</td></tr>\n<tr><td>");
  platform::print(out, "</td><td>Last Update: %d-%s-%d</td>", e.update.da_day,
                  std::string(month_name(e.update.da_mon)).c_str(), e.update.da_year);
  out.put("\n<td rowspan=2 ALIGN=CENTER><A HREF=\"#top\">");
  out.put("\n<IMG BORDER=1 SRC=\"images/up.gif\" ALT=\"Top\"></a></td></tr>");
  out.put("\n</table><p>");
}

}  // namespace listing
