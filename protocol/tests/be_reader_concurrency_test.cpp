// End to end without repairs: a scripted writer on one facade, the best-effort reader service and
// the anonymous reader service on another, their traffic going through real transports and the
// facades' receive threads. 100 KB samples sent as DATA_FRAG runs reach the best-effort reader
// in order and byte for byte; an announcement from a participant the anonymous reader never saw
// reaches it with the sender's prefix.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "protocol/anon_reader_service.h"
#include "protocol/be_reader_service.h"
#include "protocol/tests/scripted_writer.h"
#include "protocol/tests/test_payloads.h"
#include "protocol/tests/two_facade_fixture.h"
#include "testsupport/test_env.h"

namespace {

using korvane::test::ScriptedWriter;
using korvane::test::Transport;
using korvane::test::TwoFacadeFixture;

constexpr MIGRtpsObjectId kWriterOid = 0x00000302u;
constexpr MIGRtpsObjectId kReaderOid = 0x00000307u;
constexpr MIGRtpsObjectId kAnnouncementWriterOid = 0x000100C2u;
constexpr MIGRtpsObjectId kAnnouncementReaderOid = 0x000100C7u;

// What the receive threads hand over, kept under a lock.
struct Store {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int64_t> order;
  std::vector<std::vector<char>> samples;
  std::vector<std::vector<unsigned char>> keyHashes;
  int losses = 0;
  COMMENDReaderServiceSampleListener sample{};
  COMMENDReaderServiceActivityListener activity{};

  Store() {
    sample.onNewData = &onNewData;
    sample.onLostData = &onLostData;
    sample.onCommitData = &onCommitData;
    sample.listenerData = this;
    activity.onRemoteWriterActive = &onActive;
    activity.listenerData = this;
  }
  static Store *of(COMMENDReaderServiceSampleListener *l) { return static_cast<Store *>(l->listenerData); }
  static int onNewData(COMMENDReaderServiceSampleListener *l, const REDASequenceNumber *, const REDASequenceNumber *,
                       MIGGeneratorSample *s, int32_t, const QEXNtpTime *, void *, REDAWorker *) {
    Store *me = of(l);
    std::lock_guard<std::mutex> g(me->mutex);
    me->order.push_back(REDASequenceNumber_toInt64(s->sn));
    me->samples.emplace_back(s->data.pointer, s->data.pointer + s->data.length);
    me->keyHashes.emplace_back(s->keyHash.value, s->keyHash.value + s->keyHash.length);
    me->changed.notify_all();
    return 1;
  }
  static int onLostData(COMMENDReaderServiceSampleListener *l, const REDASequenceNumber *, int32_t, const QEXNtpTime *,
                        int32_t, void *, REDAWorker *) {
    std::lock_guard<std::mutex> g(of(l)->mutex);
    ++of(l)->losses;
    return 1;
  }
  static int onCommitData(COMMENDReaderServiceSampleListener *, const REDASequenceNumber *, int32_t,
                          const QEXNtpTime *, void *, REDAWorker *) {
    return 1;
  }
  static int onActive(COMMENDReaderServiceActivityListener *, void *, REDAWorker *) { return 1; }
  // Waits (generously) until count samples arrived.
  bool waitFor(size_t count) {
    std::unique_lock<std::mutex> g(mutex);
    return changed.wait_for(g, std::chrono::seconds(30), [&] { return samples.size() >= count; });
  }
};

class BeEndToEnd : public TwoFacadeFixture {
 protected:
  void SetUp() override {
    TwoFacadeFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    writerGuid = {writer.prefix(), kWriterOid};
    readerGuid = {reader.prefix(), kReaderOid};
    service = COMMENDBeReaderService_new(reader.activeDatabase->database, reader.facade, nullptr, reader.tableEA,
                                         worker);
    ASSERT_NE(nullptr, service);
    COMMENDSrReaderServiceReaderProperty p;
    COMMENDSrReaderServiceReaderProperty_getDefault(&p);
    p.common.fragmentationEnabled = 1;
    p.common.noEntryports = 1;  // the fixture's entry ports serve it
    ASSERT_EQ(1, COMMENDBeReaderService_createReader(&service->methods, &readerRecord, kReaderOid, &store.sample,
                                                     &store.activity, nullptr, &p, reader.tableEA, worker));
    readerMade = true;
    unsigned char storage[16] = {};
    ASSERT_EQ(1, COMMENDBeReaderService_assertRemoteWriter(&service->methods, kReaderOid, &writerGuid, storage,
                                                           storage, nullptr, worker));
  }
  void TearDown() override {
    if (service != nullptr) {
      if (readerMade) {
        EXPECT_EQ(1, COMMENDBeReaderService_removeReader(&service->methods, kReaderOid, worker));
      }
      COMMENDBeReaderService_shutdown(&service->methods, worker);
      stopThreads(reader);
      stopThreads(writer);
      COMMENDBeReaderService_delete(&service->methods, worker);
    }
    TwoFacadeFixture::TearDown();
  }

