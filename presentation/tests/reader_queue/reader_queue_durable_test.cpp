// The durable reader state of a destination-ordered unkeyed queue on SQLite through unixODBC: the
// single instance's last source timestamp lives under the zero key hash. A first creation writes
// the missing entry, a later one restores what was stored; finalizing the durable state a second
// time (the reader's destruction, then the queue's deletion) does nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "presentation/collator/reader_collator_internal.h"
#include "presentation/store/odbc_database_connection.h"
#include "presentation/tests/fixtures/reader_queue_fixture.h"
#include "testsupport/test_env.h"

KORVANE_TEST_ODBC_LIBRARIES_KEEP_MEMORY

namespace korvane::test {
namespace {

constexpr const char *kDsn = "korvane_queue_state";

class ReaderQueueDurableTest : public ReaderQueueTest {
 protected:
  static void SetUpTestSuite() {
    std::string reason;
    dir_ = makeSqliteDataSource("korvane_queue_state_", kDsn, "state.db", &reason);
    ASSERT_FALSE(dir_.empty()) << reason;
  }
  static void TearDownTestSuite() { removeSqliteDataSource(dir_); }
  void SetUp() override {
    ReaderQueueTest::SetUp();
    if (HasFatalFailure()) return;
    group_ = PRESOdbcDatabaseConnectionGroup_new();
    ASSERT_NE(nullptr, group_);
    cx_ = PRESOdbcDatabaseConnectionGroup_assertDatabaseConnection(group_, kDsn, "operator", "", nullptr, nullptr);
    ASSERT_NE(nullptr, cx_) << "the SQLite data source does not open";
    prop_.reliabilityQos.acknowledgmentKind = 1;
    prop_.destinationOrderQos.kind = PRES_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS;
    prop_.restoreState = 1;
  }
  void TearDown() override {
    destroyQueue();
    PRESOdbcDatabaseConnectionGroup_delete(group_);
    ReaderQueueTest::TearDown();
  }
  // The instance entry of the zero key hash as the queue's virtual reader finds it.
  bool storedEntry(QEXNtpTime *timestamp) {
    PRESReaderQueueInstanceEntryState state{};
    state.keyHash = pres_collator::nilKeyHash();
    int found = 0;
    EXPECT_EQ(1, PRESReaderQueueVirtualReader_restoreInstanceEntry(q()._virtualReader, &state, &found));
    *timestamp = state.lastSourceTimestamp;
    return found != 0;
  }

  static inline std::string dir_;
  PRESOdbcDatabaseConnectionGroup *group_ = nullptr;
  PRESOdbcDatabaseConnection *cx_ = nullptr;
};

TEST_F(ReaderQueueDurableTest, TheSingleInstanceEntryIsWrittenThenRestored) {
  ASSERT_TRUE(create(nullptr, nullptr, nullptr, cx_)) << log_.text();
  ASSERT_TRUE(PRESReaderQueueVirtualReader_usesOdbc(q()._virtualReader));
  QEXNtpTime stored{1, 1};
  ASSERT_TRUE(storedEntry(&stored)) << "a missing instance entry is written at creation";
  EXPECT_EQ(0, stored.sec);
  // The reader stores a later timestamp, then goes: its durable state is closed before the queue.
  PRESReaderQueueInstanceEntryState state{};
  state.keyHash = pres_collator::nilKeyHash();
  state.lastSourceTimestamp = {1700000077, 5};
  ASSERT_EQ(1, PRESReaderQueueVirtualReader_persistInstanceEntry(q()._virtualReader, &state, 1)) << log_.text();
  PRESPsReaderQueue_finalizeDurableState(queue_);
  EXPECT_FALSE(PRESReaderQueueVirtualReader_usesOdbc(q()._virtualReader));
  log_.clear();
  PRESPsReaderQueue_finalizeDurableState(queue_);
  EXPECT_EQ("", log_.text()) << "the second finalization does nothing";
  destroyQueue();

  ASSERT_TRUE(create(nullptr, nullptr, nullptr, cx_)) << log_.text();
  EXPECT_EQ(1700000077, q()._lastSourceTimestamp.sec) << "the stored entry is restored";
  EXPECT_EQ(5u, q()._lastSourceTimestamp.frac);
  ASSERT_TRUE(storedEntry(&stored));
  EXPECT_EQ(1700000077, stored.sec) << "an existing entry is not written over";
}

}  // namespace
}  // namespace korvane::test
