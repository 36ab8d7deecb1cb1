// The data-availability time-out on the event thread while a receive thread keeps adding virtual
// samples that must wait: both work on the reader's collator only through the reader's record,
// and every sample reaches the application exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "presentation/reader/reader_queue_listener.h"
#include "presentation/service/events/service_events.h"
#include "presentation/tests/fixtures/reader_fixture.h"
#include "presentation/tests/service/service_entity_fixture.h"

namespace korvane::test {
namespace {

// The main thread plays the receiver and a second thread fires the time-out in a loop against the
// same reader. Workers, samples and payload copies are ready before that thread starts, so the
// race is confined to delivery and time-out. The totals are compared only after the join and one
// last time-out, when a single thread is left.
class ReaderAvailabilityConcurrencyTest : public ReaderFixture {
 protected:
  // Static because the listener callback is a lambda without captures, and atomic because either
  // thread may run it.
  static inline std::atomic<int> dataAvailable_{0};
};

TEST_F(ReaderAvailabilityConcurrencyTest, SamplesArriveWhileTheirTimeOutFires) {
  RecordingGenerator generator(service_->_facade);  // posts are kept, the test fires
  ASSERT_NE(nullptr, remakeCollator(
                         reader_,
                         [](PRESCstReaderCollatorProperty &p) {
                           p.virtualReliabilityKind = PRES_RELIABLE_VIRTUAL_RELIABILITY;
                           // Less than a second, while the time-out below is fired with a clock 10
                           // seconds ahead, so a waiting sample is already overdue.
                           p.maxDataAvailabilityWaitingTime = {0, 1};
                         },
                         true));
  dataAvailable_ = 0;
  PRESPsReaderListener listener{};
  listener.onDataAvailable = [](PRESPsReaderListener *, PRESPsReader *, REDAWorker *) { ++dataAvailable_; };
  reader()->listener = &listener;
  reader()->listenerMask = 0x80;
  // Each virtual writer has a writer that sends and one that may still send the number before.
  constexpr int WRITERS = 60;
  std::vector<REDAWeakReference> sending;
  // For i = 1, writers 1 and 501 share virtual writer 1001. Only the first one's match is kept, as
  // the second never sends.
  for (uint32_t i = 1; i <= WRITERS; ++i) {
    const MIGRtpsGuid v = guidOf(1000 + i, 0x00000102u);
    sending.push_back(addMatch(addRemoteWriter(i, 1, 0, &v)));
    addMatch(addRemoteWriter(500 + i, 1, 0, &v));
  }
  // Every payload built before the threads start.
  std::vector<MIGGeneratorSample> samples;
  std::vector<std::vector<char>> payloads;
  for (int i = 0; i < WRITERS; ++i) {
    MIGGeneratorSample s = sample(1, static_cast<uint8_t>(i), i);
    // The writer's own number is 1 but the virtual number is 2, so virtual number 1 is missing and
    // the sample has to wait.
    s.virtualSn = snOf(2);
    payloads.push_back(payload_);
    samples.push_back(s);
  }
  // Each sample points at its own copied bytes, so none depends on payload_ during the race.
  for (int i = 0; i < WRITERS; ++i) samples[i].data.pointer = payloads[i].data();

  REDAWorker *receiveWorker = REDAWorkerFactory_createWorker(factory_, "receive");
  REDAWorker *eventWorker = REDAWorkerFactory_createWorker(factory_, "event");
  ASSERT_TRUE(receiveWorker != nullptr && eventWorker != nullptr);
  PRESPsServiceAvailabilityEventStorage event{};
  event.targetWR = reinterpret_cast<PRESPsReader *>(reader_)->selfReference;
  event.isKeyed = 1;
  QEXEventGeneratorListener *onEvent = &service_->eventListeners.dataAvailabilityTimeout.base;
  auto fire = [&](REDAWorker *worker) {
    QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(event);
    const QEXNtpTime later = QEXNtpTime_add(now(), QEXNtpTime{10, 0});
    QEXNtpTime newTime{}, newSnooze{}, snooze{0, 0};
    return onEvent->onEvent(onEvent, &newTime, &newSnooze, &later, &later, &snooze, &storage, worker);
  };

  std::atomic<bool> done{false};
  std::thread eventThread([&] {
    while (!done.load()) fire(eventWorker);
  });
  COMMENDReaderServiceSampleListener *l = &service_->protocolListeners.readerSampleListener;
  const REDASequenceNumber first = snOf(1);
  const REDASequenceNumber next = snOf(2);
  const QEXNtpTime t = now();
  int accepted = 0;
  for (int i = 0; i < WRITERS; ++i) {
    // A fresh copy for each call, since onNewData takes a pointer it could write through.
    REDAWeakReference storage = sending[i];
    accepted += l->onNewData(l, &first, &next, &samples[i], -1, &t, &storage, receiveWorker);
  }
  done = true;
  eventThread.join();
  // Runs after the join, because a sample added after the thread's last pass would otherwise stay
  // queued.
  fire(worker_);  // what was still waiting
  EXPECT_EQ(WRITERS, accepted);
  EXPECT_EQ(WRITERS, takeAllCount()) << "every sample once";
  EXPECT_EQ(nullptr, PRESReaderQueueVirtualWriterList_getFirstVirtualWriterInDataAvailabilityTimeoutList(
                         PRESCstReaderCollator_getVirtualWriterList(collator())));
  // One time-out may release several samples together, so only a lower bound is certain.
  EXPECT_GE(dataAvailable_.load(), 1);
  // The listener is a local variable, so the reader must let go of it before the test returns.
  reader()->listener = nullptr;
  REDAWorkerFactory_destroyWorker(factory_, receiveWorker);
  REDAWorkerFactory_destroyWorker(factory_, eventWorker);
}

}  // namespace
}  // namespace korvane::test
