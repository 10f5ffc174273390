// The echo record editor (see echo_editor.h). Every pass prints the whole
// form from the working copy, then one field routine edits its value in place
// and moves ui::screen_state.field_index; the key that ended the field decides what happens
// before the next pass.
#include "commands/echo_editor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/log.h"
#include "base/result.h"
#include "db/address.h"
#include "db/database.h"
#include "db/history.h"
#include "db/records.h"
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
#include "ui/screen_state.h"

namespace commands {

using namespace ui;

namespace {

using platform::out;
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

// Writes rows 2 to 17 of the form in order: it knows the row the text has
// reached, so an entry on a later row starts with the newlines that bring it
// there, and the colour last chosen, so a value that goes on in the same
// colour (an address after its name) is written without a colour change.
class Pen {
 public:
  explicit Pen(int row) : row_(row) {}
  void color(int foreground) {
    if (foreground == color_) return;
    commands::color(foreground);
    color_ = foreground;
  }
  // The text that moves from where the pen stands to `column` of `row`:
  // nothing for an entry that follows on the same row.
  std::string lead(int row, int column) {
    if (row == row_) return "";
    std::string s(static_cast<size_t>(row - row_), '\n');
    s.append(static_cast<size_t>(column - 1), ' ');
    row_ = row;
    return s;
  }
  void put(std::string_view text) { out().put(text); }

