// One participant of the reliable and idle benchmarks: an active database, a transport registry
// with its transports (UDPv4 on the loopback interface, shared memory, or both), a threaded facade
// receiving on one unicast locator of each, and on it a reliable writer and a reliable reader, each
// matched with its counterpart on the peer participant (in another process, or in the same one),
// the writer over one of the transports and the reader over one. A participant can also have an
// asynchronous writer, whose samples go out through a send agent on a dispatcher thread of the
// facade's job dispatcher, paced by a token bucket (the flow controller), or a reader matched with
// the peer's asynchronous writer. What the transports, the facade, the writers and the readers are
// made with is the benchmark's choice (ParticipantProperties). The writers' samples are kept in a
// plain in-memory store until the matched reader acknowledges them; the readers hand every new
// sample to a hook of the benchmark. When the properties say so, every message the participant
// hands to its transports (one datagram, or one shared-memory message) is counted.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "containers/job_dispatcher.h"
#include "history/writer_history.h"
#include "netio/configurator_util.h"
#include "platform/clock.h"
#include "protocol/facade.h"
#include "protocol/sr_reader_service.h"
#include "protocol/tests/participant_base.h"
#include "protocol/tests/quiet_listeners.h"
#include "protocol/writer_service.h"
#include "transports/shmem.h"
#include "transports/tests/shmem_keys.h"
#include "transports/udp.h"

namespace korvane::bench {

// The synchronous writer and its reader, the asynchronous writer and its reader.
constexpr MIGRtpsObjectId kWriterOid = 0x00000202u;
constexpr MIGRtpsObjectId kReaderOid = 0x00000207u;
constexpr MIGRtpsObjectId kAsyncWriterOid = 0x00000302u;
constexpr MIGRtpsObjectId kAsyncReaderOid = 0x00000307u;
// Both processes' shared-memory participants are on one host.
constexpr uint32_t kShmemHostId = 0x2a;

enum class Path { UDPv4, SHMEM };
// How a writer sends: on the writing thread, or through its send agent on a dispatcher thread.
enum class Writing { SYNCHRONOUS, ASYNCHRONOUS };

inline int64_t sn64(const REDASequenceNumber &s) { return REDASequenceNumber_toInt64(s); }

inline ZOVA_Transport_UDP_Property loopbackUdpProperty() {
  static char lo[] = "127.0.0.1";
  static char *list[] = {lo};
  ZOVA_Transport_UDP_Property p = ZOVA_TRANSPORT_UDPv4_PROPERTY_DEFAULT;
  p.parent.allow_interfaces_list = list;
  p.parent.allow_interfaces_list_length = 1;
  p.disable_interface_tracking = 1;
  p.multicast_enabled = 0;
  // Room for a window of unacknowledged samples: the default 128 KiB drops part of a window of
  // 8 KiB samples, and each loss then waits for the writer's periodic heartbeat.
  p.recv_socket_buffer_size = 1 << 20;
  return p;
}

// The messages a participant hands to its transport's send and takes from its receive, each one
// datagram (UDPv4) or one shared-memory message: installed on the plug-in before the facade
// exists, taken off once the facade is gone. A few slots serve every participant of the process.
class MessageCount {
 public:
  bool install(ZOVA_Transport_Plugin *plugin) {
    for (Slot &s : slots()) {
      ZOVA_Transport_Plugin *none = nullptr;
      if (s.plugin.load() == nullptr && s.plugin.compare_exchange_strong(none, plugin)) {
        s.send = plugin->send;
        s.receive = plugin->receive_rEA;
        s.sent.store(0);
        s.received.store(0);
        slot_ = &s;
        plugin->send = &send;
        plugin->receive_rEA = &receive;
        return true;
      }
    }
    return false;
  }
  void remove() {
    if (slot_ == nullptr) return;
    ZOVA_Transport_Plugin *plugin = slot_->plugin.load();
    plugin->send = slot_->send;
    plugin->receive_rEA = slot_->receive;
    slot_->plugin.store(nullptr);
    slot_ = nullptr;
  }
  uint64_t sent() const { return slot_ != nullptr ? slot_->sent.load(std::memory_order_relaxed) : 0; }
  uint64_t received() const { return slot_ != nullptr ? slot_->received.load(std::memory_order_relaxed) : 0; }

