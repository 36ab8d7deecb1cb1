// A participant made of its sub-modules, on a test block of ports and the loopback interface only,
// with "DDS::KeyedString" registered: the ground the topic tests stand on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "api/tests/builtin/bkeyed_support.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_modules_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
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
    ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos_, factory_, base_));
    // These participants are put together step by step, without the built-in types that the
    // factory's creation registers: their built-in entities stay off.
    disableTestBuiltinEntities(&qos_);
    DDS_TopicQos_initialize(&topicQos_);
  }
  void TearDown() override {
    sides_.clear();
    plugins_.clear();
    DDS_TopicQos_finalize(&topicQos_);
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }
  void addProperty(const char *name, const char *value) { addTestParticipantProperty(&qos_, name, value); }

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
