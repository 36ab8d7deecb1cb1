// A reader's read and query conditions over a stand-in content filter type, and its topic
// queries: creation and deletion, shared filter entries, the reader's filter maximum (up to 32),
// new parameters that fail to compile, an empty condition pool, the topic-query maximum and the
// deletion of a topic query that was never enabled.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/topic_query.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

// The stand-in filter type: compiles anything but a parameter "bad" (error 7) and counts its
// compiled handles.
int g_liveHandles = 0;
int standInCompile(void *, void **compiled, const char *, const PRESSequenceString *parameters, const void *,
                   const char *, void *) {
  for (int32_t at = 0; parameters != nullptr && at < parameters->length;
       at += static_cast<int32_t>(std::strlen(parameters->buffer + at)) + 1) {
    if (std::strcmp(parameters->buffer + at, "bad") == 0) return 7;
  }
  ++g_liveHandles;
  *compiled = &g_liveHandles;
  return 0;
}
void standInFinalize(void *, void *compiled) {
  if (compiled != nullptr) --g_liveHandles;
}
int standInEvaluate(void *, void *, const void *, const void *) { return 1; }

class ReaderConditionsTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    g_liveHandles = 0;
  }
  void TearDown() override {
    // The reader goes with its conditions and topic queries, as its group's destruction takes them.
    int failReason = 0;
    if (service_ != nullptr && subscriber_ != nullptr) {
      EXPECT_EQ(1, ops()->destroyAllLocalEndpointsInGroup(ops(), &failReason, subscriber_, worker_)) << log_.text();
    }
    if (registered_) {
      void *data = nullptr;
      PRESParticipant_unregisterContentFilterType(participant_, nullptr, "StandIn", &data, worker_);
    }
    ServiceTest::TearDown();
  }
  // A service with a reader whose filter maximum and topic-query maximum are given.
  void makeReader(int32_t maxFilters, int32_t maxTopicQueries = -1) {
    ASSERT_NE(nullptr, newService());
    PRESContentFilter type{};
    type.compile = &standInCompile;
    type.finalize = &standInFinalize;
    type.evaluate = &standInEvaluate;
    int failReason = 0;
    ASSERT_EQ(1, PRESParticipant_registerContentFilterType(participant_, &failReason, "StandIn", &type, 0, worker_))
        << log_.text();
    registered_ = true;
    PRESTopic *topic = makeTopic("Squares");
    PRESGroup *subscriber =
        ops()->createGroup(ops(), &failReason, nullptr, 0x09, nullptr, nullptr, 0, nullptr, worker_);
    ASSERT_TRUE(topic && subscriber) << log_.text();
    PRESPsReaderProperty p;
    PRESPsReaderProperty_initialize(&p);
    p.readerResourceLimits.maxQueryConditionFilters = maxFilters;
    p.readerResourceLimits.initialTopicQueries = maxTopicQueries < 0 ? 1 : (maxTopicQueries < 1 ? 0 : 1);
    p.readerResourceLimits.maxTopicQueries = maxTopicQueries;
    subscriber_ = subscriber;
    endpoint_ = ops()->createLocalEndpoint(ops(), &failReason, nullptr, subscriber, &topic->localTopicWR, &typePlugin_,
                                           0x07, &p, nullptr, 0, worker_);
    ASSERT_NE(nullptr, endpoint_) << log_.text();
    reader_ = reinterpret_cast<PRESPsReader *>(endpoint_);
  }
  PRESPsServiceReaderRW *rw() {
    return reinterpret_cast<PRESPsServiceReaderRW *>(reinterpret_cast<char *>(endpoint_) -
                                                     offsetof(PRESPsServiceReaderRW, endpoint));
  }
  PRESPsQueryCondition *query(const char *expression, std::vector<const char *> parameters,
                              const char *type = "StandIn") {
    PRESCondition *c = PRESPsReader_createQueryCondition(reader_, 2, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, expression,
                                                         parameters.data(), static_cast<int32_t>(parameters.size()),
                                                         type, worker_);
    return c == nullptr ? nullptr : reinterpret_cast<PRESPsQueryCondition *>(
                                        reinterpret_cast<char *>(c) - offsetof(PRESPsReadCondition, base));
  }
  int32_t filtersInUse() {
    int32_t n = 0;
    for (int32_t i = 0; i < rw()->_readerResourceLimits.maxQueryConditionFilters; ++i) {
      if (rw()->queryConditionFilters[i].referenceCount > 0) ++n;
    }
    return n;
  }

  bool registered_ = false;
  PRESGroup *subscriber_ = nullptr;
  PRESLocalEndpoint *endpoint_ = nullptr;
  PRESPsReader *reader_ = nullptr;
};

