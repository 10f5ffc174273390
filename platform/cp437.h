// Code page 437, the character set of the DOS console, and its Unicode
// equivalents. Files keep their bytes; only a UTF-8 terminal is shown the
// Unicode form.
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

}  // namespace platform
