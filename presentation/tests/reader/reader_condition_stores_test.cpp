// The read and query conditions of an enabled keyed reader reach its sample stores: a new filter
// goes to the reader's collator and to every topic query's, a condition triggers at its creation
// when the stores hold what it selects, the last condition of a filter takes the filter out of
// the stores, and new parameters hand the filter to the stores again.
#include <gtest/gtest.h>

#include <atomic>

#include "presentation/conditions/condition.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/reader/topic_query.h"
#include "presentation/tests/reader/reader_store_fixture.h"

namespace korvane::test {
namespace {

constexpr uint32_t ALL = 0xFFFFFFFFu;

class ReaderConditionStoresTest : public ReaderStoreTest {
 protected:
  void SetUp() override {
    ReaderStoreTest::SetUp();
    if (HasFatalFailure()) return;
    rw()->_collator = newCollator();
    ASSERT_NE(nullptr, rw()->_collator);
    endpoint_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  }
  PRESCondition *newQuery(const char *parameter) {
    const char *parameters[] = {parameter};
    return PRESPsReader_createQueryCondition(reader_, ALL, ALL, ALL, ALL, "x > %0", parameters, 1,
                                             PRES_SPECIAL_TEST_FILTER_NAME, worker_);
  }
  static PRESPsReadCondition *recordOf(PRESCondition *c) {
    return reinterpret_cast<PRESPsReadCondition *>(reinterpret_cast<char *>(c) - offsetof(PRESPsReadCondition, base));
  }
  static bool holds(PRESCstReaderCollator *c, int32_t index) {
    return (c->_queryConditionFilterMask & (1u << index)) != 0;
  }
  int32_t trigger(PRESCondition *c) { return PRESCondition_get_trigger_value(c, worker_); }
};

// A new query condition's filter reaches the reader's collator with its compiled handle and
// operations, and the filter's state is what the collator reports for the index.
TEST_F(ReaderConditionStoresTest, NewQueryConditionHandsItsFilterToTheCollator) {
  PRESCondition *c = newQuery("1");
  ASSERT_NE(nullptr, c) << log_.text();
  const PRESPsQueryConditionFilter *f = recordOf(c)->queryFilter;
  ASSERT_NE(nullptr, f);
  const int32_t index = f->filterIndex;
  ASSERT_TRUE(holds(rw()->_collator, index));
  EXPECT_EQ(f->handle, rw()->_collator->_queryConditionFilterInfo[index].handle);
  EXPECT_EQ(f->evaluate, rw()->_collator->_queryConditionFilterInfo[index].evaluate);
  uint32_t words[33] = {};
  PRESCstReaderCollator_getQueryConditionState(rw()->_collator, words);
  EXPECT_EQ(words[1 + index], rw()->_queryConditionState.states[index]);
  EXPECT_EQ(0, trigger(c)) << "the collator holds no sample";

  // A second condition of the same filter shares the entry; the collator keeps it.
  PRESCondition *twin = newQuery("1");
  ASSERT_NE(nullptr, twin) << log_.text();
  EXPECT_EQ(f, recordOf(twin)->queryFilter);
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(reader_, twin, worker_)) << log_.text();
  EXPECT_TRUE(holds(rw()->_collator, index)) << "a condition still uses the filter";

  // The last condition of the filter takes it out of the collator.
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(reader_, c, worker_)) << log_.text();
  EXPECT_FALSE(holds(rw()->_collator, index));
  EXPECT_EQ(nullptr, rw()->_collator->_queryConditionFilterInfo[index].handle);
}

// A read condition created while the collator holds samples in the states it selects triggers at
// once and records the met bits as notified; one whose states are absent does not.
TEST_F(ReaderConditionStoresTest, ReadConditionTriggersAtOnceOnTheCollatorsState) {
  // Unread, new, alive samples of stream one are present.
  const uint32_t present = PRESReadCondition_getStateMask(2, 1, 1, 1);
  rw()->_collator->_readConditionState = present;
  PRESCondition *unread = PRESPsReader_createReadCondition(reader_, 2, ALL, ALL, ALL, worker_);
  ASSERT_NE(nullptr, unread) << log_.text();
  EXPECT_EQ(1, trigger(unread));
  EXPECT_EQ(present, rw()->_readConditionState.lastAppliedState & present);
  PRESCondition *read = PRESPsReader_createReadCondition(reader_, 1, ALL, ALL, ALL, worker_);
  ASSERT_NE(nullptr, read) << log_.text();
  EXPECT_EQ(0, trigger(read)) << "no read sample is present";
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(reader_, unread, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(reader_, read, worker_));
  rw()->_collator->_readConditionState = 0;
}