 private:
  struct Slot {
    std::atomic<ZOVA_Transport_Plugin *> plugin{nullptr};
    ZOVA_Transport_SendFunction send = nullptr;
    ZOVA_Transport_ReceiveFunction receive = nullptr;
    std::atomic<uint64_t> sent{0}, received{0};
  };
  static std::array<Slot, 4> &slots() {
    static std::array<Slot, 4> s;
    return s;
  }
  // The plug-in's own slot; its send and receive are replaced only while the slot holds it.
  static Slot &of(const ZOVA_Transport_Plugin *plugin) {
    for (Slot &s : slots()) {
      if (s.plugin.load(std::memory_order_acquire) == plugin) return s;
    }
    std::abort();
  }
  static int send(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *resource,
                  const ZOVA_Transport_Address *address, ZOVA_Transport_Port_t port, ZOVA_Transport_Priority priority,
                  const ZOVA_Transport_Buffer buffers[], int count, REDAWorker *worker) {
    Slot &s = of(self);
    s.sent.fetch_add(1, std::memory_order_relaxed);
    return s.send(self, resource, address, port, priority, buffers, count, worker);
  }
  static int receive(ZOVA_Transport_Plugin *self, ZOVA_Transport_Message *message, const ZOVA_Transport_Buffer *buffer,
                     const ZOVA_Transport_RecvResource_t *resource, REDAWorker *worker) {
    Slot &s = of(self);
    const int r = s.receive(self, message, buffer, resource, worker);
    if (r > 0 && message->buffer.length > 0) s.received.fetch_add(1, std::memory_order_relaxed);
    return r;
  }
  Slot *slot_ = nullptr;
};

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

// The token bucket an asynchronous writer's send agent draws on (the job dispatcher's bucket
// property, in its units). By default it sets no limit: every job is granted its bytes as soon as
// it is scheduled (the refill, once a second, has nothing to do), so that the publishing thread
// sends whatever has queued by the time it runs, in as few messages as the send agent builds.
struct FlowControl {
  int32_t bytesPerToken = -1;
  int32_t maxTokens = -1;
  int32_t tokensAddedPerPeriod = -1;
  int32_t tokensLeakedPerPeriod = 0;
  QEXNtpTime period = {1, 0};
};

// One transport a participant installs, with an entry port on its unicast port there, and the
// peer's port on it.
struct PairTransport {
  Path path = Path::UDPv4;
  uint32_t port = 0;      // this participant's unicast port
  uint32_t peerPort = 0;  // the peer's
};

// Where one participant is, where its peer is, and what it has besides its synchronous writer
// and reader.
struct PairAddress {
  static constexpr int kMaxTransports = 2;
  uint32_t hostId = 0, appId = 0, instanceId = 1;
  uint32_t peerHostId = 0, peerAppId = 0, peerInstanceId = 1;
  // The transports, installed in this order. The writers reach the peer's readers on
  // transports[writeOn]; the peer's writers reach the readers on transports[readOn], where the
  // readers send them their acknowledgements.
  PairTransport transports[kMaxTransports] = {};
  int transportCount = 1;
  int writeOn = 0, readOn = 0;
  bool asyncWriter = false;  // an asynchronous writer, matched with the peer's asynchronous reader
  bool asyncReader = false;  // a reader matched with the peer's asynchronous writer
  FlowControl flow;
  int32_t asyncSamplesPerHeartbeat = 32;  // every this many samples of it carries a heartbeat
};

// What a participant's transports, facade, writers and readers are made with. The participant
// adds what its address and its own parts give: the facade's naming, the writers' transports and
// encapsulation (and an asynchronous writer's flow controller and heartbeat count), and the
// readers' use of the participant's entry ports.
struct ParticipantProperties {
  ZOVA_Transport_UDP_Property udp{};
  ZOVA_Transport_Shmem_Property shmem{};
  COMMENDActiveFacadeProperty facade{};
  COMMENDSrWriterServiceWriterProperty writer{};  // both writers'
  COMMENDSrReaderServiceReaderProperty reader{};  // both readers'
  // The messages of every transport are counted (sent(), received()).
  bool countMessages = false;
};

// The services' defaults, but for the loopback UDPv4 transport, the test processes' shared-memory
// keys, a 10 ms shutdown poll of the facade (only the shutdown polls: a participant goes soon
// after its last use) and readers that take fragmented samples.
inline ParticipantProperties defaultProperties() {
  ParticipantProperties p;
  p.udp = loopbackUdpProperty();
  p.shmem = test::shmemProperty();
  COMMENDActiveFacadeProperty_getDefault(&p.facade);
  p.facade.shutdownPollPeriod = {0, 0x028F5C29};  // 10 ms
  COMMENDSrWriterServiceWriterProperty_getDefault(&p.writer);
  COMMENDSrReaderServiceReaderProperty_getDefault(&p.reader);
  p.reader.common.fragmentationEnabled = 1;
  return p;
}

class ReliableParticipant {
 public:
  ReliableParticipant(REDAWorkerFactory *factory, REDAWorker *worker, QEXClock *clock)
      : factory_(factory), worker_(worker), clock_(clock) {}
  ReliableParticipant(const ReliableParticipant &) = delete;
  ReliableParticipant &operator=(const ReliableParticipant &) = delete;
  ~ReliableParticipant() { destroy(); }

