// One run of the program as the commands see it: the open database, the
// configuration, the argument table, the run's flags, the open history file
// and the mail counters. The frame owns the session of a run and hands it to
// the command it starts; code below it takes the session (or the part of it
// that it uses) as a parameter, so that its signature says what it reads and
// changes. Tests make a fresh one for each case.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/records.h"
#include "db/database.h"
#include "db/netmail_header.h"
#include "platform/platform.h"

namespace db {

struct Session {
  // --- the open database with its record count and index ---
  Database db;

  // --- configuration (BRINDLE.CFG) ---
  Config cfg;

  // --- command line: slot 0 is the program path ---
  static constexpr int kArgSlots = 30;
  static constexpr int kArgWidth = 40;
  std::array<std::array<char, kArgWidth>, kArgSlots> args{};
  int arg_count = 0;  // counts slot 0

  // Copies text into argument slot n (cut to 39 characters).
  void set_arg(int n, std::string_view text);
  // The text of argument slot n ("" for a slot past the table).
  std::string_view arg(int n) const;
  // Slots 1 to arg_count-1 joined with single blanks, upper-cased.
  std::string joined_command_line() const;

  // --- flags of the run ---
  bool skip_version = false;    // "/T": no version check of the database
  bool show_passwords = false;  // "/PASS" answered Y
  int menu_flag = 0;            // 1 while the main menu runs

  // --- the history file, opened at its first entry and kept open ---
  std::unique_ptr<platform::File> history_file;

  // --- echo-list import ---
  // Moderator lines of the last echo-list entry read in this run; 0 until
  // one is read. A later merge copies the moderators only when it is not 0.
  int rosta_mod_count = 0;

  // --- the header and footer texts of the last load ("<word>.HDR" and
  // "<word>.FTR"): kept for the run, so a notification that loads none of
  // its own is wrapped in the texts loaded last ---
  std::optional<std::string> hdr_text;
  std::optional<std::string> ftr_text;

  // --- stored messages ---
  int highmail = 0;   // highest message number found in the mail path
  int highrcvd = 0;   // and in the received-mail path
  int msg_counter = 0;
  uint32_t last_msgid = 0;
  // The header shared by every stored message: callers set the subject and
  // the attribute, write_netmail_header the rest (mail/netmail.h).
  NetmailHeader netmail_header;
};

}  // namespace db
