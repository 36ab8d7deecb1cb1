// A participant made of its sub-modules, on a test block of ports and the loopback interface only,
// with "DDS::KeyedString" registered: the ground the topic tests stand on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "api/tests/builtin/bkeyed_support.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_modules_fixture.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_topic.h"
#include "presentation/participant/participant_local_types.h"
#include "testsupport/test_ports.h"

namespace korvane::test {

inline constexpr const char *kTopicTestType = "DDS::KeyedString";

// One participant per test on a block of 16 ports: the domain's multicast pair (unused) and the
// unicast pairs of the first indexes.
class ParticipantTopicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    base_ = claimTestPorts(33000, 64, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    DDS_DomainParticipantQos_initialize(&qos_);
    ASSERT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory_, &qos_), DDS_RETCODE_OK);
    qos_.wire_protocol.participant_id = -1;
    qos_.wire_protocol.rtps_well_known_ports.port_base = static_cast<DDS_Long>(base_);
    ASSERT_TRUE(DDS_StringSeq_set_length(&qos_.discovery.multicast_receive_addresses, 0));
    ASSERT_TRUE(DDS_StringSeq_set_length(&qos_.discovery.initial_peers, 0));
    qos_.discovery_config.default_domain_announcement_period = DDS_DURATION_INFINITE;
    qos_.database.shutdown_cleanup_period = {0, 50000000};
    addProperty("dds.transport.UDPv4.builtin.parent.allow_interfaces", "127.0.0.1");
    addProperty("dds.transport.UDPv4.builtin.disable_interface_tracking", "1");
    addProperty("dds.domain_participant.auto_enable_builtin_entities", "false");
    DDS_TopicQos_initialize(&topicQos_);
  }
  void TearDown() override {
    sides_.clear();
    plugins_.clear();
    DDS_TopicQos_finalize(&topicQos_);
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }
  void addProperty(const char *name, const char *value) {
    ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(&qos_.property, name, value, DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
  }

  // A disabled participant from qos_ with "DDS::KeyedString" registered; null after a failure.
  DDS_DomainParticipant *make() {
    sides_.push_back(std::make_unique<ParticipantModules>());
    ParticipantModules *side = sides_.back().get();
    const DDS_ReturnCode_t rc = side->create(factory_, 0, qos_);
    EXPECT_EQ(rc, DDS_RETCODE_OK) << "creation failed at " << side->failedStep();
    if (rc != DDS_RETCODE_OK) return nullptr;
    plugins_.emplace_back(DDS_KeyedStringPlugin_new());
    int failReason = 0;
    EXPECT_EQ(1, PRESParticipant_registerType(side->presentationParticipant(), &failReason, plugins_.back().get(),
                                              kTopicTestType, nullptr, side->worker()));
    return side->participant();
  }
  DDS_DomainParticipant *makeEnabled() {
    DDS_DomainParticipant *p = make();
    if (p == nullptr) return nullptr;
    const DDS_ReturnCode_t rc = sides_.back()->enable();
    EXPECT_EQ(rc, DDS_RETCODE_OK) << "enabling failed at " << sides_.back()->failedStep();
    return rc == DDS_RETCODE_OK ? p : nullptr;
  }
  DDS_Topic *create(DDS_DomainParticipant *p, const char *name, const char *type = kTopicTestType) {
    return DDS_DomainParticipant_create_topic(p, name, type, &topicQos_, nullptr, DDS_STATUS_MASK_NONE);
  }
  static DDS_Topic *lookup(DDS_DomainParticipant *p, const char *name) {
    DDS_TopicDescription *d = DDS_DomainParticipant_lookup_topicdescription(p, name);
    return d != nullptr ? DDS_Topic_narrow(d) : nullptr;
  }

  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos qos_;
  DDS_TopicQos topicQos_;
  std::vector<std::unique_ptr<ParticipantModules>> sides_;
  std::vector<PluginPtr> plugins_;
};

}  // namespace korvane::test
