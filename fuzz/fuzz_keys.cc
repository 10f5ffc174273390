// The keyboard: the input is what a terminal sends, in chunks (a length
// byte, whose top bit asks for a time-out after the chunk, then the bytes),
// decoded into DOS key codes. Every key that comes out must be a DOS key
// code: a character (1 to 255), or 0 followed by the scan code of one of the
// extended keys; after a time-out nothing may be held back.
#include <cstdlib>
#include <deque>
#include <set>

#include "fuzz/seeds.h"
#include "platform/keys.h"

namespace {

void make_seeds(fuzz::SeedWriter& w) {
  auto chunk = [](std::string bytes, bool timeout) {
    return std::string(1, static_cast<char>(bytes.size() | (timeout ? 0x80 : 0))) + bytes;
  };
  w.add("xterm", chunk("\x1b[A\x1b[B\x1bOP\x1b[5~\x1b[1;5C", false) + chunk("\x1b", true));
  w.add("linux", chunk("\x1b[[A\x1b[[E\x1b[3~\x1b[21~", true));
  w.add("utf8", chunk("\xe2\x94\x80\xc3\xa9\xf0\x9f\x98\x80" "abc\x7f\n", true));
  w.add("split", chunk("\x1b[", true) + chunk("1", false) + chunk("5~", true));
}

const std::set<int> kScanCodes = [] {
  std::set<int> s{3};  // Ctrl-@
  for (int k = platform::scan::kF1; k <= platform::scan::kF10; ++k) s.insert(k);
  for (int k : {platform::scan::kHome, platform::scan::kUp, platform::scan::kPgUp,
                platform::scan::kLeft, platform::scan::kRight, platform::scan::kEnd,
                platform::scan::kDown, platform::scan::kPgDn, platform::scan::kIns,
                platform::scan::kDel})
    s.insert(k);
  return s;
}();

// Takes every key that is ready and checks them; a pair split by the end of
// what is ready is a fault too, since the reader would take the next key
// typed as its scan code.
void drain(platform::KeyDecoder& d) {
  for (int key; d.pop(key);) {
    if (key < 0 || key > 255) std::abort();
    if (key != 0) continue;
    int scan;
    if (!d.pop(scan) || kScanCodes.count(scan) == 0) std::abort();
  }
}

}  // namespace

BRINDLE_FUZZ_SEEDS(make_seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::KeyDecoder d;
  size_t at = 0;
  while (at < size) {
    size_t n = data[at] & 0x7F;
    bool timeout = (data[at] & 0x80) != 0;
    ++at;
    for (size_t i = 0; i < n && at < size; ++i) d.feed(data[at++]);
    if (timeout) {
      d.timeout();
      if (d.pending()) std::abort();
    }
    drain(d);
  }
  return 0;
}
