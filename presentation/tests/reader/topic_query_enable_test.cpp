// Enabling a reader's topic queries over real keyed collators: a store of its own listed on the
// reader's topic-query queue list, a remote-writer queue for a writer matched on a topic-query
// match record (committed past what the protocol committed), the announcement, and the undo of a
// refused enable, which must leave no queue of the deleted store on a match record.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/tests/heap_failure.h"
#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader/reader_record_access.h"
#include "presentation/reader/topic_query.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/tests/reader/reader_store_fixture.h"
#include "protocol/be_reader_service.h"

namespace korvane::test {
namespace {

class TopicQueryEnableTest : public ReaderStoreTest {
 protected:
  void SetUp() override {
    ReaderStoreTest::SetUp();
    if (HasFatalFailure()) return;
    g_self = this;
    service_->hooks.topicQueryListenerEnabler = {&announce, this};
  }
  void TearDown() override {
    removeRecords();
    if (service_ != nullptr) service_->_beReaderService = nullptr;
    g_self = nullptr;
    ReaderStoreTest::TearDown();
  }

  static int announce(void *parameter, void *userObject, REDAWorker *) {
    auto *self = static_cast<TopicQueryEnableTest *>(parameter);
    self->announced_.push_back(userObject);
    return self->accept_ ? 1 : 0;
  }
  static int statistics(COMMENDReaderService *, COMMENDMatchedPublicationStatistics *status, const MIGRtpsGuid *guid,
                        const REDAWeakReference *, int, REDAWorker *) {
    g_self->statisticsAsked_.push_back(*guid);
    status->last_committed_sample_sequence_number = REDASequenceNumber_fromInt64(41);
    return 1;
  }

  PRESTopicQuery *topicQuery(uint8_t id) {
    PRESTopicQuerySelection selection;
    PRESTopicQuerySelection_initialize(&selection);
    const PRESOctetGuid guid = {{id}};
    PRESTopicQuery *q = PRESPsReader_createTopicQuery(reader_, &guid, &selection, worker_);
    EXPECT_NE(nullptr, q) << log_.text();
    return q;
  }

  REDACursor *cursorOf(REDACursorPerWorker *perWorker) {
    auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, perWorker->_objectPerWorker));
    EXPECT_TRUE(REDACursor_start(c, nullptr));
    EXPECT_TRUE(REDACursor_lockTable(c, nullptr));
    return c;
  }

  // A remote writer matched with the reader on its topic-query channel, as matching records it;
  // its protocol statistics come from a best-effort reader service stand-in.
  void matchWriterOnTopicQueryChannel() {
    beService_.methods.getMatchedPublicationStatistics = &statistics;
    service_->_beReaderService = &beService_;
    rw()->_isReliable = 0;

    REDACursor *c = cursorOf(service_->tables.remoteWriterCursor[0]);
    const PRESPsServiceRemoteEndpointKey writerKey = writer_;
    const PRESPsServiceRemoteWriterRO writerRo{};
    int exists = 0;
    REDAWeakReference writerWR{};
    auto *writerRw = static_cast<PRESPsServiceRemoteWriterRW *>(REDACursor_assertAndModifyReadWriteArea(
        c, nullptr, &exists, &writerWR, &writerKey, &writerRo, remoteEa_));
    ASSERT_NE(nullptr, writerRw) << log_.text();
    writerRw->lifespanQosPolicy = {0x7FFFFFFF, 0xFFFFFFFFu};
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);

    c = cursorOf(service_->tables.readerMatchCursor[0]);
    const PRESPsServiceMatchingKey key = {writer_, endpoint_->parent.guid.objectId};
    PRESPsServiceRrwRO ro{};
    ro.remoteWriterWR = writerWR;
    ro.topicQuerySession = 1;
    auto *match = static_cast<PRESPsServiceRrwRW *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, &exists, nullptr, &key, &ro, service_->_tableEa));
    ASSERT_NE(nullptr, match) << log_.text();
    match->_isMatched = 1;
    REDAInlineList_init(&match->_remoteWriterQueueList);
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
    recordsMade_ = true;
  }
  // The nodes the topic-query match record lists now.
  std::vector<PRESCstReaderCollatorListNode *> matchQueueNodes() {
    std::vector<PRESCstReaderCollatorListNode *> out;
    REDACursor *c = cursorOf(service_->tables.readerMatchCursor[0]);
    REDACursor_gotoTop(c);
    while (REDACursor_gotoNext(c)) {
      auto *m = static_cast<PRESPsServiceRrwRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
      for (REDAInlineListNode *n = REDAInlineList_getFirst(&m->_remoteWriterQueueList); n != nullptr; n = n->next) {
        out.push_back(reinterpret_cast<PRESCstReaderCollatorListNode *>(n));
      }
      REDACursor_finishReadWriteArea(c);
    }
    REDACursor_finish(c);
    return out;
  }
  void removeRecords() {
    if (!recordsMade_) return;
    for (REDACursorPerWorker *table : {service_->tables.readerMatchCursor[0], service_->tables.remoteWriterCursor[0]}) {
      REDACursor *c = cursorOf(table);
      REDACursor_gotoTop(c);
      while (REDACursor_gotoNext(c)) EXPECT_TRUE(REDACursor_removeRecord(c, nullptr, nullptr));
      REDACursor_finish(c);
    }
    recordsMade_ = false;
  }
  size_t queueListSize() { return static_cast<size_t>(PRESPsReader_getTopicQueryQueueListEA(rw())->_size); }

  static TopicQueryEnableTest *g_self;
  bool accept_ = true;
  bool recordsMade_ = false;
  std::vector<void *> announced_;
  std::vector<MIGRtpsGuid> statisticsAsked_;
  COMMENDBeReaderService beService_{};
  const MIGRtpsGuid writer_ = {{0x0A, 0x0B, 0x0C}, 0x00000102u};
};
TopicQueryEnableTest *TopicQueryEnableTest::g_self = nullptr;

