// Linking local readers with remote writers: the reader-side match records, the reader protocol
// assertions, the subscription-matched and requested-incompatible-QoS statuses, the pairs owing
// historical data and the service's pair count; over the keyed reader of the reader fixture with
// recording protocol services.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "presentation/reader/reader_sample_listener.h"
#include "presentation/store/virtual_writer_list.h"
#include "presentation/tests/service/reader_matching_fixture.h"
#include "protocol/sr_reader_service.h"

namespace korvane::test {
namespace {

// Each test shapes a local reader and one or more remote writers, links them from the writer's
// side (linkWriter) or the reader's side (linkReader), and then compares three views of the
// result. These are the match records, one per writer session; the reader's statuses and counters;
// and the calls noted by the recording protocol services. QoS, partition or filter changes must be
// in place before the link or re-evaluation that is to see them. Sessions have their own records,
// while match reports and the service's pair count go by whole writer.
class ReaderMatchingTest : public ReaderMatchingFixture {};

TEST_F(ReaderMatchingTest, ACompatiblePairIsLinkedReportedAndOwesHistoricalData) {
  // The service's count is compared with its value before the link, so the test does not depend on
  // what the fixture already counted.
  const int32_t pairsBefore = service_->_userRrwCount;
  MatchingRemoteWriter &w = addWriter(1);
  ASSERT_EQ(1, linkWriter(w)) << log_.text();

  const std::vector<MatchCopy> records = matchesOf(w);
  ASSERT_EQ(1u, records.size());
  const PRESPsServiceRrwRW &m = records[0].rw;
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, m._state);
  EXPECT_EQ(1, m._isMatched);
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_RELIABLE, m._matchingKindMask);
  EXPECT_EQ(1, m._isReportingSession);
  EXPECT_EQ(1, m._isMatchReported);
  // No heartbeat has been delivered yet; the field still holds its negative start value, while the
  // next expected sequence number is already 1.
  EXPECT_EQ(-1, m._firstHeartbeatSn.high);
  EXPECT_EQ(1u, m._nextSn.low);
  EXPECT_NE(nullptr, m._collatorRemoteWriterQueue) << "the pair's queue in the reader's collator";
  // The record refers back to the remote writer's own record by weak reference, compared here byte
  // for byte.
  EXPECT_EQ(0, std::memcmp(&records[0].ro.remoteWriterWR, &w.wr, sizeof w.wr));
  EXPECT_EQ(1, protocolCount("srr", "assertRemoteWriter", reader_));
  // A reliable pair goes to one protocol service: the reliable one is told, the best-effort one is
  // not.
  EXPECT_EQ(0, protocolCount("ber", "assertRemoteWriter", reader_));

  const PRESSubscriptionMatchStatus &s = reader()->statuses.subscriptionMatch;
  EXPECT_EQ(1, s.currentCount);
  EXPECT_EQ(1, s.totalCount);
  EXPECT_TRUE(handleNames(s.lastPublicationHandle, w.guid)) << "the writer's own GUID is the handle";
  EXPECT_EQ(1, reader()->_historicalPendingCount);
  EXPECT_EQ(1, reader()->_matchRecordCount);
  EXPECT_EQ(pairsBefore + 1, service_->_userRrwCount);
  EXPECT_EQ(1, writerOf(w)._matchedReaderCount);

  // The first heartbeat of an empty history completes the pair's historical data.
  const REDAWeakReference storage = matchWR(records[0]);
  const REDASequenceNumber lastSn = {0, 0};
  // The recording services send no heartbeats of their own, so the test calls the listener the
  // service gave them. The match's weak reference is passed as the storage, which is how the call
  // names its pair.
  COMMENDReaderServiceActivityListener *activity = &service_->protocolListeners.readerActivityListener;
  ASSERT_EQ(1, activity->onFirstHeartbeat(activity, const_cast<REDAWeakReference *>(&storage), &lastSn, worker_));
  EXPECT_EQ(0, reader()->_historicalPendingCount);

  // A second link of the same pair changes nothing and reports nothing.
  protocolCalls_.clear();
  ASSERT_EQ(1, linkWriter(w));
  // The pair is linked again from both sides, because either endpoint's event may come after the
  // match exists. Neither may raise a count or assert the writer to the protocol a second time.
  ASSERT_EQ(1, linkReader(reader_));
  EXPECT_EQ(0, std::memcmp(&records[0].rw._remoteWriterGuid, &matchesOf(w)[0].rw._remoteWriterGuid, 16));
  EXPECT_EQ(1, reader()->statuses.subscriptionMatch.totalCount);
  EXPECT_EQ(1, reader()->_matchRecordCount);
  EXPECT_EQ(pairsBefore + 1, service_->_userRrwCount);
  EXPECT_TRUE(protocolCalls_.calls.empty());
}

