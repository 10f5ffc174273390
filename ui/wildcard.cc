// The area-tag pattern match (see wildcard.h for the rules).
#include "ui/wildcard.h"

namespace ui {

namespace {

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A pattern character against a text character: letters in either case,
// everything else only itself.
bool same(char p, char t) { return p == t || fold(p) == fold(t); }

}  // namespace

int wildcard_match(const char* pattern, const char* text) {
  if (!pattern || !text) return 0;
  // A retry of the whole pattern against the rest of the text is the last
  // thing a match does, so it is a loop rather than a call: each retry starts
  // further on in the text (a star has taken at least one character), which
  // ends the loop, and long texts cannot exhaust the stack.
  const char* start = text;
  for (;;) {
    const char* p = pattern;
    const char* t = start;
    bool star = false;
    bool retry = false;
    while (*p != '\0') {
      if (*t == '\0') return 0;
      if (*p == '?') {
        ++p;
        ++t;
      } else if (*p == '*') {
        while (*p == '*') ++p;
        if (*p == '\0') return 1;
        if (*p == '?') continue;  // the "?" takes one character
        const char c = *p;
        star = true;
        while (*t != '\0' && *t != c) ++t;  // exact case here
        if (*t == '\0') return 0;
        ++p;
        ++t;
      } else if (same(*p, *t)) {
        ++p;
        ++t;
      } else {
        if (!star) return 0;
        retry = true;
        break;
      }
    }
    if (!retry) {
      if (*t == '\0') return 1;
      if (!star) return 0;
    }
    start = t;
  }
}

}  // namespace ui
