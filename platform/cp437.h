// Code page 437, the character set of the DOS console, its Unicode
// equivalents and the ASCII stand-ins shown where the terminal has neither.
// Files keep their bytes; only what goes to the console is converted.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The Unicode code point of a code page 437 byte (bytes below 0x80 are ASCII).
char32_t cp437_to_unicode(unsigned char byte);
// The code page 437 byte of a Unicode code point, or -1 when it has none.
int unicode_to_cp437(char32_t code);
// Text in code page 437 as UTF-8 (control characters pass unchanged).
std::string cp437_to_utf8(std::string_view text);
// The ASCII character that stands in for a code page 437 byte on a terminal
// whose character set lacks it: "x" for the check mark, "." for the shades,
// "+", "-" and "|" for the frame pieces, "#" for the blocks, "?" for the
// letters and signs. Bytes below 0x80 stand for themselves.
char cp437_ascii_stand_in(unsigned char byte);
// The glyph the DOS screen shows for a control byte written directly to
// video memory (0x01 a smiling face, 0x1B a left arrow, ...); 0 shows as a
// blank. Other bytes give their cp437_to_unicode() value.
char32_t cp437_glyph(unsigned char byte);
// The visible form of a control character in console text: "^[" for ESC,
// "^A" for 1, "^?" for DEL. Other bytes come back as they are.
std::string caret_form(unsigned char byte);
// True for the bytes that are control characters on a terminal: 0 to 31 and
// 127.
inline bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }
// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code);

}  // namespace platform
