// Acknowledgement and reclaim: the reclaim boundary of an asynchronous reliable writer, the
// best-effort completions, the counting operations with their sentinel session ids, and the
// unblock requests of writers blocked on a full history (served in order, once, removed by
// listener and storage, and served when the driver goes).
#include <gtest/gtest.h>

#include "presentation/tests/driver/driver_fixture.h"
#include "presentation/tests/pres_log_capture.h"

namespace korvane::test {
namespace {

// The 16 bytes handed over with an unblock request. The tests use the first word as the request's
// label and read it back when the request is served.
struct Storage {
  uint32_t words[4];
};

class DriverAckTest : public DriverTest {
 protected:
  // Edits the fixture's property, so tests call it ahead of make(). History kind 1 keeps all
  // samples, so none is replaced by a newer one while a test counts or acknowledges them.
  void reliable(bool asynchronous) {
    property.reliabilityQos.kind = PRES_RELIABLE_RELIABILITY_QOS;
    property.asynchronousPublishing = asynchronous ? 1 : 0;
    property.historyKind = 1;
  }
  // Prints the high word, then the low: 2^32 - 1 is "(0,4294967295)" and 2^32 is "(1,0)".
  static std::string text(const REDASequenceNumber &sn) {
    return "(" + std::to_string(sn.high) + "," + std::to_string(sn.low) + ")";
  }
  // The first non-reclaimable numbers the plug-in was told since the last look.
  std::vector<std::string> told() {
    std::vector<std::string> out;
    for (const auto &r : wrapped.reclaims) out.push_back(text(r.second));
    wrapped.reclaims.clear();
    return out;
  }
  // Returns 1 when the request is queued and 0 when it is refused. The storage is a local that
  // ends with this call, so the words checked after serving have to come from the driver's own
  // copy. lastByte lands in the sixteenth octet, which lets two requests share a word and still
  // differ.
  int add(RecordingUnblockListener &l, uint32_t word, uint8_t lastByte = 0) {
    Storage s{{word, 0, 0, 0}};
    std::memcpy(reinterpret_cast<char *>(s.words) + 15, &lastByte, 1);
    return PRESWriterHistoryDriver_addUnblockRequest(driver, &l.listener, &s, worker_);
  }
  // The storage built here has a zero last octet, so it matches requests added with the default
  // lastByte only.
  void remove(RecordingUnblockListener &l, uint32_t word) {
    Storage s{{word, 0, 0, 0}};
    PRESWriterHistoryDriver_removeUnblockRequest(driver, &l.listener, &s, worker_);
  }
  void writeSamples(int n) {
    auto sample = makeTestSample(1, 1);
    // The assertion needs a void function and on failure leaves only this helper, skipping
    // finishAll; the calling test carries on.
    for (int i = 0; i < n; ++i) ASSERT_EQ(1, write(sample.get()));
    finishAll();
  }
};


// ---------------------------------------------------------------------------------------------
// Reclaim
// ---------------------------------------------------------------------------------------------

// A sample of an asynchronous reliable writer is reclaimable once it is both sent and acknowledged.
TEST_F(DriverAckTest, AnAsynchronousReliableWriterReclaimsUpToTheSmallerOfSentAndAcknowledged) {
  reliable(true);
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  writeSamples(10);
  // The boundary is the first number that may not be reclaimed, the smaller of sent + 1 and the
  // first unacknowledged number. Sent 5 with nothing acknowledged gives min(6, 1) = 1; first
  // unacknowledged 9 gives min(6, 9) = 6; sent 8 then gives min(9, 9) = 9.
  const REDASequenceNumber five{0, 5}, nine{0, 9}, eight{0, 8};
  ASSERT_EQ(1, PRESWriterHistoryDriver_completeBeAsynchPub(driver, &five, 0, &manual_.now, worker_));
  EXPECT_EQ((std::vector<std::string>{"(0,1)"}), told()) << "nothing acknowledged yet";
  ASSERT_EQ(1, PRESWriterHistoryDriver_changeFirstUnackedSn(driver, nullptr, &nine, 0, nullptr, 0, &manual_.now,
                                                            worker_));
  EXPECT_EQ((std::vector<std::string>{"(0,6)"}), told());
  ASSERT_EQ(1, PRESWriterHistoryDriver_completeBeAsynchPub(driver, &eight, 0, &manual_.now, worker_));
  EXPECT_EQ((std::vector<std::string>{"(0,9)"}), told());
  REDASequenceNumber highest{};
  const int32_t session = 0;
  // The highest reclaimable number is one below the boundary just reported: 9 - 1 = 8.
  PRESWriterHistoryDriver_getHighestReclaimableSn(driver, &highest, 1, &session);
  EXPECT_EQ("(0,8)", text(highest));

  // An acknowledgement whose low word is 0 borrows from the high word.
  const REDASequenceNumber far{2, 0}, high{1, 0};
  // Moves the sent limit far ahead so that the acknowledgement alone decides the next boundary.
  // The told() after it drops the report this call may have caused.
  ASSERT_EQ(1, PRESWriterHistoryDriver_completeBeAsynchPub(driver, &far, 0, &manual_.now, worker_));
  told();
  ASSERT_EQ(1, PRESWriterHistoryDriver_changeFirstUnackedSn(driver, nullptr, &high, 0, nullptr, 0, &manual_.now,
                                                            worker_));
  EXPECT_EQ((std::vector<std::string>{"(1,0)"}), told());
  // One below (1,0) takes the low word to its maximum and the high word down by one. Decrementing
  // the low word alone would give (1,4294967295), a number far too high.
  PRESWriterHistoryDriver_getHighestReclaimableSn(driver, &highest, 1, &session);
  EXPECT_EQ("(0,4294967295)", text(highest));

  // A flagged acknowledgement goes to the plug-in unchanged.
  const REDASequenceNumber three{0, 3};
  // The flag is the 1 before the time argument. Three lies behind the (1,0) already reported, so
  // the expected (0,3) also shows that the boundary is not held at its earlier maximum.
  ASSERT_EQ(1, PRESWriterHistoryDriver_changeFirstUnackedSn(driver, nullptr, &three, 0, nullptr, 1, &manual_.now,
                                                            worker_));
  EXPECT_EQ((std::vector<std::string>{"(0,3)"}), told());
}

TEST_F(DriverAckTest, ABestEffortWriterReclaimsOneSampleOrEverythingUpToOne) {
  // Reliability is left at the fixture's setting, which the log text checked at the end shows to
  // be best effort. There is no acknowledgement to wait for, so sending alone makes a sample
  // reclaimable.
  property.asynchronousPublishing = 1;
  property.historyKind = 1;
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  writeSamples(8);
  const REDASequenceNumber seven{0, 7};
  // Completes sample 7 by itself. Samples 1 to 6 may still be unsent, so no boundary may be moved
  // past them, and the plug-in gets a single-sample call instead.
  ASSERT_EQ(1, PRESWriterHistoryDriver_completeBeAsynchPub(driver, &seven, 0, &manual_.now, worker_));
  EXPECT_TRUE(told().empty());
  ASSERT_EQ(1u, wrapped.madeReclaimable.size());
  EXPECT_EQ("(0,7)", text(wrapped.madeReclaimable[0])) << "that one sample";
  // This variant covers the earlier samples too, so a boundary is enough: 7 + 1 = 8 is the first
  // number that must stay. The single-sample record keeps its one entry from before.
  ASSERT_EQ(1, PRESWriterHistoryDriver_completeBeAsynchPubAndPrior(driver, &seven, 0, &manual_.now, worker_));
  EXPECT_EQ((std::vector<std::string>{"(0,8)"}), told());
  EXPECT_EQ(1u, wrapped.madeReclaimable.size());

  // The reliable-only operations refuse a best-effort driver without asking the plug-in.
  PresLogCapture log;
  // Cleared here so that the empty check below speaks only for the two refused operations.
  wrapped.calls.clear();
  REDASequenceNumber sn{};
  EXPECT_EQ(0, PRESWriterHistoryDriver_changeFirstUnackedSn(driver, nullptr, &seven, 0, nullptr, 0, &manual_.now,
                                                            worker_));
  EXPECT_EQ(0, PRESWriterHistoryDriver_getFirstNonReclaimableSn(driver, &sn, nullptr, 1, &sessionIds[0], worker_));
  EXPECT_TRUE(told().empty());
  EXPECT_TRUE(wrapped.calls.empty());
  EXPECT_TRUE(log.contains("PRES_BEST_EFFORT_RELIABILITY_QOS"));
}

TEST_F(DriverAckTest, ASuccessfulAppAckQueryStillSaysTheGenericReason) {
  reliable(false);
  property.reliabilityQos.acknowledgmentKind = PRES_PROTOCOL_ACKNOWLEDGMENT_MODE + 1;  // application
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  writeSamples(1);
  // Starts at -1 so that an answer of either 0 or 1 can be told from no answer at all.
  int32_t isAppAck = -1;
  const PRESOriginalWriterInfo identity{virtualGuid, {0, 1}};
  failReason = 0;
  // The call returns 1 and still leaves the generic error in failReason, although it was 0 before.
  // Callers must therefore go by the return value and read the reason only after a failure.
  ASSERT_EQ(1, PRESWriterHistoryDriver_isSampleAppAck(driver, &failReason, &isAppAck, &identity));
  EXPECT_EQ(PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR, failReason);
  EXPECT_NE(-1, isAppAck);
}

// ---------------------------------------------------------------------------------------------
// Counting with sentinel session ids
// ---------------------------------------------------------------------------------------------

TEST_F(DriverAckTest, SentinelSessionIdsAskForTheLargestAndTheSum) {
  sessions = 3;
  property.numberOfSessions = 3;
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  // The wrapped plug-in now answers from sessionCounts instead of the real history. With 4, 0 and
  // 2 the largest is 4 and the sum is 6, so the two kinds of answer cannot be confused.
  wrapped.replaceCounts = true;
  wrapped.sessionCounts = {4, 0, 2};

  // One request mixes the virtual session, which the plug-in can answer itself, with a sentinel
  // that the driver has to work out from the session counts. The driver may replace ids in the
  // caller's array during the call, so the test checks that both come back as they were.
  int32_t ids[2] = {PRES_WRITER_HISTORY_DRIVER_VIRTUAL_SESSION_ID, PRES_WRITER_HISTORY_DRIVER_MAX_ACROSS_SESSIONS_ID};
  int32_t counts[2] = {-9, -9};
  PRESWriterHistoryDriver_getNonReclaimableCount(driver, counts, 2, ids);
  EXPECT_EQ(6, counts[0]) << "the plug-in's answer for the virtual session";
  EXPECT_EQ(4, counts[1]) << "the largest session count";
  EXPECT_EQ(PRES_WRITER_HISTORY_DRIVER_VIRTUAL_SESSION_ID, ids[0]);
  EXPECT_EQ(PRES_WRITER_HISTORY_DRIVER_MAX_ACROSS_SESSIONS_ID, ids[1]) << "the sentinels are put back";

  int32_t sum[1] = {PRES_WRITER_HISTORY_DRIVER_SUM_ACROSS_SESSIONS_ID};
  int32_t total = -9;
  wrapped.calls.clear();
  // The driver asks once for sessions 0, 1 and 2 and adds the answers, 4 + 0 + 2 = 6. The call
  // record was cleared just before, so it holds this query alone.
  PRESWriterHistoryDriver_getAppAckNonReclaimableCount(driver, &total, 1, sum);
  EXPECT_EQ(6, total);
  EXPECT_EQ(PRES_WRITER_HISTORY_DRIVER_SUM_ACROSS_SESSIONS_ID, sum[0]);
  EXPECT_EQ((std::vector<std::string>{"get_non_reclaimable_samples_count(0,1,2)"}), wrapped.calls)
      << "only the all-sessions call: no real id was asked for";
}

TEST_F(DriverAckTest, OnOneSessionASentinelIsThatSession) {
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  wrapped.replaceCounts = true;
  wrapped.sessionCounts = {7};
  // With one session the largest and the sum are both the count of session 0, so either sentinel
  // should turn into a single plug-in call for id 0.
  for (int32_t sentinel : {PRES_WRITER_HISTORY_DRIVER_MAX_ACROSS_SESSIONS_ID,
                           PRES_WRITER_HISTORY_DRIVER_SUM_ACROSS_SESSIONS_ID}) {
    int32_t id = sentinel, count = -9;
    wrapped.calls.clear();
    PRESWriterHistoryDriver_getNonReclaimableCount(driver, &count, 1, &id);
    EXPECT_EQ(7, count);
    EXPECT_EQ(sentinel, id);
    EXPECT_EQ((std::vector<std::string>{"get_non_reclaimable_samples_count(0)"}), wrapped.calls);
    // Reset so that the second 7 has to come from the second function. The id is not reset: the
    // call works on the sentinel that the first function put back.
    count = -9;
    PRESWriterHistoryDriver_getAppAckNonReclaimableCount(driver, &count, 1, &id);
    EXPECT_EQ(7, count);
    EXPECT_EQ(sentinel, id);
  }
  // The real history counts what was written and not reclaimed.
  wrapped.replaceCounts = false;
  // The changed property takes effect through the new driver made below. It is reliable, keeps all
  // samples and gets no acknowledgement, so the three written samples all stay non-reclaimable.
  property.reliabilityQos.kind = PRES_RELIABLE_RELIABILITY_QOS;
  property.historyKind = 1;
  ASSERT_NE(nullptr, make(type));
  writeSamples(3);
  int32_t id = PRES_WRITER_HISTORY_DRIVER_SUM_ACROSS_SESSIONS_ID, count = -9;
  PRESWriterHistoryDriver_getNonReclaimableCount(driver, &count, 1, &id);
  EXPECT_EQ(3, count);
}

// ---------------------------------------------------------------------------------------------
// Unblock requests
// ---------------------------------------------------------------------------------------------

TEST_F(DriverAckTest, UnblockRequestsAreServedOldestFirstAndOnce) {
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  RecordingUnblockListener l;
  PRESWriterHistoryDriver_serviceUnblockRequests(driver, worker_);
  EXPECT_TRUE(l.served.empty()) << "an empty list calls nothing";
  ASSERT_EQ(1, add(l, 1));
  ASSERT_EQ(1, add(l, 2));
  ASSERT_EQ(1, add(l, 3));
  PRESWriterHistoryDriver_serviceUnblockRequests(driver, worker_);
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), l.served);
  EXPECT_EQ(0, driver->unblockRequestList._size);
  // The first pass left the list empty, so this one has nothing to serve and the count stays at 3.
  PRESWriterHistoryDriver_serviceUnblockRequests(driver, worker_);
  EXPECT_EQ(3u, l.served.size()) << "each request once";
}

