// The unkeyed reader queue's exclusive ownership and deadline: the ownership rule against the
// owner record, electing the owner again (a missed deadline passes the instance on), and the
// deadline check with its next time, which never wraps for long periods.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "presentation/reader_queue/reader_queue_prune.h"
#include "presentation/tests/fixtures/reader_queue_fixture.h"

namespace korvane::test {
namespace {

MIGRtpsGuid guidWith(uint32_t host, uint32_t objectId = 0x102) { return MIGRtpsGuid{{host, 1, 1}, objectId}; }

class ReaderQueueOwnershipTest : public ReaderQueueRecordFixture {
 protected:
  // A writer queue chained after the others (oldest first).
  PRESPsReaderQueueRemoteWriterQueue &addWriter(const MIGRtpsGuid &guid, int32_t strength, bool active = true) {
    writers_.push_back(std::make_unique<PRESPsReaderQueueRemoteWriterQueue>());
    PRESPsReaderQueueRemoteWriterQueue &w = *writers_.back();
    w.writerGuid = guid;
    w.virtualGuid = guidWith(guid.prefix.hostId, 0x1C1);
    w.ownershipStrength = strength;
    w.isActive = active ? 1 : 0;
    if (q()._remoteWriterQueueChainLast != nullptr) q()._remoteWriterQueueChainLast->next = &w;
    w.prev = q()._remoteWriterQueueChainLast;
    if (q()._remoteWriterQueueChainFirst == nullptr) q()._remoteWriterQueueChainFirst = &w;
    q()._remoteWriterQueueChainLast = &w;
    return w;
  }
  void setOwner(const MIGRtpsGuid &guid, int32_t strength) {
    q()._ownerGuid = guid;
    q()._ownerStrength = strength;
  }
  std::vector<std::unique_ptr<PRESPsReaderQueueRemoteWriterQueue>> writers_;
};

TEST_F(ReaderQueueOwnershipTest, TheStrongestWriterThenTheLowestGuidOwns) {
  struct Case {
    const char *what;
    bool owner;  // an owner of strength 5 and host 0x10
    uint32_t host;
    int32_t strength;
    int expected;
  };
  const Case cases[] = {
      {"stronger", true, 0x20, 6, 1},
      {"weaker", true, 0x01, 4, 0},
      {"equal, lower GUID", true, 0x0F, 5, 1},
      {"equal, higher GUID", true, 0x11, 5, 0},
      {"the owner itself", true, 0x10, 5, 1},
      {"words compare unsigned", true, 0x80000000u, 5, 0},
      {"no owner, no strength yet", false, 0x30, INT_MIN, 1},
      {"no owner, any strength", false, 0x30, -7, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner) {
      setOwner(guidWith(0x10), 5);
    } else {
      q()._ownerGuid = MIGRtpsGuid{};
      q()._ownerStrength = INT_MIN;
    }
    PRESPsReaderQueueRemoteWriterQueue w{};
    w.writerGuid = guidWith(c.host);
    w.ownershipStrength = c.strength;
    EXPECT_EQ(c.expected, PRESPsReaderQueue_shouldBeOwner(&q(), &w));
  }
  EXPECT_EQ(0, PRESPsReaderQueue_shouldBeOwner(&q(), nullptr));
  EXPECT_TRUE(log.contains("precondition")) << log.text();
}

// The election walks the active writers without a missed deadline; excluding the owner marks its
// deadline missed, so it is passed over until it writes again.
TEST_F(ReaderQueueOwnershipTest, ElectingAgainPassesTheInstanceOnAndCanLeaveItWithoutOwner) {
  PRESPsReaderQueueRemoteWriterQueue &weak = addWriter(guidWith(0x30), 1);
  PRESPsReaderQueueRemoteWriterQueue &strong = addWriter(guidWith(0x20), 3);
  PRESPsReaderQueueRemoteWriterQueue &inactive = addWriter(guidWith(0x01), 3, false);
  PRESPsReaderQueueRemoteWriterQueue &missed = addWriter(guidWith(0x02), 9);
  missed.deadlineMissed = 1;
  PRESPsReaderQueue_recalculateOwnership(&q(), 0);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&strong.writerGuid, &q()._ownerGuid));
  EXPECT_EQ(0, MIGRtpsGuid_compare(&strong.virtualGuid, &q()._ownerVirtualGuid));
  EXPECT_EQ(3, q()._ownerStrength);
  EXPECT_EQ(0, strong.deadlineMissed);

