// The program frame: start-up, the command table and its dispatch, the
// single-letter options, the usage screens and the banner.
#pragma once

#include "db/session.h"
#include <string>

namespace frame {

// The whole program: returns the exit code.
int brindle_main(int argc, const char* const* argv);
// The same on a session of the caller's (tests look at it afterwards).
int brindle_main(db::Session& s, int argc, const char* const* argv);

// Runs the verbose command in the argument table; the handler's result, or 1
// when no word matches.
int run_command(db::Session& s);
// Runs one single-letter option; 1 when a listing fails, a result that ends
// the run (base/result.h), else 0.
int run_option(db::Session& s, int letter, const char* argument);

// Where the single-letter option scanner stands in the argument table, and
// the argument of the option it returned last. A fresh one starts at slot 1.
struct OptionScanner {
  int index = 1;   // next argument
  int letter = 1;  // next letter in it
  std::string arg;  // argument of the last option
  bool has_arg = false;
};
// The next single-letter option of the session's argument table, '?' for a
// bad one, or -1 at the end; the option's argument is left in scan.arg.
int next_option(const db::Session& s, OptionScanner& scan);

void print_usage();
void print_option_usage();
void show_banner();

// The refusal of the list keeper's own commands.
int not_available(db::Session& s);

// One command-table entry.
struct Command {
  const char* word;
  int (*handler)(db::Session& s);
  const char* help;  // null: no help text
};
// The command table (34 entries) and the secondary table (3 entries).
extern const Command kCommands[];
extern const int kCommandCount;
extern const Command kSecondary[];
extern const int kSecondaryCount;

// True when the first argument begins with the table word (case ignored).
bool word_matches(const char* table_word, std::string_view argument);

}  // namespace frame
