// Little-endian field packing for fixed-layout records. A record's fields are
// listed once, in disk order, in a visit function that takes either a Writer
// or a Reader, so the encoder and the decoder of a layout cannot drift apart.
// Used by the records of db/records.cc and by the upgraders' old layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "db/records.h"

namespace db::codec {

// Writes fields little-endian at a moving offset.
class Writer {
 public:
  explicit Writer(uint8_t* out) : p_(out) {}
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
  template <size_t N>
  void bytes(const uint8_t (&field)[N]) {
    std::memcpy(p_ + pos_, field, N);
    pos_ += N;
  }
  // A date: year, day, month.
  void day(const date& d) {
    num(d.da_year);
    num(d.da_day);
    num(d.da_mon);
  }
  size_t pos() const { return pos_; }

 private:
  uint8_t* p_;
  size_t pos_ = 0;
};

// Reads fields little-endian at a moving offset.
class Reader {
 public:
  explicit Reader(const uint8_t* in) : p_(in) {}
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
  template <size_t N>
  void bytes(uint8_t (&field)[N]) {
    std::memcpy(field, p_ + pos_, N);
    pos_ += N;
  }
  // Passes over n bytes.
  void skip(size_t n) { pos_ += n; }
  // A date: year, day, month.
  void day(date& d) {
    num(d.da_year);
    num(d.da_day);
    num(d.da_mon);
  }
  size_t pos() const { return pos_; }

 private:
  const uint8_t* p_;
  size_t pos_ = 0;
};

}  // namespace db::codec
