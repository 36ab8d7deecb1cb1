// One participant of the reliable benchmark: an active database, a transport registry with one
// transport (UDPv4 on the loopback interface, or shared memory), a threaded facade receiving on one
// unicast locator, and on it a reliable writer and a reliable reader, each matched with its
// counterpart on the peer participant (in the other process). The writer's samples are kept in a
// plain in-memory store until the matched reader acknowledges them; the reader hands every new
// sample to a hook of the benchmark.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "containers/active_database.h"
#include "containers/smart_timer.h"
#include "history/writer_history.h"
#include "netio/configurator_util.h"
#include "platform/clock.h"
#include "protocol/facade.h"
#include "protocol/sr_reader_service.h"
#include "protocol/tests/quiet_listeners.h"
#include "protocol/writer_service.h"
#include "transports/shmem.h"
#include "transports/tests/shmem_keys.h"
#include "transports/udp.h"

namespace korvane::bench {

constexpr MIGRtpsObjectId kWriterOid = 0x00000202u;
constexpr MIGRtpsObjectId kReaderOid = 0x00000207u;
// Both processes' shared-memory participants are on one host.
constexpr uint32_t kShmemHostId = 0x2a;

enum class Path { UDPv4, SHMEM };

inline int64_t sn64(const REDASequenceNumber &s) { return REDASequenceNumber_toInt64(s); }

inline ZOVA_Transport_UDP_Property loopbackUdpProperty() {
  static char lo[] = "127.0.0.1";
  static char *list[] = {lo};
  ZOVA_Transport_UDP_Property p = ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
  p.parent.allow_interfaces_list = list;
  p.parent.allow_interfaces_list_length = 1;
  p.disable_interface_tracking = 1;
  p.multicast_enabled = 0;
  // Room for a window of 8 KiB samples: the default 128 KiB drops part of a burst of sixteen,
  // and each loss then waits for the writer's periodic heartbeat.
  p.recv_socket_buffer_size = 1 << 20;
  return p;
}

// The writer's samples, by number, held until the matched reader has acknowledged them and the
// service lends them no more; behind the writer service's listener records.
struct SampleStore {
  struct Entry {
    MIGGeneratorSample sample{};
    MIGGeneratorSerializedData serialized[1]{};
    std::vector<char> payload;
    int loans = 0;
  };
  std::mutex mutex;  // never held while calling the service
  std::condition_variable acknowledged;
  std::map<int64_t, std::unique_ptr<Entry>> samples;
  int64_t lastWritten = 0;
  int64_t firstUnacked = 1;  // every sample below it is acknowledged by the reader
  COMMENDWriterSampleListener sample{};
  COMMENDWriterActivityListener activity{};
  COMMENDWriterStatusListener status{};

  SampleStore() {
    quiet::fillWriterListeners(&sample, &activity, &status, this);
    sample.onDataRequest = &onDataRequest;
    sample.onDataLoanFinish = &onDataLoanFinish;
    sample.onFirstUnackedSnChange = &onFirstUnacked;
  }
  SampleStore(const SampleStore &) = delete;
  SampleStore &operator=(const SampleStore &) = delete;

