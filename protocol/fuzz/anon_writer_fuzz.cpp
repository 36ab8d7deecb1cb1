// Fuzz target over the anonymous writer's handling of what peers send it: an input is a run of
// datagrams, each a 16-bit length (little endian) and its octets, handed through the message
// interpreter of a thread-less facade to
// - a reply-only writer that answers at once,
// - a writer that answers after a reply delay (the pending answers fire between datagrams),
// - the announcement writer, which repeats its data and ignores requests,
// each matched with the same remote reader. Answers go through a real sender; the only transport
// is the intra-process one, so an INFO_REPLY of its kind is answered and any other is dropped.
// The writers are made anew for every input, so an input replays alone.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "containers/database.h"
#include "containers/worker.h"
#include "netio/configurator.h"
#include "netio/configurator_util.h"
#include "protocol/anon_writer_service.h"
#include "protocol/fuzz/datagram_run.h"
#include "protocol/facade.h"
#include "rtps/interpreter.h"

namespace {

constexpr MIGRtpsGuidPrefix kRemote = {0x0110f3c9u, 0xb8b5c292u, 0x993231efu};
constexpr uint32_t kReaderOid = 0x000100c7u;
constexpr uint32_t kImmediateOid = 0x000201c3u;
constexpr uint32_t kDelayedOid = 0x000202c3u;
constexpr uint32_t kAnnouncerOid = 0x000100c2u;
constexpr int64_t kSamples = 40;

// A history of samples 1 to 40 with a hole at every seventh number.
struct History {
  COMMENDWriterSampleListener listener{};
  std::vector<char> payload = std::vector<char>(64, 'a');
  MIGGeneratorSerializedData serialized{};
  std::map<int64_t, MIGGeneratorSample> samples;
  int outstanding = 0;

  History() {
    listener.onDataRequest = &request;
    listener.onDataLoanFinish = &finish;
    serialized.buffer = {static_cast<int32_t>(payload.size()), payload.data()};
    for (int64_t sn = 1; sn <= kSamples; ++sn) {
      if (sn % 7 == 0) continue;
      const REDASequenceNumber number = REDASequenceNumber_fromInt64(sn);
      MIGGeneratorSample s{};
      MIGGeneratorSample_set(&s, &number, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0x05, 0, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, &serialized);
      samples[sn] = s;
    }
  }
  static int request(COMMENDWriterSampleListener *l, MIGGeneratorSample **sample, int *valid, REDASequenceNumber *,
                     REDASequenceNumber *nextRelevantSn, REDASequenceNumber *, REDASequenceNumber *, void *,
                     const COMMENDWriterInfo *, const REDASequenceNumber *requestSn, int32_t, uint32_t *,
                     const QEXNtpTime *, const MIGRtpsGuid *, REDAWorker *) {
    auto *me = reinterpret_cast<History *>(l);
    const int64_t sn = REDASequenceNumber_toInt64(*requestSn);
    auto next = me->samples.upper_bound(sn);
    *nextRelevantSn = REDASequenceNumber_fromInt64(next != me->samples.end() ? next->first : sn + 1);
    auto found = me->samples.find(sn);
    *valid = found != me->samples.end();
    if (*valid) {
      *sample = &found->second;
      ++me->outstanding;
    }
    return 1;
  }
  static int finish(COMMENDWriterSampleListener *l, MIGGeneratorSample *, const COMMENDWriterInfo *, REDAWorker *) {
    --reinterpret_cast<History *>(l)->outstanding;
    return 1;
  }
};

struct Rig {
  REDAWorkerFactory *factory = nullptr;
  REDAWorker *worker = nullptr;
  REDADatabase *database = nullptr;
  REDAExclusiveArea *ea = nullptr;
  QEXEventActiveObjectListener registryStop{};
  QEXNetioConfigurator *registry = nullptr;
  ZOVA_Transport_Plugin *intra = nullptr;
  ZOVA_Transport_Address intraAddress{};  // where this process's intra-process transport receives
  FuzzClock clock;
  COMMENDPassiveFacade *facade = nullptr;
  COMMENDAnonWriterService *service = nullptr;
  History history;

