// The configuration editor (see config_editor.h). The form is printed whole
// before every field; the field routines then draw and edit one value in
// place and move g.field_index, which the loop wraps between 1 and 21.
#include "ui/config_editor.h"

#include <cstdint>

#include "base/log.h"
#include "base/result.h"
#include "db/address.h"
#include "db/config.h"
#include "db/database.h"
#include "db/state.h"
#include "platform/platform.h"
#include "ui/fields.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace ui {

namespace {

using platform::out;
using platform::print;

constexpr int kFieldCount = 21;
constexpr int kEsc = 27;
constexpr char kCheckMark = '\xFB';

// "zone:net/node" and ".point" as the form shows them after a name; nothing
// for a node without an address.
void print_address_numbers(const db::Node& n) {
  if (n.net == 0) return;
  print(out(), "%d:%d/%d", n.zone, n.net, n.node);
  if (n.point != 0) print(out(), ".%d", n.point);
}

// A moderator or list keeper line: name, address, "@domain  ".
void print_person(const char* label, const db::Node& n) {
  std::string name(db::text(n.name));
  print(out(), "\n%s%-25.25s", label, name.c_str());
  print_address_numbers(n);
  std::string domain(db::text(n.domain));
  if (!domain.empty()) print(out(), "@%s  ", domain.c_str());
}

char check(uint8_t bits, uint8_t bit) { return (bits & bit) ? kCheckMark : ' '; }

void print_form() {
  const db::Config& c = g.cfg;
  move_cursor(3, 1);
  print_person("Moderator:      ", c.ListKeeper);
  std::string database(db::text(c.database)), logfile(db::text(c.logfile)),
      mailpath(db::text(c.mailpath)), rulepath(db::text(c.rulepath)), secure(db::text(c.secure));
  print(out(), "\nDatabase file:  %-50.50s", database.c_str());
  print(out(), "\nLog file:       %-50.50s", logfile.c_str());
  print(out(), "\nMail path:      %-50.50s", mailpath.c_str());
  print(out(), "\nRules path:     %-50.50s", rulepath.c_str());
  print(out(), "\nSecure Inbound: %-50.50s", secure.c_str());
  out().put("\n\n");
  print_person("ListKeeper:     ", c.OtherListKeeper);

  const db::Node& gw = c.InternetGateway;
  std::string gw_name(db::text(gw.name)), gw_domain(db::text(gw.domain));
  print(out(), "\nemail Gateway:  %-25.25s", gw_name.c_str());
  print_address_numbers(gw);
  if (!gw_domain.empty()) print(out(), "%s%s", gw.net != 0 ? "@" : "", gw_domain.c_str());

  print(out(), "\nUpdate period (days): %d", c.UpdatePeriod);
  print(out(), "\nSubmit ruletext:      %c", yes_no_char(c.ruletype == 2));
  out().put("\nTouch rule files:     ");
  if (c.ruletype == 1) print(out(), "%c", yes_no_char(c.otherbit & db::kTouchRuleFiles));
  // The letter disappears when ruletext is switched on; clear what an
  // earlier pass of the form left there.
  clear_to_eol();
  print(out(), "\nNetmail defaults:     %cPrivate", check(c.replybit, db::kReplyPrivate));
  print(out(), "\n                      %cCrash", check(c.replybit, db::kReplyCrash));
  print(out(), "\n                      %cKill/Sent", check(c.replybit, db::kReplyKillSent));
  print(out(), "\n                      %cHold", check(c.replybit, db::kReplyHold));
  std::string ann_area(db::text(c.ann_areatag)), ann_from(db::text(c.AnnounceFrom)),
      origin(db::text(c.originline));
  print(out(), "\nAnnounce echo:  %-35.35s", ann_area.c_str());
  print(out(), "\nAnnounce from:  %-34.34s", ann_from.c_str());
  print(out(), "\nOrigin line:    %-64.64s", origin.c_str());
}

// An address field: prefilled from the node, parsed back into it when the
// field stored its value (not after Esc or Ctrl-C).
int edit_address(int row, db::Node& n, bool at_for_domain_only) {
  std::string prefill = address_field_text(n, at_for_domain_only);
  constexpr int kWidth = 34;
  char text[64] = {};
  prefill.copy(text, sizeof text - 1);
  int key = edit_string(row, 42, "", text, kWidth);
  if (key != kEsc && key != 0) {
    db::parse_address(text, n);
    // An emptied field removes the address altogether; the parser keeps the
    // domain of an empty text, which would bring it back on the next pass.
    if (text[0] == '\0') db::set_text(n.domain, "");
  }
  return key;
}

int edit_bit(int (*routine)(int, int, const char*, uint8_t*), int row, int column,
             const char* label, uint8_t& bits, uint8_t bit) {
  uint8_t flag = (bits & bit) ? 1 : 0;
  int key = routine(row, column, label, &flag);
  if (flag)
    bits = static_cast<uint8_t>(bits | bit);
  else
    bits = static_cast<uint8_t>(bits & ~bit);
  return key;
}

// Runs the routine of field `index`; returns its ending key.
int edit_field(int index) {
  db::Config& c = g.cfg;
  switch (index) {
    case 1: return edit_string(4, 1, "Moderator:      ", c.ListKeeper.name, 25);
    case 2: return edit_address(4, c.ListKeeper, true);
    case 3: return edit_string(5, 1, "Database file:  ", c.database, 50);
    case 4: return edit_string(6, 1, "Log file:       ", c.logfile, 50);
    case 5: return edit_string(7, 1, "Mail path:      ", c.mailpath, 50);
    case 6: return edit_string(8, 1, "Rules path:     ", c.rulepath, 50);
    case 7: return edit_string(9, 1, "Secure Inbound: ", c.secure, 50);
    case 8: return edit_string(12, 1, "ListKeeper:     ", c.OtherListKeeper.name, 25);
    case 9: return edit_address(12, c.OtherListKeeper, true);
    case 10: return edit_string(13, 1, "email Gateway:  ", c.InternetGateway.name, 25);
    case 11: return edit_address(13, c.InternetGateway, false);
    case 12: return edit_number(14, 1, "Update period (days): ", &c.UpdatePeriod, 4);
    case 13: {
      uint8_t flag = c.ruletype == 2 ? 1 : 0;
      int key = edit_yes_no(15, 1, "Submit ruletext:      ", &flag);
      c.ruletype = flag ? 2 : 1;
      return key;
    }
    case 14: return edit_bit(edit_yes_no, 16, 1, "Touch rule files:     ", c.otherbit,
                             db::kTouchRuleFiles);
    case 15: return edit_bit(edit_check_box, 17, 23, "Private", c.replybit, db::kReplyPrivate);
    case 16: return edit_bit(edit_check_box, 18, 23, "Crash", c.replybit, db::kReplyCrash);
    case 17: return edit_bit(edit_check_box, 19, 23, "Kill/Sent", c.replybit, db::kReplyKillSent);
    case 18: return edit_bit(edit_check_box, 20, 23, "Hold", c.replybit, db::kReplyHold);
    case 19: return edit_string(21, 1, "Announce echo:  ", c.ann_areatag, 35);
    case 20: return edit_string(22, 1, "Announce from:  ", c.AnnounceFrom, 34);
    case 21: return edit_string(23, 1, "Origin line:    ", c.originline, 64);
  }
  return kEsc;
}

// The form loop: until Esc, or a field number that cannot be wrapped back.
void run_form() {
  g.field_index = 1;
  for (;;) {
    print_form();
    move_cursor(3, 1);
    int index = g.field_index;
    edit_field(index);
    if (g.last_key == kEsc) return;
    if (index == 1 && g.field_index == 0) g.field_index = kFieldCount;
    if (index == kFieldCount && g.field_index > kFieldCount) g.field_index = 1;
    if (g.field_index < 1 || g.field_index > kFieldCount) return;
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

int edit_config() {
  db::reload_config();
  g.cfg.version = db::kRecordVersion;
  base::log_message("Editing program configuration");
  {
    // The form is full-screen work; the directory questions and what
    // follows are told on the normal screen, where they stay to be read.
    FullScreen screen;
    if (!screen.ready()) return 0;  // nothing changed
    clear_screen();
    platform::console().flush_input();
    g.ansi_mode = true;
    move_cursor(1, 30);
    out().put("Brindle Configuration\n\n");

    run_form();
  }

  g.cfg.SubmitFrom = g.cfg.ListKeeper;
  ui::check_directory(g.cfg.mailpath, sizeof g.cfg.mailpath);
  ui::check_directory(g.cfg.rulepath, sizeof g.cfg.rulepath);
  ui::check_directory(g.cfg.secure, sizeof g.cfg.secure);
  db::save_config();

  bool was_open = g.db.is_open();
  g.db.close();
  std::string path(db::text(g.cfg.database));
  if (g.db.open(path, true) != db::Database::Open::kOpened &&
      !g.db.is_open()) {
    print(out(), "Error encountered while opening %s", path.c_str());
    return 13;
  }
  if (was_open) {
    if (int r = db::check_version_or_end(); r != 0) return r;
    db::build_index();
  }
  return 0;
}

}  // namespace ui
