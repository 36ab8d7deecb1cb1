// A reader queue laid out by hand for the commit and visibility tests: the record as creation
// leaves it, a real pool of remote-writer queues and their entry skip lists, and entries of one
// sample each made by the test (stored as the receive path stores them). Only paths that give no
// entry or sample back to the queue's pools may run on these entries.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "containers/skiplist_default_allocator.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_commit.h"
#include "presentation/store/virtual_reader.h"
#include "presentation/store/virtual_writer_list.h"
#include "presentation/tests/pres_log_capture.h"
#include "presentation/tests/store/virtual_writer_fixture.h"

namespace korvane::test {

constexpr REDASequenceNumber kUnknownSn = {-1, 0xFFFFFFFFu};
inline REDASequenceNumber sn(uint32_t low) { return {0, low}; }
inline int snCmp(const REDASequenceNumber &a, const REDASequenceNumber &b) { return REDASequenceNumber_compare(a, b); }

struct HandQueue {
  PresLogCapture log;
  PRESPsDataReaderCacheStatus statistics{};
  std::unique_ptr<PRESPsReaderQueue> queue = std::make_unique<PRESPsReaderQueue>();
  std::vector<std::unique_ptr<PRESPsReaderQueueEntry>> entries;
  std::vector<PRESPsReaderQueueRemoteWriterQueue *> writers;
  std::vector<PRESPsReaderQueueQueryConditionContentFilterEntry> filters;
  int payload = 7;  // what every sample's data points at
  QEXNtpTime now{10, 0};
  uint32_t readState = 0;
  uint32_t changes[33] = {};