  Rig() {
    factory = REDAWorkerFactory_new(64);
    worker = REDAWorkerFactory_createWorker(factory, "fuzz");
    REDAExclusiveArea *admin = REDAWorkerFactory_createExclusiveArea(factory, 50);
    database = REDADatabase_new(factory, admin, nullptr, worker);
    ea = REDADatabase_createExclusiveArea(database, 10, worker);
    registry = QEXNetioConfigurator_new(nullptr, database, ea, &registryStop, worker);
    if (registry == nullptr) return;
    REDAWeakReference handle{};
    intra = QEXNetioConfiguratorUtil_setupIntraPlugin(&handle, &intraAddress, registry, 1, 2, 3, &clock.clock,
                                                      "builtin.intra", nullptr, worker);
    COMMENDActiveFacadeProperty p;
    COMMENDActiveFacadeProperty_getDefault(&p);
    p.hostId = 0x01105d5bu;
    p.appId = 0xc95d9b3cu;
    p.instanceId = 1;
    facade = COMMENDPassiveFacade_new(factory, database, ea, &clock.clock, &clock.clock, &p, registry, worker);
    if (facade == nullptr) return;
    COMMENDAnonWriterServiceProperty sp{{16, -1, -1, 1}, {16, -1, -1, 1}, {16, -1, -1, 1}};
    service = COMMENDAnonWriterService_new(database, facade, &sp, ea, worker);
  }

  bool ready() const { return intra != nullptr && service != nullptr; }

  bool makeWriter(uint32_t oid, const COMMENDAnonWriterServiceWriterProperty &p) {
    COMMENDWriterService *m = &service->methods;
    const REDASequenceNumber first = REDASequenceNumber_fromInt64(1), last = REDASequenceNumber_fromInt64(kSamples);
    COMMENDWriterInfo info{{oid, 0, 0, 0, 0}};
    REDAWeakReference wr{};
    if (!m->createWriter(m, &wr, oid, &history.listener, nullptr, nullptr, &info,
                         reinterpret_cast<const COMMENDSrWriterServiceWriterProperty *>(&p), &first, &last, &first,
                         &last, nullptr, ea, worker)) {
      return false;
    }
    COMMENDAnonLocatorNode node{};
    REDAInlineListNode_init(&node.node);
    node.locator.kind = QEX_NETIO_LOCATOR_KIND_INTRA;
    node.locator.address = intraAddress;
    node.locator.port = 7411;
    REDAInlineList list;
    REDAInlineList_init(&list);
    REDAInlineList_addNodeToBackEA(&list, &node.node);
    COMMENDAnonRemoteReaderProperty rp{&list};
    const MIGRtpsGuid reader = {kRemote, kReaderOid};
    return m->assertRemoteReader(m, nullptr, nullptr, &wr, nullptr, &reader, nullptr, 0, nullptr,
                                 reinterpret_cast<const COMMENDRemoteReaderProperty *>(&rp), worker) != 0;
  }

  void run(const uint8_t *data, size_t size) {
    COMMENDAnonWriterServiceWriterProperty immediate, delayed, announcer;
    COMMENDAnonWriterServiceWriterProperty_getDefault(&immediate);
    immediate.replyOnly = 1;
    immediate.repeatLastSample = 0;
    immediate.maxReplyBytes = 2000;
    delayed = immediate;
    delayed.replyOnly = 0;
    delayed.heartbeatRate = {1, 0};
    delayed.replyDelay = {0, 0x40000000u};
    COMMENDAnonWriterServiceWriterProperty_getDefault(&announcer);
    announcer.heartbeatRate = {1, 0};
    if (makeWriter(kImmediateOid, immediate) && makeWriter(kDelayedOid, delayed) &&
        makeWriter(kAnnouncerOid, announcer)) {
      COMMENDFuzz_parseDatagrams(data, size, facade->interpreter, &clock.now, worker, [this] {
        clock.now = QEXNtpTime_add(clock.now, QEXNtpTime{0, 0x40000000u});
        COMMENDPassiveFacade_fireEvents(facade, worker);
      });
    }
    for (uint32_t oid : {kImmediateOid, kDelayedOid, kAnnouncerOid}) {
      service->methods.destroyWriter(&service->methods, oid, worker);
    }
    if (history.outstanding != 0) __builtin_trap();  // every lent sample is given back
    clock.now = QEXNtpTime_add(clock.now, QEXNtpTime{2, 0});
    COMMENDPassiveFacade_fireEvents(facade, worker);
    COMMENDFuzz_cleanup(database, worker);
  }
};

Rig *g_rig = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  return COMMENDFuzz_initialize(&g_rig);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return COMMENDFuzz_testOneInput(g_rig, data, size);
}
