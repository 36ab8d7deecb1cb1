// Test helper: a presentation twin filled with a sentinel byte, so that a conversion's writes can
// be told from the words it must leave alone. After the conversion the test checks the fields it
// expects, puts the sentinel back into them, and then every byte must hold the sentinel again.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace korvane::test {

inline constexpr unsigned char kTwinSentinel = 0xA5;

template <typename T>
void fillSentinel(T *object) {
  static_assert(std::is_trivially_copyable_v<T>, "twins are plain records");
  std::memset(static_cast<void *>(object), kTwinSentinel, sizeof(T));
}

// Puts the sentinel back into one field the conversion owns.
template <typename F>
void resetSentinel(F *field) {
  static_assert(std::is_trivially_copyable_v<F>, "twin fields are plain values");
  std::memset(static_cast<void *>(field), kTwinSentinel, sizeof(F));
}

// The offset of the first byte that no longer holds the sentinel, or -1.
template <typename T>
std::ptrdiff_t firstTouchedByte(const T &object) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(&object);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    if (bytes[i] != kTwinSentinel) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

}  // namespace korvane::test
