// Blocking a writer on a full history, on one thread: the "pres semaphore" records, the at-once
// time-out of a zero blocking time, the time-out of a finite one no earlier than the limit, and the
// trailing readers named when a write times out.
#include "presentation/writer/writer_blocking.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/semaphore.h"
#include "presentation/tests/writer/write_road_fixture.h"
#include "presentation/writer/writer_queue_status.h"
#include "presentation/writer/writer_status_report.h"

namespace korvane::test {
namespace {

// Tests the blocking path on one thread. Nobody else can free room here, so a write on the full
// history ends by time-out, and the checks read its traces: the fail reason, the log text, the
// semaphore records and the driver's unblock requests.
class WriterBlockingTest : public WriteRoadFixture {
 protected:
  // Hands out the worker's own cursor on the semaphore table, already started. The caller owns
  // that start and must call REDACursor_finish. The start is checked with EXPECT, so the pointer
  // comes back even when starting failed.
  REDACursor *semaphoreCursor() {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, service_->tables.semaphoreCursor->_objectPerWorker));
    EXPECT_EQ(1, REDACursor_start(c, nullptr));
    return c;
  }
  // Fills the history of two samples.
  void fillHistory() {
    int32_t fr = 0;
    // A fatal assertion leaves this helper but not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE. Otherwise a test would go on with a history that still has
    // room.
    for (int32_t key = 1; key <= 2; ++key) ASSERT_EQ(1, writeKey(key, &fr)) << log_.text();
  }
  size_t occurrences(const std::string &text) {
    const std::string all = log_.text();
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping hits would count too. An
    // empty log gives 0.
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }
  // A matched, active remote reader, and the first unacknowledged number the reliable writer
  // service reports for it.
  void addReader(const MIGRtpsGuid &guid, REDASequenceNumber firstUnacked) {
    // The match is created first, then flagged as matched in its record. The statistics entry is
    // added last, so a failed assertion leaves no entry for a reader that was not set up.
    const ReaderMatch m = addReaderMatch(guid, REDAWeakReference{}, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1);
    ASSERT_TRUE(modifyRecord<PRESPsServiceWrrRW>(service_->tables.writerMatchCursor[0], m.matchWR,
                                                 [](PRESPsServiceWrrRW &rw, const void *, const void *) { rw._isMatched = 1; }));
    readers_.push_back({guid, firstUnacked});
  }
  // Replaces the reliable writer service's statistics query with a lookup in readers_ by GUID. The
  // list is read at each call, so readers added or changed after this call are still reported with
  // their current number.
  void reportReaderStatistics() {
    // The method slot is a plain function pointer and its lambda can capture nothing, so it
    // reaches this test object through the static pointer. The pointer must be set before a write
    // can ask for statistics.
    reporter_ = this;
    srWriter_.methods.getMatchedSubscriptionStatistics = [](COMMENDWriterService *, COMMENDMatchedSubscriptionStats *stats,
                                                           const MIGRtpsGuid *guid, const REDAWeakReference *, int32_t,
                                                           REDAWorker *) {
      for (const auto &r : reporter_->readers_) {
        if (MIGRtpsGuid_compare(&r.first, guid) == 0) {
          stats->first_unacknowledged_sample_sequence_number = r.second;
          return 1;
        }
      }
      // Zero reports failure: a reader that was not added through addReader has no statistics.
      return 0;
    };
  }
  std::vector<std::pair<MIGRtpsGuid, REDASequenceNumber>> readers_;
  static inline WriterBlockingTest *reporter_ = nullptr;
};

TEST_F(WriterBlockingTest, SemaphoreRecordsAreKeyedByTheWholePointer) {
  // Two semaphores whose addresses share their low 32 bits are two records.
  REDACursor *c = semaphoreCursor();
  ASSERT_EQ(1, REDACursor_lockTable(c, nullptr));
  for (uintptr_t high : {uintptr_t{1}, uintptr_t{2}}) {
    // The two values are 0x100000010 and 0x200000010, which differ only above bit 31. They are
    // made-up addresses that serve as keys, so nothing may give or take these semaphores.
    auto *semaphore = reinterpret_cast<QEXOsapiSemaphore *>((high << 32) | 0x10u);
    const PRESPsServiceSemaphoreKey key{semaphore};
    const PRESPsServiceSemaphoreRW area{semaphore};
    REDAWeakReference wr{};
    // This call replaces a record whose key already exists. A key cut to 32 bits would be 0x10
    // both times, the second call would overwrite the first record, and the count below would be
    // 1.
    ASSERT_EQ(1, REDACursor_assertAndReplaceRecord(c, nullptr, nullptr, &wr, &key, nullptr, &area,
                                                   service_->_blockingWriteEa));
  }
  EXPECT_EQ(2, REDACursor_getTableRecordCount(c));
  for (uintptr_t high : {uintptr_t{1}, uintptr_t{2}}) {
    const PRESPsServiceSemaphoreKey key{reinterpret_cast<QEXOsapiSemaphore *>((high << 32) | 0x10u)};
    // Finding each key again shows that both records can be reached separately. Removing them
    // keeps the made-up pointers from staying in the service's table.
    ASSERT_EQ(1, REDACursor_gotoKeyEqual(c, nullptr, &key));
    ASSERT_EQ(1, REDACursor_removeRecord(c, nullptr, nullptr));
  }
  REDACursor_finish(c);
}

