// The locator-participant table: seeding and refreshing records, the walk in key order with its
// open read-write areas, removal of one participant's records, the argument checks and the dump.
#include "presentation/participant/locator_ping_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "presentation/participant/remote/participant_remote_tables.h"
#include "presentation/tests/participant_harness.h"

namespace {

QEXNetioLocator udp(uint32_t port, uint8_t lastOctet = 1) {
  QEXNetioLocator l{};
  l.kind = 1;
  l.address.network_ordered_value[12] = 127;
  l.address.network_ordered_value[15] = lastOctet;
  l.port = port;
  return l;
}

struct Row {
  PRESLocatorParticipantKey key;
  PRESLocatorParticipantRO ro;
  PRESLocatorParticipantRW rw;
};

class LocatorPingTable : public korvane::test::ParticipantRecordTest {
 protected:
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    ASSERT_EQ(PRESParticipant_createLocatorRemoteParticipantTable(me_.get(), worker_), 1);
  }

  int seed(const MIGRtpsGuidPrefix &id, std::vector<QEXNetioLocator> locators, const QEXNtpTime *lease,
           int secure) {
    return PRESLocatorParticipantTable_assertLocatorList(me_.get(), &id, locators.data(),
                                                         static_cast<int32_t>(locators.size()), lease, secure, 1,
                                                         worker_);
  }
  // A received ping: no lease or secure flag of its own, no record made for an unknown sender.
  int ping(const MIGRtpsGuidPrefix &id, const QEXNetioLocator &locator) {
    return PRESLocatorParticipantTable_assertLocator(me_.get(), &id, &locator, nullptr, 0, 0, worker_);
  }

  std::vector<Row> rows() {
    std::vector<Row> out;
    PRESLocatorParticipantTableIterator it{};
    EXPECT_EQ(PRESLocatorParticipantTable_getIterator(me_.get(), &it, worker_), 1);
    while (PRESLocatorParticipantTable_getNextLocatorPing(me_.get(), &it)) {
      out.push_back({*it.key, *it.readOnlyArea, *it.readWriteArea});
    }
    PRESLocatorParticipantTable_returnIterator(me_.get(), &it);
    return out;
  }

  // Marks every record as the channel's check does: status and reported set through the walk.
  void markAll(int32_t status, int32_t reported) {
    PRESLocatorParticipantTableIterator it{};
    ASSERT_EQ(PRESLocatorParticipantTable_getIterator(me_.get(), &it, worker_), 1);
    while (PRESLocatorParticipantTable_getNextLocatorPing(me_.get(), &it)) {
      it.readWriteArea->status = status;
      it.readWriteArea->reported = reported;
    }
    PRESLocatorParticipantTable_returnIterator(me_.get(), &it);
  }

  const MIGRtpsGuidPrefix a_{0x10, 0x20, 0x30};
  const MIGRtpsGuidPrefix b_{0x10, 0x20, 0x31};
  const MIGRtpsGuidPrefix c_{0x11, 0x00, 0x00};
  const QEXNtpTime lease_{3, 0x80000000u};
};

TEST_F(LocatorPingTable, SeedingMakesOneActiveUnreportedRecordPerDistinctLocator) {
  QEXNetioLocator encapsulated = udp(7411);
  encapsulated.encapsulationCount = 1;
  encapsulated.encapsulation[0] = 3;
  // 7411 twice and once more with encapsulations: one record.
  ASSERT_EQ(seed(a_, {udp(7411), udp(7410), udp(7411), encapsulated}, &lease_, 1), 1) << log_.text();
  const std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].key.locator.port, 7410u);  // ordered by locator within the participant
  EXPECT_EQ(r[1].key.locator.port, 7411u);
  for (const Row &row : r) {
    EXPECT_EQ(row.key.hostId, a_.hostId);
    EXPECT_EQ(row.ro.leaseDuration.sec, 3);
    EXPECT_EQ(row.ro.leaseDuration.frac, 0x80000000u);
    EXPECT_EQ(row.ro.secure, 1);
    EXPECT_EQ(row.rw.status, PRES_LOCATOR_PARTICIPANT_STATUS_ACTIVE);
    EXPECT_EQ(row.rw.reported, 0);
    EXPECT_EQ(row.rw.timestamp.sec, 100);
    EXPECT_EQ(row.rw.locator.port, row.key.locator.port);
  }
  // An empty list asserts nothing and succeeds; a null lease with no record is infinite.
  EXPECT_EQ(seed(b_, {}, &lease_, 0), 1);
  ASSERT_EQ(seed(b_, {udp(9000)}, nullptr, 0), 1);
  const std::vector<Row> withB = rows();
  ASSERT_EQ(withB.size(), 3u);
  EXPECT_EQ(withB[2].ro.leaseDuration.sec, QEX_NTP_TIME_SEC_MAX);
  EXPECT_EQ(withB[2].ro.leaseDuration.frac, QEX_NTP_TIME_FRAC_MAX);
}