  // A new sample of the given bytes (CDR little-endian encapsulation first); the first number
  // still held comes back in firstAvailable.
  MIGGeneratorSample *add(const char *bytes, size_t size, REDASequenceNumber *firstAvailable) {
    auto e = std::make_unique<Entry>();
    e->payload.assign(bytes, bytes + size);
    if (size >= 4) {
      e->payload[0] = 0;
      e->payload[1] = 1;
    }
    e->serialized[0].encapsulationInfo = 1;
    e->serialized[0].buffer = {static_cast<int32_t>(size), e->payload.data()};
    MIGGeneratorSample &s = e->sample;
    s.flags = 0x01 | MIG_RTPS_DATA_FLAG_D;
    s.serializedData = e->serialized;
    s.data = e->serialized[0].buffer;
    s.filterInfoOffset = -1;
    std::lock_guard<std::mutex> g(mutex);
    s.sn = REDASequenceNumber_fromInt64(++lastWritten);
    s.virtualSn = s.sn;
    MIGGeneratorSample *out = &e->sample;
    samples[lastWritten] = std::move(e);
    *firstAvailable = REDASequenceNumber_fromInt64(samples.begin()->first);
    return out;
  }
  // Waits until at most window samples are unacknowledged; false after the time-out.
  bool waitForAcknowledgements(int64_t window, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> l(mutex);
    return acknowledged.wait_for(l, timeout, [&] { return lastWritten - firstUnacked + 1 <= window; });
  }
  int64_t written() {
    std::lock_guard<std::mutex> g(mutex);
    return lastWritten;
  }
  size_t held() {
    std::lock_guard<std::mutex> g(mutex);
    return samples.size();
  }
  // Drops the acknowledged samples that nobody borrows; mutex held.
  void reclaim() {
    for (auto it = samples.begin(); it != samples.end() && it->first < firstUnacked;) {
      it = it->second->loans == 0 ? samples.erase(it) : std::next(it);
    }
  }

  static SampleStore *of(void *d) { return static_cast<SampleStore *>(d); }
  static int onDataRequest(COMMENDWriterSampleListener *l, MIGGeneratorSample **out, int *valid, REDASequenceNumber *,
                           REDASequenceNumber *nextRelevant, REDASequenceNumber *, REDASequenceNumber *nextVirtual,
                           void *, const COMMENDWriterInfo *, const REDASequenceNumber *requested, int32_t,
                           uint32_t *filterStatus, const QEXNtpTime *, const MIGRtpsGuid *, REDAWorker *) {
    SampleStore *me = of(l->listenerData);
    std::lock_guard<std::mutex> g(me->mutex);
    const int64_t r = sn64(*requested);
    auto next = me->samples.upper_bound(r);
    *nextRelevant = REDASequenceNumber_fromInt64(next != me->samples.end() ? next->first : r + 1);
    if (nextVirtual != nullptr) *nextVirtual = *nextRelevant;
    if (filterStatus != nullptr) {
      filterStatus[0] = 0;
      filterStatus[1] = 1;  // not evaluated
    }
    auto it = me->samples.find(r);
    if (it == me->samples.end()) {
      *valid = 0;
      *out = nullptr;
      return 1;
    }
    ++it->second->loans;
    *valid = 1;
    *out = &it->second->sample;
    return 1;
  }
  static int onDataLoanFinish(COMMENDWriterSampleListener *l, MIGGeneratorSample *s, const COMMENDWriterInfo *,
                              REDAWorker *) {
    SampleStore *me = of(l->listenerData);
    std::lock_guard<std::mutex> g(me->mutex);
    auto it = me->samples.find(sn64(s->sn));
    if (it == me->samples.end() || &it->second->sample != s || it->second->loans <= 0) return 0;
    --it->second->loans;
    me->reclaim();
    return 1;
  }
  static int onFirstUnacked(COMMENDWriterSampleListener *l, REDASequenceNumber *, const COMMENDWriterInfo *,
                            const MIGRtpsGuid *, int32_t perReader, const REDASequenceNumber *first, REDAWorker *) {
    if (perReader != 0) return 1;
    SampleStore *me = of(l->listenerData);
    {
      std::lock_guard<std::mutex> g(me->mutex);
      if (sn64(*first) > me->firstUnacked) me->firstUnacked = sn64(*first);
      me->reclaim();
    }
    me->acknowledged.notify_all();
    return 1;
  }
};

// The reader's listeners: every sample the reader service hands on goes to the hook, on the
// receive thread that took it.
struct Arrivals {
  using Hook = void (*)(void *context, MIGGeneratorSample *sample, REDAWorker *worker);
  Hook hook = nullptr;
  void *context = nullptr;
  COMMENDReaderServiceSampleListener sample{};
  COMMENDReaderServiceActivityListener activity{};

