// upgrade2's entry point: converts the files in the current directory.
#include <iostream>
#include <string>
#include <vector>

#include "upgrade/common/program.h"
#include "upgrade/upgrade2/upgrade2.h"

namespace {

// Answers a help or version request, or else hands the arguments and the real disk to
// upgrade2::run, whose result becomes the exit status.
constexpr const char* kUsage =
    "Usage: upgrade2               convert TALWORTH.CFG, then the database it names\n"
    "       upgrade2 BRINDLE       convert BRINDLE.CFG, then the database it names\n"
    "       upgrade2 GROUPS        convert the group file TALWORTH.GRP\n"
    "       upgrade2 DATABASE      convert the echo database DATABASE\n"
    "       upgrade2 --help | --version\n"
    "Converts version-1 data files in the current directory to version 2 in\n"
    "place, keeping each old file under its backup name\n"
    "(TALWORTH.V1D, TALWORTH.V1G, TALWORTH.V1C, BRINDLE.V1C).\n"
    "The words are compared without regard to letter case.\n"
    "Exit status: 0, or 1 when a file could not be read or written.\n"
    "See upgrade2(1).\n";

}  // namespace

int main(int argc, char** argv) {
  // The program name is left out, so args[0] is the first real argument, and an empty list selects
  // the configuration.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (upgrade::answer_help_request(args, "upgrade2", kUsage, std::cout)) return 0;
  // With no root given, relative paths are taken from the current directory.
  upgrade::Disk disk;
  return upgrade2::run(args, disk, std::cout);
}
