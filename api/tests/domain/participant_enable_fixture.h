// Participants made of their sub-modules (as creation makes them) on a test block of ports and
// the loopback interface only, with the built-in entities off unless a test asks for them, and
// enabled through the participant's own enable operation.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_modules_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string_seq.h"
#include "testsupport/test_ports.h"

namespace korvane::test {

class ParticipantEnableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    std::thread([] {}).join();
    // The unicast pairs of indexes 0 to 2 at base+10 to base+15.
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
    sides_.clear();
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }

  // Replaces or adds the property of qos_.
  void setProperty(const char *name, const char *value) {
    DDS_PropertyQosPolicyHelper_remove_property(&qos_.property, name);
    ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(&qos_.property, name, value, DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
  }

  // A disabled participant made from qos_; null after a failed expectation.
  DDS_DomainParticipant *make() {
    sides_.push_back(std::make_unique<ParticipantModules>());
    ParticipantModules *side = sides_.back().get();
    const DDS_ReturnCode_t rc = side->create(factory_, 0, qos_);
    EXPECT_EQ(rc, DDS_RETCODE_OK) << "creation failed at " << side->failedStep();
    return rc == DDS_RETCODE_OK ? side->participant() : nullptr;
  }
  static DDS_ReturnCode_t enable(DDS_DomainParticipant *p) { return DDS_Entity_enable(&p->_entity); }

  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos qos_;
  std::vector<std::unique_ptr<ParticipantModules>> sides_;
};

}  // namespace korvane::test
