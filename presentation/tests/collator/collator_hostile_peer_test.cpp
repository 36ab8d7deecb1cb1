// Peers that match and unmatch writers with reservations, announce lifespans near the end of
// time, name other writers as the originals of their samples or announce ever new virtual writers
// in their virtual heartbeats: the collator's counts stay true, nothing expires at once, a forged
// original writer never shadows the genuine one, and the virtual writers stay bounded.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "presentation/tests/collator/store_harness.h"
#include "presentation/tests/collator/writer_info_announcement.h"

namespace korvane::test {
namespace {

class HostilePeer : public StoreHarness {
 protected:
  // The reliable protocol's commit with its reservation of samples it still expects.
  int commitWithReservation(PRESCstReaderCollatorRemoteWriterQueue *queue, int32_t reservedCount) {
    StoreOutcome o;
    const REDASequenceNumber first = snOf(firstRelevantOf(queue));
    const QEXNtpTime now = manual_.now;
    return PRESCstReaderCollator_commitData(collator_, &o.lostCount, &o.lostReason, &o.rejectedCount,
                                            &o.rejectedReason, &o.rejectedKeyHash, queue, &first, reservedCount, &now,
                                            &now, &readConditionState_, queryConditionState_, worker_);
  }
  // Original-writer information: the original writer's GUID (sixteen octets as on the wire) and
  // its sequence number (high, then low word, little endian like the list).
  static InlineQos originalWriter(const MIGRtpsGuid &guid, int64_t sn) {
    std::vector<char> v(24);
    const uint32_t words[4] = {guid.prefix.hostId, guid.prefix.appId, guid.prefix.instanceId, guid.objectId};
    for (int i = 0; i < 4; ++i) {
      for (int b = 0; b < 4; ++b) v[4 * i + b] = static_cast<char>(words[i] >> (24 - 8 * b));
    }
    const uint32_t high = static_cast<uint32_t>(static_cast<uint64_t>(sn) >> 32);
    const uint32_t low = static_cast<uint32_t>(sn);
    std::memcpy(v.data() + 16, &high, 4);
    std::memcpy(v.data() + 20, &low, 4);
    InlineQos qos;
    qos.add(0x0061, v);
    return qos;
  }
  // A lifespan parameter: seconds and fraction, little endian.
  static InlineQos lifespan(int32_t sec, uint32_t frac) {
    std::vector<char> v(8);
    std::memcpy(v.data(), &sec, 4);
    std::memcpy(v.data() + 4, &frac, 4);
    InlineQos qos;
    qos.add(0x002B, v);
    return qos;
  }
  // Hands the writer information of a virtual heartbeat of the queue's writer to the collator.
  StoreOutcome announce(PRESCstReaderCollatorRemoteWriterQueue *queue, WriterInfoAnnouncement *announcement,
                        int *newVirtualWriter = nullptr) {
    StoreOutcome o;
    const QEXNtpTime now = manual_.now;
    o.result = PRESCstReaderCollator_newWriterInfo(collator_, &o.lostCount, &o.lostReason, &o.rejectedCount,
                                                   &o.rejectedReason, &o.rejectedKeyHash, newVirtualWriter, queue,
                                                   &now, &now, &readConditionState_, queryConditionState_,
                                                   announcement->list());
    return o;
  }
  int32_t virtualWriterCount() {
    return PRESReaderQueueVirtualWriterList_getVirtualWriterCount(collator_->_virtualWriterList);
  }
  void pruneNow() {
    const QEXNtpTime now = manual_.now;
    PRESCstReaderCollator_pruneAndUpdate(collator_, &now, 0, 0, nullptr, PRES_CST_READER_COLLATOR_PRUNE_KIND_LIFESPAN,
                                         nullptr, 1, &readConditionState_, queryConditionState_);
  }
};

// A writer that holds reserved and stored samples is unmatched and matched again 100 times: the
// collator's sample count stays true, free counts never go negative and a finite max_samples
// keeps accepting.
TEST_F(HostilePeer, ReturnedWriterQueuesGiveBackEverySampleTheyHeld) {
  makeReliable();
  keepAll();
  prop_.sampleCount.maximal = 10;
  prop_.maxSamplesPerRemoteWriter = 4;
  ASSERT_TRUE(create());
  for (int round = 0; round < 100; ++round) {
    PRESCstReaderCollatorRemoteWriterQueue *q = addWriter(1);
    ASSERT_NE(q, nullptr);
    write(q, data(2, 1, 2));  // 1 missing: stored
    write(q, data(3, 1, 3));
    commitWithReservation(q, 5);  // more than the writer may hold
    if (round == 0) {
      say("a writer storing 2 and reserving 5: held %d, collator samples %d, free %d", q->heldSampleCount,
          collator_->_sampleCount, PRESCstReaderCollator_getFreeCount(collator_, q));
    }
    EXPECT_GE(PRESCstReaderCollator_getFreeCount(collator_, q), 0);
    removeWriter(q);
    ASSERT_EQ(collator_->_sampleCount, 0) << "round " << round;
  }
  say("after 100 matches and unmatches: collator samples %d", collator_->_sampleCount);
  PRESCstReaderCollatorRemoteWriterQueue *q = addWriter(2);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(PRESCstReaderCollator_getFreeCount(collator_, q), 4);
  const StoreOutcome o = write(q, data(1, 1, 1));
  EXPECT_EQ(o.dataAvailable, 1);
  EXPECT_EQ(o.rejectedCount, 0);
  EXPECT_EQ(valuesOf(takeAll()), (std::vector<int32_t>{1}));
}

// Lifespans near the largest signed seconds, from the writer's announcement and from a DATA's
// inline QoS: the expiration saturates to infinite, nothing is pruned.
TEST_F(HostilePeer, LifespanNearTheEndOfTimeNeverExpiresASampleAtOnce) {
  ASSERT_TRUE(create());
  manual_.now = {0x7FFF0000, 0};
  PRESCstReaderCollatorRemoteWriterQueue *announced = addWriter(1, 0, QEXNtpTime{0x7FFFFFF0, 0xFFFFFFFFu});
  PRESCstReaderCollatorRemoteWriterQueue *inline_ = addWriter(2);
  ASSERT_NE(announced, nullptr);
  ASSERT_NE(inline_, nullptr);
  EXPECT_EQ(write(announced, data(1, 1, 1)).dataAvailable, 1);
  DataSpec spec = data(1, 2, 2);
  spec.extraQos = lifespan(0x7FFFFFFE, 0xFFFFFFF0u);
  EXPECT_EQ(write(inline_, spec).dataAvailable, 1);
  manual_.now.sec += 100;
  pruneNow();
  std::vector<int32_t> values = valuesOf(readAll());
  std::sort(values.begin(), values.end());
  say("lifespans of 0x7FFFFFF0 s and 0x7FFFFFFE s, 100 s later: visible %s", list(values).c_str());
  EXPECT_EQ(values, (std::vector<int32_t>{1, 2}));
  // A finite lifespan still expires.
  PRESCstReaderCollatorRemoteWriterQueue *shortLived = addWriter(3, 0, QEXNtpTime{1, 0});
  ASSERT_NE(shortLived, nullptr);
  EXPECT_EQ(write(shortLived, data(1, 3, 3)).dataAvailable, 1);
  manual_.now.sec += 2;
  pruneNow();
  values = valuesOf(takeAll());
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<int32_t>{1, 2}));
}

