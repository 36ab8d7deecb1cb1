/*
 * Computes the checksum by table lookup: the tables are built at compile time, the main loop folds
 * in eight bytes per round, and a byte loop takes the up to seven bytes left over.
 */
#include "containers/crc32.h"

#include <array>
#include <cstddef>

namespace {

constexpr uint32_t POLYNOMIAL = 0xEDB88320u;

using Tables = std::array<std::array<uint32_t, 256>, 8>;

// Table 0 is the byte-at-a-time table of the polynomial; table k advances a byte's contribution
// by k further bytes.
constexpr Tables makeTables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) {
      c = (c & 1u) != 0 ? (c >> 1) ^ POLYNOMIAL : c >> 1;
    }
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    for (size_t k = 1; k < 8; ++k) {
      t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
    }
  }
  return t;
}

constexpr Tables TABLES = makeTables();
// Two known entries are checked at compile time, so a wrong polynomial or bit order stops the
// build.
static_assert(TABLES[0][1] == 0x77073096u && TABLES[0][255] == 0x2D02EF8Du);

inline uint32_t littleEndianWord(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

uint32_t REDACrc32_compute(const void *buffer, uint32_t length, uint32_t previous) {
  if (length == 0 || buffer == nullptr) {
    return previous;
  }
  const unsigned char *p = static_cast<const unsigned char *>(buffer);
  // Inverting the previous result brings back the raw register; 0 gives 0xFFFFFFFF for a first
  // block.
  uint32_t crc = ~previous;
  while (length >= 8) {
    // The register has 32 bits, so it mixes with the first four bytes only. Byte 0 has seven bytes
    // after it and takes table 7; byte 7 takes table 0.
    const uint32_t low = crc ^ littleEndianWord(p);
    const uint32_t high = littleEndianWord(p + 4);
    crc = TABLES[7][low & 0xFFu] ^ TABLES[6][(low >> 8) & 0xFFu] ^ TABLES[5][(low >> 16) & 0xFFu] ^
          TABLES[4][low >> 24] ^ TABLES[3][high & 0xFFu] ^ TABLES[2][(high >> 8) & 0xFFu] ^
          TABLES[1][(high >> 16) & 0xFFu] ^ TABLES[0][high >> 24];
    p += 8;
    length -= 8;
  }
  while (length-- > 0) {
    crc = (crc >> 8) ^ TABLES[0][(crc ^ *p++) & 0xFFu];
  }
  return ~crc;
}
