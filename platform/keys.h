// Turns the bytes a terminal sends into DOS key codes: a character code, or
// 0 followed by a scan code for cursor and function keys. Pure: it sees only
// the bytes fed to it and the time-outs it is told about, so tests can drive
// it with the sequences of any terminal.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

namespace platform {

class KeyDecoder {
 public:
  // Feeds one byte from the terminal.
  void feed(unsigned char byte);
  // A terminal whose character set is not UTF-8 sends its characters above
  // 127 as single bytes: map[byte - 0x80] is the code page 437 character of
  // each (-1: none, the byte types nothing). Without a map, bytes above 127
  // are read as UTF-8.
  void set_single_byte_map(const std::array<int16_t, 128>* map) { byte_map_ = map; }
  // No more bytes came for a while: a pending lone Esc is a key of its own,
  // and a broken sequence is given up.
  void timeout();
  // True while bytes of an unfinished escape sequence are held back.
  bool pending() const { return !seq_.empty() || utf8_need_ > 0; }
  // Takes the next decoded key code; false when none is ready.
  bool pop(int& key);
  bool ready() const { return !keys_.empty(); }
  // True when a Ctrl-C key is among the decoded keys; it and every key
  // before it are dropped (an interrupt discards what was typed ahead of it).
  bool take_interrupt();
  void clear() {
    keys_.clear();
    seq_.clear();
    utf8_need_ = 0;
  }

 private:
  void finish_sequence();
  void extended(int scan) {
    keys_.push_back(0);
    keys_.push_back(scan);
  }
  std::deque<int> keys_;
  std::string seq_;  // bytes of an escape sequence after ESC
  unsigned utf8_code_ = 0;
  int utf8_need_ = 0;
  const std::array<int16_t, 128>* byte_map_ = nullptr;
};

// Scan codes of the extended keys the program uses.
namespace scan {
constexpr int kF1 = 59, kF10 = 68, kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77,
              kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
}

}  // namespace platform
