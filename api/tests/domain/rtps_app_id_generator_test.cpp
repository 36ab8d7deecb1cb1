#include "api/domain/rtps_app_id_generator.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <unistd.h>

#include <cstring>

#include "api/tests/api_log_capture.h"
#include "api/tests/domain/one_adapter_host.h"
#include "platform/tests/fake_interfaces.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::addOneAdapterHost;
using korvane::test::ApiLogCapture;
using korvane::test::FakeInterfaces;

constexpr unsigned int UP = IFF_UP | IFF_RUNNING | IFF_MULTICAST;

struct Generator {
  DDS_RtpsAppIdGenerator *g = DDS_RtpsAppIdGenerator_newI();
  ~Generator() { DDS_RtpsAppIdGenerator_delete(g); }
};

// A prefix word as the octets go on the wire (most significant first): the little-endian word
// of the four octets.
uint32_t littleEndianWord(const uint8_t *o) {
  return uint32_t{o[0]} | (uint32_t{o[1]} << 8) | (uint32_t{o[2]} << 16) | (uint32_t{o[3]} << 24);
}

TEST(RtpsAppIdGeneratorTest, FromIpTakesTheFirstAdapterAddressTheProcessIdAndCountsInstances) {
  FakeInterfaces f;
  addOneAdapterHost(f);
  Generator gen;
  ASSERT_NE(gen.g, nullptr);
  EXPECT_EQ(DDS_RtpsAppIdGenerator_get_host_id(gen.g), 0x0A010203u);
  EXPECT_EQ(DDS_RtpsAppIdGenerator_get_app_id(gen.g), static_cast<uint32_t>(getpid()));
  EXPECT_EQ(DDS_RtpsAppIdGenerator_generate_rtps_instance_id(gen.g), 1u);
  EXPECT_EQ(DDS_RtpsAppIdGenerator_generate_rtps_instance_id(gen.g), 2u);
  // The counter wraps at 32 bits.
  gen.g->instanceCounter = 0xFFFFFFFFu;
  EXPECT_EQ(DDS_RtpsAppIdGenerator_generate_rtps_instance_id(gen.g), 0u);
}

TEST(RtpsAppIdGeneratorTest, FromMacSplitsTheHardwareAddressAndDrawsInstancesFromTheAppId) {
  FakeInterfaces f;
  addOneAdapterHost(f);
  Generator gen;
  ASSERT_NE(gen.g, nullptr);
  EXPECT_EQ(DDS_RtpsAppIdGenerator_generate_rtps_host_id_from_mac(gen.g), 0x001A2B3Cu);
  EXPECT_EQ(DDS_RtpsAppIdGenerator_generate_rtps_app_instance_id_from_mac(gen.g), 0x4D5E0000u);
  const uint32_t pid = static_cast<uint32_t>(getpid());
  EXPECT_EQ(DDS_RtpsAppIdGenerator_generate_rtps_instance_id_from_app_id(gen.g), (pid << 8) | 1u);
  EXPECT_EQ(DDS_RtpsAppIdGenerator_generate_rtps_instance_id_from_app_id(gen.g), (pid << 8) | 2u);
  // Only the counter's low octet enters the word.
  gen.g->instanceCounter = 0xFF;
  EXPECT_EQ(DDS_RtpsAppIdGenerator_generate_rtps_instance_id_from_app_id(gen.g), (pid << 8) | 0u);

  // The address is read once: a later change of the adapters does not change the words.
  f.clear();
  f.add("eth0", 2, UP, {"10.1.2.3"}, ARPHRD_ETHER, {0x02, 0x42, 0xAC, 0x11, 0x00, 0x02});
  EXPECT_EQ(DDS_RtpsAppIdGenerator_generate_rtps_host_id_from_mac(gen.g), 0x001A2B3Cu);
}

TEST(RtpsAppIdGeneratorTest, WithoutAdapterTheMacWordsAreZeroAndTheHostIsLoopback) {
  FakeInterfaces f;
  f.add("lo", 1, UP | IFF_LOOPBACK, {"127.0.0.1"}, ARPHRD_LOOPBACK);
  ApiLogCapture log;
  Generator gen;
  ASSERT_NE(gen.g, nullptr);
  EXPECT_EQ(DDS_RtpsAppIdGenerator_get_host_id(gen.g), 0x7F000001u);
  EXPECT_EQ(DDS_RtpsAppIdGenerator_generate_rtps_host_id_from_mac(gen.g), 0u);
  EXPECT_EQ(DDS_RtpsAppIdGenerator_generate_rtps_app_instance_id_from_mac(gen.g), 0u);
}

TEST(RtpsAppIdGeneratorTest, DigestPrefixesDifferAndBeginWith0F01OnTheWire) {
  Generator gen;
  ASSERT_NE(gen.g, nullptr);
  uint8_t first[12];
  uint8_t second[12];
  ASSERT_EQ(DDS_RtpsAppIdGenerator_initialize_rtps_guid_prefix(gen.g, first), 1);
  ASSERT_EQ(DDS_RtpsAppIdGenerator_initialize_rtps_guid_prefix(gen.g, second), 1);
  EXPECT_NE(std::memcmp(first, second, sizeof first), 0);
  for (const uint8_t *prefix : {first, second}) {
    // The host word, written most significant octet first, begins 0x0F 0x01.
    const uint32_t host = littleEndianWord(prefix);
    EXPECT_EQ(host >> 16, 0x0F01u);
  }
  EXPECT_EQ(DDS_RtpsAppIdGenerator_initialize_rtps_guid_prefix(gen.g, nullptr), 0);
}

TEST(RtpsAppIdGeneratorTest, ParticipantKeyIsTheAppIdShiftedOverTheInstance) {
  EXPECT_EQ(DDS_RtpsAppIdGenerator_compose_participant_key(4660, 2), 1192962u);
  EXPECT_EQ(DDS_RtpsAppIdGenerator_compose_participant_key(4660, 2), 0x123402u);
  // The application word's top octet is lost.
  EXPECT_EQ(DDS_RtpsAppIdGenerator_compose_participant_key(0xAB123456u, 0x07), 0x12345607u);
}

TEST(RtpsAppIdGeneratorTest, EveryFailedAllocationOfNewGivesNullAndLeaksNothing) {
  ApiLogCapture log;
  const int64_t made = korvane::test::countAllocations([] { DDS_RtpsAppIdGenerator_delete(DDS_RtpsAppIdGenerator_newI()); });
  ASSERT_GT(made, 0);
  for (int64_t n = 0; n < made; ++n) {
    DDS_RtpsAppIdGenerator *g = reinterpret_cast<DDS_RtpsAppIdGenerator *>(1);
    EXPECT_TRUE(korvane::test::failAllocation(n, [&] { g = DDS_RtpsAppIdGenerator_newI(); })) << n;
    EXPECT_EQ(g, nullptr) << n;
  }
  DDS_RtpsAppIdGenerator_delete(nullptr);
}

}  // namespace
