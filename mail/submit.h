// Submissions and notifications: the echo records sent as netmail to the
// list keeper (the SUBMIT command and the follow-ups of record changes), and
// the long display of a record sent to its moderator.
#pragma once

#include "db/session.h"
#include "mail/netmail.h"
namespace mail {

// The SUBMIT command: submits every record whose tag matches the pattern
// (null: asked for in the menu, else nothing is selected; "@group" selects
// by group). 0 when the scan ends normally, 1 when the prompt is answered
// with an empty line or a record cannot be read; a result that ends the run
// (a question, the history: see submit_echo) is returned at once.
[[nodiscard]] int submit_matching(db::Session& s, const char* pattern);

// Sends one submission of the record `e` to the list keeper, or
// to the address after "TO" in command words 3 to 5. 0 when sent; 1 when the TO
// words are unusable or the message cannot be written; 3 when the message
// file cannot be created. A message that cannot be created or written is
// reported on the console and in the log ("Can't create %s", "Can't write
// %s"). A failed history entry returns its result, which ends the run
// (db::write_history), and the message is left as it stands.
[[nodiscard]] int submit_echo(db::Session& s, const db::v3echo& e);

// Loads the NOTIFY header and footer and notifies the moderator of the
// record `e` ("Fernholm notification"). Returns 0.
int notify_moderator(db::Session& s, const db::v3echo& e);
// Notifies the moderator (else the messenger) of the record `e` with the
// subject, the body wrapped in the header and footer texts (each
// left out when absent). 0 when sent, 1 when nobody can be notified or the
// message cannot be written, 3 when the message file cannot be created
// ("Can't open file %s for writing" with the system's reason, on the console
// and in the log).
int notify_primary(db::Session& s, const db::v3echo& e, const char* subject,
                   const HeaderFooter& texts);
// Notifies the moderator of every record whose tag matches; "@group",
// "^moderator" and "~messenger" select by those fields ("_" for a blank).
// 0, or 1 when a record cannot be read; a question that ends the run returns
// its result (ui::ask).
[[nodiscard]] int notify_matching(db::Session& s, const char* tag);

}  // namespace mail
