// Protocol callbacks and service events keep firing, each thread with its own worker, while one
// thread replaces the service listener and another destroys the endpoint they name through the
// service's destroy operation. Nothing races and nothing reads freed memory (the thread and address
// builds check that); every callback that starts after the destruction finds no record or an
// endpoint already destroyed, logs it and reports failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "presentation/service/core/service_core.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/tests/fixtures/reader_fixture.h"
#include "presentation/tests/fixtures/writer_fixture.h"
#include "presentation/writer/writer_ack_callbacks.h"
#include "presentation/writer/writer_events.h"
#include "presentation/writer/writer_queue_status.h"
#include "protocol/writer_records.h"

namespace korvane::test {
namespace {

constexpr int ROUNDS_BEFORE = 200;  // each callback thread's rounds before the destruction
constexpr int ROUNDS_AFTER = 50;    // and after it

std::atomic<int> g_listenerCalls{0};
void onWriterStatus(PRESPsWriterListener *, PRESPsWriter *, const void *, REDAWorker *) { g_listenerCalls.fetch_add(1); }
void onReaderStatus(PRESPsReaderListener *, PRESPsReader *, REDAWorker *) { g_listenerCalls.fetch_add(1); }

// One callback thread: rounds until told to stop, counting its rounds and, once the endpoint is
// destroyed, the rounds that still reported success.
struct CallbackThread {
  std::atomic<int> rounds{0};
  std::atomic<int> successes{0};
  std::atomic<int> roundsAfter{0};
  std::atomic<int> successesAfter{0};
  std::thread thread;

  template <typename Round>
  void start(const std::atomic<bool> &destroyed, const std::atomic<bool> &stop, Round round) {
    thread = std::thread([this, &destroyed, &stop, round]() mutable {
      while (!stop.load(std::memory_order_acquire)) {
        const bool after = destroyed.load(std::memory_order_acquire);
        const bool ok = round();
        rounds.fetch_add(1);
        if (ok) successes.fetch_add(1);
        if (after) {
          roundsAfter.fetch_add(1);
          if (ok) successesAfter.fetch_add(1);
        }
      }
    });
  }
};

// Waits until every thread has made at least n rounds (after the destruction when after is set).
void waitForRounds(std::vector<CallbackThread *> threads, int n, bool after) {
  for (CallbackThread *t : threads) {
    while ((after ? t->roundsAfter.load() : t->rounds.load()) < n) std::this_thread::yield();
  }
}

// The service listener, replaced until told to stop: two listeners and none, with the masks the
// callbacks notify.
std::thread replaceServiceListener(PRESService *service, PRESPsServiceListener *first, PRESPsServiceListener *second,
                                   const std::atomic<bool> &stop) {
  return std::thread([=, &stop] {
    for (int i = 0; !stop.load(std::memory_order_acquire); ++i) {
      const int pick = i % 3;
      PRESPsService_setServiceListener(service, pick == 0 ? nullptr : pick == 1 ? first : second,
                                       pick == 0 ? 0 : 0x0FFFFFFF);
    }
  });
}

class WriterDestroyConcurrencyTest : public WriterFixture {};

TEST_F(WriterDestroyConcurrencyTest, WriterCallbacksAndEventsRunWhileTheWriterIsDestroyed) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  useQueueOfHundred();
  for (int32_t k = 0; k < 12; ++k) ASSERT_EQ(1, write(k)) << log_.text();
  finishAll();
  static PRESPsServiceListener first{};
  static PRESPsServiceListener second{};
  first.writer.onPublicationReliableQueue = &onWriterStatus;
  first.writer.onLivelinessChanged = &onWriterStatus;
  first.writer.onServiceRequestAccepted = &onWriterStatus;
  second = first;
  // A remote reader and its pair, as matching inserts them.
  const MIGRtpsGuid readerGuid{{0x01, 0x02, 0x03}, 0x107};
  PRESPsServiceRemoteReaderRO remoteRO{};
  PRESPsServiceRemoteReaderRW remoteRW{};
  const REDAWeakReference remoteReaderWR =
      insertRecord(service_->tables.remoteReaderCursor[0], &readerGuid, &remoteRO, &remoteRW);
  const COMMENDSrWriterRemoteReaderRO pair =
      addReaderMatch(readerGuid, remoteReaderWR, PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE, 1).remoteReader;