// New parameters of an unshared filter replace it in the collator under the same index; of a
// shared filter they take a new index, which the collator gets too, while the old stays.
TEST_F(ReaderConditionStoresTest, NewParametersHandTheFilterToTheCollatorAgain) {
  PRESCondition *c = newQuery("1");
  ASSERT_NE(nullptr, c) << log_.text();
  PRESPsReadCondition *record = recordOf(c);
  const int32_t index = record->queryFilter->filterIndex;
  // A handle the collator must drop when the filter is re-handed.
  int stale = 0;
  rw()->_collator->_queryConditionFilterInfo[index].handle = &stale;
  const char *two[] = {"2"};
  int failReason = 0;
  ASSERT_EQ(1, PRESPsQueryCondition_setQueryParameters(record, &failReason, two, 1, worker_)) << log_.text();
  EXPECT_EQ(index, record->queryFilter->filterIndex);
  ASSERT_TRUE(holds(rw()->_collator, index));
  EXPECT_EQ(record->queryFilter->handle, rw()->_collator->_queryConditionFilterInfo[index].handle);

  PRESCondition *twin = newQuery("2");
  ASSERT_NE(nullptr, twin) << log_.text();
  const char *three[] = {"3"};
  ASSERT_EQ(1, PRESPsQueryCondition_setQueryParameters(record, &failReason, three, 1, worker_)) << log_.text();
  const int32_t moved = record->queryFilter->filterIndex;
  ASSERT_NE(index, moved);
  EXPECT_TRUE(holds(rw()->_collator, index)) << "the twin still uses the old filter";
  EXPECT_TRUE(holds(rw()->_collator, moved));
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(reader_, twin, worker_));
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(reader_, c, worker_));
  EXPECT_EQ(0u, rw()->_collator->_queryConditionFilterMask);
}

// An enabled topic query's collator gets the filter with the reader's and loses it with it.
TEST_F(ReaderConditionStoresTest, TopicQueryStoresGetAndLoseTheFilter) {
  PRESTopicQuerySelection selection;
  PRESTopicQuerySelection_initialize(&selection);
  const PRESOctetGuid guid = {{1}};
  PRESTopicQuery *q = PRESPsReader_createTopicQuery(reader_, &guid, &selection, worker_);
  ASSERT_NE(nullptr, q);
  ASSERT_EQ(1, PRESTopicQuery_enable(q, worker_)) << log_.text();
  PRESCstReaderCollator *store = storeOf(q);
  ASSERT_NE(nullptr, store);
  PRESCondition *c = newQuery("1");
  ASSERT_NE(nullptr, c) << log_.text();
  const int32_t index = recordOf(c)->queryFilter->filterIndex;
  EXPECT_TRUE(holds(rw()->_collator, index));
  EXPECT_TRUE(holds(store, index));
  EXPECT_EQ(recordOf(c)->queryFilter->handle, store->_queryConditionFilterInfo[index].handle);
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(reader_, c, worker_)) << log_.text();
  EXPECT_FALSE(holds(store, index));
  int failReason = 0;
  EXPECT_EQ(1, PRESPsReader_deleteTopicQuery(reader_, &failReason, q, worker_)) << log_.text();
}

// A filter the reader holds already is handed to a store made after it: the topic query's store
// gets the reader's filters when the query is enabled.
TEST_F(ReaderConditionStoresTest, AStoreMadeLaterGetsTheReadersFilters) {
  PRESCondition *c = newQuery("1");
  ASSERT_NE(nullptr, c) << log_.text();
  const int32_t index = recordOf(c)->queryFilter->filterIndex;
  PRESTopicQuerySelection selection;
  PRESTopicQuerySelection_initialize(&selection);
  const PRESOctetGuid guid = {{2}};
  PRESTopicQuery *q = PRESPsReader_createTopicQuery(reader_, &guid, &selection, worker_);
  ASSERT_NE(nullptr, q);
  ASSERT_EQ(1, PRESTopicQuery_enable(q, worker_)) << log_.text();
  PRESCstReaderCollator *store = storeOf(q);
  ASSERT_NE(nullptr, store);
  EXPECT_TRUE(holds(store, index));
  EXPECT_EQ(recordOf(c)->queryFilter->handle, store->_queryConditionFilterInfo[index].handle);
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(reader_, c, worker_)) << log_.text();
  EXPECT_FALSE(holds(store, index));
  int failReason = 0;
  EXPECT_EQ(1, PRESPsReader_deleteTopicQuery(reader_, &failReason, q, worker_)) << log_.text();
}

}  // namespace
}  // namespace korvane::test
