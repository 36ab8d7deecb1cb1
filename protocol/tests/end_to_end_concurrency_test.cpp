// End to end: the scripted writer on one facade, the reliable reader service on another, over
// UDPv4 on the loopback interface, shared memory, and a multicast group on the loopback interface
// (where that works). A quarter of the writer's datagrams is lost by a dropping wrapper and the
// reader's loss emulation drops a quarter of the DATA it receives; the reader's ACKNACKs and
// NACK_FRAGs must repair everything: 1,000 samples reach the reader once each and in order, and
// twenty 200 KB samples sent as DATA_FRAG runs are reassembled byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/sr_reader_service.h"
#include "protocol/tests/scripted_writer.h"
#include "protocol/tests/two_facade_fixture.h"

namespace {

using korvane::test::DroppingSend;
using korvane::test::ScriptedWriter;
using korvane::test::Transport;
using korvane::test::TwoFacadeFixture;

constexpr MIGRtpsObjectId kWriterOid = 0x00000202u;
constexpr MIGRtpsObjectId kReaderOid = 0x00000207u;

int64_t sn64(const REDASequenceNumber &s) { return REDASequenceNumber_toInt64(s); }

// The reader's store as the listeners see it: samples taken out of order, handed on in order
// as the first sequence number not yet received (the lead) moves past them.
struct OrderedStore {
  std::mutex mutex;
  std::map<int64_t, std::vector<char>> pending;
  std::vector<int64_t> inOrder;                 // handed on, in the order they were
  std::map<int64_t, std::vector<char>> samples;  // every sample taken
  int duplicates = 0;
  int losses = 0;
  // A reassembled DATA_FRAG sample comes with the last number received so far (the first missing
  // one less one); a DATA sample with the first one not received, or 0 when the whole window is.
  std::atomic<bool> fragmented{false};  // set by the test while receive threads run
  COMMENDReaderServiceSampleListener sample{};
  COMMENDReaderServiceActivityListener activity{};

