// The upgraders' shared program pieces (see program.h).
#include "upgrade/common/program.h"

#include <cctype>

namespace upgrade {

// Supplies the upgraders' shared text for a taken backup name, answers help and version requests,
// and turns the first argument into one of the conversions and its result into an exit status.
std::string backup_exists(const std::string& backup) {
  return "\nBackup file already created - \nDelete or rename " + backup;
}

bool answer_help_request(const std::vector<std::string>& args, const std::string& name,
                         const char* usage, std::ostream& out) {
  if (args.empty()) return false;
  // These options must match exactly, unlike the conversion words.
  if (args[0] == "--help") {
    out << usage;
    return true;
  }
  if (args[0] == "--version") {
    out << name << " 3.31\n";
    return true;
  }
  return false;
}

int run_conversion(const std::vector<std::string>& args, Files& files, std::ostream& out,
                   const Conversions& conversions) {
  Result r;
  if (args.empty()) {
    r = conversions.config(files, out);
  } else {
    // Only a copy is upper-cased; a database name is passed on as typed.
    std::string word = args[0];
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (word == "GROUPS")
      r = conversions.groups(files, out);
    else if (word == "BRINDLE")
      r = conversions.brindle(files, out);
    else
      r = conversions.database(files, args[0], out);
  }
  // A wrong version or an existing backup still exits with 0.
  return r == Result::kFailed ? 1 : 0;
}

}  // namespace upgrade