TEST_F(DriverAckTest, ARequestAddedWhileServingIsServedInTheSamePass) {
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  struct Again {
    // Must stay the first member: the callback gets a pointer to the listener and casts it back to
    // the enclosing Again.
    PRESWriterHistoryDriverUnblockListener listener{};
    PRESWriterHistoryDriver *driver = nullptr;
    std::vector<uint32_t> served;
  } again;
  again.driver = driver;
  // A lambda without captures, because only such a one converts to a plain function pointer.
  // Everything it needs is reached through self.
  again.listener.onUnblock = [](PRESWriterHistoryDriverUnblockListener *self, const void *storage, REDAWorker *w) {
    auto *me = reinterpret_cast<Again *>(self);
    uint32_t word = 0;
    // Copied out byte by byte because the storage arrives as an untyped pointer, whose alignment
    // the callback need not rely on.
    std::memcpy(&word, storage, 4);
    me->served.push_back(word);
    // Only word 1 queues a successor. Requests added during a pass are served in that pass, so
    // adding one unconditionally would keep it from ending.
    if (word == 1) {
      Storage next{{2, 0, 0, 0}};
      EXPECT_EQ(1, PRESWriterHistoryDriver_addUnblockRequest(me->driver, &me->listener, &next, w));
    }
  };
  Storage first{{1, 0, 0, 0}};
  ASSERT_EQ(1, PRESWriterHistoryDriver_addUnblockRequest(driver, &again.listener, &first, worker_));
  PRESWriterHistoryDriver_serviceUnblockRequests(driver, worker_);
  EXPECT_EQ((std::vector<uint32_t>{1, 2}), again.served);
}