// The reader's requested QoS and the writer's offer, one policy apart per row: no match, the
// requested-incompatible total up once, the row's policy last.
struct IncompatibleRow {
  // Labels the row in the trace of a failure.
  const char *name;
  // The policy ID expected as the last one reported, not a list of every policy that fails.
  int32_t policyId;
  // Both edits are plain function pointers, so the lambdas in the table cannot capture anything.
  // An empty body leaves that side as the fixture made it.
  void (*reader)(PRESPsServiceReaderRW &);
  void (*writer)(PRESPsServiceRemoteWriterRO &, PRESPsServiceRemoteWriterRW &);
};

// The fixture's pair is compatible, so a row's edits alone keep it apart. For durations the offer
// must not exceed the request: a reader asking for a 5 s deadline refuses a writer offering 10 s.
// The last row breaks two policies: ownership alone reports 6, but with durability also failing
// the last ID is 2, and the total still goes up by one.
const IncompatibleRow INCOMPATIBLE_ROWS[] = {
    {"reliability", 11, [](PRESPsServiceReaderRW &) {},
     [](PRESPsServiceRemoteWriterRO &ro, PRESPsServiceRemoteWriterRW &) { ro.isReliable = 0; }},
    {"acknowledgement kind", 11, [](PRESPsServiceReaderRW &r) { r._ackMode = 1; },
     [](PRESPsServiceRemoteWriterRO &ro, PRESPsServiceRemoteWriterRW &) { ro.acknowledgmentKind = 0; }},
    {"ownership", 6, [](PRESPsServiceReaderRW &) {},
     [](PRESPsServiceRemoteWriterRO &ro, PRESPsServiceRemoteWriterRW &) { ro.ownershipQosPolicy.kind = 1; }},
    {"presentation", 3, [](PRESPsServiceReaderRW &r) { r._groupCoherentAccess = 1; },
     [](PRESPsServiceRemoteWriterRO &, PRESPsServiceRemoteWriterRW &) {}},
    {"liveliness kind", 8, [](PRESPsServiceReaderRW &r) { r._liveliness.kind = 1; },
     [](PRESPsServiceRemoteWriterRO &ro, PRESPsServiceRemoteWriterRW &) { ro.livelinessQosPolicy.kind = 0; }},
    {"liveliness lease", 8, [](PRESPsServiceReaderRW &r) { r._liveliness.leaseDuration = {5, 0}; },
     [](PRESPsServiceRemoteWriterRO &ro, PRESPsServiceRemoteWriterRW &) {
       // Both liveliness kinds stay as they were; the 10 s lease against the requested 5 s is what
       // fails.
       ro.livelinessQosPolicy.leaseDuration = {10, 0};
     }},
    {"durability", 2, [](PRESPsServiceReaderRW &r) { r._durability.kind = 1; },
     [](PRESPsServiceRemoteWriterRO &, PRESPsServiceRemoteWriterRW &) {}},
    {"deadline", 4, [](PRESPsServiceReaderRW &r) { r._deadline = {5, 0}; },
     [](PRESPsServiceRemoteWriterRO &, PRESPsServiceRemoteWriterRW &rw) { rw.deadlineQosPolicy = {10, 0}; }},
    {"latency budget", 5, [](PRESPsServiceReaderRW &r) { r._latencyBudget = {5, 0}; },
     [](PRESPsServiceRemoteWriterRO &, PRESPsServiceRemoteWriterRW &rw) { rw.latencyBudgetQosPolicy = {10, 0}; }},
    {"destination order", 12, [](PRESPsServiceReaderRW &r) { r._destinationOrder.kind = 1; },
     [](PRESPsServiceRemoteWriterRO &, PRESPsServiceRemoteWriterRW &) {}},
    {"ownership with durability", 2, [](PRESPsServiceReaderRW &r) { r._durability.kind = 1; },
     [](PRESPsServiceRemoteWriterRO &ro, PRESPsServiceRemoteWriterRW &) { ro.ownershipQosPolicy.kind = 1; }},
};

