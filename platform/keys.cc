// Terminal byte sequences to DOS key codes (see keys.h).
#include "platform/keys.h"

#include <cstddef>
#include <cstdlib>

#include "platform/cp437.h"

namespace platform {

namespace {

// The scan code of Ctrl-@ on the DOS keyboard.
constexpr int kCtrlAtScan = 3;

// "ESC [ n ~" sequences (VT220, xterm, linux console, tmux).
int tilde_key(int n) {
  switch (n) {
    case 1: case 7: return scan::kHome;
    case 2: return scan::kIns;
    case 3: return scan::kDel;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPgUp;
    case 6: return scan::kPgDn;
    case 11: case 12: case 13: case 14: case 15: return scan::kF1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return scan::kF1 + 5 + (n - 17);
    default: return -1;
  }
}

// Final letters of "ESC [ x" and "ESC O x".
int letter_key(char c) {
  switch (c) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': return scan::kF1;
    case 'Q': return scan::kF1 + 1;
    case 'R': return scan::kF1 + 2;
    case 'S': return scan::kF1 + 3;
    default: return -1;
  }
}

}  // namespace

void KeyDecoder::feed(unsigned char b) {
  if (!seq_.empty()) {
    seq_.push_back(static_cast<char>(b));
    // seq_[0] is ESC. Decide whether the sequence is complete.
    if (seq_.size() == 2) {
      if (b == '[' || b == 'O') return;
      // ESC followed by something else: a lone Esc, then the byte itself.
      seq_.clear();
      keys_.push_back(27);
      feed(b);
      return;
    }
    if (seq_[1] == '[' && seq_.size() == 3 && b == '[') return;  // linux F1-F5: ESC [ [ A
    if ((b >= 0x40 && b <= 0x7E) || seq_.size() > 16) finish_sequence();
    return;
  }
  if (utf8_need_ > 0) {
    if ((b & 0xC0) == 0x80) {
      utf8_code_ = (utf8_code_ << 6) | (b & 0x3F);
      if (--utf8_need_ == 0) {
        // A long form of U+0000 is no character either: a key code 0 on its
        // own would make the reader take the next key as a scan code.
        int c = unicode_to_cp437(utf8_code_);
        if (c > 0) keys_.push_back(c);
      }
      return;
    }
    utf8_need_ = 0;  // broken sequence: drop it and take this byte afresh
  }
  if (b == 27) {
    seq_.assign(1, '\x1b');
  } else if (byte_map_ && b >= 0x80) {
    if (int c = (*byte_map_)[b - 0x80]; c >= 0) keys_.push_back(c);
  } else if (b >= 0xC2 && b <= 0xF4) {
    utf8_need_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    utf8_code_ = b & (b >= 0xF0 ? 0x07 : b >= 0xE0 ? 0x0F : 0x1F);
  } else if (b == 0x7F) {
    keys_.push_back(8);  // the Backspace key of most terminals
  } else if (b == '\n') {
    keys_.push_back(13);  // Enter from a pipe or a cooked terminal
  } else if (b == 0) {
    // Ctrl-@ (Ctrl-Space), or a NUL byte in piped input: the DOS keyboard
    // gives 0 and scan code 3 for it. A bare 0 would begin an extended key
    // and swallow the next key typed as its scan code.
    extended(kCtrlAtScan);
  } else {
    keys_.push_back(b);
  }
}

bool KeyDecoder::take_interrupt() {
  for (size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == 0) {
      ++i;  // a scan code follows: never a key of its own
      continue;
    }
    if (keys_[i] == 3) {
      keys_.erase(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return true;
    }
  }
  return false;
}

void KeyDecoder::finish_sequence() {
  std::string s = seq_;
  seq_.clear();
  char final_byte = s.back();
  int key = -1;
  if (s[1] == 'O') {
    key = letter_key(final_byte);
  } else if (s.size() == 4 && s[2] == '[') {
    // linux console F1-F5: ESC [ [ A .. E
    if (final_byte >= 'A' && final_byte <= 'E') key = scan::kF1 + (final_byte - 'A');
  } else if (final_byte == '~') {
    key = tilde_key(std::atoi(s.c_str() + 2));
  } else {
    key = letter_key(final_byte);  // also "ESC [ 1 ; 5 A" with modifiers
  }
  if (key >= 0) extended(key);
  // Unknown sequences are dropped: they are no key of the DOS keyboard.
}

void KeyDecoder::timeout() {
  if (seq_.empty()) {
    utf8_need_ = 0;
    return;
  }
  if (seq_.size() == 1) {
    keys_.push_back(27);
  } else if (seq_.size() == 2) {
    // "ESC [" or "ESC O" with nothing after it: Esc and the character.
    keys_.push_back(27);
    keys_.push_back(static_cast<unsigned char>(seq_[1]));
  }
  seq_.clear();
}

bool KeyDecoder::pop(int& key) {
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  return true;
}

}  // namespace platform