// A writer that is not a relay names the genuine writer as the original of its sample: the sample
// is the sending writer's, and the genuine writer's own samples are no duplicates.
TEST_F(HostilePeer, AForgedOriginalWriterNeverMakesTheGenuineWritersSamplesDuplicates) {
  prop_.virtualReliabilityKind = PRES_FILTER_REDUNDANT_VIRTUAL_RELIABILITY;
  keepAll();
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *genuine = addWriter(7);
  PRESCstReaderCollatorRemoteWriterQueue *forger = addWriter(8);
  ASSERT_NE(genuine, nullptr);
  ASSERT_NE(forger, nullptr);
  DataSpec forged = data(1, 1, 100);
  forged.extraQos = originalWriter(guidOf(7), 1000);
  EXPECT_EQ(write(forger, forged).dataAvailable, 1);
  const std::vector<TakenSample> taken = takeAll();
  ASSERT_EQ(taken.size(), 1u);
  // The publication handle is the writer's GUID, each word most significant octet first.
  EXPECT_EQ(taken[0].publicationHandle.keyHash[11], 8) << "attributed to the sending writer";
  for (int64_t sn = 1; sn <= 3; ++sn) {
    EXPECT_EQ(write(genuine, data(sn, 2, static_cast<int32_t>(sn))).dataAvailable, 1) << "genuine sn " << sn;
  }
  say("forger named the genuine writer with sn 1000; the genuine writer's 1, 2, 3: %s",
      list(valuesOf(takeAll())).c_str());
}

