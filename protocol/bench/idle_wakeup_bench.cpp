// What an idle process costs the machine: two participants in one process, each with its
// database thread, a threaded facade receiving on a UDPv4 port (loopback) and a shared-memory
// port, its event thread, and a reliable writer and reader; the first participant's writer is
// matched with the second's reader over UDPv4, the second's writer with the first's reader over
// shared memory. A few samples go each way and are acknowledged; then nothing is written for an
// idle window, and the counter wakeups_per_s is the context switches (voluntary and involuntary)
// of every thread of the process but the benchmark's own during that window, per second. The
// switches of each thread name are printed on stderr, so that a rise can be traced to its thread.
// The writers' periodic heartbeat is 3 seconds (the service's own default is 30); the other
// properties are the services' defaults.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/tests/thread_switches.h"
#include "protocol/bench/reliable_bench_pair.h"

namespace {

using namespace korvane::bench;
using namespace std::chrono_literals;

// How long the process stays idle for one measurement.
constexpr auto kIdleWindow = 3s;

// ---------------------------------------------------------------------------------------------
// One participant

struct IdleAddress {
  uint32_t hostId = 0, appId = 0;
  uint32_t udpPort = 0, shmemPort = 0;
  uint32_t peerHostId = 0, peerAppId = 0;
  uint32_t peerUdpPort = 0, peerShmemPort = 0;
  bool writeOverShmem = false;  // the transport this participant's writer reaches the peer's reader on
};

class IdleParticipant {
 public:
  IdleParticipant(REDAWorkerFactory *factory, REDAWorker *worker, QEXClock *clock)
      : factory_(factory), worker_(worker), clock_(clock) {}
  IdleParticipant(const IdleParticipant &) = delete;
  IdleParticipant &operator=(const IdleParticipant &) = delete;
  ~IdleParticipant() { destroy(); }

  bool make(const IdleAddress &a) {
    a_ = a;
    shmemProperty_ = korvane::test::shmemProperty();
    if (!makeBase() || !makeTransports() || !makeFacade() || !makeWriter() || !makeReader()) {
      std::fprintf(stderr, "idle participant: set-up failed at %s\n", failedAt_);
      return false;
    }
    return true;
  }

  bool write(const char *bytes, size_t size) {
    REDASequenceNumber firstAvailable{};
    MIGGeneratorSample *s = store.add(bytes, size, &firstAvailable);
    QEXNtpTime now{};
    clock_->getTime(clock_, &now);
    const QEXNtpTime block{0, 0};
    REDASequenceNumber firstUnacked{};
    return writerService_->methods.write(&writerService_->methods, &firstUnacked, &writerWR_, &firstAvailable,
                                         &firstAvailable, s, &now, &block, nullptr, worker_) == 1;
  }

  SampleStore store;
  Arrivals arrivals;

