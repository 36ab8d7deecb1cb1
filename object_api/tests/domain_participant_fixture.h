// A fixture of participants made through the object interface's factory, each deleted (with
// whatever it still contains) at the end of the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/object_domain_participant.h"
#include "korvane/object_participant_factory.h"
#include "object_api/domain/participant_impl.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"
#include "testsupport/test_ports.h"

namespace korvane::test {

// The heap's block count is kept from the start of the program, so that each test can show it
// left none behind.
inline const bool g_participantFixtureHeapMonitoring = QEXOsapiHeap_enableMonitoring() == 1;

inline constexpr const char *kPredefined[] = {"DDS::String", "DDS::Octets", "DDS::KeyedString", "DDS::KeyedOctets"};
inline constexpr const char *kBuiltinTopicTypes[] = {"DDS_ParticipantBuiltinTopicData", "DDS_PublicationBuiltinTopicData",
                                              "DDS_SubscriptionBuiltinTopicData", "DDS_TopicBuiltinTopicData",
                                              "DDS_ServiceRequest"};

class DomainParticipantFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_participantFixtureHeapMonitoring);
    blocksBefore_ = heapBlocksInUse();
    enterEmptyProfileDirectory();
    factory_ = DDSDomainParticipantFactory::get_instance();
    ASSERT_NE(factory_, nullptr);
    base_ = claimTestPorts(38000, 64, 16);
    ASSERT_NE(base_, 0u);
    ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos_, factory_->get_c_factoryI(), base_));
    ASSERT_NO_FATAL_FAILURE(disableTestBuiltinEntities(&qos_));
  }
  void TearDown() override {
    for (DDSDomainParticipant *p : participants_) {
      EXPECT_EQ(p->delete_contained_entities(), DDS_RETCODE_OK);
      EXPECT_EQ(factory_->delete_participant(p), DDS_RETCODE_OK);
    }
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDSDomainParticipantFactory::finalize_instance(), DDS_RETCODE_OK);
    EXPECT_EQ(heapBlocksInUse(), blocksBefore_) << "heap blocks left behind";
  }

  DDSDomainParticipant *create(const DDS_DomainParticipantQos &qos, DDSDomainParticipantListener *listener = nullptr) {
    DDSDomainParticipant *p = factory_->create_participant(0, qos, listener, DDS_STATUS_MASK_NONE);
    if (p != nullptr) participants_.push_back(p);
    return p;
  }
  static DDSDomainParticipant_impl *implOf(DDSDomainParticipant *p) {
    return DDSDomainParticipant_impl::get_participant_implI(p->get_c_participantI());
  }
  void forget(DDSDomainParticipant *p) { std::erase(participants_, p); }

  DDSDomainParticipantFactory *factory_ = nullptr;
  std::vector<DDSDomainParticipant *> participants_;
  DDS_DomainParticipantQos qos_;
  uint32_t base_ = 0;
  int64_t blocksBefore_ = 0;
};

// Fixture, and the middleware heap holds as many blocks at the end of each test as before it.
template <typename Fixture>
class MiddlewareHeapChecked : public Fixture {
 protected:
  void SetUp() override {
    middlewareBlocks_ = QEXOsapiHeap_g_outstandingAllocations.load();
    Fixture::SetUp();
  }
  void TearDown() override {
    Fixture::TearDown();
    EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), middlewareBlocks_) << "middleware heap blocks left";
  }

 private:
  int64_t middlewareBlocks_ = 0;
};

using HeapCheckedParticipantFixture = MiddlewareHeapChecked<DomainParticipantFixture>;

}  // namespace korvane::test
