// A participant's life through the object interface: its threads come from the application's
// thread factory and are all joined once it is gone, a creation refused at any step leaves no
// participant behind, and a deletion refused while entities are left keeps it discovering.
#include <gtest/gtest.h>

#include <dirent.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "api/tests/domain/wait_until.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_discovered.h"
#include "korvane/object_thread_factory.h"
#include "object_api/tests/counting_thread_factory.h"
#include "object_api/tests/domain_participant_fixture.h"
#include "platform/tests/heap_failure.h"

namespace korvane::test {
namespace {

// The threads of this process, as the kernel lists them.
int taskCount() {
  int count = 0;
  if (DIR *dir = opendir("/proc/self/task")) {
    while (dirent *entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
  }
  return count;
}

class ParticipantLifecycleTest : public DomainParticipantFixture {
 protected:
  void TearDown() override {
    if (factory_ != nullptr) {
      EXPECT_EQ(factory_->set_thread_factory(nullptr), DDS_RETCODE_OK);
    }
    DomainParticipantFixture::TearDown();
  }
  DDS_Long participantCount() {
    DDS_Long count = -1;
    EXPECT_EQ(DDS_DomainParticipantFactory_get_participant_count(factory_->get_c_factoryI(), &count), DDS_RETCODE_OK);
    return count;
  }
};

TEST_F(ParticipantLifecycleTest, TheParticipantsThreadsComeFromTheApplicationsFactoryAndAreAllJoined) {
  const int before = taskCount();
  CountingThreadFactory threads;
  ASSERT_EQ(factory_->set_thread_factory(&threads), DDS_RETCODE_OK);
  DDSDomainParticipant *p = create(qos_);
  ASSERT_NE(p, nullptr);
  EXPECT_GT(threads.created, 0);
  EXPECT_GE(taskCount(), before + threads.created);
  EXPECT_EQ(factory_->delete_participant(p), DDS_RETCODE_OK);
  forget(p);
  EXPECT_EQ(threads.joined, threads.created);
  EXPECT_EQ(taskCount(), before);
}

// Creation's roll-backs: each refusal gives null and leaves no participant listed.
TEST_F(ParticipantLifecycleTest, ARefusedCreationLeavesNoParticipant) {
  {
    // The enabling cannot reserve the participant index another participant holds: the
    // participant made disabled is deleted again.
    DDSDomainParticipant *holder = create(qos_);
    ASSERT_NE(holder, nullptr);
    DDS_DomainParticipantQos qos;
    ASSERT_EQ(DDS_DomainParticipantQos_copy(&qos, &qos_), DDS_RETCODE_OK);
    DDS_DomainParticipantQos held;
    ASSERT_EQ(holder->get_qos(held), DDS_RETCODE_OK);
    qos.wire_protocol.participant_id = held.wire_protocol.participant_id;
    ApiLogCapture log;
    EXPECT_EQ(factory_->create_participant(0, qos, nullptr, DDS_STATUS_MASK_NONE), nullptr);
    DDS_DomainParticipantQos_finalize(&qos);
    DDS_DomainParticipantQos_finalize(&held);
    EXPECT_TRUE(log.contains("DDSDomainParticipant_impl::createI:ERROR: Failed to auto-enable entity")) << log.text();
    EXPECT_EQ(participantCount(), 1);
    EXPECT_EQ(factory_->delete_participant(holder), DDS_RETCODE_OK);
    forget(holder);
    EXPECT_EQ(participantCount(), 0);
  }
  {
    // No default profile: a null profile name is not resolved, whatever library is named.
    ApiLogCapture log;
    EXPECT_EQ(factory_->create_participant_with_profile(0, "SomeLibrary", nullptr, nullptr, DDS_STATUS_MASK_NONE),
              nullptr);
    EXPECT_TRUE(log.contains("ERROR: Failed to create profile")) << log.text();
    EXPECT_EQ(participantCount(), 0);
  }
}

// The middleware heap's allocations of a creation failing in turn (a sample spread over the whole
// creation): the creation gives a participant or null, and a null one leaves no participant and
// (address build) nothing allocated. The object interface's own allocations at creation are the
// type registrations', swept in the participant's tests.
TEST_F(ParticipantLifecycleTest, EachFailedAllocationOfACreationLeavesNothing) {
  ApiLogCapture quiet;
  const int64_t made = countAllocations([&] {
    DDSDomainParticipant *p = factory_->create_participant(0, qos_, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(factory_->delete_participant(p), DDS_RETCODE_OK);
  });
  ASSERT_GT(made, 0);
  const int64_t step = made / 40 + 1;
  int refused = 0;
  for (int64_t n = 0; n < made; n += step) {
    SCOPED_TRACE(n);
    DDSDomainParticipant *p = nullptr;
    failAllocation(n, [&] { p = factory_->create_participant(0, qos_, nullptr, DDS_STATUS_MASK_NONE); });
    if (p != nullptr) {
      EXPECT_EQ(factory_->delete_participant(p), DDS_RETCODE_OK);
    } else {
      ++refused;
      EXPECT_EQ(participantCount(), 0);
    }
  }
  EXPECT_GT(refused, 0);
}

// A deletion refused because a topic is left (the publisher's wrapper comes later) changes
// nothing: the participant stays enabled and still discovers a participant that comes after.
TEST_F(ParticipantLifecycleTest, ARefusedDeletionLeavesTheParticipantDiscovering) {
  DDS_DomainParticipantQos qos;
  ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos, factory_->get_c_factoryI(), base_));
  ASSERT_TRUE(findPeersOnLoopback(&qos, 200000000));
  DDSDomainParticipant *a = create(qos);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->create_topic("Left", "DDS::String", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE), nullptr);
  {
    ApiLogCapture log;
    EXPECT_EQ(factory_->delete_participant(a), DDS_RETCODE_PRECONDITION_NOT_MET);
  }
  DDSDomainParticipant *b = create(qos);
  DDS_DomainParticipantQos_finalize(&qos);
  ASSERT_NE(b, nullptr);
  const DDS_InstanceHandle_t ofB = b->get_instance_handle();
  EXPECT_TRUE(waitUntil(
      [&] {
        DDS_InstanceHandleSeq handles;
        if (a->get_discovered_participants(handles) != DDS_RETCODE_OK) return false;
        for (DDS_Long i = 0; i < DDS_InstanceHandleSeq_get_length(&handles); ++i) {
          if (DDS_InstanceHandle_equals(DDS_InstanceHandleSeq_get_reference(&handles, i), &ofB)) return true;
        }
        return false;
      },
      20000))
      << "the participant whose deletion was refused no longer discovers";
  EXPECT_NE(a->create_topic("After", "DDS::String", DDS_TOPIC_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE), nullptr);
}

// A null profile name takes the factory's default profile and that profile's library, even when
// the call names another library; with no default there is no profile to take.
TEST(ParticipantProfiles, ANullProfileTakesTheDefaultProfileAndItsLibrary) {
  const uint32_t base = claimTestPorts(38000, 64, 16);
  ASSERT_NE(base, 0u);
  ProfileDirectory directory;
  ASSERT_TRUE(directory.ready());
  directory.write(R"(<dds><qos_library name="Chosen"><qos_profile name="Default"><participant_qos>
      <participant_name><name>from the default profile</name></participant_name>
      <wire_protocol><participant_id>-1</participant_id>
        <rtps_well_known_ports><port_base>)" + std::to_string(base) + R"(</port_base></rtps_well_known_ports>
      </wire_protocol>
      <property><value>
        <element><name>dds.domain_participant.auto_enable_builtin_entities</name><value>false</value></element>
        <element><name>dds.transport.UDPv4.builtin.parent.allow_interfaces</name><value>127.0.0.1</value></element>
      </value></property>
    </participant_qos></qos_profile></qos_library>
    <qos_library name="Other"><qos_profile name="Default"><participant_qos>
      <participant_name><name>from the other library</name></participant_name>
    </participant_qos></qos_profile></qos_library></dds>)");
  DDSDomainParticipantFactory *factory = DDSDomainParticipantFactory::get_instance();
  ASSERT_NE(factory, nullptr);
  {
    ApiLogCapture log;
    EXPECT_EQ(factory->create_participant_with_profile(0, "Other", nullptr, nullptr, DDS_STATUS_MASK_NONE), nullptr);
    EXPECT_TRUE(log.contains("ERROR: Failed to create profile")) << log.text();
  }
  ASSERT_EQ(factory->set_default_profile("Chosen", "Default"), DDS_RETCODE_OK);
  DDSDomainParticipant *p =
      factory->create_participant_with_profile(0, "Other", nullptr, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(p, nullptr);
  DDS_DomainParticipantQos qos;
  ASSERT_EQ(p->get_qos(qos), DDS_RETCODE_OK);
  EXPECT_STREQ(qos.participant_name.name, "from the default profile");
  DDS_DomainParticipantQos_finalize(&qos);
  EXPECT_EQ(factory->delete_participant(p), DDS_RETCODE_OK);
  EXPECT_EQ(DDSDomainParticipantFactory::finalize_instance(), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
