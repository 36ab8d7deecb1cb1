// Fuzz target over the reliable writer's input side: an input is a run of datagrams, each a 16-bit
// length (little endian) and its octets, handed through the message interpreter to one reliable
// writer that holds samples 1 to 20 (sample 12 is gone, sample 7 is large enough to fragment) and
// is matched with two remote readers, one reached by unicast only, one also through a multicast
// group. After each datagram the clock moves on by a quarter second and the due events (periodic
// and late-joiner heartbeats) fire. The writer and its readers are made anew for every input, so
// an input replays alone. Whatever the writer sends goes to a transport that keeps nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "containers/passive_generator.h"
#include "history/writer_history.h"
#include "netio/sender.h"
#include "protocol/writer_service.h"
#include "rtps/interpreter.h"
#include "rtps/tests/sender_capture.h"

namespace {

int discard(const char *) { return 0; }

constexpr MIGRtpsGuidPrefix kLocal = {0x01105d5bu, 0xc95d9b3cu, 0x47a27342u};
constexpr MIGRtpsGuidPrefix kRemote = {0x0110f3c9u, 0xb8b5c292u, 0x993231efu};
constexpr uint32_t kWriterOid = 0x00000102u;
const MIGRtpsGuid kReaders[2] = {{kRemote, 0x00000107u}, {kRemote, 0x00000207u}};

struct FuzzClock {
  QEXClock clock{};
  QEXNtpTime now{1000, 0};
  FuzzClock() { clock.getTime = &getTime; }
  static bool getTime(QEXClock *c, QEXNtpTime *t) {
    *t = reinterpret_cast<FuzzClock *>(c)->now;
    return true;
  }
};

// The writer's history: samples 1..20 but 12, lent on request.
struct History {
  struct Entry {
    MIGGeneratorSample sample{};
    MIGGeneratorSerializedData serialized[1]{};
    std::vector<char> payload;
  };
  std::map<int64_t, std::unique_ptr<Entry>> samples;
  History() {
    for (int64_t sn = 1; sn <= 20; ++sn) {
      if (sn == 12) continue;
      auto e = std::make_unique<Entry>();
      e->payload.assign(sn == 7 ? 3000 : 16, static_cast<char>(sn));
      e->payload[0] = 0;
      e->payload[1] = 1;
      e->serialized[0].encapsulationInfo = 1;
      e->serialized[0].buffer.pointer = e->payload.data();
      e->serialized[0].buffer.length = static_cast<int32_t>(e->payload.size());
      e->sample.sn = REDASequenceNumber_fromInt64(sn);
      e->sample.virtualSn = e->sample.sn;
      e->sample.flags = 0x01 | 0x04;
      e->sample.serializedData = e->serialized;
      e->sample.data = e->serialized[0].buffer;
      e->sample.filterInfoOffset = -1;
      samples[sn] = std::move(e);
    }
  }
};
History *g_history = nullptr;

int onDataRequest(COMMENDWriterSampleListener *, MIGGeneratorSample **sample, int *valid, REDASequenceNumber *,
                  REDASequenceNumber *nextRelevantSn, REDASequenceNumber *, REDASequenceNumber *, void *,
                  const COMMENDWriterInfo *, const REDASequenceNumber *requestSn, int32_t, uint32_t *filterStatus,
                  const QEXNtpTime *, const MIGRtpsGuid *, REDAWorker *) {
  const int64_t r = REDASequenceNumber_toInt64(*requestSn);
  auto it = g_history->samples.find(r);
  auto next = g_history->samples.upper_bound(r);
  *nextRelevantSn = REDASequenceNumber_fromInt64(next != g_history->samples.end() ? next->first : r + 1);
  if (filterStatus != nullptr) {
    filterStatus[0] = 0;
    filterStatus[1] = 1;
  }
  *valid = it != g_history->samples.end() ? 1 : 0;
  *sample = *valid ? &it->second->sample : nullptr;
  return 1;
}
int onDataLoanFinish(COMMENDWriterSampleListener *, MIGGeneratorSample *, const COMMENDWriterInfo *, REDAWorker *) {
  return 1;
}
int onFirstUnacked(COMMENDWriterSampleListener *, REDASequenceNumber *, const COMMENDWriterInfo *,
                   const MIGRtpsGuid *, int32_t, const REDASequenceNumber *, REDAWorker *) {
  return 1;
}
int onKeepDuration(COMMENDWriterSampleListener *, const COMMENDWriterInfo *, const QEXNtpTime *, const QEXNtpTime *,
                   REDAWorker *) {
  return 1;
}
int onAppAck(COMMENDWriterSampleListener *, const COMMENDWriterInfo *, const MIGRtpsAppAck *, const MIGRtpsGuid *,
             const MIGRtpsGuid *, const QEXNtpTime *, REDAWorker *) {
  return 1;
}
int onActivity(COMMENDWriterActivityListener *, const COMMENDSrWriterRemoteReaderRO *, REDAWorker *) { return 1; }
int removeDestination(COMMENDFacade *f, QEXNetioSenderDestinationGroup *group, const REDAWeakReference *d,
                      REDAWorker *w) {
  QEXNetioSender_removeDestination(f->sender, group, d, w);
  return 1;
}

struct Rig {
  korvane::test::SenderCapture capture;
  REDAWorker *worker = nullptr;
  MIGInterpreter *interpreter = nullptr;
  MIGGenerator *generator = nullptr;
  QEXEventPassiveGenerator *events = nullptr;
  FuzzClock clock;
  COMMENDFacade facade{};
  COMMENDSrWriterService *service = nullptr;
  COMMENDWriterSampleListener sample{};
  COMMENDWriterActivityListener activity{};
  COMMENDSrWriterServiceWriterProperty property{};
  COMMENDTransportEncapsulationInfo transport{reinterpret_cast<void *>(0x1000), 1, {1}};
  QEXEncapsulationInfo encapsulation{1, 0, 0, 0};

