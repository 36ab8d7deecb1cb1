// Test fixture of the receive facades: a worker factory and worker, an active database (with its
// cleanup thread), the participant's table area, a transport registry, and a fake transport whose
// receive blocks briefly for the datagrams the test hands it, so that receive threads do not spin.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "containers/active_database.h"
#include "containers/smart_timer.h"
#include "netio/tests/fake_plugin.h"
#include "platform/tests/log_capture.h"
#include "protocol/facade.h"
#include "protocol/tests/participant_base.h"

namespace korvane::test {

// The log capture with the protocol module's errors and warnings too.
class CommendLogCapture : public LogCapture {
 public:
  CommendLogCapture() { openModule(&COMMENDLog_getBitmaps, &COMMENDLog_setBitmaps, 0x3); }
};

// A fake transport whose receive waits up to 20 ms for a datagram and is cut short by unblock.
struct BlockingPlugin : FakePlugin {
  std::condition_variable arrived;
  int woken = 0;
  BlockingPlugin(int32_t classid, int32_t messageSizeMax) : FakePlugin(classid, 32, messageSizeMax, "udpv4") {
    parent.receive_rEA = &blockingReceive;
    parent.unblock_receive_rrEA = &blockingUnblock;
  }
  void push(const std::string &datagram) {
    std::lock_guard<std::mutex> g(mutex);
    incoming.push_back(datagram);
    arrived.notify_all();
  }
  size_t pending() {
    std::lock_guard<std::mutex> g(mutex);
    return incoming.size();
  }
  static int blockingReceive(ZOVA_Transport_Plugin *self, ZOVA_Transport_Message *message,
                             const ZOVA_Transport_Buffer *buffer, const ZOVA_Transport_RecvResource_t *rr,
                             REDAWorker *worker) {
    auto *me = static_cast<BlockingPlugin *>(of(self));
    {
      std::unique_lock<std::mutex> l(me->mutex);
      const int wokenBefore = me->woken;
      me->arrived.wait_for(l, std::chrono::milliseconds(20),
                           [&] { return !me->incoming.empty() || me->woken != wokenBefore; });
    }
    return receive(self, message, buffer, rr, worker);
  }
  static int blockingUnblock(ZOVA_Transport_Plugin *self, const ZOVA_Transport_RecvResource_t *rr, REDAWorker *w) {
    auto *me = static_cast<BlockingPlugin *>(of(self));
    {
      std::lock_guard<std::mutex> g(me->mutex);
      ++me->woken;
      me->arrived.notify_all();
    }
    return unblock(self, rr, w);
  }
};

// The names of the threads of this process.
inline std::multiset<std::string> threadNames() {
  std::multiset<std::string> names;
  DIR *d = opendir("/proc/self/task");
  if (d == nullptr) return names;
  while (dirent *e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    names.insert(name);
  }
  closedir(d);
  return names;
}

// Polls done every 5 ms for up to 10 s; its last answer.
inline bool eventually(const std::function<bool()> &done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// What a participant has below its facade (participant_base.h), made and taken down under the
// test's assertions.
struct ParticipantBase : ParticipantBaseParts {
  void makeBase(REDAWorkerFactory *factory, REDAWorker *worker) {
    const char *failed = tryMakeBase(factory, worker);
    ASSERT_EQ(nullptr, failed) << "the participant's " << failed << " cannot be made";
  }
  void destroyRegistry(REDAWorker *worker) { EXPECT_TRUE(tryDestroyRegistry(worker)) << "registry shutdown"; }
  void destroyBase(REDAWorkerFactory *factory, REDAWorker *worker) {
    destroyRegistry(worker);
    const char *failed = tryDestroyBase(factory, worker);
    EXPECT_EQ(nullptr, failed) << failed << " failed";
  }
};

class FacadeFixture : public ::testing::Test, protected ParticipantBase {
 protected:
  void SetUp() override {
    factory = REDAWorkerFactory_new(64);
    ASSERT_NE(nullptr, factory);
    worker = REDAWorkerFactory_createWorker(factory, "facade test");
    clock = QEXMonotonicClock_new();
    ASSERT_NE(nullptr, clock);
    makeBase(factory, worker);
  }

  void TearDown() override {
    destroyBase(factory, worker);
    if (clock != nullptr) QEXMonotonicClock_delete(clock);
    REDAWorkerFactory_destroyWorker(factory, worker);
    REDAWorkerFactory_delete(factory);
  }

  // Installs the fake transport for the built-in UDPv4 alias with the default routes.
  void installFake(BlockingPlugin &plugin) {
    REDAWeakReference handle{};
    ZOVA_Transport_Address address = addressOf("::");
    ASSERT_EQ(1, QEXNetioConfigurator_installTransportPlugin(registry, &handle, plugin.plugin(), "builtin.udpv4",
                                                             &address, worker));
    ASSERT_EQ(1, QEXNetioConfigurator_addDefaultRoutes(registry, worker));
  }

  static QEXNetioLocatorInfo entryport(const char *address, uint32_t port) {
    QEXNetioLocatorInfo i{};
    i.locator.kind = 1;
    i.locator.address = addressOf(address);
    i.locator.port = port;
    return i;
  }

  // A property for tests: a short shutdown poll, the given participant naming.
  static COMMENDActiveFacadeProperty property(int32_t domain = 7, int32_t participant = 3, int32_t kind = 1) {
    COMMENDActiveFacadeProperty p;
    COMMENDActiveFacadeProperty_getDefault(&p);
    p.hostId = 0x01020304;
    p.appId = 0x05060708;
    p.instanceId = 1;
    p.domainId = domain;
    p.participantId = participant;
    p.participantIdKind = kind;
    p.shutdownPollPeriod = {0, 0x028F5C29};  // 10 ms
    return p;
  }

  // The two shutdown stages and delete; true when the facade went.
  bool destroy(COMMENDActiveFacade *f) {
    if (f == nullptr) return true;
    if (!COMMENDActiveFacade_preShutdownWakeup(f, worker) || !COMMENDActiveFacade_shutdown(f, worker)) return false;
    COMMENDActiveFacade_delete(f, worker);
    return true;
  }

  REDAWorkerFactory *factory = nullptr;
  REDAWorker *worker = nullptr;
  QEXClock *clock = nullptr;
};

}  // namespace korvane::test
