// The participant's table database: the cleanup thread's name, the thread listener, the policy
// read back and refused changes, shutdown and deletion, and the undo of a failed creation.
#include <gtest/gtest.h>

#include "api/domain/domain_participant.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_database_fixture.h"
#include "platform/tests/heap_failure.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::ParticipantDatabaseTest;
using korvane::test::RecordingThreadListener;
using korvane::test::threadsNamed;

// Takes the fixture's database record through its life: initialize starts the cleanup thread,
// finalize ends it with or without prefinalize before it, and the record can then be initialized
// again. The results are observed through the thread names in /proc, the listener's counts, the
// record's pointers and the captured log. One test changes the policy after creation, one field at
// a time, and the last makes creation fail at one allocation after another.
TEST_F(ParticipantDatabaseTest, CleanupThreadIsNamedFromDomainAndParticipant) {
  struct Case {
    DDS_DomainId_t domain;
    DDS_Long participant;
    bool isExplicit;
    const char *name;
  };
  // Both names start with "rDtb" and the domain as three decimal digits. The explicit participant
  // 2 then gives "p2", while 0x1234ab, not explicit, gives its hexadecimal digits with no "p":
  // "rDtb" + "012" + "1234ab".
  const Case cases[] = {
      {0, 2, true, "rDtb000p2"},
      {12, 0x1234ab, false, "rDtb0121234ab"},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.name);
    // With none before, the single match found later must come from this initialize.
    ASSERT_EQ(threadsNamed(t.name), 0);
    ASSERT_EQ(initialize(t.domain, t.participant, t.isExplicit), DDS_RETCODE_OK);
    EXPECT_NE(db_.activeDatabase, nullptr);
    EXPECT_EQ(threadsNamed(t.name), 1);
    EXPECT_STREQ(QEXEventActiveDatabase_getName(db_.activeDatabase), t.name);
    EXPECT_EQ(DDS_DomainParticipantDatabase_prefinalize(&db_, worker_), DDS_RETCODE_OK);
    EXPECT_EQ(DDS_DomainParticipantDatabase_finalize(&db_, worker_), DDS_RETCODE_OK);
    // Checked without waiting, so the thread has to be gone by the time finalize returns.
    EXPECT_EQ(threadsNamed(t.name), 0);
    // The next case initializes the same record, so nothing of this one may stay in it.
    EXPECT_EQ(db_.activeDatabase, nullptr);
    EXPECT_EQ(db_.listener, nullptr);
    EXPECT_EQ(db_.shutdownSemaphore, nullptr);
    EXPECT_EQ(db_.timer, nullptr);
  }
}

