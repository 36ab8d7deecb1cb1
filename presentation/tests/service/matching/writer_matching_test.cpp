// Writer-side matching over a real service with recording writer services: linking from either
// side, the pair tests (topic, kinds, partitions, durability, QoS) with what each counts, the
// writer services that take the reader per channel, re-evaluation from unmatched to matched and
// back, one failing pair among several, the record limit, and the writer-matching iterator.
#include "presentation/service/matching/writer_matching.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/service/endpoints/endpoint_teardown.h"
#include "presentation/service/matching/filtered_remote_reader.h"
#include "presentation/tests/fixtures/packed_filter_property.h"
#include "presentation/tests/service/writer_matching_fixture.h"
#include "rtps/filter_status.h"

namespace korvane::test {
namespace {

// Adds nothing to the fixture; it only names the group of plain cases, while the table-driven
// suites derive from the same fixture with a row type of their own.
class WriterMatchingTest : public WriterMatchingFixture {};

// Runs the GUID through the topic's own conversion and compares the result with the reported
// handle byte by byte. The two handles have different types, so the comparison is only meaningful
// while their sizes agree, which the static assertion holds at compile time.
bool handleNames(const PRESInstanceHandle &handle, const MIGRtpsGuid &guid) {
  PRESTypePluginInstanceHandle expected{};
  PRESTopic_guidToInstanceHandle(&expected, &guid);
  static_assert(sizeof expected == sizeof handle, "instance handles of one form");
  return std::memcmp(&expected, &handle, sizeof handle) == 0;
}

// ---------------------------------------------------------------------------------------------
// A compatible pair, from either side.
// ---------------------------------------------------------------------------------------------
struct SideRow {
  // Becomes the suffix of the generated test name, so within its table it has to be unique and
  // made of characters that GoogleTest accepts there.
  const char *name;
  int32_t writerReliable;
  int32_t readerReliable;
  // Used twice: as the channel count given to the writer, and as the number of assert calls
  // expected for each reader, since every channel has to take the reader once.
  int32_t channels;
  // The kinds expected in the match record. In the table they follow the reader's reliability: a
  // best-effort reader gives the best-effort kind even when the writer is reliable.
  uint32_t mask;
  // The label under which the recording services note the call, "srw" or "bew"; it tells which
  // writer service took the reader.
  const char *service;
};

class CompatiblePairTest : public WriterMatchingFixture, public ::testing::WithParamInterface<SideRow> {};

// Links two readers that differ only in their id, the first from the writer's side and the second
// from the reader's, and then compares what each left behind: the match record and the list of
// protocol calls. Both readers stay linked, so the status counts run 1, then 2.
TEST_P(CompatiblePairTest, EitherOrderGivesTheSameRecordAndProtocolCalls) {
  const SideRow row = GetParam();
  rw_->_isReliable = row.writerReliable;
  setChannels(row.channels);
  // The same reader, once linked from the writer's side and once (a second reader) from its own.
  std::vector<ReaderCall> asserted[2];
  PRESPsServiceWrrRW records[2]{};
  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order == 0 ? "writer first" : "reader first");
    // Ids 1 and 2 give distinct GUIDs, so the second pass makes a new pair instead of finding the
    // first one again.
    RemoteReaderSpec reader = compatibleReader(1 + static_cast<uint32_t>(order));
    reader.ro.isReliable = row.readerReliable;
    // Taken before the reader is added. In the second pass it already holds the first reader's
    // calls, so later checks compare against this base and not against zero.
    const size_t callsBefore = callsOf("assert").size();
    const REDAWeakReference readerWR = addReader(reader);
    ASSERT_EQ(1, order == 0 ? linkFromWriter() : linkFromReader(readerWR)) << log_.text();
    ASSERT_TRUE(findMatch(reader.guid, &records[order]));
    EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, records[order]._state);
    EXPECT_EQ(1, records[order]._isMatched);
    EXPECT_EQ(row.mask, records[order]._matchingKindMask);
    EXPECT_EQ(1, records[order]._isMatchReported);
    EXPECT_EQ(order + 1, matched().currentCount);
    EXPECT_EQ(order + 1, matched().totalCount);
    EXPECT_TRUE(handleNames(matched().lastSubscriptionHandle, reader.guid));
    for (const ReaderCall &c : callsOf("assert")) {
      // The reader's own object id is replaced by 0. The two passes use different readers, and
      // without this the lists could not be compared for equality after the loop.
      if (c.readerObjectId == reader.guid.objectId) asserted[order].push_back({c.service, c.operation, c.objectId, 0});
    }
    // The total may grow only by this reader's calls. When the second reader is linked, the first
    // one must not be asserted again.
    EXPECT_EQ(callsBefore + asserted[order].size(), callsOf("assert").size());
    // A second link of the same pair, from either side, changes nothing.
    ASSERT_EQ(1, linkFromWriter());
    ASSERT_EQ(1, linkFromReader(readerWR));
    EXPECT_EQ(callsBefore + asserted[order].size(), callsOf("assert").size());
    EXPECT_EQ(order + 1, matched().totalCount);
  }
  // Only the bytes in front of _writerFilterNode are compared; that member and what follows it are
  // left out. Both copies start zeroed, so bytes that are not filled in do not differ by chance.
  EXPECT_EQ(0, std::memcmp(&records[0], &records[1], offsetof(PRESPsServiceWrrRW, _writerFilterNode)));
  EXPECT_EQ(asserted[0], asserted[1]);
  ASSERT_EQ(static_cast<size_t>(row.channels), asserted[0].size());
  for (int32_t i = 0; i < row.channels; ++i) {
    EXPECT_EQ(row.service, asserted[0][i].service);
    // Channel ids are 256 apart, which leaves the low byte, the RTPS entity kind, unchanged. A
    // writer with id 0x102 would use 0x102 for channel 0 and 0x202 for channel 1.
    EXPECT_EQ(writerOid() + static_cast<uint32_t>(i) * 256u, asserted[0][i].objectId);
  }
  // The count is of pairs, not of channels: two readers give 2 in the rows with one channel and in
  // those with two.
  EXPECT_EQ(2, service_->_userWrrCount);
}