  // Builds everything; false (with a message on stderr) when a step fails.
  bool make(const PairAddress &a, const ParticipantProperties &properties) {
    address_ = a;
    properties_ = properties;
    if (a.transportCount < 1 || a.transportCount > PairAddress::kMaxTransports || a.writeOn < 0 ||
        a.writeOn >= a.transportCount || a.readOn < 0 || a.readOn >= a.transportCount) {
      std::fprintf(stderr, "reliable participant: no such transports\n");
      return false;
    }
    if (!makeBase() || !makeTransports() || !makeFacade() || !makeWriterService() ||
        !makeWriter(writer_, kWriterOid, kReaderOid, false) || !makeReaderService() ||
        !makeReader(reader_, arrivals, kReaderOid, kWriterOid)) {
      std::fprintf(stderr, "reliable participant: set-up failed at %s\n", failedAt_);
      return false;
    }
    if (a.asyncWriter && (!makeFlowController() || !makeWriter(asyncWriter_, kAsyncWriterOid, kAsyncReaderOid, true))) {
      std::fprintf(stderr, "reliable participant: asynchronous set-up failed at %s\n", failedAt_);
      return false;
    }
    if (a.asyncReader && !makeReader(asyncReader_, asyncArrivals, kAsyncReaderOid, kAsyncWriterOid)) {
      std::fprintf(stderr, "reliable participant: asynchronous set-up failed at %s\n", failedAt_);
      return false;
    }
    return true;
  }

