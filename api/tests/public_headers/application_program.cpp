// A program as an application writes it: the one application header and nothing else of the
// system, compiled with only the public include folders on its include path (the build gives this
// file no other folder), creating a participant and deleting it again.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "korvane/dds.h"

namespace korvane::test {
// The tests' block of ports (the tests' support library, whose header lies outside the public
// include folders): the first port of a block that no other test process holds.
uint32_t claimTestPorts(uint32_t first, uint32_t blockCount, uint32_t blockSize);
}  // namespace korvane::test

namespace {

class ApplicationProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // No profile document of the machine or of the working folder takes part.
    char pattern[] = "/tmp/korvane-application-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("ZOVAHOME", dir_.c_str(), 1);
    unsetenv("ZOVA_QOS_PROFILES");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    base_ = korvane::test::claimTestPorts(35000, 64, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    DDS_DomainParticipantQos_initialize(&qos_);
    ASSERT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory_, &qos_), DDS_RETCODE_OK);
    // The loopback interface only, and no announcement beyond it.
    qos_.wire_protocol.rtps_well_known_ports.port_base = static_cast<DDS_Long>(base_);
    ASSERT_TRUE(DDS_StringSeq_set_length(&qos_.discovery.initial_peers, 0));
    ASSERT_TRUE(DDS_StringSeq_set_length(&qos_.discovery.multicast_receive_addresses, 0));
    qos_.discovery_config.default_domain_announcement_period = DDS_DURATION_INFINITE;
    qos_.database.shutdown_cleanup_period = DDS_Duration_t{0, 50000000};
    ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(
                  &qos_.property, "dds.transport.UDPv4.builtin.parent.allow_interfaces", "127.0.0.1", DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
    ASSERT_EQ(DDS_PropertyQosPolicyHelper_assert_property(
                  &qos_.property, "dds.transport.UDPv4.builtin.disable_interface_tracking", "1", DDS_BOOLEAN_FALSE),
              DDS_RETCODE_OK);
  }
  void TearDown() override {
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
    if (chdir("/") == 0 && !dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
    }
  }

  std::string dir_;
  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos qos_;
};

TEST_F(ApplicationProgram, CreatesAndDeletesAParticipantThroughTheApplicationHeader) {
  constexpr DDS_DomainId_t kDomain = 3;
  DDS_DomainParticipant *participant =
      DDS_DomainParticipantFactory_create_participant(factory_, kDomain, &qos_, nullptr, DDS_STATUS_MASK_NONE);
  ASSERT_NE(participant, nullptr);
  EXPECT_EQ(DDS_DomainParticipant_get_domain_id(participant), kDomain);
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant(factory_, kDomain), participant);
  EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, participant), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant(factory_, kDomain), nullptr);
}

}  // namespace