TEST_F(ReaderMatchingTest, EachIncompatiblePolicyKeepsThePairApartAndCountsOnce) {
  // Gives each row both its partition name and its writer number: the first row uses "row10" and
  // writer 10. Readers of earlier rows stay in place, so a shared partition would let them meet
  // later writers.
  uint32_t n = 10;
  for (const IncompatibleRow &row : INCOMPATIBLE_ROWS) {
    SCOPED_TRACE(row.name);
    // Each row in a partition of its own, so that no other reader meets its writer.
    const std::string partition = "row" + std::to_string(n);
    PRESLocalEndpoint *e = addReader();
    ASSERT_NE(nullptr, e);
    setReaderPartition(e, partition.c_str());
    // The request is changed before the writer is linked, because linking is what runs the QoS
    // test.
    row.reader(*recordOf(e));
    // Two sessions: the pair is still counted once.
    MatchingRemoteWriter &w = addWriter(n++, partition.c_str(), 2, row.writer);
    ASSERT_EQ(1, linkWriter(w)) << log_.text();

    const std::vector<MatchCopy> records = matchesOf(w, e);
    ASSERT_EQ(2u, records.size()) << "every session has its record, matched or not";
    for (const MatchCopy &m : records) {
      EXPECT_EQ(0, m.rw._isMatched);
      EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID, m.rw._state);
      EXPECT_EQ(PRES_PS_SERVICE_MATCHING_NONE, m.rw._matchingKindMask);
    }
    const PRESRequestedIncompatibleQosStatus &q = recordOf(e)->statuses.requestedIncompatibleQos;
    EXPECT_EQ(1, q.totalCount);
    EXPECT_EQ(1, q.totalCountChange) << "kept for a later read: no listener took it";
    EXPECT_EQ(row.policyId, q.lastPolicyId);
    EXPECT_EQ(0, recordOf(e)->statuses.subscriptionMatch.currentCount);
    // A pair kept apart is not announced to either protocol service, although its records exist.
    EXPECT_EQ(0, protocolCount("srr", "assertRemoteWriter", e));
    EXPECT_EQ(0, protocolCount("ber", "assertRemoteWriter", e));
  }
}

// A partition mismatch is a silent non-match. The record is made as for a QoS mismatch, but the
// incompatible-QoS total stays at 0, because the endpoints are not meant to meet.
TEST_F(ReaderMatchingTest, DifferentPartitionsGiveNoMatchAndNoIncompatibility) {
  setReaderPartition(reader_, "A");
  MatchingRemoteWriter &w = addWriter(1, "B");
  // Linking reports success although nothing matched; 0 is kept for failures such as a protocol
  // assertion that did not go through.
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  const std::vector<MatchCopy> records = matchesOf(w);
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(0, records[0].rw._isMatched);
  EXPECT_EQ(0, reader()->statuses.requestedIncompatibleQos.totalCount);
  EXPECT_EQ(0, reader()->statuses.subscriptionMatch.totalCount);
  EXPECT_EQ(0, protocolCount("srr", "assertRemoteWriter", reader_));
}

// A writer marked incompatible (it announced what cannot be understood) is kept apart without the
// QoS test: the status goes out as it was.
TEST_F(ReaderMatchingTest, AnIncompatibleWriterIsKeptApartWithoutTheQosTest) {
  // Both signs of the mark must keep the writer apart, so the check cannot be for one value. The
  // first writer stays for the second round, and the zero totals therefore cover both.
  for (int32_t mark : {-1, 1}) {
    SCOPED_TRACE(mark);
    MatchingRemoteWriter &w = addWriter(mark == -1 ? 1 : 2, "", 1,
                                        [mark](PRESPsServiceRemoteWriterRO &, PRESPsServiceRemoteWriterRW &rw) {
                                          rw._isIncompatible = mark;
                                        });
    ASSERT_EQ(1, linkWriter(w)) << log_.text();
    const std::vector<MatchCopy> records = matchesOf(w);
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(0, records[0].rw._isMatched);
    EXPECT_EQ(0, reader()->statuses.requestedIncompatibleQos.totalCount);
    EXPECT_EQ(0, reader()->statuses.subscriptionMatch.totalCount);
  }
}

TEST_F(ReaderMatchingTest, AReaderWithoutAnRtpsReaderTakesNoWriter) {
  PRESLocalEndpoint *e = addReader();
  ASSERT_NE(nullptr, e);
  // Changed before either link call. The reader is then skipped from both directions and gets no
  // record at all, unlike an incompatible pair, which has one marked invalid.
  recordOf(e)->_readerKindMask = 0x2;  // only the anonymous service's reader
  MatchingRemoteWriter &w = addWriter(1);
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  EXPECT_TRUE(matchesOf(w, e).empty());
  EXPECT_EQ(1u, matchesOf(w, reader_).size());
  ASSERT_EQ(1, linkReader(e)) << log_.text();
  EXPECT_TRUE(matchesOf(w, e).empty());
}

// The topic is checked before a record is made, so the reader's record count stays 0. A pair apart
// only by QoS or partition would have raised it.
TEST_F(ReaderMatchingTest, AWriterOfAnotherTopicGetsNoRecord) {
  MatchingRemoteWriter &w = addWriter(1, "", 1, {}, true);
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  EXPECT_TRUE(matchesOf(w).empty());
  EXPECT_EQ(0, reader()->_matchRecordCount);
}

