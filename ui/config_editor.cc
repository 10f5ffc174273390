// The configuration editor (see config_editor.h). The form is one table of
// entries, which both the printing and the editing read. It is printed whole
// before every field; the field routines then draw and edit one value in
// place and move ui::screen_state.field_index, which the loop wraps between 1 and 21.
#include "ui/config_editor.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>

#include "base/log.h"
#include "base/result.h"
#include "db/address.h"
#include "db/config.h"
#include "db/database.h"
#include "platform/platform.h"
#include "ui/fields.h"
#include "ui/prompts.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace ui {

namespace {

using platform::out;
using platform::print;

constexpr int kEsc = 27;
constexpr char kCheckMark = '\xFB';

// "zone:net/node" and ".point" as the form shows them after a name; nothing
// for a node without an address.
std::string address_numbers(const db::Node& n) {
  if (n.net == 0) return "";
  std::string s = platform::format("%d:%d/%d", n.zone, n.net, n.node);
  if (n.point != 0) s += platform::format(".%d", n.point);
  return s;
}

char check(uint8_t bits, uint8_t bit) { return (bits & bit) ? kCheckMark : ' '; }

// --- the form ----------------------------------------------------------------

// How an entry of the form shows its value and edits it.
enum class Routine {
  kShown,     // a label only
  kText,      // text field, the value cut and padded to its width
  kAddress,   // the address of the moderator or the list keeper: "@domain" even without a net
  kGateway,   // the gateway's address: its domain alone without a net
  kNumber,    // 16-bit number field
  kRuleText,  // yes/no field: yes stores 2 in ruletype, no stores 1
  kYesNo,     // yes/no field for one bit
  kCheckBox,  // check box for one bit, its label after the mark
};

// The configuration value behind an entry: a text field, a Node, a 16-bit
// number, the rule type or a byte of bits.
struct Value {
  Value() = default;
  template <size_t N>
  Value(char (&field)[N]) : text(field) {}
  Value(db::Node& n) : node(&n) {}
  Value(uint16_t& n) : number(&n) {}
  Value(int8_t& n) : ruletype(&n) {}
  Value(uint8_t& b) : bits(&b) {}
  std::span<char> text;
  db::Node* node = nullptr;
  uint16_t* number = nullptr;
  int8_t* ruletype = nullptr;
  uint8_t* bits = nullptr;
};

using Config = db::Config;

// One entry of the form: where it stands, its label, and how its value is
// shown and edited.
struct Entry {
  int row, column;
  const char* label;  // "" for none
  int width;          // of the input field, and of a text as the form shows it
  Routine routine;
  Value (*value)(Config&) = nullptr;
  uint8_t bit = 0;  // kYesNo, kCheckBox: the bit of the byte
  // When set and true, the form shows the label without the value (the
  // field can still be edited).
  bool (*hidden)(const Config&) = nullptr;
};

// Rows 4 to 23 in the order they are drawn. The entries with an input
// routine are the fields, numbered from 1 in this order.
constexpr Entry kForm[] = {
    {4, 1, "Moderator:      ", 25, Routine::kText,
     [](Config& c) -> Value { return c.ListKeeper.name; }},
    {4, 42, "", 34, Routine::kAddress, [](Config& c) -> Value { return c.ListKeeper; }},
    {5, 1, "Database file:  ", 50, Routine::kText, [](Config& c) -> Value { return c.database; }},
    {6, 1, "Log file:       ", 50, Routine::kText, [](Config& c) -> Value { return c.logfile; }},
    {7, 1, "Mail path:      ", 50, Routine::kText, [](Config& c) -> Value { return c.mailpath; }},
    {8, 1, "Rules path:     ", 50, Routine::kText, [](Config& c) -> Value { return c.rulepath; }},
    {9, 1, "Secure Inbound: ", 50, Routine::kText, [](Config& c) -> Value { return c.secure; }},
    {12, 1, "ListKeeper:     ", 25, Routine::kText,
     [](Config& c) -> Value { return c.OtherListKeeper.name; }},
    {12, 42, "", 34, Routine::kAddress, [](Config& c) -> Value { return c.OtherListKeeper; }},
    {13, 1, "email Gateway:  ", 25, Routine::kText,
     [](Config& c) -> Value { return c.InternetGateway.name; }},
    {13, 42, "", 34, Routine::kGateway, [](Config& c) -> Value { return c.InternetGateway; }},
    {14, 1, "Update period (days): ", 4, Routine::kNumber,
     [](Config& c) -> Value { return c.UpdatePeriod; }},
    {15, 1, "Submit ruletext:      ", 1, Routine::kRuleText,
     [](Config& c) -> Value { return c.ruletype; }},
    // The letter disappears while ruletext is switched on.
    {16, 1, "Touch rule files:     ", 1, Routine::kYesNo,
     [](Config& c) -> Value { return c.otherbit; }, db::kTouchRuleFiles,
     [](const Config& c) { return c.ruletype != 1; }},
    {17, 1, "Netmail defaults:     ", 0, Routine::kShown},
    {17, 23, "Private", 1, Routine::kCheckBox, [](Config& c) -> Value { return c.replybit; },
     db::kReplyPrivate},
    {18, 23, "Crash", 1, Routine::kCheckBox, [](Config& c) -> Value { return c.replybit; },
     db::kReplyCrash},
    {19, 23, "Kill/Sent", 1, Routine::kCheckBox, [](Config& c) -> Value { return c.replybit; },
     db::kReplyKillSent},
    {20, 23, "Hold", 1, Routine::kCheckBox, [](Config& c) -> Value { return c.replybit; },
     db::kReplyHold},
    {21, 1, "Announce echo:  ", 35, Routine::kText,
     [](Config& c) -> Value { return c.ann_areatag; }},
    {22, 1, "Announce from:  ", 34, Routine::kText,
     [](Config& c) -> Value { return c.AnnounceFrom; }},
    {23, 1, "Origin line:    ", 64, Routine::kText,
     [](Config& c) -> Value { return c.originline; }},
};

constexpr int field_count() {
  int n = 0;
  for (const Entry& f : kForm) n += f.routine != Routine::kShown;
  return n;
}
constexpr int kFieldCount = field_count();
static_assert(kFieldCount == 21);

// Every entry that follows another on its row starts where the label before
// it ends (the only such entries follow a label alone or a name), and rows
// only ever go down.
constexpr bool lined_up() {
  for (size_t i = 1; i < std::size(kForm); ++i) {
    const Entry &a = kForm[i - 1], &b = kForm[i];
    if (b.row < a.row) return false;
    const int end = a.column + static_cast<int>(std::char_traits<char>::length(a.label)) +
                    (a.routine == Routine::kText ? a.width : 0);
    if (b.row == a.row && end != b.column) return false;
  }
  return true;
}
static_assert(lined_up());

// The entry of field `index`; null outside the form.
const Entry* field(int index) {
  int n = 1;
  for (const Entry& f : kForm) {
    if (f.routine == Routine::kShown) continue;
    if (n++ == index) return &f;
  }
  return nullptr;
}

// What the form shows of an entry after its label (a check box: its mark,
// with its label after it).
std::string shown_text(const Entry& f, Config& c) {
  if (f.routine == Routine::kShown || (f.hidden && f.hidden(c))) return "";
  Value v = f.value(c);
  switch (f.routine) {
    case Routine::kText: {
      std::string text(v.text.begin(), std::find(v.text.begin(), v.text.end(), '\0'));
      return platform::format("%-*.*s", f.width, f.width, text.c_str());
    }
    case Routine::kAddress:
    case Routine::kGateway: {
      std::string s = address_numbers(*v.node), domain(db::text(v.node->domain));
      if (domain.empty()) return s;
      if (f.routine == Routine::kAddress) return s + "@" + domain + "  ";
      return s + (v.node->net != 0 ? "@" : "") + domain;
    }
    case Routine::kNumber: return platform::format("%d", *v.number);
    case Routine::kRuleText: return std::string(1, yes_no_char(*v.ruletype == 2));
    case Routine::kYesNo: return std::string(1, yes_no_char(*v.bits & f.bit));
    case Routine::kCheckBox: return std::string(1, check(*v.bits, f.bit)) + f.label;
    case Routine::kShown: break;
  }
  return "";
}

void print_form(Config& cfg) {
  move_cursor(3, 1);
  int row = 3;
  for (const Entry& f : kForm) {
    std::string text;
    if (f.row != row) {
      text.assign(static_cast<size_t>(f.row - row), '\n');
      text.append(static_cast<size_t>(f.column - 1), ' ');
      row = f.row;
    }
    if (f.routine != Routine::kCheckBox) text += f.label;
    out().put(text + shown_text(f, cfg));
    // A value that can disappear: clear what an earlier pass of the form
    // left there.
    if (f.hidden) clear_to_eol();
  }
}

// An address field: prefilled from the node, parsed back into it when the
// field stored its value (not after Esc or Ctrl-C). An address typed without
// a zone gets the zone of cfg.ListKeeper (which `n` may be).
int edit_address(const Config& cfg, const Entry& f, db::Node& n) {
  std::string prefill = address_field_text(n, f.routine == Routine::kAddress);
  char text[64] = {};
  prefill.copy(text, sizeof text - 1);
  int key = edit_string(f.row, f.column, f.label, text, f.width);
  if (key != kEsc && key != 0) {
    db::parse_address(cfg, text, n);
    // An emptied field removes the address altogether; the parser keeps the
    // domain of an empty text, which would bring it back on the next pass.
    if (text[0] == '\0') db::set_text(n.domain, "");
  }
  return key;
}

int edit_bit(int (*routine)(int, int, const char*, uint8_t*), const Entry& f, uint8_t& bits) {
  uint8_t flag = (bits & f.bit) ? 1 : 0;
  int key = routine(f.row, f.column, f.label, &flag);
  if (flag)
    bits = static_cast<uint8_t>(bits | f.bit);
  else
    bits = static_cast<uint8_t>(bits & ~f.bit);
  return key;
}

// Runs the routine of field `index`; returns its ending key.
int edit_field(Config& cfg, int index) {
  const Entry* f = field(index);
  if (!f) return kEsc;
  Value v = f->value(cfg);
  switch (f->routine) {
    case Routine::kText: return edit_string(f->row, f->column, f->label, v.text.data(), f->width);
    case Routine::kAddress:
    case Routine::kGateway: return edit_address(cfg, *f, *v.node);
    case Routine::kNumber: return edit_number(f->row, f->column, f->label, v.number, f->width);
    case Routine::kRuleText: {
      uint8_t flag = *v.ruletype == 2 ? 1 : 0;
      int key = edit_yes_no(f->row, f->column, f->label, &flag);
      *v.ruletype = flag ? 2 : 1;
      return key;
    }
    case Routine::kYesNo: return edit_bit(edit_yes_no, *f, *v.bits);
    case Routine::kCheckBox: return edit_bit(edit_check_box, *f, *v.bits);
    case Routine::kShown: break;
  }
  return kEsc;
}

// The form loop: until Esc, or a field number that cannot be wrapped back.
void run_form(Config& cfg) {
  ui::screen_state.field_index = 1;
  for (;;) {
    print_form(cfg);
    move_cursor(3, 1);
    int index = ui::screen_state.field_index;
    edit_field(cfg, index);
    if (ui::screen_state.last_key == kEsc) return;
    if (index == 1 && ui::screen_state.field_index == 0) ui::screen_state.field_index = kFieldCount;
    if (index == kFieldCount && ui::screen_state.field_index > kFieldCount) ui::screen_state.field_index = 1;
    if (ui::screen_state.field_index < 1 || ui::screen_state.field_index > kFieldCount) return;
  }
}

}  // namespace