// The third row is the telling one: a reliable writer with two channels meets a best-effort
// reader, and both channels must hand it to the best-effort service.
INSTANTIATE_TEST_SUITE_P(
    Rows, CompatiblePairTest,
    ::testing::Values(SideRow{"ReliableReaderOfAReliableWriter", 1, 1, 1, PRES_PS_SERVICE_MATCHING_RELIABLE, "srw"},
                      SideRow{"TwoChannelsAssertTheReaderInEach", 1, 1, 2, PRES_PS_SERVICE_MATCHING_RELIABLE, "srw"},
                      SideRow{"BestEffortReaderOfAReliableWriter", 1, 0, 2, PRES_PS_SERVICE_MATCHING_BEST_EFFORT, "bew"},
                      SideRow{"BestEffortPair", 0, 0, 1, PRES_PS_SERVICE_MATCHING_BEST_EFFORT, "bew"}),
    [](const ::testing::TestParamInfo<SideRow> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Pairs that do not match.
// ---------------------------------------------------------------------------------------------
struct IncompatibleRow {
  const char *name;
  // Applied before the pair is linked. It receives both sides because some rows weaken what the
  // writer offers, others raise what the reader asks for, and the latency budget row sets both.
  std::function<void(PRESPsServiceWriterRW *, RemoteReaderSpec *)> change;
  // The policy id that the offered-incompatible status has to name afterwards. Reliability and
  // acknowledgement kind share id 11, so those two rows cannot be told apart by it.
  int32_t lastPolicyId;
};

class IncompatiblePairTest : public WriterMatchingFixture,
                             public ::testing::WithParamInterface<IncompatibleRow> {};

// An incompatible pair is an ordinary outcome, so linking still returns 1. The pair gets a record
// that is unmatched, in the INVALID state and without kinds, no writer service hears of the
// reader, and the incompatible total rises by exactly one.
TEST_P(IncompatiblePairTest, NoMatchAndTheOfferedIncompatibleTotalRisesOnce) {
  const IncompatibleRow &row = GetParam();
  RemoteReaderSpec reader = compatibleReader(1);
  row.change(rw_, &reader);
  // The total is compared with this starting value, so the test does not depend on the fixture
  // beginning at zero.
  const int32_t before = offered().totalCount;
  addReader(reader);
  ASSERT_EQ(1, linkFromWriter()) << log_.text();
  PRESPsServiceWrrRW m{};
  ASSERT_TRUE(findMatch(reader.guid, &m));
  EXPECT_EQ(0, m._isMatched);
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID, m._state);
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_NONE, m._matchingKindMask);
  EXPECT_EQ(before + 1, offered().totalCount);
  EXPECT_EQ(row.lastPolicyId, offered().lastPolicyId);
  EXPECT_TRUE(callsOf("assert").empty());
  EXPECT_EQ(0, matched().currentCount);
  // Linking again from the reader's side counts nothing more.
  ASSERT_EQ(1, linkFromWriter());
  // Evaluating the same incompatible pair again must not raise the total; it counts pairs found
  // incompatible, not evaluations.
  EXPECT_EQ(before + 1, offered().totalCount);
}

// The first row changes the writer, LatencyBudget changes both sides, and the remaining rows
// change the reader. One policy is broken per row except in the last.
INSTANTIATE_TEST_SUITE_P(
    Rows, IncompatiblePairTest,
    ::testing::Values(
        IncompatibleRow{"Reliability", [](PRESPsServiceWriterRW *w, RemoteReaderSpec *) { w->_isReliable = 0; }, 11},
        IncompatibleRow{"AcknowledgementKind",
                        [](PRESPsServiceWriterRW *, RemoteReaderSpec *r) { r->ro.acknowledgmentKind = 1; }, 11},
        IncompatibleRow{"Ownership",
                        [](PRESPsServiceWriterRW *, RemoteReaderSpec *r) { r->ro.ownershipQosPolicy.kind = 1; }, 6},
        IncompatibleRow{"Presentation",
                        [](PRESPsServiceWriterRW *, RemoteReaderSpec *r) { r->ro.presentationQosPolicy.accessScope = 1; },
                        3},
        IncompatibleRow{"Liveliness",
                        [](PRESPsServiceWriterRW *, RemoteReaderSpec *r) { r->ro.livelinessQosPolicy.kind = 1; }, 8},
        IncompatibleRow{"Durability",
                        [](PRESPsServiceWriterRW *, RemoteReaderSpec *r) { r->ro.durabilityQosPolicy.kind = 1; }, 2},
        IncompatibleRow{"Deadline",
                        [](PRESPsServiceWriterRW *, RemoteReaderSpec *r) { r->rw.deadlineQosPolicy = {1, 0}; }, 4},
        IncompatibleRow{"LatencyBudget",
                        [](PRESPsServiceWriterRW *w, RemoteReaderSpec *r) {
                          // The writer offers a budget of 2 where the reader asks for at most 1.
                          // An offer longer than the request is what makes this policy
                          // incompatible.
                          w->_latencyBudget = {2, 0};
                          r->rw.latencyBudgetQosPolicy = {1, 0};
                        },
                        5},
        IncompatibleRow{"DestinationOrder",
                        [](PRESPsServiceWriterRW *, RemoteReaderSpec *r) { r->ro.destinationOrderQosPolicy.kind = 1; },
                        12},
        IncompatibleRow{"OwnershipWithDurabilityEndsAtDurability",
                        [](PRESPsServiceWriterRW *, RemoteReaderSpec *r) {
                          // Two policies fail here, yet the total may rise only by one and the
                          // last policy must be durability (2), not ownership (6). A single pair
                          // is thus counted once, under the policy at which its evaluation ends.
                          r->ro.ownershipQosPolicy.kind = 1;
                          r->ro.durabilityQosPolicy.kind = 1;
                        },
                        2}),
    [](const ::testing::TestParamInfo<IncompatibleRow> &info) { return std::string(info.param.name); });

// Pairs that stay apart without any policy being blamed. Some are recorded as unmatched, others
// are passed over before a record is made.
struct UnmatchedRow {
  const char *name;
  // Takes the whole fixture where the other table takes the writer's record, because rows here
  // create partitions or need the reference of the second topic type.
  std::function<void(WriterMatchingFixture *, RemoteReaderSpec *)> change;
  bool recorded;            // a record is made, unmatched
  int inconsistentTopics;   // the topic's inconsistent count rises
};

class UnmatchedPairTest : public WriterMatchingFixture, public ::testing::WithParamInterface<UnmatchedRow> {};

// Checks that the pair neither matches nor touches the offered-incompatible status. Linking still
// succeeds, since finding nothing to match is not an error.
TEST_P(UnmatchedPairTest, NoMatchAndNoIncompatibility) {
  const UnmatchedRow &row = GetParam();
  RemoteReaderSpec reader = compatibleReader(1);
  row.change(this, &reader);
  // The whole status is kept, since both the total and the last policy id have to come through
  // unchanged.
  const PRESOfferedIncompatibleQosStatus before = offered();
  addReader(reader);
  ASSERT_EQ(1, linkFromWriter()) << log_.text();
  PRESPsServiceWrrRW m{};
  // The lookup result is itself the expectation: rows with recorded set to false must leave no
  // record at all, and then m holds nothing worth checking.
  EXPECT_EQ(row.recorded, findMatch(reader.guid, &m));
  if (row.recorded) {
    EXPECT_EQ(0, m._isMatched);
    EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID, m._state);
  }
  EXPECT_EQ(before.totalCount, offered().totalCount);
  EXPECT_EQ(before.lastPolicyId, offered().lastPolicyId);
  EXPECT_TRUE(callsOf("assert").empty());
  // The total is checked and not the current count, which would also be 0 after a match that came
  // and went.
  EXPECT_EQ(0, matched().totalCount);
}

