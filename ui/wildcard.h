// Area-tag patterns: "*" and "?" wildcards as the moderator types them in
// LIST selections, COPY and the submission and notification commands.
#pragma once

namespace ui {

// 1 when `text` matches `pattern`, 0 otherwise. Both are NUL-terminated and
// left unchanged. The rules are deliberately not those of file-name matching:
//  - letters match in either case (ASCII A-Z only), "?" matches any one
//    character, and the text must not end before the pattern does, so even a
//    trailing "*" needs at least one character;
//  - after a "*" the text is scanned for the next pattern character with its
//    exact letter case (a "?" after the star simply takes one character and
//    does not arm the retry below);
//  - a later mismatch, or text left over at the end of the pattern, retries
//    the whole pattern against the rest of the text instead of backtracking
//    to the star.
int wildcard_match(const char* pattern, const char* text);

}  // namespace ui
