// Whole participants made by the factory from the test participant QoS (a block of test ports,
// loopback only, built-in entities off), disabled until a test enables them, deleted with the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/tests/domain/factory_autoenable.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_factory_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "testsupport/test_ports.h"

namespace korvane::test {

class FactoryParticipantsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    base_ = claimTestPorts(39000, 64, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos_, factory_, base_));
    ASSERT_NO_FATAL_FAILURE(setFactoryAutoenable(factory_, false));
  }
  void TearDown() override {
    for (auto it = participants_.rbegin(); it != participants_.rend(); ++it) {
      EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, *it), DDS_RETCODE_OK);
    }
    participants_.clear();
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }
  // A disabled participant made from qos_; null after a failed expectation.
  DDS_DomainParticipant *make() {
    DDS_DomainParticipant *p =
        DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
    EXPECT_NE(p, nullptr);
    if (p != nullptr) participants_.push_back(p);
    return p;
  }
  static DDS_ReturnCode_t enable(DDS_DomainParticipant *p) { return DDS_Entity_enable(&p->_entity); }
  // A participant made from qos_ with the given properties added (without built-in transports
  // when builtinTransports is false): the participant, or null when creation fails.
  DDS_DomainParticipant *createWith(const std::vector<std::pair<std::string, std::string>> &properties,
                                    bool builtinTransports = true) {
    DDS_DomainParticipantQos qos;
    DDS_DomainParticipantQos_initialize(&qos);
    EXPECT_EQ(DDS_DomainParticipantQos_copy(&qos, &qos_), DDS_RETCODE_OK);
    if (!builtinTransports) qos.transport_builtin.mask = 0;
    for (const auto &[name, value] : properties) {
      EXPECT_EQ(DDS_PropertyQosPolicyHelper_add_property(&qos.property, name.c_str(), value.c_str(), 0),
                DDS_RETCODE_OK);
    }
    DDS_DomainParticipant *p =
        DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos, nullptr, DDS_STATUS_MASK_NONE);
    DDS_DomainParticipantQos_finalize(&qos);
    if (p != nullptr) participants_.push_back(p);
    return p;
  }
  // The factory's participant count.
  DDS_Long participantCount() {
    DDS_Long n = -1;
    EXPECT_EQ(DDS_DomainParticipantFactory_get_participant_count(factory_, &n), DDS_RETCODE_OK);
    return n;
  }

  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos qos_;
  std::vector<DDS_DomainParticipant *> participants_;
};

}  // namespace korvane::test