// Only the partition and the transient rows leave a record. Another topic, a wrong reader kind or
// a reader not yet asserted stops the pair earlier. The two kind rows differ from a compatible
// reader only in the object id; 0x104, for instance, ends in the RTPS kind for a reader without a
// key.
INSTANTIATE_TEST_SUITE_P(
    Rows, UnmatchedPairTest,
    ::testing::Values(
        UnmatchedRow{"DifferentPartitions",
                     [](WriterMatchingFixture *f, RemoteReaderSpec *r) {
                       // Writer in "A", reader in "B": with no partition in common the two do not
                       // communicate, but in DDS this is not a QoS incompatibility, so the status
                       // must stay as it was.
                       f->setWriterPartition("A");
                       r->rw.partitionWR = f->partition("B");
                     },
                     true, 0},
        UnmatchedRow{"TransientReaderOfAnOrdinaryWriter",
                     [](WriterMatchingFixture *, RemoteReaderSpec *r) { r->ro.durabilityQosPolicy.kind = 2; }, true, 0},
        UnmatchedRow{"AnotherTopic",
                     [](WriterMatchingFixture *f, RemoteReaderSpec *r) { r->ro.topicTypeWR = f->otherTopicTypeWR_; },
                     false, 0},
        UnmatchedRow{"UnkeyedReaderOfAKeyedWriter",
                     [](WriterMatchingFixture *, RemoteReaderSpec *r) { r->guid.objectId = 0x104; }, false, 1},
        UnmatchedRow{"VirtualReaderKind",
                     [](WriterMatchingFixture *, RemoteReaderSpec *r) { r->guid.objectId = 0x13D; }, false, 1},
        UnmatchedRow{"NotYetAsserted", [](WriterMatchingFixture *, RemoteReaderSpec *r) { r->rw.isAsserted = 0; },
                     false, 0}),
    [](const ::testing::TestParamInfo<UnmatchedRow> &info) { return std::string(info.param.name); });

// Covers the durability-service condition twice: through linking, where a transient reader with
// direct communication matches, and then by calling the predicate alone with one input changed at
// a time.
TEST_F(WriterMatchingTest, TransientReaderWithDirectCommunicationMatches) {
  RemoteReaderSpec reader = compatibleReader(1);
  // Kind 2 with direct communication on. The writer is raised to kind 2 as well on the next line,
  // so ordinary durability cannot be what decides the result.
  reader.ro.durabilityQosPolicy = {2, 1};
  rw_->_durability.kind = 2;
  addReader(reader);
  ASSERT_EQ(1, linkFromWriter()) << log_.text();
  PRESPsServiceWrrRW m{};
  ASSERT_TRUE(findMatch(reader.guid, &m));
  EXPECT_EQ(1, m._isMatched);
  EXPECT_EQ(1, PRESPsService_isDurabilityServiceCompatible(rw_, &reader.ro));
  // Only the local specification changes. The predicate is given it directly, so the linked record
  // plays no part in this and the following checks.
  reader.ro.durabilityQosPolicy.direct_communication = 0;
  EXPECT_EQ(0, PRESPsService_isDurabilityServiceCompatible(rw_, &reader.ro));
  // With the writer's _serviceKind at 1 the same reader is accepted although it still has no
  // direct communication, so either condition is enough.
  rw_->_serviceKind = 1;
  EXPECT_EQ(1, PRESPsService_isDurabilityServiceCompatible(rw_, &reader.ro));
}

// ---------------------------------------------------------------------------------------------
// Re-evaluation.
// ---------------------------------------------------------------------------------------------
TEST_F(WriterMatchingTest, ReaderPartitionChangeMatchesAndUnmatchesWithEveryAssertRemoved) {
  setChannels(2);
  setWriterPartition("A");
  RemoteReaderSpec reader = compatibleReader(1);
  reader.rw.partitionWR = partition("B");
  const REDAWeakReference readerWR = addReader(reader);
  ASSERT_EQ(1, linkFromReader(readerWR)) << log_.text();
  EXPECT_EQ(0, matched().totalCount);
  const REDAWeakReference a = partition("A");
  const REDAWeakReference b = partition("B");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The table record is changed first and the matching is told afterwards; the call that follows
    // re-evaluates the pair from what the record then holds.
    ASSERT_TRUE(modifyRecord<PRESPsServiceRemoteReaderRW>(
        service_->tables.remoteReaderCursor[0], readerWR,
        [&](PRESPsServiceRemoteReaderRW &rw, const void *, const void *) { rw.partitionWR = a; }));
    ASSERT_EQ(1, PRESPsService_modifyRemoteReaderInWrrTable(service_, &readerWR, worker_)) << log_.text();
    PRESPsServiceWrrRW m{};
    ASSERT_TRUE(findMatch(reader.guid, &m));
    EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, m._state);
    EXPECT_EQ(PRES_PS_SERVICE_MATCHING_RELIABLE, m._matchingKindMask);
    EXPECT_EQ(1, matched().currentCount);
    EXPECT_EQ(round + 1, matched().totalCount);
    // Recorded calls accumulate over the rounds: two channels give 2 after the first match and 4
    // after the second. A re-match has to assert the reader in both channels again.
    EXPECT_EQ(2u * (round + 1), callsOf("assert").size());
    ASSERT_TRUE(modifyRecord<PRESPsServiceRemoteReaderRW>(
        service_->tables.remoteReaderCursor[0], readerWR,
        [&](PRESPsServiceRemoteReaderRW &rw, const void *, const void *) { rw.partitionWR = b; }));
    ASSERT_EQ(1, PRESPsService_modifyRemoteReaderInWrrTable(service_, &readerWR, worker_)) << log_.text();
    ASSERT_TRUE(findMatch(reader.guid, &m));
    EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID, m._state);
    EXPECT_EQ(PRES_PS_SERVICE_MATCHING_NONE, m._matchingKindMask);
    // The reported flag survives the unmatching while state and kinds are reset, so a record with
    // the flag set is not necessarily matched at present.
    EXPECT_EQ(1, m._isMatchReported);
    EXPECT_EQ(0, matched().currentCount);
    EXPECT_TRUE(everyAssertRemoved());
  }
  // Four partition changes later the incompatible total is still 0: losing a match through
  // partitions is never charged to a policy.
  EXPECT_EQ(0, offered().totalCount);
}

