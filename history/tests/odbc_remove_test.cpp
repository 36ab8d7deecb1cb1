// Removing samples and instances of the database-kept writer history: a lent sample loses its row
// at once and is released with its last loan; the last stored sample of an unregistered instance
// takes the instance row with it; the WH row follows the last stored sample; instances that hold
// nothing are released with a replace notice in host byte order; the instance to replace is never
// one with a sample still owed to a reader; a failed DELETE fails the removal and, on the write
// road, puts the history into its error state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "history/odbc_remove.h"
#include "history/odbc_state_statements.h"
#include "history/tests/odbc_remove_fixture.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::test::AckDatabase;
using korvane::test::AckDataSource;
using korvane::test::AckHeapBalance;
using korvane::test::FakeOdbcDriver;
using korvane::test::OdbcEntry;
using korvane::test::PostgresClusterEnvironment;
using korvane::test::RoomHistory;
using korvane::test::RoomShape;

constexpr const char *kSqliteDsn = "korvane_history_remove";
constexpr const char *kSqliteFile = "history_remove.db";

PostgresClusterEnvironment *const g_postgres =
    PostgresClusterEnvironment::install({"korvane_history_remove_", {{kSqliteDsn, kSqliteFile, 3000, false}}});

class OdbcHistoryRemoveTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { heap_ = std::make_unique<AckHeapBalance>(); }
  void TearDown() override {
    history_.reset();
    heap_.reset();
  }
  bool inMemoryState() const { return GetParam(); }
  void prepare(AckDatabase database = AckDatabase::Sqlite) {
    history_.reset();
    source_ = AckDataSource{database, g_postgres, kSqliteDsn, kSqliteFile};
    std::string reason;
    ASSERT_TRUE(source_.prepare(&reason)) << reason;
  }
  RoomHistory &make(RoomShape shape, korvane::test::OdbcAttributes more = {}) {
    shape.inMemoryState = inMemoryState();
    history_ = std::make_unique<RoomHistory>(shape);
    EXPECT_EQ(0, history_->create(source_, more)) << log_.text();
    return *history_;
  }
  std::string query(const std::string &sql) { return source_.query(sql); }
  std::string suffix() const { return korvane::test::ackTableSuffix(korvane::test::kAckVirtual); }

  korvane::test::HistoryLogCapture log_;
  AckDataSource source_;
  std::unique_ptr<AckHeapBalance> heap_;
  std::unique_ptr<RoomHistory> history_;
};

TEST_P(OdbcHistoryRemoveTest, LentSampleLosesItsRowAndIsReleasedWithItsLastLoan) {
  prepare();
  RoomHistory &h = make({});
  ZOVA_WriterHistory_Sample *lent = nullptr;
  ASSERT_EQ(0, h.write(0, ZOVA_WRITERHISTORY_DATA_SAMPLE, &lent)) << log_.text();
  ASSERT_NE(nullptr, lent);
  ASSERT_EQ(0, h.acknowledge(2)) << log_.text();
  WriterHistoryOdbcHistory *me = h.history();
  auto *sample = WriterHistoryOdbcSample_fromParent(lent);
  int32_t sampleReusable = 7;
  int32_t instanceReusable = 7;
  ASSERT_EQ(1, WriterHistoryOdbcPlugin_checkRemoveSample(&sampleReusable, &instanceReusable, me, sample, 1, 1))
      << log_.text();
  EXPECT_EQ(0, sampleReusable);
  EXPECT_EQ(0, instanceReusable);
  // The row is gone at once; the sample stays, acknowledged, not stored, counted without a row.
  EXPECT_EQ("", korvane::test::sampleRows(source_));
  EXPECT_EQ(sample, h.cachedSample(1));
  EXPECT_EQ(0, sample->stored);
  EXPECT_EQ(ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_STORED, sample->sampleState);
  EXPECT_EQ(1, sample->isAppAck);
  EXPECT_EQ(1, sample->isDurAck);
  EXPECT_EQ(1, me->sampleCount);
  EXPECT_EQ(1, me->notInDbSampleCount);
  // It was the last stored sample: the WH row holds the last available sequence number.
  EXPECT_EQ("1\n", query("SELECT last_available_sn FROM WH WHERE id='" + suffix() + "';"));
  // The instance is registered: it stays, with its row.
  EXPECT_EQ("00", korvane::test::instanceKeys(source_));
  // The last loan comes back: the sample goes.
  int32_t reusable = 0;
  ASSERT_EQ(0, h.plugin()->return_sample_loan(h.plugin(), &reusable, h.handle(), lent, nullptr)) << log_.text();
  EXPECT_EQ(nullptr, h.cachedSample(1));
  EXPECT_EQ(0, me->sampleCount);
  EXPECT_EQ(0, me->notInDbSampleCount);
  EXPECT_EQ(0, me->statistics.sampleCount);
  EXPECT_EQ(1, me->instanceCount);
}

