// Writing a target's seeds (see seeds.h).
#include "fuzz/seeds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fuzz {

// Creates the directory up front, then writes one file per seed, replacing an earlier one of the
// same name. When seeds are asked for, the process ends here and no fuzzing starts.
SeedWriter::SeedWriter(std::string dir) : dir_(std::move(dir)) {
  std::filesystem::create_directories(dir_);
}

void SeedWriter::add(std::string_view name, std::string_view data) {
  std::string path = dir_ + "/" + std::string(name);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!f) {
    std::fprintf(stderr, "cannot write seed %s\n", path.c_str());
    std::exit(1);
  }
  ++count_;
}

void write_seeds_if_asked(int* argc, char*** argv, void (*make_seeds)(SeedWriter&)) {
  // The program name counts too, so exactly two arguments must follow it; with any other command
  // line the fuzzer carries on.
  if (*argc != 3 || std::strcmp((*argv)[1], "--write-seeds") != 0) return;
  SeedWriter w((*argv)[2]);
  make_seeds(w);
  std::printf("%d seeds written to %s\n", w.count(), (*argv)[2]);
  std::exit(0);
}

}  // namespace fuzz