  Rig() {
    if (!capture.ok()) return;
    capture.setKeep(false);
    capture.setMessageSizeMax(1400);
    worker = capture.worker();
    interpreter = MIGInterperter_new(capture.database(), capture.tableEA(), kLocal.hostId, kLocal.appId,
                                     kLocal.instanceId, nullptr, nullptr, &clock.clock, worker);
    generator = MIGGenerator_new(kLocal.hostId, kLocal.appId, kLocal.instanceId, capture.sender(), nullptr,
                                 &clock.clock, capture.factory());
    events = QEXEventPassiveGenerator_new(&clock.clock, nullptr);
    facade.removeDestination = &removeDestination;
    facade.workerFactory = capture.factory();
    facade.exclusiveArea = capture.tableEA();
    facade.database = capture.database();
    facade.internalClock = &clock.clock;
    facade.externalClock = &clock.clock;
    facade.eventGenerator = events;
    facade.sender = capture.sender();
    facade.configurator = capture.configurator();
    facade.interpreter = interpreter;
    facade.generator = generator;
    COMMENDSrWriterServiceProperty sp{};
    sp.writerAllocation = {4, -1, -1, 1};
    sp.remoteReaderAllocation = {4, -1, -1, 1};
    sp.groupAllocation = {4, -1, -1, 1};
    sp.destinationFanoutMax = 16;
    service = COMMENDSrWriterService_new(capture.database(), &facade, &sp, capture.tableEA(), worker);
    sample.onDataRequest = &onDataRequest;
    sample.onDataLoanFinish = &onDataLoanFinish;
    sample.onFirstUnackedSnChange = &onFirstUnacked;
    sample.onKeepDurationChange = &onKeepDuration;
    sample.onAppAck = &onAppAck;
    activity.onRemoteReaderActive = &onActivity;
    activity.onRemoteReaderInactive = &onActivity;
    COMMENDSrWriterServiceWriterProperty_getDefault(&property);
    property.transportEncapsulationCount = 1;
    property.transportEncapsulations = &transport;
    property.encapsulationCount = 1;
    property.encapsulations = &encapsulation;
    property.heartbeatRate = {1, 0};
    property.lateJoinerHeartbeatRate = {0, 0x80000000u};
    property.fragmentationAllowed = 1;
    property.nackSuppressionDuration = {0, 0x10000000u};
    property.maxHeartbeatRetries = 3;
    property.multicastResendThreshold = 2;
  }

  bool ready() const { return service != nullptr && generator != nullptr && events != nullptr && interpreter; }

  REDAWeakReference destination(uint32_t port) {
    QEXNetioLocatorInfo info{};
    info.locator.kind = korvane::test::SenderCapture::kClassId;
    info.locator.address.network_ordered_value[15] = static_cast<uint8_t>(port);
    info.locator.port = port;
    REDAWeakReference wr{};
    QEXNetioSender_addDestination(capture.sender(), nullptr, nullptr, nullptr, 0, &wr, nullptr, &info, worker);
    return wr;
  }