// Without matched writers: the enable makes a store for the topic query (a collator, as the reader
// is keyed), lists it, announces the query with its user object and marks it enabled; deleting
// it takes the store off the list and deletes it (leak checking sees it go).
TEST_F(TopicQueryEnableTest, EnablingGivesTheQueryAStoreThatItsDeletionTakesAway) {
  PRESTopicQuery *q = topicQuery(1);
  ASSERT_NE(nullptr, q);
  int userObject = 0;
  PRESTopicQuery_setUserObject(q, &userObject);
  ASSERT_EQ(1, PRESTopicQuery_enable(q, worker_)) << log_.text();
  EXPECT_EQ(1, PRESTopicQuery_isEnabled(q));
  PRESCstReaderCollator *store = storeOf(q);
  ASSERT_NE(nullptr, store);
  // The query's own store, made from the reader's record for this query.
  EXPECT_EQ(0, std::memcmp(&store->_property.topicQueryGuid, PRESTopicQuery_getQueryGuid(q),
                           sizeof store->_property.topicQueryGuid));
  EXPECT_EQ(rw(), store->_reader);
  EXPECT_EQ(endpoint_->parent.guid.objectId, store->_property.guid.objectId);
  ASSERT_EQ(1u, announced_.size());
  EXPECT_EQ(&userObject, announced_[0]);
  EXPECT_EQ(1u, queueListSize());
  EXPECT_EQ(&PRESCstReaderCollator_getTopicQueryQueueInfo(store)->node,
            REDAInlineList_getFirst(PRESPsReader_getTopicQueryQueueListEA(rw())));
  EXPECT_EQ(q, PRESPsReader_getFirstTopicQueryEnabledEA(rw()));
  // Enabled again (as its reader's enable does for every query): it keeps its one store.
  ASSERT_EQ(1, PRESTopicQuery_enable(q, worker_)) << log_.text();
  EXPECT_EQ(store, PRESTopicQuery_getQueue(q));
  EXPECT_EQ(1u, announced_.size()) << "announced once";

  int failReason = 0;
  EXPECT_EQ(1, PRESPsReader_deleteTopicQuery(reader_, &failReason, q, worker_)) << log_.text();
  EXPECT_EQ(PRES_RETCODE_OK, failReason);
  EXPECT_EQ(0u, queueListSize());
  EXPECT_EQ(0, PRESPsReader_getTopicQueryCount(reader_, worker_));
}

