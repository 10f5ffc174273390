// Field input routines of the full-screen forms (see fields.h).
#include "ui/fields.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/keys.h"
#include "platform/platform.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace ui {

namespace {

namespace scan = platform::scan;

constexpr char kFill = '\xB0';      // light shade: an empty position of a field
constexpr char kCheckMark = '\xFB';

// One key as the field routines see it: a character, or the scan code of an
// extended key. End of input is taken as Esc, so a form is left (without
// storing) instead of waiting for keys that will never come.
struct Key {
  int code;
  bool extended;
};

Key read_field_key() {
  auto& con = platform::console();
  int k = con.read_key();
  if (k == platform::kEndOfInput) return {27, false};
  if (k != 0) return {k, false};
  int s = con.read_key();
  if (s == platform::kEndOfInput) return {27, false};
  return {s, true};
}

void raise_field_index() {
  if (ui::screen_state.field_index < 255) ++ui::screen_state.field_index;
}

void lower_field_index() {
  if (ui::screen_state.field_index > 0) --ui::screen_state.field_index;
}

void write_at(int row, int column, std::string_view text) {
  move_cursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
  platform::console().direct_write(text);
}

// The field buffer of a text or number field: `width` positions, each a
// character of the value or a fill position. Which positions are fill is
// kept beside the characters, so a fill byte the user types is text like any
// other, and a gap opened past the end of the value is stored as blanks.
class FieldBuffer {
 public:
  FieldBuffer(std::string_view value, int width)
      : chars_(static_cast<size_t>(width), kFill), fill_(static_cast<size_t>(width), true) {
    for (size_t i = 0; i < value.size() && i < chars_.size(); ++i) set(i, value[i]);
  }

  int width() const { return static_cast<int>(chars_.size()); }

  // The end of the value: just after its last character.
  int end() const {
    int e = width();
    while (e > 0 && fill_[static_cast<size_t>(e - 1)]) --e;
    return e;
  }

  void set(size_t i, char c) {
    chars_[i] = c;
    fill_[i] = false;
  }
  void clear(size_t i) {
    chars_[i] = kFill;
    fill_[i] = true;
  }
  void clear_all() {
    for (size_t i = 0; i < chars_.size(); ++i) clear(i);
  }

  // Removes position i; the rest moves one place left, fill comes in last.
  void remove(size_t i) {
    for (size_t j = i; j + 1 < chars_.size(); ++j) {
      chars_[j] = chars_[j + 1];
      fill_[j] = fill_[j + 1];
    }
    clear(chars_.size() - 1);
  }

  // Opens n positions at i (the last n positions fall off); they hold c.
  void insert(size_t i, size_t n, char c) {
    for (size_t j = chars_.size(); j-- > i + n;) {
      chars_[j] = chars_[j - n];
      fill_[j] = fill_[j - n];
    }
    for (size_t j = i; j < i + n && j < chars_.size(); ++j) set(j, c);
  }

  // What the screen shows: the characters (asterisks when masked) and the
  // fill, or blanks for the fill once the field is accepted.
  std::string shown(bool masked, bool accepted) const {
    std::string s(chars_.size(), ' ');
    for (size_t i = 0; i < chars_.size(); ++i) {
      if (fill_[i]) {
        s[i] = accepted ? ' ' : kFill;
      } else {
        s[i] = masked ? '*' : chars_[i];
      }
    }
    return s;
  }

