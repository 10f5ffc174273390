// Stored netmail messages: one FTS-0001 message file per message in the mail
// directory, named by its number. This layer chooses the message numbers,
// writes the header and the kludge lines every message carries, opens the
// body in text mode, writes the closing, and keeps the header and footer
// texts (NOTIFY.HDR and so on) that some messages wrap around their body.
//
// A caller builds one message in this order: set_subject and
// netmail_attribute (or its own attribute) on the session's netmail_header;
// create_netmail; write_netmail_header (abandon_netmail when it fails);
// reopen_for_body; write the body; close_netmail.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/netmail_header.h"
#include "db/records.h"
#include "db/session.h"
#include "platform/platform.h"

namespace mail {

using db::NetmailHeader;
using db::kAttrPrivate, db::kAttrCrash, db::kAttrFileAttached, db::kAttrKillSent, db::kAttrLocal,
    db::kAttrHold;

// The 190 bytes of a stored message header, little-endian, text fields
// zero-filled.
std::string encode(const NetmailHeader& h);

// The longest subject the header holds.
constexpr size_t kSubjectMax = 71;
// Message numbers stay within what an 8.3 file name can hold.
constexpr int kMaxMessageNumber = 99'999'999;

// Start-up scans of the mail and received-mail directories: count the
// "*.MSG" files (any letter case), print "\n%d message%s found in mail area
// %s" when there are any, and set the session's highmail and msg_counter
// (highrcvd: its highrcvd) from the highest plain number found. Number 1 is
// left to the mail processor, so the first number handed out is at least 2.
void highmail(db::Session& s);
void highrcvd(db::Session& s);

// The number that follows the highest plain-numbered "N.MSG" name in the
// directory (at least 2), and the count of all "*.MSG" names, through `count`.
int scan_message_numbers(std::string_view directory, int* count);

// The full path of the next message file, "%s%d.msg" of the directory and
// msg_counter, and advances the counter. A number whose file is already
// there is passed over, so no existing message is ever overwritten.
std::string next_msgname(int& msg_counter, std::string_view directory);
// Gives the number of the last name handed out back (an abandoned message).
void give_back_msgname(int& msg_counter);

// The message file name without its directory ("2.msg").
std::string message_file_name(std::string_view path);

// Sets the subject of the header, cut to kSubjectMax characters.
void set_subject(NetmailHeader& h, std::string_view subject);
// Sets the attribute of the session's netmail_header: Local plus the netmail
// defaults (the configured replybit) Private, Crash, Kill/Sent and Hold.
void netmail_attribute(db::Session& s);

// The file in the current directory (beside BRINDLE.CFG) that keeps the last
// MSGID serial handed out, as eight hexadecimal digits, for the runs to come.
constexpr const char* kSerialFile = "BRINDLE.MID";
// The new serial is written under this name beside it, then takes its place.
constexpr const char* kSerialWorkFile = "BRINDLE.NID";

// Hands out the MSGID serial of a message whose time was taken at `now`: the
// seconds since 1970 as eight lower-case hexadecimal digits, raised when
// needed to one above the last serial handed out, by this run or by an
// earlier one (kept in kSerialFile). So serials never repeat and never go
// backwards, also when the clock is set back. With the one-second pause
// before every MSGID line they follow the clock. Records the serial given in
// last_msgid (the session's, 0 before the run's first) and in the file; a
// serial file that cannot be read or written leaves the clock alone to
// decide.
std::string msgid_serial(uint32_t& last_msgid, std::time_t now);
// The date text of a header or packet: "%02d %s %02d  %02d:%02d:08".
std::string fido_date(const std::tm& t);

// The temporary name of a message while it is written ("2.msg.tmp"): beside
// it, and never taken by a mail processor, which takes "*.msg".
std::string message_temp_name(std::string_view path);

// Takes the next name in the configured mail directory (advancing the
// session's msg_counter) and creates the file for binary writing, under the
// temporary name: the message gets its final name only when close_netmail
// has written its end and it is on the disk. Null when it
// cannot be created (the number stays used). `path` receives the full
// (final) path (empty when the message numbers are used up); `error`, when
// given, the system's reason for a failure (an errno value, 0 when none is
// known).
std::unique_ptr<platform::File> create_netmail(db::Session& s, std::string& path,
                                               int* error = nullptr);

// Tells the console ("\n" and the text) and the log, in one line each, that a
// message or packet could not be made: `text` ("Can't create MAIL\\2.msg"),
// followed by ": " and the system's reason when `error` (an errno value) is
// not 0.
void report_failure(std::string text, int error = 0);
// Reports a message file that create_netmail could not create: "Can't create
// <path>" with the reason, or, when the numbers are used up (no path), "Can't
// create a message in <mailpath>: no free message number".
void report_create_failure(const db::Config& cfg, const std::string& path, int error);

// Fills the session's netmail_header (date, names, addresses) and writes the
// 190 bytes, the INTL, FMPT, TOPT, MSGID and PID kludge lines and, for a
// recipient with an e-mail address, the "To:" line. A recipient with an
// e-mail address goes to the configured e-mail gateway. Pauses one second
// before the MSGID line so that serials differ from message to message. 0
// when all was written, 1 when a write failed (the caller then abandons the
// message).
int write_netmail_header(db::Session& s, const db::Node& from, const db::Node& to,
                         platform::File& file);

// Closes the message file, removes it and gives its number back to the
// session's msg_counter.
void abandon_netmail(db::Session& s, std::unique_ptr<platform::File>& file,
                     const std::string& path);

// Closes the binary message file and opens the same path for appending in
// text mode (each "\n" written becomes CR LF); null when that fails.
std::unique_ptr<platform::File> reopen_for_body(std::unique_ptr<platform::File>& file,
                                                const std::string& path);

// Writes the closing, "\r--- Brindle 3.31\r" and two zero bytes, and closes
// the file; the message made by create_netmail is then synced and renamed to
// its final name. 0, or 1 when a write failed (the message keeps its
// temporary name and the caller abandons it).
int close_netmail(std::unique_ptr<platform::File>& file);

// The header and footer texts that some messages wrap around their body.
struct HeaderFooter {
  std::optional<std::string> header;  // "<word>.HDR"
  std::optional<std::string> footer;  // "<word>.FTR"
};

// The texts of "<word>.HDR" and "<word>.FTR" in the current directory (each
// absent when its file is missing).
HeaderFooter load_hdrftr(std::string_view word);
// The same, also kept in the session as the texts loaded last.
HeaderFooter load_hdrftr(db::Session& s, std::string_view word);

}  // namespace mail