TEST_P(OdbcHistoryRemoveTest, LastStoredSampleOfAnUnregisteredInstanceTakesItsRow) {
  prepare();
  RoomHistory &h = make({});
  ASSERT_EQ(0, h.write(0)) << log_.text();
  ASSERT_EQ(0, h.write(1)) << log_.text();
  ASSERT_EQ(0, h.unregister(0)) << log_.text();
  ASSERT_EQ(0, h.acknowledge(3)) << log_.text();
  WriterHistoryOdbcHistory *me = h.history();
  WriterHistoryOdbcSample *first = h.cachedSample(1);
  ASSERT_NE(nullptr, first);
  int32_t sampleReusable = 0;
  int32_t instanceReusable = 0;
  ASSERT_EQ(1, WriterHistoryOdbcPlugin_checkRemoveSample(&sampleReusable, &instanceReusable, me, first, 1, 1))
      << log_.text();
  EXPECT_EQ(1, sampleReusable);
  EXPECT_EQ(1, instanceReusable);
  EXPECT_EQ("2", korvane::test::sampleRows(source_));
  EXPECT_EQ("01", korvane::test::instanceKeys(source_));
  EXPECT_EQ(nullptr, h.cachedInstance(0));
  EXPECT_EQ(1, me->instanceCount);
  EXPECT_EQ(1, me->sampleCount);
  EXPECT_EQ(0, me->notInDbSampleCount);
  EXPECT_EQ(2, REDASequenceNumber_toInt64(me->firstAvailableSn));
  // A removal without the instance check leaves an emptied unregistered instance for the caller.
  ASSERT_EQ(0, h.unregister(1)) << log_.text();
  WriterHistoryOdbcSample *second = h.cachedSample(2);
  ASSERT_NE(nullptr, second);
  ASSERT_EQ(1, WriterHistoryOdbcPlugin_checkRemoveSample(&sampleReusable, &instanceReusable, me, second, 1, 0))
      << log_.text();
  EXPECT_EQ(0, instanceReusable);
  EXPECT_EQ("01", korvane::test::instanceKeys(source_));
  WriterHistoryOdbcInstance *one = h.cachedInstance(1);
  ASSERT_NE(nullptr, one);
  ASSERT_EQ(1, WriterHistoryOdbcPlugin_checkRemoveInstance(&instanceReusable, me, one, 0)) << log_.text();
  EXPECT_EQ(1, instanceReusable);
  EXPECT_EQ("", korvane::test::instanceKeys(source_));
  EXPECT_EQ(0, me->instanceCount);
  EXPECT_TRUE(h.notices.empty());
}