  // The value: every position up to the end, fill as blanks, trailing
  // blanks removed.
  std::string value() const {
    std::string s = shown(false, true).substr(0, static_cast<size_t>(end()));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

 private:
  std::string chars_;
  std::vector<bool> fill_;
};

enum class Kind { kText, kNumber };

// The editing loop shared by text and number fields. Returns the ending key
// (0 for Ctrl-C); `stored` tells whether the buffer holds a value to store.
int edit_buffer(FieldBuffer& buf, int row, int start, int cursor, bool masked, Kind kind,
                bool& stored) {
  const int width = buf.width();
  stored = false;
  for (;;) {
    write_at(row, start, buf.shown(masked, false));
    move_cursor(static_cast<uint8_t>(row), static_cast<uint8_t>(start + cursor));
    Key key = read_field_key();
    ui::screen_state.last_key = static_cast<int16_t>(key.code);
    bool accept = false;
    if (!key.extended) {
      switch (key.code) {
        case 13:
          raise_field_index();
          accept = true;
          break;
        case 26:
          accept = true;
          break;
        case 27:
          return 27;
        case 3:
          return 0;
        case 8:
          if (cursor == 0) break;
          if (ui::screen_state.insert_mode) {
            buf.remove(static_cast<size_t>(cursor - 1));
          } else {
            buf.set(static_cast<size_t>(cursor - 1), ' ');
          }
          --cursor;
          break;
        case 9:
          if (kind == Kind::kNumber || !ui::screen_state.insert_mode) break;
          if (cursor < width - 3) {
            buf.insert(static_cast<size_t>(cursor), 3, ' ');
            cursor += 3;
          } else if (cursor == width - 3) {
            cursor += 3;
          }
          break;
        case 25:
          buf.clear_all();
          cursor = 0;
          break;
        default: {
          if (cursor >= width) break;
          if (kind == Kind::kNumber && (key.code < '0' || key.code > '9')) break;
          // A character typed past the end of the value closes the gap with
          // blanks, as the stored value will have them.
          for (int i = buf.end(); i < cursor; ++i) buf.set(static_cast<size_t>(i), ' ');
          char c = static_cast<char>(key.code);
          if (ui::screen_state.insert_mode) {
            buf.insert(static_cast<size_t>(cursor), 1, c);
          } else {
            buf.set(static_cast<size_t>(cursor), c);
          }
          if (kind == Kind::kText || cursor < width - 1) ++cursor;
          break;
        }
      }
    } else {
      switch (key.code) {
        case scan::kHome:
          cursor = 0;
          break;
        case scan::kEnd:
          cursor = buf.end();
          break;
        case scan::kLeft:
          if (cursor > 0) --cursor;
          break;
        case scan::kRight:
          if (cursor < buf.end()) ++cursor;
          break;
        case scan::kIns:
          ui::screen_state.insert_mode = ui::screen_state.insert_mode ? 0 : 1;
          break;
        case scan::kDel:
          if (cursor < buf.end()) buf.remove(static_cast<size_t>(cursor));
          break;
        case scan::kUp:
          lower_field_index();
          accept = true;
          break;
        case scan::kDown:
          raise_field_index();
          accept = true;
          break;
        default:  // PgUp, PgDn, the function keys: commands for the form
          accept = true;
          break;
      }
    }
    if (accept) {
      write_at(row, start, buf.shown(masked, true));
      stored = true;
      return key.code;
    }
  }
}

// Reads a decimal number as the field shows it: leading blanks, an optional
// sign, then the leading digits; 0 when there are none. Held within the
// range of 32 bits so that a long row of digits cannot overflow.
int64_t parse_number(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + (text[i] - '0');
    if (n > 2147483648LL) n = 2147483648LL;
  }
  if (negative) return -n;
  return n > 2147483647LL ? 2147483647LL : n;
}

int edit_number_text(int row, int column, const char* label, std::string text, int width,
                     int64_t& result, bool& stored) {
  ui::screen_state.insert_mode = 0;
  write_at(row, column, label);
  int start = column + static_cast<int>(std::strlen(label));
  if (width < 0) width = 0;
  if (text.size() > static_cast<size_t>(width)) text.resize(static_cast<size_t>(width));
  FieldBuffer buf(text, width);
  int key = edit_buffer(buf, row, start, 0, false, Kind::kNumber, stored);
  if (stored) result = parse_number(buf.value());
  return key;
}

// The ending keys shared by the yes/no field and the check box; returns -1
// for a key that does not end the field.
int leave_flag_field(const Key& key) {
  if (!key.extended) {
    if (key.code == 13) {
      raise_field_index();
      return 13;
    }
    if (key.code == 27) return 27;
    return -1;
  }
  switch (key.code) {
    case scan::kUp:
    case scan::kLeft:
      lower_field_index();
      return key.code;
    case scan::kRight:
    case scan::kDown:
      raise_field_index();
      return key.code;
    case scan::kPgUp:
    case scan::kPgDn:
      return key.code;
    default:
      return -1;
  }
}

Key read_flag_key() {
  Key key = read_field_key();
  if (!key.extended && key.code >= 'a' && key.code <= 'z') key.code -= 'a' - 'A';
  ui::screen_state.last_key = static_cast<int16_t>(key.code);
  return key;
}

}  // namespace

