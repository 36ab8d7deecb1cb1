// Test fixture of the end-to-end tests: two participants in one process, each with its own active
// database, transport registry, real transport and threaded facade, so that their traffic goes
// through the transports and the facades' receive threads. The transport is UDPv4 on the loopback
// interface, shared memory, or UDPv4 with the reader listening on a multicast group on the loopback
// interface (only where loopback multicast works). A dropping wrapper can be put on a participant's
// sends, which then loses the given share of its datagrams, seeded.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "containers/active_database.h"
#include "containers/smart_timer.h"
#include "netio/configurator_util.h"
#include "platform/clock.h"
#include "protocol/facade.h"
#include "protocol/tests/facade_fixture.h"
#include "testsupport/test_env.h"
#include "testsupport/test_ports.h"
#include "transports/tests/shmem_fixture.h"
#include "transports/tests/udp_fixture.h"

namespace korvane::test {

enum class Transport { UDPv4, SHMEM, UDPv4_MULTICAST };

inline const char *nameOf(Transport t) {
  return t == Transport::UDPv4 ? "udpv4" : (t == Transport::SHMEM ? "shmem" : "udpv4 multicast");
}

// The test-name suffix of a transport parameter.
inline std::string transportTestName(const ::testing::TestParamInfo<Transport> &i) {
  return i.param == Transport::UDPv4 ? "UDPv4" : (i.param == Transport::SHMEM ? "Shmem" : "UDPv4Multicast");
}

// All the transports, for INSTANTIATE_TEST_SUITE_P.
inline auto allTransports() {
  return ::testing::Values(Transport::UDPv4, Transport::SHMEM, Transport::UDPv4_MULTICAST);
}

// Replaces a plug-in's send by one that drops percent of the datagrams (a seeded choice, with no
// more than seven in a row getting through).
class DroppingSend {
 public:
  DroppingSend(ZOVA_Transport_Plugin *plugin, int percent, uint64_t seed)
      : plugin_(plugin), original_(plugin->send), percent_(percent), random_(seed) {
    std::lock_guard<std::mutex> g(registryMutex());
    registry()[plugin] = this;
    plugin->send = &send;
  }
  ~DroppingSend() {
    std::lock_guard<std::mutex> g(registryMutex());
    plugin_->send = original_;
    registry().erase(plugin_);
  }
  DroppingSend(const DroppingSend &) = delete;
  DroppingSend &operator=(const DroppingSend &) = delete;
  int sent() const { return sent_.load(); }
  int dropped() const { return dropped_.load(); }

 private:
  static std::mutex &registryMutex() {
    static std::mutex m;
    return m;
  }
  static std::map<ZOVA_Transport_Plugin *, DroppingSend *> &registry() {
    static std::map<ZOVA_Transport_Plugin *, DroppingSend *> r;
    return r;
  }
  static int send(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *resource,
                  const ZOVA_Transport_Address *address, ZOVA_Transport_Port_t port, ZOVA_Transport_Priority priority,
                  const ZOVA_Transport_Buffer buffers[], int count, REDAWorker *worker) {
    DroppingSend *me = nullptr;
    {
      std::lock_guard<std::mutex> g(registryMutex());
      me = registry()[self];
    }
    bool drop;
    {
      std::lock_guard<std::mutex> g(me->mutex_);
      drop = static_cast<int>(me->random_() % 100) < me->percent_;
      // No more than kLongestRun datagrams in a row get through, so that a direction with few
      // datagrams (a reader's ACKNACKs) still loses some whatever the seed.
      if (!drop && me->percent_ > 0 && me->run_ >= kLongestRun) drop = true;
      me->run_ = drop ? 0 : me->run_ + 1;
    }
    if (drop) {
      me->dropped_.fetch_add(1);
      return 1;  // lost on the way
    }
    me->sent_.fetch_add(1);
    return me->original_(self, resource, address, port, priority, buffers, count, worker);
  }

