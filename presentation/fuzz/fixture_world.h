// The driver of the fuzz targets that run on a test fixture: for each input a fresh world (the
// fixture set up), the input run on it, the world torn down; a test failure anywhere stops the run.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "presentation/fuzz/channel_type_support.h"

namespace presfuzz {

// Inputs longer than maxSize are passed over.
template <typename World>
int runWorld(const uint8_t *data, size_t size, size_t maxSize) {
  if (size > maxSize) return 0;
  World world;
  world.SetUp();
  check(!::testing::Test::HasFailure());
  world.run(data, size);
  world.TearDown();
  check(!::testing::Test::HasFailure());
  return 0;
}

}  // namespace presfuzz
