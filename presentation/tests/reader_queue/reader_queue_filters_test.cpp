// The unkeyed reader queue's query-condition filters: the inventory over the visible samples, the
// READ and NOT_READ counts behind the state words, membership, and word 0 of the state record.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "containers/buffer_pool.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/reader_queue/reader_queue_filters.h"

namespace {

// Sample states used for both the hand-built samples and the pseudo sample; addVisible counts any
// state other than READ as unread.
constexpr int32_t READ = 1;
constexpr int32_t NOT_READ = 2;

// Passes samples whose int32 payload is even.
int evenPayload(void *, void *, const void *sample, const void *) {
  // Reads the payload in place as an int32_t, so it fits only entries built by addVisible. The
  // other arguments are ignored, which is why install can pass null for them.
  return *static_cast<const int32_t *>(sample) % 2 == 0;
}

// A queue record with the members the filter bookkeeping reads: the filter table, the member-node
// pool, the single instance's states, and a polled list of one-sample entries built by hand.
struct FilterQueue {
  std::unique_ptr<PRESPsReaderQueue> queue = std::make_unique<PRESPsReaderQueue>();
  // One slot for each bit of the 32-bit filter mask. The queue keeps a raw pointer to this
  // storage, so the vector must not be resized after construction.
  std::vector<PRESPsReaderQueueQueryConditionContentFilterEntry> filters =
      std::vector<PRESPsReaderQueueQueryConditionContentFilterEntry>(32);
  // Entries are held by pointer because the polled list and each sample's entry field keep raw
  // addresses; growth of this vector moves the pointers, not the entries.
  std::vector<std::unique_ptr<PRESPsReaderQueueEntry>> entries;
  std::vector<std::unique_ptr<int32_t>> payloads;

  // The default of -1 gives growth {1, -1, -1} and leaves the pool uncapped. A cap of 1 gives {1,
  // 1, 1}, so a second passing sample finds no member node.
  explicit FilterQueue(int32_t maxMemberNodes = -1) {
    PRESPsReaderQueue *q = queue.get();
    q->_property.maxQueryConditionFilters = 32;
    q->_property.poolBufferMaxSize = -1;
    q->_queryConditionFilterInfo = filters.data();
    REDAFastBufferPoolProperty pool = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    pool.growth = {1, maxMemberNodes, maxMemberNodes < 0 ? -1 : 1};
    q->_sampleFilterMemberNodePool = REDAFastBufferPool_new(
        sizeof(PRESPsReaderQueueSampleFilterMemberNode), alignof(PRESPsReaderQueueSampleFilterMemberNode), &pool);
    q->_viewState = 1;
    q->_instanceState = 1;
    q->_queueKind = 1;
  }
  // The destructor body runs before the members are destroyed, so the queue record is still there
  // to supply the pool pointer.
  ~FilterQueue() { REDAFastBufferPool_delete(queue->_sampleFilterMemberNodePool); }

  // Appends a visible entry of one sample with that payload and sample state.
  PRESPsReaderQueueEntry *addVisible(int32_t payload, int32_t sampleState) {
    auto entry = std::make_unique<PRESPsReaderQueueEntry>();
    payloads.push_back(std::make_unique<int32_t>(payload));
    // Both lists and the node are initialized before anything is linked; the sample is added to
    // the entry's list further down, and filters add to its membership list later.
    REDAInlineList_init(&entry->sampleList);
    PRESPsReaderQueueSample *sample = &entry->firstSample;
    REDAInlineListNode_init(&sample->node);
    REDAInlineList_init(&sample->filterMembership);
    sample->entry = entry.get();
    sample->userData = payloads.back().get();
    sample->ownsUserData = 1;
    sample->sampleState = sampleState;
    REDAInlineList_addNodeToBackEA(&entry->sampleList, &sample->node);
    entry->sampleCount = 1;
    PRESPsReaderQueue *q = queue.get();
    // Appends to the doubly linked polled list by hand. The first entry becomes the head, later
    // ones are linked both ways with the old tail, so list order is the order of the calls.
    if (q->_polledEntryLast != nullptr) {
      q->_polledEntryLast->polledNext = entry.get();
      entry->polledPrevious = q->_polledEntryLast;
    } else {
      q->_polledEntryFirst = entry.get();
    }
    q->_polledEntryLast = entry.get();
    // Keeps the queue's read and unread totals in step with the list. With one sample per entry,
    // entries and samples count the same.
    if (sampleState == READ) ++q->_readEntryCount; else ++q->_unreadEntryCount;
    entries.push_back(std::move(entry));
    return entries.back().get();
  }