TEST_F(LocatorPingTable, APingRefreshesOnlyParticipantsTheTableHolds) {
  ASSERT_EQ(seed(a_, {udp(7410)}, &lease_, 1), 1);
  ASSERT_EQ(seed(c_, {udp(7410)}, &lease_, 0), 1);
  // b_ lies between a_ and c_ in key order and has no record: its ping changes nothing.
  EXPECT_EQ(ping(b_, udp(7410)), 1);
  EXPECT_EQ(rows().size(), 2u);

  // A ping of a known participant on a new locator takes that participant's lease and secure flag.
  clock_.now = {105, 0};
  EXPECT_EQ(ping(a_, udp(7412)), 1);
  std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].key.locator.port, 7412u);
  EXPECT_EQ(r[1].ro.leaseDuration.sec, 3);
  EXPECT_EQ(r[1].ro.secure, 1);
  EXPECT_EQ(r[1].rw.timestamp.sec, 105);
  // A later seeding with another lease does not change what the first record fixed.
  const QEXNtpTime other{60, 0};
  ASSERT_EQ(seed(a_, {udp(7413)}, &other, 0), 1);
  r = rows();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[2].ro.leaseDuration.sec, 3);
  EXPECT_EQ(r[2].ro.secure, 1);
}

TEST_F(LocatorPingTable, APingOnAnInactiveRecordMakesItActiveAndUnreported) {
  ASSERT_EQ(seed(a_, {udp(7410), udp(7411)}, &lease_, 0), 1);
  markAll(PRES_LOCATOR_PARTICIPANT_STATUS_ACTIVE, 1);
  clock_.now = {110, 0};
  EXPECT_EQ(ping(a_, udp(7410)), 1);  // active: only the time stamp moves
  std::vector<Row> r = rows();
  EXPECT_EQ(r[0].rw.timestamp.sec, 110);
  EXPECT_EQ(r[0].rw.reported, 1);
  EXPECT_EQ(r[1].rw.timestamp.sec, 100);

  markAll(PRES_LOCATOR_PARTICIPANT_STATUS_INACTIVE, 1);
  clock_.now = {120, 0};
  EXPECT_EQ(ping(a_, udp(7411)), 1);
  r = rows();
  EXPECT_EQ(r[0].rw.status, PRES_LOCATOR_PARTICIPANT_STATUS_INACTIVE);
  EXPECT_EQ(r[0].rw.reported, 1);
  EXPECT_EQ(r[1].rw.status, PRES_LOCATOR_PARTICIPANT_STATUS_ACTIVE);
  EXPECT_EQ(r[1].rw.reported, 0);
  EXPECT_EQ(r[1].rw.timestamp.sec, 120);
}

