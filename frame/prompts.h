// Console prompts shared by every command: the one-key answer prompt, the
// any-key waits, the directory check and the fatal-error exit.
#pragma once

#include <string>

namespace frame {

// Prints the prompt and a blank, then waits for one of the answer keys
// (upper-cased; Esc and "|" are never answers) and echoes it (Enter as a
// blank). Returns the 1-based position of the key in `keys`.
int ask(const char* prompt, const char* keys);

// "\n - any key - " and a wait that ends the program with 9 after five
// minutes of running time; returns 1 at once once a key has been seen.
int wait_key_timeout();

// Waits for one key without a time-out (end of input counts as a key).
int wait_key();

// Removes trailing backslashes, offers to create a missing directory, and
// ends a non-empty path with one backslash.
void check_directory(char* path, size_t size);

// Reports a fatal system error and ends the program with `code`.
[[noreturn]] void fatal_error(const char* module, const char* text, int code);

// Position of c in text, the terminating NUL included; -1 when absent.
int char_position(char c, const char* text);

}  // namespace frame