// A reader without positive acknowledgements that a partition change unmatches: the reliable
// writer service reports the writer's changed acknowledgement mode from inside its
// removeRemoteReader, and the report reaches the writer, whose record the re-evaluation does not
// hold claimed while the service runs.
TEST_F(WriterMatchingTest, AReaderLostByItsOwnChangeLetsTheWriterLearnItsAckMode) {
  setWriterPartition("A");
  RemoteReaderSpec reader = compatibleReader(1);
  reader.rw.partitionWR = partition("A");
  reader.rw.disablePositiveAcks = 1;
  const REDAWeakReference readerWR = addReader(reader);
  ASSERT_EQ(1, linkFromReader(readerWR)) << log_.text();
  ASSERT_EQ(1, matched().currentCount);
  // What the writer service reported when it took the reader.
  ASSERT_EQ(1, reportAckModeChanged(0, 0, 1)) << log_.text();
  // Makes sure the flag is really up before the change, as otherwise finding it at 0 at the end
  // would prove nothing.
  ASSERT_EQ(1, rw_->_positiveAcksDisabledByReaders);
  // The replacement method is a plain function pointer, so its lambda cannot capture and reaches
  // its data through statics. They outlive one run of the test, which is why the vector is cleared
  // and s_recording is assigned afresh each time.
  static std::vector<int> s_answers;
  s_answers.clear();
  const auto recording = srWriter_.methods.removeRemoteReader;
  static decltype(srWriter_.methods.removeRemoteReader) s_recording = nullptr;
  s_recording = recording;
  srWriter_.methods.removeRemoteReader = [](COMMENDWriterService *me, uint32_t oid, const MIGRtpsGuid *guid,
                                            REDAWorker *worker) {
    // The report is made from inside the removal, at the moment when the re-evaluation is still
    // running. Its answer is kept because the lambda is no place for an assertion on the outcome.
    s_answers.push_back(reportAckModeChanged(0, 0, 0));
    // Passes the call on to the recording fake, so that the removal is noted and
    // everyAssertRemoved can still pair it with its assert.
    return s_recording(me, oid, guid, worker);
  };
  const REDAWeakReference b = partition("B");
  ASSERT_TRUE(modifyRecord<PRESPsServiceRemoteReaderRW>(
      service_->tables.remoteReaderCursor[0], readerWR,
      [&](PRESPsServiceRemoteReaderRW &rw, const void *, const void *) { rw.partitionWR = b; }));
  // From here on the log holds only what the re-evaluation writes, so the two message counts at
  // the end are not disturbed by the set-up.
  log_.clear();

  const int modified = PRESPsService_modifyRemoteReaderInWrrTable(service_, &readerWR, worker_);
  // Put back before the first assertion on the result, because a failing ASSERT leaves the test at
  // once and would otherwise leave the replacement installed for the teardown.
  srWriter_.methods.removeRemoteReader = recording;

  ASSERT_EQ(1, modified) << log_.text();
  EXPECT_EQ(0, matched().currentCount);
  EXPECT_TRUE(everyAssertRemoved());
  // One removal and therefore one report. An empty vector would mean the service was never asked
  // to remove the reader, and the following check would have nothing to look at.
  ASSERT_EQ(1u, s_answers.size());
  EXPECT_EQ(1, s_answers[0]) << log_.text();
  EXPECT_EQ(0, rw_->_positiveAcksDisabledByReaders);
  EXPECT_EQ(0, log_.count("!freeze")) << log_.text();
  EXPECT_EQ(0, log_.count("!get pres psWriter")) << log_.text();
}

// The same change seen from the writer: its own reference is passed, and its pairs are evaluated
// again. The sequence is unmatched, matched, an unchanged repeat, then unmatched.
TEST_F(WriterMatchingTest, WriterPartitionChangeMatchesAndUnmatches) {
  setWriterPartition("A");
  RemoteReaderSpec reader = compatibleReader(1);
  reader.rw.partitionWR = partition("B");
  addReader(reader);
  ASSERT_EQ(1, linkFromWriter());
  setWriterPartition("B");
  ASSERT_EQ(1, PRESPsService_modifyLocalWriterInWrrTable(service_, &rw_->endpoint.selfReference, worker_))
      << log_.text();
  EXPECT_EQ(1, matched().currentCount);
  EXPECT_EQ(1u, callsOf("assert").size());
  // Unchanged: nothing happens.
  ASSERT_EQ(1, PRESPsService_modifyLocalWriterInWrrTable(service_, &rw_->endpoint.selfReference, worker_));
  EXPECT_EQ(1u, callsOf("assert").size());
  EXPECT_EQ(1, matched().totalCount);
  setWriterPartition("A");
  ASSERT_EQ(1, PRESPsService_modifyLocalWriterInWrrTable(service_, &rw_->endpoint.selfReference, worker_));
  EXPECT_EQ(0, matched().currentCount);
  EXPECT_TRUE(everyAssertRemoved());
  PRESPsServiceWrrRW m{};
  ASSERT_TRUE(findMatch(reader.guid, &m));
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID, m._state);
}

// A pair that was matched and then fails on a policy both loses its match and raises the
// incompatible total, under the same id 11 that a pair failing from the start gets. A partition
// change takes only the match away.
TEST_F(WriterMatchingTest, AQosLossIsCountedAsOfferedIncompatible) {
  RemoteReaderSpec reader = compatibleReader(1);
  addReader(reader);
  ASSERT_EQ(1, linkFromWriter()) << log_.text();
  ASSERT_EQ(1, matched().currentCount);
  rw_->_isReliable = 0;  // a best-effort writer for a reliable reader
  ASSERT_EQ(1, PRESPsService_modifyLocalWriterInWrrTable(service_, &rw_->endpoint.selfReference, worker_));
  EXPECT_EQ(0, matched().currentCount);
  EXPECT_EQ(1, offered().totalCount);
  EXPECT_EQ(11, offered().lastPolicyId);
  EXPECT_TRUE(everyAssertRemoved());
}

// Puts the record into the DELETED state by hand and then makes the partitions agree, so that
// evaluation would now find a match. Neither side's re-evaluation may bring the record back or
// call a writer service.
TEST_F(WriterMatchingTest, DeletedRecordsAreLeftToTheirRemoval) {
  setWriterPartition("A");
  RemoteReaderSpec reader = compatibleReader(1);
  reader.rw.partitionWR = partition("B");
  const REDAWeakReference readerWR = addReader(reader);
  ASSERT_EQ(1, linkFromWriter());
  auto *c = static_cast<REDACursor *>(
      REDAWorker_assertObject(worker_, service_->tables.writerMatchCursor[0]->_objectPerWorker));
  ASSERT_TRUE(REDACursor_start(c, nullptr));
  // A match is keyed by the remote reader's GUID together with the local writer's object id, so
  // one reader has a separate record for each writer.
  const PRESPsServiceMatchingKey key{reader.guid, writerOid()};
  ASSERT_TRUE(REDACursor_gotoKeyEqual(c, nullptr, &key));
  static_cast<PRESPsServiceWrrRW *>(REDACursor_modifyReadWriteArea(c, nullptr))->_state =
      PRES_PS_SERVICE_MATCHING_ENTITY_STATE_DELETED;
  // The read-write area is given back before the cursor is finished, and both before the
  // re-evaluations below, which need to get at the same record.
  REDACursor_finishReadWriteArea(c);
  REDACursor_finish(c);
  setWriterPartition("B");
  ASSERT_EQ(1, PRESPsService_modifyLocalWriterInWrrTable(service_, &rw_->endpoint.selfReference, worker_));
  // The second path, from the reader's side, has to respect the DELETED state as well.
  ASSERT_EQ(1, PRESPsService_modifyRemoteReaderInWrrTable(service_, &readerWR, worker_));
  PRESPsServiceWrrRW m{};
  ASSERT_TRUE(findMatch(reader.guid, &m));
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_DELETED, m._state);
  EXPECT_EQ(0, m._isMatched);
  EXPECT_TRUE(callsOf("assert").empty());
}

// ---------------------------------------------------------------------------------------------
// One failing pair among several.
// ---------------------------------------------------------------------------------------------
TEST_F(WriterMatchingTest, AFailedProtocolAssertionLeavesThatPairUnlinkedAndTheOthersLinked) {
  setChannels(2);
  std::vector<RemoteReaderSpec> readers = {compatibleReader(1), compatibleReader(2), compatibleReader(3)};
  for (const RemoteReaderSpec &r : readers) addReader(r);
  // Reader 2 is refused by the reliable writer service of channel 1 only after channel 0 took it.
  failingAsserts_.insert({"srw", readers[1].guid.objectId});
  // The overall result is 0 as soon as one pair failed, even though the other two are linked. A
  // caller cannot conclude from it that nothing was done.
  EXPECT_EQ(0, linkFromWriter());
  EXPECT_TRUE(log_.contains("srw->assertRemoteReader")) << log_.text();
  for (size_t i = 0; i < readers.size(); ++i) {
    SCOPED_TRACE(i);
    PRESPsServiceWrrRW m{};
    ASSERT_TRUE(findMatch(readers[i].guid, &m));
    if (i == 1) {
      EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID, m._state);
      EXPECT_EQ(PRES_PS_SERVICE_MATCHING_NONE, m._matchingKindMask);
      // The failed pair was never announced, so no later unmatching has anything to take back from
      // the matched status.
      EXPECT_EQ(0, m._isMatchReported);
    } else {
      EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, m._state);
      EXPECT_EQ(PRES_PS_SERVICE_MATCHING_RELIABLE, m._matchingKindMask);
    }
  }
  EXPECT_EQ(2, matched().currentCount);
  // Two accepted readers times two channels. The refused attempts do not appear in the recorded
  // list.
  EXPECT_EQ(4u, callsOf("assert").size());
}