TEST_F(WriterBlockingTest, TheThreadsSemaphoreIsRegisteredUntilReleased) {
  // The function pushes the cursor it starts onto this stack and advances the index, here from 0
  // to 1, so that the caller knows which cursors it has to finish.
  REDACursor *stack[3] = {};
  int32_t stackIndex = 0;
  REDACursor *cursor = nullptr;
  REDAWeakReference wr{};
  QEXOsapiSemaphore *semaphore =
      PRESPsReaderWriter_obtainSemaphore(service_, &cursor, &wr, stack, &stackIndex, worker_);
  ASSERT_NE(nullptr, semaphore) << log_.text();
  EXPECT_EQ(semaphore, REDAWorker_assertObject(worker_, service_->tables.semaphorePerWorker));
  EXPECT_EQ(1, stackIndex);
  EXPECT_EQ(cursor, stack[0]);
  // The cursor stays started for the caller (another use of it on this worker would finish it).
  EXPECT_EQ(1, REDACursor_getTableRecordCount(cursor));
  // This fetches the worker's cursor without starting it, unlike semaphoreCursor(), because the
  // cursor is still in use from the obtain call.
  auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, service_->tables.semaphoreCursor->_objectPerWorker));
  EXPECT_EQ(c, cursor);
  EXPECT_EQ(1, PRESPsReaderWriter_releaseSemaphore(service_, semaphore, cursor, worker_)) << log_.text();
  EXPECT_EQ(0, REDACursor_getTableRecordCount(cursor));
  REDACursor_finish(cursor);
  EXPECT_EQ(0, semaphoreRecordCount());
  // A served request whose record is gone gives nobody's semaphore.
  log_.clear();
  // wr still names the record that the release removed. The lookup has to fail with a logged
  // message instead of reaching a semaphore through a stale reference.
  PRESService_unblockWriter(PRESPsService_getUnblockWriterListener(service_), &wr, worker_);
  EXPECT_NE(std::string::npos, log_.text().find("!goto WR pres semaphore")) << log_.text();
}

TEST_F(WriterBlockingTest, AZeroBlockingTimeOnAFullHistoryTimesOutAtOnce) {
  ASSERT_NO_FATAL_FAILURE(enable());
  ASSERT_NO_FATAL_FAILURE(fillHistory());
  int32_t fr = 0;
  log_.clear();
  EXPECT_EQ(0, writeKey(3, &fr));
  EXPECT_EQ(PRES_RETCODE_TIMEOUT, fr);
  EXPECT_NE(std::string::npos, log_.text().find("max blocking time expired")) << log_.text();
  // No semaphore was asked for, and the diagnostic found no reader to blame.
  EXPECT_EQ(std::string::npos, log_.text().find("PRESPsReaderWriter_obtainSemaphore")) << log_.text();
  EXPECT_NE(std::string::npos, log_.text().find("!no matched readers found")) << log_.text();
  EXPECT_EQ(0, semaphoreRecordCount());
  // Each stored sample leaves two entries here, so the two samples that filled the history account
  // for all four. A refused write that still got through to the road would raise the count.
  EXPECT_EQ(4u, roadWrites().size());
}

