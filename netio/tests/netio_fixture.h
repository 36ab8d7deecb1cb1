// Test fixture of the network I/O tests: a worker factory and worker, a table database with its
// admin area, the participant's table area, a transport registry, and the log capture.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "containers/cursor.h"
#include "containers/database.h"
#include "containers/worker.h"
#include "netio/configurator.h"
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