 private:
  bool fail(const char *step) {
    failedAt_ = step;
    return false;
  }
  MIGRtpsGuidPrefix peerPrefix() const { return {a_.peerHostId, a_.peerAppId, 1}; }
  // The peer's locator on the transport this participant's writer uses.
  QEXNetioLocator peerLocator() const {
    QEXNetioLocator l{};
    if (a_.writeOverShmem) {
      l.kind = QEX_NETIO_LOCATOR_KIND_SHMEM;
      l.address = shmemAddress_;
      l.port = a_.peerShmemPort;
    } else {
      l.kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
      ZOVA_Transport_Address_setIpv4(&l.address, 0x7F000001u);
      l.port = a_.peerUdpPort;
    }
    return l;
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
  bool makeTransports() {
    ZOVA_Transport_UDP_Property udp = loopbackUdpProperty();
    udp_ = QEXNetioConfiguratorUtil_setupUDPv4Plugin(&udpHandle_, registry_, clock_, nullptr, "builtin.udpv4", &udp,
                                                     worker_);
    korvane::test::unlinkShmemPort(shmemProperty_, a_.shmemPort);
    shmem_ = QEXNetioConfiguratorUtil_setupShmemPlugin(&shmemHandle_, &shmemAddress_, registry_, kShmemHostId, clock_,
                                                       "builtin.shmem", &shmemProperty_, worker_);
    return (udp_ != nullptr && shmem_ != nullptr) || fail("transports");
  }
  bool makeFacade() {
    COMMENDActiveFacadeProperty fp;
    COMMENDActiveFacadeProperty_getDefault(&fp);
    fp.hostId = a_.hostId;
    fp.appId = a_.appId;
    fp.instanceId = 1;
    fp.participantId = static_cast<int32_t>(a_.appId & 0xFF);
    fp.participantIdKind = 1;
    fp.shutdownPollPeriod = {0, 0x028F5C29};  // 10 ms: only the shutdown polls
    facade_ = COMMENDActiveFacade_new(factory_, activeDatabase_, tableEA_, clock_, clock_, nullptr, &fp, registry_,
                                      nullptr, nullptr, nullptr, worker_);
    if (facade_ == nullptr) return fail("facade");
    QEXNetioLocatorInfo udp{};
    udp.locator.kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
    ZOVA_Transport_Address_setIpv4(&udp.locator.address, 0x7F000001u);
    udp.locator.port = a_.udpPort;
    QEXNetioLocatorInfo shmem{};
    shmem.locator.kind = QEX_NETIO_LOCATOR_KIND_SHMEM;
    shmem.locator.address = shmemAddress_;
    shmem.locator.port = a_.shmemPort;
    return (facade_->addEntryport(facade_, &entryports_[0], &udp, worker_) == 1 &&
            facade_->addEntryport(facade_, &entryports_[1], &shmem, worker_) == 1) ||
           fail("entry ports");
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
    transportEncapsulations_[0] = {udp_, 1, {1}};
    transportEncapsulations_[1] = {shmem_, 1, {1}};
    writerProperty_.transportEncapsulationCount = 2;
    writerProperty_.transportEncapsulations = transportEncapsulations_;
    writerProperty_.encapsulationCount = 1;
    writerProperty_.encapsulations = &encapsulation_;
    writerProperty_.heartbeatRate = {3, 0};
    writerProperty_.fastHeartbeatRate = {3, 0};
    writerProperty_.lateJoinerHeartbeatRate = {3, 0};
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
    u.locator = peerLocator();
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
    readerService_ = COMMENDSrReaderService_new(activeDatabase_->database, facade_, nullptr, tableEA_, worker_);
    if (readerService_ == nullptr) return fail("reader service");
    COMMENDSrReaderServiceReaderProperty p;
    COMMENDSrReaderServiceReaderProperty_getDefault(&p);
    p.common.fragmentationEnabled = 1;
    p.common.noEntryports = 1;  // the participant's entry ports serve it
    if (COMMENDSrReaderService_createReader(&readerService_->methods, &readerRecord_, kReaderOid, &arrivals.sample,
                                            &arrivals.activity, nullptr, &p, tableEA_, worker_) != 1) {
      return fail("reader");
    }
    readerMade_ = true;
    COMMENDSrReaderServiceRemoteWriterProperty w;
    std::memset(static_cast<void *>(&w), 0, sizeof w);
    w.windowSize = 256;
    w.ackBitmapMaxBits = 256;
    // The peer's writer reaches this reader on the other transport, and hears the
    // acknowledgements on it.
    a_.writeOverShmem = !a_.writeOverShmem;
    w.unicastLocators[0] = peerLocator();
    a_.writeOverShmem = !a_.writeOverShmem;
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
      std::this_thread::sleep_for(5ms);
    }
  }

