// The durable replace (see durable.h).
#include "platform/durable.h"

namespace platform {

namespace {

FileError error(FileSystem& fs, const std::string& path) { return {path, fs.last_error()}; }

// Copies the whole of `from` into the new file `to`, synced; for file
// systems that have no hard links.
bool copy_file(FileSystem& fs, const std::string& from, const std::string& to) {
  auto in = fs.open(from, "rb");
  if (!in) return false;
  auto out = fs.create_new(to);
  if (!out) return false;
  std::string buf(1 << 16, '\0');
  for (;;) {
    size_t n = in->read(buf.data(), buf.size());
    if (n == 0) break;
    if (out->write(buf.data(), n) != n) {
      out.reset();
      fs.remove(to);
      return false;
    }
  }
  if (!out->sync()) {
    out.reset();
    fs.remove(to);
    return false;
  }
  return true;
}

// Makes room for a work file: a stale one left by a crash is removed (its
// name only: removing a link never touches what it points to).
std::optional<FileError> clear_work_name(FileSystem& fs, const std::string& work) {
  FileKind k = fs.kind(work);
  if (k == FileKind::kMissing) return std::nullopt;
  if ((k == FileKind::kRegular || k == FileKind::kLink) && fs.remove(work)) return std::nullopt;
  if (k == FileKind::kRegular || k == FileKind::kLink) return error(fs, work);
  return FileError{work, "is in the way and is not a regular file"};
}

// Writes and syncs a new file under `work`; removes it on failure.
std::optional<FileError> write_new(FileSystem& fs, const std::string& work,
                                   const std::function<bool(File&)>& write) {
  if (auto e = clear_work_name(fs, work)) return e;
  auto f = fs.create_new(work);
  if (!f) return error(fs, work);
  bool ok;
  try {
    ok = write(*f);
  } catch (...) {
    // The writing broke off with an exception (no memory): the half-written
    // work file goes with it.
    f.reset();
    fs.remove(work);
    throw;
  }
  FileError e{work, ok ? std::string() : fs.last_error()};
  if (ok && !f->sync()) {
    ok = false;
    e = error(fs, work);
  }
  f.reset();
  if (!ok) {
    fs.remove(work);
    return e;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FileError> replace_file(FileSystem& fs, const ReplacePlan& plan,
                                      const std::function<bool(File&)>& write) {
  FileKind target = fs.kind(plan.target);
  if (target != FileKind::kMissing && target != FileKind::kRegular)
    return FileError{plan.target, "is not a regular file"};
  if (!plan.backup.empty() && target == FileKind::kRegular &&
      fs.kind(plan.backup) != FileKind::kMissing)
    return FileError{plan.backup, "already exists"};
  if (auto e = write_new(fs, plan.work, write)) return e;
  bool backed_up = false;
  if (!plan.backup.empty() && target == FileKind::kRegular) {
    if (!fs.link(plan.target, plan.backup) && !copy_file(fs, plan.target, plan.backup)) {
      FileError e = error(fs, plan.backup);
      fs.remove(plan.work);
      return e;
    }
    backed_up = true;
  }
  if (!fs.replace(plan.work, plan.target)) {
    FileError e = error(fs, plan.target);
    fs.remove(plan.work);
    if (backed_up) fs.remove(plan.backup);
    return e;
  }
  if (!fs.sync_directory(plan.target)) return error(fs, plan.target);
  if (backed_up && !plan.keep_backup) fs.remove(plan.backup);
  return std::nullopt;
}

namespace {

// The no-replace rename of a complete file to its final name: a file that
// appeared there meanwhile is kept.
std::optional<FileError> rename_into_place(FileSystem& fs, const std::string& temp_name,
                                           const std::string& path) {
  if (!fs.rename(temp_name, path)) {
    FileError e = error(fs, path);
    fs.remove(temp_name);
    return e;
  }
  if (!fs.sync_directory(path)) return error(fs, path);
  return std::nullopt;
}

}  // namespace

std::optional<FileError> create_complete(FileSystem& fs, const std::string& path,
                                         const std::string& temp_name,
                                         const std::function<bool(File&)>& write) {
  if (fs.kind(path) != FileKind::kMissing) return FileError{path, "already exists"};
  if (auto e = write_new(fs, temp_name, write)) return e;
  return rename_into_place(fs, temp_name, path);
}

std::unique_ptr<File> begin_complete(FileSystem& fs, const std::string& temp_name,
                                     FileError& err) {
  if (auto e = clear_work_name(fs, temp_name)) {
    err = *e;
    return nullptr;
  }
  auto f = fs.create_new(temp_name);
  if (!f) err = error(fs, temp_name);
  return f;
}

std::optional<FileError> finish_complete(FileSystem& fs, std::unique_ptr<File>& file,
                                         const std::string& temp_name, const std::string& path) {
  bool ok = file && file->sync();
  FileError e = error(fs, temp_name);
  file.reset();
  if (!ok) {
    fs.remove(temp_name);
    return e;
  }
  return rename_into_place(fs, temp_name, path);
}

}  // namespace platform