  Arrivals() {
    quiet::fillReaderListeners(&sample, &activity, this);
    sample.onNewData = &onNewData;
  }
  static int onNewData(COMMENDReaderServiceSampleListener *l, const REDASequenceNumber *, const REDASequenceNumber *,
                       MIGGeneratorSample *s, int32_t, const QEXNtpTime *, void *, REDAWorker *worker) {
    auto *me = static_cast<Arrivals *>(l->listenerData);
    if (me->hook != nullptr) me->hook(me->context, s, worker);
    return 1;
  }
};

// Where one participant is and where its peer is.
struct PairAddress {
  Path path = Path::UDPv4;
  uint32_t hostId = 0, appId = 0, instanceId = 1;
  uint32_t port = 0;  // this participant's unicast port
  uint32_t peerHostId = 0, peerAppId = 0, peerInstanceId = 1;
  uint32_t peerPort = 0;
  int32_t shmemKeyDelta = 0;
};

class ReliableParticipant {
 public:
  ReliableParticipant(REDAWorkerFactory *factory, REDAWorker *worker, QEXClock *clock)
      : factory_(factory), worker_(worker), clock_(clock) {}
  ReliableParticipant(const ReliableParticipant &) = delete;
  ReliableParticipant &operator=(const ReliableParticipant &) = delete;
  ~ReliableParticipant() { destroy(); }

  // Builds everything; false (with a message on stderr) when a step fails.
  bool make(const PairAddress &a) {
    address_ = a;
    // Both processes are given the same key offset.
    shmemProperty_ = test::shmemProperty(a.shmemKeyDelta);
    if (!makeBase() || !makeTransport() || !makeFacade() || !makeWriter() || !makeReader()) {
      std::fprintf(stderr, "reliable participant: set-up failed at %s\n", failedAt_);
      return false;
    }
    return true;
  }

  // Writes one sample of the given bytes through the writer, on the worker of the calling thread
  // (by default the one the participant was made with); false when the service refuses it.
  bool write(const char *bytes, size_t size, REDAWorker *worker = nullptr) {
    REDASequenceNumber firstAvailable{};
    MIGGeneratorSample *s = store.add(bytes, size, &firstAvailable);
    QEXNtpTime now{};
    clock_->getTime(clock_, &now);
    const QEXNtpTime block{0, 0};
    REDASequenceNumber firstUnacked{};
    return writerService_->methods.write(&writerService_->methods, &firstUnacked, &writerWR_, &firstAvailable,
                                         &firstAvailable, s, &now, &block, nullptr,
                                         worker != nullptr ? worker : worker_) == 1;
  }

  SampleStore store;
  Arrivals arrivals;

 private:
  MIGRtpsGuidPrefix prefix() const { return {address_.hostId, address_.appId, address_.instanceId}; }
  MIGRtpsGuidPrefix peerPrefix() const { return {address_.peerHostId, address_.peerAppId, address_.peerInstanceId}; }
  QEXNetioLocator locatorAt(uint32_t port, uint32_t hostId) const {
    QEXNetioLocator l{};
    l.port = port;
    if (address_.path == Path::SHMEM) {
      l.kind = QEX_NETIO_LOCATOR_KIND_SHMEM;
      l.address = networkAddress_;
      (void)hostId;
    } else {
      l.kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
      ZOVA_Transport_Address_setIpv4(&l.address, 0x7F000001u);
    }
    return l;
  }
  bool fail(const char *step) {
    failedAt_ = step;
    return false;
  }

