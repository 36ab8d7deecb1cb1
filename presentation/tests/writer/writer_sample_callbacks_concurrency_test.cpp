// The writer's samples are lent on several threads at once: two protocol threads request samples,
// serialize them and end their loans, each with its own worker, while the event thread fires the
// resend event, which lends the latest sample to the writer services. Every view goes back to the
// writer's pool, with no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "containers/buffer_pool.h"
#include "presentation/tests/fixtures/writer_fixture.h"
#include "presentation/writer/writer_ack_callbacks.h"
#include "presentation/writer/writer_loaned_sample.h"
#include "presentation/writer/writer_resend_events.h"

namespace korvane::test {
namespace {

// Stresses one shared writer from three threads after a single-threaded setup that writes the
// samples and puts the resend state in place by hand. Two threads run the same request, serialize
// and finish cycle through the service's sample listener, while the third calls the resend handler
// directly, so no timer is involved. The threads report only through atomic counters; the totals,
// the recorded writes and the pool's in-use count are checked once all have been joined.
class WriterSampleCallbacksConcurrencyTest : public WriterFixture {};

TEST_F(WriterSampleCallbacksConcurrencyTest, SamplesAreLentOnSeveralThreads) {
  ASSERT_NO_FATAL_FAILURE(enableWriter());
  constexpr uint32_t SAMPLES = 6;
  for (uint32_t k = 0; k < SAMPLES; ++k) ASSERT_EQ(1, write(static_cast<int32_t>(k))) << log_.text();
  finishAll();
  // The queue-status events go to the facade's own generator, which several threads may post to.
  generator_.reset();
  ASSERT_EQ(0, REDASequenceNumber_compare(REDASequenceNumber{0, SAMPLES}, *PRESPsServiceWriterRW_getLastSn(rw_, 0)))
      << "the writes keep the highest number written";
  rw_->_resendMinWait = {1, 0};
  rw_->_resendMaxWait = {2, 0};
  rw_->_resendPendingCount = 1000000;
  // Matches the epoch 3 that the event thread puts in each resend event's storage.
  rw_->_resendEpoch = 3;

  const COMMENDWriterInfo info = writerStorage();
  const REDAWeakReference writerWR = rw_->endpoint.selfReference;
  COMMENDWriterSampleListener *sl = &service_->protocolListeners.writerSampleListener;
  constexpr int ROUNDS = 1500;
  std::atomic<int> failures{0};
  std::atomic<int> served{0};
  auto protocol = [&](REDAWorker *worker) {
    for (int i = 0; i < ROUNDS; ++i) {
      // Cycles through the numbers written: i = 0 asks for 1, i = 5 for 6 and i = 6 for 1 again.
      // Both threads follow the same order, so they can hold the same sample at once.
      const REDASequenceNumber requested{0, 1 + static_cast<uint32_t>(i) % SAMPLES};
      REDASequenceNumber first{}, next{}, firstVirtual{}, nextVirtual{};
      MIGGeneratorSample *sample = nullptr;
      int valid = 0;
      uint32_t filterStatus[2] = {0, 1};
      const QEXNtpTime now{1000, 0};
      // A request that succeeds with valid still 0 also counts as a failure; the round then ends
      // without a loan to finish.
      if (!sl->onDataRequest(sl, &sample, &valid, &first, &next, &firstVirtual, &nextVirtual, nullptr, &info,
                             &requested, 0x7FFFFFFF, filterStatus, &now, nullptr, worker) ||
          !valid) {
        failures.fetch_add(1);
        continue;
      }
      // Serializes only when the entry has no buffer yet. A refusal is counted, but the loan must
      // still be ended below, so served counts loans rather than faultless rounds.
      if (sample->serializedData != nullptr && sample->serializedData[0].buffer.pointer == nullptr &&
          !sl->onSerializeSample(sl, &info, sample, static_cast<uint16_t>(sample->serializedData[0].encapsulationInfo),
                                 worker)) {
        failures.fetch_add(1);
      }
      served.fetch_add(1);
      sl->onDataLoanFinish(sl, sample, &info, worker);
    }
  };
  REDAWorker *w1 = REDAWorkerFactory_createWorker(factory_, "writer protocol 1");
  REDAWorker *w2 = REDAWorkerFactory_createWorker(factory_, "writer protocol 2");
  REDAWorker *w3 = REDAWorkerFactory_createWorker(factory_, "writer events");
  // Checked before any thread starts: a fatal assertion returns from the test, and destroying a
  // joinable std::thread terminates the process.
  ASSERT_TRUE(w1 != nullptr && w2 != nullptr && w3 != nullptr);
  std::thread first([&] { protocol(w1); });
  std::thread second([&] { protocol(w2); });
  std::thread events([&] {
    for (int i = 0; i < ROUNDS; ++i) {
      QEXEventGeneratorListenerStorage storage =
          PRESPsServiceEvent_toStorage(PRESPsServiceWriterResendEventStorage{writerWR, 3, nullptr});
      QEXNtpTime newTime{}, newSnooze{};
      const QEXNtpTime now{1000, 0}, zero{0, 0};
      if (PRESPsService_onWriterResendEvent(&service_->eventListeners.writerResend.base, &newTime, &newSnooze, &now,
                                            &zero, &zero, &storage, w3) != 1) {
        failures.fetch_add(1);
      }
    }
  });
  first.join();
  second.join();
  events.join();
  EXPECT_EQ(0, failures.load()) << log_.text();
  EXPECT_EQ(2 * ROUNDS, served.load());
  // Also 3000, but from the event thread: 1500 events, each expected to reach two RTPS writers.
  EXPECT_EQ(static_cast<size_t>(2 * ROUNDS), writes_.size()) << "the resends went through both RTPS writers";
  REDAFastBufferPoolInfo pool{};
  REDAFastBufferPool_getInfo(rw_->_loanedSamplePool, &pool);
  EXPECT_EQ(0, pool.buffersInUse);
  // Workers go only after the joins, since the threads use them until their last round.
  REDAWorkerFactory_destroyWorker(factory_, w1);
  REDAWorkerFactory_destroyWorker(factory_, w2);
  REDAWorkerFactory_destroyWorker(factory_, w3);
}

}  // namespace
}  // namespace korvane::test
