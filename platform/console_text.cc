// The console's character conversion (see console_text.h).
#include "platform/console_text.h"

#include <cassert>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/cp437.h"

namespace platform {

namespace {

bool passes_in_text(unsigned char c) {
  return c == '\n' || c == '\r' || c == '\t';
}

// Appends `in` through `table`, copying the runs of bytes that `plain` marks
// as sent unchanged in one piece each.
void convert(std::string_view in, std::string& out, const std::array<std::string, 256>& table,
             const std::array<bool, 256>& plain) {
  const char* p = in.data();
  const char* end = p + in.size();
  out.reserve(out.size() + in.size());
  // Printable ASCII (0x20 to 0x7e) is plain under every character set, and
  // is passed over eight bytes at a time.
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  while (p < end) {
    const char* run = p;
    for (;;) {
      while (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        const uint64_t below_blank = (w - kOnes * 0x20) & ~w & kHighs;
        const uint64_t above_tilde = ((w + kOnes) | w) & kHighs;
        if ((below_blank | above_tilde) != 0) break;
        p += 8;
      }
      // A plain byte outside printable ASCII (a line end) is passed alone.
      if (p < end && plain[static_cast<unsigned char>(*p)]) {
        ++p;
        continue;
      }
      break;
    }
    if (p > run) out.append(run, static_cast<size_t>(p - run));
    while (p < end && !plain[static_cast<unsigned char>(*p)]) {
      out += table[static_cast<unsigned char>(*p)];
      ++p;
    }
  }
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
  e.mark_plain();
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
  e.mark_plain();
  return e;
}

void ConsoleEncoder::mark_plain() {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    text_plain_[b] = text_[b] == one;
    direct_plain_[b] = direct_[b] == one;
  }
  for (int b = 0x20; b < 0x7f; ++b) assert(text_plain_[b] && direct_plain_[b]);
  assert(text_plain_['\n'] && text_plain_['\r'] && text_plain_['\t']);
}

namespace {

// Whether a byte of ordinary text is sent unchanged under every character
// set: printable ASCII, line ends, returns and tabs.
bool passes_unchanged(unsigned char c) {
  return (c >= 0x20 && c < 0x7f) || c == '\n' || c == '\r' || c == '\t';
}

bool all_pass(const char* p, size_t n) {
  const char* end = p + n;
#ifdef __SSE2__
  // Sixteen bytes at a time (the compares are signed: bytes above 127 are
  // below 0x20 for them).
  const __m128i below = _mm_set1_epi8(0x1f), above = _mm_set1_epi8(0x7f);
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), tab = _mm_set1_epi8('\t');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
    const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                      _mm_cmpeq_epi8(v, tab));
    if (_mm_movemask_epi8(_mm_or_si128(printable, ends)) != 0xffff) return false;
  }
#endif
  for (; p < end; ++p)
    if (!passes_unchanged(static_cast<unsigned char>(*p))) return false;
  return true;
}

}  // namespace

bool ConsoleEncoder::text_passes(std::string_view in) const {
  return all_pass(in.data(), in.size());
}

void ConsoleEncoder::text(std::string_view in, std::string& out) const {
  convert(in, out, text_, text_plain_);
}

void ConsoleEncoder::direct(std::string_view in, std::string& out) const {
  convert(in, out, direct_, direct_plain_);
}

}  // namespace platform