// Linking from the remote side (the writer asserted after the reader) and from the local side
// (the reader enabled after the writer) gives the same records and protocol calls.
TEST_F(ReaderMatchingTest, TheOrderOfReaderAndWriterDoesNotMatter) {
  MatchingRemoteWriter &w = addWriter(1, "", 2);
  ASSERT_EQ(1, linkWriter(w)) << log_.text();  // the reader was there first
  PRESLocalEndpoint *late = addReader();
  ASSERT_NE(nullptr, late);
  ASSERT_EQ(1, linkReader(late)) << log_.text();  // the writer was there first

  const std::vector<MatchCopy> first = matchesOf(w, reader_);
  const std::vector<MatchCopy> second = matchesOf(w, late);
  ASSERT_EQ(2u, first.size());
  ASSERT_EQ(first.size(), second.size());
  // Records are compared by position, so this also requires both lists to hold the sessions in the
  // same order.
  for (size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(i);
    const PRESPsServiceRrwRW &a = first[i].rw;
    const PRESPsServiceRrwRW &b = second[i].rw;
    EXPECT_EQ(0, std::memcmp(&first[i].key.remoteGuid, &second[i].key.remoteGuid, sizeof(MIGRtpsGuid)));
    EXPECT_EQ(a._state, b._state);
    EXPECT_EQ(a._isMatched, b._isMatched);
    EXPECT_EQ(a._matchingKindMask, b._matchingKindMask);
    EXPECT_EQ(a._noHistoricalWait, b._noHistoricalWait);
    EXPECT_EQ(a._historicalCounted, b._historicalCounted);
    EXPECT_EQ(a._isReportingSession, b._isReportingSession);
    EXPECT_EQ(a._isMatchReported, b._isMatchReported);
    EXPECT_EQ(a._isPairCounted, b._isPairCounted);
    EXPECT_EQ(0, std::memcmp(&a._remoteWriterGuid, &b._remoteWriterGuid, sizeof(MIGRtpsGuid)));
    EXPECT_EQ(first[i].ro.topicQuerySession, second[i].ro.topicQuerySession);
  }
  // Each session's object ID is 0x100 above the one before: a writer at 0x102 would have its
  // session 1 at 0x202.
  EXPECT_EQ(first[1].key.remoteGuid.objectId, first[0].key.remoteGuid.objectId + 0x100) << "session 1's key";
  EXPECT_EQ(protocolCount("srr", "assertRemoteWriter", reader_), protocolCount("srr", "assertRemoteWriter", late));
  // The equality above would also hold if both counts were 0; this fixes the number at one
  // assertion for each of the two sessions.
  EXPECT_EQ(2, protocolCount("srr", "assertRemoteWriter", late));
  EXPECT_EQ(reader()->statuses.subscriptionMatch.totalCount, recordOf(late)->statuses.subscriptionMatch.totalCount);
  EXPECT_EQ(1, recordOf(late)->statuses.subscriptionMatch.currentCount) << "two sessions, one report";
}

// Three sessions of one writer are one pair: the pair count goes up once, by one record.
TEST_F(ReaderMatchingTest, TheSessionsOfAWriterCountAsOnePair) {
  // With a start of 0 the count goes 1 after the link, 0 after the move to "B" and 1 after the
  // return, never 3, although three records change state each time.
  const int32_t pairsBefore = service_->_userRrwCount;
  MatchingRemoteWriter &w = addWriter(1, "A", 3);
  setReaderPartition(reader_, "A");
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  std::vector<MatchCopy> records = matchesOf(w);
  ASSERT_EQ(3u, records.size());
  int counted = 0;
  for (const MatchCopy &m : records) counted += m.rw._isPairCounted;
  // One record carries the pair's mark. That is how stopping three sessions lowers the service's
  // count by one and not by three.
  EXPECT_EQ(1, counted);
  EXPECT_EQ(pairsBefore + 1, service_->_userRrwCount);
  EXPECT_EQ(3, writerOf(w)._matchedReaderCount) << "every session is an active match";

  // Stopping and starting again leaves the count where it was.
  movePartition(w, "B");
  ASSERT_EQ(1, reevaluateWriter(w)) << log_.text();
  EXPECT_EQ(pairsBefore, service_->_userRrwCount);
  movePartition(w, "A");
  ASSERT_EQ(1, reevaluateWriter(w)) << log_.text();
  EXPECT_EQ(pairsBefore + 1, service_->_userRrwCount);
  records = matchesOf(w);
  counted = 0;
  for (const MatchCopy &m : records) counted += m.rw._isPairCounted;
  // After the restart exactly one record must carry the mark again; two would lower the count
  // twice at the next stop.
  EXPECT_EQ(1, counted);
}