TEST_F(LocatorPingTable, TheWalkGoesInKeyOrderAndLeavesTheTableUnlocked) {
  PRESLocatorParticipantTableIterator it{};
  ASSERT_EQ(PRESLocatorParticipantTable_getIterator(me_.get(), &it, worker_), 1);
  EXPECT_EQ(PRESLocatorParticipantTable_getNextLocatorPing(me_.get(), &it), 0);  // empty table
  PRESLocatorParticipantTable_returnIterator(me_.get(), &it);
  EXPECT_EQ(it.cursor, nullptr);
  EXPECT_EQ(it.key, nullptr);
  EXPECT_EQ(it.readWriteArea, nullptr);

  ASSERT_EQ(seed(c_, {udp(1)}, &lease_, 0), 1);
  ASSERT_EQ(seed(a_, {udp(2), udp(1)}, &lease_, 0), 1);
  ASSERT_EQ(seed(b_, {udp(1)}, &lease_, 0), 1);
  const std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), 4u);
  const uint32_t expected[4][2] = {{0x30, 1}, {0x30, 2}, {0x31, 1}, {0x00, 1}};
  for (size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i].key.instanceId, expected[i][0]) << i;
    EXPECT_EQ(r[i].key.locator.port, expected[i][1]) << i;
  }
  // A walk left in the middle, with a read-write area open, is ended by the return: another
  // worker then takes the lock at once.
  ASSERT_EQ(PRESLocatorParticipantTable_getIterator(me_.get(), &it, worker_), 1);
  ASSERT_EQ(PRESLocatorParticipantTable_getNextLocatorPing(me_.get(), &it), 1);
  it.readWriteArea->reported = 1;
  PRESLocatorParticipantTable_returnIterator(me_.get(), &it);
  const QEXNetioLocator l3 = udp(3);
  REDAWorker *other = REDAWorkerFactory_createWorker(factory_, "other worker");
  EXPECT_EQ(PRESLocatorParticipantTable_assertLocator(me_.get(), &a_, &l3, nullptr, 0, 0, other), 1);
  EXPECT_EQ(rows()[0].rw.reported, 1);
  EXPECT_EQ(rows().size(), 5u);
  REDAWorkerFactory_destroyWorker(factory_, other);
}

TEST_F(LocatorPingTable, RemovalTakesExactlyOneParticipantsRecords) {
  // Empty table: nothing at or after the participant's lowest key.
  EXPECT_EQ(PRESLocatorParticipantTable_removePingLocatorRecordsByParticipant(me_.get(), &b_, worker_), 0);
  EXPECT_TRUE(log_.contains("!goto key locator participant")) << log_.text();

  ASSERT_EQ(seed(a_, {udp(1), udp(2)}, &lease_, 0), 1);
  ASSERT_EQ(seed(b_, {udp(1), udp(2), udp(3)}, &lease_, 0), 1);
  ASSERT_EQ(seed(c_, {udp(1)}, &lease_, 0), 1);
  EXPECT_EQ(PRESLocatorParticipantTable_removePingLocatorRecordsByParticipant(me_.get(), &b_, worker_), 1);
  std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].key.instanceId, 0x30u);
  EXPECT_EQ(r[1].key.instanceId, 0x30u);
  EXPECT_EQ(r[2].key.hostId, 0x11u);
  // A participant without records, with records of others after it: success, nothing removed.
  EXPECT_EQ(PRESLocatorParticipantTable_removePingLocatorRecordsByParticipant(me_.get(), &b_, worker_), 1);
  EXPECT_EQ(rows().size(), 3u);
  // The last participant of the table.
  EXPECT_EQ(PRESLocatorParticipantTable_removePingLocatorRecordsByParticipant(me_.get(), &c_, worker_), 1);
  EXPECT_EQ(rows().size(), 2u);
}

TEST_F(LocatorPingTable, NullArgumentsFailWithThePrecondition) {
  const QEXNetioLocator l = udp(1);
  PRESLocatorParticipantTableIterator it{};
  log_.clear();
  EXPECT_EQ(PRESLocatorParticipantTable_assertLocator(nullptr, &a_, &l, nullptr, 0, 1, worker_), 0);
  EXPECT_EQ(PRESLocatorParticipantTable_assertLocator(me_.get(), nullptr, &l, nullptr, 0, 1, worker_), 0);
  EXPECT_EQ(PRESLocatorParticipantTable_assertLocator(me_.get(), &a_, nullptr, nullptr, 0, 1, worker_), 0);
  EXPECT_EQ(PRESLocatorParticipantTable_assertLocator(me_.get(), &a_, &l, nullptr, 0, 1, nullptr), 0);
  EXPECT_EQ(PRESLocatorParticipantTable_assertLocatorList(me_.get(), &a_, nullptr, 1, nullptr, 0, 1, worker_), 0);
  EXPECT_EQ(PRESLocatorParticipantTable_getIterator(me_.get(), nullptr, worker_), 0);
  EXPECT_EQ(PRESLocatorParticipantTable_getNextLocatorPing(me_.get(), &it), 0);  // no cursor
  EXPECT_EQ(PRESLocatorParticipantTable_removePingLocatorRecordsByParticipant(me_.get(), nullptr, worker_), 0);
  EXPECT_EQ(log_.count("!precondition"), 8) << log_.text();
  EXPECT_TRUE(rows().empty());
}

