// The console's character conversion (see console_text.h).
#include "platform/console_text.h"

#include "platform/cp437.h"

namespace platform {

namespace {

bool passes_in_text(unsigned char c) {
  return c == '\n' || c == '\r' || c == '\t';
}

}  // namespace

ConsoleEncoder ConsoleEncoder::utf8() {
  ConsoleEncoder e;
  e.keyboard_.fill(-1);
  e.utf8_ = true;
  for (int b = 0; b < 256; ++b) {
    auto c = static_cast<unsigned char>(b);
    if (is_control(c)) {
      e.text_[b] = passes_in_text(c) ? std::string(1, static_cast<char>(c)) : caret_form(c);
    } else {
      append_utf8(e.text_[b], cp437_to_unicode(c));
    }
    append_utf8(e.direct_[b], cp437_glyph(c));
  }
  return e;
}

ConsoleEncoder ConsoleEncoder::ascii() { return with_table({}); }

ConsoleEncoder ConsoleEncoder::with_table(const std::array<std::string, 128>& high) {
  ConsoleEncoder e;
  e.keyboard_.fill(-1);
  for (int i = 0; i < 128; ++i)
    if (high[i].size() == 1 && static_cast<unsigned char>(high[i][0]) >= 0x80)
      e.keyboard_[static_cast<unsigned char>(high[i][0]) - 0x80] = static_cast<int16_t>(0x80 + i);
  for (int b = 0; b < 256; ++b) {
    auto c = static_cast<unsigned char>(b);
    std::string shown;
    if (b >= 0x80) {
      shown = high[b - 0x80].empty() ? std::string(1, cp437_ascii_stand_in(c)) : high[b - 0x80];
    } else {
      shown = std::string(1, static_cast<char>(c));
    }
    if (is_control(c)) {
      e.direct_[b].assign(1, c == 0 ? ' ' : '?');
      if (!passes_in_text(c)) shown = caret_form(c);
    } else {
      e.direct_[b].append(shown);
    }
    e.text_[b].append(shown);
  }
  return e;
}

void ConsoleEncoder::text(std::string_view in, std::string& out) const {
  for (unsigned char c : in) out += text_[c];
}

void ConsoleEncoder::direct(std::string_view in, std::string& out) const {
  for (unsigned char c : in) out += direct_[c];
}

}  // namespace platform
