// Rule files: sent to the list keeper with a submission (as a file-attach
// netmail or with the text pasted into the message) and posted into the echo
// itself as an echomail packet message (the POST command).
#pragma once

#include "db/session.h"
#include <string_view>

namespace mail {

// Posts the rules of the record `e` into its own area (the
// posting names the echo as typed in command word 3). 0 when posted (or the
// packet could not be opened), 1 when the rule file is missing (also when the
// record names none, or names one that is not a plain file name), 3 when it
// cannot be opened; 1 also when the packet message cannot be written (it is
// then rolled back). The rule file is read before the message is begun. Every
// failure is reported on the console and in the log.
int post_rules(db::Session& s, const db::v3echo& e);

// Sends the rules of the record `e` to the list keeper (or to
// the address after "TO" in command word 4) as a stored netmail: the
// configured ruletype 2 pastes the rule text, anything else sends a
// file-attach naming the rule file by its absolute path. 0 when sent; 1 when
// the rule file is missing, the TO words are unusable, the attach path does
// not fit the subject, or the body cannot be written; 3 when the message file
// cannot be created. A message not sent leaves no file and gives its number back; a
// message that cannot be created or written is reported on the console and in
// the log ("Can't create %s", "Can't write %s").
int submit_rules(db::Session& s, const db::v3echo& e);

// Sets the rule file's modification date to now; does nothing when the file
// cannot be opened for update.
void touch_rulefile(std::string_view path);

}  // namespace mail
