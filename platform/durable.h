// The one way Brindle rewrites a whole file (a database after SORT or PACK,
// the history after a pack, BRINDLE.CFG, the echo-list files): the new
// version is written beside the target under a work name that is created
// exclusively (a planted link is never followed), synced to disk, an
// optional backup name is given to the old file as a hard link (or a copy),
// and the new file is renamed over the target in one step before the
// directory is synced. At every instant the target's name holds the whole
// old file or the whole new one.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace platform {

// A failed file operation: the path it was about and the system's reason.
struct FileError {
  std::string path;
  std::string reason;
  std::string text() const { return path + ": " + reason; }
};

struct ReplacePlan {
  std::string target;  // the file to rewrite; it may not exist yet
  std::string work;    // the new version's name, in the target's directory
  // The old file's second name ("" for none). An existing file of that name
  // is never replaced: the replace is refused instead.
  std::string backup;
  bool keep_backup = true;  // false: the backup name goes once all is done
};

// Writes the new version through `write` (which returns false when it could
// not write everything) and puts it in place. On failure the target is as
// it was, the work file is gone and the error names the path and reason.
// A target that exists but is no regular file (a link, fifo, device or
// directory) is refused and left alone.
std::optional<FileError> replace_file(FileSystem& fs, const ReplacePlan& plan,
                                      const std::function<bool(File&)>& write);

// Creates `path` as a new file holding `data`, synced to disk, under a
// temporary name beside it that a mail processor never takes, and renames
// it to `path` only when complete; `path` must not exist.
std::optional<FileError> create_complete(FileSystem& fs, const std::string& path,
                                         const std::string& temp_name,
                                         const std::function<bool(File&)>& write);

// The two halves of create_complete, for a file that is written in several
// steps by different callers (a stored message, a new packet).
// begin_complete creates the file under `temp_name` (a stale one left by a
// crash goes first); null, with `error` set, when it cannot be created.
std::unique_ptr<File> begin_complete(FileSystem& fs, const std::string& temp_name,
                                     FileError& error);
// Syncs and closes the file and renames it to `path`, which must not exist
// (a file that appeared meanwhile is kept and the temporary file goes).
std::optional<FileError> finish_complete(FileSystem& fs, std::unique_ptr<File>& file,
                                         const std::string& temp_name, const std::string& path);

}  // namespace platform
