// The reliable writer's synchronous write of a 64-byte sample to 1 and to 8 matched readers (one
// locator each), beside the message generator alone building and sending the same DATA message
// to the same destinations, so that the protocol's own cost per sample shows as the ratio of the
// two. Messages go through the real network sender to a transport plug-in that only counts the
// bytes it is given.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "containers/database.h"
#include "containers/passive_generator.h"
#include "history/writer_history.h"
#include "netio/sender.h"
#include "platform/heap.h"
#include "protocol/writer_service.h"
#include "rtps/generator.h"
#include "rtps/message_format.h"
#include "rtps/tests/sender_capture.h"

namespace {

constexpr uint32_t kOid = 0x102;

// Holds what both benchmarks need, built before timing starts. Member order matters: worker comes
// from capture, and capture, being first, is destroyed last, after the destructor body has
// released what was built on its sender and database.
struct Setup {
  korvane::test::SenderCapture capture;
  REDAWorker *worker = capture.worker();
  MIGGenerator *generator = nullptr;
  COMMENDFacade facade{};
  COMMENDSrWriterService *service = nullptr;
  REDAWeakReference writer{};
  std::vector<REDAWeakReference> destinations;
  COMMENDWriterSampleListener sampleListener{};
  COMMENDWriterActivityListener activityListener{};
  std::vector<char> payload = std::vector<char>(64, 7);
  // Takes the address of payload's buffer, so payload has to be declared above it and must not be
  // resized while samples are written from it.
  MIGGeneratorSerializedData rep{1, {64, payload.data()}};
  MIGGeneratorSample sample{};
  bool ok = false;

  // An early return leaves ok false, and the benchmarks then skip their loop. The destructor still
  // runs on such a half-built object, hence its null checks.
  explicit Setup(int readers) {
    capture.setKeep(false);
    capture.setMessageSizeMax(65507);
    generator = MIGGenerator_new(1, 2, 3, capture.sender(), nullptr, nullptr, capture.factory());
    if (generator == nullptr) return;
    facade.sender = capture.sender();
    facade.configurator = capture.configurator();
    facade.generator = generator;
    facade.workerFactory = capture.factory();
    facade.database = capture.database();
    facade.exclusiveArea = capture.tableEA();
    COMMENDSrWriterServiceProperty p{};
    p.writerAllocation = {4, -1, -1, 1};
    p.remoteReaderAllocation = {16, -1, -1, 1};
    p.groupAllocation = {4, -1, -1, 1};
    p.destinationFanoutMax = 16;
    service = COMMENDSrWriterService_new(capture.database(), &facade, &p, capture.tableEA(), worker);
    if (service == nullptr || !makeWriter()) return;
    for (int i = 0; i < readers; ++i) {
      if (!makeReader(i)) return;
    }
    // The sample starts at number 0 and the loops increment before sending, so the first one
    // written is 1, which agrees with _firstAvailableSn in makeWriter.
    const REDASequenceNumber sn = {0, 0};
    MIGGeneratorSample_set(&sample, &sn, nullptr, &sn, 0, nullptr, nullptr, nullptr, 0x05, 0, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, &rep);
    sample.data = rep.buffer;
    sample.filterInfoOffset = -1;
    ok = true;
  }
  // The service goes first, because its locator records refer to the destinations and its facade
  // to the generator; the database clean-up runs between its shutdown and its deletion. The
  // destinations follow, and the generator goes last.
  ~Setup() {
    if (service != nullptr) {
      COMMENDSrWriterService_shutdown(&service->methods, worker);
      int canBeDeleted = 0;
      REDADatabase_cleanup(capture.database(), &canBeDeleted, worker);
      COMMENDSrWriterService_delete(&service->methods, worker);
    }
    for (REDAWeakReference &d : destinations) QEXNetioSender_removeDestination(capture.sender(), nullptr, &d, worker);
    if (generator != nullptr) MIGGenerator_delete(generator, worker);
  }

