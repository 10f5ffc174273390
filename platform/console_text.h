// How text of the program (code page 437) is turned into the bytes the
// console streams send: in the character set of the locale, with the
// control characters of ordinary text shown as visible stand-ins.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class ConsoleEncoder {
 public:
  // Unicode characters in UTF-8.
  static ConsoleEncoder utf8();
  // ASCII alone: the characters above 127 as their ASCII stand-ins.
  static ConsoleEncoder ascii();
  // A character set of single or multiple bytes: `high[i]` holds the bytes
  // of code page 437 character 0x80 + i in it, or is empty when it has none
  // (the ASCII stand-in is taken).
  static ConsoleEncoder with_table(const std::array<std::string, 128>& high);

  // Ordinary text: records, outside files and the program's messages. Line
  // ends, returns and tabs pass; other control characters come out in caret
  // form ("^[" for ESC, "^G" for the bell). The program's own bells and
  // backspaces go as control bytes (File::put_control).
  void text(std::string_view in, std::string& out) const;
  // True when ordinary text `in` goes out as it is (printable ASCII, line
  // ends, returns and tabs alone): it needs no conversion.
  bool text_passes(std::string_view in) const;
  // A length of the start of `in` that goes out as it is: all of it when
  // text_passes(in), else up to somewhat before the first byte that does
  // not (so that text() need only take the rest).
  size_t text_passing(std::string_view in) const;
  // The program's own control bytes and sequences: ASCII, as they are.
  static void control(std::string_view in, std::string& out) { out.append(in); }
  // Direct output: as the DOS screen shows it, a control byte as its glyph
  // (one column, so a field keeps its width), or "?" where the character
  // set lacks the glyph.
  void direct(std::string_view in, std::string& out) const;

  bool is_utf8() const { return utf8_; }
  // For a character set of single bytes, the code page 437 character of each
  // byte above 127 the keyboard sends (-1: none), as KeyDecoder takes it.
  const std::array<int16_t, 128>& keyboard_map() const { return keyboard_; }

 private:
  ConsoleEncoder() = default;
  // Marks the bytes that ordinary or direct text sends as they are, so that
  // runs of them are copied whole.
  void mark_plain();
  std::array<std::string, 256> text_, direct_;
  std::array<bool, 256> text_plain_{}, direct_plain_{};
  std::array<int16_t, 128> keyboard_;
  bool utf8_ = false;
};

}  // namespace platform