// Lets channel 0 accept the reader and channel 1 refuse it. The pair must then not stay half
// linked: the accepted assert has to be followed by its removal, and the match is never counted.
TEST_F(WriterMatchingTest, AnAssertionFailingInTheSecondChannelTakesTheFirstBack) {
  setChannels(2);
  RemoteReaderSpec reader = compatibleReader(1);
  addReader(reader);
  // The fake refuses every channel: make it accept channel 0 by refusing only from the second call.
  int calls = 0;
  srWriter_.methods.assertRemoteReader = nullptr;
  static int *callCount = nullptr;
  // The method takes no context, so the lambda reaches the local counter through a static pointer,
  // which has to be set again on each run because the counter lives only as long as the test body.
  callCount = &calls;
  srWriter_.methods.assertRemoteReader = [](COMMENDWriterService *, REDAWeakReference *reader, int *existed,
                                            const REDAWeakReference *writer, void *, const MIGRtpsGuid *guid,
                                            const MIGRtpsGuid *, int32_t, const COMMENDPresReaderRef *,
                                            const COMMENDRemoteReaderProperty *, REDAWorker *) {
    // Both outputs are optional. They are filled before the decision to refuse, so the caller
    // finds defined values in either case.
    if (existed != nullptr) *existed = 0;
    if (reader != nullptr) REDAWeakReference_setInvalid(reader);
    // The counter is 0 for the first channel, which is recorded and accepted. From the second call
    // on the answer is 0 and nothing is recorded, hence exactly one assert in the list below.
    if ((*callCount)++ > 0) return 0;
    matching_->readerCalls_.push_back({"srw", "assert", writer->_referentEpochAtCreation, guid->objectId});
    return 1;
  };
  EXPECT_EQ(0, linkFromWriter());
  ASSERT_EQ(1u, callsOf("assert").size());
  EXPECT_TRUE(everyAssertRemoved());
  EXPECT_EQ(0, matched().totalCount);
}

// ---------------------------------------------------------------------------------------------
// The record limit.
// ---------------------------------------------------------------------------------------------
class WriterMatchingLimitTest : public WriterMatchingFixture, public ::testing::WithParamInterface<int32_t> {};

// Runs with limits of 0 and 1 against two readers, so at least one pair is always over the limit.
// Reaching the limit is logged but is not a failure: linking returns 1 from both sides.
TEST_P(WriterMatchingLimitTest, TheRecordLimitStopsNewUserPairs) {
  const int32_t maximum = GetParam();
  service_->writerMatchAllocation.maximal = maximum;
  const RemoteReaderSpec first = compatibleReader(1);
  const RemoteReaderSpec second = compatibleReader(2);
  addReader(first);
  const REDAWeakReference secondWR = addReader(second);
  ASSERT_EQ(1, linkFromWriter()) << log_.text();
  PRESPsServiceWrrRW m{};
  // With a limit of 0 not even the first reader gets a record. With 1 the single place goes to
  // reader 1, and reader 2 goes without.
  EXPECT_EQ(maximum > 0, findMatch(first.guid, &m));
  EXPECT_FALSE(findMatch(second.guid, &m));
  // The user count stops exactly at the limit; a refused pair must not be counted, or the number
  // would drift away from the records present.
  EXPECT_EQ(maximum, service_->_userWrrCount);
  EXPECT_EQ(maximum, matched().currentCount);
  EXPECT_TRUE(log_.contains("pres writer matching remote reader exceed maximum count " + std::to_string(maximum)))
      << log_.text();
  // From the reader's side the limit holds the same way.
  ASSERT_EQ(1, linkFromReader(secondWR));
  EXPECT_FALSE(findMatch(second.guid, &m));
  EXPECT_EQ(maximum, service_->_userWrrCount);
}

INSTANTIATE_TEST_SUITE_P(Maxima, WriterMatchingLimitTest, ::testing::Values(0, 1));

// ---------------------------------------------------------------------------------------------
// The iterator.
// ---------------------------------------------------------------------------------------------
TEST_F(WriterMatchingTest, TheIteratorFindsOnlyTheReadersActiveMatchesInObjectIdOrder) {
  const RemoteReaderSpec reader = compatibleReader(1);
  const RemoteReaderSpec other = compatibleReader(2);
  const REDAWeakReference readerWR = addReader(reader);
  const REDAWeakReference otherWR = addReader(other);
  struct Row {
    MIGRtpsGuid guid;
    REDAWeakReference wr;
    uint32_t localObjectId;
    int32_t state;
    int32_t isMatched;
    bool cryptoPending;
  };
  // Only its address is used, as some non-null handle that marks a record as protected.
  static int handle = 0;
  // The first two rows stand in falling id order, so finding 0x100 before 0x200 shows that the
  // order comes from the key and not from insertion. The next four rows each break one condition,
  // and the last belongs to the other reader.
  const std::vector<Row> rows = {
      {reader.guid, readerWR, 0x200, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1, false},
      {reader.guid, readerWR, 0x100, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1, false},
      {reader.guid, readerWR, 0x300, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE, 1, false},
      {reader.guid, readerWR, 0x400, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID, 0, false},
      {reader.guid, readerWR, 0x500, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 0, false},
      {reader.guid, readerWR, 0x600, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1, true},
      {other.guid, otherWR, 0x150, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1, false},
  };
  std::vector<REDAWeakReference> matchWRs;
  for (const Row &r : rows) {
    const PRESPsServiceMatchingKey key{r.guid, r.localObjectId};
    // All records refer to the fixture's real writer although the object ids in their keys are
    // invented, so that the iterator can place its writer cursor on an existing record.
    const PRESPsServiceWrrRO ro{rw_->endpoint.selfReference, r.wr, 0};
    PRESPsServiceWrrRW area{};
    area._state = r.state;
    area._isMatched = r.isMatched;
    // A remote endpoint handle without the tokens-set flag is the state of a protected match whose
    // key exchange is unfinished; the iterator has to pass over it.
    if (r.cryptoPending) area._interceptorHandleState.remoteEndpointHandle = &handle;
    matchWRs.push_back(insertRecord(service_->tables.writerMatchCursor[0], &key, &ro, &area));
  }
  auto walk = [&](const MIGRtpsGuid &guid) {
    std::vector<uint32_t> found;
    PRESPsServiceWriterMatchingRemoteReaderIterator it{};
    EXPECT_EQ(1, PRESPsService_getWriterMatchingRemoteReaderIterator(service_, &it, &guid, worker_));
    while (PRESPsServiceWriterMatchingRemoteReaderIterator_findNext(&it)) {
      found.push_back(static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(it.matchCursor))->localObjectId);
      // After each hit the writer cursor must stand on a record too, so a caller can read the
      // writer without looking it up.
      EXPECT_NE(nullptr, REDACursor_getKey(PRESPsServiceWriterMatchingRemoteReaderIterator_getWriterCursor(&it)));
    }
    // Asking again after the end must keep answering 0 and not start over.
    EXPECT_EQ(0, PRESPsServiceWriterMatchingRemoteReaderIterator_findNext(&it));
    PRESPsServiceWriterMatchingRemoteReaderIterator_finish(&it);
    EXPECT_EQ(0, it.cursorStackCount);
    PRESPsServiceWriterMatchingRemoteReaderIterator_finish(&it);  // an empty stack: nothing
    return found;
  };
  EXPECT_EQ((std::vector<uint32_t>{0x100, 0x200}), walk(reader.guid));
  EXPECT_EQ((std::vector<uint32_t>{0x150}), walk(other.guid));
  // A GUID that is in no record still yields a valid iterator; the walk is simply empty.
  EXPECT_TRUE(walk(MIGRtpsGuid{{9, 9, 9}, 0x107}).empty());
  // The protected match becomes visible once its tokens are set.
  ASSERT_TRUE(modifyRecord<PRESPsServiceWrrRW>(service_->tables.writerMatchCursor[0], matchWRs[5],
                                               [](PRESPsServiceWrrRW &m, const void *, const void *) {
                                                 // This is the row with id 0x600. Its handle stays
                                                 // set and only the flag changes, which is enough for
                                                 // it to appear, after 0x200 in key order.
                                                 m.remoteCryptoTokensSet = 1;
                                               }));
  EXPECT_EQ((std::vector<uint32_t>{0x100, 0x200, 0x600}), walk(reader.guid));
  // These records were inserted straight into the table and not by linking, so the test takes them
  // out itself.
  for (const REDAWeakReference &wr : matchWRs) removeRecord(service_->tables.writerMatchCursor[0], wr);
}