TEST_F(WriterBlockingTest, ATimeOutNamesEveryReaderHoldingTheFirstAvailableSample) {
  ASSERT_NO_FATAL_FAILURE(enable());
  ASSERT_NO_FATAL_FAILURE(fillHistory());
  // The reader numbers below depend on this: with 1 as the first available sample, a reader whose
  // first unacknowledged number is 1 still holds it, while one at 2 has already let it go.
  ASSERT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, 1}, rw_->_rtpsWriters.inlineSn[0]));
  reportReaderStatistics();
  const MIGRtpsGuid trailing1{{0xA1, 0xA2, 0xA3}, 0x107};
  const MIGRtpsGuid ahead{{0xB1, 0xB2, 0xB3}, 0x107};
  const MIGRtpsGuid trailing2{{0xC1, 0xC2, 0xC3}, 0x107};
  ASSERT_NO_FATAL_FAILURE(addReader(trailing1, {0, 1}));
  ASSERT_NO_FATAL_FAILURE(addReader(ahead, {0, 2}));
  ASSERT_NO_FATAL_FAILURE(addReader(trailing2, {0, 1}));
  int32_t fr = 0;
  log_.clear();
  EXPECT_EQ(0, writeKey(3, &fr));
  EXPECT_EQ(PRES_RETCODE_TIMEOUT, fr);
  // Two of the three readers are at number 1 and get named. The one at 2 does not, and a search
  // that stopped at the first trailing reader would give 1.
  EXPECT_EQ(2u, occurrences("Timeout due to remote reader")) << log_.text();
  EXPECT_EQ(std::string::npos, log_.text().find("unable to find trailing reader")) << log_.text();

  // Readers that all acknowledged the first sample are no trailing readers.
  for (auto &r : readers_) r.second = {0, 2};
  log_.clear();
  // Only the reported statistics changed. The writer was never told of an acknowledgement, so its
  // history is still full and the write times out again, this time with no reader to name.
  EXPECT_EQ(0, writeKey(3, &fr));
  EXPECT_EQ(0u, occurrences("Timeout due to remote reader")) << log_.text();
  EXPECT_NE(std::string::npos, log_.text().find("!unable to find trailing reader causing writer timeout"))
      << log_.text();
}

TEST_F(WriterBlockingTest, AFiniteBlockingTimeEndsNoEarlierThanItsLimit) {
  // The wait has to see time pass by itself. With the fixture's manual clock, nothing on this
  // single thread would move the time while the write is blocked.
  ASSERT_NO_FATAL_FAILURE(useMonotonicClock());
  ASSERT_NO_FATAL_FAILURE(enable());
  ASSERT_NO_FATAL_FAILURE(fillHistory());
  reportReaderStatistics();
  ASSERT_NO_FATAL_FAILURE(addReader({{0xA1, 0xA2, 0xA3}, 0x107}, {0, 1}));
  // The fraction counts units of 1/2^32 second: 0x40000000 is 2^30, and 2^30 / 2^32 = 0.25 s.
  rw_->_maxBlockingTime = {0, 0x40000000};  // 250 ms
  int32_t fr = 0;
  log_.clear();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, writeKey(3, &fr));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(PRES_RETCODE_TIMEOUT, fr);
  // The cast drops the part below a millisecond, so 249.9 ms counts as 249, hence the bound one
  // below the limit. No upper bound is checked, as a busy machine may wake the thread late.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 249);
  EXPECT_NE(std::string::npos, log_.text().find("max blocking time expired")) << log_.text();
  EXPECT_EQ(1u, occurrences("Timeout due to remote reader")) << log_.text();
  // The wait's record and unblock request are gone with the write.
  EXPECT_EQ(0, semaphoreRecordCount());
  EXPECT_EQ(0, rw_->_whDriver->unblockRequestList._size);
}

// Before it waits, a blocked reliable writer asks its readers for their acknowledgements through
// its reliable writer, its unblock request already registered: the answers that free the room
// then find it. A writer that never blocks asks nothing.
TEST_F(WriterBlockingTest, AWriterThatBlocksAsksForAcknowledgementsBeforeItWaits) {
  ASSERT_NO_FATAL_FAILURE(useMonotonicClock());
  ASSERT_NO_FATAL_FAILURE(enable());
  withoutRemoteStatusLog();
  struct Request {
    uint32_t writerIndex;
    bool unblockRequested;
  };
  // Static because the captureless lambda below must reach them. They outlive a single run of the
  // test, so both are set afresh before the hook is installed.
  static std::vector<Request> requests;
  static PRESWriterHistoryDriver *driver = nullptr;
  requests.clear();
  driver = rw_->_whDriver;
  srWriter_.methods.requestAcknowledgements = [](COMMENDWriterService *, const REDAWeakReference *writer,
                                                 REDAWorker *) {
    // The list size is read at the moment of the request. Looking after the write would be too
    // late, because the time-out has removed the unblock request by then.
    requests.push_back({writer->_referentIndex, driver->unblockRequestList._size > 0});
    return 1;
  };
  ASSERT_NO_FATAL_FAILURE(fillHistory());
  EXPECT_TRUE(requests.empty()) << "room enough: nobody asked";
  rw_->_maxBlockingTime = {0, 0x0CCCCCCD};  // 50 ms
  int32_t fr = 0;
  EXPECT_EQ(0, writeKey(3, &fr));
  EXPECT_EQ(PRES_RETCODE_TIMEOUT, fr);
  ASSERT_FALSE(requests.empty()) << log_.text();
  EXPECT_EQ(20u, requests[0].writerIndex) << "the session's reliable writer";
  EXPECT_TRUE(requests[0].unblockRequested);
  // Taken out before teardown, since the hook reads the driver of a writer that is about to go
  // away.
  srWriter_.methods.requestAcknowledgements = nullptr;
}

