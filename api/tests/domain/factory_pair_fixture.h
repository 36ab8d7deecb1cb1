// Test fixture with two real factory records made by the test (as the process's singleton and the
// object interface's record would be), deleted at the end unless the test deleted them itself
// and cleared the pointer.
#pragma once

#include <gtest/gtest.h>

#include "api/domain/participant_factory.h"

namespace korvane::test {

class FactoryPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    first_ = DDS_DomainParticipantFactory_newI(nullptr);
    ASSERT_NE(first_, nullptr);
    second_ = DDS_DomainParticipantFactory_newI(nullptr);
    ASSERT_NE(second_, nullptr);
  }
  void TearDown() override {
    if (first_ != nullptr) {
      EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(first_));
    }
    if (second_ != nullptr) {
      EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantFactory_deleteI(second_));
    }
  }
  DDS_DomainParticipantFactory *first_ = nullptr;
  DDS_DomainParticipantFactory *second_ = nullptr;
};

}  // namespace korvane::test
