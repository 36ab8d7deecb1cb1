// The participant's remote-participant, ignore and locator-reachability tables: made from the
// property, dumped with every printer, removed without a trace; and the default property.
#include "presentation/participant/remote/participant_remote_tables.h"

#include <gtest/gtest.h>

#include <memory>

#include "containers/cursor.h"
#include "containers/worker.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/tests/participant_harness.h"

namespace {

class ParticipantRemoteTables : public korvane::test::ParticipantRecordTest {
 protected:
  // Set in the constructor because SetUp runs after it; the harness then leaves the tables for
  // each test to make.
  ParticipantRemoteTables() { withRemoteTables_ = false; }

  int createAll() {
    // Stops at the first table that fails, so the result is 1 only when all three steps succeeded.
    return PRESParticipant_createRemoteParticipantTable(me_.get(), worker_) &&
           PRESParticipant_createIgnoreTables(me_.get(), worker_) &&
           PRESParticipant_createLocatorRemoteParticipantTable(me_.get(), worker_);
  }

};

TEST_F(ParticipantRemoteTables, CreatedFromTheDefaultPropertyAndDumpedWithEveryPrinter) {
  ASSERT_EQ(createAll(), 1) << log_.text();
  // One record in each table so that the dump reaches every key and area printer.
  REDACursor *c = static_cast<REDACursor *>(
      REDAWorker_assertObject(worker_, me_->locatorRemoteParticipantCursorPerWorker->_objectPerWorker));
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(REDACursor_start(c, nullptr));
  // The table stays locked while the record is asserted; finishing the cursor below ends its use
  // of the table.
  ASSERT_TRUE(REDACursor_lockTable(c, nullptr));
  PRESLocatorParticipantKey key{};
  key.hostId = 7;
  key.locator.kind = 1;
  key.locator.port = 7410;
  // The lease of 60 s and the flag 1 come back in the dump as "60 sec, 0 frac, secure = 1", and
  // the timestamp of 3 s as "3.000000". Host 7 above does the same for the key, so each of the
  // three printers has a value of its own to show.
  PRESLocatorParticipantRO ro{{60, 0}, 1};
  PRESLocatorParticipantRW rw{};
  rw.timestamp = {3, 0};
  EXPECT_EQ(REDACursor_assertAndReplaceRecord(c, nullptr, nullptr, nullptr, &key, &ro, &rw, me_->tableEa), 1);
  REDACursor_finishReadWriteArea(c);
  REDACursor_finish(c);

  // The dump is written to the log, so earlier messages are cleared lest a table name in one of
  // them satisfy the search.
  log_.clear();
  EXPECT_EQ(REDADatabaseInterfactive_listTables(database_, worker_), 1);
  EXPECT_EQ(REDADatabaseInterfactive_listRecords(database_, &me_->locatorRemoteParticipantTable,
                                                 "locatorRemoteParticipant", worker_),
            1);
  const std::string dump = log_.text();
  for (const char *name : {"remoteParticipant", "ignoredEntity", "ignoredLocator", "locatorRemoteParticipant"}) {
    EXPECT_NE(dump.find(name), std::string::npos) << name << " missing from\n" << dump;
  }
  EXPECT_NE(dump.find("hostId = 7 appId = 0 instanceId = 0"), std::string::npos) << dump;
  EXPECT_NE(dump.find("60 sec, 0 frac, secure = 1"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Timestamp: 3.000000"), std::string::npos) << dump;
  PRESParticipant_destroyRemoteTables(me_.get(), worker_);
  // Both the cursor and the table handle must be reset, since destroying looks at what is left to
  // decide what there is to remove.
  EXPECT_EQ(me_->remoteParticipantCursorPerWorker, nullptr);
  EXPECT_EQ(me_->remoteParticipantTable._manager, nullptr);
}

// Growth that the record pool refuses fails the table through the property; the tables made
// before it in the same step are taken away again (the database check of TearDown).
TEST_F(ParticipantRemoteTables, AFailedTableLogsItsNameAndLeavesNothing) {
  const PRESParticipantTableProperty refused = {{8, 2, -1}, 1};
  // The refused value goes into one property after another and is not taken back, so each step
  // below adds a failing table to those before it.
  me_->_property.remoteParticipantTable = refused;
  EXPECT_EQ(PRESParticipant_createRemoteParticipantTable(me_.get(), worker_), 0);
  EXPECT_TRUE(log_.contains("!create table remoteParticipant")) << log_.text();
  EXPECT_EQ(me_->remoteParticipantTable._manager, nullptr);
  EXPECT_EQ(me_->remoteParticipantCursorPerWorker, nullptr);

  // ignoredEntityTable still has its default, so the first ignore table is made and the second
  // refused. The checks on ignoredEntity below therefore show a table being rolled back, not one
  // that was never tried.
  me_->_property.ignoredLocatorTable = refused;
  EXPECT_EQ(PRESParticipant_createIgnoreTables(me_.get(), worker_), 0);
  EXPECT_TRUE(log_.contains("!create table ignoredLocator")) << log_.text();
  EXPECT_EQ(me_->ignoredEntityTable._manager, nullptr);
  EXPECT_EQ(me_->ignoredEntityCursorPerWorker, nullptr);

  // No locatorRemoteParticipant property is set here, yet its creation fails: its growth comes
  // from the settings of the other tables.
  me_->_property.ignoredEntityTable = refused;
  EXPECT_EQ(PRESParticipant_createLocatorRemoteParticipantTable(me_.get(), worker_), 0);
  EXPECT_TRUE(log_.contains("!create table locatorRemoteParticipant")) << log_.text();
  PRESParticipant_destroyRemoteTables(me_.get(), worker_);  // harmless on nothing
}

TEST(ParticipantTableHash, FirstKeyWordIsSignedAndNonNegative) {
  struct Case {
    uint32_t word;
    int32_t buckets;
    int expected;
  };
  // 0xFFFFFFFF is -1 when signed; -1 % 5 is -1 in C++, and adding 5 gives bucket 4, where an
  // unsigned remainder would give 0. 0x80000000 leaves -2 for 7 buckets and so lands in 5. A
  // bucket count of 0 must give 0 without dividing.
  for (const Case &c : {Case{12, 1, 0}, Case{12, 5, 2}, Case{0xFFFFFFFFu, 5, 4}, Case{0x80000000u, 7, 5},
                        Case{7, 0, 0}}) {
    EXPECT_EQ(PRESParticipant_hashFirstKeyWord(&c.word, c.buckets), c.expected) << c.word << " % " << c.buckets;
  }
}

TEST(ParticipantProperty, DefaultValues) {
  // Nothing is filled in here, so the values checked below have to come from getDefault.
  PRESParticipantProperty p;
  PRESParticipantProperty_getDefault(&p);
  EXPECT_EQ(p.parameter.protocolVersion, 0x0201);
  EXPECT_EQ(p.parameter.vendorId, 0x0F01);
  EXPECT_EQ(p.parameter.productVersion.release, '0');
  EXPECT_EQ(p.parameter.pluginPromiscuityKind, 1);
  EXPECT_EQ(p.autoenableCreatedEntities, 1);
  EXPECT_EQ(p.remoteParticipantPurgeEnabled, 1);
  // Infinity is a reserved pair of seconds and fraction, so it is asked for through the predicate
  // and not by comparing seconds alone.
  EXPECT_TRUE(QEXNtpTime_isInfinite(&p.parameter.participantLivelinessLeaseDuration));
  EXPECT_EQ(p.parameter.locatorReachabilityLeaseDuration.sec, 60);
  EXPECT_EQ(p.maxLivelinessLossDetectionPeriod.sec, 100);
  EXPECT_EQ(p.localTopicTable.growth.maximal, 1024);
  EXPECT_EQ(p.remoteParticipantTable.growth.maximal, 4096);
  EXPECT_EQ(p.typeObjectMaxDeserializedLength, 1024);
  EXPECT_EQ(p.transportInfoListMaxLength, 12);
  EXPECT_EQ(p.securityEnabled, 0);
  EXPECT_EQ(p.typeSupportCdrPaddingKind, 2);
}

TEST(ParticipantSession, NonceFromTheKernelIsInRangeAndVaries) {
  uint32_t first = PRESParticipant_drawSessionNonce();
  bool differs = false;
  for (int i = 0; i < 16; ++i) {
    const uint32_t n = PRESParticipant_drawSessionNonce();
    EXPECT_GE(n, 1u);
    // Within this range the nonce is never 0 and stays positive when held in a signed 32-bit
    // integer.
    EXPECT_LE(n, 0x7FFFFFFFu);
    // Comparing with the first draw is enough: if none of the sixteen differs from it, all
    // seventeen are equal, which a working random source would practically never produce.
    differs |= n != first;
  }
  EXPECT_TRUE(differs) << "sixteen equal nonces";
}

TEST(ParticipantSession, EpochCountsFromOneAndWrapsInItsLowWord) {
  // No create step is run: the counter starts at 0 and is raised before it is returned, hence 1
  // for the first call.
  auto me = std::make_unique<PRESParticipant>();
  EXPECT_EQ(PRESParticipant_getSessionEpoch(me.get()), 1);
  EXPECT_EQ(PRESParticipant_getSessionEpoch(me.get()), 2);
  // One more makes 0x100000000. The caller gets the low 32 bits, which are 0, while the stored
  // 64-bit counter keeps the carry, so an epoch of 0 can occur after a wrap.
  me->sessionEpoch = 0xFFFFFFFFull;
  EXPECT_EQ(PRESParticipant_getSessionEpoch(me.get()), 0);
  EXPECT_EQ(me->sessionEpoch.load(), 0x100000000ull);
}

}  // namespace
