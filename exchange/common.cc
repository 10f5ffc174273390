// Switch words, safe record appends and the test
// for the open database's path (see common.h).
#include "exchange/common.h"

#include <strings.h>

#include <cstring>
#include <vector>


namespace exchange {

namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

template <size_t N>
void terminate(char (&field)[N]) {
  // Overwrites the last byte even when the field is full, so text filling the whole width loses
  // its final character.
  field[N - 1] = '\0';
}

void terminate(db::Node& n) {
  terminate(n.name);
  terminate(n.email);
  terminate(n.domain);
}

// The absolute path with "." and ".." steps taken out, so that two ways of
// writing one path compare equal.
std::string plain_path(std::string_view path) {
  std::string abs = platform::fs().absolute_path(path);
  std::vector<std::string> parts;
  size_t i = 0;
  // Splits at each slash: "/a/./b/../c" leaves a and c, giving "/a/c". The last part ends at the
  // size of the path, which puts i past it and stops the loop.
  while (i <= abs.size()) {
    size_t j = abs.find('/', i);
    if (j == std::string::npos) j = abs.size();
    std::string part = abs.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." with nothing left to remove stays at the root.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  return out;
}

}  // namespace

bool is_switch_word(std::string_view word) {
  // Letters sit at odd positions, each after a slash: "/U/P" passes, "/UP" fails on its odd length
  // and "/USR" because S stands where a slash must.
  if (word.empty() || word.size() % 2 != 0) return false;
  for (size_t i = 0; i < word.size(); i += 2)
    if (word[i] != '/' || word[i + 1] == '/' || word[i + 1] == ' ') return false;
  return true;
}

bool switch_given(std::string_view line, char letter) {
  const char want = upper(std::string_view(&letter, 1))[0];
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    std::string_view word = line.substr(start, i - start);
    // Trailing blanks yield an empty word, which is refused here too.
    if (!is_switch_word(word)) continue;
    for (size_t k = 1; k < word.size(); k += 2)
      if (upper(word.substr(k, 1))[0] == want) return true;
  }
  return false;
}

bool names_open_database(const db::Config& cfg, std::string_view path) {
  const std::string_view open = db::text(cfg.database);
  if (path.empty() || open.empty()) return false;
  const std::string a = plain_path(path), b = plain_path(open);
  // Equal sizes are required first, so a path that merely begins with the other does not match.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The fields are listed by hand, so a text field added to the record needs its own line here.
void terminate_text_fields(db::v3echo& r) {
  terminate(r.areatag);
  terminate(r.ShortDesc);
  terminate(r.Restr);
  terminate(r.Msgr);
  for (db::Node& m : r.Mod) terminate(m);
  terminate(r.OrigNetw);
  terminate(r.group);
  terminate(r.distribution);
  terminate(r.gates);
  terminate(r.RuleFile);
  terminate(r.key);
  terminate(r.password);
  terminate(r.Language);
  terminate(r.LongDesc);
}

}  // namespace exchange