// A writer announcing more sessions than its record was made with: only the sessions it has
// arrays for get records, and no more than a match may have.
TEST_F(ReaderMatchingTest, AnnouncedSessionsBeyondTheRecordAreNotRead) {
  MatchingRemoteWriter &one = addWriter(1, "", 1);
  MatchingRemoteWriter &five = addWriter(2, "", 5);
  MatchingRemoteWriter &many = addWriter(3, "", PRES_MAX_MATCH_SESSION_COUNT + 6);
  // The announced count is raised after the record was made, so its per-session arrays still have
  // room for one and five sessions. Trusting the count would read far past their ends.
  changeWriter(one, [](PRESPsServiceRemoteWriterRW &r) { r.sessionCount = 1000000; });
  changeWriter(five, [](PRESPsServiceRemoteWriterRW &r) { r.sessionCount = 1000000; });
  ASSERT_EQ(1, linkReader(reader_)) << log_.text();
  EXPECT_EQ(1u, matchesOf(one).size());
  EXPECT_EQ(5u, matchesOf(five).size());
  // Made with six sessions too many, this writer is cut by the match's own limit and not by the
  // size of its arrays.
  EXPECT_EQ(static_cast<size_t>(PRES_MAX_MATCH_SESSION_COUNT), matchesOf(many).size());
  // Re-evaluation goes through the sessions as well, so it must hold to the same bound as the
  // link.
  ASSERT_EQ(1, reevaluateWriter(one)) << log_.text();
  ASSERT_EQ(1, reevaluateWriter(five)) << log_.text();
  // Three writers give three current matches, however many sessions each of them has.
  EXPECT_EQ(3, reader()->statuses.subscriptionMatch.currentCount);
}

TEST_F(ReaderMatchingTest, APairLimitStopsNewPairsButNotTheSessionsOfACountedOne) {
  // Leaves room for exactly one more pair. Session 0 of the first writer takes it; session 1
  // belongs to a pair already counted and passes, while the second writer would be a new pair and
  // is refused. The test relies on the first writer being met first.
  service_->readerMatchAllocation.maximal = service_->_userRrwCount + 1;
  MatchingRemoteWriter &w1 = addWriter(1, "", 2);
  MatchingRemoteWriter &w2 = addWriter(2);
  // Reaching the limit is logged but does not make the link fail.
  ASSERT_EQ(1, linkReader(reader_)) << log_.text();
  EXPECT_EQ(2u, matchesOf(w1).size()) << "the counted pair keeps its second session";
  EXPECT_TRUE(matchesOf(w2).empty());
  EXPECT_TRUE(log_.contains("pres reader matching remote writer exceed maximum count")) << log_.text();
}

// A protocol assertion that fails for one writer's session is logged; the reader's other pairs
// still get their records and links.
TEST_F(ReaderMatchingTest, AFailedProtocolAssertionSparesTheReadersOtherPairs) {
  // Static because the replacement below is a lambda without captures, which can still name a
  // static variable.
  static MIGRtpsGuid failing;
  MatchingRemoteWriter &bad = addWriter(1);
  MatchingRemoteWriter &good = addWriter(2);
  failing = bad.guid;
  srReader_.methods.assertRemoteWriter = [](COMMENDReaderService *me, uint32_t oid, const MIGRtpsGuid *guid,
                                            const void *, const void *, const void *, REDAWorker *) {
    FakeReaderService::of(me)->note("assertRemoteWriter", oid);
    // Returns 0, the failure answer, for the one GUID and 1 for others. The call is noted first in
    // either case.
    return MIGRtpsGuid_compare(guid, &failing) == 0 ? 0 : 1;
  };
  EXPECT_EQ(0, linkReader(reader_)) << "the failure is reported at the end";
  EXPECT_TRUE(log_.contains("srr->assertRemoteWriter")) << log_.text();

  const std::vector<MatchCopy> badRecords = matchesOf(bad);
  ASSERT_EQ(1u, badRecords.size());
  // The failed pair keeps its record but is taken back to the unlinked state: no service kind, no
  // collator queue and no share in the reader's or the writer's counts.
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID, badRecords[0].rw._state);
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_NONE, badRecords[0].rw._matchingKindMask);
  EXPECT_EQ(nullptr, badRecords[0].rw._collatorRemoteWriterQueue) << "its queue went back";
  const std::vector<MatchCopy> goodRecords = matchesOf(good);
  ASSERT_EQ(1u, goodRecords.size());
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, goodRecords[0].rw._state);
  EXPECT_EQ(1, reader()->statuses.subscriptionMatch.currentCount);
  EXPECT_EQ(1, reader()->_historicalPendingCount) << "only the linked pair owes historical data";
  EXPECT_EQ(0, writerOf(bad)._matchedReaderCount);
}

