// The writer callbacks run on protocol threads while an application thread replaces the service
// listener: the send-window callback and the reliable-queue status event on one thread, the
// destination and locator callbacks on another, each with its own worker, all reaching the
// service listener that the setter changes. No data race, and each report reaches a listener that
// was installed with the status in its mask.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "presentation/service/core/service_core.h"
#include "presentation/tests/fixtures/writer_fixture.h"
#include "presentation/writer/writer_ack_callbacks.h"
#include "presentation/writer/writer_queue_status.h"

namespace korvane::test {
namespace {

std::atomic<int> g_reports{0};
void onQueue(PRESPsWriterListener *, PRESPsWriter *, const void *, REDAWorker *) { g_reports.fetch_add(1); }
void onUnreachable(PRESPsWriterListener *, PRESPsWriter *, const PRESInstanceHandle *, const QEXNetioLocator *,
                   REDAWorker *) {
  g_reports.fetch_add(1);
}

class WriterCallbacksConcurrencyTest : public WriterFixture {};

TEST_F(WriterCallbacksConcurrencyTest, CallbacksRunWhileTheServiceListenerIsReplaced) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  useQueueOfHundred();
  for (int32_t k = 0; k < 12; ++k) ASSERT_EQ(1, write(k)) << log_.text();
  finishAll();
  rw_->listener = nullptr;
  rw_->listenerMask = 0;
  rw_->groupListener = nullptr;
  rw_->groupListenerMask = 0;
  static PRESPsServiceListener first{};
  static PRESPsServiceListener second{};
  first.writer.onPublicationReliableQueue = &onQueue;
  first.writer.onDestinationUnreachable = reinterpret_cast<PRESPsWriterListener_Operation>(&onUnreachable);
  second = first;
  g_reports = 0;
  // The setter's notifications and the callbacks' status events go to the facade's own generator,
  // which several threads may post to (the recording one may not).
  generator_.reset();

  REDAWorker *eventWorker = REDAWorkerFactory_createWorker(factory_, "writer events");
  REDAWorker *receiveWorker = REDAWorkerFactory_createWorker(factory_, "writer receive");
  ASSERT_TRUE(eventWorker != nullptr && receiveWorker != nullptr);
  const PRESPsServiceWriterStorage s{rw_->endpoint.selfReference, 0};
  const COMMENDWriterInfo info = PRESPsServiceWriterStorage_toWriterInfo(&s);
  COMMENDWriterSampleListener *sample = &service_->protocolListeners.writerSampleListener;
  COMMENDWriterStatusListener *status = &service_->protocolListeners.writerStatusListener;
  QEXEventGeneratorListener *queueEvent = &service_->eventListeners.writerCallReliableQueueStatus.base;
  constexpr int ROUNDS = 2000;
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};

  std::thread events([&] {
    for (int i = 0; i < ROUNDS; ++i) {
      int32_t perHeartbeat = 0;
      // 100 -> 40 crosses the high watermark with 12 unacknowledged samples; back to 100 does not.
      if (!sample->onSendWindowChange(sample, &info, &perHeartbeat, (i & 1) != 0 ? 100 : 40, eventWorker)) {
        failures.fetch_add(1);
      }
      QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(
          PRESPsServiceReliableQueueEventStorage{s.writerWR, PRES_RELIABLE_QUEUE_ARGUMENT_HIGH_WATERMARK});
      QEXNtpTime newTime{}, newSnooze{};
      const QEXNtpTime zero{0, 0};
      queueEvent->onEvent(queueEvent, &newTime, &newSnooze, &zero, &zero, &zero, &storage, eventWorker);
    }
  });
  std::thread receive([&] {
    const MIGRtpsGuid reader{{1, 2, 3}, 0x107};
    QEXNetioLocator locator{};
    const uint32_t oid = writer_->parent.guid.objectId;
    while (!done.load(std::memory_order_acquire)) {
      if (!sample->onDestinationUnreachable(sample, &info, &reader, &locator, receiveWorker) ||
          !status->onNewWriterLocatorPair(status, &info, oid, &locator, receiveWorker)) {
        failures.fetch_add(1);
      }
    }
  });
  std::thread setter([&] {
    for (int i = 0; i < ROUNDS; ++i) {
      const int pick = i % 3;
      PRESPsService_setServiceListener(ops(), pick == 0 ? nullptr : pick == 1 ? &first : &second,
                                       pick == 0 ? 0 : 0x8000 | 0x10000);
    }
  });
  events.join();
  setter.join();
  // A receive thread that the scheduler kept waiting until the replacements were over reports
  // through the last listener: it goes on until it has reported once (at most 10 s).
  PRESPsService_setServiceListener(ops(), &first, 0x8000 | 0x10000);
  for (int i = 0; i < 1000 && g_reports.load() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  done.store(true, std::memory_order_release);
  receive.join();
  EXPECT_EQ(0, failures.load()) << log_.text();
  EXPECT_GT(g_reports.load(), 0);
  PRESPsService_setServiceListener(ops(), nullptr, 0);
  REDAWorkerFactory_destroyWorker(factory_, eventWorker);
  REDAWorkerFactory_destroyWorker(factory_, receiveWorker);
}

}  // namespace
}  // namespace korvane::test