  bool makeBase() {
    adminEA_ = REDAWorkerFactory_createExclusiveArea(factory_, 50);
    cleanupTimer_ = QEXEventSmartTimer_new();
    if (adminEA_ == nullptr || cleanupTimer_ == nullptr) return fail("exclusive area");
    QEXEventActiveDatabaseProperty dbp;
    QEXEventActiveDatabaseProperty_getDefault(&dbp);
    activeDatabase_ =
        QEXEventActiveDatabase_new(factory_, adminEA_, cleanupTimer_, &dbListener_, &dbp, nullptr, worker_);
    if (activeDatabase_ == nullptr) return fail("database");
    tableEA_ = REDADatabase_createExclusiveArea(activeDatabase_->database, 10, worker_);
    if (tableEA_ == nullptr) return fail("table area");
    registry_ = QEXNetioConfigurator_new(nullptr, activeDatabase_->database, tableEA_, &registryStop_, worker_);
    return registry_ != nullptr || fail("registry");
  }
  bool makeTransport() {
    if (address_.path == Path::SHMEM) {
      test::unlinkShmemPort(shmemProperty_, address_.port);
      plugin_ = QEXNetioConfiguratorUtil_setupShmemPlugin(&pluginHandle_, &networkAddress_, registry_, kShmemHostId,
                                                          clock_, "builtin.shmem", &shmemProperty_, worker_);
    } else {
      ZOVA_Transport_UDP_Property udp = loopbackUdpProperty();
      plugin_ = QEXNetioConfiguratorUtil_setupUDPv4Plugin(&pluginHandle_, registry_, clock_, nullptr, "builtin.udpv4",
                                                          &udp, worker_);
    }
    return plugin_ != nullptr || fail("transport");
  }
  bool makeFacade() {
    COMMENDActiveFacadeProperty fp;
    COMMENDActiveFacadeProperty_getDefault(&fp);
    fp.hostId = address_.hostId;
    fp.appId = address_.appId;
    fp.instanceId = address_.instanceId;
    fp.participantId = static_cast<int32_t>(address_.appId & 0xFF);
    fp.participantIdKind = 1;
    fp.generatorProperty.messageSizeMax = 16384;  // an 8 KiB sample goes whole
    fp.shutdownPollPeriod = {0, 0x028F5C29};      // 10 ms
    facade_ = COMMENDActiveFacade_new(factory_, activeDatabase_, tableEA_, clock_, clock_, nullptr, &fp, registry_,
                                      nullptr, nullptr, nullptr, worker_);
    if (facade_ == nullptr) return fail("facade");
    QEXNetioLocatorInfo info{};
    info.locator = locatorAt(address_.port, address_.hostId);
    return facade_->addEntryport(facade_, &entryport_, &info, worker_) == 1 || fail("entry port");
  }
  bool makeWriter() {
    COMMENDSrWriterServiceProperty sp{};
    sp.writerAllocation = {4, -1, -1, 1};
    sp.remoteReaderAllocation = {4, -1, -1, 1};
    sp.groupAllocation = {4, -1, -1, 1};
    sp.destinationFanoutMax = 16;
    writerService_ = COMMENDSrWriterService_new(activeDatabase_->database, facade_, &sp, tableEA_, worker_);
    if (writerService_ == nullptr) return fail("writer service");
    COMMENDSrWriterServiceWriterProperty_getDefault(&writerProperty_);
    transportEncapsulation_ = {plugin_, 1, {1}};
    writerProperty_.transportEncapsulationCount = 1;
    writerProperty_.transportEncapsulations = &transportEncapsulation_;
    writerProperty_.encapsulationCount = 1;
    writerProperty_.encapsulations = &encapsulation_;
    writerProperty_.heartbeatRate = {0, 0x0CCCCCCDu};  // 50 ms
    writerProperty_.fastHeartbeatRate = {0, 0x051EB852u};  // 20 ms
    writerProperty_.lateJoinerHeartbeatRate = {0, 0x051EB852u};
    writerProperty_.samplesPerPiggybackHeartbeat = kSamplesPerHeartbeat;
    writerProperty_.maxHeartbeatRetries = -1;
    writerProperty_.jobGroupPriority = -1;
    REDASequenceNumber first = REDASequenceNumber_fromInt64(1), last = REDASequenceNumber_fromInt64(0);
    if (writerService_->methods.createWriter(&writerService_->methods, &writerWR_, kWriterOid, &store.sample,
                                             &store.activity, &store.status, nullptr, &writerProperty_, &first, &last,
                                             &first, &last, &first, tableEA_, worker_) != 1) {
      return fail("writer");
    }
    writerMade_ = true;
    REDAInlineList unicast, multicast;
    REDAInlineList_init(&unicast);
    REDAInlineList_init(&multicast);
    COMMENDRemoteReaderLocatorNode u{};
    REDAInlineListNode_init(&u.node);
    u.locator = locatorAt(address_.peerPort, address_.peerHostId);
    REDAInlineList_addNodeToBackEA(&unicast, &u.node);
    COMMENDRemoteReaderProperty rp{};
    rp.unicastLocators = &unicast;
    rp.filterIndex = 0x7FFFFFFF;
    rp.historyMode = 2;  // volatile
    int existed = 0;
    remoteReaderGuid_ = {peerPrefix(), kReaderOid};
    const COMMENDPresReaderRef presReader{};
    if (writerService_->methods.assertRemoteReader(&writerService_->methods, &remoteReaderWR_, &existed, &writerWR_,
                                                   nullptr, &remoteReaderGuid_, &remoteReaderGuid_, 0, &presReader,
                                                   &rp, worker_) != 1) {
      return fail("remote reader");
    }
    readerMatched_ = true;
    return true;
  }
  bool makeReader() {
    readerService_ =
        COMMENDSrReaderService_new(activeDatabase_->database, facade_, nullptr, tableEA_, worker_);
    if (readerService_ == nullptr) return fail("reader service");
    COMMENDSrReaderServiceReaderProperty p;
    COMMENDSrReaderServiceReaderProperty_getDefault(&p);
    p.common.fragmentationEnabled = 1;
    p.common.noEntryports = 1;  // the participant's entry port serves it
    p.nackPeriod = {0, 0x40000000u};  // 250 ms
    if (COMMENDSrReaderService_createReader(&readerService_->methods, &readerRecord_, kReaderOid, &arrivals.sample,
                                            &arrivals.activity, nullptr, &p, tableEA_, worker_) != 1) {
      return fail("reader");
    }
    readerMade_ = true;
    COMMENDSrReaderServiceRemoteWriterProperty w;
    std::memset(static_cast<void *>(&w), 0, sizeof w);
    w.windowSize = 256;
    w.ackBitmapMaxBits = 256;
    w.unicastLocators[0] = locatorAt(address_.peerPort, address_.peerHostId);
    w.unicastLocatorCount = 1;
    for (QEXNetioLocator &l : w.multicastLocators) l.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
    w.highestSn = COMMEND_SEQUENCE_NUMBER_UNKNOWN;
    w.lastCommittedSn = COMMEND_SEQUENCE_NUMBER_UNKNOWN;
    remoteWriterGuid_ = {peerPrefix(), kWriterOid};
    unsigned char storage[16] = {};
    if (COMMENDSrReaderService_assertRemoteWriter(&readerService_->methods, kReaderOid, &remoteWriterGuid_, storage,
                                                  storage, &w, worker_) != 1) {
      return fail("remote writer");
    }
    return true;
  }

