// Console prompts shared by every command: the one-key answer prompt, the
// any-key waits, the directory check and the fatal-error report.
#pragma once

#include <string>

namespace ui {

// A prompt that can never be answered (or that Ctrl-C gives up), a failed
// log write found before a wait, or a system error that leaves nothing to go
// on with, ends the run: the function returns a result that ends it
// (base::end_run, base/result.h), and the caller hands it up at once, doing
// nothing more.

// Prints the prompt and a blank, then waits for one of the answer keys
// (upper-cased; Esc, "|" and extended keys are never answers; a key that
// stands twice counts at its later place) and echoes it (Enter as a blank).
// Pending type-ahead is discarded before each key. Returns the 1-based
// position of the key in `keys`. When input has ended the question can never
// be answered: end_run(kExitNoAnswer) after saying so on the error stream and
// in the log; Ctrl-C gives end_run(kExitInterrupted). The logs are flushed
// first: a log that fails gives end_run(kExitWriteFailed) before the prompt.
[[nodiscard]] int ask(const char* prompt, const char* keys);

// "\n - any key - " and a wait for a key: returns 0 when a key came, 1 at
// once (printing nothing) once a key has ended an earlier wait. After five
// minutes of running time, or at the end of input, it reports the time-out
// on the error stream and in the log and returns end_run(kExitNoAnswer);
// Ctrl-C gives end_run(kExitInterrupted), a failed log flush before the wait
// end_run(kExitWriteFailed). It looks for a key once a second and sleeps in
// between.
[[nodiscard]] int wait_key_timeout();

// Waits for one key without a time-out and returns its code (0 for an
// extended key, whose scan code is read too). End of input counts as a key:
// kEndOfInput is returned. A failed log flush before the wait gives
// end_run(kExitWriteFailed), and no key is read.
[[nodiscard]] int wait_key();

// Removes trailing backslashes, offers to create a missing directory
// ("Create (Y/n)? " on row 23), and ends a non-empty path with one backslash
// when the buffer of `size` bytes has room for it. 0, or the result of the
// question that ends the run (see ask).
[[nodiscard]] int check_directory(char* path, size_t size);

// Reports a fatal system error: the result that ends the run with `code`.
[[nodiscard]] int fatal_error(const char* module, const char* text, int code);

// Position of c in text, the terminating NUL included; -1 when absent.
int char_position(char c, const char* text);

}  // namespace ui