 private:
  int row_;
  int color_ = -1;
};

// The address written after a name on the form.
std::string address_text(const db::Node& n) {
  std::string s;
  if (n.net != 0) {
    s += platform::format("%d:%d/%d", n.zone, n.net, n.node);
    if (n.point != 0) s += platform::format(".%d", n.point);
  }
  std::string domain = str(n.domain);
  if (!domain.empty()) s += platform::format("%s%s  ", n.net != 0 ? "@" : "", domain.c_str());
  return s;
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

// One run of the editor: the session, the record being edited as the
// database holds it (the caller's record, which follows PgUp/PgDn and every
// save) and the working copy that the form changes.
struct Editor {
  db::Session& s;
  db::v3echo& current;
  db::v3echo working;
};

// The first lines of the working copy's long description, wrapped as the
// displays wrap it.
void print_description(const db::v3echo& working) {
  if (working.LongDesc[0] == '\0') return;
  constexpr std::string_view kPrefix = "\n    ";
  FirstLines first(out(), kPrefix, kDescriptionRows);
  listing::wrap_description(working, first, kPrefix, 55, "");
}

// --- the form ----------------------------------------------------------------

// How an entry of the form shows its value and, for a field, edits it.
enum class Routine {
  kShown,     // shown only: the entry's own drawing
  kText,      // text field, the value cut and padded to its width
  kMasked,    // text field shown and edited as asterisks
  kAddress,   // the Node's address as text, parsed back after editing
  kNumber,    // 32-bit number field, shown right-aligned, blank when 0
  kNumber16,  // 16-bit number field, shown as it is
};

// The record value behind an entry: one of a text field, a Node, a 32-bit
// or a 16-bit number.
struct Value {
  Value() = default;
  template <size_t N>
  Value(char (&field)[N]) : text(field) {}
  Value(db::Node& n) : node(&n) {}
  Value(int32_t& n) : number(&n) {}
  Value(int16_t& n) : number16(&n) {}
  std::span<char> text;
  db::Node* node = nullptr;
  int32_t* number = nullptr;
  int16_t* number16 = nullptr;
};

using Echo = db::v3echo;

// One entry of the form: where it stands, its label, and how its value is
// shown and, for a field, edited.
struct Entry {
  int row, column;
  const char* label;  // written before the value, in kLabelColor; "" for none
  int width;          // of the input field, and of the value as the form shows it
  int color;          // of the value
  Routine routine;
  Value (*value)(Echo&) = nullptr;
  // kShown: writes what the entry shows, after its label.
  void (*draw)(Pen&, const Echo&) = nullptr;
  int shown = 0;          // when not 0: the form shows the value this wide instead
  const char* tail = "";  // written after the value, in its colour
};

void draw_update(Pen& pen, const Echo& e) {
  pen.put(date_text(e.update));
  switch (e.ActiveStatus) {
    case db::kActive:
      pen.color(kActiveColor);
      pen.put("(Active)  ");
      break;
    case db::kUnlisted:
      pen.color(kUnlistedColor);
      pen.put("(Unlisted)");
      break;
    case db::kDeleted:
      pen.color(kDeletedColor);
      pen.put("(Deleted) ");
      break;
    default:
      break;
  }
}

void draw_flags(Pen& pen, const Echo& e) {
  static constexpr struct {
    uint8_t bit;
    const char* word;
  } kFlags[] = {{db::kMembershipReq, "<Membership Req> "},
                {db::kSysopsOnly, "<Sysops Only> "},
                {db::kModPermReq, "<Mod Perm Req> "},
                {db::kReadOnly, "<Read Only> "},
                {db::kRealNamesOnly, "<Real Names> "}};
  for (const auto& f : kFlags)
    if (e.RestFlag & f.bit) pen.put(f.word);
  if (e.RuleFile[0] != '\0') pen.put("[Has Rules] ");
}

// Rows 2 to 17 in the order they are drawn. The entries with an input
// routine are the fields walked with Enter and the arrow keys, numbered from
// kFirstField in this order.
constexpr Entry kForm[] = {
    {2, 2, "", 70, kSummaryColor, Routine::kText, [](Echo& e) -> Value { return e.ShortDesc; }},
    {3, 2, "Moderator: ", 25, kPersonColor, Routine::kText,
     [](Echo& e) -> Value { return e.Mod[0].name; }},
    {3, 38, "", 34, kPersonColor, Routine::kAddress, [](Echo& e) -> Value { return e.Mod[0]; }},
    {4, 3, "email: ", 70, kPersonColor, Routine::kText,
     [](Echo& e) -> Value { return e.Mod[0].email; }},
    {5, 2, "CoMod:     ", 25, kPersonColor, Routine::kText,
     [](Echo& e) -> Value { return e.Mod[1].name; }},
    {5, 38, "", 34, kPersonColor, Routine::kAddress, [](Echo& e) -> Value { return e.Mod[1]; }},
    {6, 3, "email: ", 70, kPersonColor, Routine::kText,
     [](Echo& e) -> Value { return e.Mod[1].email; }},
    {7, 2, "CoMod:     ", 25, kPersonColor, Routine::kText,
     [](Echo& e) -> Value { return e.Mod[2].name; }},
    {7, 38, "", 34, kPersonColor, Routine::kAddress, [](Echo& e) -> Value { return e.Mod[2]; }},
    {8, 3, "email: ", 70, kPersonColor, Routine::kText,
     [](Echo& e) -> Value { return e.Mod[2].email; }},
    {9, 2, "Traffic: ", 5, kValueColor, Routine::kNumber,
     [](Echo& e) -> Value { return e.traffic; }, nullptr, 0, "/mo             "},
    {9, 32, "      Last Update: ", 0, kDateColor, Routine::kShown, nullptr, draw_update},
    {10, 2, "Flags: ", 0, kFlagsColor, Routine::kShown, nullptr, draw_flags},
    {11, 2, "Notes: ", 65, kValueColor, Routine::kText, [](Echo& e) -> Value { return e.Restr; },
     nullptr, 0, "   "},
    {12, 2, "Origin: ", 28, kValueColor, Routine::kText,
     [](Echo& e) -> Value { return e.OrigNetw; }},
    {12, 38, "Group: ", 5, kValueColor, Routine::kText, [](Echo& e) -> Value { return e.group; }},
    {13, 2, "Distribution: ", 55, kValueColor, Routine::kText,
     [](Echo& e) -> Value { return e.distribution; }},
    {14, 2, "Gateways:     ", 55, kValueColor, Routine::kText,
     [](Echo& e) -> Value { return e.gates; }},
    {15, 2, "Messenger: ", 25, kPersonColor, Routine::kText,
     [](Echo& e) -> Value { return e.Msgr.name; }},
    {15, 38, "", 34, kPersonColor, Routine::kAddress, [](Echo& e) -> Value { return e.Msgr; }},
    {16, 3, "email: ", 70, kPersonColor, Routine::kText,
     [](Echo& e) -> Value { return e.Msgr.email; }},
    {17, 2, "Password: ", 26, kPasswordColor, Routine::kMasked,
     [](Echo& e) -> Value { return e.password; }},
    {17, 38, "Rule file: ", 13, kRuleFileColor, Routine::kText,
     [](Echo& e) -> Value { return e.RuleFile; }, nullptr, 14},
};

// The two fields of row 1, reached only through F1 and F9.
constexpr Entry kTagField = {1, 1, "", 35, kTagColor, Routine::kText,
                             [](Echo& e) -> Value { return e.areatag; }};
constexpr Entry kWarningsField = {1, 61, "Warnings: ", 4, kWarningsColor, Routine::kNumber16,
                                  [](Echo& e) -> Value { return e.Warnings; }};

constexpr size_t length(const char* s) { return std::char_traits<char>::length(s); }

// The columns the form gives an entry's label, value and tail; 0 when the
// value's width varies (an address).
constexpr int columns(const Entry& f) {
  if (f.routine == Routine::kAddress || f.routine == Routine::kShown) return 0;
  return static_cast<int>(length(f.label) + length(f.tail)) + (f.shown ? f.shown : f.width);
}

// Every entry that follows another on its row starts where the one before
// it ends, so the field text of an input field lines up with the value the
// form shows; rows only ever go down.
constexpr bool lined_up() {
  for (size_t i = 1; i < std::size(kForm); ++i) {
    const Entry &a = kForm[i - 1], &b = kForm[i];
    if (b.row < a.row) return false;
    if (b.row == a.row && (columns(a) == 0 || a.column + columns(a) != b.column)) return false;
  }
  return true;
}
static_assert(lined_up());

constexpr int field_count() {
  int n = 0;
  for (const Entry& f : kForm) n += f.routine != Routine::kShown;
  return n;
}
static_assert(field_count() == kLastField - kFirstField + 1);

// The entry of field `index`; null outside the form.
const Entry* field(int index) {
  int n = kFirstField;
  for (const Entry& f : kForm) {
    if (f.routine == Routine::kShown) continue;
    if (n++ == index) return &f;
  }
  return nullptr;
}

std::string_view text_of(std::span<const char> field) {
  size_t n = 0;
  while (n < field.size() && field[n] != '\0') ++n;
  return std::string_view(field.data(), n);
}

std::string padded(std::string_view text, int width) {
  std::string s(text);
  return platform::format("%-*.*s", width, width, s.c_str());
}

// A field's value as the form shows it (without its tail).
std::string shown_text(const Entry& f, Echo& e) {
  Value v = f.value(e);
  const int width = f.shown ? f.shown : f.width;
  switch (f.routine) {
    case Routine::kText: return padded(text_of(v.text), width);
    case Routine::kMasked: return padded(std::string(text_of(v.text).size(), '*'), width);
    case Routine::kAddress: return address_text(*v.node);
    case Routine::kNumber:
      if (*v.number == 0) return std::string(static_cast<size_t>(width), ' ');
      return platform::format("%*u", width,
                              static_cast<unsigned>(static_cast<uint32_t>(*v.number)));
    case Routine::kNumber16: return platform::format("%d", *v.number16);
    case Routine::kShown: break;
  }
  return "";
}

// Prints the whole form from the editor's working copy.
void draw_form(db::v3echo& e) {
  FirstRow row;
  row.move(kTagField.column);
  color(kTagField.color);
  row.put(shown_text(kTagField, e));
  color(kLabelColor);
  row.put("     Listed: ");
  color(kDateColor);
  row.put(date_text(e.creation));
  // What an earlier pass showed after the date (a deletion date the status
  // key has since taken away) must not stay on the screen.
  clear_to_eol();
  if (e.ActiveStatus == db::kDeleted) {
    color(kLabelColor);
    row.put("  Deleted: ");
    color(kDateColor);
    row.put(date_text(e.deletion));
  } else if (e.Warnings != 0) {
    color(kLabelColor);
    row.move(kWarningsField.column);
    row.put(kWarningsField.label);
    color(kWarningsField.color);
    row.put(shown_text(kWarningsField, e));
  }

  Pen pen(1);
  for (const Entry& f : kForm) {
    std::string lead = pen.lead(f.row, f.column);
    if (f.label[0] != '\0') {
      pen.color(kLabelColor);
      pen.put(lead + f.label);
      lead.clear();
    }
    pen.color(f.color);
    if (f.routine == Routine::kShown) {
      pen.put(lead);
      f.draw(pen, e);
    } else {
      pen.put(lead + shown_text(f, e) + f.tail);
    }
  }

  color(kLongDescriptionColor);
  print_description(e);

  move_cursor(24, 1);
  color(kKeyBarColor);
  out().put("\nF1-Tag F2-Status F3-Upd F4-Desc F5-Rules F6-Subm F7-Flags F8-ImpDesc F9-WarnCnt");
}

// A text field of the record. The value is edited in a terminated copy, so a
// field that fills its whole width on disk (no terminator) is read safely,
// and it is stored back only when the text changed, so passing through a
// field leaves the record's bytes alone.
int edit_text(const Entry& f, std::span<char> field, bool masked) {
  std::string buf(field.size() + 1, '\0');
  std::string_view before = text_of(field);
  before.copy(buf.data(), field.size());
  int key = edit_string(f.row, f.column, f.label, buf.data(), f.width, masked);
  std::string_view after(buf.c_str());
  if (after != before) {
    // Cut to the field's width minus one, the rest zero-filled.
    const size_t n = std::min(after.size(), field.size() - 1);
    std::fill(std::copy_n(after.begin(), n, field.begin()), field.end(), '\0');
  }
  return key;
}

// An address field: prefilled with the address as text and always parsed
// back, so a text without a zone takes the configured zone.
int edit_address(const db::Config& cfg, const Entry& f, db::Node& n) {
  std::string text(static_cast<size_t>(f.width) + 1, '\0');
  address_field_text(n, false).copy(text.data(), static_cast<size_t>(f.width));
  int key = edit_string(f.row, f.column, f.label, text.data(), f.width);
  db::parse_address(cfg, text.c_str(), n);
  // An emptied field takes the address away; the parser keeps the domain of
  // an empty text, which would bring it back.
  if (text[0] == '\0') db::set_text(n.domain, "");
  return key;
}

// Runs the input routine of an entry on `e` (the working copy); returns the
// key that ended it. An address without a zone takes the zone of `cfg`.
int edit(const db::Config& cfg, const Entry& f, Echo& e) {
  Value v = f.value(e);
  switch (f.routine) {
    case Routine::kText: return edit_text(f, v.text, false);
    case Routine::kMasked: return edit_text(f, v.text, true);
    case Routine::kAddress: return edit_address(cfg, f, *v.node);
    case Routine::kNumber: return edit_number(f.row, f.column, f.label, v.number, f.width);
    case Routine::kNumber16: {
      uint16_t n = static_cast<uint16_t>(*v.number16);
      int key = edit_number(f.row, f.column, f.label, &n, f.width);
      *v.number16 = static_cast<int16_t>(n);
      return key;
    }
    case Routine::kShown: break;
  }
  return 0;
}

// Edits field `index` of the form in `e`; returns the key that ended it.
int edit_field(const db::Config& cfg, Echo& e, int index) {
  const Entry* f = field(index);
  return f ? edit(cfg, *f, e) : 0;
}

// The editor's own prompts stand on a cleared row 23.
void prompt_row() {
  move_cursor(23, 1);
  clear_to_eol();
}

// 1 for yes, 0 for no, or the question's result that ends the run: every
// caller hands that up at once, and so do the actions below.
int yes(const char* prompt) {
  int answer = ui::ask(prompt, "YN\r");
  if (base::ends_run(answer)) return answer;
  return answer != 2 ? 1 : 0;
}

std::string moderator_name(const db::Config& cfg) { return str(cfg.ListKeeper.name); }

// Records "updated" for the editor's current record: the log line and the
// history entry, both under the tag the record has in the database. 0, or
// the history's result that ends the run.
int note_update(Editor& ed) {
  base::log_message("Updating area %s", str(ed.current.areatag).c_str());
  return db::write_history(ed.s.history_file, ed.current, "updated", moderator_name(ed.s.cfg));
}

// Writes the working copy over the current record. The area index follows a
// changed tag, so that later commands of the same run find the record under
// the tag it now has (and not under the old one).
int save_record(Editor& ed) {
  ed.current = ed.working;
  return db::rewrite_current(ed.s.db, ed.current);
}

// Offers to save the editor's working copy when it differs from the
// current record.
int save_check(Editor& ed) {
  if (db::encoded(ed.working) == db::encoded(ed.current)) return 0;
  color(kPromptColor);
  prompt_row();
  int save = yes("Save changes (Y/n)? ");
  if (base::ends_run(save)) return save;
  color(kNormalColor);
  if (save && save_record(ed) != 0)
    base::log_message("Error saving echo %s", str(ed.working.areatag).c_str());
  return 0;
}

// Reads the record of the session's database before (back) or after the
// current one into the editor's current record. On failure the current
// record and the database position stay as they were.
bool move_record(Editor& ed, bool back) {
  if (!ed.s.db.is_open()) return false;
  const auto at = ed.s.db.current();
  uint32_t n;
  if (back) {
    if (!at || *at == 0) return false;
    n = *at - 1;
  } else {
    n = at ? *at + 1 : 0;
  }
  db::v3echo rec;
  if (!ed.s.db.read(n, rec)) {
    ed.s.db.set_current(at);
    return false;
  }
  ed.current = rec;
  return true;
}

// Submits the editor's current record to the list keeper and, when it
// names a rule file, offers to send the rules after it.
int submit_with_rules(Editor& ed) {
  if (int r = mail::submit_echo(ed.s, ed.current); base::ends_run(r)) return r;
  prompt_row();
  if (ed.current.RuleFile[0] == '\0') return 0;
  int rules = yes("Submit rules for this submission (Y/n)? ");
  if (base::ends_run(rules)) return rules;
  if (rules) mail::submit_rules(ed.s, ed.current);
  return 0;
}

int update_action(Editor& ed) {
  color(kPromptColor);
  prompt_row();
  int update = yes("Update this entry (Y/n)?   ");
  if (base::ends_run(update)) return update;
  if (update) {
    ed.working.update = db::today();
    if (int r = note_update(ed); base::ends_run(r)) return r;
    ed.working.ActiveStatus = db::kActive;
    save_record(ed);
    prompt_row();
    int forward = yes("Forward this submission (Y/n)? ");
    if (base::ends_run(forward)) return forward;
    if (forward)
      if (int r = submit_with_rules(ed); base::ends_run(r)) return r;
  }
  color(kNormalColor);
  clear_screen();
  return 0;
}

int forward_action(Editor& ed) {
  prompt_row();
  int forward = yes("Forward this submission (Y/n)? ");
  if (base::ends_run(forward)) return forward;
  if (forward) {
    save_record(ed);
    if (int r = submit_with_rules(ed); base::ends_run(r)) return r;
    color(kPromptColor);
    prompt_row();
    int update = yes("Update this entry (Y/n)?   ");
    if (base::ends_run(update)) return update;
    if (update) {
      // Only in the working copy: the save check writes it.
      ed.working.update = db::today();
      if (int r = note_update(ed); base::ends_run(r)) return r;
    }
  }
  color(kNormalColor);
  clear_screen();
  return 0;
}

// Pages the rule file the working copy names, under the current record's tag.
void rules_action(const Editor& ed) {
  db::v3echo shown = ed.current;
  std::memcpy(shown.RuleFile, ed.working.RuleFile, sizeof shown.RuleFile);
  listing::show_rules(ed.s.cfg, shown, out());
}

// Toggles one restriction flag of `e` (the working copy).
int flags_action(db::v3echo& e) {
  color(kPromptColor);
  prompt_row();
  int answer =
      ui::ask("Toggle 1-Members; 2-Sysops; 3-Approval; 4-ReadOnly; 5-RealNames: ", "123450\r");
  if (base::ends_run(answer)) return answer;
  if (answer >= 1 && answer <= 5)
    e.RestFlag = static_cast<uint8_t>(e.RestFlag ^ (1u << (answer - 1)));
  color(kNormalColor);
  clear_screen();
  return 0;
}

// Moves `e` (the working copy) on to its next status.
void status_action(db::v3echo& e) {
  e.ActiveStatus = e.ActiveStatus > 1 ? db::kActive : static_cast<int8_t>(e.ActiveStatus + 1);
  if (e.ActiveStatus == db::kDeleted) e.deletion = db::today();
}

void warnings_action(const db::Config& cfg, db::v3echo& e) {
  edit(cfg, kWarningsField, e);
  clear_screen();
}

// Keeps ui::screen_state.field_index inside the form: above the last field it starts over
// at the first, below the first it goes round to the last.
void wrap_field_index() {
  if (ui::screen_state.field_index < kFirstField) ui::screen_state.field_index = kLastField;
  if (ui::screen_state.field_index > kLastField) ui::screen_state.field_index = kFirstField;
}

}  // namespace

int edit_echo(db::Session& s, db::v3echo& current) {
  FullScreen screen;
  if (!screen.ready()) return 0;  // the record stays as it is, as after Esc
  clear_screen();
  platform::console().flush_input();
  ui::screen_state.field_index = kFirstField;
  Editor ed{s, current, current};
  base::log_message("Editing echo %s", str(current.areatag).c_str());

  for (int r = 0;; r = 0) {
    draw_form(ed.working);
    move_cursor(2, 1);
    set_color(kNormalColor, 0);
    int key = edit_field(s.cfg, ed.working, ui::screen_state.field_index);
    switch (key) {
      case kEsc:
      case scan::kPgUp:
      case scan::kPgDn:
        if (int r = save_check(ed); base::ends_run(r)) return r;
        if (key == kEsc) {
          clear_screen();
          return 0;
        }
        if (!move_record(ed, key == scan::kPgUp)) return 1;
        ed.working = ed.current;
        clear_screen();
        break;
      case kF1:
        edit(s.cfg, kTagField, ed.working);
        clear_screen();
        break;
      case kF2: status_action(ed.working); break;
      case kF3: r = update_action(ed); break;
      case kF4: edit_description(ed.working); break;
      case kF5: rules_action(ed); break;
      case kF6: r = forward_action(ed); break;
      case kF7: r = flags_action(ed.working); break;
      case kF8: r = pick_description_lines(ed.working); break;
      case kF9: warnings_action(s.cfg, ed.working); break;
      default: break;
    }
    if (base::ends_run(r)) return r;
    wrap_field_index();
  }
}

}  // namespace commands
