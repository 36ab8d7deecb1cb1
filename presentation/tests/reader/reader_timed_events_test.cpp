// The reader's application-acknowledgement send and retried commit, posted by the tests and fired
// directly over the fixture's keyed reader: one APP_ACK per acknowledged remote writer through the
// reliable reader service, nothing for a reader or service that is not enabled or a reader in
// protocol mode; the retry of what the collator refused for the samples-per-instance limit, its
// single report, the store's retry flag kept only for a new refusal by that limit, and the
// historical data a retried commit completes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "containers/passive_generator.h"
#include "platform/semaphore.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/reader/reader_queue_listener.h"
#include "presentation/reader/reader_sample_listener.h"
#include "presentation/reader/reader_timed_events.h"
#include "presentation/service/events/service_events.h"
#include "presentation/tests/fixtures/reader_fixture.h"
#include "presentation/tests/service/service_entity_fixture.h"

namespace korvane::test {
namespace {

class ReaderTimedEventsTest : public ReaderFixture {
 protected:
  template <typename Storage>
  int32_t fire(PRESPsServiceEventListener &record, const Storage &event) {
    QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(event);
    QEXNtpTime newTime{}, newSnooze{};
    const QEXNtpTime t = now();
    const QEXNtpTime zero{};
    return record.base.onEvent(&record.base, &newTime, &newSnooze, &t, &t, &zero, &storage, worker_);
  }
  int32_t fireAppAck() {
    return fire(service_->eventListeners.readerAppAckSend,
                PRESPsServiceReaderAppAckSendEventStorage{reinterpret_cast<PRESPsReader *>(reader_)->selfReference});
  }
  int32_t fireRetry(const PRESOctetGuid &topicQuery = PRESOctetGuid{}) {
    return fire(service_->eventListeners.readerRetryCommit,
                PRESPsServiceReaderRetryCommitEventStorage{reinterpret_cast<PRESPsReader *>(reader_)->selfReference,
                                                           topicQuery});
  }
  // Counts the reader's data-available notifications.
  void listen() {
    listener_.onDataAvailable = [](PRESPsReaderListener *, PRESPsReader *, REDAWorker *) { ++dataAvailableCount; };
    dataAvailableCount = 0;
    reader()->listener = &listener_;
    reader()->listenerMask = 0x80;
  }
  void TearDown() override {
    if (service_ != nullptr && reader_ != nullptr) reader()->listener = nullptr;
    ReaderFixture::TearDown();
  }
  // A collator of one sample per instance that keeps all.
  void onePerInstance(int32_t maxInstances = -1) {
    ASSERT_NE(nullptr, remakeCollator(reader_, [&](PRESCstReaderCollatorProperty &property) {
      property.historyQos.kind = PRES_KEEP_ALL_HISTORY_QOS;
      property.maxSamplesPerInstance = 1;
      if (maxInstances > 0) property.instanceCount = {1, maxInstances, -1};
    }));
  }
  static inline int dataAvailableCount = 0;
  PRESPsReaderListener listener_{};
};

// Three remote writers owe an acknowledgement; the second send fails: three sends, each to its
// writer from the reader's RTPS reader, and the list ends empty.
TEST_F(ReaderTimedEventsTest, TheAppAckEventSendsOnePerAcknowledgedWriterAndEmptiesTheList) {
  ASSERT_NE(nullptr, remakeCollator(reader_, [](PRESCstReaderCollatorProperty &property) {
    property.reliabilityQos.acknowledgmentKind = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
  }));
  reader()->_ackMode = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
  std::vector<MIGRtpsGuid> guids;
  for (uint32_t n = 1; n <= 3; ++n) {
    FixtureRemoteWriter &w = addRemoteWriter(n);
    ASSERT_EQ(1, deliver(addMatch(w), 1, static_cast<uint8_t>(n), static_cast<int32_t>(n))) << log_.text();
    guids.push_back(w.guid);
  }
  ASSERT_EQ(3, takeAllCount());
  ASSERT_EQ(1, PRESCstReaderCollator_acknowledgeAllReadSamples(collator(), nullptr)) << log_.text();
  REDAInlineList *acked = PRESCstReaderCollator_getAckedRemoteWriterList(collator());
  ASSERT_EQ(3, acked->_size) << "the collator's own acknowledgement filled it";
  srReader_.failingAppAckSend = 2;
  EXPECT_EQ(0, fireAppAck());
  EXPECT_EQ(3, protocolCalls_.count("srr", "sendAppAck"));
  ASSERT_EQ(3u, srReader_.appAckWriters.size());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(0, std::memcmp(&guids[i], &srReader_.appAckWriters[i], sizeof(MIGRtpsGuid))) << i;
    EXPECT_EQ(0, std::memcmp(&reader()->_srRtpsReaderWR, &srReader_.appAckReaders[i], sizeof(REDAWeakReference)));
  }
  EXPECT_EQ(1, log_.count("send acknowledgment")) << log_.text();
  EXPECT_EQ(nullptr, REDAInlineList_getFirst(acked));
  // Nothing left: a second event sends nothing.
  EXPECT_EQ(0, fireAppAck());
  EXPECT_EQ(3, protocolCalls_.count("srr", "sendAppAck"));
}

// A store asking for its acknowledgements to go out now posts the reader's send event for now with
// no snooze, keyed by the whole reader reference (a second ask moves the pending one); fired, the
// posted event sends what the collator acknowledged. A refused post and missing arguments fail.
TEST_F(ReaderTimedEventsTest, AnImmediateSendPostsTheReadersEventForNowKeyedByTheReader) {
  ASSERT_NE(nullptr, remakeCollator(reader_, [](PRESCstReaderCollatorProperty &property) {
    property.reliabilityQos.acknowledgmentKind = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
  }));
  reader()->_ackMode = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
  FixtureRemoteWriter &w = addRemoteWriter(1);
  ASSERT_EQ(1, deliver(addMatch(w), 1, 1, 1)) << log_.text();
  ASSERT_EQ(1, takeAllCount());
  ASSERT_EQ(1, PRESCstReaderCollator_acknowledgeAllReadSamples(collator(), nullptr)) << log_.text();

  RecordingGenerator generator(service_->_facade);
  const REDAWeakReference readerWR = reinterpret_cast<PRESPsReader *>(reader_)->selfReference;
  ASSERT_EQ(1, PRESPsService_postReaderImmediateAppAckSendEvent(service_, &readerWR)) << log_.text();
  ASSERT_EQ(1u, generator.posts.size());
  const RecordingGenerator::Post &post = generator.posts[0];
  EXPECT_EQ(&service_->eventListeners.readerAppAckSend.base, post.listener);
  EXPECT_EQ(0, QEXNtpTime_compare(post.time, QEXNtpTime{0, 0}));
  EXPECT_EQ(0, QEXNtpTime_compare(post.snooze, QEXNtpTime{0, 0}));
  EXPECT_EQ(PRES_READER_APP_ACK_SEND_EVENT_COMPARE_LENGTH, post.length);
  const auto event = PRESPsServiceEvent_fromStorage<PRESPsServiceReaderAppAckSendEventStorage>(&post.storage);
  EXPECT_EQ(0, std::memcmp(&readerWR, &event.readerWR, sizeof readerWR));
  EXPECT_EQ(0, fire(service_->eventListeners.readerAppAckSend, event));
  EXPECT_EQ(1, protocolCalls_.count("srr", "sendAppAck"));

  generator.answer = 0;
  EXPECT_EQ(0, PRESPsService_postReaderImmediateAppAckSendEvent(service_, &readerWR));
  EXPECT_EQ(1, log_.count("!add event")) << log_.text();
  EXPECT_EQ(0, PRESPsService_postReaderImmediateAppAckSendEvent(nullptr, &readerWR));
  EXPECT_EQ(0, PRESPsService_postReaderImmediateAppAckSendEvent(service_, nullptr));
  EXPECT_EQ(2, log_.count("me == (0) || readerWR == (0)")) << log_.text();
  EXPECT_EQ(2u, generator.posts.size()) << "nothing posted without a service or a reader";
}

// What sends nothing: protocol acknowledgement mode (logged once), a reader not enabled, a service
// not enabled, a destroyed reader.
TEST_F(ReaderTimedEventsTest, TheAppAckEventSendsNothingWithoutAnEnabledReaderInApplicationMode) {
  ASSERT_NE(nullptr, remakeCollator(reader_, [](PRESCstReaderCollatorProperty &property) {
    property.reliabilityQos.acknowledgmentKind = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
  }));
  FixtureRemoteWriter &w = addRemoteWriter(1);
  ASSERT_EQ(1, deliver(addMatch(w), 1, 1, 1));
  ASSERT_EQ(1, takeAllCount());
  ASSERT_EQ(1, PRESCstReaderCollator_acknowledgeAllReadSamples(collator(), nullptr));
  REDAInlineList *acked = PRESCstReaderCollator_getAckedRemoteWriterList(collator());
  ASSERT_EQ(1, acked->_size);

  reader()->_ackMode = PRES_PROTOCOL_ACKNOWLEDGMENT_MODE;
  EXPECT_EQ(0, fireAppAck());
  EXPECT_EQ(1, log_.count("acknowledgment mode is protocol")) << log_.text();
  reader()->_ackMode = PRES_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE;
  reader_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  EXPECT_EQ(0, fireAppAck());
  reader_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  service_->_enabled.store(0);
  EXPECT_EQ(0, fireAppAck());
  service_->_enabled.store(1);
  EXPECT_EQ(0, protocolCalls_.count("srr", "sendAppAck"));
  EXPECT_EQ(1, acked->_size) << "still owed";
  // A record that is gone.
  QEXEventGeneratorListenerStorage gone{};
  EXPECT_EQ(0, fire(service_->eventListeners.readerAppAckSend, gone));
  EXPECT_EQ(0, protocolCalls_.count("srr", "sendAppAck"));
  // Enabled again in application mode: the owed acknowledgement goes.
  EXPECT_EQ(0, fireAppAck());
  EXPECT_EQ(1, protocolCalls_.count("srr", "sendAppAck"));
}

// A retry whose commit is refused again for the samples-per-instance limit keeps the store's retry
// flag; one refused by another limit clears it. Either way the retried sample is committed and
// reported once.
TEST_F(ReaderTimedEventsTest, ARetryKeepsTheStoresFlagOnlyForANewSamplesPerInstanceRefusal) {
  struct Row {
    const char *name;
    int32_t maxInstances;
    uint8_t thirdKey;
    int keptFlag;
  };
  const Row rows[] = {
      {"third sample of the same instance", -1, 1, 1},
      {"third sample of a second instance past the instance limit", 1, 2, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    onePerInstance(row.maxInstances);
    listen();
    FixtureRemoteWriter &w = addRemoteWriter(static_cast<uint32_t>(writers_.size() + 1));
    const REDAWeakReference match = addMatch(w);
    EXPECT_EQ(1, deliver(match, 1, 1, 11));
    deliver(match, 2, 1, 12);
    deliver(match, 3, row.thirdKey, 13);
    EXPECT_EQ(1, dataAvailableCount);
    ASSERT_EQ(1, PRESCstReaderCollator_getRetryCommitForRejectedSamples(collator()));
    EXPECT_EQ(1, takeAllCount()) << "the first; its loan returned";
    dataAvailableCount = 0;
    EXPECT_EQ(0, fireRetry()) << log_.text();
    EXPECT_EQ(1, dataAvailableCount) << "the retried commit is reported once";
    EXPECT_EQ(1, takeAllCount()) << "the second sample";
    EXPECT_EQ(row.keptFlag, PRESCstReaderCollator_getRetryCommitForRejectedSamples(collator()));
    removeRemoteWriter(w);
  }
}

// A retry for a reader whose store has nothing to retry, for a reader not enabled, and for a topic
// query the reader no longer has: nothing committed.
TEST_F(ReaderTimedEventsTest, ARetryWithoutSomethingToRetryCommitsNothing) {
  onePerInstance();
  listen();
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  EXPECT_EQ(1, deliver(match, 1, 1, 11));
  dataAvailableCount = 0;
  EXPECT_EQ(0, fireRetry()) << "the flag is clear";
  EXPECT_EQ(0, dataAvailableCount);
  deliver(match, 2, 1, 12);
  ASSERT_EQ(1, PRESCstReaderCollator_getRetryCommitForRejectedSamples(collator()));
  EXPECT_EQ(1, takeAllCount());
  reader_->parent.state.store(PRES_ENTITY_STATE_CREATED);
  EXPECT_EQ(0, fireRetry());
  EXPECT_TRUE(log_.contains("pres psReader already destroyed")) << log_.text();
  reader_->parent.state.store(PRES_ENTITY_STATE_ENABLED);
  PRESOctetGuid unknownQuery{};
  unknownQuery.value[15] = 7;
  EXPECT_EQ(0, fireRetry(unknownQuery));
  EXPECT_TRUE(log_.contains("TopicQuery already destroyed")) << log_.text();
  EXPECT_EQ(0, dataAvailableCount);
  EXPECT_EQ(1, PRESCstReaderCollator_getRetryCommitForRejectedSamples(collator())) << "flags stay set";
  // The service's enabled flag is not consulted.
  service_->_enabled.store(0);
  EXPECT_EQ(0, fireRetry());
  service_->_enabled.store(1);
  EXPECT_EQ(1, dataAvailableCount);
}

// The writer announced 2 as its last number; the second sample waits behind the instance limit.
// The retried commit completes the pair's historical data: the count goes to 0 and the waiting
// thread's semaphore is given once.
TEST_F(ReaderTimedEventsTest, ARetriedCommitThatCompletesTheHistoricalDataWakesTheWaiter) {
  onePerInstance();
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  EXPECT_EQ(1, deliver(match, 1, 1, 11));
  deliver(match, 2, 1, 12);
  QEXOsapiSemaphore *semaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_COUNTING, nullptr);
  ASSERT_NE(nullptr, semaphore);
  modifyRecord<PRESPsServiceRrwRW>(service_->tables.readerMatchCursor[0], match,
                                   [&](PRESPsServiceRrwRW &m, const void *, const void *) {
                                     m._firstHeartbeatSn = snOf(2);
                                   });
  ASSERT_EQ(1, matchOf(match)._historicalCounted) << "the active pair owes its data";
  ASSERT_EQ(1, reader()->_historicalPendingCount);
  reader()->_historicalWaitSemaphore = semaphore;
  EXPECT_EQ(1, takeAllCount());
  EXPECT_EQ(0, fireRetry()) << log_.text();
  EXPECT_EQ(0, reader()->_historicalPendingCount);
  EXPECT_EQ(0, matchOf(match)._historicalCounted);
  const QEXNtpTime zero{};
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_OK, QEXOsapiSemaphore_take(semaphore, &zero));
  EXPECT_EQ(QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT, QEXOsapiSemaphore_take(semaphore, &zero)) << "given once";
  reader()->_historicalWaitSemaphore = nullptr;
  QEXOsapiSemaphore_delete(semaphore);
}