  // Samples added before this call are inventoried if state is not null. A sample added afterwards
  // has to go through PRESPsReaderQueue_evaluateEntryForQueryCondition, since addVisible evaluates
  // no filter.
  void install(int filterIndex, uint32_t *state) {
    PRESPsReaderQueue_addQueryConditionFilter(queue.get(), filterIndex, nullptr, nullptr, evenPayload, nullptr,
                                              nullptr, 0, nullptr, state);
  }
  int memberCount(int filterIndex) const { return filters[filterIndex].memberList._size; }
};

// Of the payloads 2, 3, 4 and 6, the unread 2 and 4 pass and give a NOT_READ count of 2, the read
// 6 gives a READ count of 1, and 3 fails: three members in all.
TEST(ReaderQueueFilters, InventoryCountsPassingVisibleSamplesAndMarksTheFilterOnce) {
  FilterQueue f;
  f.addVisible(2, NOT_READ);
  f.addVisible(3, NOT_READ);
  f.addVisible(4, NOT_READ);
  f.addVisible(6, READ);
  // Word 0 is a bit mask of filters and word 1 + i belongs to filter i, hence 33 words for 32
  // filters.
  uint32_t changes[33] = {};
  f.install(5, changes);
  EXPECT_EQ(f.filters[5].notReadCount, 2);
  EXPECT_EQ(f.filters[5].readCount, 1);
  EXPECT_EQ(f.memberCount(5), 3);
  EXPECT_EQ(changes[0], 1u << 5);
  // Compared with the function that builds the word, not with a literal, so the test does not
  // depend on how counts are encoded.
  EXPECT_EQ(changes[1 + 5], PRESPsReaderQueue_queryFilterStateWord(f.queue.get(), 5));
  EXPECT_NE(changes[1 + 5], 0u);
  EXPECT_EQ(f.queue->_queryConditionFilterMask, 1u << 5);
  // The passed and evaluated marks are per filter: the odd sample was evaluated and failed.
  const PRESPsReaderQueueSample &odd = f.entries[1]->firstSample;
  // Two masks keep a sample that failed apart from one that was never evaluated: here bit 5 is set
  // in the evaluated mask only.
  EXPECT_EQ(odd.queryEvaluatedMask, 1u << 5);
  EXPECT_EQ(odd.queryPassedMask, 0u);
  EXPECT_EQ(f.entries[0]->firstSample.queryPassedMask, 1u << 5);
}

TEST(ReaderQueueFilters, StateRecordListsEveryInstalledFilterAlsoWithStateZero) {
  FilterQueue f;
  f.addVisible(3, NOT_READ);
  uint32_t changes[33] = {};
  f.install(0, changes);  // nothing passes
  f.install(7, changes);
  f.addVisible(8, NOT_READ);
  // Evaluates the new entry for filter 7 alone. Payload 8 would pass filter 0 as well, but that
  // filter is not asked, so its state word stays zero.
  ASSERT_EQ(PRESPsReaderQueue_evaluateEntryForQueryCondition(f.queue.get(), f.entries[1].get(), 7, 1, nullptr,
                                                             changes, "test"),
            1);
  uint32_t state[33];
  // The nonzero fill makes the zero checks below meaningful: they hold only if the call writes the
  // words of filters that are not installed too.
  for (uint32_t &w : state) w = 0xDEADBEEF;
  PRESPsReaderQueue_getQueryConditionState(f.queue.get(), state);
  // Filter 0 has no member and a zero state word: it is still listed, so that a reader that
  // updates only the listed filters resets its conditions.
  EXPECT_EQ(state[0], (1u << 0) | (1u << 7));
  EXPECT_EQ(state[1 + 0], 0u);
  EXPECT_NE(state[1 + 7], 0u);
  for (int i = 1; i < 32; ++i) {
    if (i != 7) {
      EXPECT_EQ(state[1 + i], 0u) << "filter " << i;
    }
  }
}

// The queue has no entries, so the count of 1 comes from the pseudo sample alone. It takes no
// member node, which leaves the member list empty. Its fields are set before install because the
// inventory is taken there.
TEST(ReaderQueueFilters, PseudoSampleCountsAsNotReadInEveryFilter) {
  FilterQueue f;
  f.queue->_instanceState = 4;
  f.queue->_pseudoSamplePresent = 1;
  f.queue->_pseudoSampleState = NOT_READ;
  uint32_t changes[33] = {};
  f.install(2, changes);
  EXPECT_EQ(f.filters[2].notReadCount, 1);
  EXPECT_EQ(f.memberCount(2), 0);
  EXPECT_EQ(changes[0], 1u << 2);
  EXPECT_EQ(changes[1 + 2], PRESPsReaderQueue_queryFilterStateWord(f.queue.get(), 2));
  EXPECT_NE(changes[1 + 2], 0u);
}

TEST(ReaderQueueFilters, MemberNodeExhaustionFailsTheEvaluation) {
  FilterQueue f(1);
  f.addVisible(2, NOT_READ);
  f.addVisible(4, NOT_READ);
  uint32_t changes[33] = {};
  // Skipping the inventory leaves the pool's only node free, so the first evaluation below takes
  // it and the second returns 0.
  f.install(1, nullptr);  // no inventory without a change record
  EXPECT_EQ(f.filters[1].notReadCount, 0);
  EXPECT_EQ(PRESPsReaderQueue_evaluateEntryForQueryCondition(f.queue.get(), f.entries[0].get(), 1, 1, nullptr,
                                                             changes, "test"),
            1);
  EXPECT_EQ(PRESPsReaderQueue_evaluateEntryForQueryCondition(f.queue.get(), f.entries[1].get(), 1, 1, nullptr,
                                                             changes, "test"),
            0);
  EXPECT_EQ(f.memberCount(1), 1);
  // The sample keeps its passed mark without being a member.
  EXPECT_EQ(f.entries[1]->firstSample.queryPassedMask, 1u << 1);
}

TEST(ReaderQueueFilters, BadArgumentsDoNothing) {
  FilterQueue f;
  f.addVisible(2, NOT_READ);
  uint32_t changes[33] = {};
  // 32 and -1 lie just outside the valid indexes 0 to 31; neither may touch the installed mask or
  // the change record.
  f.install(32, changes);
  f.install(-1, changes);
  EXPECT_EQ(f.queue->_queryConditionFilterMask, 0u);
  EXPECT_EQ(changes[0], 0u);
  EXPECT_EQ(PRESPsReaderQueue_evaluateEntryForQueryCondition(f.queue.get(), f.entries[0].get(), 3, 1, nullptr,
                                                             changes, "test"),
            0);  // filter 3 has no evaluate function
}

}  // namespace