// ---------------------------------------------------------------------------------------------
// Locator lists.
// ---------------------------------------------------------------------------------------------
TEST(WriterMatchingLocatorListTest, CountsWithinTheListsRoomAreTakenAndOthersRefused) {
  struct Row {
    const char *name;
    int32_t count;
    int32_t maxCount;
    int accepted;
  };
  // 16 of 16 and 4 of 4 are taken, while one more is refused in each case although the node array
  // itself is shared and larger than the smaller limit.
  const Row rows[] = {{"16 unicast", 16, 16, 1}, {"17 unicast", 17, 16, 0}, {"4 multicast", 4, 4, 1},
                      {"5 multicast", 5, 4, 0},  {"negative", -1, 16, 0},   {"none", 0, 4, 1}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PRESLocatorQosPolicy policy{};
    policy.count = row.count;
    // Every slot gets its own port whatever the count says, so the policy is filled in the same
    // way for each row.
    for (int32_t i = 0; i < PRES_LOCATOR_LIST_MAX_SIZE; ++i) policy.locators[i].port = 7400 + static_cast<uint32_t>(i);
    COMMENDRemoteReaderLocatorNode nodes[PRES_PS_SERVICE_LOCATOR_NODE_COUNT]{};
    REDAInlineList list;
    REDAInlineList_init(&list);
    int32_t next = 0;
    EXPECT_EQ(row.accepted, PRESPsService_addLocatorsToList(&list, nodes, &next, PRES_PS_SERVICE_LOCATOR_NODE_COUNT,
                                                            &policy, row.maxCount, nullptr));
    // On refusal both the node position and the list size stay 0: the count is judged before any
    // node is taken, and no partial list is left behind.
    EXPECT_EQ(row.accepted ? row.count : 0, next);
    EXPECT_EQ(row.accepted ? row.count : 0, list._size);
  }
}

TEST(WriterMatchingLocatorListTest, LostLocatorsAreLeftOutAndTheNodeArrayIsNeverOverrun) {
  PRESLocatorQosPolicy policy{};
  policy.count = 3;
  // The three used slots have loss 0.0, 1.0 and 0.5. Only a full loss leaves a locator out, so the
  // first and the third are taken and the node position ends at 2.
  const float loss[PRES_LOCATOR_LIST_MAX_SIZE] = {0.0f, 1.0f, 0.5f};
  COMMENDRemoteReaderLocatorNode nodes[4]{};
  REDAInlineList list;
  REDAInlineList_init(&list);
  int32_t next = 0;
  ASSERT_EQ(1, PRESPsService_addLocatorsToList(&list, nodes, &next, 4, &policy, 16, loss));
  EXPECT_EQ(2, next);
  // Two nodes are left: three locators do not fit.
  EXPECT_EQ(0, PRESPsService_addLocatorsToList(&list, nodes, &next, 4, &policy, 16, nullptr));
  // Two nodes used and three wanted would need 5 of 4. The call is refused as a whole, so the
  // position stays at 2 and the two free nodes are not partly filled.
  EXPECT_EQ(2, next);
}

TEST_F(WriterMatchingTest, AReaderWithMoreMulticastLocatorsThanTheirRoomIsNotLinked) {
  RemoteReaderSpec bad = compatibleReader(1);
  // One above the room of 4 for multicast locators, so that building this reader's locator list
  // fails while the pair would otherwise match.
  bad.rw.multicastLocator.value.count = 5;
  const RemoteReaderSpec good = compatibleReader(2);
  addReader(bad);
  addReader(good);
  // The failure shows in the result, yet the good reader, added after the bad one, must still be
  // linked.
  EXPECT_EQ(0, linkFromWriter());
  EXPECT_TRUE(log_.contains("locator count 5 outside the list's room of 4")) << log_.text();
  PRESPsServiceWrrRW m{};
  ASSERT_TRUE(findMatch(good.guid, &m));
  EXPECT_EQ(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, m._state);
  ASSERT_TRUE(findMatch(bad.guid, &m));
  EXPECT_NE(PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, m._state);
  EXPECT_EQ(1, matched().currentCount);
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Filter indexes.
// ---------------------------------------------------------------------------------------------
class WriterFilterIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rw_ = std::make_unique<PRESPsServiceWriterRW>();
    // The writer record borrows the status that the test owns; a test must call withCapacity
    // before the first index is taken, since that call initialises it.
    rw_->_filterStatus = &status_;
  }
  void TearDown() override { COMMENDFilterStatusEx_finalize(&status_); }
  // Sets the three values that have to agree: the allowed maximum, the capacity the writer
  // believes it has, and the size the status is really initialised with. A maximum of -1 stands
  // for no limit.
  void withCapacity(int32_t maximum, int32_t capacity) {
    rw_->_writerResourceLimits.maxRemoteReaderFilters = maximum;
    rw_->_filterIndexCapacity = capacity;
    ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&status_, capacity));
  }
  int32_t take(int expectedResult = 1) {
    // Starts at a value that no test expects, so an output that was never written cannot pass for
    // a valid index.
    int32_t index = -5;
    EXPECT_EQ(expectedResult, PRESPsService_getFilterIndex(rw_.get(), &match_, &index));
    return index;
  }
  std::unique_ptr<PRESPsServiceWriterRW> rw_;
  COMMENDFilterStatusEx status_{};
  PRESPsServiceWrrRW match_{};
};