  template <typename F>
  void waitForCleanup(F done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      cleanupTimer_->wakeup(cleanupTimer_);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // In the order the services need: the reader's records, the facade's threads, the services,
  // the facade, the transport, the database.
  void destroy() {
    if (readerService_ != nullptr) {
      if (readerMade_) {
        COMMENDSrReaderService_removeRemoteWriter(&readerService_->methods, kReaderOid, &remoteWriterGuid_, worker_);
        COMMENDSrReaderService_destroyReader(&readerService_->methods, kReaderOid, worker_);
      }
      COMMENDSrReaderService_shutdown(&readerService_->methods, worker_);
    }
    if (facade_ != nullptr) {
      if (!QEXNetioWeakReference_isInvalid(&entryport_)) {
        facade_->removeEntryport(facade_, &entryport_, worker_);
        REDAWeakReference_setInvalid(&entryport_);
      }
      COMMENDActiveFacade_preShutdownWakeup(facade_, worker_);
    }
    if (readerService_ != nullptr) COMMENDSrReaderService_delete(&readerService_->methods, worker_);
    readerService_ = nullptr;
    if (writerService_ != nullptr) {
      if (readerMatched_) {
        writerService_->methods.removeRemoteReader(&writerService_->methods, kWriterOid, &remoteReaderGuid_, worker_);
      }
      if (writerMade_) writerService_->methods.destroyWriter(&writerService_->methods, kWriterOid, worker_);
      COMMENDSrWriterService_shutdown(&writerService_->methods, worker_);
      COMMENDSrWriterService_delete(&writerService_->methods, worker_);
      writerService_ = nullptr;
    }
    if (facade_ != nullptr) {
      COMMENDActiveFacade_shutdown(facade_, worker_);
      COMMENDActiveFacade_delete(facade_, worker_);
      facade_ = nullptr;
    }
    if (plugin_ != nullptr && registry_ != nullptr) {
      QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry_, &pluginHandle_, worker_);
    }
    if (registry_ != nullptr) {
      QEXNetioConfigurator_shutdown(registry_, worker_);
      waitForCleanup([&] { return registry_->state.load() == QEX_NETIO_CONFIGURATOR_STATE_STOPPED; });
      QEXNetioConfigurator_delete(registry_, worker_);
      registry_ = nullptr;
    }
    if (plugin_ != nullptr) {
      plugin_->delete_(plugin_, worker_);
      plugin_ = nullptr;
      if (address_.path == Path::SHMEM) test::unlinkShmemPort(shmemProperty_, address_.port);
    }
    if (activeDatabase_ != nullptr) {
      REDADatabase_destroyExclusiveArea(activeDatabase_->database, tableEA_, worker_);
      QEXEventActiveDatabase_shutdown(activeDatabase_, worker_);
      waitForCleanup([&] { return activeDatabase_->state.load() == QEX_EVENT_THREAD_STATE_STOPPED; });
      QEXEventActiveDatabase_delete(activeDatabase_, worker_);
      activeDatabase_ = nullptr;
    }
    if (cleanupTimer_ != nullptr) QEXEventSmartTimer_delete(cleanupTimer_);
    cleanupTimer_ = nullptr;
    if (adminEA_ != nullptr) REDAWorkerFactory_destroyExclusiveArea(factory_, adminEA_);
    adminEA_ = nullptr;
  }