// An unregistered instance row without samples that the history never loaded (database state):
// the release tells the listener its key hash in host order (length 16), like every other notice.
TEST_P(OdbcHistoryRemoveTest, UncachedEmptyInstanceNoticeCarriesTheHostOrderKeyHash) {
  prepare();
  {
    RoomHistory &first = make({});
    (void)first;
    history_.reset();
  }
  // Instance 5, unregistered, stored with its length word big-endian.
  const MIGRtpsKeyHash key = korvane::history_harness::HistoryHarness::keyHash(5);
  std::string hex = korvane::test::hexOf(key.value, 16, "") + "00000010";
  query("INSERT INTO WI" + suffix() +
        " (instance_key_hash,registered,disposed,key_data_1,next_deadline,dispose,alive,lastSourceTimestamp) VALUES "
        "(X'" +
        hex + "',0,0,NULL,9223372036854775807,0,0,0);");
  RoomHistory &h = make({}, {{"restore", "1"}});
  WriterHistoryOdbcHistory *me = h.history();
  ASSERT_EQ(1, me->instanceCount);
  if (inMemoryState()) {
    // The in-memory state sweeps only with the include flag and replace-empty-instances.
    int32_t reusable = 7;
    ASSERT_EQ(1, WriterHistoryOdbcPlugin_deleteUnusedInstances(&reusable, me, 0)) << log_.text();
    EXPECT_EQ(0, reusable);
    return;
  }
  ASSERT_EQ(nullptr, h.cachedInstance(5));
  int32_t reusable = 0;
  ASSERT_EQ(1, WriterHistoryOdbcPlugin_deleteUnusedInstances(&reusable, me, 0)) << log_.text();
  EXPECT_EQ(1, reusable);
  ASSERT_EQ(1u, h.notices.size());
  EXPECT_EQ(5, h.notices[0].first);
  EXPECT_EQ(16u, h.notices[0].length);
  EXPECT_EQ("", korvane::test::instanceKeys(source_));
  EXPECT_EQ(0, me->instanceCount);
}

// A listener that refuses the replacement keeps the instance row.
TEST_P(OdbcHistoryRemoveTest, RefusedReplaceNoticeKeepsTheEmptyInstance) {
  prepare();
  RoomHistory &h = make({.replaceEmptyInstances = true});
  ASSERT_EQ(0, h.write(0)) << log_.text();
  ASSERT_EQ(0, h.acknowledge(2)) << log_.text();
  WriterHistoryOdbcHistory *me = h.history();
  int32_t sampleReusable = 0;
  int32_t instanceReusable = 0;
  WriterHistoryOdbcSample *sample = h.cachedSample(1);
  ASSERT_NE(nullptr, sample);
  ASSERT_EQ(1, WriterHistoryOdbcPlugin_checkRemoveSample(&sampleReusable, &instanceReusable, me, sample, 1, 1));
  EXPECT_EQ(0, instanceReusable) << "registered: kept";
  h.refuseReplacement = true;
  int32_t reusable = 7;
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_deleteUnusedInstances(&reusable, me, 1)) << log_.text();
  EXPECT_EQ(0, reusable);
  EXPECT_EQ(1u, h.notices.size());
  EXPECT_EQ("00", korvane::test::instanceKeys(source_));
  EXPECT_EQ(1, me->instanceCount);
  // Accepted, the registered empty instance goes (the include flag and replace-empty-instances).
  h.refuseReplacement = false;
  ASSERT_EQ(1, WriterHistoryOdbcPlugin_deleteUnusedInstances(&reusable, me, 1)) << log_.text();
  EXPECT_EQ(1, reusable);
  EXPECT_EQ("", korvane::test::instanceKeys(source_));
  EXPECT_EQ(0, me->instanceCount);
}

