// The group sample list of a group-ordered subscriber: run counts, iterators over removed samples,
// walks by state masks, and the committal information of a store.
#include "presentation/reader/group_sample_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "containers/worker.h"
#include "presentation/reader/committal_info.h"
#include "presentation/tests/pres_log_capture.h"
#include "testsupport/test_env.h"

namespace {

constexpr int32_t READ = PRES_READ_SAMPLE_STATE;
constexpr int32_t NOT_READ = PRES_NOT_READ_SAMPLE_STATE;
constexpr int32_t ANY = -1;

// A store's sample: its states and its group sample.
struct StoreSample {
  int id;
  int32_t sampleState;
  int32_t viewState = 1;
  int32_t instanceState = 1;
  PRESPsReaderQueueGroupSample group{};
};

class GroupSampleListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PRESPsReaderQueueGroupSampleList_initialize(&list_);
    factory_ = REDAWorkerFactory_new(4);
    worker_ = REDAWorkerFactory_createWorker(factory_, "group sample test");
    iterator_ =
        static_cast<PRESPsReaderQueueGroupSampleIterator *>(PRESPsReaderQueueGroupSampleIterator_new(nullptr, worker_));
    ASSERT_NE(nullptr, iterator_);
  }
  void TearDown() override {
    PRESPsReaderQueueGroupSampleIterator_delete(iterator_, nullptr, worker_);
    REDAWorkerFactory_destroyWorker(factory_, worker_);
    REDAWorkerFactory_delete(factory_);
  }

  StoreSample *add(int reader, int32_t state = NOT_READ) {
    auto s = std::make_unique<StoreSample>();
    s->id = static_cast<int>(samples_.size());
    s->sampleState = state;
    s->group.reader = &readers_[reader];
    s->group.sampleState = &s->sampleState;
    s->group.viewState = &s->viewState;
    s->group.instanceState = &s->instanceState;
    PRESPsReaderQueueGroupSampleList_addSample(&list_, &s->group);
    samples_.push_back(std::move(s));
    return samples_.back().get();
  }
  void remove(StoreSample *s) { PRESPsReaderQueueGroupSampleList_removeSample(&list_, &s->group); }
  // Opens an access bracket as the reader group does.
  void beginAccess() {
    iterator_->list = &list_;
    iterator_->accessCount = 1;
    REDAInlineList_addNodeToBackEA(&list_.iteratorList, &iterator_->node);
    iterator_->current = reinterpret_cast<PRESPsReaderQueueGroupSample *>(REDAInlineList_getFirst(&list_.sampleList));
  }
  static int idOf(const PRESPsReaderQueueGroupSample *g) {
    if (g == nullptr) return -1;
    return reinterpret_cast<const StoreSample *>(reinterpret_cast<const char *>(g) - offsetof(StoreSample, group))->id;
  }
  // The ids a walk with the masks visits from the first sample on.
  std::vector<int> walk(int32_t sampleStates, int32_t viewStates = ANY, int32_t instanceStates = ANY) {
    std::vector<int> ids;
    iterator_->current = reinterpret_cast<PRESPsReaderQueueGroupSample *>(REDAInlineList_getFirst(&list_.sampleList));
    PRESPsReaderQueueGroupSample *g =
        PRESPsReaderQueueGroupSampleIterator_reposition(iterator_, sampleStates, viewStates, instanceStates);
    while (g != nullptr) {
      ids.push_back(idOf(g));
      g = PRESPsReaderQueueGroupSampleIterator_nextSampleWithState(iterator_, sampleStates, viewStates, instanceStates);
    }
    return ids;
  }

  korvane::test::PresLogCapture log_;
  int readers_[4] = {};
  PRESPsReaderQueueGroupSampleList list_{};
  std::vector<std::unique_ptr<StoreSample>> samples_;
  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  PRESPsReaderQueueGroupSampleIterator *iterator_ = nullptr;
};

TEST_F(GroupSampleListTest, RunsOfOneReaderAreCountedAsSamplesComeAndGo) {
  struct Case {
    std::vector<int> readers;  // the reader of each sample added
    int removed;               // the index removed
    int before;
    int after;
  };
  const Case cases[] = {
      {{0, 0, 1, 0}, 2, 3, 1},  // its run goes and the two around it join
      {{0, 0, 1, 0}, 0, 3, 3},  // a run keeps a sample
      {{0, 1, 2}, 1, 3, 2},     // neighbours of two other readers stay apart
      {{0, 1}, 0, 2, 1},        // the first of the list, another reader after it
      {{0, 1}, 1, 2, 1},        // the last of the list, another reader before it
      {{1, 1}, 0, 1, 1},        // the first, of the reader after it
      {{0}, 0, 1, 0},           // the only sample
  };
  for (const Case &c : cases) {
    GroupSampleListTest::TearDown();
    samples_.clear();
    GroupSampleListTest::SetUp();
    for (int r : c.readers) add(r);
    EXPECT_EQ(c.before, list_.runCount);
    remove(samples_[c.removed].get());
    EXPECT_EQ(c.after, list_.runCount);
  }
}