  // Writes one sample of the given bytes through a writer, on the worker of the calling thread
  // (by default the one the participant was made with); false when the service refuses it.
  bool write(const char *bytes, size_t size, REDAWorker *worker = nullptr) {
    return write(Writing::SYNCHRONOUS, bytes, size, worker);
  }
  bool write(Writing w, const char *bytes, size_t size, REDAWorker *worker = nullptr) {
    WriterEnd &end = writerOf(w);
    REDASequenceNumber firstAvailable{};
    MIGGeneratorSample *s = end.store.add(bytes, size, &firstAvailable);
    QEXNtpTime now{};
    clock_->getTime(clock_, &now);
    const QEXNtpTime block{0, 0};
    REDASequenceNumber firstUnacked{};
    return writerService_->methods.write(&writerService_->methods, &firstUnacked, &end.writerWR, &firstAvailable,
                                         &firstAvailable, s, &now, &block, nullptr,
                                         worker != nullptr ? worker : worker_) == 1;
  }
  SampleStore &storeOf(Writing w) { return writerOf(w).store; }
  // Every this many samples a writer puts a heartbeat on, counted from its first.
  int32_t samplesPerHeartbeat(Writing w) const {
    return w == Writing::SYNCHRONOUS ? properties_.writer.samplesPerPiggybackHeartbeat
                                     : address_.asyncSamplesPerHeartbeat;
  }
  // The writer's statistics so far; zeros when they cannot be read.
  COMMENDLocalWriterStatistics statistics(Writing w) {
    COMMENDLocalWriterStatistics s{};
    if (writerService_->methods.getLocalWriterStatistics(&writerService_->methods, &s, &writerOf(w).writerWR, 0,
                                                         worker_) != 1) {
      s = COMMENDLocalWriterStatistics{};
    }
    return s;
  }
  // Messages handed to the transports, and taken from them, so far, by every writer and reader of
  // the participant; zeros unless its properties count them.
  uint64_t sent() const {
    uint64_t n = 0;
    for (const TransportEnd &t : transports_) n += t.messageCount.sent();
    return n;
  }
  uint64_t received() const {
    uint64_t n = 0;
    for (const TransportEnd &t : transports_) n += t.messageCount.received();
    return n;
  }

  // What the reader of the peer's synchronous writer takes.
  Arrivals arrivals;
  // What the reader of the peer's asynchronous writer takes.
  Arrivals asyncArrivals;

 private:
  // One writer: its samples, its record and the remote reader it is matched with.
  struct WriterEnd {
    SampleStore store;
    COMMENDSrWriterServiceWriterProperty property{};
    REDAWeakReference writerWR{}, remoteReaderWR{};
    MIGRtpsObjectId oid = 0;
    MIGRtpsGuid remoteReaderGuid{};
    bool made = false, matched = false;
  };
  // One reader and the remote writer it is matched with.
  struct ReaderEnd {
    Arrivals *arrivals = nullptr;
    REDAWeakReference record{};
    MIGRtpsObjectId oid = 0;
    MIGRtpsGuid remoteWriterGuid{};
    bool made = false;
  };
  // One installed transport and the facade's entry port on it.
  struct TransportEnd {
    ZOVA_Transport_Plugin *plugin = nullptr;
    MessageCount messageCount;
    REDAWeakReference handle{};
    ZOVA_Transport_Address networkAddress{};  // shared memory: the host's
    REDAWeakReference entryport{nullptr, REDA_WEAK_REFERENCE_INDEX_INVALID, 0};
  };
  WriterEnd &writerOf(Writing w) { return w == Writing::SYNCHRONOUS ? writer_ : asyncWriter_; }

  MIGRtpsGuidPrefix peerPrefix() const { return {address_.peerHostId, address_.peerAppId, address_.peerInstanceId}; }
  // A port on one of the participant's transports (its own or the peer's: both are on this host).
  QEXNetioLocator locatorAt(int transport, uint32_t port) const {
    QEXNetioLocator l{};
    l.port = port;
    if (address_.transports[transport].path == Path::SHMEM) {
      l.kind = QEX_NETIO_LOCATOR_KIND_SHMEM;
      l.address = transports_[transport].networkAddress;
    } else {
      l.kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
      ZOVA_Transport_Address_setIpv4(&l.address, 0x7F000001u);
    }
    return l;
  }
  QEXNetioLocator peerLocatorOn(int transport) const {
    return locatorAt(transport, address_.transports[transport].peerPort);
  }
  bool fail(const char *step) {
    failedAt_ = step;
    return false;
  }