  static constexpr int kLongestRun = 7;
  ZOVA_Transport_Plugin *plugin_;
  ZOVA_Transport_SendFunction original_;
  int percent_;
  int run_ = 0;
  std::mutex mutex_;
  std::mt19937_64 random_;
  std::atomic<int> sent_{0}, dropped_{0};
};

// One participant: database, registry, transport and facade.
struct Participant : ParticipantBase {
  uint32_t hostId = 0, appId = 0, instanceId = 1;
  ZOVA_Transport_Plugin *plugin = nullptr;
  REDAWeakReference pluginHandle{};
  ZOVA_Transport_Address networkAddress{};
  COMMENDActiveFacade *facade = nullptr;
  QEXNetioLocator unicast{};   // where this participant receives
  REDAWeakReference entryport{nullptr, REDA_WEAK_REFERENCE_INDEX_INVALID, 0};
  QEXNetioLocator multicast{};  // kind invalid unless it listens on a group
  REDAWeakReference multicastEntryport{nullptr, REDA_WEAK_REFERENCE_INDEX_INVALID, 0};

  MIGRtpsGuidPrefix prefix() const { return {hostId, appId, instanceId}; }
};

class TwoFacadeFixture : public ::testing::TestWithParam<Transport> {
 protected:
  // Ports of these tests (24000 to 28095, below the ephemeral range, so that no socket bound to
  // port 0 elsewhere can hold one; other test programs use their own): tests run in parallel
  // processes, so each test claims a block of four ports of its own, the one its name falls on or
  // the next free one (two names can fall on one block). A program started with KORVANE_TEST_PORT_BASE
  // (as the capture test starts these programs, beside their own runs) gives every test the three
  // ports from there: its tests run one after the other.
  static uint32_t portBase() {
    if (const char *base = std::getenv("KORVANE_TEST_PORT_BASE")) {
      const unsigned long b = std::strtoul(base, nullptr, 10);
      if (b >= 1024 && b <= 65530) return static_cast<uint32_t>(b);
    }
    return claimTestPorts(24000, 1024, 4);
  }
  // Both participants are on one host: their shared-memory transports reach each other.
  static constexpr uint32_t kShmemHostId = 0x2a;

  void SetUp() override {
    transport = GetParam();
    if (transport == Transport::UDPv4_MULTICAST && !loopbackMulticastAvailable()) {
      GTEST_SKIP() << "no multicast on the loopback interface here";
    }
    factory = REDAWorkerFactory_new(64);
    ASSERT_NE(nullptr, factory);
    worker = REDAWorkerFactory_createWorker(factory, "end to end");
    clock = QEXMonotonicClock_new();
    ASSERT_NE(nullptr, clock);
    ports = portBase();
    shmemPorts = std::make_unique<ShmemPorts>(shmemProp, std::vector<uint32_t>{ports, ports + 1});
    writer.hostId = 0x0A000001;
    writer.appId = 0x00000101;
    reader.hostId = 0x0A000002;
    reader.appId = 0x00000202;
    make(writer, ports, false);
    make(reader, ports + 1, transport == Transport::UDPv4_MULTICAST);
  }

  void TearDown() override {
    for (Participant *p : {&reader, &writer}) destroy(*p);
    shmemPorts.reset();
    if (clock != nullptr) QEXMonotonicClock_delete(clock);
    if (factory != nullptr) {
      REDAWorkerFactory_destroyWorker(factory, worker);
      REDAWorkerFactory_delete(factory);
    }
  }

