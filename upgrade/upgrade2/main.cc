// upgrade2's entry point: converts the files in the current directory.
#include <iostream>
#include <string>
#include <vector>

#include "upgrade/upgrade2/upgrade2.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  upgrade::Disk disk;
  return upgrade2::run(args, disk, std::cout);
}