// With room for three, indexes come out as 0, 1, 2, and the fourth request fails with the no-index
// value without raising the in-use count or the capacity. Freeing 1 makes 1 the next one handed
// out, as the lowest free index.
TEST_F(WriterFilterIndexTest, AFiniteMaximumHandsOutTheLowestIndexesAndThenNone) {
  withCapacity(3, 3);
  EXPECT_EQ(0, take());
  EXPECT_EQ(1, take());
  EXPECT_EQ(2, take());
  EXPECT_EQ(PRES_PS_SERVICE_NO_FILTER_INDEX, take(0));
  EXPECT_EQ(3, rw_->_filterIndexInUseCount);
  EXPECT_EQ(3, rw_->_filterIndexCapacity);
  PRESPsService_freeFilterIndex(rw_.get(), 1);
  EXPECT_EQ(2, rw_->_filterIndexInUseCount);
  EXPECT_EQ(1, take());
  // The no-index value changes nothing.
  const COMMENDFilterStatusEx before = status_;
  PRESPsService_freeFilterIndex(rw_.get(), PRES_PS_SERVICE_NO_FILTER_INDEX);
  EXPECT_EQ(3, rw_->_filterIndexInUseCount);
  EXPECT_EQ(before.unknownMask, status_.unknownMask);
  EXPECT_EQ(before.resultMask, status_.resultMask);
}

// Takes the first full step of indexes, 0 to 127, without any growth; the 129th request finds none
// free and raises the capacity by one step, from 128 to 256.
TEST_F(WriterFilterIndexTest, AnUnlimitedWriterGrowsByTheStep) {
  withCapacity(-1, PRES_PS_SERVICE_FILTER_INDEX_GROWTH);
  for (int32_t i = 0; i < PRES_PS_SERVICE_FILTER_INDEX_GROWTH; ++i) ASSERT_EQ(i, take());
  EXPECT_EQ(PRES_PS_SERVICE_FILTER_INDEX_GROWTH, rw_->_filterIndexCapacity);
  EXPECT_EQ(128, take());
  EXPECT_EQ(256, rw_->_filterIndexCapacity);
  // An index above 32 given back is handed out again before any higher one.
  PRESPsService_freeFilterIndex(rw_.get(), 40);
  EXPECT_EQ(40, take());
  EXPECT_EQ(129, take());
  // Indexes 0 to 129 are out, 130 in all. Index 40 was given back and taken again, so it counts
  // once.
  EXPECT_EQ(130, rw_->_filterIndexInUseCount);
}

// For a non-DDS type the index depends on CDR support: without it the request fails and nothing is
// reserved. Once the flag is set the same writer gets index 0, which shows that the refusal used
// none up.
TEST_F(WriterFilterIndexTest, ANonDdsTypeWithoutCdrGetsNoIndex) {
  withCapacity(3, 3);
  PRESTypePlugin plugin{};
  plugin.languageKind = PRES_TYPEPLUGIN_NON_DDS_TYPE;
  rw_->_typePlugin = &plugin;
  rw_->_supportsCdrEncapsulation = 0;
  EXPECT_EQ(PRES_PS_SERVICE_NO_FILTER_INDEX, take(0));
  EXPECT_EQ(0, rw_->_filterIndexInUseCount);
  rw_->_supportsCdrEncapsulation = 1;
  EXPECT_EQ(0, take());
}

