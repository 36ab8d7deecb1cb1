// A full database-kept writer history makes room before it refuses: the oldest reclaimable samples
// go first (and with them an unregistered instance that holds nothing more), then, when an
// instance is needed, the instance the replacement kind chooses; what stays unacknowledged is
// never removed. Each case runs with the in-memory state and with the state kept in the rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "history/odbc_remove.h"
#include "history/tests/odbc_remove_fixture.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace {

using korvane::test::AckDatabase;
using korvane::test::AckDataSource;
using korvane::test::AckHeapBalance;
using korvane::test::PostgresClusterEnvironment;
using korvane::test::RoomHistory;
using korvane::test::RoomShape;

constexpr const char *kSqliteDsn = "korvane_history_room";
constexpr const char *kSqliteFile = "history_room.db";

PostgresClusterEnvironment *const g_postgres =
    PostgresClusterEnvironment::install({"korvane_history_room_", {{kSqliteDsn, kSqliteFile, 3000, false}}});

struct Mode {
  AckDatabase database;
  bool inMemoryState;
};

std::string modeName(const ::testing::TestParamInfo<Mode> &info) {
  return std::string(info.param.database == AckDatabase::Postgres ? "Postgres" : "Sqlite") +
         (info.param.inMemoryState ? "InMemoryState" : "DatabaseState");
}

class OdbcHistoryRoomTest : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    if (GetParam().database == AckDatabase::Postgres) {
      KORVANE_REQUIRE_POSTGRES(g_postgres);
    }
    heap_ = std::make_unique<AckHeapBalance>();
  }
  void TearDown() override {
    history_.reset();
    heap_.reset();
  }
  // A fresh database and a history of the shape over it.
  RoomHistory &make(RoomShape shape) {
    history_.reset();
    source_ = AckDataSource{GetParam().database, g_postgres, kSqliteDsn, kSqliteFile};
    std::string reason;
    EXPECT_TRUE(source_.prepare(&reason)) << reason;
    shape.inMemoryState = GetParam().inMemoryState;
    history_ = std::make_unique<RoomHistory>(shape);
    EXPECT_EQ(0, history_->create(source_)) << log_.text();
    return *history_;
  }

  korvane::test::HistoryLogCapture log_;
  AckDataSource source_;
  std::unique_ptr<AckHeapBalance> heap_;
  std::unique_ptr<RoomHistory> history_;
};

// Three instances (0 and 2 alive, 1 disposed), all acknowledged; a fourth instance needs room.
// Every acknowledged sample is removed on the way (none frees an instance slot: the instances stay
// registered); then the kind decides which instance gives way.
TEST_P(OdbcHistoryRoomTest, ReplacementKindsChooseTheOldestAliveOrDisposedInstance) {
  struct Case {
    int32_t kind;
    bool disposeFirst;  // instance 1 is written and disposed before 0 and 2 are written
    int32_t result;
    const char *replaced;  // the first key byte of the replaced instance ("" none)
    const char *instances;
  };
  const Case cases[] = {
      {0, false, 5, "", "00,01,02"},      {1, false, 0, "00", "01,02,03"}, {2, false, 0, "01", "00,02,03"},
      {3, false, 0, "00", "01,02,03"},    {4, false, 0, "01", "00,02,03"}, {5, false, 0, "00", "01,02,03"},
      {5, true, 0, "01", "00,02,03"},     {1, true, 0, "00", "01,02,03"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.disposeFirst ? ", disposed first" : ""));
    RoomHistory &h = make({.maxInstances = 3, .replacementKind = c.kind});
    if (c.disposeFirst) {
      ASSERT_EQ(0, h.write(1)) << log_.text();
      ASSERT_EQ(0, h.write(1, ZOVA_WRITERHISTORY_DISPOSE_SAMPLE)) << log_.text();
      ASSERT_EQ(0, h.write(0)) << log_.text();
      ASSERT_EQ(0, h.write(2)) << log_.text();
    } else {
      ASSERT_EQ(0, h.write(0)) << log_.text();
      ASSERT_EQ(0, h.write(1)) << log_.text();
      ASSERT_EQ(0, h.write(2)) << log_.text();
      ASSERT_EQ(0, h.write(1, ZOVA_WRITERHISTORY_DISPOSE_SAMPLE)) << log_.text();
    }
    ASSERT_EQ(0, h.acknowledge(5)) << log_.text();
    EXPECT_EQ(c.result, h.write(3)) << log_.text();
    EXPECT_EQ(c.replaced, h.replacedKeys());
    for (const auto &n : h.notices) {
      EXPECT_EQ(16u, n.length);
    }
    EXPECT_EQ(c.instances, korvane::test::instanceKeys(source_));
    EXPECT_EQ(c.result == 0 ? "5" : "", korvane::test::sampleRows(source_));
    EXPECT_EQ(3, h.history()->instanceCount);
  }
}