  REDAWeakReference locatorOn(const REDAWeakReference &d, bool multicast) {
    REDACursor *c = COMMENDSrWriterService_startCursor(service->_locatorCursorPW[2], worker, "fuzz", "fuzz", true);
    REDAWeakReference wr{};
    if (c == nullptr) return wr;
    COMMENDSrWriterLocatorKey key{};
    key.writerOid = kWriterOid;
    key.destinationWR = d;
    key.isMulticast = multicast ? 1 : 0;
    int existed = 0;
    auto *area = static_cast<COMMENDSrWriterLocatorRWArea *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, &existed, &wr, &key, nullptr, capture.tableEA()));
    if (area != nullptr && !existed) {
      area->rw.matchedStats = &area->stats;
      area->rw.refcount = multicast ? -1 : 1;
      REDAInlineList_init(&area->rw.remoteReaderList);
      area->rw.highestSnAnnounced = area->rw.highestWrittenSn = area->rw.highestVirtualSnAnnounced = {0, 20};
      area->rw.designatedEncapsulation = 1;
      area->rw.designatedEncapsulationCount = 1;
      area->rw.destinationMessageSizeMax = 1400;
    }
    REDACursor_finish(c);
    return wr;
  }

  // A group record of the writer on a multicast destination.
  REDAWeakReference groupOn(const REDAWeakReference &d) {
    REDAWeakReference wr{};
    REDACursor *g = COMMENDSrWriterService_startCursor(service->_groupCursorPW, worker, "fuzz", "fuzz", true);
    REDACursor *w = COMMENDSrWriterService_startCursor(service->_writerCursorPW[2], worker, "fuzz", "fuzz", false);
    if (g != nullptr && w != nullptr && REDACursor_gotoKeyEqual(w, nullptr, &kWriterOid)) {
      const auto *ro = static_cast<const COMMENDSrWriterRO *>(REDACursor_getReadOnlyArea(w));
      const auto *rw = static_cast<const COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(w, nullptr));
      COMMENDSrWriterGroupKey key{};
      key.writerOid = kWriterOid;
      key.kindWord = -1;
      key.destinationWR = d;
      int existed = 0;
      if (ro != nullptr && rw != nullptr) COMMENDSrWriterService_assertGroup(service, &wr, &existed, &key, ro, rw, g, worker);
    }
    if (w != nullptr) REDACursor_finish(w);
    if (g != nullptr) REDACursor_finish(g);
    return wr;
  }

  // A remote reader as matching leaves it, registered with the interpreter.
  void addReader(const MIGRtpsGuid &guid, uint32_t port, const REDAWeakReference *group,
                 const REDAWeakReference *groupRecord) {
    const REDAWeakReference unicast = destination(port);
    const REDAWeakReference unicastLocator = locatorOn(unicast, false);
    REDAWeakReference multicastLocator{};
    if (group != nullptr) multicastLocator = locatorOn(*group, true);
    REDACursor *c =
        COMMENDSrWriterService_startCursor(service->_remoteReaderCursorPW[3], worker, "fuzz", "fuzz", true);
    REDACursor *w = COMMENDSrWriterService_startCursor(service->_writerCursorPW[2], worker, "fuzz", "fuzz", false);
    if (c == nullptr || w == nullptr || !REDACursor_gotoKeyEqual(w, nullptr, &kWriterOid)) {
      if (w != nullptr) REDACursor_finish(w);
      if (c != nullptr) REDACursor_finish(c);
      return;
    }
    auto *rwWriter = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(w, nullptr));
    COMMENDSrWriterRemoteReaderKey key{kWriterOid, guid};
    COMMENDSrWriterRemoteReaderRO ro{};
    ro.writerWR = rwWriter->_selfWR;
    ro.virtualGuid = guid;
    ro.zeroBasedFragmentNumbers = group != nullptr ? 1 : 0;
    REDAWeakReference wr{};
    int existed = 0;
    auto *area = static_cast<COMMENDSrWriterRemoteReaderRWArea *>(
        REDACursor_assertAndModifyReadWriteArea(c, nullptr, &existed, &wr, &key, &ro, capture.tableEA()));
    if (area != nullptr) {
      COMMENDSrWriterRemoteReaderRW *rr = &area->rw;
      rr->stats = &area->stats;
      COMMENDMatchedSubscriptionStats_initialize(&area->stats);
      rr->keyPtr = static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(c));
      rr->roPtr = static_cast<const COMMENDSrWriterRemoteReaderRO *>(REDACursor_getReadOnlyArea(c));
      rr->rwPtr = rr;
      rr->flags = COMMEND_SRW_RR_FLAG_VALID | COMMEND_SRW_RR_FLAG_ACTIVE;
      rr->firstUnackedSn = {0, 1};
      MIGRtpsBitmap_reset(&rr->nackBitmap, &rr->firstUnackedSn, 256);
      rr->acceptNextAckCount = 1;
      rr->acceptNextNackFragCount = 1;
      rr->timeOfLastRepair = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
      rr->historyMode = group != nullptr ? 1 : 2;
      rr->filterIndex = COMMEND_SRW_FILTER_INDEX_NONE;
      rr->caughtUp = 1;
      rr->lateJoinerLastSn = {-1, 0xFFFFFFFFu};
      rr->pendingAckRemovable = 1;
      rr->unicastLocatorWRs[0] = unicastLocator;
      rr->unicastDestinationWRs[0] = unicast;
      rr->unicastLocatorCount = 1;
      rr->unicastDesignatedEncapsulation[0] = 1;
      rr->unicastMessageSizeMax = 1400;
      rr->multicastDesignatedEncapsulation[0] = 1;
      rr->multicastMessageSizeMax = 1400;
      if (group != nullptr) {
        rr->multicastLocatorWRs[0] = multicastLocator;
        rr->multicastDestinationWRs[0] = *group;
        rr->multicastLocatorCount = 1;
        if (groupRecord != nullptr) {
          rr->groupWRs[0] = *groupRecord;
          rr->groupCount = 1;
        }
      }
      REDAInlineListNode_init(&rr->pendingAckNode);
      if (group == nullptr) {
        COMMENDWriterService_addRRToUnicastPendingAckList(rwWriter, nullptr, nullptr, nullptr, rr, 0, 0);
      } else {
        REDAInlineList_addNodeToBackEA(&rwWriter->_multicastPendingAckList, &rr->pendingAckNode);
      }
      ++rwWriter->_numActiveRR;
    }
    REDACursor_finish(w);
    REDACursor_finish(c);
    MIGInterpreterListenerKey lk{guid.prefix, guid.objectId, kWriterOid};
    MIGInterpreterListenerStorage storage{};
    std::memcpy(storage.octets, &wr, sizeof wr);
    MIGInterpreter_assertListener(interpreter, &lk, &service->_onSubmessageListener, &storage, worker);
  }

  void run(const uint8_t *data, size_t size) {
    REDAWeakReference writer{};
    const REDASequenceNumber first = {0, 1}, last = {0, 20};
    if (!service->methods.createWriter(&service->methods, &writer, kWriterOid, &sample, &activity, nullptr, nullptr,
                                       &property, &first, &last, &first, &last, nullptr, capture.tableEA(),
                                       worker)) {
      return;
    }
    const REDAWeakReference group = destination(7700);
    const REDAWeakReference groupRecord = groupOn(group);
    addReader(kReaders[0], 7501, nullptr, nullptr);
    addReader(kReaders[1], 7502, &group, &groupRecord);
    MIGInterpreterContext *ctx = MIGInterpreter_getContext(interpreter, worker);
    alignas(8) static char buffer[65536 + 8];
    size_t at = 0;
    int datagrams = 0;
    while (ctx != nullptr && at + 2 <= size && datagrams < 256) {
      const size_t n = data[at] | (static_cast<size_t>(data[at + 1]) << 8);
      at += 2;
      const size_t take = n < size - at ? n : size - at;
      std::memcpy(buffer, data + at, take);
      at += take;
      ++datagrams;
      QEXNetioReceiverMessage message{};
      message.message.buffer.length = static_cast<int32_t>(take);
      message.message.buffer.pointer = buffer;
      message.message.loaned_buffer_param = -1;
      message.receptionTime = clock.now;
      MIGInterpreter_parse(interpreter, ctx, &message, worker);
      clock.now = QEXNtpTime_add(clock.now, QEXNtpTime{0, 0x40000000u});
      QEXEventPassiveGenerator_fire(events, worker);
    }
    service->methods.destroyWriter(&service->methods, kWriterOid, worker);
    // Events of the destroyed writer end at their weak references and epochs.
    clock.now = QEXNtpTime_add(clock.now, QEXNtpTime{10, 0});
    QEXEventPassiveGenerator_fire(events, worker);
    int canBeDeleted = 0;
    REDADatabase_cleanup(capture.database(), &canBeDeleted, worker);
  }
};

Rig *g_rig = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  QEXLog_setOutputFunction(&discard);
  g_history = new History();
  g_rig = new Rig();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (g_rig == nullptr || !g_rig->ready() || size > 1 << 20) {
    return 0;
  }
  g_rig->run(data, size);
  return 0;
}