// The combinations a condition selects, over the values of each mask.
TEST(ReadConditionStateMaskTest, MasksSelectTheirCombinations) {
  struct Row {
    uint32_t s, v, i, k, expected;
  };
  const Row rows[] = {
      {1, 3, 7, 3, 0x555555},   {2, 3, 7, 3, 0xAAAAAA}, {3, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFF},
      {3, 1, 7, 3, 0x333333},   {3, 2, 7, 3, 0xCCCCCC}, {3, 3, 1, 3, 0x00F00F},
      {3, 3, 2, 3, 0x0F00F0},   {3, 3, 4, 3, 0xF00F00}, {3, 3, 3, 3, 0x0FF0FF},
      {3, 3, 6, 3, 0xFF0FF0},   {3, 3, 7, 1, 0x000FFF}, {3, 3, 7, 2, 0xFFF000},
      {2, 2, 4, 2, 0x800000},   {8, 3, 7, 3, 0},        {1, 9, 9, 9, 0x555555},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(r.expected, PRESReadCondition_getStateMask(r.s, r.v, r.i, r.k))
        << r.s << " " << r.v << " " << r.i << " " << r.k;
  }
}

// Read and query conditions are made, listed and deleted; two query conditions of one filter
// share its entry, whose handle goes with the last of them; an empty mask is refused.
TEST_F(ReaderConditionsTest, ConditionsAreMadeSharedAndDeleted) {
  makeReader(4);
  PRESCondition *read = PRESPsReader_createReadCondition(reader_, 2, 3, 7, 3, worker_);
  ASSERT_NE(nullptr, read) << log_.text();
  EXPECT_EQ(nullptr, PRESPsReader_createReadCondition(reader_, 0, 3, 7, 3, worker_));
  EXPECT_TRUE(log_.contains("empty mask"));
  PRESPsQueryCondition *a = query("x > %0", {"1"});
  PRESPsQueryCondition *b = query("x > %0", {"1"});
  PRESPsQueryCondition *c = query("x > %0", {"2"});
  ASSERT_TRUE(a && b && c) << log_.text();
  EXPECT_EQ(a->queryFilter, b->queryFilter) << "equal filters share an entry";
  EXPECT_NE(a->queryFilter, c->queryFilter);
  EXPECT_EQ(2, filtersInUse());
  EXPECT_EQ(2, g_liveHandles);
  EXPECT_EQ(1, PRESPsReader_getReadConditionCount(reader_, worker_));
  EXPECT_EQ(3, PRESPsReader_getQueryConditionCount(reader_, worker_));
  // Newest first.
  EXPECT_EQ(&c->base, PRESPsReader_getFirstQueryCondition(reader_, worker_));
  EXPECT_EQ(&b->base, PRESPsReader_getNextQueryCondition(reader_, &c->base, worker_));
  EXPECT_EQ(&a->base, PRESPsReader_getNextQueryCondition(reader_, &b->base, worker_));
  EXPECT_EQ(nullptr, PRESPsReader_getNextQueryCondition(reader_, &a->base, worker_));
  EXPECT_EQ(read, PRESPsReader_getFirstReadCondition(reader_, worker_));
  EXPECT_EQ(0xAAAAAAu, PRESReadCondition_getConditionStateMask(reinterpret_cast<PRESPsReadCondition *>(
                           reinterpret_cast<char *>(read) - offsetof(PRESPsReadCondition, base))));

  // Another reader's condition is refused before anything is read, and so is its deletion.
  int refused = 0;
  PRESLocalEndpoint *otherEndpoint = ops()->createLocalEndpoint(ops(), &refused, nullptr, subscriber_,
                                                                &rw()->endpoint.localTopicWR, &typePlugin_, 0x07,
                                                                nullptr, nullptr, 0, worker_);
  ASSERT_NE(nullptr, otherEndpoint) << log_.text();
  auto *other = reinterpret_cast<PRESPsReader *>(otherEndpoint);
  void **data = nullptr;
  PRESSampleInfo **infos = nullptr;
  int32_t dataCount = 0, infoCount = 0;
  EXPECT_EQ(0, PRESPsReader_takeWCondition(other, &refused, &data, &dataCount, &infos, &infoCount, 1, read, worker_));
  EXPECT_EQ(0x020D1014, refused);
  EXPECT_TRUE(log_.contains("reader not owner"));
  EXPECT_EQ(0, PRESPsReader_readInstanceWCondition(other, &refused, &data, &dataCount, &infos, &infoCount, 1, nullptr,
                                                   &c->base, worker_));
  EXPECT_EQ(0x020D1014, refused);
  EXPECT_EQ(0x020D1014, PRESPsReader_deleteReadCondition(other, &a->base, worker_));
  EXPECT_EQ(3, PRESPsReader_getQueryConditionCount(reader_, worker_)) << "nothing was deleted";

  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(reader_, &a->base, worker_));
  EXPECT_EQ(2, filtersInUse()) << "b still uses the filter";
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(reader_, &b->base, worker_));
  EXPECT_EQ(1, filtersInUse());
  EXPECT_EQ(1, g_liveHandles) << "the shared handle went with its last condition";
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(reader_, read, worker_));
  EXPECT_EQ(0, PRESPsReader_getReadConditionCountEA(rw()));
  // The reader is emptied by the destruction of its group's endpoints, conditions first.
  int failReason = 0;
  EXPECT_EQ(1, ops()->destroyAllLocalEndpointsInGroup(ops(), &failReason, subscriber_, worker_)) << log_.text();
  EXPECT_EQ(0, g_liveHandles);
}

