// The console's character conversion (see console_text.h).
#include "platform/console_text.h"

#include <cassert>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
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

#ifdef __SSE2__
// Whether each of sixteen bytes passes: printable ASCII is the one range
// that adding 0x60 moves to 0x80 to 0xde, below -33 as signed bytes.
inline __m128i pass_mask(__m128i v) {
  const __m128i printable = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(0x60)),
                                           _mm_set1_epi8(-33));
  const __m128i ends = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
      _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
  return _mm_or_si128(printable, ends);
}

inline __m128i load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define HAVE_AVX2_PASS 1
// The same test on thirty-two bytes at once, for processors that have it.
__attribute__((target("avx2"))) size_t passing_avx2(const char* start, size_t n) {
  const char* p = start;
  const char* end = p + n;
  const __m256i bias = _mm256_set1_epi8(0x60), limit = _mm256_set1_epi8(-33);
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r'),
                tab = _mm256_set1_epi8('\t');
  auto mask = [&](const char* at) __attribute__((target("avx2"))) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i printable = _mm256_cmpgt_epi8(limit, _mm256_add_epi8(v, bias));
    const __m256i ends = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(v, cr)),
        _mm256_cmpeq_epi8(v, tab));
    return _mm256_or_si256(printable, ends);
  };
  const auto done = [&] { return static_cast<size_t>(p - start); };
  if (n >= 32) {
    for (; end - p >= 64; p += 64)
      if (_mm256_movemask_epi8(_mm256_and_si256(mask(p), mask(p + 32))) != -1) return done();
    if (end - p >= 32) {
      if (_mm256_movemask_epi8(mask(p)) != -1) return done();
      p += 32;
    }
    // The last bytes, in a block that ends with the text (and looks at some
    // bytes again).
    return p == end || _mm256_movemask_epi8(mask(end - 32)) == -1 ? n : done();
  }
  for (; p < end; ++p)
    if (!passes_unchanged(static_cast<unsigned char>(*p))) return done();
  return n;
}
#endif

// How many bytes from the start of the text pass, at least: all n when all
// do, else the start of the block in which the first that does not lies.
size_t passing(const char* start, size_t n) {
#ifdef HAVE_AVX2_PASS
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return passing_avx2(start, n);
#endif
  const char* p = start;
  const char* end = p + n;
  const auto done = [&] { return static_cast<size_t>(p - start); };
#ifdef __SSE2__
  // Sixty-four bytes at a time, then sixteen.
  for (; end - p >= 64; p += 64) {
    const __m128i all = _mm_and_si128(_mm_and_si128(pass_mask(load16(p)), pass_mask(load16(p + 16))),
                                      _mm_and_si128(pass_mask(load16(p + 32)), pass_mask(load16(p + 48))));
    if (_mm_movemask_epi8(all) != 0xffff) return done();
  }
  for (; end - p >= 16; p += 16)
    if (_mm_movemask_epi8(pass_mask(load16(p))) != 0xffff) return done();
#endif
  for (; p < end; ++p)
    if (!passes_unchanged(static_cast<unsigned char>(*p))) return done();
  return n;
}

}  // namespace

bool ConsoleEncoder::text_passes(std::string_view in) const {
  return passing(in.data(), in.size()) == in.size();
}

size_t ConsoleEncoder::text_passing(std::string_view in) const {
  return passing(in.data(), in.size());
}

void ConsoleEncoder::text(std::string_view in, std::string& out) const {
  convert(in, out, text_, text_plain_);
}

void ConsoleEncoder::direct(std::string_view in, std::string& out) const {
  convert(in, out, direct_, direct_plain_);
}

}  // namespace platform
