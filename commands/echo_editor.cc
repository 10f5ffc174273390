// The echo record editor (see echo_editor.h). Every pass prints the whole
// form from the working copy, then one field routine edits its value in place
// and moves g.field_index; the key that ended the field decides what happens
// before the next pass.
#include "commands/echo_editor.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "base/log.h"
#include "db/address.h"
#include "db/database.h"
#include "db/history.h"
#include "db/records.h"
#include "db/state.h"
#include "listing/display.h"
#include "mail/rules.h"
#include "mail/submit.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "ui/config_editor.h"
#include "ui/desc_editor.h"
#include "ui/fields.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace commands {

using namespace ui;

namespace {

using platform::out;
using platform::print;
namespace scan = platform::scan;

constexpr int kFirstField = 2;
constexpr int kLastField = 22;
constexpr int kEsc = 27;
constexpr int kF1 = scan::kF1, kF2 = kF1 + 1, kF3 = kF1 + 2, kF4 = kF1 + 3, kF5 = kF1 + 4,
              kF6 = kF1 + 5, kF7 = kF1 + 6, kF8 = kF1 + 7, kF9 = kF1 + 8;
constexpr int kDescriptionRows = 6;  // rows 18 to 23

template <size_t N>
std::string str(const char (&field)[N]) {
  return std::string(db::text(field));
}

void color(int foreground) { set_color(foreground, 0); }

std::string date_text(const db::date& d) {
  return platform::format("%d/%d/%d ", d.da_mon, d.da_day, d.da_year);
}

void print_date(const db::date& d) { out().put(date_text(d)); }

// Row 1 is written through this: nothing goes past column 80. A deleted
// echo's two dates of ten characters each end the row with the date's
// trailing blank in column 81 (longer dates of a damaged record reach
// further), and a character there wraps to the next row, which pushes the
// whole form one row below the rows its fields are edited on. Column 80
// itself is safe: the newline that starts row 2 goes out as CR LF and so
// never leaves the wrap pending.
class FirstRow {
 public:
  void put(std::string_view text) {
    text = text.substr(0, column_ <= kColumns ? kColumns + 1 - column_ : 0);
    out().put(text);
    column_ += static_cast<int>(text.size());
  }
  void move(int column) {
    move_cursor(1, column);
    column_ = column;
  }

 private:
  static constexpr int kColumns = 80;
  int column_ = 1;
};

// The address written after a name on the form.
void print_address(const db::Node& n) {
  if (n.net != 0) {
    print(out(), "%d:%d/%d", n.zone, n.net, n.node);
    if (n.point != 0) print(out(), ".%d", n.point);
  }
  std::string domain = str(n.domain);
  if (!domain.empty()) print(out(), "%s%s  ", n.net != 0 ? "@" : "", domain.c_str());
}

void print_person(const char* label, const db::Node& n) {
  color(7);
  out().put(label);
  color(2);
  print(out(), "%-25.25s", str(n.name).c_str());
  print_address(n);
}

void print_email(const db::Node& n) {
  color(7);
  out().put("\n  email: ");
  color(2);
  print(out(), "%-70.70s", str(n.email).c_str());
}

// Passes output on until a given number of lines has been written, each
// line beginning with a write of exactly `prefix`; later lines are dropped.
class FirstLines : public platform::File {
 public:
  FirstLines(platform::File& inner, std::string_view prefix, int lines)
      : inner_(inner), prefix_(prefix), lines_(lines) {}
  size_t read(void*, size_t) override { return 0; }
  size_t write(const void* buf, size_t n) override {
    if (n == prefix_.size() && std::memcmp(buf, prefix_.data(), n) == 0) ++seen_;
    if (seen_ > lines_) return n;
    return inner_.write(buf, n);
  }
  bool seek(int64_t, platform::Whence) override { return false; }
  int64_t tell() override { return -1; }
  int64_t length() override { return -1; }
  bool flush() override { return inner_.flush(); }
  bool truncate(int64_t) override { return false; }