  bool makeBase() {
    const char *failed = base_.tryMakeBase(factory_, worker_);
    return failed == nullptr || fail(failed);
  }
  bool makeTransports() {
    for (int i = 0; i < address_.transportCount; ++i) {
      TransportEnd &t = transports_[i];
      if (address_.transports[i].path == Path::SHMEM) {
        test::unlinkShmemPort(properties_.shmem, address_.transports[i].port);
        t.plugin = QEXNetioConfiguratorUtil_setupShmemPlugin(&t.handle, &t.networkAddress, base_.registry,
                                                             kShmemHostId, clock_, "builtin.shmem", &properties_.shmem,
                                                             worker_);
      } else {
        t.plugin = QEXNetioConfiguratorUtil_setupUDPv4Plugin(&t.handle, base_.registry, clock_, nullptr,
                                                             "builtin.udpv4", &properties_.udp, worker_);
      }
      if (t.plugin == nullptr) return fail("transport");
      if (properties_.countMessages && !t.messageCount.install(t.plugin)) return fail("message count");
    }
    return true;
  }
  bool makeFacade() {
    COMMENDActiveFacadeProperty fp = properties_.facade;
    fp.hostId = address_.hostId;
    fp.appId = address_.appId;
    fp.instanceId = address_.instanceId;
    fp.participantId = static_cast<int32_t>(address_.appId & 0xFF);
    fp.participantIdKind = 1;
    facade_ = COMMENDActiveFacade_new(factory_, base_.activeDatabase, base_.tableEA, clock_, clock_, nullptr, &fp,
                                      base_.registry, nullptr, nullptr, nullptr, worker_);
    if (facade_ == nullptr) return fail("facade");
    for (int i = 0; i < address_.transportCount; ++i) {
      QEXNetioLocatorInfo info{};
      info.locator = locatorAt(i, address_.transports[i].port);
      if (facade_->addEntryport(facade_, &transports_[i].entryport, &info, worker_) != 1) return fail("entry port");
    }
    return true;
  }
  bool makeWriterService() {
    COMMENDSrWriterServiceProperty sp{};
    sp.writerAllocation = {4, -1, -1, 1};
    sp.remoteReaderAllocation = {4, -1, -1, 1};
    sp.groupAllocation = {4, -1, -1, 1};
    sp.destinationFanoutMax = 16;
    writerService_ = COMMENDSrWriterService_new(base_.activeDatabase->database, facade_, &sp, base_.tableEA, worker_);
    return writerService_ != nullptr || fail("writer service");
  }
  // A publishing thread of the facade's job dispatcher, whose agents run inside the area the
  // writers are created under, and the token bucket the asynchronous writer draws on.
  bool makeFlowController() {
    QEXEventJobDispatcher *dispatcher = facade_->jobDispatcher;
    if (dispatcher == nullptr) return fail("job dispatcher");
    QEXEventJobDispatcherThreadProperty tp;
    std::memset(&tp, 0, sizeof tp);
    tp.stackSize = -1;
    publisherThread_ = QEXEventJobDispatcher_assertThread(dispatcher, nullptr, base_.tableEA, &tp, worker_);
    if (publisherThread_ == nullptr) return fail("publishing thread");
    QEXEventJobDispatcherTokenBucketProperty bp;
    std::memset(&bp, 0, sizeof bp);
    bp.bytesPerToken = address_.flow.bytesPerToken;
    bp.maxTokens = address_.flow.maxTokens;
    bp.tokensAddedPerPeriod = address_.flow.tokensAddedPerPeriod;
    bp.tokensLeakedPerPeriod = address_.flow.tokensLeakedPerPeriod;
    bp.period = address_.flow.period;
    bucket_ = QEXEventJobDispatcher_assertTokenBucket(dispatcher, nullptr, nullptr, nullptr, nullptr, nullptr, &bp,
                                                      worker_);
    return bucket_ != nullptr || fail("token bucket");
  }
  bool makeWriter(WriterEnd &w, MIGRtpsObjectId oid, MIGRtpsObjectId peerReaderOid, bool asynchronous) {
    w.oid = oid;
    COMMENDSrWriterServiceWriterProperty &p = w.property;
    p = properties_.writer;
    for (int i = 0; i < address_.transportCount; ++i) transportEncapsulations_[i] = {transports_[i].plugin, 1, {1}};
    p.transportEncapsulationCount = address_.transportCount;
    p.transportEncapsulations = transportEncapsulations_;
    p.encapsulationCount = 1;
    p.encapsulations = &encapsulation_;
    if (asynchronous) {
      p.samplesPerPiggybackHeartbeat = address_.asyncSamplesPerHeartbeat;
      p.tokenBucket = bucket_;
      p.asynchPublisherThread = publisherThread_;
    }
    REDASequenceNumber first = REDASequenceNumber_fromInt64(1), last = REDASequenceNumber_fromInt64(0);
    if (writerService_->methods.createWriter(&writerService_->methods, &w.writerWR, oid, &w.store.sample,
                                             &w.store.activity, &w.store.status, nullptr, &p, &first, &last, &first,
                                             &last, &first, base_.tableEA, worker_) != 1) {
      return fail("writer");
    }
    w.made = true;
    REDAInlineList unicast, multicast;
    REDAInlineList_init(&unicast);
    REDAInlineList_init(&multicast);
    COMMENDRemoteReaderLocatorNode u{};
    REDAInlineListNode_init(&u.node);
    u.locator = peerLocatorOn(address_.writeOn);
    REDAInlineList_addNodeToBackEA(&unicast, &u.node);
    COMMENDRemoteReaderProperty rp{};
    rp.unicastLocators = &unicast;
    rp.filterIndex = 0x7FFFFFFF;
    rp.historyMode = 2;  // volatile
    int existed = 0;
    w.remoteReaderGuid = {peerPrefix(), peerReaderOid};
    const COMMENDPresReaderRef presReader{};
    if (writerService_->methods.assertRemoteReader(&writerService_->methods, &w.remoteReaderWR, &existed, &w.writerWR,
                                                   nullptr, &w.remoteReaderGuid, &w.remoteReaderGuid, 0, &presReader,
                                                   &rp, worker_) != 1) {
      return fail("remote reader");
    }
    w.matched = true;
    return true;
  }
  bool makeReaderService() {
    readerService_ =
        COMMENDSrReaderService_new(base_.activeDatabase->database, facade_, nullptr, base_.tableEA, worker_);
    return readerService_ != nullptr || fail("reader service");
  }
  bool makeReader(ReaderEnd &r, Arrivals &taken, MIGRtpsObjectId oid, MIGRtpsObjectId peerWriterOid) {
    r.oid = oid;
    r.arrivals = &taken;
    COMMENDSrReaderServiceReaderProperty p = properties_.reader;
    p.common.noEntryports = 1;  // the participant's entry ports serve it
    if (COMMENDSrReaderService_createReader(&readerService_->methods, &r.record, oid, &r.arrivals->sample,
                                            &r.arrivals->activity, nullptr, &p, base_.tableEA, worker_) != 1) {
      return fail("reader");
    }
    r.made = true;
    COMMENDSrReaderServiceRemoteWriterProperty w;
    std::memset(static_cast<void *>(&w), 0, sizeof w);
    w.windowSize = 256;
    w.ackBitmapMaxBits = 256;
    w.unicastLocators[0] = peerLocatorOn(address_.readOn);
    w.unicastLocatorCount = 1;
    for (QEXNetioLocator &l : w.multicastLocators) l.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
    w.highestSn = COMMEND_SEQUENCE_NUMBER_UNKNOWN;
    w.lastCommittedSn = COMMEND_SEQUENCE_NUMBER_UNKNOWN;
    r.remoteWriterGuid = {peerPrefix(), peerWriterOid};
    unsigned char storage[16] = {};
    if (COMMENDSrReaderService_assertRemoteWriter(&readerService_->methods, oid, &r.remoteWriterGuid, storage,
                                                  storage, &w, worker_) != 1) {
      return fail("remote writer");
    }
    return true;
  }

