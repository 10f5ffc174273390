// In-memory files for the upgraders' fuzz targets (see mem_files.h).
#include "fuzz/mem_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace fuzz {

namespace {

// Keeps every file as one string in a map, under a key that levels case and separators. A reader
// gets its own copy of the bytes, so later changes to the map do not reach it. A writer appends
// straight to the map entry, so its bytes can be seen under the temporary name at once, and
// replace() moves them to the final name.
class MemInput : public upgrade::Input {
 public:
  explicit MemInput(std::string data) : data_(std::move(data)) {}
  size_t read(uint8_t* buf, size_t n) override {
    // pos_ never passes the end, so the subtraction cannot wrap: 10 bytes read 4 at a time give 4,
    // 4, 2 and then 0.
    size_t k = std::min(n, data_.size() - pos_);
    std::memcpy(buf, data_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  int error() const override { return 0; }

 private:
  std::string data_;
  size_t pos_ = 0;
};

class MemOutput : public upgrade::Output {
 public:
  explicit MemOutput(std::string& data) : data_(data) {}
  bool write(const uint8_t* buf, size_t n) override {
    data_.append(reinterpret_cast<const char*>(buf), n);
    return true;
  }
  bool finish() override { return true; }
  int error() const override { return 0; }

 private:
  // Refers to the string inside the map. Adding or erasing other entries does not move it, but
  // erasing this one, as replace() and remove() do, ends its life.
  std::string& data_;
};

}  // namespace

std::string MemFiles::key(const std::string& path) {
  std::string k = path;
  // Separators are turned before the "./" prefix is looked for, so ".\echo.dat" also becomes
  // "ECHO.DAT".
  for (char& c : k) c = c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (k.rfind("./", 0) == 0) k.erase(0, 2);
  return k;
}

std::optional<std::string> MemFiles::contents(const std::string& path) const {
  auto it = files_.find(key(path));
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

std::unique_ptr<upgrade::Input> MemFiles::open(const std::string& path, int& err) {
  auto it = files_.find(key(path));
  if (path.empty() || it == files_.end()) {
    err = ENOENT;
    return nullptr;
  }
  return std::make_unique<MemInput>(it->second);
}

bool MemFiles::exists(const std::string& path) {
  return !path.empty() && files_.count(key(path)) != 0;
}

std::unique_ptr<upgrade::Output> MemFiles::create_beside(const std::string& path,
                                                         std::string& temp, int& err) {
  if (path.empty()) {
    err = ENOENT;
    return nullptr;
  }
  // The counter only grows, so two outputs for ECHO.DAT get different names, ending in -1 and -2
  // if they are the first two.
  temp = path + ".upgrading-" + std::to_string(++made_);
  std::string& data = files_[key(temp)];
  data.clear();
  return std::make_unique<MemOutput>(data);
}

int MemFiles::keep_copy(const std::string& path, const std::string& backup) {
  // An existing backup is never overwritten.
  if (exists(backup)) return EEXIST;
  auto it = files_.find(key(path));
  if (it == files_.end()) return ENOENT;
  std::string copy = it->second;
  files_[key(backup)] = std::move(copy);
  return 0;
}

int MemFiles::replace(const std::string& from, const std::string& to) {
  auto it = files_.find(key(from));
  if (it == files_.end()) return ENOENT;
  // The bytes are taken out before the entry is erased, and stored after it; a file replaced by
  // itself therefore keeps its contents.
  std::string data = std::move(it->second);
  files_.erase(it);
  files_[key(to)] = std::move(data);
  return 0;
}

void MemFiles::remove(const std::string& path) { files_.erase(key(path)); }

}  // namespace fuzz