TEST_F(DriverAckTest, ARemovalTakesEveryRequestOfTheListenerAndStorage) {
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  RecordingUnblockListener l, other;
  ASSERT_EQ(1, add(l, 7));
  ASSERT_EQ(1, add(l, 7));       // registered twice
  ASSERT_EQ(1, add(l, 7, 1));    // the last storage octet differs
  ASSERT_EQ(1, add(other, 7));   // another listener
  // Matching needs the same listener and all the storage bytes. Both identical requests go,
  // leaving 4 - 2 = 2: the one with last octet 1, which l still gets as word 7, and the one of the
  // other listener.
  remove(l, 7);
  EXPECT_EQ(2, driver->unblockRequestList._size);
  PRESWriterHistoryDriver_serviceUnblockRequests(driver, worker_);
  EXPECT_EQ((std::vector<uint32_t>{7}), l.served);
  EXPECT_EQ((std::vector<uint32_t>{7}), other.served);
}

TEST_F(DriverAckTest, AnExhaustedRequestPoolRefusesWithAWarning) {
  // With this allocation the pool takes two requests, and the third add is refused with 0 instead
  // of growing the pool.
  property.unblockRequestAllocation = {1, 2, 1};
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  RecordingUnblockListener l;
  ASSERT_EQ(1, add(l, 1));
  ASSERT_EQ(1, add(l, 2));
  // Capturing starts after the two accepted requests, so the message found below belongs to the
  // refused one.
  PresLogCapture log;
  EXPECT_EQ(0, add(l, 3));
  EXPECT_TRUE(log.contains("request"));
  deleteDriver();  // serves the two queued requests while their listener lives
  // The refused word 3 was not queued, and its failure did not disturb the two requests before it.
  EXPECT_EQ((std::vector<uint32_t>{1, 2}), l.served);
}

