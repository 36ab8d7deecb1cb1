// The remote-writer queues of a reader's match over the fixture's keyed reader: getting them
// from the reader's collator (a further session exempt from the remote-writer limit, a store at
// its limit skipped with a warning), activating them and giving them back.
#include <gtest/gtest.h>

#include "presentation/service/matching/matching_remote_writer_queues.h"
#include "presentation/tests/fixtures/reader_fixture.h"

namespace korvane::test {
namespace {

// The tests make match records through the fixture, read them with matchOf, and run the queue
// calls inside modifyRecord, whose lambda gets the stored record to change. What matchOf returns
// is kept as a copy, so a test reads the record again after a change. A queue is judged from two
// ends: the match record's pointer and list size, and the collator's own lookup by writer GUID or
// the queue's active flag.
class MatchingQueuesTest : public ReaderFixture {};

TEST_F(MatchingQueuesTest, AMatchGetsItsCollatorQueueAndGivesItBack) {
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  PRESPsServiceRrwRW m = matchOf(match);
  ASSERT_NE(nullptr, m._collatorRemoteWriterQueue);
  EXPECT_EQ(nullptr, m._readerQueueRemoteWriterQueue);
  EXPECT_EQ(1, m._remoteWriterQueueList._size);
  auto *queue = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(m._collatorRemoteWriterQueue);
  EXPECT_EQ(collator(), PRESCstReaderCollatorRemoteWriterQueue_getReaderQueue(queue));
  EXPECT_EQ(queue, PRESCstReaderCollator_findRemoteWriterQueue(collator(), &w.guid));

  const QEXNtpTime t = now();
  // Starts at -1 so that the 0 checked below has to come from the call.
  int available = -1;
  uint32_t readState = 0xFFFFFFFFu;
  ASSERT_TRUE(modifyRecord<PRESPsServiceRrwRW>(
      service_->tables.readerMatchCursor[0], match, [&](PRESPsServiceRrwRW &rw, const void *, const void *) {
        PRESPsService_returnMatchingRemoteWriterQueues(&readState, nullptr, &available, &rw, &t, &t, 1, 1);
      }));
  m = matchOf(match);
  EXPECT_EQ(nullptr, m._collatorRemoteWriterQueue);
  EXPECT_EQ(0, m._remoteWriterQueueList._size);
  EXPECT_EQ(0, available);
  // The lookup by GUID shows that the collator let go of the queue too; a cleared pointer in the
  // match record would not prove that.
  EXPECT_EQ(nullptr, PRESCstReaderCollator_findRemoteWriterQueue(collator(), &w.guid));
}

TEST_F(MatchingQueuesTest, WithoutTopicQueriesTheTopicQueryIterationIsEmpty) {
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  PRESPsServiceMatchingReaderQueueIterator it{};
  // The third argument chooses the iteration: 1 asks for topic-query queues and finds none here, 0
  // starts at the reader's collator and ends after it.
  EXPECT_EQ(nullptr, PRESPsService_getFirstMatchingReaderQueue(service_, &it, 1, 1, reader()));
  EXPECT_EQ(collator(), PRESPsService_getFirstMatchingReaderQueue(service_, &it, 0, 1, reader()));
  EXPECT_EQ(nullptr, PRESPsService_getNextMatchingReaderQueue(service_, &it));
  // For topic queries: success, and nothing added to the match.
  ASSERT_TRUE(modifyRecord<PRESPsServiceRrwRW>(
      service_->tables.readerMatchCursor[0], match, [&](PRESPsServiceRrwRW &rw, const void *, const void *) {
        withRemoteWriter(w, [&](const PRESPsServiceRemoteWriterRO &ro, const PRESPsServiceRemoteWriterRW &wrw) {
          // Seeded with 7s so that the zeros checked below must be written by the call, even
          // though it adds no queue.
          REDASequenceNumber lastSn{7, 7};
          EXPECT_EQ(1, PRESPsService_getMatchingRemoteWriterQueues(service_, &lastSn, 1, 1, reader(), &w.guid, &ro,
                                                                   &wrw, &rw));
          EXPECT_EQ(0, lastSn.high);
          EXPECT_EQ(0u, lastSn.low);
        });
      }));
  EXPECT_EQ(1, matchOf(match)._remoteWriterQueueList._size);
}

TEST_F(MatchingQueuesTest, ACollatorAtItsWriterLimitIsSkippedButAFurtherSessionIsExempt) {
  // A second reader whose collator takes one remote writer.
  int failReason = 0;
  PRESLocalEndpoint *e = ops()->createLocalEndpoint(ops(), &failReason, nullptr, subscriber_, &topic_->localTopicWR,
                                                    &typePlugin_, 0x07, nullptr, nullptr, 0, worker_);
  ASSERT_NE(nullptr, e);
  PRESCstReaderCollatorProperty property;
  PRESCstReaderCollatorProperty_getDefault(&property);
  property.guid = property.virtualGuid = e->parent.guid;
  // Room for one remote writer. Session 0 of the first writer takes it, so session 1 gets a queue
  // only through the exemption, and the second writer finds the store full.
  property.remoteWriterCount = {1, 1, 0};
  recordOf(e)->_collator = PRESCstReaderCollator_new(&property, nullptr, nullptr, &type_.plugin, type_.endpointData(),
                                                     &manual_.base, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     recordOf(e));
  ASSERT_NE(nullptr, recordOf(e)->_collator);
  e->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  readers_.push_back(e);

  FixtureRemoteWriter &first = addRemoteWriter(1, 2);
  addMatch(first, e, 0);
  const REDAWeakReference secondSession = addMatch(first, e, 1);
  EXPECT_NE(nullptr, matchOf(secondSession)._collatorRemoteWriterQueue) << "a further session is not limited";
  // Cleared here so that the warning looked for below can come only from the refused match.
  log_.clear();
  FixtureRemoteWriter &other = addRemoteWriter(2);
  const REDAWeakReference refused = addMatch(other, e, 0);
  const PRESPsServiceRrwRW m = matchOf(refused);
  // The refusal costs the match its queue, not its record: the record can still be read, with a
  // null pointer and an empty list.
  EXPECT_EQ(nullptr, m._collatorRemoteWriterQueue);
  EXPECT_EQ(0, m._remoteWriterQueueList._size);
  EXPECT_NE(std::string::npos, log_.text().find("!get remoteWriterQueue")) << log_.text();
}

TEST_F(MatchingQueuesTest, ActivationReactivatesAnInactiveQueue) {
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  auto *queue = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(matchOf(match)._collatorRemoteWriterQueue);
  ASSERT_NE(nullptr, queue);
  const QEXNtpTime t = now();
  uint32_t readState = 0;
  uint32_t queryState[33] = {};
  // Inactivated directly in the collator while the match record keeps its pointer. The activation
  // below has to wake this same queue, since the test looks at the flag through the pointer taken
  // before.
  PRESCstReaderCollator_inactivateRemoteWriterQueue(collator(), queue, &readState, queryState, &t, &t);
  EXPECT_FALSE(queue->isActive);
  ASSERT_TRUE(modifyRecord<PRESPsServiceRrwRW>(
      service_->tables.readerMatchCursor[0], match, [&](PRESPsServiceRrwRW &rw, const void *, const void *) {
        PRESPsService_activateMatchingRemoteWriterQueues(service_, readerObjectId(), &rw);
      }));
  EXPECT_TRUE(queue->isActive);
}

}  // namespace
}  // namespace korvane::test