  PRESPsReaderQueue_recalculateOwnership(&q(), 1);
  EXPECT_EQ(1, strong.deadlineMissed);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&weak.writerGuid, &q()._ownerGuid));
  EXPECT_EQ(1, q()._ownerStrength);

  PRESPsReaderQueue_recalculateOwnership(&q(), 1);
  EXPECT_EQ(1, weak.deadlineMissed);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&GUID_UNKNOWN, &q()._ownerGuid)) << "no candidate is left";
  EXPECT_EQ(0, MIGRtpsGuid_compare(&GUID_UNKNOWN, &q()._ownerVirtualGuid));
  EXPECT_EQ(INT_MIN, q()._ownerStrength);
  EXPECT_EQ(0, inactive.deadlineMissed);
}

TEST_F(ReaderQueueOwnershipTest, TheDeadlineIsMissedAtItsTimeAndTheOwnerLosesTheInstance) {
  q()._property.ownershipQos.kind = 1;
  PRESPsReaderQueueRemoteWriterQueue &a = addWriter(guidWith(0x10), 2);
  PRESPsReaderQueueRemoteWriterQueue &b = addWriter(guidWith(0x20), 1);
  setOwner(a.writerGuid, 2);
  QEXNtpTime next{};
  // An infinite period never misses.
  q()._property.deadlineQos.period = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  q()._isEnabled = 1;
  QEXNtpTime now{1000, 0};
  EXPECT_EQ(0, PRESPsReaderQueue_checkDeadline(&q(), &next, &now));
  EXPECT_TRUE(QEXNtpTime_isInfinite(&next));

  q()._property.deadlineQos.period = {1, 0};
  q()._lastSampleTime = {10, 0};
  q()._isEnabled = 0;
  now = {20, 0};
  EXPECT_EQ(0, PRESPsReaderQueue_checkDeadline(&q(), &next, &now)) << "not enabled yet";
  EXPECT_EQ(11, next.sec);
  q()._isEnabled = 1;
  now = {10, 0x80000000u};
  EXPECT_EQ(0, PRESPsReaderQueue_checkDeadline(&q(), &next, &now));
  EXPECT_EQ(0, MIGRtpsGuid_compare(&a.writerGuid, &q()._ownerGuid));
  now = {11, 0};
  EXPECT_EQ(1, PRESPsReaderQueue_checkDeadline(&q(), &next, &now)) << "missed at the deadline itself";
  EXPECT_EQ(12, next.sec);
  EXPECT_EQ(11, q()._lastSampleTime.sec);
  EXPECT_EQ(1, a.deadlineMissed);
  EXPECT_EQ(0, MIGRtpsGuid_compare(&b.writerGuid, &q()._ownerGuid)) << "the owner lost the instance";
}

// A period of 0x7FFFFFF0 s from a late base gives an infinite next deadline, not one in the past.
TEST_F(ReaderQueueOwnershipTest, ALongPeriodDoesNotWrapIntoAMiss) {
  q()._isEnabled = 1;
  q()._property.deadlineQos.period = {0x7FFFFFF0, 0};
  q()._lastSampleTime = {1000, 0};
  QEXNtpTime next{};
  const QEXNtpTime now{1001, 0};
  EXPECT_EQ(0, PRESPsReaderQueue_checkDeadline(&q(), &next, &now));
  EXPECT_TRUE(QEXNtpTime_isInfinite(&next));
}

}  // namespace
}  // namespace korvane::test
