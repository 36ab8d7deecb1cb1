// Test fixture of the reliable end-to-end tests: two participants (two facades on one transport,
// as in two_facade_fixture.h), the reliable writer service on the first over an in-memory writer
// history, the reliable reader service on the second. A small driver stands where the
// publish/subscribe writer will be: it adds each sample to the history, keeps its serialized
// bytes, writes it through the service, lends it back on the service's data requests and passes
// the acknowledgements on to the history. Both participants lose a seeded share of the datagrams
// they send, and everything the writer hands to its transport is decoded and counted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "history/tests/history_test_driver.h"
#include "protocol/tests/quiet_listeners.h"
#include "protocol/tests/reliable_reader_end.h"
#include "protocol/tests/writer_fixture.h"
#include "protocol/writer_service.h"
#include "rtps/generator.h"

namespace korvane::test {

inline int64_t pairSn(const REDASequenceNumber &s) { return REDASequenceNumber_toInt64(s); }

// ---------------------------------------------------------------------------------------------
// What a participant hands to its transport, decoded from the RTPS wire form: counts of the
// submessages by kind and the sequence numbers of the DATA (whole or first fragment) it carried.
// Installed on a plug-in's send in front of the transport (or of a dropping wrapper).
class TrafficCount {
 public:
  explicit TrafficCount(ZOVA_Transport_Plugin *plugin) : plugin_(plugin), original_(plugin->send) {
    std::lock_guard<std::mutex> g(registryMutex());
    registry()[plugin] = this;
    plugin->send = &send;
  }
  ~TrafficCount() {
    std::lock_guard<std::mutex> g(registryMutex());
    plugin_->send = original_;
    registry().erase(plugin_);
  }
  TrafficCount(const TrafficCount &) = delete;
  TrafficCount &operator=(const TrafficCount &) = delete;

  // Submessages seen of one kind (0x15 DATA, 0x16 DATA_FRAG, 0x07 HEARTBEAT, 0x08 GAP, 0x06
  // ACKNACK, 0x12 NACK_FRAG ...).
  int count(uint8_t id) {
    std::lock_guard<std::mutex> g(mutex_);
    return counts_[id];
  }
  // Of the DATA submessages: how often each sequence number went out.
  std::map<int64_t, int> dataSent() {
    std::lock_guard<std::mutex> g(mutex_);
    return data_;
  }
  int malformed() {
    std::lock_guard<std::mutex> g(mutex_);
    return malformed_;
  }
  // ACKNACKs that only acknowledge: the final flag and an empty set.
  int positiveAcknacks() {
    std::lock_guard<std::mutex> g(mutex_);
    return positive_;
  }