// With replace-empty-instances an instance that holds no sample gives way first, and the samples
// of the others stay; without it the oldest samples go and the oldest alive instance is replaced.
TEST_P(OdbcHistoryRoomTest, EmptyInstanceGivesWayBeforeAnyReplacement) {
  struct Case {
    bool replaceEmpty;
    const char *replaced;
    const char *instances;
    const char *rows;
  };
  for (const Case &c : {Case{true, "01", "00,02,03", "1,3,4"}, Case{false, "00", "01,02,03", "4"}}) {
    SCOPED_TRACE(c.replaceEmpty ? "replace empty instances" : "keep empty instances");
    RoomHistory &h = make({.maxInstances = 3, .replacementKind = 1, .replaceEmptyInstances = c.replaceEmpty});
    for (uint32_t i = 0; i < 3; ++i) {
      ASSERT_EQ(0, h.write(i)) << log_.text();
    }
    ASSERT_EQ(0, h.acknowledge(4)) << log_.text();
    // Instance 1 loses its only sample; it stays registered.
    int32_t sampleReusable = 0;
    int32_t instanceReusable = 0;
    WriterHistoryOdbcSample *two = h.cachedSample(2);
    ASSERT_NE(nullptr, two);
    ASSERT_EQ(1, WriterHistoryOdbcPlugin_checkRemoveSample(&sampleReusable, &instanceReusable, h.history(), two, 1, 1));
    ASSERT_EQ(0, instanceReusable);
    EXPECT_EQ(0, h.write(3)) << log_.text();
    EXPECT_EQ(c.replaced, h.replacedKeys());
    EXPECT_EQ(c.instances, korvane::test::instanceKeys(source_));
    EXPECT_EQ(c.rows, korvane::test::sampleRows(source_));
    EXPECT_EQ(3, h.history()->instanceCount);
  }
}

// Nothing is acknowledged: no sample may go and no instance may be replaced ("writer history
// full"); with a kind whose state holds no instance the answer is out of resources.
TEST_P(OdbcHistoryRoomTest, UnacknowledgedHistoryRefusesWithoutRemovingAnything) {
  struct Case {
    int32_t kind;
    int32_t result;
  };
  for (const Case &c : {Case{1, 3}, Case{3, 3}, Case{5, 3}, Case{2, 5}}) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    RoomHistory &h = make({.maxInstances = 2, .replacementKind = c.kind});
    ASSERT_EQ(0, h.write(0)) << log_.text();
    ASSERT_EQ(0, h.write(1)) << log_.text();
    EXPECT_EQ(c.result, h.write(2)) << log_.text();
    EXPECT_TRUE(h.notices.empty());
    EXPECT_EQ("00,01", korvane::test::instanceKeys(source_));
    EXPECT_EQ("1,2", korvane::test::sampleRows(source_));
    EXPECT_EQ(2, h.history()->sampleCount);
    if (c.result == 3) {
      EXPECT_TRUE(log_.contains("writer history full")) << log_.text();
    }
  }
}

