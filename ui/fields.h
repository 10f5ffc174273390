// Field input routines of the full-screen forms: a text field, a number field
// (16-bit or 32-bit), a yes/no letter and a check box. Each draws its label
// and field with direct console output, reads keys until the field is left,
// stores the value and returns the ending key; the field index, the last key
// and the insert mode (ui/screen_state.h) are shared with the forms. The end
// of input counts as Esc, so a form is left instead of waiting for keys that
// cannot come.
#pragma once

#include <cstdint>

namespace ui {

// Text field: `text` holds at least width + 1 bytes. Returns the ending key
// (0 for Ctrl-C). `masked` shows the value as asterisks.
int edit_string(int row, int column, const char* label, char* text, int width,
                bool masked = false);
int edit_number(int row, int column, const char* label, uint16_t* value, int width);
int edit_number(int row, int column, const char* label, int32_t* value, int width);
int edit_yes_no(int row, int column, const char* label, uint8_t* flag);
int edit_check_box(int row, int column, const char* label, uint8_t* flag);
// 'Y' for a non-zero flag, 'N' for 0.
char yes_no_char(int flag);

}  // namespace ui