// A relay of this vendor may name original writers; the virtual writers it adds are capped, and
// when the relay goes, those left without physical writers and samples go too.
TEST_F(HostilePeer, RelayedVirtualWritersAreCappedAndDeletedWhenNothingNamesThem) {
  prop_.virtualReliabilityKind = PRES_FILTER_REDUNDANT_VIRTUAL_RELIABILITY;
  prop_.maxRelayedVirtualWriters = 3;
  keepAll();
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *relay = addWriter(9, 0, kInfinite, {PRES_PERSISTENCE_SERVICE_QOS});
  ASSERT_NE(relay, nullptr);
  int delivered = 0;
  int32_t lost = 0;
  for (uint32_t n = 0; n < 50; ++n) {
    DataSpec spec = data(n + 1, static_cast<uint8_t>(n % 5), static_cast<int32_t>(n));
    spec.extraQos = originalWriter(guidOf(1000 + n), 1);
    const StoreOutcome o = write(relay, spec);
    delivered += o.dataAvailable;
    lost += o.lostCount;
  }
  const int32_t count = PRESReaderQueueVirtualWriterList_getVirtualWriterCount(collator_->_virtualWriterList);
  say("a relay named 50 original writers: %d delivered, %d lost, %d virtual writers", delivered, lost, count);
  EXPECT_EQ(count, 1 + 3) << "the relay's own and three relayed ones";
  EXPECT_GT(delivered, 0);
  EXPECT_EQ(lost, 50 - delivered);
  EXPECT_EQ(PRESCstReaderCollator_hasOutstandingLoans(collator_), 0);
  takeAll();
  // Taken, the samples no longer hold their virtual writers: new original writers find room.
  int later = 0;
  for (uint32_t n = 50; n < 53; ++n) {
    DataSpec spec = data(n + 1, 1, static_cast<int32_t>(n));
    spec.extraQos = originalWriter(guidOf(1000 + n), 1);
    later += write(relay, spec).dataAvailable;
  }
  say("after a take, three more original writers: %d delivered, %d virtual writers", later,
      PRESReaderQueueVirtualWriterList_getVirtualWriterCount(collator_->_virtualWriterList));
  EXPECT_EQ(later, 3);
  EXPECT_EQ(PRESReaderQueueVirtualWriterList_getVirtualWriterCount(collator_->_virtualWriterList), 1 + 3);
  takeAll();
  removeWriter(relay);
  const int32_t left = PRESReaderQueueVirtualWriterList_getVirtualWriterCount(collator_->_virtualWriterList);
  say("relay gone, its samples taken: %d virtual writers left", left);
  EXPECT_EQ(left, 1) << "only the relay's own virtual writer stays, as every matched writer's does";
}