// Coalescing over the whole storage: one pending event per reader and topic query, however many
// posts; two topic queries of one participant (GUIDs that differ only in their entity id, the last
// octets) keep an event each, and the acknowledgement send keeps one per reader.
TEST_F(ReaderTimedEventsTest, PendingEventsCoalescePerReaderAndTopicQuery) {
  QEXEventPassiveGenerator *generator = QEXEventPassiveGenerator_new(&manual_.base, nullptr);
  ASSERT_NE(nullptr, generator);
  const REDAWeakReference readerWR = reinterpret_cast<PRESPsReader *>(reader_)->selfReference;
  PRESOctetGuid first{}, second{};
  for (int i = 0; i < 12; ++i) first.value[i] = second.value[i] = static_cast<uint8_t>(0x40 + i);
  first.value[15] = 0xC1;
  second.value[15] = 0xC2;
  const QEXNtpTime zero{};
  auto post = [&](PRESPsServiceEventListener &record, const QEXEventGeneratorListenerStorage &storage,
                  int32_t length) {
    return QEXEventPassiveGenerator_postEvent(generator, &zero, &zero, &record.base, &storage, length);
  };
  PRESPsServiceEventListener &retry = service_->eventListeners.readerRetryCommit;
  for (const PRESOctetGuid &guid : {first, first, second, second}) {
    EXPECT_EQ(1, post(retry, PRESPsServiceEvent_toStorage(PRESPsServiceReaderRetryCommitEventStorage{readerWR, guid}),
                      PRES_READER_RETRY_COMMIT_EVENT_COMPARE_LENGTH));
  }
  EXPECT_EQ(2, generator->eventList._size) << "one per topic query";
  PRESPsServiceEventListener &appAck = service_->eventListeners.readerAppAckSend;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(1, post(appAck, PRESPsServiceEvent_toStorage(PRESPsServiceReaderAppAckSendEventStorage{readerWR}),
                      PRES_READER_APP_ACK_SEND_EVENT_COMPARE_LENGTH));
  }
  EXPECT_EQ(3, generator->eventList._size) << "one acknowledgement send for the reader";
  QEXEventPassiveGenerator_delete(generator);
}

}  // namespace
}  // namespace korvane::test