// A subscriber ordered by group registers the data sessions of every group-scope writer in its
// virtual writer list, of its topic or not; a writer of another topic gets no record.
TEST_F(ReaderMatchingTest, AGroupOrderedReaderRegistersTheDataSessionsOfGroupWriters) {
  // The scope is a property the collator is made with, so the collator is replaced. The reader's
  // record has its own copy of the scope, set below to agree with it.
  remakeCollator(reader_, [](PRESCstReaderCollatorProperty &p) {
    p.presentationQos.accessScope = PRES_GROUP_PRESENTATION_QOS;
    p.reliabilityQos.acknowledgmentKind = PRES_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE;
  });
  reader()->_groupAccessScope = PRES_GROUP_PRESENTATION_QOS;
  PRESReaderQueueVirtualWriterList *list = PRESCstReaderCollator_getVirtualWriterList(collator());
  ASSERT_NE(nullptr, list);
  // No channels, two sessions and a topic-query session count: session 1 replies to topic queries.
  MatchingRemoteWriter &w = addWriter(
      1, "", 2,
      [](PRESPsServiceRemoteWriterRO &ro, PRESPsServiceRemoteWriterRW &) {
        ro.presentationQosPolicy.accessScope = PRES_GROUP_PRESENTATION_QOS;
        ro._topicQuerySessionCount = 1;
      },
      true);
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  // Registration in the list and having a match record are separate: the other topic rules out the
  // record, yet the group-ordered reader still has to know the writer.
  EXPECT_TRUE(matchesOf(w).empty());
  EXPECT_EQ(1, PRESReaderQueueVirtualWriterList_existsRemoteWriter(list, &w.guid));
  // Session 1's GUID is the writer's with 0x100 added to the object ID. Of two sessions one is for
  // topic queries, which leaves session 0 as the only data session to register.
  MIGRtpsGuid topicQuerySession = w.guid;
  topicQuerySession.objectId += 0x100;
  EXPECT_EQ(0, PRESReaderQueueVirtualWriterList_existsRemoteWriter(list, &topicQuerySession));
}

// The topic-query sessions come last: with two sessions and one of them for topic queries, index 0
// carries data and index 1 is marked. Its record is excused from the historical wait, so the
// pending count is 1 and not 2.
TEST_F(ReaderMatchingTest, ATopicQuerySessionOwesNoHistoricalData) {
  MatchingRemoteWriter &w = addWriter(1, "", 2, [](PRESPsServiceRemoteWriterRO &ro, PRESPsServiceRemoteWriterRW &) {
    ro._topicQuerySessionCount = 1;
  });
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  const std::vector<MatchCopy> records = matchesOf(w);
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(0, records[0].ro.topicQuerySession);
  EXPECT_EQ(1, records[1].ro.topicQuerySession);
  EXPECT_EQ(1, records[1].rw._noHistoricalWait);
  EXPECT_EQ(1, reader()->_historicalPendingCount) << "only the data session owes historical data";
}

// What the reliable service was last asked to assert: the session and its channel's locators.
struct AssertedSession {
  uint32_t objectId = 0;
  // Starts at -1 so that a call which passed no locators, giving 0, differs from no call at all.
  int32_t multicastCount = -1;
  uint32_t firstMulticastPort = 0;
  int32_t windowSize = 0;
};
// Holds the latest call only and is overwritten by the next, so the test also checks that there
// was exactly one. It is global because the lambda that fills it captures nothing.
AssertedSession g_asserted;

