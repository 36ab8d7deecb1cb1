// Making and deleting the unkeyed reader queue: what creation sets up from the property, the
// arguments it refuses, resource limits whose products or sums do not fit 32 bits, and a deletion
// that gives back every block (or none, with a loan out).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/tests/heap_failure.h"
#include "presentation/tests/fixtures/reader_queue_fixture.h"

namespace korvane::test {
namespace {

constexpr QEXNtpTime kInfinite = {0x7FFFFFFF, 0xFFFFFFFFu};

using ReaderQueueNewTest = ReaderQueueTest;

TEST_F(ReaderQueueNewTest, CreationSetsUpTheQueueFromItsProperty) {
  prop_.sampleCount = {3, 40, 0};
  prop_.remoteWriterCount = {2, 6, 0};
  prop_.maxQueryConditionFilters = 3;
  prop_.outstandingReadCount = {1, 5, 1};
  prop_.maxSamplesPerRead = 9;
  prop_.deadlineQos.period = {4, 0};
  ASSERT_TRUE(create()) << log_.text();
  EXPECT_EQ(static_cast<void *>(queue_), static_cast<void *>(PRESPsReaderQueue_getCommittalInfo(queue_)));
  EXPECT_EQ(PRES_READER_QUEUE_COMITTAL_INFO_KIND_QUEUE, q()._committalInfo.kind);
  EXPECT_EQ(&readerRecord_, q()._reader);
  EXPECT_EQ(1, q()._queueKind);
  EXPECT_EQ(INT_MIN, q()._ownerStrength) << "no owner";
  EXPECT_EQ(1, REDASequenceNumber_toInt64(q()._nextReceptionSn));
  EXPECT_EQ(kInfinite.sec, q()._pseudoSamplePurgeTime.sec);
  EXPECT_EQ(1, q()._deadlineEnabled);
  EXPECT_EQ(0, q()._checkExpiration);
  EXPECT_EQ(0, q()._isEnabled);
  // The limits move to the queue's own counters; the pools grow without limit.
  EXPECT_EQ(40, q()._maxSamples);
  EXPECT_EQ(-1, q()._property.sampleCount.maximal);
  EXPECT_EQ(1, q()._property.sampleCount.increment) << "a zero increment becomes 1";
  EXPECT_EQ(6, q()._maxRemoteWriters);
  EXPECT_EQ(-1, q()._property.remoteWriterCount.maximal);
  const REDAFastBufferPoolProperty *entries = REDAFastBufferPool_getProperty(q()._entryPool);
  EXPECT_EQ(3, entries->growth.initial);
  EXPECT_EQ(-1, entries->growth.maximal);
  EXPECT_EQ(nullptr, q()._sampleSignaturePool);
  // Loans: arrays of one slot more than a read returns, twice the initial reads, three times the
  // maximal.
  const REDAFastBufferPoolProperty *arrays = REDAFastBufferPool_getProperty(q()._ptrArrayPool);
  EXPECT_EQ(static_cast<int32_t>(sizeof(void *) * 10), REDAFastBufferPool_getBufferSize(q()._ptrArrayPool));
  EXPECT_EQ(2, arrays->growth.initial);
  EXPECT_EQ(15, arrays->growth.maximal);
  // Query filters: three empty slots and their member-node pool.
  ASSERT_NE(nullptr, q()._queryConditionFilterInfo);
  EXPECT_EQ(0, q()._queryConditionFilterInfo[2].memberList._size);
  EXPECT_NE(nullptr, q()._sampleFilterMemberNodePool);
  EXPECT_NE(nullptr, q()._stream);
  EXPECT_NE(nullptr, q()._batchSampleInfoStream);
  EXPECT_NE(nullptr, q()._deserializationSample);
  EXPECT_NE(nullptr, q()._indexManager);
  // The pseudo-sample names the queue's own instance state.
  EXPECT_EQ(&q()._viewState, q()._pseudoSample.viewState);
  EXPECT_EQ(&q()._instanceState, q()._pseudoSample.instanceState);
  EXPECT_EQ(&q()._pseudoSample, q()._pseudoSample.notReadNode.sample);
  EXPECT_EQ(static_cast<void *>(queue_), q()._pseudoSampleNode.owner);
  // Protocol acknowledgement and no virtual reliability: no virtual writers.
  EXPECT_EQ(nullptr, PRESPsReaderQueue_getVirtualWriterList(queue_));
  EXPECT_EQ(nullptr, PRESPsReaderQueue_getVirtualReader(queue_));
  EXPECT_EQ(static_cast<void *>(queue_), q()._topicQueryQueueInfo.queue);
  expectOracle("created");
  destroyQueue();
}

// The settings creation derives, one row each.
struct CreationRow {
  const char *name;
  std::function<void(PRESPsReaderQueueProperty &)> tweak;
  std::function<void(const PRESPsReaderQueue &)> check;
};

TEST_F(ReaderQueueNewTest, CreationRows) {
  const std::vector<CreationRow> rows = {
      {"a finite no-writer autopurge delay checks expiration",
       [](PRESPsReaderQueueProperty &p) { p.readerDataLifecycleQos.autopurgeNowriterSamplesDelay = {5, 0}; },
       [](const PRESPsReaderQueue &q) { EXPECT_EQ(1, q._checkExpiration); }},
      {"a finite disposed autopurge delay checks expiration",
       [](PRESPsReaderQueueProperty &p) { p.readerDataLifecycleQos.autopurgeDisposedSamplesDelay = {0, 1}; },
       [](const PRESPsReaderQueue &q) { EXPECT_EQ(1, q._checkExpiration); }},
      {"an infinite deadline is not checked", [](PRESPsReaderQueueProperty &) {},
       [](const PRESPsReaderQueue &q) { EXPECT_EQ(0, q._deadlineEnabled); }},
      {"a topic query's queue", [](PRESPsReaderQueueProperty &p) { p.topicQueryGuid = {{7}}; },
       [](const PRESPsReaderQueue &q) {
         EXPECT_EQ(2, q._queueKind);
         EXPECT_EQ(0x07000000u, q._topicQueryQueueInfo.topicQueryGuid.prefix.hostId);
       }},
      {"sample signatures get their pool", [](PRESPsReaderQueueProperty &p) { p.deserializeSampleSignature = 1; },
       [](const PRESPsReaderQueue &q) { EXPECT_NE(nullptr, q._sampleSignaturePool); }},
      {"a pool buffer size preallocates the serialized-sample buffer",
       [](PRESPsReaderQueueProperty &p) { p.poolBufferMaxSize = 300; },
       [](const PRESPsReaderQueue &q) {
         EXPECT_NE(nullptr, q._serializedSampleBuffer);
         EXPECT_EQ(300, q._serializedSampleBufferSize);
       }},
      {"copied flags", [](PRESPsReaderQueueProperty &p) {
         p.filterOnSerializedOnly = 1;
         p.use42eAlignment = 1;
         p.computeSampleHash = 1;
       },
       [](const PRESPsReaderQueue &q) {
         EXPECT_EQ(1, q._filterOnSerializedOnly);
         EXPECT_EQ(1, q._use42eAlignment);
         EXPECT_EQ(1, q._computeSampleHash);
       }},
      {"application acknowledgement makes a virtual writer list and reader",
       [](PRESPsReaderQueueProperty &p) { p.reliabilityQos.acknowledgmentKind = 1; },
       [](const PRESPsReaderQueue &q) {
         EXPECT_NE(nullptr, q._virtualWriterList);
         EXPECT_NE(nullptr, q._virtualReader);
         EXPECT_EQ(1, q._ownsVirtualWriterList);
       }},
      {"null names become unknown",
       [](PRESPsReaderQueueProperty &p) {
         p.topicName = nullptr;
         p.typeName = nullptr;
       },
       [](const PRESPsReaderQueue &q) { EXPECT_STREQ("unknown", q._property.topicName); }},
  };
  for (const CreationRow &row : rows) {
    SCOPED_TRACE(row.name);
    PRESPsReaderQueueProperty_getDefault(&prop_);
    prop_.topicName = const_cast<char *>("QueueTopic");
    prop_.typeName = const_cast<char *>("TestUnkeyed");
    row.tweak(prop_);
    ASSERT_TRUE(create()) << log_.text();
    row.check(q());
    destroyQueue();
  }
}

// The queue has no key requirement: keyed types are accepted as well as the unkeyed one.
TEST_F(ReaderQueueNewTest, AnyKeyKindIsAccepted) {
  for (TestTypeKind kind : {TestTypeKind::Unkeyed, TestTypeKind::Key8, TestTypeKind::GuidKey}) {
    TestType type(kind);
    queue_ = PRESPsReaderQueue_new(&prop_, nullptr, nullptr, &type.plugin, type.endpointData(), &manual_.base, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(nullptr, queue_) << static_cast<int>(kind) << log_.text();
    PRESPsReaderQueue_delete(queue_);
    queue_ = nullptr;
  }
  // A null property is the built-in default.
  ASSERT_TRUE(queue_ = PRESPsReaderQueue_new(nullptr, nullptr, nullptr, &type_.plugin, type_.endpointData(),
                                             &manual_.base, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(32, q()._property.sampleCount.initial);
  // The entry pool makes a page of those at once and the rest on demand.
  const int32_t entrySize = REDAFastBufferPool_getBufferSize(q()._entryPool);
  EXPECT_EQ(std::min(32, std::max(1, REDA_FAST_BUFFER_POOL_ON_DEMAND_INITIAL_BYTES / entrySize)),
            REDAFastBufferPool_getProperty(q()._entryPool)->growth.initial);
  EXPECT_EQ(-1, q()._maxSamples);
  EXPECT_STREQ("unknown", q()._property.topicName);
  PRESPsReaderQueue_delete(queue_);
  queue_ = nullptr;
}

TEST_F(ReaderQueueNewTest, CreationRefusesMissingArgumentsAndLongDurations) {
  struct Row {
    const char *name;
    bool withType;
    bool withClock;
    std::function<void(PRESPsReaderQueueProperty &)> tweak;
  };
  const std::vector<Row> rows = {
      {"no type plug-in", false, true, {}},
      {"no clock", true, false, {}},
      {"minimum separation above 100000000 s", true, true,
       [](PRESPsReaderQueueProperty &p) { p.timeBasedFilterQos.minimumSeparation = {100000000, 1}; }},
      {"finite deadline above 100000000 s", true, true,
       [](PRESPsReaderQueueProperty &p) { p.deadlineQos.period = {100000001, 0}; }},
  };
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    log_.clear();
    PRESPsReaderQueueProperty p = prop_;
    if (row.tweak) row.tweak(p);
    PRESPsReaderQueue *queue =
        PRESPsReaderQueue_new(&p, nullptr, nullptr, row.withType ? &type_.plugin : nullptr, type_.endpointData(),
                              row.withClock ? &manual_.base : nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr);
    EXPECT_EQ(nullptr, queue);
    EXPECT_TRUE(log_.contains("!precondition")) << log_.text();
  }
  EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load());
  // The largest finite durations are taken.
  prop_.timeBasedFilterQos.minimumSeparation = {100000000, 0};
  prop_.deadlineQos.period = {100000000, 0};
  EXPECT_TRUE(create()) << log_.text();
}

// Pool sizes multiply and add resource limits: in 32 bits legal values overflow. A maximum that
// does not fit is unlimited; an initial count or a size that does not fit fails creation and
// leaves nothing behind.
TEST_F(ReaderQueueNewTest, OverflowingPoolProductsAreUnlimitedOrRefused) {
  struct Row {
    const char *name;
    std::function<void(PRESPsReaderQueueProperty &)> tweak;
    int32_t arrayMaximal;  // expected loan-array pool maximal; 0: creation fails
    const char *failure;
  };
  const std::vector<Row> rows = {
      {"3 x max outstanding reads past INT32_MAX", [](PRESPsReaderQueueProperty &p) {
         p.outstandingReadCount = {1, INT32_MAX, 1};
       }, -1, nullptr},
      {"3 x 1000000000 outstanding reads", [](PRESPsReaderQueueProperty &p) {
         p.outstandingReadCount = {1, 1000000000, 1};
       }, -1, nullptr},
      {"3 x 715827882 outstanding reads still fits", [](PRESPsReaderQueueProperty &p) {
         p.outstandingReadCount = {1, 715827882, 1};
       }, 2147483646, nullptr},
      {"2 x initial outstanding reads past INT32_MAX", [](PRESPsReaderQueueProperty &p) {
         p.outstandingReadCount = {1073741824, -1, 1};
       }, 0, "!create ptrArrayPool"},
      {"max samples per read INT32_MAX (one slot more)", [](PRESPsReaderQueueProperty &p) {
         p.maxSamplesPerRead = INT32_MAX;
       }, 0, "!create ptrArrayPool"},
      {"initial samples + initial writers past INT32_MAX", [](PRESPsReaderQueueProperty &p) {
         p.remoteWriterCount = {INT32_MAX, -1, 1};
       }, 0, "!create skiplistDescription"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    log_.clear();
    PRESPsReaderQueueProperty_getDefault(&prop_);
    row.tweak(prop_);
    const bool made = create();
    if (row.arrayMaximal == 0) {
      EXPECT_FALSE(made);
      EXPECT_TRUE(log_.contains(row.failure)) << log_.text();
      EXPECT_EQ(heapBefore_, QEXOsapiHeap_g_outstandingAllocations.load()) << "a failed creation leaves nothing";
      continue;
    }
    ASSERT_TRUE(made) << log_.text();
    EXPECT_EQ(row.arrayMaximal, REDAFastBufferPool_getProperty(q()._ptrArrayPool)->growth.maximal);
    destroyQueue();
  }
}

// Every allocation of creation failing in turn: null, and nothing left on the heap.
TEST_F(ReaderQueueNewTest, AFailedAllocationAnywhereLeavesNothingBehind) {
  prop_.maxQueryConditionFilters = 2;
  prop_.deserializeSampleSignature = 1;
  prop_.poolBufferMaxSize = 64;
  prop_.reliabilityQos.acknowledgmentKind = 1;
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  const int64_t made = countAllocations([&] {
    ASSERT_TRUE(create()) << log_.text();
    destroyQueue();
  });
  EXPECT_GT(made, 8) << "creation allocates its pools";
  for (int64_t n = 0; n < made; ++n) {
    bool created = true;
    ASSERT_TRUE(failAllocation(n, [&] { created = create(); })) << n;
    EXPECT_FALSE(created) << "allocation " << n;
    if (created) destroyQueue();
    EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load()) << "allocation " << n;
  }
  queue_ = nullptr;
}

// A group-ordered queue makes its own virtual writer list when its subscriber has none: the
// subscriber takes it over (the queue's deletion then leaves it), and a list nobody took over goes
// with the queue.
TEST_F(ReaderQueueNewTest, AGroupOrderedQueueDeletesItsListUnlessTheSubscriberTookIt) {
  prop_.presentationQos = {PRES_GROUP_PRESENTATION_QOS, 0, 1};
  prop_.reliabilityQos.acknowledgmentKind = 1;
  ASSERT_TRUE(create()) << log_.text();
  ASSERT_NE(nullptr, q()._virtualWriterList);
  destroyQueue();  // checks that no block is left

  ASSERT_TRUE(create()) << log_.text();
  PRESReaderQueueVirtualWriterList *list = PRESPsReaderQueue_getVirtualWriterList(queue_);
  ASSERT_NE(nullptr, list);
  PRESPsReaderQueue_giveUpVirtualWriterList(queue_);
  PRESPsReaderQueue_delete(queue_);
  queue_ = nullptr;
  EXPECT_NE(heapBefore_, QEXOsapiHeap_g_outstandingAllocations.load()) << "the subscriber's list stays";
  PRESReaderQueueVirtualWriterList_delete(list);
  EXPECT_EQ(heapBefore_, QEXOsapiHeap_g_outstandingAllocations.load());
}

TEST_F(ReaderQueueNewTest, DeletionIsRefusedWhileALoanIsOut) {
  ASSERT_TRUE(create());
  q()._outstandingLoanCount = 1;
  const int64_t held = QEXOsapiHeap_g_outstandingAllocations.load();
  PRESPsReaderQueue_delete(queue_);
  EXPECT_TRUE(log_.contains("me->_outstandingLoanCount != 0")) << log_.text();
  EXPECT_EQ(held, QEXOsapiHeap_g_outstandingAllocations.load()) << "nothing is released";
  EXPECT_NE(nullptr, q()._entryPool);
  q()._outstandingLoanCount = 0;
  destroyQueue();
  PRESPsReaderQueue_delete(nullptr);  // does nothing
}

}  // namespace
}  // namespace korvane::test