  // In the order the services need: the readers' records, the facade's threads, the services,
  // the flow controller, the facade, the transports, the database.
  void destroy() {
    if (readerService_ != nullptr) {
      for (ReaderEnd *r : {&reader_, &asyncReader_}) {
        if (!r->made) continue;
        COMMENDSrReaderService_removeRemoteWriter(&readerService_->methods, r->oid, &r->remoteWriterGuid, worker_);
        COMMENDSrReaderService_destroyReader(&readerService_->methods, r->oid, worker_);
      }
      COMMENDSrReaderService_shutdown(&readerService_->methods, worker_);
    }
    if (facade_ != nullptr) {
      for (TransportEnd &t : transports_) {
        if (!QEXNetioWeakReference_isInvalid(&t.entryport)) facade_->removeEntryport(facade_, &t.entryport, worker_);
        REDAWeakReference_setInvalid(&t.entryport);
      }
      COMMENDActiveFacade_preShutdownWakeup(facade_, worker_);
    }
    if (readerService_ != nullptr) COMMENDSrReaderService_delete(&readerService_->methods, worker_);
    readerService_ = nullptr;
    if (writerService_ != nullptr) {
      for (WriterEnd *w : {&writer_, &asyncWriter_}) {
        if (w->matched) {
          writerService_->methods.removeRemoteReader(&writerService_->methods, w->oid, &w->remoteReaderGuid, worker_);
        }
        if (w->made) writerService_->methods.destroyWriter(&writerService_->methods, w->oid, worker_);
      }
      COMMENDSrWriterService_shutdown(&writerService_->methods, worker_);
      COMMENDSrWriterService_delete(&writerService_->methods, worker_);
      writerService_ = nullptr;
    }
    if (bucket_ != nullptr) QEXEventJobDispatcher_removeTokenBucket(facade_->jobDispatcher, bucket_, worker_);
    bucket_ = nullptr;
    if (publisherThread_ != nullptr) QEXEventJobDispatcher_removeThread(facade_->jobDispatcher, publisherThread_, worker_);
    publisherThread_ = nullptr;
    if (facade_ != nullptr) {
      COMMENDActiveFacade_shutdown(facade_, worker_);
      COMMENDActiveFacade_delete(facade_, worker_);
      facade_ = nullptr;
    }
    for (TransportEnd &t : transports_) {
      t.messageCount.remove();
      if (t.plugin != nullptr && base_.registry != nullptr) {
        QEXNetioConfiguratorUtil_cleanupTransportPlugin(base_.registry, &t.handle, worker_);
      }
    }
    base_.tryDestroyRegistry(worker_);
    for (int i = 0; i < PairAddress::kMaxTransports; ++i) {
      TransportEnd &t = transports_[i];
      if (t.plugin == nullptr) continue;
      t.plugin->delete_(t.plugin, worker_);
      t.plugin = nullptr;
      const PairTransport &at = address_.transports[i];
      if (at.path == Path::SHMEM) test::unlinkShmemPort(properties_.shmem, at.port);
    }
    base_.tryDestroyBase(factory_, worker_);
  }

  REDAWorkerFactory *factory_;
  REDAWorker *worker_;
  QEXClock *clock_;
  PairAddress address_{};
  ParticipantProperties properties_{};
  const char *failedAt_ = "";
  test::ParticipantBaseParts base_;
  TransportEnd transports_[PairAddress::kMaxTransports];
  COMMENDActiveFacade *facade_ = nullptr;
  COMMENDSrWriterService *writerService_ = nullptr;
  COMMENDTransportEncapsulationInfo transportEncapsulations_[PairAddress::kMaxTransports]{};
  QEXEncapsulationInfo encapsulation_{1, 0, 0, 0};
  QEXEventJobDispatcherThread *publisherThread_ = nullptr;
  QEXEventJobDispatcherTokenBucket *bucket_ = nullptr;
  WriterEnd writer_, asyncWriter_;
  COMMENDSrReaderService *readerService_ = nullptr;
  ReaderEnd reader_, asyncReader_;
};

}  // namespace korvane::bench
