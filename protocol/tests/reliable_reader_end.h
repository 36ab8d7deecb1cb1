// The reader's end of the end-to-end tests: two participants (TwoFacadeFixture) with the
// reliable reader service on the reader's facade, one reader matched with the remote writer, and
// the store its listeners fill.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/sr_reader_service.h"
#include "protocol/tests/quiet_listeners.h"
#include "protocol/tests/two_facade_fixture.h"
#include "protocol/tests/writer_fixture.h"

namespace korvane::test {

constexpr MIGRtpsObjectId kEndWriterOid = 0x00000202u;
constexpr MIGRtpsObjectId kEndReaderOid = 0x00000207u;

inline int64_t endSn64(const REDASequenceNumber &s) { return REDASequenceNumber_toInt64(s); }

// What a sample came with besides its bytes: its submessage flags, its source timestamp (if the
// message gave it one) and its inline QoS.
struct SampleForm {
  uint8_t flags = 0;
  bool timestamped = false;
  QEXNtpTime timestamp{};
  std::vector<char> inlineQos;
};

// The reader's store as the listeners see it: samples taken out of order, handed on in order
// as the first sequence number not yet received (the lead) moves past them.
struct OrderedStore {
  std::mutex mutex;
  std::map<int64_t, std::vector<char>> pending;
  std::vector<int64_t> inOrder;                 // handed on, in the order they were
  std::map<int64_t, std::vector<char>> samples;  // every sample taken
  std::map<int64_t, SampleForm> forms;           // of every sample taken
  std::atomic<int> writerActiveReports{0};       // the remote writer reported active (its liveliness)
  int duplicates = 0;
  int losses = 0;
  // A reassembled DATA_FRAG sample comes with the last number received so far (the first missing
  // one less one); a DATA sample with the first one not received, or 0 when the whole window is.
  std::atomic<bool> fragmented{false};  // set by the test while receive threads run
  COMMENDReaderServiceSampleListener sample{};
  COMMENDReaderServiceActivityListener activity{};