TEST_F(LocatorPingTable, AFailedAssertionInAListStopsItAndLeavesTheEarlierRecords) {
  korvane::test::ManualClock broken;
  broken.base.getTime = [](QEXClock *, QEXNtpTime *) { return false; };
  ASSERT_EQ(seed(a_, {udp(1)}, &lease_, 0), 1);
  me_->clock = &broken.base;
  EXPECT_EQ(seed(a_, {udp(2), udp(3)}, &lease_, 0), 0);
  me_->clock = &clock_.base;
  EXPECT_TRUE(log_.contains("!get current timestamp")) << log_.text();
  EXPECT_TRUE(log_.contains("Failed to assert locator participant")) << log_.text();
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(LocatorPingTable, TheDumpListsEveryRecordWithItsStatus) {
  ASSERT_EQ(seed(a_, {udp(7410)}, &lease_, 0), 1);
  ASSERT_EQ(seed(b_, {udp(7411)}, &lease_, 0), 1);
  markAll(PRES_LOCATOR_PARTICIPANT_STATUS_INACTIVE, 1);
  ASSERT_EQ(ping(a_, udp(7410)), 1);
  log_.clear();
  testing::internal::CaptureStdout();
  PRESLocatorParticipantTable_printI(me_.get(), worker_);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(log_.contains("HostId | appId | instanceId | locator | timestamp | status")) << log_.text();
  EXPECT_EQ(log_.count("| 100.000000 | ACTIVE (1)"), 1) << log_.text();
  EXPECT_EQ(log_.count("| 100.000000 | INACTIVE (2)"), 1) << log_.text();
  EXPECT_TRUE(log_.contains("16 | 32 | 48 |")) << log_.text();
  EXPECT_NE(out.find("----------------"), std::string::npos);
}

// A ping refreshes the records a remote participant has; it adds one only for a locator the local
// participant announces. A flood of pings naming made-up locators, and pings of participants the
// table does not hold, leave the table as it was and are counted.
TEST_F(LocatorPingTable, PingsNamingForeignLocatorsDoNotGrowTheTable) {
  PRESParticipantParameter &own = me_->_property.parameter;
  own.metatrafficUnicastLocators.count = 1;
  own.metatrafficUnicastLocators.locators[0] = udp(7410);
  own.defaultUnicastLocators.count = 1;
  own.defaultUnicastLocators.locators[0] = udp(7412);
  ASSERT_EQ(seed(a_, {udp(7410)}, &lease_, 0), 1);

  uint64_t dropped = 0;
  const char *fromEnv = std::getenv("KORVANE_TEST_SEED");
  const uint32_t seedValue = fromEnv != nullptr ? static_cast<uint32_t>(std::strtoul(fromEnv, nullptr, 0)) : 35u;
  std::printf("seed %u\n", seedValue);
  std::mt19937 random(seedValue);
  for (int i = 0; i < 10000; ++i) {
    QEXNetioLocator l{};
    l.kind = static_cast<int32_t>(random() % 3);
    for (uint8_t &octet : l.address.network_ordered_value) octet = static_cast<uint8_t>(random());
    l.address.network_ordered_value[0] = 10;  // never one of the participant's own
    l.port = random();
    ASSERT_EQ(PRESLocatorParticipantTable_assertPingLocator(me_.get(), &a_, &l, &dropped, worker_), 1);
    ASSERT_EQ(PRESLocatorParticipantTable_assertPingLocator(me_.get(), &b_, &l, &dropped, worker_), 1);
  }
  EXPECT_EQ(dropped, 10000u) << "the known participant's pings on foreign locators";
  std::vector<Row> r = rows();
  ASSERT_EQ(r.size(), 1u);

  // An announced locator without a record gets one; an existing record is refreshed.
  clock_.now = {130, 0};
  const QEXNetioLocator announced = udp(7412);
  const QEXNetioLocator seeded = udp(7410);
  EXPECT_EQ(PRESLocatorParticipantTable_assertPingLocator(me_.get(), &a_, &announced, &dropped, worker_), 1);
  EXPECT_EQ(PRESLocatorParticipantTable_assertPingLocator(me_.get(), &a_, &seeded, &dropped, worker_), 1);
  r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].rw.timestamp.sec, 130);
  EXPECT_EQ(r[1].key.locator.port, 7412u);
  EXPECT_EQ(r[1].ro.leaseDuration.sec, 3);
  EXPECT_EQ(dropped, 10000u);
}

}  // namespace