TEST_F(GroupSampleListTest, AnIteratorOnARemovedSampleMovesToTheNextOne) {
  StoreSample *a = add(0);
  StoreSample *b = add(1);
  StoreSample *c = add(0);
  beginAccess();
  iterator_->current = &b->group;
  remove(b);
  EXPECT_EQ(&c->group, iterator_->current);
  remove(c);
  EXPECT_EQ(nullptr, iterator_->current);  // it stood on the last sample
  EXPECT_EQ(&a->group, reinterpret_cast<PRESPsReaderQueueGroupSample *>(REDAInlineList_getFirst(&list_.sampleList)));
}

TEST_F(GroupSampleListTest, WalksFollowTheMasks) {
  add(0, READ);      // 0
  add(1, NOT_READ);  // 1
  add(0, READ);      // 2
  add(1, NOT_READ);  // 3
  samples_[3]->viewState = 2;
  beginAccess();
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), walk(ANY));
  EXPECT_EQ((std::vector<int>{0, 2}), walk(READ));
  // NOT_READ alone follows the not-read list: from the read first sample straight to sample 1.
  EXPECT_EQ((std::vector<int>{1, 3}), walk(NOT_READ));
  EXPECT_EQ((std::vector<int>{1}), walk(NOT_READ, 1));
  // Read after it was added, a sample stays in the not-read list and the walk steps over it.
  samples_[1]->sampleState = READ;
  EXPECT_EQ((std::vector<int>{3}), walk(NOT_READ));
  // A sample added while read is never in the not-read list.
  EXPECT_FALSE(REDAInlineList_isNodeInList(&list_.notReadList, &samples_[0]->group.notReadNode.node));
}

TEST_F(GroupSampleListTest, RepositionKeepsAnAcceptedSampleAndNextNeverReturnsIt) {
  add(0, NOT_READ);
  add(0, NOT_READ);
  beginAccess();
  PRESPsReaderQueueGroupSample *first = iterator_->current;
  EXPECT_EQ(first, PRESPsReaderQueueGroupSampleIterator_reposition(iterator_, ANY, ANY, ANY));
  EXPECT_EQ(first, PRESPsReaderQueueGroupSampleIterator_reposition(iterator_, ANY, ANY, ANY));
  PRESPsReaderQueueGroupSample *second =
      PRESPsReaderQueueGroupSampleIterator_nextSampleWithState(iterator_, ANY, ANY, ANY);
  EXPECT_NE(first, second);
  EXPECT_EQ(nullptr, PRESPsReaderQueueGroupSampleIterator_nextSampleWithState(iterator_, ANY, ANY, ANY));
  EXPECT_EQ(nullptr, PRESPsReaderQueueGroupSampleIterator_nextSampleWithState(iterator_, ANY, ANY, ANY));
}

TEST_F(GroupSampleListTest, ADeletedIteratorLeavesTheList) {
  add(0);
  beginAccess();
  PRESPsReaderQueueGroupSampleIterator_delete(iterator_, nullptr, worker_);
  iterator_ =
      static_cast<PRESPsReaderQueueGroupSampleIterator *>(PRESPsReaderQueueGroupSampleIterator_new(nullptr, worker_));
  EXPECT_EQ(0, list_.iteratorList._size);
  remove(samples_[0].get());  // walks the iterator list: nothing of the deleted one is left in it
  EXPECT_EQ(0, list_.runCount);
}