// The instance to replace: a candidate holds no sample that is still owed; with none 3, with no
// instance in a state the kind allows 5; among alive and disposed the older.
TEST_P(OdbcHistoryRemoveTest, InstanceToReplaceIsNeverOneWithAnUnacknowledgedSample) {
  struct Case {
    int32_t kind;
    int64_t acknowledgedBelow;  // 1: nothing acknowledged
    int32_t result;
    int replaced;  // instance number when chosen
  };
  // Instances 0 (samples 1, 4), 1 (sample 2, then disposed by 3).
  const Case cases[] = {
      {1, 1, 3, -1}, {2, 1, 3, -1}, {5, 1, 3, -1}, {1, 3, 3, -1}, {1, 5, 0, 0},
      {2, 4, 0, 1},  {3, 4, 0, 1},  {4, 5, 0, 1},  {5, 5, 0, 1},  {0, 5, 5, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + ", acknowledged below " + std::to_string(c.acknowledgedBelow));
    prepare();
    RoomHistory &h = make({.replacementKind = c.kind});
    ASSERT_EQ(0, h.write(0)) << log_.text();
    ASSERT_EQ(0, h.write(1)) << log_.text();
    ASSERT_EQ(0, h.write(1, ZOVA_WRITERHISTORY_DISPOSE_SAMPLE)) << log_.text();
    ASSERT_EQ(0, h.write(0)) << log_.text();
    if (c.acknowledgedBelow > 1) {
      ASSERT_EQ(0, h.acknowledge(c.acknowledgedBelow)) << log_.text();
    }
    MIGRtpsKeyHash chosen{};
    EXPECT_EQ(c.result, WriterHistoryOdbcPlugin_getInstanceToReplace(&chosen, h.history())) << log_.text();
    EXPECT_EQ(16u, chosen.length);
    EXPECT_EQ(c.replaced < 0 ? 0 : c.replaced, chosen.value[0]);
    EXPECT_EQ("1,2,3,4", korvane::test::sampleRows(source_)) << "the choice removes nothing";
  }
}

// Removing a sample or an instance on a single-instance history: only the sample operation is
// allowed there.
TEST_P(OdbcHistoryRemoveTest, SingleInstanceHistoryRefusesTheInstanceOperations) {
  prepare();
  RoomHistory &h = make({});
  WriterHistoryOdbcHistory *me = h.history();
  me->property.singleInstance = 1;
  int32_t reusable = 0;
  MIGRtpsKeyHash key{};
  const REDASequenceNumber sn = REDASequenceNumber_fromInt64(1);
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_deleteUnusedInstances(&reusable, me, 1));
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, WriterHistoryOdbcPlugin_getInstanceToReplace(&key, me));
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_checkRemoveInstance(&reusable, me, me->odbcInstance, 0));
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_deleteDatabaseSample(me, &sn, nullptr, nullptr));
  me->property.singleInstance = 0;
  EXPECT_TRUE(log_.contains("hnd_in->property.singleInstance")) << log_.text();
}

INSTANTIATE_TEST_SUITE_P(States, OdbcHistoryRemoveTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "InMemoryState" : "DatabaseState");
                         });

// A failing DELETE on the recording driver: the removal fails and rolls back; on the write road
// (a depth of one replaces the instance's sample) the write fails and the history refuses what
// follows.
class OdbcHistoryRemoveFakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeOdbcDriver::instance().reset();
    heap_ = std::make_unique<AckHeapBalance>();
  }
  void TearDown() override {
    history_.reset();
    heap_.reset();
    FakeOdbcDriver::instance().reset();
  }

  korvane::test::HistoryLogCapture log_;
  std::unique_ptr<AckHeapBalance> heap_;
  std::unique_ptr<RoomHistory> history_;
};