// The requests are served when a reclaim made samples reusable.
TEST_F(DriverAckTest, AnAcknowledgementThatFreesSamplesServesTheRequests) {
  reliable(false);
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  RecordingUnblockListener l;
  const REDASequenceNumber one{0, 1}, four{0, 4};
  ASSERT_EQ(1, add(l, 1));
  // First unacknowledged 1 means that no sample is acknowledged, and none has been written yet, so
  // nothing is freed and the request must stay queued.
  ASSERT_EQ(1, PRESWriterHistoryDriver_changeFirstUnackedSn(driver, nullptr, &one, 0, nullptr, 0, &manual_.now, worker_));
  EXPECT_TRUE(l.served.empty()) << "nothing became reusable";
  writeSamples(3);
  // First unacknowledged 4 acknowledges samples 1 to 3, which is all that was written. The writer
  // is synchronous here, and the request is served from inside this call, without a separate
  // serviceUnblockRequests.
  ASSERT_EQ(1, PRESWriterHistoryDriver_changeFirstUnackedSn(driver, nullptr, &four, 0, nullptr, 0, &manual_.now,
                                                            worker_));
  EXPECT_EQ((std::vector<uint32_t>{1}), l.served);
}

// A writer blocked on the history waits for its request to be served: the driver serves every
// queued request before it goes, or the writer would wait for ever.
TEST_F(DriverAckTest, DeletingTheDriverServesItsQueuedRequests) {
  TestType type(TestTypeKind::Unkeyed);
  ASSERT_NE(nullptr, make(type));
  RecordingUnblockListener l;
  ASSERT_EQ(1, add(l, 11));
  ASSERT_EQ(1, add(l, 12));
  // Deleted explicitly while l is still in scope, since deletion calls the listener. The requests
  // come out in the order they were added, as in a normal pass.
  deleteDriver();
  EXPECT_EQ((std::vector<uint32_t>{11, 12}), l.served);
}

}  // namespace
}  // namespace korvane::test