// A writer of two channels whose second channel's filter cannot pass the reader's filter: the
// reader is linked on the first channel's session with that channel's locators only.
TEST_F(ReaderMatchingTest, AMultiChannelWriterIsLinkedOnTheChannelsTheReadersFilterPasses) {
  // The reader will ask for x < 3. A value such as 2 also passes x < 5, so the first channel can
  // serve it; no value is both below 3 and above 10, so the second cannot.
  std::string expressions[2] = {"x < 5", "x > 10"};
  PRESLocatorFilterProperty channels[2]{};
  for (uint32_t i = 0; i < 2; ++i) {
    std::string &text = expressions[i];
    // The length counts the terminator: "x < 5" has 5 characters and is given as 6. The bytes stay
    // in the local strings, which must outlive their use by the writer's record.
    channels[i].filterExpression = {static_cast<uint32_t>(text.size() + 1), static_cast<uint32_t>(text.size() + 1),
                                    reinterpret_cast<uint8_t *>(text.data())};
    channels[i].locators.count = 1;
    channels[i].locators.locators[0].kind = 1;
    // The ports 7500 and 7501 tell the channels apart in the assertion that is captured below.
    channels[i].locators.locators[0].port = 7500 + i;
  }
  char filterName[PRES_LOCATOR_FILTER_NAME_SIZE] = "Sql";
  // Kept because the name and expression are about to point to string literals that the reader
  // does not own; the original is put back at the end.
  const PRESContentFilterProperty kept = reader()->_contentFilterProperty;
  reader()->_contentFilterProperty.filterName = const_cast<char *>("Sql");
  reader()->_contentFilterProperty.filterExpression = const_cast<char *>("x < 3");
  srReader_.methods.assertRemoteWriter = [](COMMENDReaderService *me, uint32_t oid, const MIGRtpsGuid *guid,
                                            const void *, const void *, const void *property, REDAWorker *) {
    const auto *p = static_cast<const COMMENDSrReaderServiceRemoteWriterProperty *>(property);
    g_asserted = {guid->objectId, p->multicastLocatorCount, p->multicastLocators[0].port, p->windowSize};
    return FakeReaderService::of(me)->note("assertRemoteWriter", oid);
  };
  MatchingRemoteWriter &w = addWriter(1, "", 2, [&](PRESPsServiceRemoteWriterRO &, PRESPsServiceRemoteWriterRW &rw) {
    rw.locatorFilter._seq_maximum = rw.locatorFilter._seq_length = 2;
    rw.locatorFilter._seq_buffer = channels;
    rw.locatorFilter._filter_name = filterName;
  });
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  const std::vector<MatchCopy> records = matchesOf(w);
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, records[0].rw._state);
  EXPECT_EQ(0, records[1].rw._isMatched);
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID, records[1].rw._state);
  // Two sessions but one assertion: the session of the channel that cannot match is not announced
  // to the protocol.
  EXPECT_EQ(1, protocolCount("srr", "assertRemoteWriter", reader_));
  // Session 0 uses the writer's own object ID, without an offset.
  EXPECT_EQ(w.guid.objectId, g_asserted.objectId);
  EXPECT_EQ(1, g_asserted.multicastCount);
  EXPECT_EQ(7500u, g_asserted.firstMulticastPort);
  EXPECT_EQ(64, g_asserted.windowSize) << "the writer's send queue size";
  EXPECT_EQ(1, reader()->statuses.subscriptionMatch.currentCount);
  // The channels are the test's, not the pool's.
  changeWriter(w, [](PRESPsServiceRemoteWriterRW &r) { r.locatorFilter = PRESLocatorFilterQosProperty{}; });
  reader()->_contentFilterProperty = kept;
}

TEST_F(ReaderMatchingTest, ABestEffortReaderIsLinkedInTheBestEffortService) {
  PRESLocalEndpoint *e = addReader(false);
  ASSERT_NE(nullptr, e);
  // The separate partition keeps the fixture's reliable reader away from this writer.
  setReaderPartition(e, "BE");
  MatchingRemoteWriter &w = addWriter(1, "BE");
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  const std::vector<MatchCopy> records = matchesOf(w, e);
  ASSERT_EQ(1u, records.size());
  // The writer is the same reliable one as elsewhere. A best-effort request accepts that offer,
  // and the service is then chosen by what the reader asked for.
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_BEST_EFFORT, records[0].rw._matchingKindMask);
  EXPECT_EQ(1, protocolCount("ber", "assertRemoteWriter", e));
  EXPECT_EQ(0, protocolCount("srr", "assertRemoteWriter", e));
}

TEST_F(ReaderMatchingTest, ADelegatedReliabilityPairUsesTheBestEffortServiceAndWaitsForNoHistory) {
  PRESPsServiceReaderRW *r = reader();
  // The reader still asks for reliability; this switch alone moves the pair to the best-effort
  // service.
  r->_delegateReliability = 1;
  // Direct communication is needed here: without it a TRANSIENT reader is kept apart from a
  // current writer, as the durability service rule's table shows. The writer's kind is raised to 2
  // as well, so that its offer meets the request.
  r->_durability = {2, 1};  // TRANSIENT with direct communication
  MatchingRemoteWriter &w = addWriter(1, "", 1, [](PRESPsServiceRemoteWriterRO &ro, PRESPsServiceRemoteWriterRW &) {
    ro.durabilityQosPolicy.kind = 2;
  });
  ASSERT_EQ(1, linkWriter(w)) << log_.text();
  const std::vector<MatchCopy> records = matchesOf(w);
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_BEST_EFFORT, records[0].rw._matchingKindMask);
  EXPECT_EQ(1, records[0].rw._noHistoricalWait);
  EXPECT_EQ(0, reader()->_historicalPendingCount);
}