  const PRESPsServiceWriterStorage s{rw_->endpoint.selfReference, 0};
  const COMMENDWriterInfo info = PRESPsServiceWriterStorage_toWriterInfo(&s);
  COMMENDWriterSampleListener *sample = &service_->protocolListeners.writerSampleListener;
  COMMENDWriterActivityListener *activity = &service_->protocolListeners.writerActivityListener;
  QEXEventGeneratorListener *queueEvent = &service_->eventListeners.writerCallReliableQueueStatus.base;
  QEXEventGeneratorListener *acceptedEvent = &service_->eventListeners.writerServiceRequestAccepted.base;
  QEXEventGenerator *generator = &generator_->base;
  static PRESServiceRequestAcceptedStatus acceptedStatus{};
  REDAWorker *ackWorker = REDAWorkerFactory_createWorker(factory_, "ack receive");
  REDAWorker *activityWorker = REDAWorkerFactory_createWorker(factory_, "activity");
  REDAWorker *eventWorker = REDAWorkerFactory_createWorker(factory_, "events");
  ASSERT_TRUE(ackWorker != nullptr && activityWorker != nullptr && eventWorker != nullptr);

  std::atomic<bool> destroyed{false}, stop{false}, stopSetter{false};
  CallbackThread ack, remoteReader, events;
  ack.start(destroyed, stop, [&] {
    const REDASequenceNumber firstUnacked{0, 13};
    REDASequenceNumber firstSn{}, firstVirtualSn{};
    const int acked = sample->onFirstUnackedSnChange(sample, nullptr, &info, nullptr, 0, &firstUnacked, ackWorker);
    const int updated = sample->onQueueUpdate(sample, &firstSn, &firstVirtualSn, &info, ackWorker);
    return acked != 0 || updated != 0;
  });
  remoteReader.start(destroyed, stop, [&, i = 0]() mutable {
    ++i;
    return ((i & 1) != 0 ? activity->onRemoteReaderInactive(activity, &pair, activityWorker)
                         : activity->onRemoteReaderActive(activity, &pair, activityWorker)) != 0;
  });
  events.start(destroyed, stop, [&, i = 0]() mutable {
    ++i;
    const QEXNtpTime zero{0, 0};
    QEXNtpTime newTime{}, newSnooze{};
    QEXEventGeneratorListenerStorage queue = PRESPsServiceEvent_toStorage(PRESPsServiceReliableQueueEventStorage{
        s.writerWR, (i & 1) != 0 ? PRES_RELIABLE_QUEUE_ARGUMENT_HIGH_WATERMARK : PRES_RELIABLE_QUEUE_ARGUMENT_LOW_WATERMARK});
    QEXEventGeneratorListenerStorage accepted =
        PRESPsServiceEvent_toStorage(PRESPsServiceRequestAcceptedEventStorage{s.writerWR, &acceptedStatus});
    // Posted as their posters post them, then fired as the event thread fires them.
    generator->postEvent(generator, &zero, &zero, queueEvent, &queue, PRES_RELIABLE_QUEUE_EVENT_COMPARE_LENGTH);
    generator->postEvent(generator, &zero, &zero, acceptedEvent, &accepted,
                         PRES_SERVICE_REQUEST_ACCEPTED_EVENT_COMPARE_LENGTH);
    const int32_t again = queueEvent->onEvent(queueEvent, &newTime, &newSnooze, &zero, &zero, &zero, &queue, eventWorker) +
                          acceptedEvent->onEvent(acceptedEvent, &newTime, &newSnooze, &zero, &zero, &zero, &accepted,
                                                 eventWorker);
    EXPECT_EQ(0, again) << "one firing per post";
    return false;
  });
  std::thread setter = replaceServiceListener(ops(), &first, &second, stopSetter);

  waitForRounds({&ack, &remoteReader, &events}, ROUNDS_BEFORE, false);
  // The listener thread starts last: on a loaded machine the rounds can be made before it set a
  // listener once, so the callbacks go on until one was called.
  const auto listenerDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (g_listenerCalls.load() == 0 && std::chrono::steady_clock::now() < listenerDeadline) {
    std::this_thread::yield();
  }
  // The writer goes back to created just before it is destroyed: destroying an enabled writer
  // also removes its filtered match records, which the matching stage makes. Callbacks in flight
  // still hold the record while the destruction removes it and deletes the writer's history.
  writer_->parent.state.store(PRES_ENTITY_STATE_CREATED, std::memory_order_release);
  int failReason = 0;
  EXPECT_EQ(1, ops()->destroyLocalEndpoint(ops(), &failReason, publisher_, writer_, worker_)) << log_.text();
  destroyed.store(true, std::memory_order_release);
  // The record went with the writer: the fixture must not touch it again.
  writer_ = nullptr;
  rw_ = nullptr;
  waitForRounds({&ack, &remoteReader, &events}, ROUNDS_AFTER, true);
  stop.store(true, std::memory_order_release);
  for (CallbackThread *t : {&ack, &remoteReader, &events}) t->thread.join();
  stopSetter.store(true, std::memory_order_release);
  setter.join();
  PRESPsService_setServiceListener(ops(), nullptr, 0);