 public:
  // Every this many samples carries a heartbeat, which the reader answers with its
  // acknowledgement.
  static constexpr int32_t kSamplesPerHeartbeat = 8;

 private:
  REDAWorkerFactory *factory_;
  REDAWorker *worker_;
  QEXClock *clock_;
  PairAddress address_{};
  const char *failedAt_ = "";
  ZOVA_Transport_Shmem_Property shmemProperty_{};
  REDAExclusiveArea *adminEA_ = nullptr;
  QEXEventSmartTimer *cleanupTimer_ = nullptr;
  QEXEventActiveDatabaseListener dbListener_{};
  QEXEventActiveDatabase *activeDatabase_ = nullptr;
  REDAExclusiveArea *tableEA_ = nullptr;
  QEXEventActiveObjectListener registryStop_{};
  QEXNetioConfigurator *registry_ = nullptr;
  ZOVA_Transport_Plugin *plugin_ = nullptr;
  REDAWeakReference pluginHandle_{};
  ZOVA_Transport_Address networkAddress_{};
  COMMENDActiveFacade *facade_ = nullptr;
  REDAWeakReference entryport_{nullptr, REDA_WEAK_REFERENCE_INDEX_INVALID, 0};
  COMMENDSrWriterService *writerService_ = nullptr;
  COMMENDSrWriterServiceWriterProperty writerProperty_{};
  COMMENDTransportEncapsulationInfo transportEncapsulation_{};
  QEXEncapsulationInfo encapsulation_{1, 0, 0, 0};
  REDAWeakReference writerWR_{}, remoteReaderWR_{};
  MIGRtpsGuid remoteReaderGuid_{}, remoteWriterGuid_{};
  bool writerMade_ = false, readerMatched_ = false, readerMade_ = false;
  COMMENDSrReaderService *readerService_ = nullptr;
  REDAWeakReference readerRecord_{};
};

}  // namespace korvane::bench
