// SUBMIT and POST (see submissions.h).
#include "commands/submissions.h"

#include <strings.h>

#include <string>

#include "db/database.h"
#include "mail/rules.h"
#include "mail/submit.h"

namespace commands {

int submit_command(db::Session& s) {
  std::string pattern(s.arg(2));
  // A missing word and an empty one both go on as null, never as an empty pattern.
  return mail::submit_matching(s, s.arg_count > 2 && !pattern.empty() ? pattern.c_str() : nullptr);
}

int post_command(db::Session& s) {
  if (strcasecmp(std::string(s.arg(2)).c_str(), "RULES") != 0) return 0;
  std::string tag(s.arg(3));
  db::v3echo e;
  // Zero from find_echo means the tag was found and e holds its record.
  if (db::find_echo(s.db, e, tag.c_str()) == 0) mail::post_rules(s, e);
  return 0;
}

}  // namespace commands
