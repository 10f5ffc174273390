// The published echo list (the Fido Rosta): a text file in which every echo
// is one entry of labelled lines, read here into echo records. The ROSTA
// command (commands/rosta.h) writes them to a database file of their own,
// CONVERTS.DAT, which IMPORT can then bring into the working database; ROSTA
// INDEX and ROSTA BROWSE are handed on to the echo-list index and browser
// (rosta_index.h).
//
// The list is outside input. Lines of any length, missing or malformed
// fields, control characters and a file cut off anywhere are read as far as
// they go: every value is cut to its field, nothing is ever used as a print
// format or a path, and the reading is one pass over the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "db/records.h"
#include "platform/platform.h"

namespace exchange {

constexpr const char* kDefaultRostaFile = "ROSTA.CUT";
constexpr const char* kConvertsFile = "CONVERTS.DAT";
// The new CONVERTS.DAT's name until the import ends and it takes its place.
constexpr const char* kConvertsWorkFile = "CONVERTS.TMP";

// Reads the echo list line by line from a file opened in binary mode, with
// the line ends of DOS text mode (CR LF or LF; Ctrl-Z ends the text). The
// positions are byte offsets in the file, so a position taken before a line
// can be given back to seek() to read that line again.
class RostaReader {
 public:
  // Lines longer than this keep only their first kMaxLine characters; the
  // rest of the line is read and dropped.
  static constexpr size_t kMaxLine = 1024;

  explicit RostaReader(platform::File& file) : file_(file) {}

  // Reads one line: everything up to the next line feed, with every line
  // feed after it. Control characters other than tab and form feed read as
  // blanks. False at the end of the text (nothing left to read).
  bool raw_line(std::string& line);
  // The next line of an entry: leading blanks, tabs, form feeds and empty
  // lines are skipped first. False at the end of the text.
  bool next_line(std::string& line);

  int64_t tell() const { return base_ + static_cast<int64_t>(pos_); }
  bool seek(int64_t offset);
  bool at_end();

 private:
  int peek();
  int get();
  bool fill();

  platform::File& file_;
  std::string buf_;
  size_t pos_ = 0;
  int64_t base_ = 0;  // file offset of buf_[0]
  bool ended_ = false;
};

// Reads the next entry into `rec` (cleared first), from its tag line on;
// lines beginning with "|" before it are skipped. Returns the number of
// moderator lines taken (0 to 3), or -1 when the text ends before the entry's
// description is reached. An entry cut off later by the end of the text is
// kept as far as it was read.
int read_entry(const db::Config& cfg, RostaReader& in, db::v3echo& rec);

// The same into `echo`: 0 when an entry was read, 1 at the end of the text.
// `mod_count` is set to the entry's number of moderator lines (0 at the end
// of the text): the count a later merge looks at.
int read_rosta_entry(const db::Config& cfg, db::v3echo& echo, RostaReader& in, int& mod_count);

// Removes trailing blanks.
void trim_right(std::string& text);

// True for a column heading: a line that begins with the word "TAG" (not an
// area tag that merely begins with those letters, such as TAGLINES).
bool is_column_heading(std::string_view line);

// True for the lines before the first entry (headings, notices, rulers).
// `skip_next` is set for a column heading, whose following line goes too.
bool is_preamble_line(std::string_view line, bool& skip_next);

// The three lines for an echo list that cannot be opened.
void report_missing_list(const std::string& path);

}  // namespace exchange
