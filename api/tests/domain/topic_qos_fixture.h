// A disabled participant made of its sub-modules with "DDS::String" and "DDS::KeyedString"
// registered, for tests of a topic's QoS, listener and inconsistent-topic status.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "api/domain/participant_types.h"
#include "api/domain/topic.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_modules_fixture.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_topic_listener.h"
#include "presentation/participant/topics/topic.h"
#include "testsupport/test_ports.h"

namespace korvane::test {

class TopicQosFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    DDS_DomainParticipantQos qos;
    DDS_DomainParticipantQos_initialize(&qos);
    ASSERT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory_, &qos), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(
                  &qos.property, "dds.domain_participant.auto_enable_builtin_entities", "false", DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
    qos.database.shutdown_cleanup_period = {0, 50000000};
    // Enabling stays on loopback and on a block of test ports of its own.
    base_ = claimTestPorts(34000, 64, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    qos.wire_protocol.participant_id = -1;
    qos.wire_protocol.rtps_well_known_ports.port_base = static_cast<DDS_Long>(base_);
    ASSERT_TRUE(DDS_StringSeq_set_length(&qos.discovery.multicast_receive_addresses, 0));
    ASSERT_TRUE(DDS_StringSeq_set_length(&qos.discovery.initial_peers, 0));
    qos.discovery_config.default_domain_announcement_period = DDS_DURATION_INFINITE;
    for (const char *const *p : {kLoopbackOnly, kNoTracking}) {
      ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(&qos.property, p[0], p[1], DDS_BOOLEAN_FALSE),
                DDS_RETCODE_OK);
    }
    side_ = std::make_unique<ParticipantModules>();
    const DDS_ReturnCode_t rc = side_->create(factory_, 0, qos);
    DDS_DomainParticipantQos_finalize(&qos);
    ASSERT_EQ(rc, DDS_RETCODE_OK) << "creation failed at " << side_->failedStep();
    participant_ = side_->participant();
    ASSERT_EQ(DDS_DomainParticipant_register_builtin_data_typesI(participant_), DDS_RETCODE_OK);
  }
  void TearDown() override {
    for (DDS_Topic *topic : topics_) {
      EXPECT_EQ(DDS_DomainParticipant_delete_topic(participant_, topic), DDS_RETCODE_OK);
    }
    topics_.clear();
    side_.reset();
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }

  // A disabled topic of the participant, deleted with the test.
  DDS_Topic *topic(const char *name, const char *type, const DDS_TopicListener *listener = nullptr,
                   DDS_StatusMask mask = 0) {
    DDS_Topic *t = DDS_DomainParticipant_create_topic(participant_, name, type, &DDS_TOPIC_QOS_DEFAULT, listener, mask);
    EXPECT_NE(t, nullptr) << name;
    if (t != nullptr) topics_.push_back(t);
    return t;
  }
  void forget(DDS_Topic *t) {
    for (auto it = topics_.begin(); it != topics_.end(); ++it) {
      if (*it == t) {
        topics_.erase(it);
        return;
      }
    }
  }
  static PRESTopic *presentationOf(DDS_Topic *t) { return static_cast<PRESTopic *>(t->_description._presentationTopic); }
  // Enables the participant's modules once, then the topic's presentation topic.
  void enable(DDS_Topic *t) {
    ASSERT_EQ(side_->enable(), DDS_RETCODE_OK) << "enabling failed at " << side_->failedStep();
    int failReason = 0;
    ASSERT_TRUE(PRESTopic_enable(presentationOf(t), &failReason, DDS_DomainParticipant_get_workerI(participant_)));
  }

  static constexpr const char *kLoopbackOnly[2] = {"dds.transport.UDPv4.builtin.parent.allow_interfaces",
                                                   "127.0.0.1"};
  static constexpr const char *kNoTracking[2] = {"dds.transport.UDPv4.builtin.disable_interface_tracking", "1"};
  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  std::unique_ptr<ParticipantModules> side_;
  DDS_DomainParticipant *participant_ = nullptr;
  std::vector<DDS_Topic *> topics_;
};

// A QoS that is finalized with its scope.
struct ScopedTopicQos {
  DDS_TopicQos qos;
  ScopedTopicQos() { DDS_TopicQos_initialize(&qos); }
  ~ScopedTopicQos() { DDS_TopicQos_finalize(&qos); }
  ScopedTopicQos(const ScopedTopicQos &) = delete;
  ScopedTopicQos &operator=(const ScopedTopicQos &) = delete;
};

}  // namespace korvane::test
