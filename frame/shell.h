// The command shell and the batch runner: verbose commands typed at a prompt
// (command OS) or read from a text file (command BATCH), each line split into
// the argument table and dispatched through run_command like a command line.
#pragma once

#include "db/session.h"
#include <string_view>

namespace frame {

// Longest line of the shell and of a batch file; the rest of a longer line
// is dropped.
constexpr size_t kCommandLineMax = 127;
// Argument slots a line fills (slot 1 the command word).
constexpr int kLineWords = 14;
// Batch files may run batch files, up to this depth.
constexpr int kBatchDepthMax = 8;

// Sets the session's argument slots 1 to 14 to the words of the line
// (separated by runs of blanks; words after the fourteenth are ignored, each
// word cut to the slot width), clears the slots after the last word and sets
// the argument count to the number of words plus 1. Returns the number of
// words stored.
int split_into_arguments(db::Session& s, std::string_view line);

// OS: reads commands at the "Talworth OS: " prompt until EXIT (or the end of
// input). Returns 0, or at once the result of a command that ends the run
// (base/result.h).
int command_shell(db::Session& s);

// BATCH: runs the commands of the text file named in slot 2 until EXIT or the
// end of the file. 1 when no name is given or the file cannot be opened (the
// message says so), else 0; a command that ends the run ends the batch file
// at once with its result (base/result.h).
int run_batch(db::Session& s);

}  // namespace frame