std::string address_field_text(const db::Node& n, bool at_for_domain_only) {
  std::string domain(db::text(n.domain));
  if (n.net == 0) {
    if (domain.empty()) return "";
    return at_for_domain_only ? "@" + domain : domain;
  }
  std::string s = platform::format("%d:%d/%d", n.zone, n.net, n.node);
  if (n.point != 0) s += platform::format(".%d", n.point);
  if (!domain.empty()) s += "@" + domain;
  return s;
}

int edit_config(db::Session& s) {
  db::reload_config(s.cfg);
  s.cfg.version = db::kRecordVersion;
  base::log_message("Editing program configuration");
  {
    // The form is full-screen work; the directory questions and what
    // follows are told on the normal screen, where they stay to be read.
    FullScreen screen;
    if (!screen.ready()) return 0;  // nothing changed
    clear_screen();
    platform::console().flush_input();
    ui::screen_state.ansi_mode = true;
    move_cursor(1, 30);
    out().put("Brindle Configuration\n\n");

    run_form(s.cfg);
  }

  s.cfg.SubmitFrom = s.cfg.ListKeeper;
  if (int r = ui::check_directory(s.cfg.mailpath, sizeof s.cfg.mailpath); base::ends_run(r))
    return r;
  if (int r = ui::check_directory(s.cfg.rulepath, sizeof s.cfg.rulepath); base::ends_run(r))
    return r;
  if (int r = ui::check_directory(s.cfg.secure, sizeof s.cfg.secure); base::ends_run(r)) return r;
  db::save_config(s.cfg);

  bool was_open = s.db.is_open();
  s.db.close();
  std::string path(db::text(s.cfg.database));
  if (s.db.open(path, true) != db::Database::Open::kOpened &&
      !s.db.is_open()) {
    print(out(), "Error encountered while opening %s", path.c_str());
    return 13;
  }
  if (was_open) {
    if (int r = db::check_version_or_end(s); r != 0) return r;
    db::v3echo last;  // the index build reads every record; none is kept
    db::build_index(s.db, last);
  }
  return 0;
}

}  // namespace ui
