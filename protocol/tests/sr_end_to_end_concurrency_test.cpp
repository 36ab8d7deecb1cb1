// End to end with both reliable protocols: the reliable writer service on one facade, with a
// small driver in the writer history's place, and the reliable reader service on another, over
// UDPv4 on the loopback interface, shared memory, and a multicast group on the loopback interface
// (where that works). A quarter of the datagrams of each side is lost; the writer's heartbeats,
// the reader's ACKNACKs and the writer's repairs must deliver 1,000 samples once each and in
// order, and the writer must see every one acknowledged. Everything either side hands to its
// transport, before the loss, must keep the wire rules (wire_rules.h).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "history/writer_history.h"
#include "protocol/tests/reliable_reader_end.h"
#include "protocol/tests/wire_rules.h"
#include "protocol/tests/writer_fixture.h"
#include "protocol/writer_service.h"

namespace {

using korvane::test::DroppingSend;
using korvane::test::kEndReaderOid;
using korvane::test::kEndWriterOid;
using korvane::test::ReliableReaderEnd;
using korvane::test::TestHistory;
using korvane::test::WireRuleCheck;

// The driver in the writer history's place: every sample is made before the writes and stays,
// and the listener calls, which come from the writing, receive and event threads, are serialized.
struct HistoryDriver {
  std::mutex mutex;
  TestHistory history;
  COMMENDWriterSampleListener listener{};
  COMMENDWriterActivityListener activity{};
  std::atomic<int64_t> firstUnacked{0};
  std::atomic<int> reports{0};

  HistoryDriver() {
    listener.listenerData = this;
    listener.onDataRequest = &onDataRequest;
    listener.onDataLoanFinish = &onDataLoanFinish;
    listener.onFirstUnackedSnChange = &onFirstUnacked;
    activity.listenerData = this;
  }
  static HistoryDriver *of(COMMENDWriterSampleListener *l) { return static_cast<HistoryDriver *>(l->listenerData); }
  static int onDataRequest(COMMENDWriterSampleListener *l, MIGGeneratorSample **s, int *valid, REDASequenceNumber *a,
                           REDASequenceNumber *b, REDASequenceNumber *c, REDASequenceNumber *d, void *e,
                           const COMMENDWriterInfo *info, const REDASequenceNumber *requested, int32_t filterIndex,
                           uint32_t *filterStatus, const QEXNtpTime *now, const MIGRtpsGuid *guid, REDAWorker *w) {
    HistoryDriver *me = of(l);
    std::lock_guard<std::mutex> g(me->mutex);
    return TestHistory::onDataRequest(&me->history.listener, s, valid, a, b, c, d, e, info, requested, filterIndex,
                                      filterStatus, now, guid, w);
  }
  static int onDataLoanFinish(COMMENDWriterSampleListener *l, MIGGeneratorSample *s, const COMMENDWriterInfo *info,
                              REDAWorker *w) {
    HistoryDriver *me = of(l);
    std::lock_guard<std::mutex> g(me->mutex);
    return TestHistory::onDataLoanFinish(&me->history.listener, s, info, w);
  }
  static int onFirstUnacked(COMMENDWriterSampleListener *l, REDASequenceNumber *, const COMMENDWriterInfo *,
                            const MIGRtpsGuid *, int32_t perReader, const REDASequenceNumber *first, REDAWorker *) {
    if (perReader) return 1;
    HistoryDriver *me = of(l);
    me->firstUnacked.store(REDASequenceNumber_toInt64(*first));
    me->reports.fetch_add(1);
    return 1;
  }
};

class SrEndToEnd : public ReliableReaderEnd {
 protected:
  void SetUp() override {
    readerDropsData = false;  // the loss is on the wire, both ways
    ReliableReaderEnd::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    COMMENDSrWriterServiceProperty sp{};
    sp.writerAllocation = {4, -1, -1, 1};
    sp.remoteReaderAllocation = {4, -1, -1, 1};
    sp.groupAllocation = {4, -1, -1, 1};
    sp.destinationFanoutMax = 16;
    service = COMMENDSrWriterService_new(writer.activeDatabase->database, writer.facade, &sp, writer.tableEA,
                                         worker);
    ASSERT_NE(nullptr, service);
    COMMENDSrWriterServiceWriterProperty p;
    COMMENDSrWriterServiceWriterProperty_getDefault(&p);
    transportInfo = {writer.plugin, 1, {1}};
    p.transportEncapsulationCount = 1;
    p.transportEncapsulations = &transportInfo;
    p.encapsulationCount = 1;
    p.encapsulations = &encapsulation;
    const QEXNtpTime period = {0, 0x0CCCCCCDu};  // 50 ms
    p.heartbeatRate = p.fastHeartbeatRate = p.lateJoinerHeartbeatRate = period;
    p.maxHeartbeatRetries = -1;  // under this loss a reader is slow, not gone
    ASSERT_EQ(1, service->methods.createWriter(&service->methods, &writerRecord, kEndWriterOid, &driver.listener,
                                               &driver.activity, nullptr, nullptr, &p, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, writer.tableEA, worker));
    writerMade = true;
    COMMENDRemoteReaderLocatorNode node{};
    REDAInlineListNode_init(&node.node);
    node.locator = readerDestination();
    REDAInlineList locators;
    REDAInlineList_init(&locators);
    REDAInlineList_addNodeToBackEA(&locators, &node.node);
    COMMENDRemoteReaderProperty rp{};
    const bool multicast = node.locator.kind == reader.multicast.kind &&
                           reader.multicast.kind != QEX_NETIO_LOCATOR_KIND_INVALID;
    REDAInlineList unicastOnly;
    REDAInlineList_init(&unicastOnly);
    COMMENDRemoteReaderLocatorNode unicastNode{};
    REDAInlineListNode_init(&unicastNode.node);
    unicastNode.locator = reader.unicast;
    REDAInlineList_addNodeToBackEA(&unicastOnly, &unicastNode.node);
    rp.unicastLocators = multicast ? &unicastOnly : &locators;
    rp.multicastLocators = multicast ? &locators : nullptr;
    rp.filterIndex = COMMEND_SRW_FILTER_INDEX_NONE;
    rp.historyMode = 2;
    int existed = 0;
    REDAWeakReference readerWR{};
    const COMMENDPresReaderRef ref{{1, 2, 3, 4, 5}};
    ASSERT_EQ(1, COMMENDSrWriterService_assertRemoteReader(&service->methods, &readerWR, &existed, &writerRecord,
                                                           nullptr, &readerGuid, nullptr, 0, &ref, &rp, worker));
  }
  void TearDown() override {
    if (service != nullptr) {
      if (writerMade) {
        EXPECT_EQ(1, service->methods.destroyWriter(&service->methods, kEndWriterOid, worker));
      }
      COMMENDSrWriterService_shutdown(&service->methods, worker);
    }
    ReliableReaderEnd::TearDown();
  }
  // The loss and, in front of it, the wire-rule check go on the sends of both sides before
  // anything sends, and come off only once no thread sends any more.
  void beforeServices() override {
    seed = korvane::test::seed();
    dropWriter = std::make_unique<DroppingSend>(writer.plugin, 25, seed);
    dropReader = std::make_unique<DroppingSend>(reader.plugin, 25, seed + 1);
    wireRules = std::make_unique<WireRuleCheck>(std::vector<ZOVA_Transport_Plugin *>{writer.plugin, reader.plugin});
  }
  void afterThreadsStopped() override {
    if (service != nullptr) COMMENDSrWriterService_delete(&service->methods, worker);
    service = nullptr;
    if (wireRules != nullptr) {
      EXPECT_GT(wireRules->datagrams(), 0);
      EXPECT_EQ(0, wireRules->violations()) << nameOf(transport) << " seed " << seed << ": " << wireRules->summary();
    }
    wireRules.reset();
    dropWriter.reset();
    dropReader.reset();
  }

