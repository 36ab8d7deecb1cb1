// What an idle participant holds: the heap that creating and enabling one participant of the
// factory's default QoS takes, with its built-in entities and nothing discovered. Its pools start
// small and grow with use (their maxima unchanged), so an idle participant keeps only what it uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <thread>

#include "api/domain/domain_participant.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_transport_qos.h"
#include "platform/heap_monitor.h"
#include "testsupport/test_ports.h"

namespace korvane::test {
namespace {

const bool g_monitoring = QEXOsapiHeap_enableMonitoring() == 1;

int64_t heapInUse() {
  QEXOsapiHeapStat stat{};
  QEXOsapiHeap_statGet(&stat);
  return stat.currentUsage;
}

class ParticipantIdleHeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    ASSERT_TRUE(g_monitoring);
    base_ = claimTestPorts(36100, 32, 16);
    ASSERT_NE(base_, 0u) << "no free block of test ports";
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    ASSERT_NO_FATAL_FAILURE(initializeTestParticipantQos(&qos_, factory_, base_));
  }
  void TearDown() override {
    DDS_DomainParticipantQos_finalize(&qos_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }

  // The heap one enabled participant of the QoS holds, measured on a second participant (the first
  // makes what the factory and the process keep for every participant).
  int64_t idleParticipantHeap() {
    DDS_DomainParticipant *first =
        DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
    EXPECT_NE(first, nullptr) << log_.text();
    const int64_t before = heapInUse();
    DDS_DomainParticipant *second =
        DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos_, nullptr, DDS_STATUS_MASK_NONE);
    EXPECT_NE(second, nullptr) << log_.text();
    const int64_t held = heapInUse() - before;
    if (second != nullptr) {
      EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, second), DDS_RETCODE_OK) << log_.text();
    }
    if (first != nullptr) {
      EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, first), DDS_RETCODE_OK) << log_.text();
    }
    std::printf("an idle participant holds %lld octets of heap\n", static_cast<long long>(held));
    return held;
  }

  uint32_t base_ = 0;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipantQos qos_;
  ApiLogCapture log_;
};

// With the default transports (UDPv4 and shared memory) and with UDPv4 alone: about 2.8 MB each
// (the pools of optional endpoint data at their initial counts made it 8.7 MB, 3.5 MB of it the
// locator-filter pools alone; the announcers' sixteen buffers of their largest announcement each,
// 0.65 MB more).
TEST_F(ParticipantIdleHeapTest, AnIdleParticipantHoldsLittleHeap) {
  constexpr int64_t kBound = 4000000;
  const int64_t both = idleParticipantHeap();
  qos_.transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4;
  const int64_t udp = idleParticipantHeap();
  EXPECT_GT(both, 0);
  EXPECT_LT(both, kBound);
  EXPECT_GT(udp, 0);
  EXPECT_LT(udp, kBound);
}

}  // namespace
}  // namespace korvane::test
