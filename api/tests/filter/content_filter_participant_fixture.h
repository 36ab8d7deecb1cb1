// A participant made of its sub-modules (not enabled) on a test block of ports and the loopback
// interface, for the content filter registry's tests; the built-in classes registered as
// participant creation registers them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "api/filter/participant_content_filters.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_modules_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_property_qos_policy.h"
#include "testsupport/test_ports.h"

namespace korvane::test {

class ContentFilterParticipantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    std::thread([] {}).join();
    base_ = claimTestPorts(33000, 64, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos_, factory_, base_));
    // These participants are put together step by step, without the built-in types that the
    // factory's creation registers: their built-in entities stay off.
    disableTestBuiltinEntities(&qos_);
  }
  void TearDown() override {
    for (auto &side : sides_) {
      if (side->participant() != nullptr) {
        EXPECT_EQ(DDS_DomainParticipant_unregister_all_content_filtersI(side->participant()), DDS_RETCODE_OK);
        DDS_DomainParticipant_unregister_builtin_content_filtersI(side->participant());
      }
    }
    sides_.clear();
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }

  void addProperty(const char *name, const char *value) { addTestParticipantProperty(&qos_, name, value); }

  // A participant from qos_ with the three built-in classes; null after a failed assertion.
  DDS_DomainParticipant *make(bool withBuiltins = true) {
    sides_.push_back(std::make_unique<ParticipantModules>());
    ParticipantModules *side = sides_.back().get();
    const DDS_ReturnCode_t rc = side->create(factory_, 0, qos_);
    EXPECT_EQ(rc, DDS_RETCODE_OK) << "creation failed at " << side->failedStep();
    if (rc != DDS_RETCODE_OK) return nullptr;
    DDS_DomainParticipant *p = side->participant();
    if (withBuiltins) {
      EXPECT_EQ(DDS_DomainParticipant_register_sql_filterI(p, &qos_), DDS_RETCODE_OK);
      EXPECT_EQ(DDS_DomainParticipant_register_stringmatch_filterI(p), DDS_RETCODE_OK);
      EXPECT_EQ(DDS_DomainParticipant_register_priority_filterI(p), DDS_RETCODE_OK);
    }
    return p;
  }
  ParticipantModules *side(size_t i) { return sides_[i].get(); }

  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos qos_;
  std::vector<std::unique_ptr<ParticipantModules>> sides_;
};

}  // namespace korvane::test
