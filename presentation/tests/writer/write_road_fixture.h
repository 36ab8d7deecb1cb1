// The write road's fixture: the writer of WriterFixture (real driver over the in-memory history,
// recording protocol services) written through PRESPsWriter_writeInternal. It records, per
// protocol write, the service, the RTPS writer, the session sequence number and the directed
// reader; it can give the record two sessions with their channel arrays, and a second worker for
// a second thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "platform/clock.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/tests/fixtures/writer_fixture.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_blocking.h"

namespace korvane::test {

// One sample a protocol writer service was handed.
struct RoadWrite {
  std::string service;
  uint32_t writerIndex;  // the RTPS writer's weak reference index
  REDASequenceNumber sn;
  MIGRtpsGuid targetReaderGuid;
  bool withFilterStatus;
  std::vector<uint32_t> destinationPorts;  // the locators the sample is sent to alone
  REDASequenceNumber virtualSn{};          // a batch's: that of its first sample
  int32_t batchSampleCount = 0;
  int32_t viewsLent = -1;  // the writer's views out of its pool while the service had the sample
};

class WriteRoadFixture : public WriterFixture {
 protected:
  void SetUp() override {
    WriterFixture::SetUp();
    if (HasFatalFailure()) return;
    road_ = this;
    for (FakeWriterService *fake : {&srWriter_, &beWriter_, &anonWriter_}) {
      fake->methods.write = [](COMMENDWriterService *me, REDASequenceNumber *, const REDAWeakReference *writer,
                               const REDASequenceNumber *, const REDASequenceNumber *, MIGGeneratorSample *sample,
                               const QEXNtpTime *, const QEXNtpTime *, COMMENDFilterStatusEx *filterStatus, REDAWorker *) {
        FakeWriterService *f = FakeWriterService::of(me);
        std::lock_guard<std::mutex> lock(road_->roadMutex_);
        RoadWrite w{f->name, writer->_referentIndex, sample->sn, sample->targetReaderGuid, filterStatus != nullptr, {},
                    sample->virtualSn, sample->batchSampleCount};
        for (int32_t i = 0; i < sample->destinationLocatorCount; ++i) {
          w.destinationPorts.push_back(sample->destinationLocators[i].port);
        }
        if (road_->rw_ != nullptr && road_->rw_->_loanedSamplePool != nullptr) {
          REDAFastBufferPoolInfo views{};
          REDAFastBufferPool_getInfo(road_->rw_->_loanedSamplePool, &views);
          w.viewsLent = views.buffersInUse;
        }
        road_->roadWrites_.push_back(w);
        return f->note("write", 0);
      };
    }
    // Reliable, keep all, a history of two samples.
    driverProperty_.sampleAllocation = {2, 2, -1};
  }
  void TearDown() override {
    if (rw_ != nullptr && rw_->_rtpsWriters.writerInfo == sessionInfo_) {
      PRESPsServiceWriterChannels &c = rw_->_rtpsWriters;
      c.writerInfo = nullptr;
      c.firstSn = c.lastSn = c.firstVirtualSn = c.lastVirtualSn = nullptr;
      c.channelIndex = nullptr;
      rw_->_rtpsWriterCount = 1;
    }
    if (monotonic_ != nullptr) {
      service_->_clock = savedReceptionClock_;
      QEXMonotonicClock_delete(monotonic_);
      monotonic_ = nullptr;
    }
    road_ = nullptr;
    WriterFixture::TearDown();
  }

  PRESPsWriter *psWriter() { return &rw_->endpoint; }

  // The writer enabled with one session (or two, with the record's channel arrays), its RTPS
  // writers numbered 10 + session (best effort) and 20 + session (reliable).
  void enable(int32_t sessions = 1) {
    ASSERT_NO_FATAL_FAILURE(enableWriter(sessions));
    if (sessions == 2) {
      PRESPsServiceWriterChannels &c = rw_->_rtpsWriters;
      c.writerInfo = sessionInfo_;
      c.firstSn = sessionSn_[0];
      c.lastSn = sessionSn_[1];
      c.firstVirtualSn = sessionSn_[2];
      c.lastVirtualSn = sessionSn_[3];
      c.channelIndex = slots_.sessionIds;
      rw_->_rtpsWriterCount = 2;
    }
    for (int32_t s = 0; s < sessions; ++s) {
      PRESPsServiceWriterInfo &info = PRESPsServiceWriterRW_getChannel(rw_, s);
      info.bestEffortWriterWR._referentIndex = static_cast<uint32_t>(10 + s);
      info.reliableWriterWR._referentIndex = static_cast<uint32_t>(20 + s);
    }
    rw_->_maxBlockingTime = {0, 0};
  }

  // The clock of the service made a real monotonic clock: blocking measures its time
  // with it.
  void useMonotonicClock() {
    monotonic_ = QEXMonotonicClock_new();
    ASSERT_NE(nullptr, monotonic_);
    savedReceptionClock_ = service_->_clock;
    service_->_clock = monotonic_;
  }

  // Writes one sample of instance key through the write road; fr receives the fail reason.
  int writeKey(int32_t key, int32_t *fr, const QEXNtpTime *timestamp = nullptr,
               const PRESOriginalWriterInfo *identity = nullptr, const PRESInstanceHandle *directed = nullptr,
               REDAWorker *worker = nullptr, PRESOriginalWriterInfo *identityOut = nullptr) {
    TestTypeSample data{};
    data.key[0] = static_cast<uint8_t>(key);
    data.value = value_;
    PRESTypePluginInstanceHandle nil;
    PRESTypePluginInstanceHandle_setNil(&nil);
    PRESPsWriterWriteParams params{};
    params.timestamp = timestamp;
    params.handle = &nil;
    params.identity.sn = {-1, 0xFFFFFFFFu};
    params.relatedIdentity.sn = {-1, 0xFFFFFFFFu};
    params.locatorList = locatorList_;
    const int ok = PRESPsWriter_writeInternal(psWriter(), fr, -1, directed, identity, &data, &params,
                                              worker != nullptr ? worker : worker_);
    if (identityOut != nullptr) *identityOut = params.identity;
    return ok;
  }

  // The records of "pres semaphore".
  int32_t semaphoreRecordCount() {
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, service_->tables.semaphoreCursor->_objectPerWorker));
    EXPECT_EQ(1, REDACursor_start(c, nullptr));
    const int32_t n = REDACursor_getTableRecordCount(c);
    REDACursor_finish(c);
    return n;
  }

  std::vector<RoadWrite> roadWrites() {
    std::lock_guard<std::mutex> lock(roadMutex_);
    return roadWrites_;
  }

  // The presentation module's remote-status level off: a time-out then logs no trailing reader.
  void withoutRemoteStatusLog() {
    PRESLog_setBitmaps(0xFFFFFFFFu, 0xFFFFFFFFu & ~static_cast<uint32_t>(QEXLog_LEVEL_STATUS_REMOTE));
  }

  REDAInlineList *locatorList_ = nullptr;  // the locators of the next writes, or null
  int32_t value_ = 0;                      // the value of the next writes' samples
  std::mutex roadMutex_;
  std::vector<RoadWrite> roadWrites_;
  PRESPsServiceWriterInfo sessionInfo_[2]{};
  REDASequenceNumber sessionSn_[4][2]{};
  QEXClock *monotonic_ = nullptr;
  QEXClock *savedReceptionClock_ = nullptr;
  static inline WriteRoadFixture *road_ = nullptr;
};

constexpr QEXNtpTime kInfiniteTime{0x7FFFFFFF, 0xFFFFFFFFu};

}  // namespace korvane::test