 private:
  platform::File& inner_;
  std::string_view prefix_;
  int lines_;
  int seen_ = 0;
};

// The first lines of the working copy's long description, wrapped as the
// displays wrap it (the shared wrap reads the current record, so the working
// copy's text stands in for it meanwhile).
void print_description() {
  if (g.working_echo.LongDesc[0] == '\0') return;
  struct Swap {
    Swap() { std::swap(g.current_echo.LongDesc, g.working_echo.LongDesc); }
    ~Swap() { std::swap(g.current_echo.LongDesc, g.working_echo.LongDesc); }
  } swap;
  constexpr std::string_view kPrefix = "\n    ";
  FirstLines first(out(), kPrefix, kDescriptionRows);
  listing::wrap_description(first, kPrefix, 55, "");
}

void draw_form() {
  const db::v3echo& e = g.working_echo;
  FirstRow row;
  row.move(1);
  color(14);
  row.put(platform::format("%-35.35s", str(e.areatag).c_str()));
  color(7);
  row.put("     Listed: ");
  color(5);
  row.put(date_text(e.creation));
  // What an earlier pass showed after the date (a deletion date the status
  // key has since taken away) must not stay on the screen.
  clear_to_eol();
  if (e.ActiveStatus == db::kDeleted) {
    color(7);
    row.put("  Deleted: ");
    color(5);
    row.put(date_text(e.deletion));
  } else if (e.Warnings != 0) {
    color(7);
    row.move(61);
    row.put("Warnings: ");
    color(4);
    row.put(platform::format("%d", e.Warnings));
  }

  color(11);
  print(out(), "\n %-70.70s", str(e.ShortDesc).c_str());
  print_person("\n Moderator: ", e.Mod[0]);
  print_email(e.Mod[0]);
  print_person("\n CoMod:     ", e.Mod[1]);
  print_email(e.Mod[1]);
  print_person("\n CoMod:     ", e.Mod[2]);
  print_email(e.Mod[2]);

  color(7);
  out().put("\n Traffic: ");
  color(6);
  if (e.traffic != 0)
    print(out(), "%5u/mo             ", static_cast<unsigned>(static_cast<uint32_t>(e.traffic)));
  else
    out().put("     /mo             ");
  color(7);
  out().put("      Last Update: ");
  color(5);
  print_date(e.update);
  switch (e.ActiveStatus) {
    case db::kActive:
      color(10);
      out().put("(Active)  ");
      break;
    case db::kUnlisted:
      color(1);
      out().put("(Unlisted)");
      break;
    case db::kDeleted:
      color(12);
      out().put("(Deleted) ");
      break;
    default:
      break;
  }

  color(7);
  out().put("\n Flags: ");
  color(12);
  static constexpr struct {
    uint8_t bit;
    const char* word;
  } kFlags[] = {{db::kMembershipReq, "<Membership Req> "},
                {db::kSysopsOnly, "<Sysops Only> "},
                {db::kModPermReq, "<Mod Perm Req> "},
                {db::kReadOnly, "<Read Only> "},
                {db::kRealNamesOnly, "<Real Names> "}};
  for (const auto& f : kFlags)
    if (e.RestFlag & f.bit) out().put(f.word);
  if (e.RuleFile[0] != '\0') out().put("[Has Rules] ");

  color(7);
  out().put("\n Notes: ");
  color(6);
  print(out(), "%-65.65s   ", str(e.Restr).c_str());
  color(7);
  out().put("\n Origin: ");
  color(6);
  print(out(), "%-28.28s", str(e.OrigNetw).c_str());
  color(7);
  out().put("Group: ");
  color(6);
  print(out(), "%-5.5s", str(e.group).c_str());
  color(7);
  out().put("\n Distribution: ");
  color(6);
  print(out(), "%-55.55s", str(e.distribution).c_str());
  color(7);
  out().put("\n Gateways:     ");
  color(6);
  print(out(), "%-55.55s", str(e.gates).c_str());
  print_person("\n Messenger: ", e.Msgr);
  print_email(e.Msgr);

  color(7);
  out().put("\n Password: ");
  color(9);
  print(out(), "%-26.26s", std::string(db::text(e.password).size(), '*').c_str());
  color(7);
  out().put("Rule file: ");
  color(15);
  print(out(), "%-14.14s", str(e.RuleFile).c_str());

  color(3);
  print_description();

  move_cursor(24, 1);
  color(14);
  out().put("\nF1-Tag F2-Status F3-Upd F4-Desc F5-Rules F6-Subm F7-Flags F8-ImpDesc F9-WarnCnt");
}

// A text field of the record. The value is edited in a terminated copy, so a
// field that fills its whole width on disk (no terminator) is read safely,
// and it is stored back only when the text changed, so passing through a
// field leaves the record's bytes alone.
template <size_t N>
int edit_text(int row, int column, const char* label, char (&field)[N], int width,
              bool masked = false) {
  char buf[N + 1] = {};
  std::string_view before = db::text(field);
  before.copy(buf, N);
  int key = edit_string(row, column, label, buf, width, masked);
  if (std::string_view(buf) != before) db::set_text(field, buf);
  return key;
}

// An address field: prefilled with the address as text and always parsed
// back, so a text without a zone takes the configured zone.
int edit_address(int row, db::Node& n) {
  constexpr int kWidth = 34;
  char text[kWidth + 1] = {};
  address_field_text(n, false).copy(text, kWidth);
  int key = edit_string(row, 38, "", text, kWidth);
  db::parse_address(text, n);
  // An emptied field takes the address away; the parser keeps the domain of
  // an empty text, which would bring it back.
  if (text[0] == '\0') db::set_text(n.domain, "");
  return key;
}

// Edits field `index` of the form; returns the key that ended it.
int edit_field(int index) {
  db::v3echo& e = g.working_echo;
  switch (index) {
    case 2: return edit_text(2, 2, "", e.ShortDesc, 70);
    case 3: return edit_text(3, 2, "Moderator: ", e.Mod[0].name, 25);
    case 4: return edit_address(3, e.Mod[0]);
    case 5: return edit_text(4, 3, "email: ", e.Mod[0].email, 70);
    case 6: return edit_text(5, 2, "CoMod:     ", e.Mod[1].name, 25);
    case 7: return edit_address(5, e.Mod[1]);
    case 8: return edit_text(6, 3, "email: ", e.Mod[1].email, 70);
    case 9: return edit_text(7, 2, "CoMod:     ", e.Mod[2].name, 25);
    case 10: return edit_address(7, e.Mod[2]);
    case 11: return edit_text(8, 3, "email: ", e.Mod[2].email, 70);
    case 12: return edit_number(9, 2, "Traffic: ", &e.traffic, 5);
    case 13: return edit_text(11, 2, "Notes: ", e.Restr, 65);
    case 14: return edit_text(12, 2, "Origin: ", e.OrigNetw, 28);
    case 15: return edit_text(12, 38, "Group: ", e.group, 5);
    case 16: return edit_text(13, 2, "Distribution: ", e.distribution, 55);
    case 17: return edit_text(14, 2, "Gateways:     ", e.gates, 55);
    case 18: return edit_text(15, 2, "Messenger: ", e.Msgr.name, 25);
    case 19: return edit_address(15, e.Msgr);
    case 20: return edit_text(16, 3, "email: ", e.Msgr.email, 70);
    case 21: return edit_text(17, 2, "Password: ", e.password, 26, true);
    case 22: return edit_text(17, 38, "Rule file: ", e.RuleFile, 13);
  }
  return 0;
}

// The editor's own prompts stand on a cleared row 23.
void prompt_row() {
  move_cursor(23, 1);
  clear_to_eol();
}

bool yes(const char* prompt) { return ui::ask(prompt, "YN\r") != 2; }

std::string moderator_name() { return str(g.cfg.ListKeeper.name); }

// Records "updated" for the current record: the log line and the history
// entry, both under the tag the record has in the database.
void note_update() {
  base::log_message("Updating area %s", str(g.current_echo.areatag).c_str());
  db::write_history("updated", moderator_name());
}

// Writes the working copy over the current record. The area index follows a
// changed tag, so that later commands of the same run find the record under
// the tag it now has (and not under the old one).
int save_record() { return db::save_working(); }

void save_check() {
  if (db::encoded(g.working_echo) == db::encoded(g.current_echo)) return;
  color(2);
  prompt_row();
  bool save = yes("Save changes (Y/n)? ");
  color(7);
  if (save && save_record() != 0)
    base::log_message("Error saving echo %s", str(g.working_echo.areatag).c_str());
}

// Reads the record before (back) or after the current one into the current
// record. On failure the current record and the database position stay as
// they were.
bool move_record(bool back) {
  if (!g.db.is_open()) return false;
  const auto at = g.db.current();
  uint32_t n;
  if (back) {
    if (!at || *at == 0) return false;
    n = *at - 1;
  } else {
    n = at ? *at + 1 : 0;
  }
  db::v3echo rec;
  if (!g.db.read(n, rec)) {
    g.db.set_current(at);
    return false;
  }
  g.current_echo = rec;
  return true;
}

// Submits the current record to the list keeper and, when it names a rule
// file, offers to send the rules after it.
void submit_with_rules() {
  mail::submit_echo();
  prompt_row();
  if (g.current_echo.RuleFile[0] != '\0' && yes("Submit rules for this submission (Y/n)? "))
    mail::submit_rules();
}

void update_action() {
  color(2);
  prompt_row();
  if (yes("Update this entry (Y/n)?   ")) {
    g.working_echo.update = db::today();
    note_update();
    g.working_echo.ActiveStatus = db::kActive;
    save_record();
    prompt_row();
    if (yes("Forward this submission (Y/n)? ")) submit_with_rules();
  }
  color(7);
  clear_screen();
}

void forward_action() {
  prompt_row();
  if (yes("Forward this submission (Y/n)? ")) {
    save_record();
    submit_with_rules();
    color(2);
    prompt_row();
    if (yes("Update this entry (Y/n)?   ")) {
      // Only in the working copy: the save check writes it.
      g.working_echo.update = db::today();
      note_update();
    }
  }
  color(7);
  clear_screen();
}

// Pages the rule file the working copy names, under the current record's tag.
void rules_action() {
  char saved[sizeof g.current_echo.RuleFile];
  std::memcpy(saved, g.current_echo.RuleFile, sizeof saved);
  std::memcpy(g.current_echo.RuleFile, g.working_echo.RuleFile, sizeof saved);
  listing::show_rules(out());
  std::memcpy(g.current_echo.RuleFile, saved, sizeof saved);
}

void flags_action() {
  color(2);
  prompt_row();
  int answer =
      ui::ask("Toggle 1-Members; 2-Sysops; 3-Approval; 4-ReadOnly; 5-RealNames: ", "123450\r");
  if (answer >= 1 && answer <= 5)
    g.working_echo.RestFlag = static_cast<uint8_t>(g.working_echo.RestFlag ^ (1u << (answer - 1)));
  color(7);
  clear_screen();
}

void status_action() {
  db::v3echo& e = g.working_echo;
  e.ActiveStatus = e.ActiveStatus > 1 ? db::kActive : static_cast<int8_t>(e.ActiveStatus + 1);
  if (e.ActiveStatus == db::kDeleted) e.deletion = db::today();
}

void warnings_action() {
  uint16_t warnings = static_cast<uint16_t>(g.working_echo.Warnings);
  edit_number(1, 61, "Warnings: ", &warnings, 4);
  g.working_echo.Warnings = static_cast<int16_t>(warnings);
  clear_screen();
}

// Keeps g.field_index inside the form: above the last field it starts over
// at the first, below the first it goes round to the last.
void wrap_field_index() {
  if (g.field_index < kFirstField) g.field_index = kLastField;
  if (g.field_index > kLastField) g.field_index = kFirstField;
}

}  // namespace