// The oldest sample of an unregistered instance goes, and the instance row with it: that frees
// the slot before any instance is replaced.
TEST_P(OdbcHistoryRoomTest, UnregisteredInstanceGoesWithItsLastSample) {
  RoomHistory &h = make({.maxInstances = 2, .replacementKind = 1});
  ASSERT_EQ(0, h.write(0)) << log_.text();
  ASSERT_EQ(0, h.write(1)) << log_.text();
  ASSERT_EQ(0, h.unregister(0)) << log_.text();
  ASSERT_EQ(0, h.acknowledge(3)) << log_.text();
  EXPECT_EQ(0, h.write(2)) << log_.text();
  EXPECT_TRUE(h.notices.empty()) << "no instance was replaced";
  EXPECT_EQ("01,02", korvane::test::instanceKeys(source_));
  EXPECT_EQ("2,3", korvane::test::sampleRows(source_));
  EXPECT_EQ(2, h.history()->instanceCount);
  EXPECT_EQ(2, h.history()->sampleCount);
}

// The history's sample limit: the oldest acknowledged sample makes room; unacknowledged ones stay
// and the write is refused.
TEST_P(OdbcHistoryRoomTest, SampleLimitRemovesOnlyReclaimableSamples) {
  struct Case {
    bool acknowledged;
    int32_t result;
    const char *rows;
    int64_t firstAvailable;
  };
  for (const Case &c : {Case{true, 0, "2,3,4", 2}, Case{false, 3, "1,2,3", 1}}) {
    SCOPED_TRACE(c.acknowledged ? "acknowledged" : "unacknowledged");
    RoomHistory &h = make({.maxSamples = 3});
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(0, h.write(static_cast<uint32_t>(i))) << log_.text();
    }
    if (c.acknowledged) {
      ASSERT_EQ(0, h.acknowledge(4)) << log_.text();
    }
    EXPECT_EQ(c.result, h.write(0)) << log_.text();
    EXPECT_EQ(c.rows, korvane::test::sampleRows(source_));
    EXPECT_EQ(3, h.history()->sampleCount);
    EXPECT_EQ(3, h.history()->statistics.sampleCount);
    EXPECT_EQ(c.firstAvailable, REDASequenceNumber_toInt64(h.history()->firstAvailableSn));
  }
}

// A lent sample on the way loses its row but stays held (the first available number moves past
// it); the next one goes.
TEST_P(OdbcHistoryRoomTest, LentSampleLosesItsRowAndTheNextOneGoes) {
  RoomHistory &h = make({.maxSamples = 3});
  ZOVA_WriterHistory_Sample *lent = nullptr;
  ASSERT_EQ(0, h.write(0, ZOVA_WRITERHISTORY_DATA_SAMPLE, &lent)) << log_.text();
  ASSERT_EQ(0, h.write(0)) << log_.text();
  ASSERT_EQ(0, h.write(1)) << log_.text();
  ASSERT_EQ(0, h.acknowledge(4)) << log_.text();
  EXPECT_EQ(0, h.write(1)) << log_.text();
  EXPECT_EQ("3,4", korvane::test::sampleRows(source_));
  WriterHistoryOdbcHistory *me = h.history();
  EXPECT_EQ(3, me->sampleCount) << "1 (lent, without its row), 3 and 4";
  EXPECT_EQ(1, me->notInDbSampleCount);
  // The search moved on past the lent sample; the candidate follows the removal.
  EXPECT_EQ(2, REDASequenceNumber_toInt64(me->oldestCandidateSn));
  EXPECT_EQ(3, REDASequenceNumber_toInt64(me->firstAvailableSn));
  WriterHistoryOdbcInstance *zero = h.cachedInstance(0);
  ASSERT_NE(nullptr, zero);
  EXPECT_EQ(1u, zero->sampleCount);
  if (GetParam().inMemoryState) {
    // The entries of 3 and 4 only: the first available number moved past the lent sample.
    EXPECT_EQ(0, zero->sampleInfoList._size);
    EXPECT_EQ(2, me->sampleInfoList._size);
  }
  int32_t reusable = 0;
  ASSERT_EQ(0, h.plugin()->return_sample_loan(h.plugin(), &reusable, h.handle(), lent, nullptr)) << log_.text();
  EXPECT_EQ(2, me->sampleCount);
  EXPECT_EQ(0, me->notInDbSampleCount);
}