 private:
  static std::mutex &registryMutex() {
    static std::mutex m;
    return m;
  }
  static std::map<ZOVA_Transport_Plugin *, TrafficCount *> &registry() {
    static std::map<ZOVA_Transport_Plugin *, TrafficCount *> r;
    return r;
  }
  static uint32_t word(const unsigned char *p, bool little) {
    return little ? (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24))
                  : ((static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
  }
  void decode(const std::vector<unsigned char> &m) {
    const size_t n = m.size();
    const unsigned char *p = m.data();
    if (n < 20 || std::memcmp(p, "RTPS", 4) != 0) {
      ++malformed_;
      return;
    }
    size_t at = 20;
    while (at + 4 <= n) {
      const uint8_t id = p[at], flags = p[at + 1];
      const bool little = (flags & 1) != 0;
      const uint32_t length = little ? (p[at + 2] | (p[at + 3] << 8)) : ((p[at + 2] << 8) | p[at + 3]);
      const unsigned char *b = p + at + 4;
      if (at + 4 + length > n) {
        ++malformed_;
        return;
      }
      ++counts_[id];
      if (id == 0x15 && length >= 20) {  // DATA: extra flags, octetsToInlineQos, ids, writerSN
        const int64_t sn = (static_cast<int64_t>(static_cast<int32_t>(word(b + 12, little))) << 32) |
                           word(b + 16, little);
        ++data_[sn];
      } else if (id == 0x16 && length >= 24) {  // DATA_FRAG: ... writerSN, fragmentStartingNum
        const int64_t sn = (static_cast<int64_t>(static_cast<int32_t>(word(b + 12, little))) << 32) |
                           word(b + 16, little);
        if (word(b + 20, little) == 1) ++data_[sn];
      } else if (id == 0x06 && length >= 20 && (flags & 0x02) != 0 && word(b + 16, little) == 0) {
        ++positive_;  // ACKNACK, final, with an empty set: a pure acknowledgement
      }
      at += 4 + length;
    }
  }
  static int send(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *resource,
                  const ZOVA_Transport_Address *address, ZOVA_Transport_Port_t port, ZOVA_Transport_Priority priority,
                  const ZOVA_Transport_Buffer buffers[], int count, REDAWorker *worker) {
    TrafficCount *me = nullptr;
    {
      std::lock_guard<std::mutex> g(registryMutex());
      me = registry()[self];
    }
    std::vector<unsigned char> m;
    for (int i = 0; i < count; ++i) {
      const auto *b = reinterpret_cast<const unsigned char *>(buffers[i].pointer);
      m.insert(m.end(), b, b + buffers[i].length);
    }
    {
      std::lock_guard<std::mutex> g(me->mutex_);
      me->decode(m);
    }
    return me->original_(self, resource, address, port, priority, buffers, count, worker);
  }

  ZOVA_Transport_Plugin *plugin_;
  ZOVA_Transport_SendFunction original_;
  std::mutex mutex_;
  std::map<uint8_t, int> counts_;
  std::map<int64_t, int> data_;
  int malformed_ = 0;
  int positive_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The writer side's driver: the in-memory history, which decides what the writer still holds,
// and the serialized samples (in a TestHistory, by number), behind the writer service's three
// listener records.
struct HistoryDriver {
  history_test::MemoryHistoryDriver history;
  TestHistory serialized;
  std::map<int64_t, int> loans;  // loans of the service, by number
  COMMENDWriterSampleListener sample{};
  COMMENDWriterActivityListener activity{};
  COMMENDWriterStatusListener status{};
  std::mutex mutex;  // never held while calling the service
  std::condition_variable changed;
  std::vector<int64_t> firstUnacked;  // every report of onFirstUnackedSnChange for all readers
  int requests = 0;
  int requestsNotFound = 0;
  int badLoanFinish = 0;
  int unreachable = 0;
  bool delayResponse = false;  // onStateRequest delays NACK responses by responseDelay
  QEXNtpTime responseDelay{0, 0x0CCCCCCDu};  // 50 ms
  std::atomic<int> delayedResponses{0};

  HistoryDriver() {
    quiet::fillWriterListeners(&sample, &activity, &status, this);
    sample.onDataRequest = &onDataRequest;
    sample.onDataLoanFinish = &onDataLoanFinish;
    sample.onFirstUnackedSnChange = &onFirstUnacked;
    sample.onDestinationUnreachable = &onUnreachable;
    activity.onStateRequest = &onStateRequest;
  }
  HistoryDriver(const HistoryDriver &) = delete;
  HistoryDriver &operator=(const HistoryDriver &) = delete;

  // depth 0: keep all; else keep the last depth samples of the one instance.
  bool create(int32_t depth) {
    history.property.historyKind = depth > 0 ? 0 : 1;
    history.property.historyDepth = depth > 0 ? depth : 1;
    history.property.sampleCount = {64, -1, -1};
    return history.create() == 0 && history.wh != nullptr;
  }

  static std::vector<char> payloadOf(int64_t sn, size_t size) { return TestHistory::payloadOf(sn, size); }

  // Adds one sample of an instance to the history; its number and the history's first available
  // one come back. The sample stays lent to the driver until it is written.
  MIGGeneratorSample *add(size_t size, uint32_t key, REDASequenceNumber *firstAvailable,
                          ZOVA_WriterHistory_Sample **lent) {
    std::lock_guard<std::mutex> g(mutex);
    ZOVA_WriterHistory_Sample *samples[8] = {};
    int32_t ids[8] = {};
    int32_t count = -1;
    REDASequenceNumber firstVirtual{};
    const MIGRtpsKeyHash k = history_test::keyHash(key);
    const int32_t r = history.plugin->add_sample(history.plugin, &count, samples, ids, firstAvailable, &firstVirtual,
                                                 history.wh, ZOVA_WRITERHISTORY_DATA_SAMPLE, &k, nullptr, nullptr,
                                                 &history.payload, nullptr, &history.filter, nullptr, nullptr,
                                                 nullptr, nullptr, 0, 1, nullptr, nullptr);
    if (r != 0 || count != 1) return nullptr;
    *lent = samples[0];
    const int64_t sn = pairSn(samples[0]->sn);
    MIGGeneratorSample *out = serialized.add(sn, size);
    out->keyHash = k;
    // Samples the history no longer holds (replaced or acknowledged and reclaimed) and that
    // nobody borrows any more go.
    REDASequenceNumber first{}, firstV{};
    const int32_t session = 0;
    if (history.plugin->get_first_available_sn(history.plugin, &first, &firstV, history.wh, 1, &session) == 0) {
      auto &held = serialized.samples;
      for (auto it = held.begin(); it != held.end() && it->first < pairSn(first);) {
        it = loans[it->first] == 0 ? held.erase(it) : std::next(it);
      }
    }
    return out;
  }
  void giveBack(ZOVA_WriterHistory_Sample *lent) {
    std::lock_guard<std::mutex> g(mutex);
    history.giveBack(lent);
  }
  int64_t lastFirstUnacked() {
    std::lock_guard<std::mutex> g(mutex);
    return firstUnacked.empty() ? 0 : firstUnacked.back();
  }

  static HistoryDriver *of(void *d) { return static_cast<HistoryDriver *>(d); }
  static int onDataRequest(COMMENDWriterSampleListener *l, MIGGeneratorSample **out, int *valid,
                           REDASequenceNumber *firstRelevant, REDASequenceNumber *nextRelevant,
                           REDASequenceNumber *firstRelevantVirtual, REDASequenceNumber *nextRelevantVirtual, void *,
                           const COMMENDWriterInfo *, const REDASequenceNumber *requested, int32_t,
                           uint32_t *filterStatus, const QEXNtpTime *now, const MIGRtpsGuid *, REDAWorker *) {
    HistoryDriver *me = of(l->listenerData);
    std::lock_guard<std::mutex> g(me->mutex);
    ++me->requests;
    *valid = 0;
    *out = nullptr;
    if (filterStatus != nullptr) {
      filterStatus[0] = 0;
      filterStatus[1] = 1;  // not evaluated
    }
    ZOVA_WriterHistory_Sample *s = nullptr;
    const int32_t r = me->history.plugin->find_sample(me->history.plugin, &s, firstRelevant, nextRelevant,
                                                      firstRelevantVirtual, nextRelevantVirtual, me->history.wh, 0,
                                                      requested, nullptr, now);
    if (r != 0 && r != 7) return 0;
    if (s == nullptr) {
      ++me->requestsNotFound;
      return 1;
    }
    auto it = me->serialized.samples.find(pairSn(s->sn));
    me->history.giveBack(s);
    if (it == me->serialized.samples.end()) {
      ++me->requestsNotFound;
      return 1;
    }
    ++me->loans[it->first];
    *valid = 1;
    *out = &it->second->sample;
    return 1;
  }
  static int onDataLoanFinish(COMMENDWriterSampleListener *l, MIGGeneratorSample *s, const COMMENDWriterInfo *,
                              REDAWorker *) {
    HistoryDriver *me = of(l->listenerData);
    std::lock_guard<std::mutex> g(me->mutex);
    auto it = me->serialized.samples.find(pairSn(s->sn));
    if (it == me->serialized.samples.end() || &it->second->sample != s || me->loans[it->first] <= 0) {
      ++me->badLoanFinish;
      return 0;
    }
    --me->loans[it->first];
    return 1;
  }
  static int onFirstUnacked(COMMENDWriterSampleListener *l, REDASequenceNumber *, const COMMENDWriterInfo *,
                            const MIGRtpsGuid *, int32_t perReader, const REDASequenceNumber *first, REDAWorker *) {
    HistoryDriver *me = of(l->listenerData);
    if (perReader != 0) return 1;
    std::lock_guard<std::mutex> g(me->mutex);
    int32_t reusable = 0;
    me->history.plugin->change_first_non_reclaimable_sn(me->history.plugin, &reusable, nullptr, me->history.wh, 0,
                                                        nullptr, 0, first, nullptr);
    me->firstUnacked.push_back(pairSn(*first));
    me->changed.notify_all();
    return 1;
  }
  static int onUnreachable(COMMENDWriterSampleListener *l, const COMMENDWriterInfo *, const MIGRtpsGuid *,
                           const QEXNetioLocator *, REDAWorker *) {
    HistoryDriver *me = of(l->listenerData);
    std::lock_guard<std::mutex> g(me->mutex);
    ++me->unreachable;
    return 1;
  }
  static int onStateRequest(COMMENDWriterActivityListener *l, QEXNtpTime *time, QEXNtpTime *snooze,
                            const QEXNtpTime *now, const COMMENDSrWriterRemoteReaderRO *, REDAWorker *) {
    HistoryDriver *me = of(l->listenerData);
    if (!me->delayResponse) return 0;
    me->delayedResponses.fetch_add(1);
    *time = QEXNtpTime_add(*now, me->responseDelay);
    *snooze = QEXNtpTime{0, 0};
    return 1;
  }
};

// ---------------------------------------------------------------------------------------------
// The reader's end (ReliableReaderEnd) with the reliable writer on the writer's facade. The
// writer side is made before the reader service, so that every ACKNACK the reader sends meets a
// matched writer; a test fixture chooses the writer's options by overriding writerOptions().
class ReliablePairFixture : public ReliableReaderEnd {
 protected:
  struct WriterOptions {
    int32_t historyDepth = 0;  // 0: keep all
    int32_t maxFragmentSize = 0;
    // Samples go out through the send agents of the job dispatcher, paced by a flow controller
    // whose bucket grants bytesPerToken every 5 ms.
    bool asynchronous = false;
    int32_t bytesPerToken = 64 * 1024;
    bool delayNackResponse = false;
  };
  virtual WriterOptions writerOptions() const { return WriterOptions(); }
  // Put on the transports' sends before any service sends (loss filters, counters), taken off
  // once no facade thread runs any more.
  virtual void wrapSends() {}
  virtual void unwrapSends() {}

  ReliablePairFixture() { readerDropsData = false; }

  void beforeServices() override {
    wrapSends();
    const WriterOptions o = writerOptions();
    driver.delayResponse = o.delayNackResponse;
    ASSERT_TRUE(driver.create(o.historyDepth));
    if (o.asynchronous) makeFlowController(o.bytesPerToken);
    if (HasFatalFailure()) return;
    makeWriterSide(o);
  }

  void afterThreadsStopped() override {
    if (writerService != nullptr) {
      if (readerMatched) {
        EXPECT_EQ(1, writerService->methods.removeRemoteReader(&writerService->methods, kEndWriterOid,
                                                               &matchedReaderGuid, worker));
      }
      if (writerMade) {
        EXPECT_EQ(1, writerService->methods.destroyWriter(&writerService->methods, kEndWriterOid, worker));
      }
      COMMENDSrWriterService_shutdown(&writerService->methods, worker);
      COMMENDSrWriterService_delete(&writerService->methods, worker);
      writerService = nullptr;
    }
    if (bucket != nullptr) {
      EXPECT_EQ(1, QEXEventJobDispatcher_removeTokenBucket(dispatcher, bucket, worker));
    }
    if (publisherThread != nullptr) {
      EXPECT_EQ(1, QEXEventJobDispatcher_removeThread(dispatcher, publisherThread, worker));
    }
    unwrapSends();
  }

  // A publishing thread of the writer facade's job dispatcher and a token bucket refilled
  // every 5 ms.
  void makeFlowController(int32_t bytesPerToken) {
    dispatcher = writer.facade->jobDispatcher;
    ASSERT_NE(nullptr, dispatcher);
    QEXEventJobDispatcherThreadProperty tp;
    std::memset(&tp, 0, sizeof tp);
    tp.stackSize = -1;
    publisherThread = QEXEventJobDispatcher_assertThread(dispatcher, nullptr, writer.tableEA, &tp, worker);
    ASSERT_NE(nullptr, publisherThread);
    QEXEventJobDispatcherTokenBucketProperty bp;
    std::memset(&bp, 0, sizeof bp);
    bp.bytesPerToken = bytesPerToken;
    bp.maxTokens = 4;
    bp.tokensAddedPerPeriod = 1;
    bp.tokensLeakedPerPeriod = -1;
    bp.period = {0, 0x0147AE14u};  // 5 ms
    bucket = QEXEventJobDispatcher_assertTokenBucket(dispatcher, nullptr, nullptr, nullptr, nullptr, nullptr, &bp,
                                                     worker);
    ASSERT_NE(nullptr, bucket);
  }

  void makeWriterSide(const WriterOptions &o) {
    const COMMENDSrWriterServiceProperty sp = writerServiceProperty();
    writerService = COMMENDSrWriterService_new(writer.activeDatabase->database, writer.facade, &sp, writer.tableEA,
                                               worker);
    ASSERT_NE(nullptr, writerService);
    COMMENDSrWriterServiceWriterProperty_getDefault(&property);
    transportEncapsulation = {writer.plugin, 1, {1}};
    property.transportEncapsulationCount = 1;
    property.transportEncapsulations = &transportEncapsulation;
    property.encapsulationCount = 1;
    property.encapsulations = &encapsulation;
    property.heartbeatRate = {0, 0x0CCCCCCDu};       // 50 ms
    property.fastHeartbeatRate = {0, 0x051EB852u};   // 20 ms
    property.lateJoinerHeartbeatRate = {0, 0x051EB852u};
    property.samplesPerPiggybackHeartbeat = 16;
    property.maxHeartbeatRetries = -1;
    property.tokenBucket = bucket;
    // The job groups keep the default limit on outstanding samples, so the asynchronous writer
    // runs as the default property makes it.
    property.asynchPublisherThread = publisherThread;
    if (o.maxFragmentSize > 0) {
      property.fragmentationAllowed = 1;
      property.maxFragmentSize = o.maxFragmentSize;
    }
    ASSERT_NE(nullptr, writerService->methods.createWriter);
    REDASequenceNumber first = REDASequenceNumber_fromInt64(1), last = REDASequenceNumber_fromInt64(0);
    ASSERT_EQ(1, writerService->methods.createWriter(&writerService->methods, &writerWR, kEndWriterOid,
                                                     &driver.sample, &driver.activity, &driver.status, nullptr,
                                                     &property, &first, &last, &first, &last, &first, writer.tableEA,
                                                     worker));
    writerMade = true;
    matchReader();
  }

  // The remote reader as the publish/subscribe matching asserts it: its unicast locator (or its
  // multicast group) as the one destination.
  void matchReader() {
    ASSERT_NE(nullptr, writerService->methods.assertRemoteReader)
        << "the reliable writer cannot yet match a remote reader";
    REDAInlineList unicast, multicast;
    REDAInlineList_init(&unicast);
    REDAInlineList_init(&multicast);
    COMMENDRemoteReaderLocatorNode u{}, m{};
    REDAInlineListNode_init(&u.node);
    REDAInlineListNode_init(&m.node);
    u.locator = reader.unicast;
    REDAInlineList_addNodeToBackEA(&unicast, &u.node);
    COMMENDRemoteReaderProperty rp{};
    rp.unicastLocators = &unicast;
    if (reader.multicast.kind != QEX_NETIO_LOCATOR_KIND_INVALID) {
      m.locator = reader.multicast;
      REDAInlineList_addNodeToBackEA(&multicast, &m.node);
      rp.multicastLocators = &multicast;
    }
    rp.filterIndex = 0x7FFFFFFF;
    rp.historyMode = 2;  // volatile
    int existed = 0;
    matchedReaderGuid = {reader.prefix(), kEndReaderOid};
    const COMMENDPresReaderRef presReader{};
    ASSERT_EQ(1, writerService->methods.assertRemoteReader(&writerService->methods, &remoteReaderWR, &existed,
                                                           &writerWR, nullptr, &matchedReaderGuid, &matchedReaderGuid, 0,
                                                           &presReader,
                                                           &rp, worker));
    readerMatched = true;
  }

  void stopEverything() {
    stopThreads(reader);
    stopThreads(writer);
  }

  // Writes one sample of size octets of an instance through the driver and the service; its
  // number. A shape, when given, changes the sample (its flags, timestamp, payload or inline QoS,
  // which its entry keeps) before the service sees it.
  int64_t write(size_t size, uint32_t key = 1, const std::function<void(TestHistory::Entry &)> &shape = nullptr) {
    REDASequenceNumber firstAvailable{};
    ZOVA_WriterHistory_Sample *lent = nullptr;
    MIGGeneratorSample *s = driver.add(size, key, &firstAvailable, &lent);
    EXPECT_NE(nullptr, s) << "history add";
    if (s == nullptr) return 0;
    if (shape) {
      std::lock_guard<std::mutex> g(driver.mutex);
      shape(*driver.serialized.samples.at(pairSn(s->sn)));
    }
    QEXNtpTime now{};
    clock->getTime(clock, &now);
    const QEXNtpTime block{0, 0};
    REDASequenceNumber firstUnacked{};
    const REDASequenceNumber sn = s->sn;
    EXPECT_EQ(1, writerService->methods.write(&writerService->methods, &firstUnacked, &writerWR, &firstAvailable,
                                              &firstAvailable, s, &now, &block, nullptr, worker))
        << "write " << pairSn(sn);
    driver.giveBack(lent);
    return pairSn(sn);
  }

  COMMENDLocalWriterStatistics writerStatistics() {
    COMMENDLocalWriterStatistics s{};
    EXPECT_EQ(1, writerService->methods.getLocalWriterStatistics(&writerService->methods, &s, &writerWR, 0, worker));
    return s;
  }

  HistoryDriver driver;
  MIGRtpsGuid matchedReaderGuid{};
  COMMENDSrWriterService *writerService = nullptr;
  COMMENDSrWriterServiceWriterProperty property{};
  COMMENDTransportEncapsulationInfo transportEncapsulation{};
  QEXEncapsulationInfo encapsulation{1, 0, 0, 0};
  REDAWeakReference writerWR{}, remoteReaderWR{};
  bool writerMade = false, readerMatched = false;
  QEXEventJobDispatcher *dispatcher = nullptr;
  QEXEventJobDispatcherThread *publisherThread = nullptr;
  QEXEventJobDispatcherTokenBucket *bucket = nullptr;
};

}  // namespace korvane::test