// ---------------------------------------------------------------------------------------------
// Filtered records of a writer.
// ---------------------------------------------------------------------------------------------
TEST_F(WriterMatchingTest, FilteredRecordsGoOneByOneOrAllForAWriter) {
  // Writer A gets records for readers 1, 2 and 4 with indexes 4, 7 and 9, and writer B one for
  // reader 1 with index 4. Reader 3 never gets one, and the index shared by A and B shows that
  // records are kept apart by writer.
  const PRESPsServiceEndpointKey writerA{1, 0x102}, writerB{1, 0x202};
  const REDAWeakReference r1 = addReader(compatibleReader(1));
  const REDAWeakReference r2 = addReader(compatibleReader(2));
  const REDAWeakReference r3 = addReader(compatibleReader(3));
  ASSERT_EQ(1, PRESPsService_assertFilteredwrrRecord(service_, &writerA, &r1, &r1, 4, service_->_tableEa, 0, 1, worker_));
  ASSERT_EQ(1, PRESPsService_assertFilteredwrrRecord(service_, &writerA, &r2, &r2, 7, service_->_tableEa, 0, 1, worker_));
  ASSERT_EQ(1, PRESPsService_assertFilteredwrrRecord(service_, &writerB, &r1, &r1, 4, service_->_tableEa, 0, 1, worker_));
  const REDAWeakReference r4 = addReader(compatibleReader(4));
  ASSERT_EQ(1, PRESPsService_assertFilteredwrrRecord(service_, &writerA, &r4, &r4, 9, service_->_tableEa, 0, 1, worker_));
  int32_t index = -1;
  // Removing a record hands its filter index back through the output, so the caller learns which
  // index was in use.
  EXPECT_EQ(1, PRESPsService_remoteFilteredwrrRecord(service_, &writerA, &r2, &index, worker_));
  EXPECT_EQ(7, index);
  // Reset so that the 7 from the previous call cannot be mistaken for an answer about reader 3.
  index = -1;
  EXPECT_EQ(1, PRESPsService_remoteFilteredwrrRecord(service_, &writerA, &r3, &index, worker_));
  EXPECT_EQ(-1, index);  // a reader without a record: untouched
  EXPECT_EQ(1, PRESPsService_remoteAllFilteredwrrRecord(service_, &writerA, worker_));
  // Writer B keeps its record; writer A has none left.
  for (const REDAWeakReference &wr : {r1, r4}) {
    // The index still holds -1 from the call for reader 3. Removal succeeds even when there is no
    // record, so only the untouched value shows that the record was already gone.
    EXPECT_EQ(1, PRESPsService_remoteFilteredwrrRecord(service_, &writerA, &wr, &index, worker_));
    EXPECT_EQ(-1, index);
  }
  EXPECT_EQ(1, PRESPsService_remoteFilteredwrrRecord(service_, &writerB, &r1, &index, worker_));
  EXPECT_EQ(4, index);
  // A missing reader reference breaks a precondition: the call returns 0 and logs the failed
  // condition, in contrast to a reader that merely has no record.
  EXPECT_EQ(0, PRESPsService_remoteFilteredwrrRecord(service_, &writerB, nullptr, &index, worker_));
  EXPECT_TRUE(log_.contains("readerWR == ((void *)0)")) << log_.text();
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// Prepares a writer that filters on behalf of its readers: a registered filter type "Tagged", room
// for four filter indexes, and a service method that records each forgotten filter.
class WriterSideFilterTest : public WriterMatchingFixture {
 protected:
  void SetUp() override {
    WriterMatchingFixture::SetUp();
    // A fatal assertion in the base set-up only returns from that function, so it has to be
    // checked here before the participant and the writer are used.
    if (HasFatalFailure()) return;
    PRESContentFilter f;
    PRESContentFilter_initialize(&f);
    // The compiled filter is just a marker address. That is enough because the evaluate callback
    // below ignores it and lets every sample pass.
    f.compile = [](void *, void **compiled, const char *, const PRESSequenceString *, const void *, const char *,
                   void *) {
      *compiled = reinterpret_cast<void *>(0x1000);
      return 0;
    };
    f.evaluate = [](void *, void *, const void *, const void *) { return 1; };
    // Declares every filter to depend on the key only. Together with the key-only optimisation
    // switched on below, this is what makes filter changes show in the writer's filter epoch.
    f.isInstanceFilter = [](void *, void *) { return 1; };
    ASSERT_EQ(1, PRESParticipant_registerContentFilterType(participant_, nullptr, "Tagged", &f, 1, worker_))
        << log_.text();
    ASSERT_EQ(1, COMMENDFilterStatusEx_initialize(&status_, 4));
    rw_->_filterStatus = &status_;
    rw_->_filterIndexCapacity = 4;
    rw_->_writerResourceLimits.maxRemoteReaderFilters = 4;
    rw_->_writerSideFiltering = 1;
    rw_->_keyOnlyFilterOptimization = 1;
    srWriter_.methods.invalidateRemoteReaderFilter = [](COMMENDWriterService *, uint32_t oid, const MIGRtpsGuid *g,
                                                        REDAWorker *) {
      matching_->readerCalls_.push_back({"srw", "invalidate", oid, g->objectId});
      return 1;
    };
  }
  void TearDown() override {
    // The writer must let go of the status before it is finalised, because the base teardown runs
    // later and still has the writer. The null checks cover a set-up that stopped early.
    if (rw_ != nullptr) rw_->_filterStatus = nullptr;
    COMMENDFilterStatusEx_finalize(&status_);
    if (participant_ != nullptr) {
      void *data = nullptr;
      // Unregistered while the participant still exists, that is, before the base teardown.
      PRESParticipant_unregisterContentFilterType(participant_, nullptr, "Tagged", &data, worker_);
    }
    WriterMatchingFixture::TearDown();
  }
  int filteredRecordCount() { return recordCount(service_->tables.filteredWriterRemoteReaderCursor[0]); }
  COMMENDFilterStatusEx status_{};
};

// Links a filtered reader and one with the same filter plus a multicast locator, then removes the
// first reader's filter. It follows the index, the filtered record and the in-use count, which
// have to appear and disappear together.
TEST_F(WriterSideFilterTest, AFilteredReaderGetsAnIndexUntilItDropsItsFilter) {
  PackedProperty filter("filtered", "Squares", "Tagged", "x = 1", {});
  RemoteReaderSpec filtered = compatibleReader(1);
  filtered.rw.contentFilterProperty = filter.property;
  RemoteReaderSpec multicast = compatibleReader(2);
  multicast.rw.contentFilterProperty = filter.property;
  multicast.rw.multicastLocator.value.count = 1;
  const REDAWeakReference filteredWR = addReader(filtered);
  addReader(multicast);
  // Read before linking, so the check below measures only what linking adds. Two readers carry a
  // filter, but only the one that the writer evaluates may raise the epoch.
  const uint32_t epoch = rw_->_filterEpoch;
  ASSERT_EQ(1, linkFromWriter()) << log_.text();
  PRESPsServiceWrrRW m{};
  ASSERT_TRUE(findMatch(filtered.guid, &m));
  EXPECT_EQ(0, m._filterIndex);
  ASSERT_NE(nullptr, m._contentFilterPolicy);
  EXPECT_EQ(epoch + 1, rw_->_filterEpoch);  // a key-only filter the writer evaluates
  EXPECT_EQ(1, rw_->_filterIndexInUseCount);
  // The reader with multicast locators is served unfiltered by the writer.
  ASSERT_TRUE(findMatch(multicast.guid, &m));
  EXPECT_EQ(PRES_PS_SERVICE_NO_FILTER_INDEX, m._filterIndex);
  EXPECT_EQ(2, matched().currentCount);
  // Only the reader with an index has a filtered record; the multicast reader is matched but has
  // none.
  EXPECT_EQ(1, filteredRecordCount());

  // The reader drops its filter: its filtered record and index go, the services forget the filter.
  ASSERT_TRUE(modifyRecord<PRESPsServiceRemoteReaderRW>(
      service_->tables.remoteReaderCursor[0], filteredWR,
      [](PRESPsServiceRemoteReaderRW &rw, const void *, const void *) { rw.contentFilterProperty = {}; }));
  ASSERT_EQ(1, PRESPsService_modifyRemoteReaderInWrrTable(service_, &filteredWR, worker_)) << log_.text();
  ASSERT_TRUE(findMatch(filtered.guid, &m));
  EXPECT_EQ(PRES_PS_SERVICE_NO_FILTER_INDEX, m._filterIndex);
  EXPECT_EQ(nullptr, m._contentFilterPolicy);
  EXPECT_EQ(0, rw_->_filterIndexInUseCount);
  EXPECT_EQ(1u, callsOf("invalidate").size());
  EXPECT_EQ(0, filteredRecordCount());
  // The reader is still matched, now unfiltered.
  EXPECT_EQ(2, matched().currentCount);
}

// The filter epoch tells the writer's instances that cached filter results are out of date. The
// test measures how far an unchanged re-announcement moves it and requires a changed expression to
// move it by exactly one more.
TEST_F(WriterSideFilterTest, AKeptReaderWhoseFilterChangesRenewsTheInstancesCaches) {
  PackedProperty filter("filtered", "Squares", "Tagged", "x = 1", {});
  // Differs from the first property only in the expression, so that the class and the names cannot
  // be what triggers the renewal.
  PackedProperty changed("filtered", "Squares", "Tagged", "x = 2", {});
  RemoteReaderSpec filtered = compatibleReader(1);
  filtered.rw.contentFilterProperty = filter.property;
  const REDAWeakReference filteredWR = addReader(filtered);
  ASSERT_EQ(1, linkFromWriter()) << log_.text();
  // The same filter announced again.
  const uint32_t linked = rw_->_filterEpoch;
  ASSERT_EQ(1, PRESPsService_modifyRemoteReaderInWrrTable(service_, &filteredWR, worker_)) << log_.text();
  // Used as a baseline, so the test does not fix how much a re-announcement itself renews. If that
  // were 1, the changed expression would have to give 2.
  const uint32_t sameStep = rw_->_filterEpoch - linked;
  // A changed expression: whatever a re-announcement renews, the per-instance results of the old
  // filter are stale on top of it.
  ASSERT_TRUE(modifyRecord<PRESPsServiceRemoteReaderRW>(
      service_->tables.remoteReaderCursor[0], filteredWR,
      [&](PRESPsServiceRemoteReaderRW &rw, const void *, const void *) { rw.contentFilterProperty = changed.property; }));
  const uint32_t before = rw_->_filterEpoch;
  ASSERT_EQ(1, PRESPsService_modifyRemoteReaderInWrrTable(service_, &filteredWR, worker_)) << log_.text();
  EXPECT_EQ(rw_->_filterEpoch - before, sameStep + 1);
  PRESPsServiceWrrRW m{};
  ASSERT_TRUE(findMatch(filtered.guid, &m));
  // The reader keeps a policy throughout: the changed filter replaces the old one, and the match
  // is neither lost nor counted again.
  ASSERT_NE(nullptr, m._contentFilterPolicy);
  EXPECT_EQ(1, matched().currentCount);
}

}  // namespace
}  // namespace korvane::test