  void destroy() {
    if (readerService_ != nullptr) {
      if (readerMade_) {
        COMMENDSrReaderService_removeRemoteWriter(&readerService_->methods, kReaderOid, &remoteWriterGuid_, worker_);
        COMMENDSrReaderService_destroyReader(&readerService_->methods, kReaderOid, worker_);
      }
      COMMENDSrReaderService_shutdown(&readerService_->methods, worker_);
    }
    if (facade_ != nullptr) {
      for (REDAWeakReference &e : entryports_) {
        if (!QEXNetioWeakReference_isInvalid(&e)) facade_->removeEntryport(facade_, &e, worker_);
        REDAWeakReference_setInvalid(&e);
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
    if (registry_ != nullptr) {
      if (udp_ != nullptr) QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry_, &udpHandle_, worker_);
      if (shmem_ != nullptr) QEXNetioConfiguratorUtil_cleanupTransportPlugin(registry_, &shmemHandle_, worker_);
      QEXNetioConfigurator_shutdown(registry_, worker_);
      waitForCleanup([&] { return registry_->state.load() == QEX_NETIO_CONFIGURATOR_STATE_STOPPED; });
      QEXNetioConfigurator_delete(registry_, worker_);
      registry_ = nullptr;
    }
    for (ZOVA_Transport_Plugin **p : {&udp_, &shmem_}) {
      if (*p != nullptr) (*p)->delete_(*p, worker_);
      *p = nullptr;
    }
    korvane::test::unlinkShmemPort(shmemProperty_, a_.shmemPort);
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

  REDAWorkerFactory *factory_;
  REDAWorker *worker_;
  QEXClock *clock_;
  IdleAddress a_{};
  const char *failedAt_ = "";
  ZOVA_Transport_Shmem_Property shmemProperty_{};
  REDAExclusiveArea *adminEA_ = nullptr;
  QEXEventSmartTimer *cleanupTimer_ = nullptr;
  QEXEventActiveDatabaseListener dbListener_{};
  QEXEventActiveDatabase *activeDatabase_ = nullptr;
  REDAExclusiveArea *tableEA_ = nullptr;
  QEXEventActiveObjectListener registryStop_{};
  QEXNetioConfigurator *registry_ = nullptr;
  ZOVA_Transport_Plugin *udp_ = nullptr, *shmem_ = nullptr;
  REDAWeakReference udpHandle_{}, shmemHandle_{};
  ZOVA_Transport_Address shmemAddress_{};
  COMMENDActiveFacade *facade_ = nullptr;
  REDAWeakReference entryports_[2] = {{nullptr, REDA_WEAK_REFERENCE_INDEX_INVALID, 0},
                                      {nullptr, REDA_WEAK_REFERENCE_INDEX_INVALID, 0}};
  COMMENDSrWriterService *writerService_ = nullptr;
  COMMENDSrWriterServiceWriterProperty writerProperty_{};
  COMMENDTransportEncapsulationInfo transportEncapsulations_[2]{};
  QEXEncapsulationInfo encapsulation_{1, 0, 0, 0};
  REDAWeakReference writerWR_{}, remoteReaderWR_{};
  MIGRtpsGuid remoteReaderGuid_{}, remoteWriterGuid_{};
  bool writerMade_ = false, readerMatched_ = false, readerMade_ = false;
  COMMENDSrReaderService *readerService_ = nullptr;
  REDAWeakReference readerRecord_{};
};

// A loopback UDP port that was free a moment ago.
uint32_t freeUdpPort() {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t l = sizeof a;
  uint32_t port = 0;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr *>(&a), &l) == 0) {
    port = ntohs(a.sin_port);
  }
  if (s >= 0) close(s);
  return port;
}

void BM_IdleWakeups_TwoParticipants(benchmark::State &state) {
  REDAWorkerFactory *factory = REDAWorkerFactory_new(256);
  REDAWorker *worker = factory != nullptr ? REDAWorkerFactory_createWorker(factory, "bench") : nullptr;
  QEXClock *clock = QEXMonotonicClock_new();
  {
    IdleAddress a[2];
    const uint32_t shmemBase = 0x200000u + (static_cast<uint32_t>(getpid()) % 0x40000u) * 2u;
    for (int side = 0; side < 2; ++side) {
      a[side].hostId = 0x0A000001u + static_cast<uint32_t>(side);
      a[side].appId = 0x301u + static_cast<uint32_t>(side);
      a[side].udpPort = freeUdpPort();
      a[side].shmemPort = shmemBase + static_cast<uint32_t>(side);
      a[side].writeOverShmem = side == 1;
    }
    for (int side = 0; side < 2; ++side) {
      a[side].peerHostId = a[1 - side].hostId;
      a[side].peerAppId = a[1 - side].appId;
      a[side].peerUdpPort = a[1 - side].udpPort;
      a[side].peerShmemPort = a[1 - side].shmemPort;
    }
    std::unique_ptr<IdleParticipant> p[2];
    bool ok = worker != nullptr && clock != nullptr;
    for (int side = 0; side < 2 && ok; ++side) {
      p[side] = std::make_unique<IdleParticipant>(factory, worker, clock);
      ok = p[side]->make(a[side]);
    }
    // A little traffic first, acknowledged, so that the idle state is the one after a burst.
    char sample[64] = {};
    for (int i = 0; i < 8 && ok; ++i) ok = p[0]->write(sample, sizeof sample) && p[1]->write(sample, sizeof sample);
    ok = ok && p[0]->store.waitForAcknowledgements(0, 10s) && p[1]->store.waitForAcknowledgements(0, 10s);
    if (!ok) {
      state.SkipWithError("the participants could not be set up, or their samples were not acknowledged");
    } else {
      std::this_thread::sleep_for(500ms);  // the last acknowledgements and their events settle
      double perSecond = 0;
      int threads = 0;
      for (auto _ : state) {
        std::map<pid_t, korvane::test::ThreadSwitches> before = korvane::test::otherThreadSwitches();
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kIdleWindow);
        std::map<pid_t, korvane::test::ThreadSwitches> after = korvane::test::otherThreadSwitches();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::map<std::string, long long> byName;
        long long total = 0;
        for (const auto &[tid, t] : after) {
          auto b = before.find(tid);
          long long n = t.switches - (b != before.end() ? b->second.switches : 0);
          byName[t.name] += n;
          total += n;
        }
        perSecond = static_cast<double>(total) / seconds;
        threads = static_cast<int>(after.size());
        std::fprintf(stderr, "idle wake-ups per second by thread:");
        for (const auto &[name, n] : byName) std::fprintf(stderr, " %s=%.2f", name.c_str(), n / seconds);
        std::fprintf(stderr, "\n");
      }
      state.counters["wakeups_per_s"] = perSecond;
      state.counters["threads"] = threads;
    }
  }
  if (clock != nullptr) QEXMonotonicClock_delete(clock);
  if (factory != nullptr) {
    if (worker != nullptr) REDAWorkerFactory_destroyWorker(factory, worker);
    REDAWorkerFactory_delete(factory);
  }
}

BENCHMARK(BM_IdleWakeups_TwoParticipants)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