TEST_F(OdbcHistoryRemoveFakeTest, FailedDeleteFailsTheRemovalAndTheWrite) {
  history_ = std::make_unique<RoomHistory>(RoomShape{});
  RoomHistory &h = *history_;
  AckDataSource fake;
  ASSERT_EQ(0, h.create(fake)) << log_.text();
  ASSERT_EQ(0, h.write(0)) << log_.text();
  WriterHistoryOdbcHistory *me = h.history();
  WriterHistoryOdbcSample *sample = h.cachedSample(1);
  ASSERT_NE(nullptr, sample);
  FakeOdbcDriver &driver = FakeOdbcDriver::instance();
  driver.failCall(OdbcEntry::Execute, "DELETE FROM WS", "HY000", 1);
  const int rollbacks = driver.rollbackCount();
  int32_t sampleReusable = 0;
  int32_t instanceReusable = 0;
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_checkRemoveSample(&sampleReusable, &instanceReusable, me, sample, 1, 1));
  EXPECT_EQ(rollbacks + 1, driver.rollbackCount());
  EXPECT_EQ(1, sample->stored) << "nothing changed without the row's deletion";
  EXPECT_EQ(1, me->sampleCount);
  EXPECT_EQ(0, me->notInDbSampleCount);
  EXPECT_EQ(0, sampleReusable);
}

TEST_F(OdbcHistoryRemoveFakeTest, FailedDeleteOnTheWriteRoadPutsTheHistoryIntoItsErrorState) {
  RoomShape shape;
  shape.keepLastDepth = 1;
  history_ = std::make_unique<RoomHistory>(shape);
  RoomHistory &h = *history_;
  AckDataSource fake;
  ASSERT_EQ(0, h.create(fake)) << log_.text();
  // Keep last 1: the second write of an instance replaces the first (acknowledged) one.
  ASSERT_EQ(0, h.write(0)) << log_.text();
  ASSERT_EQ(0, h.acknowledge(2)) << log_.text();
  FakeOdbcDriver::instance().failCall(OdbcEntry::Execute, "DELETE FROM WS", "HY000", 1);
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, h.write(0)) << log_.text();
  EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, h.write(1));
  EXPECT_TRUE(log_.contains("Operations on the ODBC writer history are not allowed due to previous error"))
      << log_.text();
}

// The searches of the instance to replace in the database state: a failed query is a failure
// (rolled back), never a choice.
TEST_F(OdbcHistoryRemoveFakeTest, FailedInstanceSearchIsAFailure) {
  struct Case {
    int32_t kind;
    const char *failing;
    const char *action;  // what the log names
  };
  for (const Case &c : {Case{1, "ORDER BY alive ASC", "find oldest instance, pass 1"},
                        Case{4, "ORDER BY dispose ASC", "find oldest instance, pass 1"},
                        Case{3, "is_durack=0", "count instance nonreclaimable samples"}}) {
    SCOPED_TRACE(c.failing);
    history_.reset();
    FakeOdbcDriver::instance().reset();
    RoomShape shape;
    shape.inMemoryState = false;
    shape.replacementKind = c.kind;
    history_ = std::make_unique<RoomHistory>(shape);
    AckDataSource fake;
    ASSERT_EQ(0, history_->create(fake)) << log_.text();
    FakeOdbcDriver &driver = FakeOdbcDriver::instance();
    // One stored alive instance row for the count of its samples to run on.
    const MIGRtpsKeyHash stored = {{0, 0, 0, 5}, 0x10000000u};
    korvane::test::FakeOdbcRow row{korvane::test::FakeOdbcValue::binary(&stored, sizeof stored),
                                   korvane::test::FakeOdbcValue::integerValue(0)};
    driver.scriptRows("ORDER BY alive ASC", {row});
    driver.failCall(OdbcEntry::Execute, c.failing, "HY000", 1);
    const int rollbacks = driver.rollbackCount();
    MIGRtpsKeyHash chosen{};
    EXPECT_EQ(ZOVA_WRITERHISTORY_RETCODE_FAILURE, WriterHistoryOdbcPlugin_getInstanceToReplace(&chosen, history_->history()))
        << log_.text();
    EXPECT_EQ(16u, chosen.length);
    EXPECT_EQ(0, chosen.value[3]) << "no instance chosen";
    EXPECT_TRUE(log_.contains(c.action)) << log_.text();
    if (std::string(c.failing).find("ORDER BY") != std::string::npos) {
      EXPECT_EQ(rollbacks + 1, driver.rollbackCount());
    }
  }
}

}  // namespace