  MIGRtpsGuid writerGuid{}, readerGuid{};
  COMMENDBeReaderService *service = nullptr;
  REDAWeakReference readerRecord{};
  bool readerMade = false;
  Store store;
};

TEST_P(BeEndToEnd, LargeSamplesAreReassembledInOrderByteForByte) {
  const uint64_t seed = korvane::test::seed();
  ScriptedWriter w(writer.facade, writerGuid, readerGuid, readerDestination(), 1024, worker);
  std::mt19937 g(static_cast<uint32_t>(seed));
  std::vector<std::vector<char>> sent;
  constexpr size_t kSamples = 8;
  for (size_t i = 0; i < kSamples; ++i) {
    std::vector<char> p(100 * 1024);
    for (char &c : p) c = static_cast<char>(g());
    korvane::test::putCdrHeader(p);
    sent.push_back(p);
    w.write(p, worker);
    // One sample at a time: best effort repairs nothing, so the receive queue must keep up.
    ASSERT_TRUE(store.waitFor(i + 1)) << nameOf(transport) << " seed " << seed << ": sample " << i + 1;
  }
  std::lock_guard<std::mutex> l(store.mutex);
  ASSERT_EQ(kSamples, store.samples.size());
  for (size_t i = 0; i < kSamples; ++i) {
    EXPECT_EQ(static_cast<int64_t>(i + 1), store.order[i]);
    EXPECT_TRUE(sent[i] == store.samples[i]) << "sample " << i + 1 << " byte for byte";
  }
  EXPECT_EQ(0, store.losses);
  EXPECT_EQ(0, w.acknacks.load() + w.nackFrags.load()) << "a best-effort reader never answers";
  w.close(worker);
}

INSTANTIATE_TEST_SUITE_P(Transports, BeEndToEnd, korvane::test::allTransports(), korvane::test::transportTestName);

class AnonEndToEnd : public TwoFacadeFixture {
 protected:
  void SetUp() override {
    TwoFacadeFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    service = COMMENDAnonReaderService_new(reader.activeDatabase->database, reader.facade, nullptr, reader.tableEA,
                                           worker);
    ASSERT_NE(nullptr, service);
    COMMENDSrReaderServiceReaderProperty p;
    COMMENDSrReaderServiceReaderProperty_getDefault(&p);
    p.common.noEntryports = 1;
    ASSERT_EQ(1, COMMENDAnonReaderService_createReader(&service->methods, nullptr, kAnnouncementReaderOid,
                                                       &store.sample, nullptr, nullptr, &p, reader.tableEA, worker));
    readerMade = true;
    const MIGRtpsGuid anyAnnouncer = {{0, 0, 0}, kAnnouncementWriterOid};
    unsigned char storage[16] = {};
    COMMENDBeReaderServiceLocatorList none{};
    ASSERT_EQ(1, COMMENDAnonReaderService_assertRemoteWriter(&service->methods, kAnnouncementReaderOid, &anyAnnouncer,
                                                             storage, nullptr, &none, worker));
  }
  void TearDown() override {
    if (service != nullptr) {
      if (readerMade) {
        EXPECT_EQ(1, COMMENDAnonReaderService_destroyReader(&service->methods, kAnnouncementReaderOid, worker));
      }
      COMMENDAnonReaderService_shutdown(&service->methods, worker);
      stopThreads(reader);
      stopThreads(writer);
      COMMENDAnonReaderService_delete(&service->methods, worker);
    }
    TwoFacadeFixture::TearDown();
  }

  COMMENDAnonReaderService *service = nullptr;
  bool readerMade = false;
  Store store;
};

TEST_P(AnonEndToEnd, AnAnnouncementIsHeardWithTheSendersPrefix) {
  const MIGRtpsGuid announcer = {writer.prefix(), kAnnouncementWriterOid};
  const MIGRtpsGuid anyReader = {reader.prefix(), kAnnouncementReaderOid};
  ScriptedWriter w(writer.facade, announcer, anyReader, readerDestination(), 0, worker);
  const std::vector<char> announcement = korvane::test::participantAnnouncement(announcer.prefix);
  w.write(announcement, worker);
  ASSERT_TRUE(store.waitFor(1)) << nameOf(transport);
  std::lock_guard<std::mutex> l(store.mutex);
  EXPECT_EQ(announcement, store.samples[0]);
  std::vector<unsigned char> expected;
  for (uint32_t word : {announcer.prefix.hostId, announcer.prefix.appId, announcer.prefix.instanceId,
                        kAnnouncementWriterOid}) {
    for (int b = 3; b >= 0; --b) expected.push_back(static_cast<unsigned char>(word >> (8 * b)));
  }
  EXPECT_EQ(expected, store.keyHashes[0]) << "the sender's GUID, though the reader knows no prefix";
  w.close(worker);
}

INSTANTIATE_TEST_SUITE_P(Transports, AnonEndToEnd, ::testing::Values(Transport::UDPv4, Transport::UDPv4_MULTICAST),
                         korvane::test::transportTestName);

}  // namespace
