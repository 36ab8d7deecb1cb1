/*
 * Computes MD5 digests over data that may arrive in pieces. A running state holds the four
 * chaining words, the message length in bits and up to 63 bytes that do not yet fill a block. Init
 * must come first, then any number of updates, then final, which pads through update itself and so
 * leaves the state spent until the next init. The compute functions run that sequence on a local
 * state.
 */
#include "platform/md5.h"

#include <cstring>

namespace {

// n must stay within 1 to 31, since a shift by 32 is undefined; the shift table holds 4 to 23.
constexpr uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

constexpr uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
constexpr uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
constexpr uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
constexpr uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Per-step shift amounts, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// T[i] = floor(2^32 * |sin(i + 1)|).
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Assembling the word byte by byte gives the same result on any host byte order and needs no
// alignment of p.
uint32_t readLe32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void writeLe32(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

void QEXOsapiMD5_init(QEXOsapiMD5State *state) {
  state->count[0] = 0;
  state->count[1] = 0;
  state->abcd[0] = 0x67452301u;
  state->abcd[1] = 0xefcdab89u;
  state->abcd[2] = 0x98badcfeu;
  state->abcd[3] = 0x10325476u;
}

void QEXOsapiMD5_transform(QEXOsapiMD5State *state, const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = readLe32(block + 4 * i);
  }
  uint32_t a = state->abcd[0];
  uint32_t b = state->abcd[1];
  uint32_t c = state->abcd[2];
  uint32_t d = state->abcd[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f = 0;
    int k = 0;
    switch (i >> 4) {
      case 0:
        f = F(b, c, d);
        k = i;
        break;
      case 1:
        f = G(b, c, d);
        // The masks keep k within the 16 words while each round visits them in another order: i =
        // 16, 17 gives words 1, 6 here.
        k = (5 * i + 1) & 15;
        break;
      case 2:
        f = H(b, c, d);
        k = (3 * i + 5) & 15;
        break;
      default:
        f = I(b, c, d);
        k = (7 * i) & 15;
        break;
    }
    uint32_t t = b + rotl(a + f + kSine[i] + x[k], kShift[i >> 4][i & 3]);
    a = d;
    d = c;
    c = b;
    b = t;
  }
  state->abcd[0] += a;
  state->abcd[1] += b;
  state->abcd[2] += c;
  state->abcd[3] += d;
}

void QEXOsapiMD5_update(QEXOsapiMD5State *state, const void *data, int length) {
  if (length <= 0) {
    return;
  }
  const uint8_t *p = static_cast<const uint8_t *>(data);
  size_t left = static_cast<size_t>(length);
  // Bytes already waiting in the buffer, taken before the count moves on: after 70 bytes the count
  // is 560 bits and the offset 6.
  size_t offset = (state->count[0] >> 3) & 63;
  uint32_t bits = static_cast<uint32_t>(length) << 3;

  // The top three bits of length, which the shift by 3 above drops, belong in the high word: 2^29
  // bytes add 0 to the low word and 1 here.
  state->count[1] += static_cast<uint32_t>(length) >> 29;
  state->count[0] += bits;
  // An unsigned sum smaller than what was added has wrapped, so a carry is due.
  if (state->count[0] < bits) {
    state->count[1] += 1;
  }

  // A partial block is completed first: with 10 bytes waiting and 100 coming, 54 fill the block
  // and 46 end up in the buffer.
  if (offset != 0) {
    size_t copy = left < 64 - offset ? left : 64 - offset;
    std::memcpy(state->buffer + offset, p, copy);
    if (offset + copy < 64) {
      return;
    }
    p += copy;
    left -= copy;
    QEXOsapiMD5_transform(state, state->buffer);
  }
  for (; left >= 64; p += 64, left -= 64) {
    QEXOsapiMD5_transform(state, p);
  }
  if (left != 0) {
    std::memcpy(state->buffer, p, left);
  }
}

void QEXOsapiMD5_final(QEXOsapiMD5State *state, uint8_t digest[16]) {
  static const uint8_t kPadding[64] = {0x80};
  uint8_t countBytes[8];
  // The length is saved before padding, because the updates below add to the count too.
  writeLe32(countBytes, state->count[0]);
  writeLe32(countBytes + 4, state->count[1]);
  // Padding is 1 to 64 bytes and ends 8 short of a block, so the length completes it: 55 bytes
  // take 1, 56 take 64.
  int padLength = static_cast<int>(((55 - (state->count[0] >> 3)) & 63) + 1);
  QEXOsapiMD5_update(state, kPadding, padLength);
  QEXOsapiMD5_update(state, countBytes, 8);
  for (int i = 0; i < 4; ++i) {
    writeLe32(digest + 4 * i, state->abcd[i]);
  }
}

void QEXOsapiMD5_compute(uint8_t digest[16], const void *data, int length) {
  QEXOsapiMD5State state;
  QEXOsapiMD5_init(&state);
  QEXOsapiMD5_update(&state, data, length);
  QEXOsapiMD5_final(&state, digest);
}

// Gives the digest of the buffers joined in order; entries of zero or negative length add nothing.
void QEXOsapiMD5_computeFromBuffers(uint8_t digest[16], const void *const *buffers, int bufferCount,
                                    const int *lengths) {
  QEXOsapiMD5State state;
  QEXOsapiMD5_init(&state);
  for (int i = 0; i < bufferCount; ++i) {
    QEXOsapiMD5_update(&state, buffers[i], lengths[i]);
  }
  QEXOsapiMD5_final(&state, digest);
}
