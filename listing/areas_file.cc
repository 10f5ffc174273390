// Reading and splitting areas files, node keys and the collected-tag table
// (see areas_file.h).
#include "listing/areas_file.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "db/address.h"
#include "platform/platform.h"


namespace listing {

namespace {

// Turns the text of an areas file into entries, node keys and counted tags. AreasFile supplies a
// line, split_areas_line cuts it into views, and links_node or TagTable works on the parts.
// Because the views point into the line, it must not be changed or read over while they are in
// use. One word scanner serves both the line and its node list.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_text(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = upper(c);
  return u;
}

// The next word of `s` from position i (blanks before it skipped); i is left
// just after the word.
std::string_view next_word(std::string_view s, size_t& i) {
  while (i < s.size() && is_blank(s[i])) ++i;
  size_t start = i;
  while (i < s.size() && !is_blank(s[i])) ++i;
  // Empty when only blanks were left, which is how the loops over node words know they are done.
  return s.substr(start, i - start);
}

}  // namespace

AreasLine split_areas_line(std::string_view line) {
  AreasLine r;
  // Only a semicolon in the very first column makes a comment; after a blank it is read as part of
  // the path.
  if (!line.empty() && line[0] == ';') {
    r.comment = true;
    return r;
  }
  size_t i = 0;
  r.path = next_word(line, i);
  r.tag = next_word(line, i);
  while (i < line.size() && is_blank(line[i])) ++i;
  size_t end = line.size();
  while (end > i && is_blank(line[end - 1])) --end;
  // "C:\MSG\A ALPHA 2:250/9 10 " leaves "2:250/9 10" here; a line with only two words leaves
  // nothing, so it is not an entry.
  r.nodes = line.substr(i, end - i);
  return r;
}

std::vector<std::string_view> node_words(std::string_view nodes) {
  std::vector<std::string_view> words;
  size_t i = 0;
  for (std::string_view w; !(w = next_word(nodes, i)).empty();) words.push_back(w);
  return words;
}

std::string node_key(const db::Node& address) {
  return platform::format("%d/%d", static_cast<int>(address.net), static_cast<int>(address.node));
}

std::string node_key(const db::Config& cfg, std::string_view address_text) {
  db::Node n;
  db::parse_address(cfg, address_text, n);
  return node_key(n);
}

// The key must already be in the form node_key() gives, such as "250/9"; "2:250/9" would match
// nothing.
bool links_node(const db::Config& cfg, const AreasLine& line, std::string_view key) {
  size_t i = 0;
  for (std::string_view w; !(w = next_word(line.nodes, i)).empty();)
    if (node_key(cfg, w) == key) return true;
  return false;
}

bool AreasFile::open(std::string_view name) {
  error_.clear();
  // Cleared first, so that a number left by an earlier failure is not taken for the reason of this
  // one.
  errno = 0;
  file_ = platform::fs().open(name, "r");
  if (file_) return true;
  // The in-memory file system of the tests sets no error number.
  if (errno == 0) errno = platform::fs().exists(name) ? EACCES : ENOENT;
  error_ = system_error_text();
  return false;
}

bool AreasFile::next_line(std::string& line) {
  line.clear();
  if (!file_) return false;
  std::string part;
  // A long line comes in several parts, joined until one ends in a line feed. A carriage return
  // before it stays, but the splitting treats it as a blank.
  while (file_->get_line(part, 4096)) {
    line += part;
    if (line.back() == '\n') {
      line.pop_back();
      return true;
    }
  }
  // An empty line in the middle has already returned true above, so false here can only mean the
  // end.
  return !line.empty();
}

bool TagTable::allocate() {
  release();
  try {
    tags_.reserve(kBuffers);
    counts_.reserve(kBuffers);
  } catch (const std::bad_alloc&) {
    release();
    // Set after the release, so that system_error_text() reports the lack of memory.
    errno = ENOMEM;
    return false;
  }
  return true;
}

bool TagTable::add(std::string_view tag) {
  // A tag offered to a full table is neither stored nor counted. The 499th tag is the one that
  // fills it.
  if (full()) return true;
  tags_.emplace_back(tag);
  // "Alpha" and "ALPHA" stay two entries as spelled in the file, but share one count of 2.
  ++counts_[upper_text(tag)];
  return full();
}

int TagTable::occurrences(std::string_view tag) const {
  if (counts_.empty()) return 0;
  auto it = counts_.find(upper_text(tag));
  return it == counts_.end() ? 0 : it->second;
}

void TagTable::release() {
  tags_.clear();
  // clear() alone would keep the reserved room.
  tags_.shrink_to_fit();
  counts_.clear();
}

// Reads the current errno, so call it before anything else can change that.
std::string system_error_text() { return std::strerror(errno); }

}  // namespace listing
