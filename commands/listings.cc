// LIST, DISPLAY and DATABASE (see listings.h).
#include "commands/listings.h"

#include <strings.h>

#include <string>
#include <string_view>

#include "base/log.h"
#include "base/result.h"
#include "db/database.h"
#include "listing/choose_database.h"
#include "listing/display.h"
#include "listing/format.h"
#include "listing/html.h"
#include "listing/list.h"
#include "mail/submission_form.h"
#include "platform/platform.h"
#include "ui/line_input.h"

namespace commands {

namespace {

// Lengths are compared first, so a prefix such as "LON" does not pass for "LONG", and the
// comparison never runs past a view that has no terminating zero.
bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

int list_echoes(db::Session& s) {
  // The count includes slot 0, so a bare LIST has a count of 2 and no word in slot 2.
  if (s.arg_count < 3) return listing::list_short(s);
  const std::string_view word = s.arg(2);
  if (same_text(word, "LONG")) return listing::list_long(s);
  if (same_text(word, "SHORT") || same_text(word, "ALL")) return listing::list_short(s);
  if (same_text(word, "LIKE")) {
    if (s.arg_count < 4) return 1;
    // The result is dropped on purpose of the contract: once a format name is given, LIST LIKE
    // returns 0 even if that file cannot be loaded.
    listing::list_format(s, s.arg(3));
    return 0;
  }
  // Any failure code becomes 1; a missing areas file, for example, gives 99 here.
  return listing::list_selection(s, word) == 0 ? 0 : 1;
}

int display_echo(db::Session& s) {
  std::string tag(s.arg(2));
  base::log_message("Displaying echo %s", tag.c_str());
  db::v3echo e;
  // Both lookups fill e and return nonzero on failure, so nothing is rendered for an area that was
  // not found.
  if ((tag.empty() ? ui::find_typed_echo(s, e) : db::find_echo(s.db, e, tag.c_str())) != 0) return 1;
  std::string word(s.arg(3));
  platform::File& out = platform::out();
  if (strcasecmp(word.c_str(), "LIKE") == 0) {
    if (s.arg_count < 5) return 1;
    // Loading must come first: show_format is handed no format and relies on the one loaded here.
    if (listing::load_format(s.arg(4)) != 0) return 1;
    listing::show_format(e, s.show_passwords, out);
  } else if (strcasecmp(word.c_str(), "MODUPD") == 0) {
    mail::write_submission_form(e, out);
  } else if (strcasecmp(word.c_str(), "HTML") == 0) {
    listing::show_html(e, out);
  } else if (strcasecmp(word.c_str(), "RULES") == 0) {
    listing::show_rules(s.cfg, e, out);
  } else {
    // No option word, or an unknown one, ends up here.
    listing::show_long(e, out);
  }
  return 0;
}

int database_command(db::Session& s) {
  int result = listing::choose_database(s);
  // Only a result that ends the run skips the rebuild. After any other result, even a failed
  // choice, the index is built again, and the caller still gets the result of the choice.
  if (base::ends_run(result)) return result;
  db::v3echo last;  // the index build reads every record; none is kept
  db::build_index(s.db, last);
  return result;
}

}  // namespace commands
