// Test fixture of the network I/O tests: a worker factory and worker, a table database with its
// admin area, the participant's table area, a transport registry, and the log capture.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/worker.h"
#include "containers/worker_stat.h"
#include "netio/configurator.h"
#include "platform/clock.h"
#include "netio/tests/fake_plugin.h"
#include "netio/tests/netio_log_capture.h"

namespace korvane::test {

// Counts the stop notifications of an active object.
struct StopCounter {
  std::atomic<int> stopped{0};
  void *object = nullptr;
  QEXEventActiveObjectListener listener{&onStopped, this};
  static void onStopped(void *object, void *param, REDAWorker *) {
    auto *self = static_cast<StopCounter *>(param);
    self->object = object;
    self->stopped.fetch_add(1);
  }
};

// A clock whose every read is one second later than the one before; reads fail while fail is set.
struct StepClock {
  QEXClock parent{};  // first member: the clock pointer is the StepClock pointer
  std::atomic<int32_t> seconds{0};
  std::atomic<bool> fail{false};
  StepClock() { parent.getTime = &getTime; }
  QEXClock *clock() { return &parent; }
  static bool getTime(QEXClock *clock, QEXNtpTime *time) {
    auto *me = reinterpret_cast<StepClock *>(clock);
    if (me->fail.load()) {
      return false;
    }
    *time = QEXNtpTime{me->seconds.fetch_add(1) + 1, 0};
    return true;
  }
};

// Per-worker network statistics for the life of the object: the records registered with the
// factory and the statistics level bit turned on for every submodule.
class NetioStatisticsOn {
 public:
  NetioStatisticsOn(REDAWorkerFactory *factory, REDAWorker *worker) : factory_(factory), worker_(worker) {
    EXPECT_EQ(1, QEXNetioWorkerStat_init(factory_));
    QEXNetioLog_getBitmaps(&sub_, &inst_);
    QEXNetioLog_setBitmaps(0xFFFFFFFFu, inst_ | QEXNetioLog_LEVEL_STATISTICS);
  }
  ~NetioStatisticsOn() {
    QEXNetioLog_setBitmaps(sub_, inst_);
    QEXNetioWorkerStat_finalize(factory_, worker_);
  }
  NetioStatisticsOn(const NetioStatisticsOn &) = delete;
  NetioStatisticsOn &operator=(const NetioStatisticsOn &) = delete;
  // The worker's record, or null when it has none yet.
  QEXNetioWorkerStat *of(REDAWorker *worker) const {
    return static_cast<QEXNetioWorkerStat *>(REDAWorker_getObject(worker, QEXNetioWorkerStat_g_objectPerWorker));
  }

 private:
  REDAWorkerFactory *factory_;
  REDAWorker *worker_;
  uint32_t sub_ = 0, inst_ = 0;
};

// Replaces the statistics records by a kind of per-worker object that can never be made, for the
// life of the object: every worker then lacks its record.
class NetioStatisticsUnavailable {
 public:
  explicit NetioStatisticsUnavailable(REDAWorkerFactory *factory, REDAWorker *worker)
      : factory_(factory), worker_(worker), saved_(QEXNetioWorkerStat_g_objectPerWorker) {
    broken_ = REDAWorkerFactory_createObjectPerWorker(factory, nullptr, &createNothing, nullptr, nullptr, nullptr);
    EXPECT_NE(nullptr, broken_);
    QEXNetioWorkerStat_g_objectPerWorker = broken_;
  }
  ~NetioStatisticsUnavailable() {
    QEXNetioWorkerStat_g_objectPerWorker = saved_;
    REDAWorkerFactory_destroyObjectPerWorker(factory_, broken_, worker_);
  }
  NetioStatisticsUnavailable(const NetioStatisticsUnavailable &) = delete;
  NetioStatisticsUnavailable &operator=(const NetioStatisticsUnavailable &) = delete;

 private:
  static void *createNothing(void *, REDAWorker *) { return nullptr; }
  REDAWorkerFactory *factory_;
  REDAWorker *worker_;
  REDAObjectPerWorker *saved_;
  REDAObjectPerWorker *broken_ = nullptr;
};

class NetioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::make_unique<NetioLogCapture>();
    factory_ = REDAWorkerFactory_new(64);
    ASSERT_NE(nullptr, factory_);
    worker_ = REDAWorkerFactory_createWorker(factory_, "netio test");
    adminEA_ = REDAWorkerFactory_createExclusiveArea(factory_, 50);
    database_ = REDADatabase_new(factory_, adminEA_, nullptr, worker_);
    ASSERT_NE(nullptr, database_);
    tableEA_ = REDADatabase_createExclusiveArea(database_, 10, worker_);
    ASSERT_NE(nullptr, tableEA_);
    registry_ = QEXNetioConfigurator_new(nullptr, database_, tableEA_, &registryStop_.listener, worker_);
    ASSERT_NE(nullptr, registry_);
  }

  void TearDown() override {
    deleteRegistry();
    REDADatabase_destroyExclusiveArea(database_, tableEA_, worker_);
    int canBeDeleted = 0;
    EXPECT_EQ(1, REDADatabase_cleanup(database_, &canBeDeleted, worker_));
    EXPECT_EQ(1, canBeDeleted) << "the test left tables behind";
    EXPECT_EQ(1, REDADatabase_delete(database_, worker_));
    REDAWorkerFactory_destroyExclusiveArea(factory_, adminEA_);
    REDAWorkerFactory_destroyWorker(factory_, worker_);
    REDAWorkerFactory_delete(factory_);
    log_.reset();
  }

  // Shuts the registry down, lets the database finalize its tables and deletes it.
  void deleteRegistry() {
    if (registry_ == nullptr) {
      return;
    }
    EXPECT_EQ(1, QEXNetioConfigurator_shutdown(registry_, worker_));
    cleanup();
    EXPECT_EQ(QEX_NETIO_CONFIGURATOR_STATE_STOPPED, registry_->state.load());
    QEXNetioConfigurator_delete(registry_, worker_);
    registry_ = nullptr;
  }

  void cleanup() {
    int canBeDeleted = 0;
    REDADatabase_cleanup(database_, &canBeDeleted, worker_);
  }

  REDAWeakReference install(FakePlugin &plugin, const char *aliasList, const char *networkAddress = "::") {
    REDAWeakReference handle{};
    ZOVA_Transport_Address address = addressOf(networkAddress);
    EXPECT_EQ(1, QEXNetioConfigurator_installTransportPlugin(registry_, &handle, plugin.plugin(), aliasList, &address,
                                                             worker_));
    return handle;
  }

  QEXNetioLocatorInfo info(int32_t kind, const char *address, uint32_t port, const char *aliasList = "") {
    QEXNetioLocatorInfo i{};
    i.locator.kind = kind;
    i.locator.address = addressOf(address);
    i.locator.port = port;
    std::strncpy(i.aliasList, aliasList, QEX_NETIO_ALIAS_LIST_LENGTH_MAX);
    return i;
  }

  NetioLogCapture &log() { return *log_; }

  std::unique_ptr<NetioLogCapture> log_;
  REDAWorkerFactory *factory_ = nullptr;
  REDAWorker *worker_ = nullptr;
  REDAExclusiveArea *adminEA_ = nullptr;
  REDADatabase *database_ = nullptr;
  REDAExclusiveArea *tableEA_ = nullptr;
  StopCounter registryStop_;
  QEXNetioConfigurator *registry_ = nullptr;
};

}  // namespace korvane::test