// Samples the cache no longer holds go by their rows alone; a later search of the instance finds
// only what is left of it.
TEST_P(OdbcHistoryRoomTest, UncachedSampleGoesByItsRow) {
  history_.reset();
  source_ = AckDataSource{GetParam().database, g_postgres, kSqliteDsn, kSqliteFile};
  std::string reason;
  ASSERT_TRUE(source_.prepare(&reason)) << reason;
  RoomShape shape{.maxSamples = 3};
  shape.inMemoryState = GetParam().inMemoryState;
  history_ = std::make_unique<RoomHistory>(shape);
  RoomHistory &h = *history_;
  ASSERT_EQ(0, h.create(source_, {{"sample_cache_max_size", "1"}})) << log_.text();
  ASSERT_EQ(0, h.write(0)) << log_.text();
  ASSERT_EQ(0, h.write(0)) << log_.text();
  ASSERT_EQ(0, h.write(1)) << log_.text();
  ASSERT_EQ(nullptr, h.cachedSample(1));
  ASSERT_EQ(0, h.acknowledge(4)) << log_.text();
  EXPECT_EQ(0, h.write(1)) << log_.text();
  EXPECT_EQ("2,3,4", korvane::test::sampleRows(source_));
  WriterHistoryOdbcHistory *me = h.history();
  EXPECT_EQ(3, me->sampleCount);
  EXPECT_EQ(2, REDASequenceNumber_toInt64(me->firstAvailableSn));
  WriterHistoryOdbcInstance *zero = h.cachedInstance(0);
  ASSERT_NE(nullptr, zero);
  if (me->inMemoryState) {
    // The row's entries go with it: the history's list and the instance's list hold the samples left.
    std::string entries;
    for (REDAInlineListNode *node = REDAInlineList_getFirst(&me->sampleInfoList); node != nullptr;
         node = node->next) {
      const auto *info = static_cast<const WriterHistoryOdbcSampleInfo *>(
          reinterpret_cast<WriterHistoryOdbcNode *>(node)->owner);
      entries += (entries.empty() ? "" : ",") + std::to_string(REDASequenceNumber_toInt64(info->sn));
    }
    EXPECT_EQ("2,3,4", entries);
    EXPECT_EQ(1, zero->sampleInfoList._size);
  }
  EXPECT_EQ(1u, zero->sampleCount);
  // Room in instance 0: its one remaining sample, 2, goes.
  EXPECT_EQ(1, WriterHistoryOdbcPlugin_createInstanceResources(me, zero)) << log_.text();
  EXPECT_EQ("3,4", korvane::test::sampleRows(source_));
  EXPECT_EQ(2, me->sampleCount);
  EXPECT_EQ(0u, zero->sampleCount);
}

// Expired lifespans are pruned first: unacknowledged samples whose lifespan is over make room.
TEST_P(OdbcHistoryRoomTest, ExpiredLifespansMakeRoomFirst) {
  struct Case {
    int32_t advanceSeconds;
    int32_t result;
    const char *rows;
  };
  for (const Case &c : {Case{10, 0, "3"}, Case{0, 3, "1,2"}}) {
    SCOPED_TRACE("after " + std::to_string(c.advanceSeconds) + " s");
    RoomHistory &h = make({.maxSamples = 2, .lifespanSeconds = 5});
    ASSERT_EQ(0, h.write(0)) << log_.text();
    ASSERT_EQ(0, h.write(1)) << log_.text();
    h.advance(c.advanceSeconds);
    EXPECT_EQ(c.result, h.write(2)) << log_.text();
    EXPECT_EQ(c.rows, korvane::test::sampleRows(source_));
  }
}

// In keep-duration mode an acknowledged sample may go only once its keep duration has elapsed at
// the clock's time. A durable history keeps such samples until room is needed, and then only the
// oldest goes: the history never holds more than its maximum. A volatile one loses them at once.
TEST_P(OdbcHistoryRoomTest, ElapsedKeepDurationsMakeRoom) {
  struct Case {
    bool durable;
    int32_t advanceSeconds;
    int32_t result;
    const char *rows;
  };
  for (const Case &c : {Case{true, 10, 0, "2,3"}, Case{true, 0, 3, "1,2"}, Case{false, 10, 0, "3"}}) {
    SCOPED_TRACE(std::string(c.durable ? "durable" : "volatile") + " after " + std::to_string(c.advanceSeconds) +
                 " s");
    RoomHistory &h = make({.durable = c.durable, .maxSamples = 2, .keepDurationSeconds = 5});
    ASSERT_EQ(0, h.keepDurationMode()) << log_.text();
    ASSERT_EQ(0, h.write(0)) << log_.text();
    ASSERT_EQ(0, h.write(1)) << log_.text();
    ASSERT_EQ(0, h.acknowledge(3)) << log_.text();
    h.advance(c.advanceSeconds);
    EXPECT_EQ(c.result, h.write(2)) << log_.text();
    EXPECT_EQ(c.rows, korvane::test::sampleRows(source_));
    EXPECT_GE(2, h.history()->sampleCount);
  }
}

