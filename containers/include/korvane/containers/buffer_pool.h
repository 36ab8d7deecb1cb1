// The creation property of a fast buffer pool: how it grows, whether it has its own mutex and
// whether it zeroes the buffers it hands out.
#pragma once

#include <cstdint>

struct REDAFastBufferPoolGrowthProperty {
  int32_t initial;    // buffers made at creation; at least 1
  int32_t maximal;    // most buffers the pool may hold; negative: unlimited
  int32_t increment;  // positive: largest growth; 0: no growth; negative: doubling without cap
};

struct REDAFastBufferPoolProperty {
  REDAFastBufferPoolGrowthProperty growth;
  int32_t multiThreadedAccess;  // 1: the pool has its own mutex
  int32_t zeroBufferContent;    // 1: getBuffer zeroes every buffer it hands out
  int32_t unlimitedGrowth;      // 1: growth ignores maximal, and an increment of 0 doubles
};

// The property most callers use: initial 2, unlimited, doubling.
constexpr REDAFastBufferPoolProperty REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT = {{2, -1, -1}, 0, 0, 0};