// The reader's filter table: at most its maximum of distinct filters (32 at most); a reader with
// a maximum of 0 has no query conditions; an unregistered type is refused.
TEST_F(ReaderConditionsTest, TheFilterTableHoldsAtMostItsMaximum) {
  makeReader(32);
  EXPECT_EQ(nullptr, query("y", {}, "Unregistered"));
  EXPECT_TRUE(log_.contains("content filter type Unregistered is not registered"));
  EXPECT_EQ(0, filtersInUse());
  std::vector<std::string> expressions;
  for (int i = 0; i < 33; ++i) expressions.push_back("x > " + std::to_string(i));
  for (int i = 0; i < 32; ++i) ASSERT_NE(nullptr, query(expressions[i].c_str(), {})) << i << log_.text();
  EXPECT_EQ(32, filtersInUse());
  EXPECT_EQ(nullptr, query(expressions[32].c_str(), {}));
  EXPECT_TRUE(log_.contains("!create QueryConditionContentFilterCount maximum")) << log_.text();
  EXPECT_NE(nullptr, query(expressions[0].c_str(), {})) << "an equal filter still shares its entry";
  EXPECT_EQ(32, g_liveHandles);
}

TEST_F(ReaderConditionsTest, AReaderWithoutFilterRoomHasNoQueryConditions) {
  makeReader(0);
  EXPECT_EQ(nullptr, query("x > 1", {}));
  EXPECT_NE(nullptr, PRESPsReader_createReadCondition(reader_, 3, 3, 7, 3, worker_)) << "read conditions still work";
}

// New parameters that fail to compile leave the condition with its old filter and parameters,
// and the filter's error code is handed out; good ones replace them.
TEST_F(ReaderConditionsTest, AFailedCompileKeepsTheOldFilterAndParameters) {
  makeReader(4);
  PRESPsQueryCondition *q = query("x > %0", {"5"});
  ASSERT_NE(nullptr, q) << log_.text();
  PRESPsQueryConditionFilter *before = q->queryFilter;
  const char *bad[] = {"bad"};
  int failReason = 0;
  EXPECT_EQ(0, PRESPsQueryCondition_setQueryParameters(q, &failReason, bad, 1, worker_));
  EXPECT_EQ(7, failReason);
  EXPECT_TRUE(log_.contains("content filter compile error 7")) << log_.text();
  ASSERT_EQ(before, q->queryFilter) << "the condition keeps its filter";
  int32_t count = 0;
  char **parameters = PRESPsQueryCondition_getQueryParameters(q, &count, &failReason, worker_);
  ASSERT_EQ(1, count);
  EXPECT_STREQ("5", parameters[0]);
  EXPECT_EQ(1, g_liveHandles) << "the old handle lives on";
  EXPECT_EQ(1, filtersInUse());

  const char *good[] = {"6"};
  EXPECT_EQ(1, PRESPsQueryCondition_setQueryParameters(q, &failReason, good, 1, worker_)) << log_.text();
  parameters = PRESPsQueryCondition_getQueryParameters(q, &count, &failReason, worker_);
  ASSERT_EQ(1, count);
  EXPECT_STREQ("6", parameters[0]);
  EXPECT_EQ(1, g_liveHandles) << "the old handle went, the new one came";
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(reader_, &q->base, worker_));
  EXPECT_EQ(0, g_liveHandles);
}

// A shared filter given new parameters moves the condition to an entry of its own; without a
// free entry the call fails with OUT_OF_RESOURCES and the condition keeps its filter.
TEST_F(ReaderConditionsTest, NewParametersOfASharedFilterNeedAFreeEntry) {
  makeReader(1);
  PRESPsQueryCondition *a = query("x > %0", {"1"});
  PRESPsQueryCondition *b = query("x > %0", {"1"});
  ASSERT_TRUE(a && b);
  const char *other[] = {"2"};
  int failReason = 0;
  EXPECT_EQ(0, PRESPsQueryCondition_setQueryParameters(b, &failReason, other, 1, worker_));
  EXPECT_EQ(PRES_RETCODE_OUT_OF_RESOURCES, failReason);
  EXPECT_EQ(a->queryFilter, b->queryFilter);
  EXPECT_EQ(2, a->queryFilter->referenceCount);
}