// KEEP_LAST at max_samples stores each DATA once to learn where room must be made, and checks the
// relayed samples for duplicates there: the virtual writers that check makes count against the
// relays' limit too.
TEST_F(HostilePeer, RelayedVirtualWritersStayCappedWhenKeepLastMakesRoom) {
  prop_.virtualReliabilityKind = PRES_FILTER_REDUNDANT_VIRTUAL_RELIABILITY;
  prop_.maxRelayedVirtualWriters = 3;
  prop_.historyQos.depth = 1;
  prop_.sampleCount = {2, 2, -1};
  ASSERT_TRUE(create());
  PRESCstReaderCollatorRemoteWriterQueue *relay = addWriter(9, 0, kInfinite, {PRES_PERSISTENCE_SERVICE_QOS});
  ASSERT_NE(relay, nullptr);
  for (uint32_t n = 0; n < 50; ++n) {
    DataSpec spec = data(n + 1, static_cast<uint8_t>(n % 2), static_cast<int32_t>(n));
    spec.extraQos = originalWriter(guidOf(1000 + n), 1);
    write(relay, spec);
  }
  const int32_t count = virtualWriterCount();
  say("a relay named 50 original writers at max_samples 2, KEEP_LAST 1: %d virtual writers", count);
  EXPECT_LE(count, 1 + 3);
  takeAll();
  removeWriter(relay);
  EXPECT_EQ(virtualWriterCount(), 1);
}

// A matched writer's virtual heartbeat lists its own virtual writer, that of another matched
// writer and 5,000 more. From a writer that is no relay only the two the reader knows are taken;
// a relay adds virtual writers up to the relays' limit (1024). When the writer goes, those it
// added, left without physical writer and samples, go too: only the matched writers' own stay.
// For a reader with reliable virtual ordering and for one with application acknowledgement.
TEST_F(HostilePeer, AnnouncedVirtualWritersAreTakenOnlyFromRelaysWithinTheirLimit) {
  RecordingReaderQueueListener listener;  // virtual ordering times its waits through it
  listener_ = &listener;
  for (const AnnouncementFloodRow &row : kAnnouncementFloodRows) {
    SCOPED_TRACE(row.name);
    destroyCollator();
    resetProperty();
    makeReliable();
    prop_.virtualReliabilityKind = row.virtualReliability;
    prop_.reliabilityQos.acknowledgmentKind = row.acknowledgment;
    ASSERT_TRUE(create());
    PRESCstReaderCollatorRemoteWriterQueue *other = addWriter(2);
    PRESCstReaderCollatorRemoteWriterQueue *writer = addWriter(1, 0, kInfinite, {row.service});
    ASSERT_TRUE(other != nullptr && writer != nullptr);
    ASSERT_EQ(virtualWriterCount(), 2);
    WriterInfoAnnouncement a;
    announceFlood(&a, writer->writerGuid, writer->virtualGuid, other->virtualGuid);
    log_.clear();
    int fresh = 0;
    announce(writer, &a, &fresh);
    say("%s: %u virtual writers announced, %d in the list, %d physical-writer records of the writer", row.name,
        kFloodedVirtualWriters + 2, virtualWriterCount(), writer->physicalWriterList._size);
    EXPECT_EQ(virtualWriterCount(), row.taken);
    EXPECT_EQ(writer->physicalWriterList._size, row.taken) << "a record in each virtual writer taken";
    EXPECT_EQ(fresh, 1) << "the writer became a physical writer of the other writer's virtual writer";
    // The relay's thousands of refused names write one line.
    EXPECT_EQ(log_.count("exceeded max remote virtual writers"), row.service == PRES_PERSISTENCE_SERVICE_QOS ? 1 : 0)
        << log_.text();
    // The same announcement again adds nothing.
    announce(writer, &a, &fresh);
    EXPECT_EQ(virtualWriterCount(), row.taken);
    EXPECT_EQ(fresh, 0);
    removeWriter(writer);
    say("%s: writer gone, %d virtual writers left", row.name, virtualWriterCount());
    EXPECT_EQ(virtualWriterCount(), 2) << "the two matched writers' own";
    EXPECT_NE(PRESReaderQueueVirtualWriterList_findVirtualWriter(collator_->_virtualWriterList, &other->virtualGuid),
              nullptr);
    EXPECT_EQ(other->physicalWriterList._size, 1);
    destroyCollator();
  }
}

}  // namespace
}  // namespace korvane::test
