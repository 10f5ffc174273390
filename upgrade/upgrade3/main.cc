// upgrade3's entry point: converts the files in the current directory.
#include <iostream>
#include <string>
#include <vector>

#include "upgrade/common/program.h"
#include "upgrade/upgrade3/upgrade3.h"

namespace {

// Hands the command line to upgrade3::run, with a Disk for the files and std::cout for the
// messages, and returns its result as the exit status. A help or version request is answered
// before the Disk is made, so it touches no data file.
constexpr const char* kUsage =
    "Usage: upgrade3               convert TALWORTH.CFG, then the database it names\n"
    "       upgrade3 BRINDLE       convert BRINDLE.CFG, then the database it names\n"
    "       upgrade3 GROUPS        convert the group file TALWORTH.GRP\n"
    "       upgrade3 DATABASE      convert the echo database DATABASE\n"
    "       upgrade3 --help | --version\n"
    "Converts version-2 data files in the current directory to version 3 in\n"
    "place, keeping each old file under its backup name\n"
    "(TALWORTH.V2D, TALWORTH.V2G, TALWORTH.V2C, BRINDLE.V2C).\n"
    "The words are compared without regard to letter case.\n"
    "Exit status: 0, or 1 when a file could not be read or written.\n"
    "See upgrade3(1).\n";

}  // namespace

int main(int argc, char** argv) {
  // The program name is left out, so an empty list means that no word was typed, which is how
  // TALWORTH.CFG is chosen.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (upgrade::answer_help_request(args, "upgrade3", kUsage, std::cout)) return 0;
  upgrade::Disk disk;
  return upgrade3::run(args, disk, std::cout);
}
