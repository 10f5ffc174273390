// The seeds of a fuzz target: each target makes its own small starting corpus
// with the program's encoders ("<target> --write-seeds DIR"), so no sample
// file from elsewhere is needed.
#pragma once

#include <string>
#include <string_view>

namespace fuzz {

// Writes seed files into a directory (created when missing).
class SeedWriter {
 public:
  explicit SeedWriter(std::string dir);
  // Writes one seed; the name is a plain file name.
  void add(std::string_view name, std::string_view data);
  int count() const { return count_; }

 private:
  std::string dir_;
  int count_ = 0;
};

// Called from LLVMFuzzerInitialize: when the command line is
// "--write-seeds DIR", writes the target's seeds to DIR and ends the process
// with 0 (1 when a seed cannot be written); otherwise returns.
void write_seeds_if_asked(int* argc, char*** argv, void (*make_seeds)(SeedWriter&));

}  // namespace fuzz

// Defines the target's LLVMFuzzerInitialize, which writes the seeds made by
// `fn` when asked to.
#define BRINDLE_FUZZ_SEEDS(fn)                                   \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { \
    fuzz::write_seeds_if_asked(argc, argv, fn);                  \
    return 0;                                                    \
  }