  explicit HandQueue(bool coherent = false) {
    PRESPsReaderQueue &q = *queue;
    q._statistics = &statistics;
    q._ownerStrength = INT_MIN;
    q._nextReceptionSn = sn(1);
    q._maxSamples = -1;
    q._maxRemoteWriters = -1;
    q._queueKind = 1;
    q._property.maxSamplesPerRemoteWriter = -1;
    q._property.historyQos.kind = 1;  // KEEP_ALL
    q._property.reliabilityQos.kind = 2;
    q._property.presentationQos.coherentAccess = coherent ? 1 : 0;
    q._property.destinationOrderQos.kind = 0;
    REDAInlineList_init(&q._remoteWriterQueueList);
    REDAInlineList_init(&q._ackedRemoteWriterList);
    EXPECT_EQ(REDASkiplist_newDefaultAllocator(&q._remoteWriterQueueListDescription, 8, 16), 1);
    REDAFastBufferPoolProperty pool = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    pool.zeroBufferContent = 1;
    q._remoteWriterPool =
        REDAFastBufferPool_new(sizeof(PRESPsReaderQueueRemoteWriterQueue), alignof(PRESPsReaderQueueRemoteWriterQueue),
                               &pool);
    EXPECT_NE(q._remoteWriterPool, nullptr);
  }
  // Room for query-condition filters and their member nodes.
  void enableFilters() {
    filters.assign(32, PRESPsReaderQueueQueryConditionContentFilterEntry{});
    queue->_property.maxQueryConditionFilters = 32;
    queue->_property.poolBufferMaxSize = -1;
    queue->_queryConditionFilterInfo = filters.data();
    REDAFastBufferPoolProperty pool = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    queue->_sampleFilterMemberNodePool = REDAFastBufferPool_new(
        sizeof(PRESPsReaderQueueSampleFilterMemberNode), alignof(PRESPsReaderQueueSampleFilterMemberNode), &pool);
  }
  // A virtual writer list with one virtual reader (no durable state), as a reader that tracks
  // original writers has.
  void enableVirtualWriters() {
    const PRESReaderQueueVirtualWriterListProperty property = listProperty(0);
    queue->_virtualWriterList = PRESReaderQueueVirtualWriterList_new(&property, nullptr, nullptr);
    ASSERT_NE(queue->_virtualWriterList, nullptr);
    const MIGRtpsGuid readerGuid{{0x0A0B0C0D, 9, 9}, 0x107};
    const PRESReaderQueueVirtualReaderProperty readerProperty = {0, 1, 0, {0, 0, 0}, 64};
    queue->_virtualReader =
        PRESReaderQueueVirtualWriterList_assertVirtualReader(queue->_virtualWriterList, &readerGuid, &readerProperty, nullptr);
    ASSERT_NE(queue->_virtualReader, nullptr);
  }
  ~HandQueue() {
    PRESReaderQueueVirtualWriterList_delete(queue->_virtualWriterList);
    if (queue->_sampleFilterMemberNodePool != nullptr) REDAFastBufferPool_delete(queue->_sampleFilterMemberNodePool);
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&queue->_remoteWriterQueueList); n != nullptr; n = n->next) {
      auto *w = reinterpret_cast<PRESPsReaderQueueRemoteWriterQueue *>(
          reinterpret_cast<char *>(n) - offsetof(PRESPsReaderQueueRemoteWriterQueue, queueListNode));
      REDASkiplist_finalize(&w->entryList);
    }
    REDAFastBufferPool_delete(queue->_remoteWriterPool);
    REDASkiplist_deleteDefaultAllocator(&queue->_remoteWriterQueueListDescription);
  }
  HandQueue(const HandQueue &) = delete;
  HandQueue &operator=(const HandQueue &) = delete;

  PRESPsReaderQueue *q() { return queue.get(); }

  static MIGRtpsGuid writerGuid(uint32_t object) { return MIGRtpsGuid{{0x0A0B0C0D, 2, 3}, object}; }

  // A matched writer with the given lifespan (infinite by default).
  PRESPsReaderQueueRemoteWriterQueue *addWriter(uint32_t object, QEXNtpTime lifespan = {0x7FFFFFFF, 0xFFFFFFFF},
                                                int bypass = 0, const char *role = nullptr, int *failReason = nullptr,
                                                const PRESPropertyQosPolicy *properties = nullptr) {
    const MIGRtpsGuid guid = writerGuid(object);
    const MIGRtpsGuid zero{};
    const PRESLifespanQosPolicy life{lifespan};
    const PRESServiceQosPolicy service{0};
    const PRESPresentationQosPolicy presentation{};
    const char *const name = role;
    int reason = 0;
    PRESPsReaderQueueRemoteWriterQueue *w = PRESPsReaderQueue_getRemoteWriterQueue(
        queue.get(), failReason != nullptr ? failReason : &reason, nullptr, &guid, &zero, &zero, &life, nullptr,
        &service, &name, &presentation, properties, bypass);
    if (w != nullptr) writers.push_back(w);
    return w;
  }

  // Stores an entry of one sample in the writer's queue, counted as the receive path counts it.
  PRESPsReaderQueueEntry *store(PRESPsReaderQueueRemoteWriterQueue *w, uint32_t number,
                                REDASequenceNumber setFirst = kUnknownSn) {
    auto entry = std::make_unique<PRESPsReaderQueueEntry>();
    PRESPsReaderQueueEntry *e = entry.get();
    e->queue = queue.get();
    e->sn = sn(number);
    e->indexInData = 1;
    e->originalVirtualSn = sn(number);
    e->originalVirtualWriterGuid = w->virtualGuid;
    e->setFirstSn = setFirst;
    e->isDirectedToReader = 1;
    e->remoteWriterQueue = w;
    e->remoteWriterGuid = w->writerGuid;
    e->ownershipStrength = INT_MIN;
    REDAInlineList_init(&e->sampleList);
    PRESPsReaderQueueSample &s = e->firstSample;
    s.entry = e;
    s.sn = sn(number);
    s.virtualSn = sn(number);
    s.virtualWriterGuid = w->virtualGuid;
    s.userData = &payload;
    s.ownsUserData = 1;
    s.sampleState = 2;
    REDAInlineList_init(&s.filterMembership);
    REDAInlineList_addNodeToBackEA(&e->sampleList, &s.node);
    e->sampleCount = 1;
    EXPECT_NE(REDASkiplist_assertNodeEA(&w->entryList, nullptr, e, 0, 0), nullptr);
    w->storedSampleCount += 1;
    w->heldSampleCount += 1;
    queue->_sampleCount += 1;
    entries.push_back(std::move(entry));
    return e;
  }

  struct Result {
    int available = 0;
    int32_t lost = 0;
    int32_t lostReason = 0;
  };
  Result commit(PRESPsReaderQueueRemoteWriterQueue *w, uint32_t firstRelevant, int32_t reserved = -1) {
    Result r;
    int32_t rejected = 0, rejectedReason = 0;
    const REDASequenceNumber first = sn(firstRelevant);
    r.available = PRESPsReaderQueue_commitData(queue.get(), &r.lost, &r.lostReason, &rejected, &rejectedReason, w,
                                               &first, reserved, &now, &now, &readState, changes, nullptr);
    return r;
  }

  // The sequence numbers of the visible samples, oldest first.
  std::vector<uint32_t> visible() const {
    std::vector<uint32_t> out;
    for (PRESPsReaderQueueEntry *e = queue->_polledEntryFirst; e != nullptr; e = e->polledNext) {
      for (REDAInlineListNode *n = REDAInlineList_getFirst(&e->sampleList); n != nullptr; n = n->next) {
        out.push_back(reinterpret_cast<PRESPsReaderQueueSample *>(n)->sn.low);
      }
    }
    return out;
  }
};

}  // namespace korvane::test