TEST_F(WriterBlockingTest, BlockWriterRefusesAZeroBlockingTimeAndAClosedWriter) {
  ASSERT_NO_FATAL_FAILURE(enable());
  QEXOsapiSemaphore *semaphore = static_cast<QEXOsapiSemaphore *>(
      REDAWorker_assertObject(worker_, service_->tables.semaphorePerWorker));
  const REDAWeakReference wr{};
  const QEXNtpTime start = manual_.now;
  auto *writerCursor = static_cast<REDACursor *>(REDAWorker_assertObject(
      worker_, service_->tables.writerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN]->_objectPerWorker));
  ASSERT_EQ(1, REDACursor_start(writerCursor, nullptr));
  ASSERT_EQ(1, REDACursor_gotoWeakReference(writerCursor, nullptr, &rw_->endpoint.selfReference));
  // Starts at the value expected at the end, so that check shows that neither refusal turned the
  // reason into something else, such as a time-out.
  int32_t fr = PRES_RETCODE_ERROR;
  log_.clear();
  // The writer's area is not open.
  EXPECT_EQ(0, PRESPsReaderWriter_blockWriter(service_, &fr, writerCursor, rw_, semaphore, &wr, &start, nullptr,
                                              worker_));
  EXPECT_NE(std::string::npos, log_.text().find("writerCursor->_state) & 0x10")) << log_.text();
  // With the area open, the same arguments pass the cursor check and reach the next one, which
  // refuses the blocking time. The first call could not show this, as it stopped at the cursor
  // state.
  ASSERT_NE(nullptr, REDACursor_modifyReadWriteArea(writerCursor, nullptr));
  log_.clear();
  EXPECT_EQ(0, PRESPsReaderWriter_blockWriter(service_, &fr, writerCursor, rw_, semaphore, &wr, &start, nullptr,
                                              worker_));
  EXPECT_NE(std::string::npos, log_.text().find("_maxBlockingTime")) << log_.text();
  EXPECT_EQ(PRES_RETCODE_ERROR, fr);
  REDACursor_finish(writerCursor);
}

TEST_F(WriterBlockingTest, DeletingTheWriterFiresEveryAcknowledgementWaiter) {
  ASSERT_NO_FATAL_FAILURE(enable());
  ASSERT_NO_FATAL_FAILURE(fillHistory());
  // Two threads waiting for acknowledgements of samples nobody acknowledges.
  struct Fired {
    int count = 0;
    PRESPsService *service = nullptr;
  } fired[2];
  // The nodes are linked into the writer's list in place, not copied, so this array must live
  // until the deletion has fired them. Value initialization leaves service null, so the pointer
  // checked later must have been filled in by the service.
  PRESPsServiceWriterAckWaiter waiters[2]{};
  for (int i = 0; i < 2; ++i) {
    REDAInlineListNode_init(&waiters[i].node);
    waiters[i].identity.sn = {-1, 0xFFFFFFFFu};
    waiters[i].data = &fired[i];
    waiters[i].triggerFunction = [](PRESPsServiceWriterAckWaiter *w, void *, void *data, void *, REDAWorker *) {
      auto *f = static_cast<Fired *>(data);
      ++f->count;
      f->service = w->service;
    };
    REDAInlineList_addNodeToBackEA(&rw_->_ackWaiterList, &waiters[i].node);
  }
  int failReason = 0;
  PRESLocalEndpoint *writer = writer_;
  // Both fixture pointers are cleared before the deletion, with the endpoint kept in a local, so
  // that teardown does not touch a writer that no longer exists.
  rw_ = nullptr;
  writer_ = nullptr;
  ASSERT_EQ(1, ops()->destroyLocalEndpoint(ops(), &failReason, publisher_, writer, worker_)) << log_.text();
  for (const Fired &f : fired) {
    // Exactly one call per waiter: 0 would leave a thread waiting on a deleted writer, and 2 would
    // mean a waiter was fired again after its release.
    EXPECT_EQ(1, f.count);
    EXPECT_EQ(service_, f.service);
  }
}

}  // namespace
}  // namespace korvane::test