TEST_F(ReaderMatchingTest, TheDurabilityServiceRule) {
  struct Row {
    int32_t readerKind, directCommunication, readerServiceKind, writerServiceKind;
    int8_t major, minor;
    int expected;
  };
  // The pair is kept apart only when every condition holds: reader kind 2 or 3, no direct
  // communication, neither side a durability service, and a writer of version 5.1 or later. The
  // first two rows meet them all; the others each break one. For {2, 0, 0, 0, 5, 0, 1} that is the
  // version, since 5.0 comes before 5.1.
  const Row rows[] = {
      {2, 0, 0, 0, 5, 3, 0},  // TRANSIENT reader, current writer: apart
      {3, 0, 0, 0, 5, 1, 0},  // PERSISTENT, 5.1 is already current
      {2, 0, 0, 0, 4, 5, 1},  // an older writer
      {2, 0, 0, 0, 5, 0, 1},
      {2, 0, 0, 1, 5, 3, 1},  // the writer is a durability service
      {2, 0, 1, 0, 5, 3, 1},  // the reader is one
      {2, 1, 0, 0, 5, 3, 1},  // direct communication
      {1, 0, 0, 0, 5, 3, 1},  // TRANSIENT_LOCAL
      {0, 0, 0, 0, 5, 3, 1},  // VOLATILE
  };
  for (const Row &row : rows) {
    // The rule is called directly on zeroed records, so only the fields set here can decide the
    // answer.
    PRESPsServiceReaderRW r{};
    r._durability = {row.readerKind, row.directCommunication};
    r._serviceKind = row.readerServiceKind;
    PRESPsServiceRemoteWriterRO w{};
    w.serviceQosPolicy.kind = row.writerServiceKind;
    w.ProductVersion = {row.major, row.minor, 0, 0};
    EXPECT_EQ(row.expected, PRESPsService_isReaderDurabilityServiceCompatible(&r, &w))
        << row.readerKind << " " << row.directCommunication << " " << row.readerServiceKind << " "
        << row.writerServiceKind << " " << int(row.major) << "." << int(row.minor);
  }
}

TEST_F(ReaderMatchingTest, AssertingAnExistingKeyReturnsItsRecordUnchanged) {
  PRESPsServiceMatchingKey key{};
  key.remoteGuid = guidOf(7, 0x102);
  key.localObjectId = readerObjectId();
  PRESPsServiceRrwRO ro{};
  ro.readerWR = reinterpret_cast<PRESPsReader *>(reader_)->selfReference;
  auto *c = static_cast<REDACursor *>(
      REDAWorker_assertObject(worker_, service_->tables.readerMatchCursor[0]->_objectPerWorker));
  ASSERT_TRUE(REDACursor_start(c, nullptr));
  // The cursor holds the table lock through both rounds, the removal and the refused call, until
  // it is finished.
  ASSERT_TRUE(REDACursor_lockTable(c, nullptr));
  // The round number is also the expected "existed" answer: 0 when the record is made, 1 when it
  // is found.
  for (int round = 0; round < 2; ++round) {
    PRESPsServiceRrwRW *rw = nullptr;
    int existed = -1;
    ASSERT_EQ(1, PRESPsService_assertRemoteWriterInRrwTable(&rw, &existed, reader(), c, nullptr, &key, &ro,
                                                            service_->_tableEa));
    EXPECT_EQ(round, existed);
    // Marks the new record in the first round. The second round must still see the mark, which
    // shows that an existing record is not initialised again.
    if (round == 0) rw->_state = PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID;
    EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID, rw->_state);
    // Ends the access to the read-write area that the call handed out, before the next round asks
    // for it again.
    REDACursor_finishReadWriteArea(c);
    EXPECT_EQ(1, reader()->_matchRecordCount);
  }
  ASSERT_TRUE(REDACursor_gotoKeyEqual(c, nullptr, &key));
  // The record was made by hand with no linked writer behind it, so the test takes it out again
  // itself.
  ASSERT_TRUE(REDACursor_removeRecord(c, nullptr, nullptr));
  PRESPsServiceRrwRW *rw = nullptr;
  // Without the reader's record the call is refused with 0 and a precondition line, even though
  // the key is free again.
  EXPECT_EQ(0, PRESPsService_assertRemoteWriterInRrwTable(&rw, nullptr, nullptr, c, nullptr, &key, &ro, nullptr));
  REDACursor_finish(c);
  EXPECT_TRUE(log_.contains("rwReader == ((void *)0)"));
}

}  // namespace
}  // namespace korvane::test