#include "presentation/tests/collator/collator_read_fixture.h"
#include "presentation/tests/reader_queue/reader_queue_commit_fixture.h"

namespace {

using korvane::test::ReaderQueueCommitTest;

// Passes samples of the test type whose value is even.
int evenValue(void *, void *, const void *sample, const void *) {
  return static_cast<const korvane::test::TestTypeSample *>(sample)->value % 2 == 0;
}

// ---------------------------------------------------------------------------------------------
// Filter removal and the index upkeep, on a queue made by its own creation
// ---------------------------------------------------------------------------------------------
class ReaderQueueFilterUpkeepTest : public ReaderQueueCommitTest {
 protected:
  // The settings go into prop_ before the test body calls create(). Four filter slots are enough
  // for index 1, the only one used here.
  void SetUp() override {
    ReaderQueueCommitTest::SetUp();
    makeReliable();
    keepAll();
    prop_.maxQueryConditionFilters = 4;
  }
  void TearDown() override {
    if (queue_ != nullptr) {
      // Conditions are deleted while the queue is still there, before the base class tears down. A
      // test that deletes one itself must also take it out of conditions_.
      for (PRESPsIndexCondition *c : conditions_) PRESPsReaderQueue_deleteIndexCondition(queue_, &owner_, c);
    }
    ReaderQueueCommitTest::TearDown();
  }
  // Builds a condition whose reference sample carries only the guid of writer n, the key for the
  // "by writer" index, which must exist first. An instanceMask of -1 does not restrict the
  // instance state.
  PRESPsIndexCondition *writerCondition(uint32_t n, int32_t instanceMask) {
    PRESSampleInfo reference{};
    const MIGRtpsGuid guid = korvane::test::guidOf(n);
    PRESOctetGuid_fromRtpsGuid(&reference.publication_virtual_guid, &guid);
    PRESPsIndexCondition *c =
        PRESPsReaderQueue_createIndexCondition(queue_, &owner_, "by writer", &reference, -1, -1, instanceMask);
    if (c != nullptr) conditions_.push_back(c);
    return c;
  }
  // Only the address matters: the same one is passed when a condition is created and when it is
  // deleted.
  int owner_ = 0;
  std::vector<PRESPsIndexCondition *> conditions_;
};

TEST_F(ReaderQueueFilterUpkeepTest, RemovingAFilterEmptiesItsMembersAndWordZeroDropsIt) {
  ASSERT_TRUE(create());
  // Installed on an empty queue, so the count of 2 checked below comes from the deliveries: 2 and
  // 4 pass, 3 does not.
  PRESPsReaderQueue_addQueryConditionFilter(queue_, 1, nullptr, nullptr, evenValue, nullptr, nullptr, 0, nullptr,
                                            queryConditionState_);
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  deliver(w, 1, 2);
  deliver(w, 2, 3);
  deliver(w, 3, 4);
  expectOracle("filter 1 with members");
  EXPECT_EQ(q()._queryConditionFilterInfo[1].notReadCount, 2);
  PRESPsReaderQueue_removeQueryConditionFilter(queue_, 1);
  EXPECT_EQ(q()._queryConditionFilterMask, 0u);
  EXPECT_EQ(q()._queryConditionFilterInfo[1].memberList._size, 0);
  EXPECT_EQ(q()._queryConditionFilterInfo[1].notReadCount, 0);
  EXPECT_EQ(q()._queryConditionFilterInfo[1].evaluate, nullptr);
  // Removing the filter leaves the samples queued; only their membership and their passed bit, 2u
  // for filter 1, are cleared.
  for (PRESPsReaderQueueEntry *e = q()._polledEntryFirst; e != nullptr; e = e->polledNext) {
    EXPECT_EQ(e->firstSample.filterMembership._size, 0);
    EXPECT_EQ(e->firstSample.queryPassedMask & 2u, 0u);
  }
  uint32_t words[33] = {};
  PRESPsReaderQueue_getQueryConditionState(queue_, words);
  EXPECT_EQ(words[0], 0u);
  expectOracle("filter 1 removed");
  // Installed again, it takes the inventory anew.
  PRESPsReaderQueue_addQueryConditionFilter(queue_, 1, nullptr, nullptr, evenValue, nullptr, nullptr, 0, nullptr,
                                            queryConditionState_);
  // The same unread samples 2 and 4 are still queued, so the inventory at installation finds both
  // again without a new delivery.
  EXPECT_EQ(q()._queryConditionFilterInfo[1].notReadCount, 2);
  expectOracle("filter 1 again");
}

// Index conditions that select by instance state follow the instance; the others are not walked
// again when it changes.
TEST_F(ReaderQueueFilterUpkeepTest, IndexConditionsFollowTheSamplesAndTheInstanceState) {
  ASSERT_TRUE(create());
  ASSERT_EQ(PRESPsReaderQueue_createIndex(queue_, "by writer", &korvane::test::compareByWriter, nullptr, 0, 1), 1);
  EXPECT_EQ(q()._indexCount, 1);
  PRESPsIndexCondition *any = writerCondition(1, -1);
  ASSERT_NE(any, nullptr);
  // This count covers only conditions that select by instance state: the -1 mask leaves it at 0,
  // the alive mask raises it to 1.
  EXPECT_EQ(q()._indexConditionCount, 0);
  PRESPsIndexCondition *alive = writerCondition(1, PRES_ALIVE_INSTANCE_STATE);
  ASSERT_NE(alive, nullptr);
  EXPECT_EQ(q()._indexConditionCount, 1);
  PRESPsReaderQueueRemoteWriterQueue *w = addWriter(1);
  deliver(w, 1, 10);
  deliver(w, 2, 20);
  EXPECT_EQ(any->matchingSampleCount, 2);
  EXPECT_EQ(alive->matchingSampleCount, 2);
  EXPECT_EQ(removeWriter(w), 1);  // the instance loses its writers
  EXPECT_EQ(any->matchingSampleCount, 2);
  // The two samples are still queued, as the other condition shows, but the instance is no longer
  // alive, so this condition drops from 2 to 0.
  EXPECT_EQ(alive->matchingSampleCount, 0);
  PRESPsReaderQueueRemoteWriterQueue *again = addWriter(1);
  deliver(again, 1, 30);  // alive again
  EXPECT_EQ(any->matchingSampleCount, 3);
  // One delivery takes this count from 0 to 3: the instance is alive again, so the two older
  // samples match once more beside the new one.
  EXPECT_EQ(alive->matchingSampleCount, 3);
  EXPECT_EQ(valuesOf(takeAll()), (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(any->matchingSampleCount, 0);
  EXPECT_EQ(alive->matchingSampleCount, 0);
  ASSERT_EQ(PRESPsReaderQueue_deleteIndexCondition(queue_, &owner_, alive), 1);
  // The alive condition was created last, so pop_back removes exactly that pointer and TearDown
  // does not delete it a second time.
  conditions_.pop_back();
  EXPECT_EQ(q()._indexConditionCount, 0);
  expectOracle("taken");
}

}  // namespace