int edit_echo() {
  FullScreen screen;
  if (!screen.ready()) return 0;  // the record stays as it is, as after Esc
  clear_screen();
  platform::console().flush_input();
  g.field_index = kFirstField;
  g.working_echo = g.current_echo;
  base::log_message("Editing echo %s", str(g.current_echo.areatag).c_str());

  for (;;) {
    draw_form();
    move_cursor(2, 1);
    set_color(7, 0);
    int key = edit_field(g.field_index);
    switch (key) {
      case kEsc:
      case scan::kPgUp:
      case scan::kPgDn:
        save_check();
        if (key == kEsc) {
          clear_screen();
          return 0;
        }
        if (!move_record(key == scan::kPgUp)) return 1;
        g.working_echo = g.current_echo;
        clear_screen();
        break;
      case kF1:
        edit_text(1, 1, "", g.working_echo.areatag, 35);
        clear_screen();
        break;
      case kF2: status_action(); break;
      case kF3: update_action(); break;
      case kF4: edit_description(); break;
      case kF5: rules_action(); break;
      case kF6: forward_action(); break;
      case kF7: flags_action(); break;
      case kF8: pick_description_lines(); break;
      case kF9: warnings_action(); break;
      default: break;
    }
    wrap_field_index();
  }
}

}  // namespace commands
