// Test fixture for workers and exclusive areas: a worker factory with four per-worker slots, and the
// areas a test makes through it, destroyed after the test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "containers/worker.h"

namespace korvane::test {

class WorkerFactoryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = REDAWorkerFactory_new(4);
    ASSERT_NE(nullptr, factory);
  }
  void TearDown() override {
    for (REDAExclusiveArea *ea : areas) {
      REDAWorkerFactory_destroyExclusiveArea(factory, ea);
    }
    REDAWorkerFactory_delete(factory);
  }
  REDAExclusiveArea *area(int32_t level) {
    REDAExclusiveArea *ea = REDAWorkerFactory_createExclusiveArea(factory, level);
    EXPECT_NE(nullptr, ea);
    areas.push_back(ea);
    return ea;
  }
  REDAWorkerFactory *factory = nullptr;
  std::vector<REDAExclusiveArea *> areas;
};

}  // namespace korvane::test