  REDACursor *cursor(REDACursorPerWorker *pw) {
    return COMMENDSrWriterService_startCursor(pw, worker, "bench", "bench", true);
  }
  // Inserts the writer's record straight into the service's writer table. On success the member
  // writer refers to that record, and makeReader and the write loop reach the writer through it.
  bool makeWriter() {
    REDACursor *c = cursor(service->_writerCursorPW[0]);
    if (c == nullptr) return false;
    COMMENDSrWriterRO ro{};
    ro._encapsulationCount = 1;
    QEXOsapiHeap_allocateArray(&ro._encapsulations, 1, "QEXEncapsulationInfo");
    ro._encapsulations[0] = {1, 0, 0, 0};
    ro._rtpsOverhead = 64;
    ro._trackLocatorSnState = 1;
    uint32_t oid = kOid;
    int existed = 0;
    auto *area = static_cast<COMMENDSrWriterRWArea *>(REDACursor_assertAndModifyReadWriteArea(
        c, nullptr, &existed, &writer, &oid, &ro, capture.tableEA()));
    if (area == nullptr) {
      REDACursor_finish(c);
      return false;
    }
    // The record is cleared as raw bytes before its fields are set. Done later, this would wipe
    // the statistics, the listener pointers and the two list heads prepared below.
    std::memset(static_cast<void *>(area), 0, sizeof *area);
    COMMENDSrWriterRW &w = area->rw;
    w.parent._stats = &area->stats;
    COMMENDLocalWriterStatistics_initialize(&area->stats);
    w.parent._sListener = &sampleListener;
    w._aListener = &activityListener;
    w.parent._firstAvailableSn = {0, 1};
    w.parent._filterBypassTime = {QEX_NTP_TIME_SEC_MAX, 0xFFFFFFFFu};
    w._virtualHeartbeatPeriod = {QEX_NTP_TIME_SEC_MAX, 0xFFFFFFFFu};
    w._samplesPerVirtualHeartbeat = -1;
    w._selfWR = writer;
    REDAInlineList_init(&w._unicastPendingAckList);
    REDAInlineList_init(&w._multicastPendingAckList);
    REDACursor_finishReadWriteArea(c);
    REDACursor_finish(c);
    return true;
  }
  // A unicast reader on a destination and writer locator of its own.
  bool makeReader(int i) {
    // Adds a destination to the sender, then a reader record and a locator record that refer to
    // each other, and last counts them in the writer's record. makeWriter must have succeeded
    // before.
    QEXNetioLocatorInfo info{};
    info.locator.kind = korvane::test::SenderCapture::kClassId;
    info.locator.address.network_ordered_value[15] = 1;
    info.locator.port = 7600 + static_cast<uint32_t>(i);
    REDAWeakReference destination{};
    if (!QEXNetioSender_addDestination(capture.sender(), nullptr, nullptr, nullptr, 0, &destination, nullptr, &info,
                                       worker)) {
      return false;
    }
    // Recorded before the remaining steps, so that the destructor removes the destination even if
    // one of them fails.
    destinations.push_back(destination);
    REDACursor *rc = cursor(service->_remoteReaderCursorPW[0]);
    REDACursor *lc = cursor(service->_locatorCursorPW[0]);
    REDACursor *wc = cursor(service->_writerCursorPW[0]);
    bool made = false;
    if (rc != nullptr && lc != nullptr && wc != nullptr) {
      // The reader index goes in above the low byte, which stays 0x07: reader 0 is 0x107 and
      // reader 7 is 0x807. Distinct keys give the readers separate records.
      COMMENDSrWriterRemoteReaderKey key{kOid, {{0x11, 0x22, 0x33}, 0x107 + 0x100u * static_cast<uint32_t>(i)}};
      COMMENDSrWriterRemoteReaderRO ro{};
      REDAWeakReference readerWR{}, locatorWR{};
      int existed = 0;
      auto *rr = static_cast<COMMENDSrWriterRemoteReaderRWArea *>(
          REDACursor_assertAndModifyReadWriteArea(rc, nullptr, &existed, &readerWR, &key, &ro, capture.tableEA()));
      COMMENDSrWriterLocatorKey lk{kOid, destination, 0};
      auto *l = static_cast<COMMENDSrWriterLocatorRWArea *>(
          REDACursor_assertAndModifyReadWriteArea(lc, nullptr, &existed, &locatorWR, &lk, nullptr, capture.tableEA()));
      // Both records have to exist before either is filled, because the reader's holds the
      // locator's weak reference and the locator's holds the reader's.
      if (rr != nullptr && l != nullptr && REDACursor_gotoWeakReference(wc, nullptr, &writer)) {
        std::memset(static_cast<void *>(rr), 0, sizeof *rr);
        rr->rw.stats = &rr->stats;
        COMMENDMatchedSubscriptionStats_initialize(&rr->stats);
        rr->rw.flags = COMMEND_SRW_RR_FLAG_VALID | COMMEND_SRW_RR_FLAG_ACTIVE;
        rr->rw.filterIndex = COMMEND_SRW_FILTER_INDEX_NONE;
        rr->rw.unicastLocatorWRs[0] = locatorWR;
        rr->rw.unicastDestinationWRs[0] = destination;
        rr->rw.unicastLocatorCount = 1;
        rr->rw.rwPtr = &rr->rw;
        REDAInlineListNode_init(&rr->rw.pendingAckNode);
        std::memset(static_cast<void *>(l), 0, sizeof *l);
        l->rw.matchedStats = &l->stats;
        l->rw.remoteReaderWR[0] = readerWR;
        l->rw.remoteReaderCount = 1;
        l->rw.refcount = 1;
        l->rw.usagecount = 1;
        l->rw.designatedEncapsulation = 1;
        l->rw.destinationMessageSizeMax = 65507;
        auto *w = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(wc, nullptr));
        // The writer's counters rise only after both records are filled. made is set here alone,
        // so a failure at an earlier step fails the set-up.
        if (w != nullptr) {
          ++w->_numActiveRR;
          ++w->_activeUnicastLocatorCount;
          REDACursor_finishReadWriteArea(wc);
          made = true;
        }
      }
    }
    for (REDACursor *c : {wc, lc, rc}) {
      if (c != nullptr) REDACursor_finish(c);
    }
    return made;
  }
};

