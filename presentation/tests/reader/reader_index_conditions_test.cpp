// A reader's indexes and index conditions over its keyed collator, the index conditions' trigger
// updates (now, delayed, and the wake-up of the tagged ones) from the store's active and
// inactivated lists, and the reader's condition states gathered from its own store and the stores
// of its topic queries.
#include <gtest/gtest.h>

#include "presentation/conditions/condition.h"
#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader/reader_index_conditions.h"
#include "presentation/reader/topic_query.h"
#include "presentation/tests/reader/reader_store_fixture.h"

namespace korvane::test {
namespace {

int compareNothing(const PRESSampleInfo *, const PRESSampleInfo *) { return 0; }
int acceptAll(void *, void *, const void *, const void *) { return 1; }

class ReaderIndexConditionsTest : public ReaderStoreTest {
 protected:
  // The reader holds a collator of its own, as its enable gives it.
  void giveReaderAStore() {
    rw()->_collator = newCollator();
    ASSERT_NE(nullptr, rw()->_collator);
  }
  PRESReaderQueueIndexConditionNode *nodeOf(PRESPsIndexCondition *c) { return c->node; }
  // The store's index manager lists its conditions as their counts rise above and fall to 0.
  REDAInlineList *activeList() { return &rw()->_collator->_indexManager->activeList; }
  void inactivate(PRESReaderQueueIndexConditionNode *node) {
    PRESReaderQueueIndexManager *manager = rw()->_collator->_indexManager;
    REDAInlineList_removeNodeEA(&manager->activeList, &node->node);
    REDAInlineList_addNodeToBackEA(&manager->inactivatedList, &node->node);
    manager->isAccessed = 0;
  }
  int32_t trigger(PRESPsIndexCondition *c) { return PRESCondition_get_trigger_value(&c->_base, worker_); }

  PRESSampleInfo reference_{};
};

// Indexes and index conditions go to the reader's store: a second index of one name is refused,
// an index holding a condition is not deleted, the reader counts its index conditions, and a
// condition another reader asks to delete is left alone (success, nothing deleted). A reader
// without store has no index.
TEST_F(ReaderIndexConditionsTest, IndexesAndTheirConditionsLiveInTheReadersStore) {
  EXPECT_EQ(0, PRESPsReader_createIndexI(reader_, "by value", &compareNothing, worker_));
  EXPECT_TRUE(log_.contains("store == (0)")) << log_.text();
  giveReaderAStore();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(1, PRESPsReader_createIndexI(reader_, "by value", &compareNothing, worker_)) << log_.text();
  EXPECT_EQ(0, PRESPsReader_createIndexI(reader_, "by value", &compareNothing, worker_)) << "the name is taken";
  EXPECT_EQ(nullptr, PRESPsReader_createIndexConditionI(reader_, "no such index", &reference_, -1, -1, -1, worker_));
  EXPECT_EQ(0, rw()->_hasIndexCondition);

  PRESPsIndexCondition *c = PRESPsReader_createIndexConditionI(reader_, "by value", &reference_, -1, -1, -1, worker_);
  ASSERT_NE(nullptr, c) << log_.text();
  EXPECT_EQ(reader_, c->owner);
  EXPECT_EQ(1, rw()->_hasIndexCondition);
  EXPECT_EQ(0, PRESPsReader_deleteIndexI(reader_, "by value", worker_)) << "the index still holds a condition";

  int failReason = 0;
  PRESLocalEndpoint *otherEndpoint = ops()->createLocalEndpoint(ops(), &failReason, nullptr, subscriber_,
                                                                &reader_->localTopicWR, &typePlugin_, 0x07, nullptr,
                                                                nullptr, 0, worker_);
  ASSERT_NE(nullptr, otherEndpoint) << log_.text();
  auto *other = reinterpret_cast<PRESPsReader *>(otherEndpoint);
  auto *otherRw = reinterpret_cast<PRESPsServiceReaderRW *>(reinterpret_cast<char *>(otherEndpoint) -
                                                            offsetof(PRESPsServiceReaderRW, endpoint));
  otherRw->_collator = rw()->_collator;  // the store is asked for the other reader's condition
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteIndexCondition(other, &c->_base, worker_));
  otherRw->_collator = nullptr;
  EXPECT_EQ(1, PRESCstReaderCollator_containsIndexCondition(rw()->_collator, reader_, c)) << "nothing was deleted";
  EXPECT_EQ(1, rw()->_hasIndexCondition);

  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteIndexCondition(reader_, &c->_base, worker_)) << log_.text();
  EXPECT_EQ(0, rw()->_hasIndexCondition);
  EXPECT_EQ(1, PRESPsReader_deleteIndexI(reader_, "by value", worker_)) << log_.text();
  EXPECT_EQ(1, PRESPsReader_createIndexI(reader_, "by value", &compareNothing, worker_)) << "the name is free again";
}