  // Before the destruction the callbacks did their work; after it none did.
  EXPECT_GT(ack.successes.load(), 0);
  EXPECT_GT(remoteReader.successes.load(), 0);
  EXPECT_GT(g_listenerCalls.load(), 0);
  EXPECT_EQ(0, ack.successesAfter.load()) << log_.text();
  EXPECT_EQ(0, remoteReader.successesAfter.load()) << log_.text();
  // After the record went, every callback is refused at its weak reference. A callback that meets
  // the record while it is being destroyed says "already destroyed" instead; whether one falls in
  // that short window is up to the scheduler, so it is not asked for here (the callbacks' own tests
  // show that answer on a writer that is being destroyed).
  EXPECT_TRUE(log_.contains("!goto WR pres psWriter")) << log_.text();
  REDAWorkerFactory_destroyWorker(factory_, ackWorker);
  REDAWorkerFactory_destroyWorker(factory_, activityWorker);
  REDAWorkerFactory_destroyWorker(factory_, eventWorker);
}

class ReaderDestroyConcurrencyTest : public ReaderFixture {};

TEST_F(ReaderDestroyConcurrencyTest, ReaderCallbacksRunWhileTheReaderIsDestroyed) {
  static PRESPsServiceListener first{};
  static PRESPsServiceListener second{};
  first.reader.onDataAvailable = &onReaderStatus;
  second = first;
  FixtureRemoteWriter &w = addRemoteWriter(1);
  const REDAWeakReference match = addMatch(w);
  COMMENDReaderServiceSampleListener *samples = &service_->protocolListeners.readerSampleListener;
  COMMENDReaderServiceActivityListener *activity = &service_->protocolListeners.readerActivityListener;
  REDAWorker *receiveWorker = REDAWorkerFactory_createWorker(factory_, "data receive");
  REDAWorker *heartbeatWorker = REDAWorkerFactory_createWorker(factory_, "heartbeat receive");
  ASSERT_TRUE(receiveWorker != nullptr && heartbeatWorker != nullptr);

  std::atomic<bool> destroyed{false}, stop{false}, stopSetter{false};
  CallbackThread data, heartbeat;
  data.start(destroyed, stop, [&, sn = 0]() mutable {
    ++sn;
    const REDASequenceNumber firstSn = snOf(sn);
    const REDASequenceNumber next = snOf(sn + 1);
    const QEXNtpTime t{100, 0};
    REDAWeakReference storage = match;
    MIGGeneratorSample &d = sample(sn, static_cast<uint8_t>(sn % 5), sn);
    return samples->onNewData(samples, &firstSn, &next, &d, -1, &t, &storage, receiveWorker) != 0;
  });
  heartbeat.start(destroyed, stop, [&] {
    REDAWeakReference storage = match;
    const REDASequenceNumber highest = snOf(1);
    const int first = activity->onFirstHeartbeat(activity, &storage, &highest, heartbeatWorker);
    activity->onRemoteWriterActive(activity, &storage, heartbeatWorker);  // 1 whatever it finds
    const int32_t free = samples->onGetFreeCount(samples, &storage, heartbeatWorker);
    return first != 0 || free != 0;
  });
  std::thread setter = replaceServiceListener(ops(), &first, &second, stopSetter);

  waitForRounds({&data, &heartbeat}, ROUNDS_BEFORE, false);
  // Samples the data thread stored are taken back first: a reader with loans is not destroyed.
  int failReason = 0;
  EXPECT_EQ(1, ops()->destroyLocalEndpoint(ops(), &failReason, subscriber_, reader_, worker_))
      << std::hex << failReason << log_.text();
  destroyed.store(true, std::memory_order_release);
  readers_.clear();  // the record went with the reader
  reader_ = nullptr;
  waitForRounds({&data, &heartbeat}, ROUNDS_AFTER, true);
  stop.store(true, std::memory_order_release);
  data.thread.join();
  heartbeat.thread.join();
  stopSetter.store(true, std::memory_order_release);
  setter.join();
  PRESPsService_setServiceListener(ops(), nullptr, 0);

  EXPECT_GT(data.successes.load(), 0);
  EXPECT_GT(heartbeat.successes.load(), 0);
  EXPECT_EQ(0, data.successesAfter.load()) << log_.text();
  EXPECT_EQ(0, heartbeat.successesAfter.load()) << log_.text();
  EXPECT_TRUE(log_.contains("!goto WR pres reader matching remote writer")) << log_.text();
  EXPECT_EQ(1, protocolCalls_.count("srr", "destroyReader"));
  REDAWorkerFactory_destroyWorker(factory_, receiveWorker);
  REDAWorkerFactory_destroyWorker(factory_, heartbeatWorker);
}

}  // namespace
}  // namespace korvane::test