// Set-up and tear-down lie outside the timed loop. The time passed to the write is a constant, so
// the loop itself reads no clock for it.
void BM_SynchronousWrite(benchmark::State &state) {
  Setup s(static_cast<int>(state.range(0)));
  if (!s.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  const QEXNtpTime now = {100, 0};
  for (auto _ : state) {
    ++s.sample.sn.low;
    s.sample.virtualSn = s.sample.sn;
    if (!COMMENDSrWriterService_write(&s.service->methods, nullptr, &s.writer, nullptr, nullptr, &s.sample, &now, &now,
                                      nullptr, s.worker)) {
      state.SkipWithError("write failed");
      break;
    }
  }
  // Guards against a result that looks fast because the write reported success without a byte
  // reaching the transport.
  if (s.capture.bytesSent() == 0) state.SkipWithError("nothing was sent");
  // One item is one sample, whatever the number of readers, so the rates for 1 and 8 readers show
  // what fan-out adds to a sample.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SynchronousWrite)->Arg(1)->Arg(8);

// The same DATA message to the same destinations, built and sent by the generator alone.
void BM_GeneratorAlone(benchmark::State &state) {
  // Builds the service, writer and readers too, although the loop uses only the generator, sample
  // and destinations, so that both benchmarks start from the same state.
  Setup s(static_cast<int>(state.range(0)));
  if (!s.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state) {
    ++s.sample.sn.low;
    MIGGenerator_beginMessage(s.generator, -1, nullptr, s.destinations.data(),
                              static_cast<int32_t>(s.destinations.size()), 0, nullptr, s.worker);
    MIGGenerator_addData(s.generator, nullptr, &GUID_UNKNOWN, kOid, &s.sample, 0, s.worker);
    MIGGenerator_finishMessage(s.generator, s.worker);
  }
  if (s.capture.bytesSent() == 0) state.SkipWithError("nothing was sent");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GeneratorAlone)->Arg(1)->Arg(8);

}  // namespace