// The trigger values follow the store's lists: the update now sets the active conditions, the
// delayed one only tags them until the wake-up sets them, and an inactivated condition is reset
// at once by either.
TEST_F(ReaderIndexConditionsTest, IndexConditionTriggersFollowTheActiveAndInactivatedLists) {
  giveReaderAStore();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(1, PRESPsReader_createIndexI(reader_, "by value", &compareNothing, worker_)) << log_.text();
  PRESPsIndexCondition *c = PRESPsReader_createIndexConditionI(reader_, "by value", &reference_, -1, -1, -1, worker_);
  ASSERT_NE(nullptr, c) << log_.text();
  EXPECT_EQ(0, PRESPsReader_updateIndexConditionChanges(rw(), worker_)) << "no condition is on a list";
  EXPECT_EQ(0, trigger(c));

  // The condition's index now holds a matching sample: the manager lists it as active.
  REDAInlineList_addNodeToBackEA(activeList(), &nodeOf(c)->node);
  EXPECT_EQ(1, PRESPsReader_updateIndexConditionChangesDelayedFnc(rw(), worker_));
  EXPECT_EQ(1, nodeOf(c)->tagged);
  EXPECT_EQ(0, trigger(c)) << "the delayed form only tags";
  EXPECT_EQ(1, PRESIndexCondition_wakeupTagged(rw(), worker_));
  EXPECT_EQ(1, trigger(c));
  EXPECT_EQ(0, nodeOf(c)->tagged);
  EXPECT_EQ(0, PRESIndexCondition_wakeupTagged(rw(), worker_)) << "nothing is tagged any more";

  // The last matching sample went: the manager hands the condition out as inactivated.
  inactivate(nodeOf(c));
  nodeOf(c)->tagged = 1;
  EXPECT_EQ(1, PRESPsReader_updateIndexConditionChangesDelayedFnc(rw(), worker_));
  EXPECT_EQ(0, trigger(c)) << "resets are never delayed";
  EXPECT_EQ(0, PRESIndexCondition_wakeupTagged(rw(), worker_)) << "an inactivated condition is not woken";
  EXPECT_EQ(0, trigger(c));
  if (nodeOf(c)->node.inlineList != nullptr) REDAInlineList_removeNodeEA(nodeOf(c)->node.inlineList, &nodeOf(c)->node);

  // Active again: the update now sets it and clears a tag left over.
  nodeOf(c)->tagged = 1;
  REDAInlineList_addNodeToBackEA(activeList(), &nodeOf(c)->node);
  EXPECT_EQ(1, PRESPsReader_updateIndexConditionChanges(rw(), worker_));
  EXPECT_EQ(1, trigger(c));
  EXPECT_EQ(0, nodeOf(c)->tagged);
  REDAInlineList_removeNodeEA(activeList(), &nodeOf(c)->node);
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteIndexCondition(reader_, &c->_base, worker_)) << log_.text();
}

// The reader's condition states are its own store's with every topic query store's ORed in: a
// filter of the reader's store and one of a topic query's both show in word 0.
TEST_F(ReaderIndexConditionsTest, ConditionStatesGatherTheReaderAndTopicQueryStores) {
  uint32_t state[33];
  std::fill(std::begin(state), std::end(state), 0xFFFFFFFFu);
  PRESReadCondition_getQueryConditionState(rw(), state);
  for (uint32_t word : state) EXPECT_EQ(0u, word) << "a reader without store has no state";
  EXPECT_EQ(0u, PRESReadCondition_getReadConditionState(rw()));

  giveReaderAStore();
  ASSERT_FALSE(HasFatalFailure());
  PRESTopicQuerySelection selection;
  PRESTopicQuerySelection_initialize(&selection);
  const PRESOctetGuid guid = {{1}};
  PRESTopicQuery *q = PRESPsReader_createTopicQuery(reader_, &guid, &selection, worker_);
  ASSERT_NE(nullptr, q);
  ASSERT_EQ(1, PRESTopicQuery_enable(q, worker_)) << log_.text();
  PRESCstReaderCollator *store = storeOf(q);
  ASSERT_NE(nullptr, store);
  uint32_t scratch[33] = {};
  int filter = 0;
  PRESCstReaderCollator_addQueryConditionFilter(rw()->_collator, 1, nullptr, &filter, &acceptAll, nullptr, nullptr, 0,
                                                nullptr, scratch);
  PRESCstReaderCollator_addQueryConditionFilter(store, 3, nullptr, &filter, &acceptAll, nullptr, nullptr, 0, nullptr,
                                                scratch);
  PRESReadCondition_getQueryConditionState(rw(), state);
  EXPECT_EQ((1u << 1) | (1u << 3), state[0]);
  EXPECT_EQ(0u, PRESReadCondition_getReadConditionState(rw())) << "neither store holds a sample";
  PRESCstReaderCollator_removeQueryConditionFilter(rw()->_collator, 1);
  PRESCstReaderCollator_removeQueryConditionFilter(store, 3);
  int failReason = 0;
  EXPECT_EQ(1, PRESPsReader_deleteTopicQuery(reader_, &failReason, q, worker_)) << log_.text();
}

}  // namespace
}  // namespace korvane::test