  OrderedStore() {
    quiet::fillReaderListeners(&sample, &activity, this);
    sample.onNewData = &onNewData;
    sample.onLostData = &onLostData;
    sample.onCommitData = &onCommitData;
    activity.onRemoteWriterActive = &onWriterActive;
  }
  // Everything below lead is settled: hands the pending samples below it on.
  void release(int64_t lead) {
    while (!pending.empty() && pending.begin()->first < lead) {
      inOrder.push_back(pending.begin()->first);
      pending.erase(pending.begin());
    }
  }
  static OrderedStore *of(COMMENDReaderServiceSampleListener *l) { return static_cast<OrderedStore *>(l->listenerData); }
  // lead: the first number not received before this sample; nextRelevant: the first one not
  // received now, 0 when the whole window is received.
  static int onNewData(COMMENDReaderServiceSampleListener *l, const REDASequenceNumber *lead,
                       const REDASequenceNumber *nextRelevant, MIGGeneratorSample *s, int32_t, const QEXNtpTime *,
                       void *, REDAWorker *) {
    OrderedStore *me = of(l);
    std::lock_guard<std::mutex> g(me->mutex);
    const int64_t sn = endSn64(s->sn);
    if (me->samples.count(sn) != 0) {
      ++me->duplicates;
    } else {
      std::vector<char> bytes(s->data.pointer, s->data.pointer + s->data.length);
      me->samples[sn] = bytes;
      me->pending[sn] = std::move(bytes);
      SampleForm &f = me->forms[sn];
      f.flags = s->flags;
      f.timestamped = (s->flags2 & MIG_GENERATOR_SAMPLE_FLAGS2_TIMESTAMP_VALID) != 0;
      f.timestamp = s->sourceTimestamp;
      if (s->inlineQos.pointer != nullptr && s->inlineQos.length > 0) {
        f.inlineQos.assign(s->inlineQos.pointer, s->inlineQos.pointer + s->inlineQos.length);
      }
    }
    const int64_t next = endSn64(*nextRelevant);
    if (me->fragmented.load()) {
      me->release(std::max(next + 1, endSn64(*lead)));
    } else {
      me->release(next != 0 ? std::max(next, endSn64(*lead)) : INT64_MAX);
    }
    return 1;
  }
  static int onLostData(COMMENDReaderServiceSampleListener *l, const REDASequenceNumber *lead, int32_t,
                        const QEXNtpTime *, int32_t, void *, REDAWorker *) {
    OrderedStore *me = of(l);
    std::lock_guard<std::mutex> g(me->mutex);
    ++me->losses;
    me->release(endSn64(*lead));
    return 1;
  }
  static int onCommitData(COMMENDReaderServiceSampleListener *l, const REDASequenceNumber *lead, int32_t,
                          const QEXNtpTime *, void *, REDAWorker *) {
    OrderedStore *me = of(l);
    std::lock_guard<std::mutex> g(me->mutex);
    me->release(endSn64(*lead));
    return 1;
  }
  static int onWriterActive(COMMENDReaderServiceActivityListener *l, void *, REDAWorker *) {
    static_cast<OrderedStore *>(l->listenerData)->writerActiveReports.fetch_add(1);
    return 1;
  }
  size_t handedOn() {
    std::lock_guard<std::mutex> g(mutex);
    return inOrder.size();
  }
};

class ReliableReaderEnd : public TwoFacadeFixture {
 protected:
  // The reader's own loss emulation: a random quarter of the DATA it receives is dropped.
  bool readerDropsData = true;
  // The reader's fragment reassembly resources.
  COMMENDFragmentedSampleTableResourcePoolProperty fragmentPool = COMMEND_FST_RESOURCE_POOL_PROPERTY_DEFAULT;
  void SetUp() override {
    TwoFacadeFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    beforeServices();
    writerGuid = {writer.prefix(), kEndWriterOid};
    readerGuid = {reader.prefix(), kEndReaderOid};
    service = COMMENDSrReaderService_new(reader.activeDatabase->database, reader.facade, nullptr, reader.tableEA,
                                         worker);
    ASSERT_NE(nullptr, service);
    COMMENDSrReaderServiceReaderProperty p;
    COMMENDSrReaderServiceReaderProperty_getDefault(&p);
    p.common.fragmentationEnabled = 1;
    p.common.fragmentPoolProperty = fragmentPool;
    p.common.noEntryports = 1;  // the fixture's entry ports serve it
    // Drop a random quarter of the DATA received, for ever, whatever their numbers.
    if (readerDropsData) {
      p.common.lossSettings = 25 | (0xFF << 8) | static_cast<int32_t>(0xFFFFu << 16);
      p.common.lossModeR = 1;
    }
    p.nackPeriod = {0, 0x40000000u};  // 250 ms
    ASSERT_EQ(1, COMMENDSrReaderService_createReader(&service->methods, &readerRecord, kEndReaderOid, &store.sample,
                                                     &store.activity, nullptr, &p, reader.tableEA, worker));
    readerMade = true;
    COMMENDSrReaderServiceRemoteWriterProperty w;
    std::memset(static_cast<void *>(&w), 0, sizeof w);
    w.windowSize = 256;
    w.ackBitmapMaxBits = 256;
    w.unicastLocators[0] = writer.unicast;
    w.unicastLocatorCount = 1;
    for (QEXNetioLocator &l : w.multicastLocators) l.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
    w.highestSn = COMMEND_SEQUENCE_NUMBER_UNKNOWN;
    w.lastCommittedSn = COMMEND_SEQUENCE_NUMBER_UNKNOWN;
    unsigned char storage[16] = {};
    ASSERT_EQ(1, COMMENDSrReaderService_assertRemoteWriter(&service->methods, kEndReaderOid, &writerGuid, storage,
                                                           storage, &w, worker));
  }
  void TearDown() override {
    if (service != nullptr) {
      if (readerMade) {
        COMMENDSrReaderService_removeRemoteWriter(&service->methods, kEndReaderOid, &writerGuid, worker);
        EXPECT_EQ(1, COMMENDSrReaderService_destroyReader(&service->methods, kEndReaderOid, worker));
      }
      COMMENDSrReaderService_shutdown(&service->methods, worker);
      // The service is deleted once no thread of the facades can run its events any more.
      stopThreads(reader);
      stopThreads(writer);
      COMMENDSrReaderService_delete(&service->methods, worker);
    }
    afterThreadsStopped();
    TwoFacadeFixture::TearDown();
  }
  // What must be in place before any service sends, and what may go only once no facade thread
  // runs any more (the services of the writer's side, wrappers of the transports' sends).
  virtual void beforeServices() {}
  virtual void afterThreadsStopped() {}

  // Every sample 1..count handed on once, in order, with the bytes written.
  void expectDelivered(int64_t count, size_t size) {
    std::lock_guard<std::mutex> g(store.mutex);
    ASSERT_EQ(static_cast<size_t>(count), store.inOrder.size());
    for (int64_t i = 1; i <= count; ++i) {
      ASSERT_EQ(i, store.inOrder[static_cast<size_t>(i - 1)]) << "in order";
      ASSERT_TRUE(TestHistory::payloadOf(i, size) == store.samples[i]) << "sample " << i << " byte for byte";
    }
    EXPECT_EQ(0, store.duplicates) << "each once";
    EXPECT_EQ(0, store.losses);
  }

  // Waits (polling every 10 ms, at most limit) until done holds.
  static bool waitUntil(const std::function<bool()> &done,
                        std::chrono::milliseconds limit = std::chrono::minutes(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }

  MIGRtpsGuid writerGuid{}, readerGuid{};
  COMMENDSrReaderService *service = nullptr;
  REDAWeakReference readerRecord{};
  bool readerMade = false;
  OrderedStore store;
};

}  // namespace korvane::test