int edit_string(int row, int column, const char* label, char* text, int width, bool masked) {
  if (width < 0) width = 0;
  if (std::strlen(text) > static_cast<size_t>(width)) text[width] = '\0';
  write_at(row, column, label);
  int start = column + static_cast<int>(std::strlen(label));
  FieldBuffer buf(text, width);
  bool stored = false;
  int key = edit_buffer(buf, row, start, buf.end(), masked, Kind::kText, stored);
  if (stored) {
    // The rest of the field (up to its width) is cleared, so a shorter value
    // leaves no tail of the longer one behind the terminator, where it would
    // be saved with the record.
    std::string v = buf.value();
    std::memcpy(text, v.c_str(), v.size());
    std::memset(text + v.size(), 0, static_cast<size_t>(width) + 1 - v.size());
  }
  return key;
}

int edit_number(int row, int column, const char* label, uint16_t* value, int width) {
  std::string text = std::to_string(static_cast<int16_t>(*value));
  int64_t n = 0;
  bool stored = false;
  int key = edit_number_text(row, column, label, text, width, n, stored);
  if (stored) *value = static_cast<uint16_t>(static_cast<uint64_t>(n) & 0xFFFF);
  return key;
}

int edit_number(int row, int column, const char* label, int32_t* value, int width) {
  std::string text = std::to_string(*value);
  int64_t n = 0;
  bool stored = false;
  int key = edit_number_text(row, column, label, text, width, n, stored);
  if (stored) *value = static_cast<int32_t>(n);
  return key;
}

int edit_yes_no(int row, int column, const char* label, uint8_t* flag) {
  write_at(row, column, label);
  int at = column + static_cast<int>(std::strlen(label));
  platform::console().direct_write(std::string(1, yes_no_char(*flag)));
  for (;;) {
    move_cursor(static_cast<uint8_t>(row), static_cast<uint8_t>(at));
    Key key = read_flag_key();
    if (!key.extended && (key.code == 'Y' || key.code == 'N')) {
      *flag = key.code == 'Y' ? 1 : 0;
      write_at(row, at, key.code == 'Y' ? "Y" : "N");
      raise_field_index();
      return key.code;
    }
    int end = leave_flag_field(key);
    if (end >= 0) return end;
  }
}

int edit_check_box(int row, int column, const char* label, uint8_t* flag) {
  for (;;) {
    std::string line(1, *flag ? kCheckMark : ' ');
    line += label;
    write_at(row, column, line);
    move_cursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
    Key key = read_flag_key();
    if (!key.extended) {
      if (key.code == 'Y') {
        *flag = 1;
        continue;
      }
      if (key.code == 'N') {
        *flag = 0;
        continue;
      }
      if (key.code == ' ') {
        *flag = *flag ? 0 : 1;
        continue;
      }
    } else if (key.code == scan::kDel) {
      *flag = 0;
      continue;
    }
    int end = leave_flag_field(key);
    if (end >= 0) return end;
  }
}

char yes_no_char(int flag) { return flag ? 'Y' : 'N'; }

}  // namespace ui
