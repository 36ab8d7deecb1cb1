// The batch road's fixture: the write road fixture's writer with a batching driver (batches of a
// few samples over the in-memory history), written through PRESPsWriter_writeBatchInternal, and
// the publisher's batch flush thread replaced by a generator that keeps every post (time and
// storage) instead of firing it.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "containers/active_generator.h"
#include "presentation/service/endpoints/event_thread.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/tests/writer/write_road_fixture.h"
#include "presentation/writer/writer_batch.h"

namespace korvane::test {

// A stand-in for the batch flush thread's generator: each post is kept.
struct RecordingBatchGenerator {
  QEXEventActiveGenerator base{};  // first
  struct Post {
    QEXNtpTime time;
    QEXEventGeneratorListenerStorage storage;
    int32_t compareLength;
  };
  std::mutex mutex;
  std::vector<Post> posts;
  int32_t answer = 1;
  RecordingBatchGenerator() {
    base.postEvent = [](QEXEventGenerator *g, const QEXNtpTime *time, const QEXNtpTime *,
                        QEXEventGeneratorListener *, const QEXEventGeneratorListenerStorage *s,
                        int32_t length) -> int32_t {
      auto *me = reinterpret_cast<RecordingBatchGenerator *>(g);
      std::lock_guard<std::mutex> lock(me->mutex);
      me->posts.push_back({*time, *s, length});
      return me->answer;
    };
  }
  std::vector<Post> copy() {
    std::lock_guard<std::mutex> lock(mutex);
    return posts;
  }
};

class BatchWriterFixture : public WriteRoadFixture {
 protected:
  void TearDown() override {
    if (group_ != nullptr) group_->batchEventThread.generator = savedGenerator_;
    group_ = nullptr;
    WriteRoadFixture::TearDown();
  }

  // The writer enabled with batches of samplesPerBatch samples, a history of historyBatches
  // batches and the flush delay given (infinite: no flush event).
  void enableBatching(int32_t samplesPerBatch, int32_t historyBatches, const QEXNtpTime &maxFlushDelay) {
    driverProperty_.batchEnabled = 1;
    driverProperty_.batchWord = 1;
    driverProperty_.batchMaxSamples = samplesPerBatch;
    driverProperty_.initialBatches = historyBatches;
    driverProperty_.maxBatches = historyBatches;
    driverProperty_.sampleAllocation = {historyBatches * samplesPerBatch, historyBatches * samplesPerBatch, -1};
    ASSERT_NO_FATAL_FAILURE(enable());
    psWriter()->batchEnabled = 1;
    rw_->_batch.enable = 1;
    rw_->_batch.maxSamples = samplesPerBatch;
    rw_->_batch.maxFlushDelay = maxFlushDelay;
    rw_->_batch.threadSafeWrite = 1;
    rw_->_maxFlushDelay = maxFlushDelay;
    group_ = psWriter()->_group;
    ASSERT_NE(nullptr, group_);
    savedGenerator_ = group_->batchEventThread.generator;
    group_->batchEventThread.generator = &batchGenerator_.base;
    group_->batchEventThread.storageCompareLength = 12;
  }

  // Writes one sample of instance key with value into the batch (with the instance's handle when
  // given, else the nil handle); fr receives the fail reason.
  int batchWrite(int32_t key, int32_t value, int32_t *fr, int32_t kind = PRES_PS_WRITER_BATCH_KIND_WRITE,
                 REDAWorker *worker = nullptr, const PRESTypePluginInstanceHandle *handle = nullptr,
                 const PRESOriginalWriterInfo *identity = nullptr, PRESOriginalWriterInfo *identityOut = nullptr) {
    TestTypeSample data{};
    data.key[0] = static_cast<uint8_t>(key);
    data.value = value;
    PRESTypePluginInstanceHandle nil;
    PRESTypePluginInstanceHandle_setNil(&nil);
    PRESPsWriterWriteParams params{};
    params.handle = handle != nullptr ? handle : &nil;
    params.identity.sn = {-1, 0xFFFFFFFFu};
    params.relatedIdentity.sn = {-1, 0xFFFFFFFFu};
    const int ok = PRESPsWriter_writeBatchInternal(psWriter(), fr, kind, -1, nullptr, identity, &data,
                                                   psWriter()->exposedDriver, &params,
                                                   worker != nullptr ? worker : worker_);
    if (identityOut != nullptr) *identityOut = params.identity;
    return ok;
  }

  // Fires the batch flush event of the last post at the time given; the listener's answer, the
  // next time in *next.
  int32_t fireFlushEvent(const QEXNtpTime &eventTime, QEXNtpTime *next, REDAWorker *worker = nullptr) {
    std::vector<RecordingBatchGenerator::Post> posts = batchGenerator_.copy();
    EXPECT_FALSE(posts.empty());
    if (posts.empty()) return -1;
    QEXEventGeneratorListenerStorage storage = posts.back().storage;
    QEXNtpTime snooze{};
    const QEXNtpTime now = manual_.now;
    return PRESPsWriter_onFlushBatch(nullptr, next, &snooze, &now, &eventTime, &snooze, &storage,
                                     worker != nullptr ? worker : worker_);
  }

  // The reliable writer's writes: one per batch handed on.
  std::vector<RoadWrite> reliableWrites() {
    std::vector<RoadWrite> out;
    for (const RoadWrite &w : roadWrites()) {
      if (w.service == "srw") out.push_back(w);
    }
    return out;
  }

  // Acknowledges every sample up to (not including) firstUnacked, as every reader would.
  void acknowledgeUpTo(const REDASequenceNumber &firstUnacked, REDAWorker *worker = nullptr) {
    const COMMENDWriterInfo info = writerStorage();
    COMMENDWriterSampleListener *listener = &service_->protocolListeners.writerSampleListener;
    EXPECT_EQ(1, listener->onFirstUnackedSnChange(listener, nullptr, &info, nullptr, 0, &firstUnacked,
                                                  worker != nullptr ? worker : worker_))
        << log_.text();
  }

  RecordingBatchGenerator batchGenerator_;
  PRESPsWriterGroup *group_ = nullptr;
  QEXEventActiveGenerator *savedGenerator_ = nullptr;
};

}  // namespace korvane::test