#include "presentation/tests/fixtures/reader_queue_fixture.h"

namespace korvane::test {

// A real queue (made by PRESPsReaderQueue_new) whose writer queues the test fills with entries
// taken from the queue's own pools, stored and counted as the receive path stores them, so that
// the commit and visibility steps may give entries and samples back.
class ReaderQueueCommitTest : public ReaderQueueTest {
 protected:
  // Stores an entry of one sample of that value in the writer's queue.
  // Without data, the sample holds the queue's shared sample, as a DATA without payload does.
  PRESPsReaderQueueEntry *stored(PRESPsReaderQueueRemoteWriterQueue *w, uint32_t number, int32_t value,
                                 REDASequenceNumber setFirst = kUnknownSn, bool withData = true) {
    int failReason = 0;
    PRESPsReaderQueueEntry *e = PRESPsReaderQueue_getQueueEntry(queue_, &failReason, 1, withData ? 1 : 0, 1, 0);
    EXPECT_NE(e, nullptr) << failReason;
    if (e == nullptr) return nullptr;
    e->sn = sn(number);
    e->indexInData = 1;
    e->originalVirtualSn = sn(number);
    e->originalVirtualWriterGuid = w->virtualGuid;
    e->setFirstSn = setFirst;
    e->remoteWriterQueue = w;
    e->remoteWriterGuid = w->writerGuid;
    e->remoteVirtualWriterGuid = w->virtualGuid;
    e->hasRemoteWriterGuids = 1;
    PRESPsReaderQueueSample &s = e->firstSample;
    s.sn = sn(number);
    s.virtualSn = sn(number);
    s.virtualWriterGuid = w->virtualGuid;
    if (withData) static_cast<TestTypeSample *>(s.userData)->value = value;
    EXPECT_NE(REDASkiplist_assertNodeEA(&w->entryList, nullptr, e, 0, 0), nullptr);
    w->storedSampleCount += e->sampleCount;
    w->heldSampleCount += e->sampleCount;
    q()._sampleCount += e->sampleCount;
    return e;
  }
  HandQueue::Result commitUpTo(PRESPsReaderQueueRemoteWriterQueue *w, uint32_t firstRelevant, bool lost = false,
                               int32_t reserved = -1) {
    HandQueue::Result r;
    int32_t rejected = 0, rejectedReason = 0;
    const REDASequenceNumber first = sn(firstRelevant);
    const QEXNtpTime now = manual_.now;
    r.available = (lost ? PRESPsReaderQueue_lostData : PRESPsReaderQueue_commitData)(
        queue_, &r.lost, &r.lostReason, &rejected, &rejectedReason, w, &first, reserved, &now, &now,
        &readConditionState_, queryConditionState_, worker_);
    return r;
  }
  // One sample of that value committed at once.
  HandQueue::Result deliver(PRESPsReaderQueueRemoteWriterQueue *w, uint32_t number, int32_t value) {
    stored(w, number, value);
    return commitUpTo(w, number + 1);
  }
};

}  // namespace korvane::test
