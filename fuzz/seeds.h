// The seeds of a fuzz target: each target makes its own small starting corpus
// with the program's encoders ("<target> --write-seeds DIR"), so no sample
// file from elsewhere is needed. Also the round-trip check of record layouts
// that the targets of record files share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

namespace fuzz {

// Every whole record of type R in the input must come back byte for byte
// through decode() and encode(): each byte of a layout belongs to a field,
// so a reader that drops or moves one loses data. Ends the process when one
// does not (the fuzzer then keeps the input).
template <class R>
void check_round_trip(const uint8_t* data, size_t size) {
  for (size_t at = 0; at + R::kEncodedLength <= size; at += R::kEncodedLength) {
    R r;
    decode(data + at, r);
    uint8_t again[R::kEncodedLength];
    encode(r, again);
    if (std::memcmp(again, data + at, R::kEncodedLength) != 0) std::abort();
  }
}

}  // namespace fuzz
