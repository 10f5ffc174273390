// upgrade3's entry point: converts the files in the current directory.
#include <iostream>
#include <string>
#include <vector>

#include "upgrade/upgrade3/upgrade3.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  upgrade::Disk disk;
  return upgrade3::run(args, disk, std::cout);
}