// A condition pool that cannot give a record leaves no filter entry taken: the reader can still
// make as many distinct filters as its maximum.
TEST_F(ReaderConditionsTest, AnEmptyConditionPoolLeavesNoFilterEntryBehind) {
  serviceProperty_.queryConditionAllocation = {1, 1, 0};
  makeReader(2);
  PRESPsQueryCondition *first = query("x > 1", {});
  ASSERT_NE(nullptr, first) << log_.text();
  EXPECT_EQ(nullptr, query("x > 2", {})) << "the pool holds one record";
  EXPECT_EQ(1, filtersInUse());
  EXPECT_EQ(1, g_liveHandles);
  EXPECT_EQ(PRES_RETCODE_OK, PRESPsReader_deleteReadCondition(reader_, &first->base, worker_));
  EXPECT_NE(nullptr, query("x > 3", {}));
  EXPECT_EQ(1, filtersInUse());
}

// Topic queries: at most the reader's maximum; one never enabled is deleted at once, and the
// reader's destruction refuses while one is attached.
TEST_F(ReaderConditionsTest, TopicQueriesKeepToTheMaximumAndGoWithoutAStore) {
  makeReader(1, 2);
  PRESTopicQuerySelection selection;
  PRESTopicQuerySelection_initialize(&selection);
  char name[] = "StandIn";
  selection.filterClassName = name;
  const PRESOctetGuid guid1 = {{1}}, guid2 = {{2}};
  PRESTopicQuery *first = PRESPsReader_createTopicQuery(reader_, &guid1, &selection, worker_);
  PRESTopicQuery *second = PRESPsReader_createTopicQuery(reader_, &guid2, &selection, worker_);
  ASSERT_TRUE(first && second) << log_.text();
  EXPECT_EQ(nullptr, PRESPsReader_createTopicQuery(reader_, &guid1, &selection, worker_));
  EXPECT_TRUE(log_.contains("TopicQuery exceed maximum count 2")) << log_.text();
  EXPECT_EQ(2, PRESPsReader_getTopicQueryCount(reader_, worker_));
  EXPECT_EQ(second, PRESTopicQuery_getNextTopicQuery(first));
  EXPECT_EQ(0, PRESTopicQuery_isEnabled(first));
  EXPECT_STREQ("StandIn", PRESTopicQuery_getSelection(first)->filterClassName);
  EXPECT_NE(name, PRESTopicQuery_getSelection(first)->filterClassName) << "the selection is copied";
  EXPECT_EQ(second, PRESPsReader_findTopicQuery(rw(), &guid2));
  EXPECT_EQ(second, PRESPsReader_lookupTopicQuery(reader_, &guid2, worker_));
  EXPECT_EQ(first, PRESPsReader_getFirstTopicQuery(reader_, worker_));
  EXPECT_EQ(second, PRESPsReader_getNextTopicQuery(reader_, first, worker_));
  EXPECT_EQ(nullptr, PRESTopicQuery_getQueue(first)) << "never enabled: no store";
  EXPECT_EQ(nullptr, PRESPsReader_getFirstTopicQueryEnabledEA(rw()));
  second->enabled = 1;  // as enabling marks it
  EXPECT_EQ(second, PRESPsReader_getFirstTopicQueryEnabledEA(rw())) << "a query without store is passed over";
  second->enabled = 0;

  int failReason = 0;
  EXPECT_EQ(0, ops()->destroyLocalEndpoint(ops(), &failReason, subscriber_, endpoint_, worker_));
  EXPECT_EQ(0x020D1014, failReason);
  EXPECT_TRUE(log_.contains("!delete topic query attached")) << log_.text();

  EXPECT_EQ(1, PRESPsReader_deleteTopicQuery(reader_, &failReason, first, worker_)) << log_.text();
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(1, PRESPsReader_getTopicQueryCount(reader_, worker_));
  EXPECT_NE(nullptr, PRESPsReader_createTopicQuery(reader_, &guid1, &selection, worker_)) << "room again";
  EXPECT_EQ(1, ops()->destroyAllLocalEndpointsInGroup(ops(), &failReason, subscriber_, worker_)) << log_.text();
}

TEST_F(ReaderConditionsTest, AMaximumOfZeroTopicQueriesRefusesEveryOne) {
  makeReader(1, 2);
  rw()->_readerResourceLimits.maxTopicQueries = 0;
  PRESTopicQuerySelection selection;
  PRESTopicQuerySelection_initialize(&selection);
  const PRESOctetGuid guid = {{1}};
  EXPECT_EQ(nullptr, PRESPsReader_createTopicQuery(reader_, &guid, &selection, worker_));
  EXPECT_TRUE(log_.contains("TopicQuery exceed maximum count 0"));
}

}  // namespace
}  // namespace korvane::test
