// Field-by-field little-endian packing for the old record layouts of the
// upgraders. A record's fields are listed once, in disk order, in a visit
// function that takes either a Packer or an Unpacker, so writing and reading
// a layout cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "db/records.h"

namespace upgrade {

// Writes fields at a moving offset.
class Packer {
 public:
  explicit Packer(uint8_t* out) : p_(out) {}
  template <class T>
  void num(const T& v) {
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(v);
    for (size_t i = 0; i < sizeof(T); ++i) p_[pos_++] = static_cast<uint8_t>(u >> (8 * i));
  }
  template <size_t N>
  void chars(const char (&field)[N]) {
    std::memcpy(p_ + pos_, field, N);
    pos_ += N;
  }
  void day(const db::date& d) {
    num(d.da_year);
    num(d.da_day);
    num(d.da_mon);
  }
  size_t pos() const { return pos_; }

 private:
  uint8_t* p_;
  size_t pos_ = 0;
};

// Reads fields at a moving offset.
class Unpacker {
 public:
  explicit Unpacker(const uint8_t* in) : p_(in) {}
  template <class T>
  void num(T& v) {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<U>(U(p_[pos_++]) << (8 * i));
    v = static_cast<T>(u);
  }
  template <size_t N>
  void chars(char (&field)[N]) {
    std::memcpy(field, p_ + pos_, N);
    pos_ += N;
  }
  void day(db::date& d) {
    num(d.da_year);
    num(d.da_day);
    num(d.da_mon);
  }
  size_t pos() const { return pos_; }

 private:
  const uint8_t* p_;
  size_t pos_ = 0;
};

}  // namespace upgrade
