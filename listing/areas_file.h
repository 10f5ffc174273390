// Areas files in the AREAS.BBS format of mail tossers: one line per area with
// the message base path, the area tag and the linked nodes, ";" comments.
// LIST and COPY read them to select records by the areas a node is linked to
// or by all areas of a file; the pieces here are what both need: reading and
// splitting lines, comparing node addresses, and the table of collected tags.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/records.h"
#include "platform/platform.h"

namespace listing {

// The areas file used when none is named.
constexpr const char* kDefaultAreasFile = "AREAS.BBS";
// Longest area tag an areas-file entry may have.
constexpr size_t kMaxAreasTag = 34;

// One line of an areas file, split into its three parts. The views point into
// the line given to split_areas_line.
struct AreasLine {
  bool comment = false;   // the line begins with ";"
  std::string_view path;  // first word: the message base
  std::string_view tag;   // second word: the area tag
  std::string_view nodes; // the rest of the line: the linked node addresses
  // An entry has all three parts and a tag of at most kMaxAreasTag characters;
  // other lines (a path and a tag without nodes, for example) are not entries.
  bool is_entry() const {
    return !comment && !path.empty() && !tag.empty() && !nodes.empty() &&
           tag.size() <= kMaxAreasTag;
  }
};

// Splits a line (without its line end). Words are separated by blanks and
// tabs; the node list runs from the third word to the end of the line, with
// trailing blanks removed.
AreasLine split_areas_line(std::string_view line);

// The blank-separated words of a node list, in order.
std::vector<std::string_view> node_words(std::string_view nodes);

// "net/node" of an address: the key under which areas-file selections compare
// nodes (zone, point and domain play no part).
std::string node_key(const db::Node& address);
// The key of an address text, parsed the way every address text is parsed
// (with the configured zone of `cfg`); a bare node number has net 0.
std::string node_key(const db::Config& cfg, std::string_view address_text);

// True when one of the entry's linked nodes has the key. Each word of the
// node list is parsed on its own, so a bare node number after a full address
// counts as net 0, not as a node of the address before it.
bool links_node(const db::Config& cfg, const AreasLine& line, std::string_view key);

// An areas file opened as text for reading, line by line.
class AreasFile {
 public:
  // Opens the file; false when it cannot be opened (error_text() says why).
  bool open(std::string_view name);
  // The system's text for the failed open.
  const std::string& error_text() const { return error_; }
  // The next line without its line end; false at the end of the file. A last
  // line without a line end is a line. A line is read whole, however long,
  // so a long node list is never split into a second, bogus line.
  bool next_line(std::string& line);
  void close() { file_.reset(); }

 private:
  std::unique_ptr<platform::File> file_;
  std::string error_;
};

// The tags collected from an areas file, in file order, at most kMaxTags.
class TagTable {
 public:
  static constexpr size_t kBuffers = 500;
  static constexpr size_t kMaxTags = kBuffers - 1;

  // Reserves room for the table; false when the memory cannot be had.
  bool allocate();
  // Adds a tag; returns true when the table is now full (reading stops).
  bool add(std::string_view tag);
  bool full() const { return tags_.size() >= kMaxTags; }
  size_t size() const { return tags_.size(); }
  const std::string& operator[](size_t i) const { return tags_[i]; }
  // How often a tag stands in the table, letter case ignored: a record is
  // taken once for every time its tag was collected. A lookup, not a scan of
  // the table, so a large database is matched in one linear pass.
  int occurrences(std::string_view tag) const;
  void release();

 private:
  std::vector<std::string> tags_;
  std::unordered_map<std::string, int> counts_;  // upper-cased tag -> count
};

// The text of the last system error (for "Can't open ..." messages).
std::string system_error_text();

}  // namespace listing