  OrderedStore() {
    sample.onNewData = &onNewData;
    sample.onLostData = &onLostData;
    sample.onCommitData = &onCommitData;
    sample.onGetFreeCount = &onGetFreeCount;
    sample.listenerData = this;
    activity.onRemoteWriterActive = &onActivity;
    activity.onRemoteWriterInactive = &onActivity;
    activity.onStateRequest = &onStateRequest;
    activity.onFirstHeartbeat = &onFirstHeartbeat;
    activity.listenerData = this;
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
    const int64_t sn = sn64(s->sn);
    if (me->samples.count(sn) != 0) {
      ++me->duplicates;
    } else {
      std::vector<char> bytes(s->data.pointer, s->data.pointer + s->data.length);
      me->samples[sn] = bytes;
      me->pending[sn] = std::move(bytes);
    }
    const int64_t next = sn64(*nextRelevant);
    if (me->fragmented.load()) {
      me->release(std::max(next + 1, sn64(*lead)));
    } else {
      me->release(next != 0 ? std::max(next, sn64(*lead)) : INT64_MAX);
    }
    return 1;
  }
  static int onLostData(COMMENDReaderServiceSampleListener *l, const REDASequenceNumber *lead, int32_t,
                        const QEXNtpTime *, int32_t, void *, REDAWorker *) {
    OrderedStore *me = of(l);
    std::lock_guard<std::mutex> g(me->mutex);
    ++me->losses;
    me->release(sn64(*lead));
    return 1;
  }
  static int onCommitData(COMMENDReaderServiceSampleListener *l, const REDASequenceNumber *lead, int32_t,
                          const QEXNtpTime *, void *, REDAWorker *) {
    OrderedStore *me = of(l);
    std::lock_guard<std::mutex> g(me->mutex);
    me->release(sn64(*lead));
    return 1;
  }
  static int32_t onGetFreeCount(COMMENDReaderServiceSampleListener *, void *, REDAWorker *) { return 0x7FFFFFFF; }
  static int onActivity(COMMENDReaderServiceActivityListener *, void *, REDAWorker *) { return 1; }
  static int onStateRequest(COMMENDReaderServiceActivityListener *, QEXNtpTime *, QEXNtpTime *, const QEXNtpTime *,
                            void *, REDAWorker *) {
    return 0;  // answer heartbeats at once
  }
  static int onFirstHeartbeat(COMMENDReaderServiceActivityListener *, void *, const REDASequenceNumber *,
                              REDAWorker *) {
    return 1;
  }
  size_t handedOn() {
    std::lock_guard<std::mutex> g(mutex);
    return inOrder.size();
  }
};

class EndToEnd : public TwoFacadeFixture {
 protected:
  void SetUp() override {
    TwoFacadeFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    writerGuid = {writer.prefix(), kWriterOid};
    readerGuid = {reader.prefix(), kReaderOid};
    service = COMMENDSrReaderService_new(reader.activeDatabase->database, reader.facade, nullptr, reader.tableEA,
                                         worker);
    ASSERT_NE(nullptr, service);
    COMMENDSrReaderServiceReaderProperty p;
    COMMENDSrReaderServiceReaderProperty_getDefault(&p);
    p.common.fragmentationEnabled = 1;
    p.common.noEntryports = 1;  // the fixture's entry ports serve it
    // Drop a random quarter of the DATA received, for ever, whatever their numbers.
    p.common.lossSettings = 25 | (0xFF << 8) | static_cast<int32_t>(0xFFFFu << 16);
    p.common.lossModeR = 1;
    p.nackPeriod = {0, 0x40000000u};  // 250 ms
    ASSERT_EQ(1, COMMENDSrReaderService_createReader(&service->methods, &readerRecord, kReaderOid, &store.sample,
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
    ASSERT_EQ(1, COMMENDSrReaderService_assertRemoteWriter(&service->methods, kReaderOid, &writerGuid, storage,
                                                           storage, &w, worker));
  }
  void TearDown() override {
    if (service != nullptr) {
      if (readerMade) {
        COMMENDSrReaderService_removeRemoteWriter(&service->methods, kReaderOid, &writerGuid, worker);
        EXPECT_EQ(1, COMMENDSrReaderService_destroyReader(&service->methods, kReaderOid, worker));
      }
      COMMENDSrReaderService_shutdown(&service->methods, worker);
      // The service is deleted once no thread of the facades can run its events any more.
      stopThreads(reader);
      stopThreads(writer);
      COMMENDSrReaderService_delete(&service->methods, worker);
    }
    TwoFacadeFixture::TearDown();
  }
  // Heartbeats every 20 ms until done or two minutes have passed.
  bool repairUntil(ScriptedWriter &w, const std::function<bool()> &done) {
    for (int i = 0; i < repairRounds; ++i) {
      if (done()) return true;
      w.heartbeat(worker);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }

  MIGRtpsGuid writerGuid{}, readerGuid{};
  COMMENDSrReaderService *service = nullptr;
  REDAWeakReference readerRecord{};
  bool readerMade = false;
  int repairRounds = 6000;
  OrderedStore store;
};

TEST_P(EndToEnd, ThousandSamplesArriveInOrderOnceEachDespiteLoss) {
  const uint64_t seed = korvane::test::seed();
  DroppingSend drop(writer.plugin, 25, seed);
  ScriptedWriter w(writer.facade, writerGuid, readerGuid, readerDestination(), 0, worker);
  constexpr int kSamples = 1000;
  auto payloadOf = [](int i) {
    std::vector<char> p(64);
    for (size_t k = 0; k < p.size(); ++k) p[k] = static_cast<char>(i * 7 + static_cast<int>(k));
    return p;
  };
  for (int i = 1; i <= kSamples; ++i) {
    w.write(payloadOf(i), worker);
    if (i % 50 == 0) w.heartbeat(worker);
  }
  ASSERT_TRUE(repairUntil(w, [&] { return store.handedOn() == static_cast<size_t>(kSamples); }))
      << nameOf(transport) << " seed " << seed << ": " << store.handedOn() << " handed on, " << store.samples.size()
      << " taken; " << w.acknacks.load() << " ACKNACKs, acknowledged below " << w.acknowledgedBase();
  std::lock_guard<std::mutex> g(store.mutex);
  for (int i = 1; i <= kSamples; ++i) {
    ASSERT_EQ(i, store.inOrder[static_cast<size_t>(i - 1)]) << "in order";
    ASSERT_EQ(payloadOf(i), store.samples[i]) << "sample " << i;
  }
  EXPECT_EQ(0, store.duplicates) << "each once";
  EXPECT_EQ(0, store.losses);
  EXPECT_GT(drop.dropped(), 0);
  EXPECT_GT(w.negativeAcknacks.load(), 0) << "the reader asked for repairs";
  EXPECT_GE(w.nackedSamples.load(), drop.dropped() / 2);
  EXPECT_EQ(0, w.badRequests.load());
  w.close(worker);
}

TEST_P(EndToEnd, LargeSamplesAreRepairedFragmentByFragment) {
  const uint64_t seed = korvane::test::seed();
  DroppingSend drop(writer.plugin, 25, seed);
  ScriptedWriter w(writer.facade, writerGuid, readerGuid, readerDestination(), 1024, worker);
  store.fragmented = true;
  constexpr int kSamples = 20;
  std::vector<std::vector<char>> sent;
  std::mt19937 g(static_cast<uint32_t>(seed));
  for (int i = 0; i < kSamples; ++i) {
    std::vector<char> p(200 * 1024);
    for (char &c : p) c = static_cast<char>(g());
    sent.push_back(p);
    w.write(p, worker);
    w.heartbeat(worker);
  }
  ASSERT_TRUE(repairUntil(w, [&] { return store.handedOn() == static_cast<size_t>(kSamples); }))
      << nameOf(transport) << " seed " << seed << ": " << store.handedOn() << " handed on";
  std::lock_guard<std::mutex> l(store.mutex);
  for (int i = 0; i < kSamples; ++i) {
    ASSERT_EQ(i + 1, store.inOrder[static_cast<size_t>(i)]);
    ASSERT_TRUE(sent[static_cast<size_t>(i)] == store.samples[i + 1]) << "sample " << i + 1 << " byte for byte";
  }
  EXPECT_EQ(0, store.duplicates);
  EXPECT_GT(drop.dropped(), 0);
  EXPECT_GT(w.nackFrags.load(), 0) << "repaired after NACK_FRAGs";
  EXPECT_GT(w.nackedFragments.load(), 0);
  EXPECT_EQ(0, w.badRequests.load());
  w.close(worker);
}

INSTANTIATE_TEST_SUITE_P(Transports, EndToEnd, korvane::test::allTransports(), korvane::test::transportTestName);

}  // namespace