TEST_F(GroupSampleListTest, ASeededSequenceAgreesWithANaiveRunCount) {
  const uint64_t seed = korvane::test::seed();
  std::mt19937_64 random(seed);
  beginAccess();
  std::vector<StoreSample *> model;  // the list as it should be
  for (int step = 0; step < 3000; ++step) {
    const bool adding = model.empty() || random() % 5 < 3;
    if (adding) {
      model.push_back(add(static_cast<int>(random() % 3), random() % 2 ? READ : NOT_READ));
      if (iterator_->current == nullptr) {
        iterator_->current = &model.front()->group;
      }
    } else {
      const size_t at = random() % model.size();
      const PRESPsReaderQueueGroupSample *expected = iterator_->current;
      if (expected == &model[at]->group) {
        expected = at + 1 < model.size() ? &model[at + 1]->group : nullptr;
      }
      remove(model[at]);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
      ASSERT_EQ(expected, iterator_->current) << "seed " << seed << " step " << step;
      if (iterator_->current == nullptr && !model.empty() && random() % 2) {
        iterator_->current = &model[random() % model.size()]->group;
      }
    }
    int runs = 0;
    for (size_t i = 0; i < model.size(); ++i) {
      runs += i == 0 || model[i]->group.reader != model[i - 1]->group.reader;
    }
    ASSERT_EQ(runs, list_.runCount) << "seed " << seed << " step " << step;
    ASSERT_EQ(static_cast<int32_t>(model.size()), list_.sampleList._size) << "seed " << seed;
  }
  // The list holds the model's samples in the model's order, the not-read ones in the not-read list.
  int32_t notRead = 0;
  REDAInlineListNode *n = REDAInlineList_getFirst(&list_.sampleList);
  for (StoreSample *s : model) {
    ASSERT_EQ(&s->group.groupNode, n) << "seed " << seed;
    notRead += s->sampleState == NOT_READ;
    n = n->next;
  }
  EXPECT_EQ(notRead, list_.notReadList._size) << "seed " << seed;
}

TEST_F(GroupSampleListTest, NullArgumentsAreRefused) {
  PRESPsReaderQueueGroupSampleList_addSample(&list_, nullptr);
  EXPECT_TRUE(log_.contains("!precondition: me == ((void *)0) || sample == ((void *)0)"));
  EXPECT_EQ(nullptr, PRESPsReaderQueueGroupSampleIterator_new(nullptr, nullptr));
  EXPECT_TRUE(log_.contains("!precondition: worker == ((void *)0)"));
  StoreSample *s = add(0);
  remove(s);
  log_.clear();
  remove(s);  // no longer in the list: refused, nothing changes
  EXPECT_TRUE(log_.contains("!precondition: sample not in the group sample list"));
  EXPECT_EQ(0, list_.runCount);
}

TEST(ComittalInfo, ResetClearsTheOutcomeAndKeepsTheStore) {
  int store = 0;
  int reader = 0;
  PRESReaderQueueComittalInfo ci;
  std::memset(&ci, 0xA5, sizeof ci);
  PRESReaderQueueComittalInfo_initialize(&ci, PRES_READER_QUEUE_COMITTAL_INFO_KIND_COLLATOR, &store, &reader);
  EXPECT_EQ(&ci, ci.secondNode.info);
  EXPECT_EQ(nullptr, ci.node.inlineList);
  EXPECT_EQ(nullptr, ci.secondNode.node.inlineList);

  // One commit touches the store and fills the outcome; the list of touched stores holds it.
  REDAInlineList touched;
  REDAInlineList_init(&touched);
  REDAInlineList_addNodeToBackEA(&touched, &ci.node);
  ci.committed = 1;
  ci.lostCount = 3;
  ci.lostReason = 4;
  ci.rejectedCount = 2;
  ci.rejectedReason = 6;
  std::memset(ci.rejectedInstanceKeyHash.value, 0x11, 16);
  ci.rejectedInstanceKeyHash.length = 8;
  ci.readConditionState = 0x800001;
  ci.queryConditionState[0] = 0x5;
  ci.queryConditionState[1] = 0x77;

  // The next commit resets it before appending it again.
  REDAInlineList_removeNodeEA(&touched, &ci.node);
  PRESReaderQueueComittalInfo_reset(&ci);
  EXPECT_EQ(0, ci.committed);
  EXPECT_EQ(0, ci.lostCount);
  EXPECT_EQ(0, ci.lostReason);
  EXPECT_EQ(0, ci.rejectedCount);
  EXPECT_EQ(0, ci.rejectedReason);
  const unsigned char zero[16] = {};
  EXPECT_EQ(0, std::memcmp(zero, ci.rejectedInstanceKeyHash.value, 16));
  EXPECT_EQ(16u, ci.rejectedInstanceKeyHash.length);
  EXPECT_EQ(0u, ci.readConditionState);
  EXPECT_EQ(0u, ci.queryConditionState[0]);
  EXPECT_EQ(0x77u, ci.queryConditionState[1]);  // the per-condition words are the stores' to overwrite
  EXPECT_EQ(PRES_READER_QUEUE_COMITTAL_INFO_KIND_COLLATOR, ci.kind);
  EXPECT_EQ(&store, ci.owner);
  EXPECT_EQ(&reader, ci.reader);
  EXPECT_EQ(&ci, ci.secondNode.info);
  // It can be listed again.
  REDAInlineList_addNodeToBackEA(&touched, &ci.node);
  EXPECT_EQ(1, touched._size);
}

}  // namespace