  void make(Participant &p, uint32_t port, bool multicast) {
    p.makeBase(factory, worker);
    if (HasFatalFailure()) return;
    p.unicast.kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
    p.unicast.port = port;
    p.multicast.kind = QEX_NETIO_LOCATOR_KIND_INVALID;
    if (transport == Transport::SHMEM) {
      p.plugin = QEXNetioConfiguratorUtil_setupShmemPlugin(&p.pluginHandle, &p.networkAddress, p.registry, kShmemHostId,
                                                           clock, "builtin.shmem", &shmemProp, worker);
      ASSERT_NE(nullptr, p.plugin);
      p.unicast.kind = QEX_NETIO_LOCATOR_KIND_SHMEM;
      p.unicast.address = p.networkAddress;
    } else {
      ZOVA_Transport_UDP_Property udp = loopbackProperty();
      p.plugin = QEXNetioConfiguratorUtil_setupUDPv4Plugin(&p.pluginHandle, p.registry, clock, nullptr,
                                                           "builtin.udpv4", &udp, worker);
      ASSERT_NE(nullptr, p.plugin);
      p.unicast.address = address("127.0.0.1");
    }
    COMMENDActiveFacadeProperty fp;
    COMMENDActiveFacadeProperty_getDefault(&fp);
    fp.hostId = p.hostId;
    fp.appId = p.appId;
    fp.instanceId = p.instanceId;
    fp.participantId = static_cast<int32_t>(p.appId & 0xFF);
    fp.participantIdKind = 1;
    fp.generatorProperty.messageSizeMax = 8192;
    fp.shutdownPollPeriod = {0, 0x028F5C29};  // 10 ms
    p.facade = COMMENDActiveFacade_new(factory, p.activeDatabase, p.tableEA, clock, clock, nullptr, &fp, p.registry,
                                       nullptr, nullptr, nullptr, worker);
    ASSERT_NE(nullptr, p.facade);
    QEXNetioLocatorInfo info{};
    info.locator = p.unicast;
    ASSERT_EQ(1, p.facade->addEntryport(p.facade, &p.entryport, &info, worker));
    if (multicast) {
      p.multicast.kind = QEX_NETIO_LOCATOR_KIND_UDPv4;
      p.multicast.address = address("239.255.0.77");
      p.multicast.port = ports + 2;
      info.locator = p.multicast;
      ASSERT_EQ(1, p.facade->addEntryport(p.facade, &p.multicastEntryport, &info, worker));
    }
  }

  // The first shutdown stage of a participant's facade: its entry ports go and every thread of
  // the facade has stopped when it returns. Services on the facade are deleted after this.
  void stopThreads(Participant &p) {
    if (p.facade == nullptr) return;
    if (!QEXNetioWeakReference_isInvalid(&p.multicastEntryport)) {
      p.facade->removeEntryport(p.facade, &p.multicastEntryport, worker);
      REDAWeakReference_setInvalid(&p.multicastEntryport);
    }
    if (!QEXNetioWeakReference_isInvalid(&p.entryport)) {
      p.facade->removeEntryport(p.facade, &p.entryport, worker);
      REDAWeakReference_setInvalid(&p.entryport);
    }
    EXPECT_EQ(1, COMMENDActiveFacade_preShutdownWakeup(p.facade, worker));
  }

  void destroy(Participant &p) {
    if (p.facade != nullptr) {
      stopThreads(p);
      EXPECT_EQ(1, COMMENDActiveFacade_shutdown(p.facade, worker));
      // The records of the services deleted on the facade are finalized by the database's
      // cleanup, with the facade's sender, which the facade's shutdown does not wait for: as a
      // participant ends its database's cleanup before it deletes its facade, the facade goes
      // only once two whole cleanup passes have run since.
      p.awaitWholeCleanupPasses(2);
      COMMENDActiveFacade_delete(p.facade, worker);
      p.facade = nullptr;
    }
    if (p.plugin != nullptr) {
      EXPECT_EQ(1, QEXNetioConfiguratorUtil_cleanupTransportPlugin(p.registry, &p.pluginHandle, worker));
    }
    p.destroyRegistry(worker);
    if (p.plugin != nullptr) {
      p.plugin->delete_(p.plugin, worker);
      p.plugin = nullptr;
    }
    p.destroyBase(factory, worker);
  }

  // Where the writer sends to reach the reader: its multicast group when it has one.
  QEXNetioLocator readerDestination() const {
    return reader.multicast.kind != QEX_NETIO_LOCATOR_KIND_INVALID ? reader.multicast : reader.unicast;
  }

  Transport transport = Transport::UDPv4;
  uint32_t ports = 0;
  REDAWorkerFactory *factory = nullptr;
  REDAWorker *worker = nullptr;
  QEXClock *clock = nullptr;
  ZOVA_Transport_Shmem_Property shmemProp = shmemProperty();
  std::unique_ptr<ShmemPorts> shmemPorts;
  Participant writer, reader;
};

}  // namespace korvane::test
