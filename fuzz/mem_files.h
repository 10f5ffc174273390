// The upgraders' file operations on files kept in memory, for their fuzz
// targets: paths are found whatever their letter case and separators, as the
// real Disk finds them, and nothing touches the machine's disk.
#pragma once

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "upgrade/common/in_place.h"

namespace fuzz {

class MemFiles : public upgrade::Files {
 public:
  void add(const std::string& path, std::string data) { files_[key(path)] = std::move(data); }
  std::optional<std::string> contents(const std::string& path) const;

  std::unique_ptr<upgrade::Input> open(const std::string& path, int& err) override;
  bool exists(const std::string& path) override;
  std::unique_ptr<upgrade::Output> create_beside(const std::string& path, std::string& temp,
                                                 int& err) override;
  int keep_copy(const std::string& path, const std::string& backup) override;
  int replace(const std::string& from, const std::string& to) override;
  void remove(const std::string& path) override;

 private:
  static std::string key(const std::string& path);
  std::map<std::string, std::string> files_;
  int made_ = 0;
};

// Runs an upgrader (`run(args, files, out)`) with the input as every file it
// reads, once for each choice of argument.
template <class Run>
void run_upgrader_on(const std::string& input, Run run) {
  const std::vector<std::string> runs[] = {{}, {"GROUPS"}, {"BRINDLE"}, {"ECHO.DAT"}};
  for (const auto& args : runs) {
    MemFiles files;
    for (const char* name : {"TALWORTH.CFG", "TALWORTH.GRP", "BRINDLE.CFG", "ECHO.DAT"})
      files.add(name, input);
    std::ostringstream out;
    run(args, files, out);
  }
}

}  // namespace fuzz
