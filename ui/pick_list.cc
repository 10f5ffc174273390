// Pick lists and the file chooser (see pick_list.h).
#include "ui/pick_list.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "platform/keys.h"
#include "platform/platform.h"
#include "ui/prompts.h"
#include "ui/screen.h"

namespace ui {

namespace {

namespace scan = platform::scan;

constexpr char kCornerTopLeft = '\xD5';
constexpr char kCornerTopRight = '\xB8';
constexpr char kCornerBottomLeft = '\xC0';
constexpr char kCornerBottomRight = '\xD9';
constexpr char kSingleLine = '\xC4';
constexpr char kSide = '\xB3';
constexpr char kCheckMark = '\xFB';

void put_at(int row, int column, std::string_view text) {
  move_cursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
  platform::console().direct_write(text);
}

// The text left-justified in exactly `width` columns, padded with blanks.
std::string cell(std::string_view text, int width) {
  std::string s(text.substr(0, static_cast<size_t>(width)));
  s.resize(static_cast<size_t>(width), ' ');
  return s;
}

// The top border with the title centred in it: W + 1 characters. A title too
// long for the box shows its end, from the last path separator on, behind a
// run of full stops. (Both separators count: paths on this system may be
// written with "\" or "/".)
std::string title_bar(const std::string& title, int inner) {
  const int room = inner - 1;
  const int len = static_cast<int>(title.size());
  const int k = std::max(0, (inner - len) / 2);
  std::string bar(1, kCornerTopLeft);
  bar.append(static_cast<size_t>(k), kDoubleLine);
  if (len > room) {
    size_t sep = title.find_last_of("\\/");
    std::string part = sep != std::string::npos
                           ? title.substr(sep)
                           : title.substr(title.size() - static_cast<size_t>(room));
    int dots = room - static_cast<int>(part.size());
    if (dots > 0) bar.append(static_cast<size_t>(dots), '.');
    bar += part.substr(0, static_cast<size_t>(room));
  } else {
    bar += title;
  }
  bar.append(static_cast<size_t>(k), kDoubleLine);
  bar.push_back(kCornerTopRight);
  return bar;
}

bool less_ignoring_case(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

}  // namespace

void PickWindow::extended_key(int code) {
  if (visible == 0) return;
  const size_t last_top = count - visible;  // the top that shows the last item
  switch (code) {
    case scan::kHome:
      sel = 0;
      top = 0;
      break;
    case scan::kEnd:
      sel = visible - 1;
      top = last_top;
      break;
    case scan::kUp:
    case scan::kLeft:
      if (sel > 0) {
        --sel;
      } else if (top > 0) {
        --top;
      } else {  // on the first item: wrap to the last
        sel = visible - 1;
        top = last_top;
      }
      break;
    case scan::kDown:
    case scan::kRight:
      if (sel < visible - 1) {
        ++sel;
      } else if (count > visible) {
        ++top;
      } else {
        sel = 0;
        top = 0;
      }
      if (top > last_top) {  // scrolled past the end: wrap to the first
        top = 0;
        sel = 0;
      }
      break;
    case scan::kPgUp:
      if (sel > 0) {
        sel = 0;
      } else if (top >= visible) {
        top -= visible;
      } else {
        top = 0;
      }
      break;
    case scan::kPgDn:
      if (sel == visible - 1) {
        if (top + visible < count) top += visible;
        if (top > last_top) top = last_top;
      } else {
        sel = visible - 1;
      }
      break;
    default:
      break;
  }
}

void PickWindow::jump(size_t t) {
  if (visible == 0 || t >= count) return;
  if (t > current()) {
    sel = t - top;
    if (sel >= visible) {
      top = t;
      sel = 0;
    }
  } else if (t < top) {
    top = t;
    sel = 0;
  } else {
    sel = t - top;
  }
  if (top > count - visible) {
    top = count - visible;
    sel = t - top;
  }
}

namespace {

// The list of pick_list and tag_list. With `marks`, Space marks and unmarks
// the highlighted item (a marked item shows a check mark in its left border),
// Enter gives the number of marked items and Esc puts the marks back as they
// were.
int run_list(int row, int column, std::string_view title, const std::vector<std::string>& items,
             std::string_view hot_keys, int width, std::vector<uint8_t>* marks) {
  auto& con = platform::console();
  std::string heading(title);
  if (heading.size() % 2 != 0) heading.push_back(kDoubleLine);

  highlight(false);
  row = std::clamp(row, 3, 20);
  // The inner width: the requested width rounded up to an even number, plus
  // one; never so wide that the box cannot stand between columns 3 and 78.
  const int inner = std::min((std::max(width, 0) + 1) / 2 * 2 + 1, 75);
  if (column < 3) column = 3;
  if (column + inner > 78) column = 78 - inner;

  PickWindow win;
  win.count = items.size();
  long rows_left = static_cast<long>(con.screen_rows()) - 3 - row;
  win.visible = std::min(win.count, static_cast<size_t>(std::max(rows_left, 1L)));
  const int V = static_cast<int>(win.visible);
  const int first_row = row + 1;  // R: the row of the first item
  const int text_column = column + 1;

  put_at(row, column, title_bar(heading, inner));
  std::string bottom(1, kCornerBottomLeft);
  bottom.append(static_cast<size_t>(inner - 1), kSingleLine);
  bottom.push_back(kCornerBottomRight);
  bottom.push_back(kShade);
  put_at(first_row + V, column, bottom);
  put_at(first_row + V + 1, column + 1, std::string(static_cast<size_t>(inner + 1), kShade));

  std::vector<uint8_t> saved_marks;
  if (marks) {
    try {
      if (marks->size() < items.size()) marks->resize(items.size(), 0);
      saved_marks = *marks;
    } catch (const std::bad_alloc&) {
      return ui::fatal_error("taggers", "nf: ", 132);
    }
  }
  auto line_text = [&](int i) { return cell(items[win.top + static_cast<size_t>(i)], inner - 1); };
  auto side = [&](int i) {
    bool marked = marks && (*marks)[win.top + static_cast<size_t>(i)] != 0;
    return std::string(1, marked ? kCheckMark : kSide);
  };
  for (int i = 0; i < V; ++i) put_at(first_row + i, column, side(i) + line_text(i) + kSide + kShade);
  if (win.count == 0) return -1;

  auto redraw_all = [&] {
    for (int i = 0; i < V; ++i) put_at(first_row + i, column, side(i) + line_text(i));
  };
  auto bar_row = [&] { return first_row + static_cast<int>(win.sel); };
  auto unhighlight = [&] {
    highlight(false);
    put_at(bar_row(), text_column, line_text(static_cast<int>(win.sel)));
  };
  auto leave = [&](int result) {
    highlight(false);
    move_cursor(23, 1);
    return result;
  };
  auto hot_key = [&](size_t i) {
    return i < hot_keys.size() ? static_cast<unsigned char>(hot_keys[i]) : -1;
  };

  for (;;) {
    highlight(true);
    put_at(bar_row(), text_column, line_text(static_cast<int>(win.sel)));
    move_cursor(static_cast<uint8_t>(bar_row()), static_cast<uint8_t>(text_column));
    con.flush_input();
    int k = con.read_key();
    // Input that has ended brings no choice: leave as with Esc.
    if (k == platform::kEndOfInput || k == 27) {
      if (marks) *marks = saved_marks;
      return leave(-1);
    }
    if (k == 13) {
      if (!marks) return leave(static_cast<int>(win.current()));
      return leave(static_cast<int>(
          std::count_if(marks->begin(), marks->begin() + static_cast<long>(items.size()),
                        [](uint8_t m) { return m != 0; })));
    }
    if (marks && k == ' ') {
      uint8_t& m = (*marks)[win.current()];
      m = m ? 0 : 1;
      highlight(false);
      put_at(bar_row(), column, side(static_cast<int>(win.sel)));
      continue;
    }
    if (k == 0) {
      int code = con.read_key();
      if (code == platform::kEndOfInput) {
        if (marks) *marks = saved_marks;
        return leave(-1);
      }
      unhighlight();
      size_t old_top = win.top;
      win.extended_key(code);
      if (win.top != old_top) redraw_all();
      continue;
    }
    int wanted = std::toupper(static_cast<unsigned char>(k));
    size_t t = 0;
    while (t < win.count && hot_key(t) != wanted) ++t;
    if (t == win.count) continue;  // no item has that key
    size_t cur = win.current();
    if (hot_key(cur) == wanted) {
      // Repeated presses walk forwards through the items with that key and
      // stop at the last of them.
      size_t next = cur + 1;
      while (next < win.count && hot_key(next) != wanted) ++next;
      t = next < win.count ? next : cur;
    }
    unhighlight();
    win.jump(t);
    redraw_all();
  }
}

}  // namespace

int pick_list(int row, int column, std::string_view title, const std::vector<std::string>& items,
              std::string_view hot_keys, int width) {
  FullScreen screen;
  if (!screen.ready()) return -1;
  return run_list(row, column, title, items, hot_keys, width, nullptr);
}

int tag_list(int row, int column, std::string_view title, const std::vector<std::string>& items,
             std::string_view hot_keys, std::vector<uint8_t>& marks, int width) {
  FullScreen screen;
  if (!screen.ready()) return -1;
  return run_list(row, column, title, items, hot_keys, width, &marks);
}

std::string_view mask_directory(std::string_view mask) {
  size_t sep = mask.find_last_of("\\/:");
  return sep == std::string_view::npos ? std::string_view() : mask.substr(0, sep + 1);
}

int pick_file(int row, int column, std::string_view mask, std::string& chosen) {
  std::vector<std::string> names;
  try {
    for (const platform::DirEntry& e : platform::fs().find(mask)) {
      // Normal files only: no directories, and no hidden files (on this
      // system, names beginning with a full stop).
      if (e.is_directory || e.name.empty() || e.name[0] == '.') continue;
      names.push_back(e.name);
    }
  } catch (const std::bad_alloc&) {
    return ui::fatal_error("pullers", "nf: ", 132);
  }
  if (names.empty()) return -1;
  std::stable_sort(names.begin(), names.end(), less_ignoring_case);
  if (names.size() > kMaxPickFiles) names.resize(kMaxPickFiles);

  // A name is found by typing its first letter. The letter is looked for in
  // upper case, as the directory search of old gave every name: so is the
  // hot key, or lower-case names could never be reached.
  std::string keys;
  try {
    keys.reserve(names.size());
  } catch (const std::bad_alloc&) {
    return ui::fatal_error("pullers", "nf: ", 162);
  }
  for (const std::string& n : names)
    keys.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(n[0]))));

  int k = pick_list(row, column, mask, names, keys, 14);
  if (k < 0) return -1;
  chosen = names[static_cast<size_t>(k)];
  return 0;
}

}  // namespace ui
