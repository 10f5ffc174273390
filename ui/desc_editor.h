// The long description of the echo being edited: a line editor that breaks
// the paragraph into at most 15 screen lines and joins them again, and an
// import that builds it from lines chosen one by one out of a text file.
// Both work on the record they are given (the echo editor's working copy);
// the echo editor's save check decides whether the result reaches the
// database.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/records.h"

namespace ui {

// Number of edit lines and the width of each.
constexpr int kDescLines = 15;
constexpr int kDescLineWidth = 77;

// Breaks a description into kDescLines edit lines (unused ones empty): about
// 50 characters a line, completed with whole words while the line stays
// below 65 characters. Text that does not fit into the lines is left out.
std::vector<std::string> split_description(std::string_view desc);

// Joins edit lines into a description: the first line, then each further
// non-empty line after one blank while the text is shorter than 896
// characters.
std::string join_description(const std::vector<std::string>& lines);

// Edits the LongDesc of `echo` line by line until F4.
void edit_description(db::v3echo& echo);

// Replaces the LongDesc of `echo` with lines of a text file whose name the
// user types; each line is offered to keep or discard. 0, or the result of
// a question or of the file list that ends the run (ui::ask, ui::pick_file),
// returned at once.
[[nodiscard]] int pick_description_lines(db::v3echo& echo);

}  // namespace ui