// The limit of samples per instance: only the instance's own oldest acknowledged sample goes.
TEST_P(OdbcHistoryRoomTest, InstanceLimitRemovesTheInstancesOldestReclaimableSample) {
  struct Case {
    bool acknowledged;
    int32_t result;
    const char *rows;
  };
  for (const Case &c : {Case{true, 0, "2,3,4"}, Case{false, 3, "1,2,3"}}) {
    SCOPED_TRACE(c.acknowledged ? "acknowledged" : "unacknowledged");
    RoomHistory &h = make({.maxSamplesPerInstance = 2});
    ASSERT_EQ(0, h.write(0)) << log_.text();
    ASSERT_EQ(0, h.write(1)) << log_.text();
    ASSERT_EQ(0, h.write(0)) << log_.text();
    if (c.acknowledged) {
      ASSERT_EQ(0, h.acknowledge(4)) << log_.text();
    }
    EXPECT_EQ(c.result, h.write(0)) << log_.text();
    EXPECT_EQ(c.rows, korvane::test::sampleRows(source_));
    WriterHistoryOdbcInstance *zero = h.cachedInstance(0);
    ASSERT_NE(nullptr, zero);
    EXPECT_EQ(2u, zero->sampleCount);
  }
}

// An instance whose oldest sample must stay gets no room at once, and nothing is removed.
TEST_P(OdbcHistoryRoomTest, InstanceResourcesRefusedWhileTheOldestSampleIsUnacknowledged) {
  RoomHistory &h = make({});
  ASSERT_EQ(0, h.write(0)) << log_.text();
  ASSERT_EQ(0, h.write(0)) << log_.text();
  WriterHistoryOdbcInstance *zero = h.cachedInstance(0);
  ASSERT_NE(nullptr, zero);
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createInstanceResources(h.history(), zero)) << log_.text();
  EXPECT_EQ("1,2", korvane::test::sampleRows(source_));
  EXPECT_EQ(2u, zero->sampleCount);
  // The room request of a single instance is refused on a history that has no instance table.
  EXPECT_EQ(0, WriterHistoryOdbcPlugin_createInstanceResources(h.history(), nullptr));
}

INSTANTIATE_TEST_SUITE_P(Modes, OdbcHistoryRoomTest,
                         ::testing::Values(Mode{AckDatabase::Sqlite, true}, Mode{AckDatabase::Sqlite, false}),
                         modeName);

// One replacement on PostgreSQL, in both state modes.
class OdbcHistoryRoomPostgresTest : public OdbcHistoryRoomTest {};

TEST_P(OdbcHistoryRoomPostgresTest, AliveReplacementOnPostgres) {
  RoomHistory &h = make({.maxInstances = 2, .replacementKind = 1});
  ASSERT_EQ(0, h.write(0)) << log_.text();
  ASSERT_EQ(0, h.write(1)) << log_.text();
  ASSERT_EQ(0, h.acknowledge(3)) << log_.text();
  EXPECT_EQ(0, h.write(2)) << log_.text();
  ASSERT_EQ(1u, h.notices.size());
  EXPECT_EQ(0, h.notices[0].first);
  EXPECT_EQ(16u, h.notices[0].length);
  EXPECT_EQ("01,02", korvane::test::instanceKeys(source_));
  EXPECT_EQ("3", korvane::test::sampleRows(source_));
}

INSTANTIATE_TEST_SUITE_P(Postgres, OdbcHistoryRoomPostgresTest,
                         ::testing::Values(Mode{AckDatabase::Postgres, true}, Mode{AckDatabase::Postgres, false}),
                         modeName);

}  // namespace
