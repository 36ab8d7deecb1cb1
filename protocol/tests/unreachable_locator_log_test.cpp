// The line of remote endpoints whose locators no transport reaches: one line for all the endpoints
// of a participant and cause, the lines of many participants rate-limited into a count that names
// the first of them, written by the facade's flush when no later one comes; ports print unsigned.
#include "protocol/unreachable_locator_log.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "platform/clock.h"
#include "protocol/facade.h"
#include "protocol/commend_log.h"
#include "protocol/tests/facade_fixture.h"

namespace {

QEXNetioLocator udpLocator(const char *address, uint32_t port) {
  QEXNetioLocator l{};
  l.kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
  in_addr a{};
  inet_pton(AF_INET, address, &a);
  std::memcpy(&l.address.network_ordered_value[12], &a, 4);
  l.port = port;
  return l;
}

struct ManualClock {
  QEXClock clock{};
  QEXNtpTime now{100, 0};
  ManualClock() {
    clock.getTime = [](QEXClock *c, QEXNtpTime *out) -> bool {
      *out = reinterpret_cast<ManualClock *>(c)->now;
      return true;
    };
  }
};

MIGRtpsGuid endpoint(uint32_t instance, uint32_t objectId) { return MIGRtpsGuid{{0x01020304, 0x05060708, instance}, objectId}; }

class UnreachableLocatorLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    facade_.internalClock = &clock_.clock;
    facade_.log = COMMENDFacadeLog_new();
    ASSERT_NE(nullptr, facade_.log);
  }
  void TearDown() override { COMMENDFacadeLog_delete(facade_.log); }
  void report(uint32_t instance, uint32_t objectId, const QEXNetioLocator &l, bool multicast = false) {
    const MIGRtpsGuid g = endpoint(instance, objectId);
    COMMENDFacade_logUnreachableLocator(&facade_, COMMENDLog_SUBMODULE_FACADE, "site", "remote reader", &g, &l,
                                        nullptr, multicast);
  }
  ManualClock clock_;
  COMMENDFacade facade_{};
};

TEST_F(UnreachableLocatorLogTest, OneLinePerParticipantAndCauseThenACountOfTheFirstParticipant) {
  korvane::test::CommendLogCapture log;
  // A port above 2^31, as a forged announcement may carry.
  const QEXNetioLocator high = udpLocator("127.0.0.1", 3154136608u);
  // Every built-in endpoint of participant 1 announces it.
  for (uint32_t oid : {0x000003C7u, 0x000004C7u, 0x000200C7u, 0x000100C7u, 0x000003C2u, 0x000004C2u}) {
    report(1, oid, high);
  }
  ASSERT_EQ(1u, log.all().size()) << log.text();
  EXPECT_EQ(1, log.count("site:participant 0x01020304,0x05060708,0x00000001 announces the unicast locator "
                         "udpv4://127.0.0.1:3154136608 of its remote reader 0x000003C7, which no transport of this "
                         "participant reaches (not installed or not enabled)"))
      << log.text();
  EXPECT_EQ(0, log.count(":-")) << "no negative port\n" << log.text();

  // Its multicast locator is another cause: a line of its own.
  report(1, 0x000003C7u, udpLocator("239.255.0.1", 7400), true);
  EXPECT_EQ(2u, log.all().size()) << log.text();

  // 50 more participants within the period: counted, and a flush after the period (the second
  // that sees the count) writes the line of the first of them.
  for (uint32_t p = 2; p <= 51; ++p) {
    for (uint32_t oid : {0x000003C7u, 0x000004C7u}) report(p, oid, udpLocator("127.0.0.1", 7410 + p));
  }
  EXPECT_EQ(2u, log.all().size()) << log.text();
  clock_.now.sec += 10;
  EXPECT_EQ(0, COMMENDFacade_flushUnreachableLog(&facade_, 0));
  EXPECT_EQ(1, COMMENDFacade_flushUnreachableLog(&facade_, 0));
  ASSERT_EQ(3u, log.all().size()) << log.text();
  EXPECT_EQ(1, log.count("participant 0x01020304,0x05060708,0x00000002 announces the unicast locator "
                         "udpv4://127.0.0.1:7412 of its remote reader 0x000003C7, which no transport of this "
                         "participant reaches (not installed or not enabled) (50 times in the last 0 s)"))
      << log.text();
}

// The facade's deletion writes what is still counted.
TEST_F(UnreachableLocatorLogTest, TheDeletionWritesTheCountStillHeld) {
  korvane::test::CommendLogCapture log;
  report(1, 0x000003C7u, udpLocator("127.0.0.1", 7411));
  report(2, 0x000003C7u, udpLocator("127.0.0.1", 7413));
  report(3, 0x000003C7u, udpLocator("127.0.0.1", 7415));
  EXPECT_EQ(1u, log.all().size()) << log.text();
  COMMENDFacadeLog_delete(facade_.log);
  facade_.log = nullptr;
  ASSERT_EQ(2u, log.all().size()) << log.text();
  EXPECT_EQ(1, log.count("0x00000002 announces the unicast locator udpv4://127.0.0.1:7413 of its remote reader "
                         "0x000003C7, which no transport of this participant reaches (not installed or not enabled) "
                         "(2 times in the last 0 s)"))
      << log.text();
}

}  // namespace