  COMMENDSrWriterService *service = nullptr;
  REDAWeakReference writerRecord{};
  bool writerMade = false;
  HistoryDriver driver;
  uint64_t seed = 0;
  std::unique_ptr<DroppingSend> dropWriter, dropReader;
  std::unique_ptr<WireRuleCheck> wireRules;
  COMMENDTransportEncapsulationInfo transportInfo{};
  QEXEncapsulationInfo encapsulation{1, 0, 0, 0};
};

TEST_P(SrEndToEnd, ThousandSamplesArriveInOrderOnceEachAndAreAllAcknowledged) {
  constexpr int kSamples = 1000;
  for (int i = 1; i <= kSamples; ++i) driver.history.add(i, 64);
  const REDASequenceNumber first = {0, 1};
  for (int i = 1; i <= kSamples; ++i) {
    QEXNtpTime now{};
    ASSERT_TRUE(clock->getTime(clock, &now));
    MIGGeneratorSample *sample = &driver.history.samples[i]->sample;
    ASSERT_EQ(1, service->methods.write(&service->methods, nullptr, &writerRecord, &first, &first, sample, &now, &now,
                                        nullptr, worker))
        << "sample " << i;
  }
  // The writer's heartbeats drive the repairs: wait (two minutes at most) for every sample to be
  // handed on by the reader and acknowledged back to the writer.
  waitUntil(
      [&] { return store.handedOn() == static_cast<size_t>(kSamples) && driver.firstUnacked.load() == kSamples + 1; },
      std::chrono::minutes(2));
  ASSERT_EQ(static_cast<size_t>(kSamples), store.handedOn())
      << korvane::test::nameOf(transport) << " seed " << seed << ": " << store.samples.size() << " taken";
  EXPECT_EQ(kSamples + 1, driver.firstUnacked.load()) << "every sample acknowledged, seed " << seed;
  expectDelivered(kSamples, 64);
  EXPECT_GT(dropWriter->dropped(), 0);
  EXPECT_GT(dropReader->dropped(), 0);
  COMMENDLocalWriterStatistics stats{};
  ASSERT_EQ(1, service->methods.getLocalWriterStatistics(&service->methods, &stats, &writerRecord, 0, worker));
  EXPECT_GT(stats.received_nack_count, 0u) << "the reader asked for repairs";
  EXPECT_GT(stats.pulled_sample_count, 0u) << "and got them";
  EXPECT_EQ(static_cast<uint64_t>(kSamples), stats.pushed_sample_count);
}

INSTANTIATE_TEST_SUITE_P(Transports, SrEndToEnd, korvane::test::allTransports(), korvane::test::transportTestName);

}  // namespace