TEST_F(ParticipantDatabaseTest, ThreadListenerHearsStartAndEndOnTheCleanupThread) {
  RecordingThreadListener recorder;
  ASSERT_EQ(initialize(0, 2, true, &recorder.listener), DDS_RETCODE_OK);
  // Read straight after initialize with no wait: the start callback must have run before
  // initialize returned.
  EXPECT_EQ(recorder.started.load(), 1);
  EXPECT_EQ(recorder.startedWorker, "rDtb000p2");
  EXPECT_EQ(recorder.stopped.load(), 0);
  EXPECT_EQ(DDS_DomainParticipantDatabase_prefinalize(&db_, worker_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantDatabase_finalize(&db_, worker_), DDS_RETCODE_OK);
  EXPECT_EQ(recorder.started.load(), 1);
  // The stop is reported once over prefinalize and finalize together, not once for each.
  EXPECT_EQ(recorder.stopped.load(), 1);
}

TEST_F(ParticipantDatabaseTest, FinalizeWithoutPrefinalizeStopsAndJoinsTheThread) {
  // The undo of a failed participant creation finalizes without prefinalizing.
  RecordingThreadListener recorder;
  ASSERT_EQ(initialize(0, 2, true, &recorder.listener), DDS_RETCODE_OK);
  // With no prefinalize before it, this one call has to stop the thread, let the stop callback run
  // and join.
  EXPECT_EQ(DDS_DomainParticipantDatabase_finalize(&db_, worker_), DDS_RETCODE_OK);
  EXPECT_EQ(recorder.stopped.load(), 1);
  EXPECT_EQ(threadsNamed("rDtb000p2"), 0);
}

// Covers two kinds of missing database: a null record and the fixture's record that was never
// initialized.
TEST_F(ParticipantDatabaseTest, TearDownOfANeverMadeRecordDoesNothing) {
  EXPECT_EQ(DDS_DomainParticipantDatabase_prefinalize(nullptr, worker_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantDatabase_finalize(nullptr, worker_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantDatabase_prefinalize(&db_, worker_), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipantDatabase_finalize(&db_, worker_), DDS_RETCODE_OK);
}

TEST_F(ParticipantDatabaseTest, PolicyReadsBackAndOnlyTheCleanupPeriodOfShutdownMayChange) {
  // The values set here are meant to be told apart from the defaults when read back, and 3 s is
  // what the loop below expects the record to keep.
  qos_.shutdown_timeout = DDS_Duration_t{3, 500};
  qos_.cleanup_period = DDS_Duration_t{2, 0};
  qos_.initial_records = 256;
  qos_.max_skiplist_level = 5;
  qos_.table_allocation_block_size = 32;
  qos_.initial_weak_references = 1000;
  qos_.max_weak_references = 5000;
  ASSERT_EQ(initialize(), DDS_RETCODE_OK);
  DDS_DatabaseQosPolicy back;
  DDS_DomainParticipantDatabase_get_qos(&db_, &back);
  EXPECT_EQ(back.shutdown_timeout.sec, 3);
  EXPECT_EQ(back.shutdown_timeout.nanosec, 500u);
  EXPECT_EQ(back.cleanup_period.sec, 2);
  EXPECT_EQ(back.initial_records, 256);
  EXPECT_EQ(back.max_skiplist_level, 5);
  EXPECT_EQ(back.table_allocation_block_size, 32);
  EXPECT_EQ(back.initial_weak_references, 1000);
  EXPECT_EQ(back.max_weak_references, 5000);

  struct Case {
    const char *what;
    void (*change)(DDS_DatabaseQosPolicy *);
    DDS_ReturnCode_t rc;
    const char *message;
  };
  // The trailing newline in two messages is part of the check: it matches only when the text ends
  // at "database", so a message naming a field, as for shutdown_timeout, would not pass.
  const Case cases[] = {
      {"unchanged", [](DDS_DatabaseQosPolicy *) {}, DDS_RETCODE_OK, nullptr},
      {"shutdown_cleanup_period", [](DDS_DatabaseQosPolicy *q) { q->shutdown_cleanup_period = DDS_Duration_t{9, 0}; },
       DDS_RETCODE_OK, nullptr},
      {"shutdown_timeout", [](DDS_DatabaseQosPolicy *q) { q->shutdown_timeout = DDS_Duration_t{4, 0}; },
       DDS_RETCODE_IMMUTABLE_POLICY, "ERROR: Trying to change immutable policy database.shutdown_timeout"},
      {"cleanup_period", [](DDS_DatabaseQosPolicy *q) { q->cleanup_period = DDS_Duration_t{1, 0}; },
       DDS_RETCODE_IMMUTABLE_POLICY, "ERROR: Trying to change immutable policy database\n"},
      {"initial_records", [](DDS_DatabaseQosPolicy *q) { q->initial_records = 1024; }, DDS_RETCODE_IMMUTABLE_POLICY,
       "ERROR: Trying to change immutable policy database\n"},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.what);
    DDS_DatabaseQosPolicy requested;
    // Starting again from the policy used at creation leaves just the case's own field different,
    // for example a shutdown timeout of 4 s against the stored 3 s and 500 ns.
    requested = qos_;
    t.change(&requested);
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipantDatabase_set_qos(&db_, &requested), t.rc);
    if (t.message != nullptr) {
      EXPECT_TRUE(log.contains(t.message)) << log.text();
    } else {
      // An accepted change must not log a refusal either.
      EXPECT_FALSE(log.contains("immutable")) << log.text();
    }
    // The record keeps its own policy.
    EXPECT_EQ(db_.shutdownTimeout.sec, 3);
  }
}

TEST_F(ParticipantDatabaseTest, EachFailedCreationStepLeavesNothingBehind) {
  ApiLogCapture log;
  // A successful run gives the number of allocations, which bounds the loop below.
  const int64_t made = korvane::test::countAllocations([&] { ASSERT_EQ(initialize(), DDS_RETCODE_OK); });
  // Empties the record so that the first failing round starts from the same state as the counted
  // run.
  EXPECT_EQ(DDS_DomainParticipantDatabase_finalize(&db_, worker_), DDS_RETCODE_OK);
  ASSERT_GE(made, 3);
  // n counts from zero: with 5 allocations made, the rounds fail numbers 0 to 4.
  for (int64_t n = 0; n < made; ++n) {
    SCOPED_TRACE(n);
    DDS_ReturnCode_t rc = DDS_RETCODE_OK;
    // The thread's own allocations never fail: only this thread's are counted.
    ASSERT_TRUE(korvane::test::failAllocation(n, [&] { rc = initialize(); }));
    EXPECT_EQ(rc, DDS_RETCODE_OUT_OF_RESOURCES);
    // No finalize is called between rounds, so initialize itself must have undone the steps that
    // had succeeded before the failure.
    EXPECT_EQ(db_.activeDatabase, nullptr);
    EXPECT_EQ(db_.listener, nullptr);
    EXPECT_EQ(db_.shutdownSemaphore, nullptr);
    EXPECT_EQ(db_.timer, nullptr);
    EXPECT_EQ(threadsNamed("rDtb000p2"), 0);
  }
  // The capture spans all rounds, so these four messages show that the loop reached a failure in
  // each of the creation steps.
  EXPECT_TRUE(log.contains("!create timer"));
  EXPECT_TRUE(log.contains("!create semaphore"));
  EXPECT_TRUE(log.contains("!create DDS_DomainParticipantDatabaseListener"));
  EXPECT_TRUE(log.contains("!create active database"));
}

}  // namespace