// With a writer matched on the topic-query channel: the store gets the writer's queue, committed
// past the protocol's last committed number, and the match record lists it; the deletion takes it
// off again. Then an enable that the announcement refuses (after the queue was listed) deletes
// the store and leaves no node of it on the match record.
TEST_F(TopicQueryEnableTest, ARefusedEnableTakesTheStoresQueuesOffTheMatchRecords) {
  matchWriterOnTopicQueryChannel();
  ASSERT_FALSE(HasFatalFailure());
  PRESTopicQuery *q = topicQuery(1);
  ASSERT_NE(nullptr, q);
  ASSERT_EQ(1, PRESTopicQuery_enable(q, worker_)) << log_.text();
  ASSERT_EQ(1u, statisticsAsked_.size());
  EXPECT_EQ(0, std::memcmp(&writer_, &statisticsAsked_[0], sizeof writer_));
  std::vector<PRESCstReaderCollatorListNode *> nodes = matchQueueNodes();
  ASSERT_EQ(1u, nodes.size());
  auto *queue = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(nodes[0]->owner);
  EXPECT_EQ(storeOf(q), PRESCstReaderCollatorRemoteWriterQueue_getReaderQueue(queue));
  EXPECT_EQ(queue, PRESCstReaderCollator_findRemoteWriterQueue(storeOf(q), &writer_));
  EXPECT_EQ(42, REDASequenceNumber_toInt64(queue->firstRelevantSn)) << "committed past the protocol's 41";
  int failReason = 0;
  ASSERT_EQ(1, PRESPsReader_deleteTopicQuery(reader_, &failReason, q, worker_)) << log_.text();
  EXPECT_TRUE(matchQueueNodes().empty()) << "the deletion gave the queue back";

  accept_ = false;
  q = topicQuery(2);
  ASSERT_NE(nullptr, q);
  EXPECT_EQ(0, PRESTopicQuery_enable(q, worker_));
  EXPECT_TRUE(log_.contains("!enable listener notification")) << log_.text();
  EXPECT_TRUE(log_.contains("!enable topic query")) << log_.text();
  EXPECT_EQ(2u, statisticsAsked_.size()) << "the queue was made and listed before the refusal";
  EXPECT_EQ(0, PRESTopicQuery_isEnabled(q));
  EXPECT_EQ(nullptr, PRESTopicQuery_getQueue(q));
  EXPECT_EQ(0u, queueListSize());
  EXPECT_TRUE(matchQueueNodes().empty()) << "no node of the deleted store stays listed";

  // The same query enables once the announcement accepts.
  accept_ = true;
  ASSERT_EQ(1, PRESTopicQuery_enable(q, worker_)) << log_.text();
  EXPECT_EQ(1u, matchQueueNodes().size());
}

// A failed store creation (its first allocation fails) fails the enable with nothing made;
// enabling all stops at the first failure and leaves the queries after it alone: the allocations
// of a second try would not have failed.
TEST_F(TopicQueryEnableTest, EnableAllStopsAtTheFirstFailure) {
  PRESTopicQuery *first = topicQuery(1);
  PRESTopicQuery *second = topicQuery(2);
  ASSERT_TRUE(first && second);
  REDACursor *c = nullptr;
  {
    PRESPsServiceCursors cursors(worker_, "test");
    PRESPsServiceReaderRW *record =
        PRESPsReader_openRecord(cursors, reader_, PRES_PS_SERVICE_READER_CURSOR_TOPIC_QUERY, true, "test", &c);
    ASSERT_NE(nullptr, record);
    int failReason = 0;
    int result = -1;
    ASSERT_TRUE(failAllocation(0, [&] {
      result = PRESPsService_enableAllTopicQueriesWithCursor(service_, &failReason, c, record, worker_);
    }));
    EXPECT_EQ(0, result);
    EXPECT_EQ(PRES_RETCODE_ERROR, failReason);
    EXPECT_TRUE(log_.contains("!create ReaderCollator")) << log_.text();
    EXPECT_TRUE(log_.contains("!create Reader queue")) << log_.text();
    EXPECT_EQ(nullptr, PRESTopicQuery_getQueue(first));
    EXPECT_EQ(nullptr, PRESTopicQuery_getQueue(second)) << "the second was not tried";
    EXPECT_EQ(0u, queueListSize());

    EXPECT_EQ(1, PRESPsService_enableAllTopicQueriesWithCursor(service_, &failReason, c, record, worker_))
        << log_.text();
    EXPECT_EQ(PRES_RETCODE_OK, failReason);
    REDACursor_finishReadWriteArea(c);
  }
  EXPECT_EQ(1, PRESTopicQuery_isEnabled(first));
  EXPECT_EQ(1, PRESTopicQuery_isEnabled(second));
  EXPECT_EQ(2u, queueListSize());
}

// The walk over the reader's enabled topic queries (the one matching follows to give a new
// writer's queue to every topic query with a store) passes over a query whose enable failed and
// reaches the enabled one behind it.
TEST_F(TopicQueryEnableTest, TheEnabledWalkPassesOverQueriesWithoutAStore) {
  PRESTopicQuery *failed = topicQuery(1);
  PRESTopicQuery *never = topicQuery(2);
  PRESTopicQuery *enabled = topicQuery(3);
  ASSERT_TRUE(failed && never && enabled);
  accept_ = false;
  EXPECT_EQ(0, PRESTopicQuery_enable(failed, worker_));
  accept_ = true;
  ASSERT_EQ(1, PRESTopicQuery_enable(enabled, worker_)) << log_.text();
  std::vector<PRESTopicQuery *> walked;
  for (PRESTopicQuery *q = PRESPsReader_getFirstTopicQueryEnabledEA(rw()); q != nullptr;
       q = PRESTopicQuery_getNextTopicQueryEnabled(q)) {
    walked.push_back(q);
    EXPECT_NE(nullptr, PRESTopicQuery_getQueue(q));
  }
  EXPECT_EQ(std::vector<PRESTopicQuery *>{enabled}, walked);
}

}  // namespace
}  // namespace korvane::test
